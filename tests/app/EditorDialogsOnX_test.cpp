// The score editor's dialogs in the program on a private X server, reached as a user reaches
// them (the menus and the tools of the palettes, with the mouse and the keyboard of the X server
// through xdotool), while the volumes, effects and instruments panels stand over the middle of
// the screen beside the tool palettes. Each dialog is opened twice: it stands above the panels
// and palettes (a button is drawn under the point of its OK, and the click there reaches it);
// a click on Annuler ends it and leaves the screen as it was; a click on OK ends it and does
// what OK does (the score changes, a file is written and read by an outside reader, or nothing
// shows). After each, a key typed on the X keyboard reaches the score: "p" shows the step cursor
// and "p" again puts it away. A picture of every dialog is written for a person to look at.
// The dialogs of a placed symbol are opened by a click with Ctrl held on a symbol the test puts
// first, from a palette of its own added to the program's palettes (an instrument symbol and a
// note-sequence symbol: the shipped palettes hold neither). A MIDI file imported asks for its
// soloists in a dialog of its own, once the open score has closed.
#include "DialogButtons.h"
#include "support/TestPaths.h"
#include "PlayAlongStart.h"
#include "midi/SmfBuilder.h"
#include "platform/TempFolder.h"
#include "platform/XvfbServer.h"
#include "score/ToolNumbers.h"
#include "support/AnalysedScore.h"
#include "support/OwnApplication.h"
#include "support/ProgramOnX.h"
#include "support/WaitUntil.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>
#include <ostream>

namespace editor_dialogs_on_x {

namespace {

constexpr int kPaletteLeft = 704;
// How far from a click, across, the screen is looked at for what the click draws there (half as
// far up and down).
constexpr int kAroundAClick = 40;
// The three panels over the middle of the screen, where the dialogs open.
constexpr PanelPlaces kOverTheMiddle{200, 300, 420, 300, 200, 450};
// The score's page on the screen: below the title strips, left of the panels' grey ground.
constexpr int kPageLeft = 5, kPageTop = 66, kPageRight = 560, kPageBottom = 760;

// The menu bar's titles and the items of their menus (greyed items keep their places).
constexpr At kFileMenu{30, 32}, kOptionsMenu{150, 32}, kHelpMenu{200, 32}, kEditMenu{247, 32};
constexpr At kNewFreeComposition{60, 143}, kExportMidi{60, 271}, kPageSetup{60, 319}, kPrint{60, 339};
constexpr At kMidiSetup{200, 55}, kFavourites{200, 75}, kParameters{200, 95}, kAudioSetup{200, 135},
    kKeyEquivalents{200, 155};
constexpr At kAbout{250, 83};
// With the developers' menu, "Debug" stands where "Édition" stood.
constexpr At kDebugMenu{247, 32}, kEditScript{290, 75}, kPlayScript{284, 135};
// A point of the title strip of the file dialog that the script editor's OK opens.
constexpr At kScriptFileTitle{500, 229};
constexpr At kAddOrErase{300, 123}, kTranspose{300, 143};
// Tools of the palettes: the pointer, the text block, the chord symbol, the layout and the repeat
// tools, the clef, the key and the time signatures.
constexpr At kPointerTool{718, 102}, kTextTool{743, 129}, kChordSymbolTool{768, 102}, kLayoutTool{768, 129},
    kRepeatTool{768, 183}, kClefTool{891, 264}, kKeyTool{914, 264}, kTimeTool{941, 264};
// The whole note of the "Notes" palette (above the volume panel, which covers the cells below it),
// and the palette's tuplet and note-head tools.
constexpr At kWholeNoteTool{718, 291}, kTupletTool{768, 264}, kNoteHeadTool{768, 345};
// The "Voix" palette's title bar and its empty cell, and the items of the menu a right click on
// the palette shows (right of the pointer, pushed back onto the screen): the first ("Nouvel
// outil...") and the palette's properties.
constexpr At kVoiceTitle{920, 592}, kEmptyVoiceCell{965, 668}, kNewToolItem{900, 646}, kPalettePropertiesItem{900, 731};
// The buttons of a tool's properties, which "Nouvel outil..." opens on the new tool, and the name
// the new tool is given.
constexpr const char* kNewToolName = "Nouvel outil";
constexpr At kToolPropertiesOk{554, 523}, kToolPropertiesCancel{662, 523};
// A whole note put in the second measure stands at its start: the middle of its head.
constexpr At kWholeNoteHead{175, 105};
// The "Nuances" palette's mf, and the middle of its word once put on the whole note (under the staff).
constexpr At kMfTool{916, 346}, kMfOnTheNote{172, 136};
// The first item of the menu a right click on the whole note shows (right of the pointer): the
// note's play parameters.
constexpr At kPlayParametersItem{250, 117};
// The bass clef's picture in the clef chooser; the key dialog's arrow towards the flats.
constexpr At kBassClefPicture{438, 329}, kTowardsTheFlats{505, 314};
// The document's title bar: a click there makes the frame active without touching the score.
constexpr At kDocumentTitle{300, 52};
// Points of the score's first system: above the staff over the second and third measures, and
// on the staff in the second and fourth.
constexpr At kOverMeasure2{210, 79}, kOverMeasure3{340, 79}, kInMeasure2{210, 105}, kInMeasure3{340, 105},
    kInMeasure4{450, 105};

// What OK is seen to do.
enum class AfterOk {
    ScreenAsBefore,  // nothing on the screen changes
    PageChanged,  // the score changes
    ParametersWritten,  // "Parameters.txt" is written
    MidiFileWritten,  // a file dialog asks for the name; Return writes the MIDI file
    PdfWritten,  // a file dialog asks for the name; Return writes the PDF
    ScriptWritten,  // a file dialog asks for the name; a name typed and Return write the script
    // The score closes and a new composition opens in its place, the assistant over it: once the
    // assistant is closed, the page shows what it showed at the start, the panels with it.
    NewComposition,
    // The same, once a file dialog has asked for the score's name and a name typed and Return
    // have written it.
    SavedThenNewComposition,
    // The page as it was, and the palettes' file holds a tool of the name typed.
    ToolNamed,
};

// What Annuler is seen to do.
enum class AfterCancel {
    ScreenAsBefore,  // nothing on the screen changes
    // The new tool that the dialog edited is taken back out of its palette: the palettes' file
    // holds the tools it held before, and the page is as it was.
    NewToolTakenBack,
};

// How `first` is clicked.
enum class Press {
    Click,
    CtrlClick,  // with Ctrl held
    RightClick,
    DoubleClick,
};

struct DialogCase {
    const char* name;
    At tool;  // a tool picked before the dialog is opened ({0, 0}: none)
    At first, then;  // clicked in turn to open the dialog (a menu's title and its item, or a
        // point of the score with the tool)
    At ok, cancel;  // the dialog's buttons on the screen ({0, 0}: it has no Annuler)
    At clicked_before_ok;  // a choice clicked in the dialog before OK ({0, 0}: none)
    const char* typed_before_ok;  // typed into the dialog before OK ("" for nothing)
    AfterOk after_ok;
    At placed = {};  // clicked once with the tool, before all, to put what the dialog edits
    Press press = Press::Click;  // how `first` is clicked
    At handed_over = {};  // a button of the dialog `first` opens, which hands over to this one
    At placed_with = {};  // the tool that puts `placed`, when not `tool` ({0, 0}: `tool`)
    // Clicked before the dialog is opened, to make active what the click on `first` makes active
    // (a palette's title bar; {0, 0}: nothing).
    At activated = {};
    AfterCancel after_cancel = AfterCancel::ScreenAsBefore;
    // Where the click on `placed` shows what it did, when not around it ({0, 0}): a symbol put
    // beside the note clicked, the status line telling where the score was pressed.
    At placed_shows = {};
};

// The dialogs of the menus. "Ajouter ou effacer des mesures..." comes last: its OK adds a
// measure.
const DialogCase kMenuDialogs[] = {
    {"transpose", {}, kEditMenu, kTranspose, {447, 468}, {577, 468}, {}, "", AfterOk::ScreenAsBefore},
    {"midi_setup", {}, kOptionsMenu, kMidiSetup, {572, 488}, {680, 488}, {}, "", AfterOk::ScreenAsBefore},
    {"favourites", {}, kOptionsMenu, kFavourites, {622, 533}, {730, 533}, {}, "", AfterOk::ScreenAsBefore},
    {"parameters", {}, kOptionsMenu, kParameters, {654, 649}, {768, 649}, {}, "", AfterOk::ParametersWritten},
    {"audio_setup", {}, kOptionsMenu, kAudioSetup, {688, 563}, {580, 563}, {}, "", AfterOk::ScreenAsBefore},
    {"key_equivalents", {}, kOptionsMenu, kKeyEquivalents, {614, 571}, {726, 571}, {}, "", AfterOk::ScreenAsBefore},
    {"page_setup", {}, kFileMenu, kPageSetup, {524, 464}, {636, 464}, {}, "", AfterOk::ScreenAsBefore},
    {"about", {}, kHelpMenu, kAbout, {512, 525}, {}, {}, "", AfterOk::ScreenAsBefore},
    {"midi_export", {}, kFileMenu, kExportMidi, {447, 463}, {577, 463}, {}, "", AfterOk::MidiFileWritten},
    {"print", {}, kFileMenu, kPrint, {524, 479}, {636, 479}, {}, "", AfterOk::PdfWritten},
    {"add_or_erase_measures", {}, kEditMenu, kAddOrErase, {522, 478}, {634, 478}, {}, "", AfterOk::PageChanged},
};

// The script editor of the developers' menu: OK asks where to write the script. The choice of
// a demonstration to play then lists the script written; "Ouvrir" plays it (it holds no event:
// nothing shows).
const DialogCase kDebugDialogs[] = {
    {"script_editor", {}, kDebugMenu, kEditScript, {654, 633}, {762, 633}, {}, "", AfterOk::ScriptWritten},
    {"demonstrations", {}, kDebugMenu, kPlayScript, {492, 493}, {608, 493}, {}, "", AfterOk::ScreenAsBefore},
};

// The dialogs of the tools, opened by a click on the score. The note-head chooser opens on a whole
// note put first in the second measure; a symbol's value on an mf put on that note, by Ctrl and a
// click; the note's play parameters from the menu of a right click on a whole note of its own. A tuplet's dialog opens
// on a double click on the start of a tuplet put first in the third measure. A palette's
// properties open from the menu of a right click on the palette, which the click makes the
// active window: it keeps the keyboard once they end; from the same menu, "Nouvel outil..." puts a
// new tool in the palette and opens its properties, whose Annuler takes the tool back out and
// whose OK gives it the name typed.
// clang-format off
const DialogCase kToolDialogs[] = {
    {"layout", kLayoutTool, kInMeasure2, {}, {577, 568}, {685, 568}, {}, "", AfterOk::ScreenAsBefore},
    {"clef", kClefTool, kInMeasure4, {}, {457, 465}, {567, 465}, kBassClefPicture, "", AfterOk::PageChanged},
    {"key_signature", kKeyTool, kInMeasure2, {}, {552, 557}, {662, 557}, kTowardsTheFlats, "", AfterOk::PageChanged},
    {"time_signature", kTimeTool, kInMeasure3, {}, {437, 532}, {587, 532}, {}, "3", AfterOk::PageChanged},
    {"text_block", kTextTool, kOverMeasure3, {}, {622, 588}, {730, 588}, {}, "Abc", AfterOk::PageChanged},
    {"chord", kChordSymbolTool, kOverMeasure2, {}, {680, 585}, {568, 585}, {}, "", AfterOk::PageChanged},
    {"repeat", kRepeatTool, kInMeasure2, {}, {647, 503}, {647, 541}, {}, "", AfterOk::ScreenAsBefore},
    {"note_head", kNoteHeadTool, kWholeNoteHead, {}, {447, 488}, {577, 488}, {}, "", AfterOk::ScreenAsBefore,
     kInMeasure2, Press::Click, {}, kWholeNoteTool},
    {"symbol_value", kMfTool, kMfOnTheNote, {}, {553, 468}, {661, 468}, {}, "", AfterOk::ScreenAsBefore,
     kWholeNoteHead, Press::CtrlClick, {}, {}, {}, AfterCancel::ScreenAsBefore, kMfOnTheNote},
    {"play_parameters", kPointerTool, kWholeNoteHead, kPlayParametersItem, {577, 543}, {685, 543}, {}, "",
     AfterOk::ScreenAsBefore, kInMeasure2, Press::RightClick, {}, kWholeNoteTool},
    {"tuplet", kTupletTool, kInMeasure3, {}, {437, 493}, {577, 493}, {}, "", AfterOk::ScreenAsBefore, kInMeasure3,
     Press::DoubleClick},
    {"palette_properties", {}, kEmptyVoiceCell, kPalettePropertiesItem, {525, 441}, {633, 441}, {}, "",
     AfterOk::ScreenAsBefore, {}, Press::RightClick, {}, {}, kVoiceTitle},
    {"tool_properties", {}, kEmptyVoiceCell, kNewToolItem, kToolPropertiesOk, kToolPropertiesCancel, {}, "Essai",
     AfterOk::ToolNamed, {}, Press::RightClick, {}, {}, kVoiceTitle, AfterCancel::NewToolTakenBack},
};

// The harmonic analysis of the analysed score's chord, from the menu of a right click on its
// chord symbol over the second measure (the menu's first item); OK, nothing ticked, places
// nothing. The status line shows where the score was last pressed: a click with the pointer on
// the symbol first shows it there, where the right click leaves it.
constexpr short kAnalysedColumn = 2;  // of "Quand les saints", a whole note under its symbol
constexpr At kAnalysedSymbol{307, 207}, kAnalysisItem{388, 219};
constexpr At kStatusLine{940, 756};  // where the last press on the score is shown
const DialogCase kAnalysisDialogs[] = {
    {"harmonic_analysis", {}, kAnalysedSymbol, kAnalysisItem, {558, 513}, {670, 513}, {}, "",
     AfterOk::ScreenAsBefore, kAnalysedSymbol, Press::RightClick, {}, {}, {}, AfterCancel::ScreenAsBefore,
     kStatusLine},
};

// The question a changed score asks before it closes, here as "Nouvelle composition libre..." of
// "Fichier" replaces it: "Enregistrer" asks for a name and writes the score, "Ne pas enregistrer"
// leaves it, and the new composition opens; "Annuler" keeps the score as it was. A whole note
// put in the second measure changes the score each time.
const DialogCase kQuestionDialogs[] = {
    {"save_question", kWholeNoteTool, kFileMenu, kNewFreeComposition, {377, 414}, {645, 414}, {}, "",
     AfterOk::SavedThenNewComposition, kInMeasure2},
    {"save_question_not_saved", kWholeNoteTool, kFileMenu, kNewFreeComposition, {511, 414}, {}, {}, "",
     AfterOk::NewComposition, kInMeasure2},
};
// clang-format on

// The test's own palette "Essais", under the "Notes" palette and below the panels, and its two
// symbols, free where they are put: the instrument symbol shows its instrument's name, the
// note sequence a word. Lines of the tool compiler's sources added to the shipped ones.
constexpr short kSequenceSymbol = tool::SymbolFirst + 600;  // a symbol of the test's own
const char* kOwnPalette = R"(
palette "Essais" 9 24 26
tool "Instrument" INSTRUMENT 0 0 1
  text "Ins" 0 4 12 1 "Liberation Serif"
tool "Sequence" SEQUENCE 0 0 1
  text "Seq" 0 4 12 1 "Liberation Serif"
position 9 704 600 803 627
)";
// Play type 11 is a note sequence.
const char* kOwnSymbols = R"(
symbol INSTRUMENT "Instrument" 0 0 100 100 0x1800 0 1 0 0
frame 0 -12 100 2 0 0
text "Instrument" 50 0 14 1 "Liberation Serif"
rule 4 0 0 0 0 1 0
symbol SEQUENCE "Sequence" 0 0 100 100 0x1800 0 1 0 0
frame 0 -12 60 2 0 0
text "Sequence" 30 0 14 2 "Liberation Serif"
rule 11 0 0 0 0 60 0
)";
// `text` with the words INSTRUMENT and SEQUENCE replaced by the symbols' tool numbers.
std::string with_tool_numbers(std::string text)
{
    for (const auto& [word, number] : {std::pair<std::string, short>{"INSTRUMENT", tool::InstrumentSymbol},
                                       std::pair<std::string, short>{"SEQUENCE", kSequenceSymbol}})
        for (size_t at; (at = text.find(word)) != std::string::npos;)
            text.replace(at, word.size(), std::to_string(number));
    return text;
}
constexpr At kInstrumentSymbolTool{718, 631}, kSequenceTool{743, 631};
// Where the symbols are put, and a point of their words (half their frame across, above the
// origin).
constexpr At kInstrumentSymbolAt{kOverMeasure2.x + 50, kOverMeasure2.y - 5},
    kSequenceAt{kOverMeasure3.x + 25, kOverMeasure3.y - 5};
// The instrument dialog's second instrument of the group ("Piano brillant" after "Piano
// acoustique"); the note-sequence dialog's button that hands over to every parameter.
constexpr At kSecondInstrument{545, 291}, kEveryParameter{408, 473};

// The dialogs of a placed symbol, opened by Ctrl and a click on it. The note sequence's values
// are not drawn (OK leaves the screen as it was); "120" typed over every parameter's selected
// "Position x" moves the symbol.
// clang-format off
const DialogCase kSymbolDialogs[] = {
    {"instrument_symbol", kInstrumentSymbolTool, kInstrumentSymbolAt, {}, {574, 533}, {682, 533}, kSecondInstrument,
     "", AfterOk::PageChanged, kOverMeasure2, Press::CtrlClick},
    {"note_sequence", kSequenceTool, kSequenceAt, {}, {559, 473}, {667, 473}, {}, "64", AfterOk::ScreenAsBefore,
     kOverMeasure3, Press::CtrlClick},
    {"every_parameter", kSequenceTool, kSequenceAt, {}, {707, 518}, {828, 518}, {}, "120", AfterOk::PageChanged,
     {}, Press::CtrlClick, kEveryParameter},
};
// clang-format on

size_t differing(const ScreenShot& a, const ScreenShot& b)
{
    if (a.rgb.size() != b.rgb.size()) return std::max(a.rgb.size(), b.rgb.size()) + 1;
    size_t n = 0;
    for (size_t i = 0; i < a.rgb.size(); i++) n += a.rgb[i] != b.rgb[i];
    return n;
}

size_t differing_on_page(const ScreenShot& a, const ScreenShot& b)
{
    if (a.width != b.width || a.height != b.height) return 1;
    size_t n = 0;
    for (int y = kPageTop; y < kPageBottom; y++)
        for (int x = kPageLeft; x < kPageRight; x++) n += a.at(x, y) != b.at(x, y);
    return n;
}

// Whether the button drawn around `p` in `dialog` is gone from `s`: the pixels around the point
// are not all the same in both.
bool button_gone(const ScreenShot& dialog, const ScreenShot& s, At p)
{
    for (int y = p.y - 6; y <= p.y + 6; y++)
        for (int x = p.x - 25; x <= p.x + 25; x++)
            if (dialog.at(x, y) != s.at(x, y)) return true;
    return false;
}

// The number of tracks of a MIDI file as read by mido, -1 when it cannot be read.
const char* kMidiTracks = R"(import sys
import mido
print(len(mido.MidiFile(sys.argv[1]).tracks))
)";

// A few dialogs tried in turn in one start of the program: short enough that a slow build on a
// busy machine stays far from a test's time limit (four dialogs took 300 to 360 s of it in the
// normal build on a loaded machine, three up to 338 s: a group holds at most two).
struct DialogGroup {
    const char* name;
    const DialogCase* first;
    size_t count;
    bool pointer_after;  // the pointer tool is taken again at the end and a key tried
    bool with_own_palette = false;  // the program's palettes with the test's own
    bool with_debug_menu = false;  // the program shows the developers' menu
    bool analysed_score = false;  // the analysed score opened in the score editor, not a new composition
};

// Printed by its name in the test's listing, so that the test keeps its name from one build to the next.
void PrintTo(const DialogGroup& g, std::ostream* os)
{
    *os << g.name;
}

const DialogGroup kDialogGroups[] = {
    {"Transpose_MidiSetup", kMenuDialogs, 2, false},
    {"Favourites_Parameters", kMenuDialogs + 2, 2, false},
    {"AudioSetup_KeyEquivalents", kMenuDialogs + 4, 2, false},
    {"PageSetup_About", kMenuDialogs + 6, 2, false},
    {"MidiExport_Print", kMenuDialogs + 8, 2, false},
    {"AddOrEraseMeasures", kMenuDialogs + 10, 1, false},
    {"Layout_Clef", kToolDialogs, 2, true},
    {"KeySignature_TimeSignature", kToolDialogs + 2, 2, true},
    {"TextBlock_Chord", kToolDialogs + 4, 2, true},
    {"Repeat", kToolDialogs + 6, 1, true},
    // The note-head chooser's row puts the whole note that the symbol's value opens its dialog
    // on; the play parameters' row puts its own.
    {"NoteHead_SymbolValue", kToolDialogs + 7, 2, true},
    {"PlayParameters", kToolDialogs + 9, 1, true},
    {"Tuplet", kToolDialogs + 10, 1, true},
    {"PaletteProperties", kToolDialogs + 11, 1, true},
    {"ToolProperties", kToolDialogs + 12, 1, true},
    {"HarmonicAnalysis", kAnalysisDialogs, 1, true, false, false, true},
    {"SaveQuestion_Saved", kQuestionDialogs, 1, true},
    {"SaveQuestion_NotSaved", kQuestionDialogs + 1, 1, true},
    {"InstrumentSymbol", kSymbolDialogs, 1, true, true},
    {"NoteSequence_EveryParameter", kSymbolDialogs + 1, 2, true, true},
    {"ScriptEditor_Demonstrations", kDebugDialogs, 2, false, false, true},
};
static_assert(sizeof(kMenuDialogs) / sizeof(kMenuDialogs[0]) == 11, "every menu dialog in a group");
static_assert(sizeof(kToolDialogs) / sizeof(kToolDialogs[0]) == 13, "every tool dialog in a group");
static_assert(sizeof(kAnalysisDialogs) / sizeof(kAnalysisDialogs[0]) == 1, "every analysis dialog in a group");
static_assert(sizeof(kQuestionDialogs) / sizeof(kQuestionDialogs[0]) == 2, "every question in a group");
static_assert(sizeof(kSymbolDialogs) / sizeof(kSymbolDialogs[0]) == 3, "every symbol dialog in a group");
static_assert(sizeof(kDebugDialogs) / sizeof(kDebugDialogs[0]) == 2, "every developers' dialog in a group");

// The most dialogs one start of the program tries.
constexpr size_t kMostDialogsInAGroup = 2;

// Every dialog of the tables is tried by exactly one group, and no group tries more than
// `kMostDialogsInAGroup` of them.
TEST(EditorDialogGroups, EachDialogIsInOneGroupOfAtMostTwo)
{
    const std::pair<const DialogCase*, size_t> tables[] = {
        {kMenuDialogs, std::size(kMenuDialogs)},         {kToolDialogs, std::size(kToolDialogs)},
        {kAnalysisDialogs, std::size(kAnalysisDialogs)}, {kQuestionDialogs, std::size(kQuestionDialogs)},
        {kSymbolDialogs, std::size(kSymbolDialogs)},     {kDebugDialogs, std::size(kDebugDialogs)},
    };
    std::map<const DialogCase*, int> tried;
    for (const DialogGroup& g : kDialogGroups) {
        EXPECT_LE(g.count, kMostDialogsInAGroup) << g.name;
        for (size_t i = 0; i < g.count; i++) tried[g.first + i]++;
    }
    for (const auto& [table, count] : tables)
        for (size_t i = 0; i < count; i++) EXPECT_EQ(tried[table + i], 1) << table[i].name;
}

// `text` written to `path`.
void write_text(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The copied program folder `program` with the shipped palettes and symbols and the test's own,
// compiled by the program's tool compiler; whether it wrote them.
bool add_own_palette(const TempFolder& home, const std::string& program)
{
    const std::string sources = tool_sources_dir();
    std::ifstream palettes(sources + "/palettes.txt", std::ios::binary),
        symbols(sources + "/symbols.txt", std::ios::binary);
    const std::string pal = std::string(std::istreambuf_iterator<char>(palettes), {}) + with_tool_numbers(kOwnPalette);
    const std::string sym = std::string(std::istreambuf_iterator<char>(symbols), {}) + with_tool_numbers(kOwnSymbols);
    write_text(home / "palettes.txt", pal);
    write_text(home / "symbols.txt", sym);
    const std::string command = std::string("'") + toolgen_program() + "' '" + (home / "palettes.txt") + "' '" +
        (home / "symbols.txt") + "' '" + program + "/misc'";
    return std::system(command.c_str()) == 0;
}

// The program in the score editor on a private X server, with the steps the tests take there.
class EditorOnX : protected ProgramOnX {
protected:
    // Ends the program if it is still running.
    void stop()
    {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    std::string step_picture() const override { return kOutput + "/editor_dialogs_step_" + step_name + ".png"; }
    ScreenShot now() const { return take_screenshot(server.display(), kNoPicture); }
    // Does `action`, a click on the screen at `p`, and waits until it is drawn around the point
    // (a tool's cell chosen, a title bar lit, a symbol put), the drawing at its end.
    bool draws_around(At p, const std::function<void()>& action) const
    {
        return draws_in({p.x - kAroundAClick, p.y - kAroundAClick / 2, p.x + kAroundAClick, p.y + kAroundAClick / 2},
                        action);
    }
    // The screen once the program has stopped drawing.
    ScreenShot still() const
    {
        EXPECT_TRUE(settled()) << "the drawing is finished";
        return now();
    }
    // Waits until the screen is `before` again; else keeps what it shows as "<name>.png" and
    // tells how many pixels differ.
    ::testing::AssertionResult back_to(const ScreenShot& before, const std::string& name) const
    {
        size_t left = 0;
        if (wait_for([&] { return (left = differing(before, now())) == 0; })) return ::testing::AssertionSuccess();
        shot("editor_dialogs_" + name + ".png");
        return ::testing::AssertionFailure() << left << " pixels differ (editor_dialogs_" << name << ".png)";
    }
    // xdotool run on the test's X server with `arguments`: real input of the X server.
    bool xdotool(const std::string& arguments) const { return xdotool_on(server.display(), arguments); }
    // The mouse moved to a point of the screen and its left button clicked there.
    bool mouse(At p) const { return mouse_click_on(server.display(), p); }
    // The mouse moved to a point of the screen and xdotool's `actions` done there.
    bool mouse_at(At p, const std::string& actions) const { return pointer_at(server.display(), p.x, p.y, actions); }
    bool type(const std::string& keys) const { return xdotool("key " + keys); }
    bool shown(const ScreenShot& before, At ok) const
    {
        return wait_for([&] {
            const ScreenShot s = now();
            return button_around(s, ok) && differing(before, s) > 0;
        });
    }

    // The program on a new composition in the score editor (the assistant it opens with closed),
    // with its palettes, and the three panels opened by their keys over the middle of the screen.
    // Or, given `editor_score` (the path of a score), that score opened in the score editor.
    void start(bool with_own_palette = false, bool with_debug_menu = false, bool with_assistant = false,
               const std::string& editor_score = "")
    {
        write_play_along_options(home, favourite_programs(), kOverTheMiddle);
        const std::string program = program_folder();
        if (with_own_palette) {
            ASSERT_TRUE(add_own_palette(home, program)) << "the palettes with the test's own";
        }
        if (with_debug_menu) ::setenv("BRINDLECOT_DEBUG_MENU", "1", 1);
        std::vector<std::string> arguments;
        if (!editor_score.empty()) arguments = {"--editor", editor_score};
        pid = start_program_on_x(home, server.display(), program, arguments);
        ::unsetenv("BRINDLECOT_DEBUG_MENU");
        ASSERT_TRUE(wait_for([&] { return top_window().id != 0 && !screen_bytes().empty(); })) << "the program shows";
        if (editor_score.empty()) {
            ASSERT_TRUE(menu_opens([&] { mouse(kFileMenu); })) << "the Fichier menu opens";
            ASSERT_TRUE(mouse(kNewFreeComposition));
        }
        if (!with_assistant && editor_score.empty()) {
            ASSERT_TRUE(assistant_closed()) << "the assistant over the new composition closes";
        }
        ASSERT_TRUE(empty_staff_shown(step_png(), kPaletteLeft - 10, nullptr, kProgramStartWait))
            << "an empty staff with its measures";
        open_panels();
    }

    // The three panels opened by their keys.
    void open_panels()
    {
        for (const char* k : {"ctrl+v", "ctrl+e", "ctrl+i"})
            ASSERT_TRUE(window_opens([&] { type(k); })) << k << " opens its panel";
        ASSERT_TRUE(settled());
        with_the_panels = take_screenshot(server.display(), kOutput + "/editor_dialogs_panels.png");
    }

    // "p" typed on the X keyboard shows the step cursor on the score, "p" again puts it away.
    // `when` names the moment, for the picture kept when the screen does not come back.
    void key_reaches_the_score(const std::string& when)
    {
        SCOPED_TRACE(when);
        const ScreenShot before = still();
        ASSERT_TRUE(type("p"));
        EXPECT_TRUE(wait_for([&] { return differing_on_page(before, now()) > 0; })) << "p shows the step cursor";
        ASSERT_TRUE(type("p"));
        EXPECT_TRUE(back_to(before, "key_left_" + when)) << "p again puts the step cursor away";
    }

    // The names of the tools in the palettes' file, in its order: the user's once the program
    // has written it, the shipped one before.
    std::vector<std::string> tool_names() const
    {
        std::string path = home / "config/brindlecot/TOOL.PAL";
        if (!std::filesystem::exists(path)) path = program_folder() + "/misc/TOOL.PAL";
        std::ifstream in(path, std::ios::binary);
        std::vector<std::string> names;
        // Records end with a carriage return; a tool's begins "outil(" and its name ends at a comma.
        for (std::string record; std::getline(in, record, '\r');)
            if (record.rfind("outil(", 0) == 0) names.push_back(record.substr(6, record.find(',') - 6));
        return names;
    }

    // The path of the score `name` of "Bibliothèque d'origine" in the program's folder.
    std::string library_score(const std::string& name) const
    {
        return program_folder() + "/Biblioth\xC3\xA8que d'origine/" + name;
    }

    pid_t pid = 0;
    std::string step_name;  // names the test's step screenshots
    ScreenShot with_the_panels;  // the screen once the panels are opened at the start
};

class EditorDialogsOnX : public ::testing::TestWithParam<DialogGroup>, protected EditorOnX {
protected:
    void SetUp() override { step_name = GetParam().name; }
    void TearDown() override { stop(); }

    // Opens the dialog of `c` with the mouse: it stands above the panels, under its OK is its
    // button, and the screen shows it to the end of its drawing.
    void open(const DialogCase& c, const ScreenShot& before, const std::string& png, ScreenShot* dialog)
    {
        const auto press_first = [&] {
            switch (c.press) {
            case Press::Click: break;
            case Press::CtrlClick: return mouse_at(c.first, "keydown ctrl click 1 keyup ctrl");
            case Press::RightClick: return mouse_at(c.first, "click 3");
            case Press::DoubleClick: return mouse_at(c.first, pointer_double_click());
            }
            return mouse(c.first);
        };
        if (c.then.x) {
            ASSERT_TRUE(menu_opens([&] { press_first(); })) << "the menu opens";
            ASSERT_TRUE(settled());
            shot(std::string("editor_dialogs_") + c.name + "_menu.png");
            ASSERT_TRUE(mouse(c.then));
        } else {
            ASSERT_TRUE(press_first());
        }
        if (c.handed_over.x) {
            ASSERT_TRUE(shown(before, c.handed_over)) << "the dialog that hands over shows";
            ASSERT_TRUE(settled());
            ASSERT_TRUE(mouse(c.handed_over));
        }
        ASSERT_TRUE(shown(before, c.ok)) << "the dialog's OK is on the screen, over the panels";
        ASSERT_TRUE(settled());
        const ScreenShot s = *dialog = take_screenshot(server.display(), png);
        ASSERT_TRUE(button_around(s, c.ok));
        if (c.cancel.x) {
            EXPECT_TRUE(button_around(s, c.cancel)) << "and its Annuler";
        }
    }

    void check_after_ok(const DialogCase& c, const ScreenShot& before, const ScreenShot& dialog)
    {
        switch (c.after_ok) {
        case AfterOk::ScreenAsBefore:
            EXPECT_TRUE(back_to(before, std::string(c.name) + "_left_by_ok")) << "OK leaves the screen as it was";
            break;
        case AfterOk::PageChanged:
            EXPECT_TRUE(wait_for([&] {
                const ScreenShot s = now();
                return button_gone(dialog, s, c.ok) && differing_on_page(before, s) > 0;
            })) << "OK changes the score";
            break;
        case AfterOk::ParametersWritten:
            EXPECT_TRUE(wait_for([&] { return std::filesystem::exists(home / "config/brindlecot/Parameters.txt"); }))
                << "OK writes the parameters";
            EXPECT_TRUE(back_to(before, std::string(c.name) + "_left_by_ok")) << "OK leaves the screen as it was";
            break;
        case AfterOk::MidiFileWritten:
        case AfterOk::PdfWritten:
        case AfterOk::ScriptWritten: {
            const bool midi = c.after_ok == AfterOk::MidiFileWritten, pdf = c.after_ok == AfterOk::PdfWritten;
            // The script's file dialog opens over the script editor, which ends after it.
            ASSERT_TRUE(wait_for([&] {
                const ScreenShot s = now();
                if (!midi && !pdf)
                    return s.at(kScriptFileTitle.x, kScriptFileTitle.y) !=
                        dialog.at(kScriptFileTitle.x, kScriptFileTitle.y);
                return button_gone(dialog, s, c.ok) && differing(before, s) > 0;
            })) << "a file dialog asks for the name";
            ASSERT_TRUE(settled());
            shot(std::string("editor_dialogs_") + c.name + "_file.png");
            // The name typed and Return: the file written under that name tells both were taken.
            if (!midi && !pdf) {
                ASSERT_TRUE(xdotool("type essai")) << "a name typed";
            }
            ASSERT_TRUE(type("Return"));
            std::string written;
            ASSERT_TRUE(wait_for([&] {
                written = file_ending_with(home.path(), midi ? ".mid" : pdf ? ".pdf" : ".DEM");
                return !written.empty() && (!midi || midi_file_complete(written));
            })) << "the file is written";
            if (!midi && !pdf) {
                std::string name = std::filesystem::path(written).filename().string();
                for (char& ch : name) ch = (char)std::tolower((unsigned char)ch);
                EXPECT_EQ(name, "essai.dem") << "the script is written under the name typed";
            }
            if (midi) {
                const std::vector<std::string> tracks = python_lines(kMidiTracks, written);
                ASSERT_EQ(tracks.size(), 1u) << "mido reads " << written;
                EXPECT_GE(std::atoi(tracks[0].c_str()), 1) << "tracks";
            } else if (pdf) {
                std::string info;
                EXPECT_TRUE(wait_for([&] {
                    const std::string out = written + ".txt";
                    info.clear();
                    if (std::system(("pdfinfo '" + written + "' > '" + out + "' 2>/dev/null").c_str()) != 0)
                        return false;
                    std::ifstream in(out);
                    for (std::string line; std::getline(in, line);) info += line + "\n";
                    return info.find("Pages:") != std::string::npos;
                })) << "pdfinfo reads "
                    << written << ":\n"
                    << info;
            }
            EXPECT_TRUE(back_to(before, std::string(c.name) + "_left_by_ok")) << "the screen is as it was";
            break;
        }
        case AfterOk::SavedThenNewComposition: {
            ASSERT_TRUE(wait_for([&] {
                const ScreenShot s = now();
                return button_gone(dialog, s, c.ok) && differing(before, s) > 0;
            })) << "a file dialog asks for the score's name";
            ASSERT_TRUE(settled());
            shot(std::string("editor_dialogs_") + c.name + "_file.png");
            // The name typed and Return: the file written under that name tells both were taken.
            ASSERT_TRUE(xdotool("type essai")) << "a name typed";
            ASSERT_TRUE(type("Return"));
            EXPECT_TRUE(wait_for([&] { return !find_in_home("essai.bcc").empty(); })) << "the score is written";
            new_composition(c);
            break;
        }
        case AfterOk::NewComposition: new_composition(c); break;
        case AfterOk::ToolNamed: {
            const std::string typed = c.typed_before_ok;
            EXPECT_TRUE(wait_for([&] {
                const ScreenShot s = now();
                const std::vector<std::string> names = tool_names();
                return button_gone(dialog, s, c.ok) && differing_on_page(before, s) == 0 &&
                    std::count(names.begin(), names.end(), typed) == 1;
            })) << "OK ends the dialog, the page as it was, and names the tool "
                << typed;
            ASSERT_TRUE(settled());
            shot(std::string("editor_dialogs_") + c.name + "_after_ok.png");
            break;
        }
        }
    }

    // What Annuler does: the screen as it was, or the new tool the dialog edited taken back out
    // (`tools_before`: the palettes' tools before the dialog opened).
    void check_after_cancel(const DialogCase& c, const ScreenShot& before, const ScreenShot& dialog,
                            const std::vector<std::string>& tools_before)
    {
        switch (c.after_cancel) {
        case AfterCancel::ScreenAsBefore:
            EXPECT_TRUE(back_to(before, std::string(c.name) + "_left_by_cancel"))
                << "Annuler ends the dialog and leaves the screen as it was";
            break;
        case AfterCancel::NewToolTakenBack: {
            const auto new_tools = [](const std::vector<std::string>& names) {
                return std::count(names.begin(), names.end(), std::string(kNewToolName));
            };
            std::vector<std::string> names;
            EXPECT_TRUE(wait_for([&] {
                const ScreenShot s = now();
                names = tool_names();
                return button_gone(dialog, s, c.cancel) && differing_on_page(before, s) == 0 &&
                    names.size() == tools_before.size() && new_tools(names) == new_tools(tools_before);
            })) << "Annuler ends the dialog, the page as it was, and the new tool is taken back: "
                << tools_before.size() << " tools before, " << names.size() << " after";
            ASSERT_TRUE(settled());
            shot(std::string("editor_dialogs_") + c.name + "_after_cancel.png");
            break;
        }
        }
    }

    // The new composition that replaces the score: the assistant over it closed, the page as at
    // the start, with the panels, which the program shows again over the new score.
    void new_composition(const DialogCase& c)
    {
        ASSERT_TRUE(assistant_closed()) << "the assistant over the new composition closes";
        size_t left = 0;
        EXPECT_TRUE(wait_for([&] { return (left = differing_on_page(with_the_panels, now())) == 0; }))
            << "the new composition's page and the panels as at the start, " << left << " pixels differ";
        ASSERT_TRUE(settled());
        shot(std::string("editor_dialogs_") + c.name + "_new_composition.png");
    }

    // One dialog: opened and cancelled, opened and confirmed, with the key typed on the score
    // after each.
    void try_dialog(const DialogCase& c)
    {
        SCOPED_TRACE(c.name);
        // A tool, then the frame active again as the click on the score will make it.
        const auto pick = [&](At tool) {
            ASSERT_TRUE(mouse(tool));
            ASSERT_TRUE(mouse(kDocumentTitle));
            ASSERT_TRUE(settled());
        };
        if (c.placed_with.x) pick(c.placed_with);
        if (c.tool.x && !c.placed_with.x) pick(c.tool);
        if (HasFatalFailure()) return;
        if (c.placed.x) {
            ASSERT_TRUE(draws_around(c.placed_shows.x ? c.placed_shows : c.placed, [&] { mouse(c.placed); }))
                << "the tool puts what the dialog edits";
            shot(std::string("editor_dialogs_") + c.name + "_placed.png");
        }
        if (c.placed_with.x) pick(c.tool);
        if (HasFatalFailure()) return;
        if (c.activated.x) {
            ASSERT_TRUE(mouse(c.activated));
            ASSERT_TRUE(settled());
        }
        if (c.cancel.x) {
            const ScreenShot before = still();
            const std::vector<std::string> tools_before = tool_names();
            ScreenShot dialog;
            open(c, before, kOutput + "/editor_dialogs_" + c.name + ".png", &dialog);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(mouse(c.cancel));
            check_after_cancel(c, before, dialog, tools_before);
            if (HasFatalFailure()) return;
            key_reaches_the_score(std::string(c.name) + "_after_cancel");
            if (HasFatalFailure()) return;
        }
        const ScreenShot before = still();
        ScreenShot dialog;
        open(c, before, kOutput + "/editor_dialogs_" + c.name + (c.cancel.x ? "_again" : "") + ".png", &dialog);
        if (HasFatalFailure()) return;
        if (c.clicked_before_ok.x) {
            ASSERT_TRUE(dialog_answers([&] { mouse(c.clicked_before_ok); })) << "a choice clicked in the dialog";
            shot(std::string("editor_dialogs_") + c.name + "_chosen.png");
        }
        if (*c.typed_before_ok) {
            ASSERT_TRUE(dialog_answers([&] { xdotool(std::string("type ") + c.typed_before_ok); }))
                << "typed in the dialog";
            shot(std::string("editor_dialogs_") + c.name + "_typed.png");
        }
        ASSERT_TRUE(mouse(c.ok));
        check_after_ok(c, before, dialog);
        if (HasFatalFailure()) return;
        key_reaches_the_score(std::string(c.name) + "_after_ok");
    }
};

TEST_P(EditorDialogsOnX, StandAboveThePanelsAndEndByTheirButtons)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    ASSERT_PROGRAM_INSTALLED("pdfinfo");
    std::string score;
    if (GetParam().analysed_score) {
        score = home / "Saints.bcc";
        // The reader and the writer report to an application object: one of the test's own
        // while they work.
        CApplication* previous = application;
        make_own_application();
        const short written = write_analysed_score(library_score("Quand les saints.bcc"), score, kAnalysedColumn);
        free_own_application(previous);
        ASSERT_EQ(written, 1) << "the analysed score";
    }
    start(GetParam().with_own_palette, GetParam().with_debug_menu, false, score);
    if (HasFatalFailure()) return;
    key_reaches_the_score("with_the_panels");
    const DialogGroup& group = GetParam();
    for (size_t i = 0; i < group.count; i++) {
        try_dialog(group.first[i]);
        if (HasFatalFailure()) return;
    }
    if (group.pointer_after) {
        // The pointer again: the score takes the key as before.
        ASSERT_TRUE(mouse(kPointerTool));
        key_reaches_the_score("with_the_pointer");
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, EditorDialogsOnX, ::testing::ValuesIn(kDialogGroups),
                         [](const ::testing::TestParamInfo<DialogGroup>& info) {
                             return std::string(info.param.name);
                         });

// A MIDI file opened through "Fichier" > "Importer un fichier MIDI...": its file dialog over the
// panels takes the name, the open score closes (its panels with it) and the choice of soloists
// stands alone over the frame, whose empty document area is drawn whole. Annuler ends the load with no score open; OK, the first staff
// ticked, opens the file as a score, which then takes the key typed.
class MidiImportOnX : public ::testing::Test, protected EditorOnX {
protected:
    void SetUp() override { step_name = "midi_import"; }
    void TearDown() override { stop(); }
};

// A melody over a bass, four measures.
Bytes flute_and_bass()
{
    SmfTrack tempo, melody, bass;
    tempo.tempo(0, 600000).time_sig(0, 4, 2).key_sig(0, 0, 0).end();
    melody.text(0, 0x03, "Flute").program(0, 0, 73);
    for (int p : {72, 74, 76, 77, 79, 77, 76, 74, 72, 76, 79, 84, 79, 76, 72, 72}) melody.note(0, 0, p, 480);
    bass.text(0, 0x03, "Basse").program(0, 1, 32);
    for (int p : {48, 43, 45, 41}) bass.note(0, 1, p, 1920);
    return smf(1, 480, {tempo, melody.end(), bass.end()});
}

constexpr At kImportMidi{60, 183};
// The choice of soloists, low on the screen: its buttons and the first staff's box.
constexpr At kSoloistsOk{626, 689}, kSoloistsCancel{736, 689}, kFirstSoloist{246, 342};
// The frame's document area under its menu bar, and the choice of soloists with its frame.
constexpr int kAreaLeft = 4, kAreaTop = 44, kAreaRight = 1019, kAreaBottom = 764;
constexpr int kSoloistsLeft = 222, kSoloistsTop = 280, kSoloistsRight = 802, kSoloistsBottom = 720;

// How many pixels of the document area, outside the choice of soloists, are not the area's
// background (its colour at the area's corner): what a closed window or panel left behind.
int left_behind_around_the_soloists(const ScreenShot& s)
{
    const uint32_t background = s.at(kAreaLeft + 10, kAreaTop + 10);
    int n = 0;
    for (int y = kAreaTop; y <= kAreaBottom; y++)
        for (int x = kAreaLeft; x <= kAreaRight; x++)
            n += s.at(x, y) != background &&
                !(x >= kSoloistsLeft && x <= kSoloistsRight && y >= kSoloistsTop && y <= kSoloistsBottom);
    return n;
}

TEST_F(MidiImportOnX, TheSoloistChoiceEndsByItsButtonsAndTheImportedScoreTakesTheKeys)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    const std::string folder = home / "data/brindlecot";  // where the file dialog opens
    std::filesystem::create_directories(folder);
    write_bytes(folder + "/Chanson.mid", flute_and_bass());
    start();
    if (HasFatalFailure()) return;
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Annuler");
        const std::string png = kOutput + "/editor_dialogs_soloists" + (ok ? "_again" : "") + ".png";
        const ScreenShot before = still();
        ASSERT_TRUE(menu_opens([&] { mouse(kFileMenu); })) << "the Fichier menu opens";
        ASSERT_TRUE(dialog_opens([&] { mouse(kImportMidi); })) << "the file dialog asks for the file";
        ASSERT_TRUE(settled());
        if (!ok) shot("editor_dialogs_import_file.png");
        ASSERT_TRUE(xdotool("type Chanson.mid"));
        ASSERT_TRUE(type("Return"));
        ASSERT_TRUE(shown(before, kSoloistsOk)) << "the choice of soloists shows";
        ASSERT_TRUE(settled());
        const ScreenShot dialog = take_screenshot(server.display(), png);
        ASSERT_TRUE(button_around(dialog, kSoloistsOk));
        EXPECT_TRUE(button_around(dialog, kSoloistsCancel)) << "and its Annuler";
        // The score and its panels closed before it: the frame around it is empty, and wholly drawn.
        EXPECT_EQ(left_behind_around_the_soloists(dialog), 0) << "nothing of the score or its panels is left";
        if (!ok) {
            ASSERT_TRUE(mouse(kSoloistsCancel));
            EXPECT_TRUE(wait_for([&] {
                const ScreenShot s = now();
                return button_gone(dialog, s, kSoloistsOk) && differing_on_page(before, s) > 0;
            })) << "Annuler ends the load and the dialog";
            ASSERT_TRUE(settled());
            shot("editor_dialogs_soloists_cancelled.png");
            cairo_surface_t* image = screen_image(server.display());
            ASSERT_NE(image, nullptr);
            EXPECT_TRUE(screen_staves(image, kPaletteLeft - 10).empty()) << "no score is open";
            cairo_surface_destroy(image);
            continue;
        }
        ASSERT_TRUE(ticks_box(kFirstSoloist.x, kFirstSoloist.y, [&] { mouse(kFirstSoloist); }))
            << "the first staff ticked";
        ASSERT_TRUE(mouse(kSoloistsOk));
        EXPECT_TRUE(wait_until(
            [&] {
                cairo_surface_t* image = screen_image(server.display());
                if (!image) return false;
                const ScreenStaff staff = first_screen_staff(image, kPaletteLeft - 10);
                cairo_surface_destroy(image);
                return staff.lines.size() == 5 && button_gone(dialog, now(), kSoloistsOk);
            },
            std::chrono::milliseconds(250), kProgramStartWait))
            << "OK opens the file as a score";
        ASSERT_TRUE(settled());
        shot("editor_dialogs_soloists_score.png");
        key_reaches_the_score("imported");
    }
}

// A MIDI file whose track has neither a name nor a program change: its staff's box in the choice
// of soloists names the program its notes play, the first ("1 - ( Piano acoustique )"), not an
// empty pair of brackets.
Bytes melody_without_program()
{
    SmfTrack tempo, melody;
    tempo.tempo(0, 600000).time_sig(0, 4, 2).key_sig(0, 0, 0).end();
    for (int p : {72, 74, 76, 77, 79, 77, 76, 74}) melody.note(0, 0, p, 480);
    return smf(1, 480, {tempo, melody.end()});
}

// The first box's title on the screen: the rightmost dark pixel of its line, right of the box.
int first_box_title_end(const ScreenShot& s)
{
    int end = 0;
    for (int y = kFirstSoloist.y - 6; y <= kFirstSoloist.y + 6; y++)
        for (int x = kFirstSoloist.x + 10; x < kSoloistsRight; x++)
            if ((s.at(x, y) & 0xFF) < 0x60 && ((s.at(x, y) >> 8) & 0xFF) < 0x60) end = std::max(end, x);
    return end;
}

TEST_F(MidiImportOnX, ABoxNamesTheProgramOfATrackWithoutOne)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    const std::string folder = home / "data/brindlecot";
    std::filesystem::create_directories(folder);
    write_bytes(folder + "/Melodie.mid", melody_without_program());
    start();
    if (HasFatalFailure()) return;
    const ScreenShot before = still();
    ASSERT_TRUE(menu_opens([&] { mouse(kFileMenu); })) << "the Fichier menu opens";
    ASSERT_TRUE(dialog_opens([&] { mouse(kImportMidi); })) << "the file dialog asks for the file";
    ASSERT_TRUE(xdotool("type Melodie.mid"));
    ASSERT_TRUE(type("Return"));
    ASSERT_TRUE(shown(before, kSoloistsOk)) << "the choice of soloists shows";
    ASSERT_TRUE(settled());
    const ScreenShot dialog = take_screenshot(server.display(), kOutput + "/editor_dialogs_soloists_program.png");
    // "1 - (  )" ends some 40 pixels right of the box; the program's name takes it past 110.
    EXPECT_GT(first_box_title_end(dialog), kFirstSoloist.x + 110) << "the box names a program";
    ASSERT_TRUE(mouse(kSoloistsCancel));
    EXPECT_TRUE(wait_for([&] { return button_gone(dialog, now(), kSoloistsOk); })) << "Annuler ends the load";
}

// The strip over an imported score: the justification box "J" (a point of its square) and the
// linear/page choice, which shows "Page" at first.
constexpr At kJustifyBox{207, 74};
constexpr ScreenArea kLinearPageChoice{240, 67, 292, 82};

// The keys of the strip's controls act on a score read from a MIDI file as a click on them does:
// "j" unticks the justification box (and ticks it again), "P" turns the page view into the linear
// one. The program keeps the import's working mode while the score is edited, and both keys did
// nothing, with both controls shown, until a visit to the MIDI set-up.
TEST_F(MidiImportOnX, TheStripKeysActOnTheImportedScore)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    const std::string folder = home / "data/brindlecot";
    std::filesystem::create_directories(folder);
    write_bytes(folder + "/Chanson.mid", flute_and_bass());
    start();
    if (HasFatalFailure()) return;
    const ScreenShot before = still();
    ASSERT_TRUE(menu_opens([&] { mouse(kFileMenu); })) << "the Fichier menu opens";
    ASSERT_TRUE(dialog_opens([&] { mouse(kImportMidi); })) << "the file dialog asks for the file";
    ASSERT_TRUE(xdotool("type Chanson.mid"));
    ASSERT_TRUE(type("Return"));
    ASSERT_TRUE(shown(before, kSoloistsOk)) << "the choice of soloists shows";
    ASSERT_TRUE(settled());
    const ScreenShot dialog = now();
    ASSERT_TRUE(mouse(kSoloistsOk));
    ASSERT_TRUE(wait_for([&] { return button_gone(dialog, now(), kSoloistsOk); }, kProgramStartWait))
        << "OK opens the file as a score";
    ASSERT_TRUE(settled());
    shot("editor_dialogs_strip_keys_imported.png");
    ASSERT_TRUE(box_ticked(kJustifyBox.x, kJustifyBox.y)) << "the score opens justified";

    const struct {
        const char* key;
        ScreenArea area;  // where the key's control is drawn anew
        const char* what;
    } cases[] = {
        {"j", {kJustifyBox.x - 8, kJustifyBox.y - 8, kJustifyBox.x + 8, kJustifyBox.y + 8}, "j unticks J"},
        {"j", {kJustifyBox.x - 8, kJustifyBox.y - 8, kJustifyBox.x + 8, kJustifyBox.y + 8}, "j ticks J again"},
        {"P", kLinearPageChoice, "P shows the linear view"},
    };
    bool ticked = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(draws_in(c.area, [&] { type(c.key); })) << "the control is drawn anew";
        if (std::string(c.key) == "j") {
            ticked = !ticked;
            EXPECT_TRUE(box_ticked(kJustifyBox.x, kJustifyBox.y, ticked));
        }
    }
    shot("editor_dialogs_strip_keys_linear.png");
}

// The panels as the user works them. Shown again by "Fenêtres" > "Instruments..." (Ctrl+I), the
// instruments panel leaves the keys with the score; a click on its title bar makes it the active
// window, and Tab then takes the keyboard onto its category list, Tab again on to the instrument
// list and Shift+Tab back, each list drawn with the keyboard's mark in turn. Closed by its close
// box, as the effects and volumes panels after it, the panel gives the keys back to the score:
// "p" shows the step cursor there.
class PanelKeysOnX : public ::testing::Test, protected EditorOnX {
protected:
    void SetUp() override { step_name = "panel_keys"; }
    void TearDown() override { stop(); }
    // Whether the title bar of the panel `width` wide with its corner at `corner` shows: a strip
    // of its right half, left of the close box, mostly of a title bar's colour (active or not).
    bool title_at(At corner, int width) const
    {
        const ScreenShot s = now();
        int titled = 0, all = 0;
        for (int y = corner.y + 3; y <= corner.y + 5; y++)
            for (int x = corner.x + width - 200; x < corner.x + width - 40; x++, all++)
                titled += s.at(x, y) == kActiveTitle || s.at(x, y) == kInactiveTitle;
        return titled * 4 > all * 3;
    }
    // The close box of the panel at `corner`, `width` wide, clicked; whether the panel went.
    bool closed_by_its_box(At corner, int width) const
    {
        return mouse({corner.x + width - 11, corner.y + 10}) && wait_for([&] { return !title_at(corner, width); });
    }
    static constexpr uint32_t kActiveTitle = 0x2A5AA0, kInactiveTitle = 0x8C8C8C;
};

// The panels' corners and widths, and where the instruments panel's lists show the keyboard's
// mark (the list's box filled with the selection's dark blue).
constexpr At kVolumesCorner{kOverTheMiddle.volumes_x, kOverTheMiddle.volumes_y},
    kEffectsCorner{kOverTheMiddle.effects_x, kOverTheMiddle.effects_y},
    kInstrumentsCorner{kOverTheMiddle.instruments_x, kOverTheMiddle.instruments_y};
constexpr int kVolumesWidth = 300, kEffectsWidth = 320, kInstrumentsWidth = 430;
constexpr At kCategoryMark{kInstrumentsCorner.x + 200, kInstrumentsCorner.y + 42},
    kInstrumentMark{kInstrumentsCorner.x + 300, kInstrumentsCorner.y + 72};
constexpr At kInstrumentsTitle{kInstrumentsCorner.x + 300, kInstrumentsCorner.y + 10};
constexpr uint32_t kKeyboardMark = 0x000080;

TEST_F(PanelKeysOnX, TabGoesRoundAnActivePanelAndItsCloseBoxGivesTheKeysBackToTheScore)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    start();
    if (HasFatalFailure()) return;
    // Shown: Ctrl+I hides it, and shows it again; the keys stay with the score.
    ASSERT_TRUE(type("ctrl+i"));
    ASSERT_TRUE(wait_for([&] { return !title_at(kInstrumentsCorner, kInstrumentsWidth); }))
        << "Ctrl+I hides the shown panel";
    key_reaches_the_score("instruments_hidden");
    ASSERT_TRUE(window_opens([&] { type("ctrl+i"); })) << "Ctrl+I shows it again";
    key_reaches_the_score("instruments_shown");
    ASSERT_TRUE(dialog_opens([&] { mouse(kInstrumentsTitle); })) << "a click on its title bar makes it active";
    const auto marked = [&](At on, At off) {
        return wait_for([&] {
            const ScreenShot s = now();
            return s.at(on.x, on.y) == kKeyboardMark && s.at(off.x, off.y) != kKeyboardMark;
        });
    };
    ASSERT_TRUE(type("Tab"));
    EXPECT_TRUE(marked(kCategoryMark, kInstrumentMark)) << "Tab: the keyboard on the category list";
    ASSERT_TRUE(settled());
    shot("editor_dialogs_panel_keys_opened.png");
    ASSERT_TRUE(type("Tab"));
    EXPECT_TRUE(marked(kInstrumentMark, kCategoryMark)) << "Tab: on the instrument list";
    ASSERT_TRUE(settled());
    shot("editor_dialogs_panel_keys_tab.png");
    ASSERT_TRUE(type("shift+Tab"));
    EXPECT_TRUE(marked(kCategoryMark, kInstrumentMark)) << "Shift+Tab: back on the category list";
    ASSERT_TRUE(type("Tab"));
    EXPECT_TRUE(marked(kInstrumentMark, kCategoryMark)) << "Tab again";
    // Each panel closed by its close box, the frontmost first: the score takes the key.
    ASSERT_TRUE(closed_by_its_box(kInstrumentsCorner, kInstrumentsWidth)) << "the instruments panel closes";
    key_reaches_the_score("instruments_closed");
    ASSERT_TRUE(closed_by_its_box(kEffectsCorner, kEffectsWidth)) << "the effects panel closes";
    key_reaches_the_score("effects_closed");
    ASSERT_TRUE(closed_by_its_box(kVolumesCorner, kVolumesWidth)) << "the volumes panel closes";
    key_reaches_the_score("volumes_closed");
    shot("editor_dialogs_panel_keys_closed.png");
}

// The vector editor's text dialog, reached as a user reaches it: a right click on a palette,
// "Nouvel outil...", the new tool's icon made a vector drawing and "Modifier l'icône...", the
// editor's text tool and a click in its drawing. The dialog stands above the editor, the tool's
// properties and the panels; Annuler leaves the editor as it was, OK with a word typed draws the
// word. The editor closed and the properties cancelled, the score takes the key again.
class VectorTextOnX : public ::testing::Test, protected EditorOnX {
protected:
    void SetUp() override { step_name = "vector_text"; }
    void TearDown() override { stop(); }
};

// The tool's properties: the icon's kind (its list and the vector drawing in it), the button
// that edits the icon, OK and Annuler.
constexpr At kIconKind{552, 347}, kVectorDrawing{490, 397}, kEditIcon{522, 379};
// The vector editor: its text tool, a point of its drawing, a point of its title strip and its
// close box.
constexpr At kVectorTextTool{350, 380}, kInTheDrawing{450, 415}, kVectorEditorTitle{420, 339},
    kVectorEditorClose{673, 340};
// The text dialog's buttons.
constexpr At kTextOk{518, 416}, kTextCancel{626, 416};

TEST_F(VectorTextOnX, TheTextDialogStandsAboveTheEditorAndEndsByItsButtons)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    start();
    if (HasFatalFailure()) return;
    const ScreenShot start = still();
    ASSERT_TRUE(menu_opens([&] { mouse_at(kEmptyVoiceCell, "click 3"); })) << "the palette's menu";
    ASSERT_TRUE(mouse(kNewToolItem));
    ASSERT_TRUE(shown(start, kToolPropertiesOk)) << "the new tool's properties";
    ASSERT_TRUE(settled());
    ASSERT_TRUE(list_opens([&] { mouse(kIconKind); })) << "the icon's kinds";
    ASSERT_TRUE(list_closes([&] { mouse(kVectorDrawing); })) << "a vector drawing";
    ASSERT_TRUE(dialog_opens([&] { mouse(kEditIcon); })) << "the vector editor";
    ASSERT_TRUE(settled());
    shot("editor_dialogs_vector_editor.png");
    ASSERT_TRUE(mouse(kVectorTextTool));
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Annuler");
        const ScreenShot editor = still();
        ASSERT_TRUE(mouse(kInTheDrawing));
        ASSERT_TRUE(shown(editor, kTextOk)) << "the text dialog";
        ASSERT_TRUE(settled());
        const ScreenShot dialog =
            take_screenshot(server.display(), kOutput + "/editor_dialogs_vector_text" + (ok ? "_again" : "") + ".png");
        ASSERT_TRUE(button_around(dialog, kTextOk));
        EXPECT_TRUE(button_around(dialog, kTextCancel)) << "and its Annuler";
        if (!ok) {
            ASSERT_TRUE(mouse(kTextCancel));
            EXPECT_TRUE(back_to(editor, "vector_text_left_by_cancel")) << "Annuler leaves the editor as it was";
            continue;
        }
        // The keys reach the dialog before the click on OK: the word drawn is their result.
        ASSERT_TRUE(xdotool("type Ab")) << "a word typed";
        ASSERT_TRUE(mouse(kTextOk));
        EXPECT_TRUE(wait_for([&] {
            const ScreenShot s = now();
            return button_gone(dialog, s, kTextOk) && differing(editor, s) > 0;
        })) << "OK draws the word";
        ASSERT_TRUE(settled());
        shot("editor_dialogs_vector_text_drawn.png");
    }
    // The editor's close box gives the tool's properties back; their Annuler, the score as at
    // the start (the new tool is taken back out of its palette, its icon with it).
    const ScreenShot drawn = still();
    ASSERT_TRUE(mouse(kVectorEditorClose));
    ASSERT_TRUE(wait_for([&] {
        const ScreenShot s = now();
        return s.at(kVectorEditorTitle.x, kVectorEditorTitle.y) !=
            drawn.at(kVectorEditorTitle.x, kVectorEditorTitle.y) &&
            button_around(s, kToolPropertiesCancel);
    })) << "the close box ends the vector editor";
    ASSERT_TRUE(settled());
    shot("editor_dialogs_vector_editor_closed.png");
    // The palette clicked keeps the keyboard, and its active title, as the properties end.
    ASSERT_TRUE(mouse(kToolPropertiesCancel));
    EXPECT_TRUE(wait_for([&] {
        const ScreenShot s = now();
        return !button_around(s, kToolPropertiesCancel) && differing_on_page(start, s) == 0;
    })) << "Annuler ends the properties, the score as at the start";
    key_reaches_the_score("after_the_vector_editor");
}

// The composition assistant's dialogs, through its button and through the menu of a right click
// on the score, with the panels shown over the assistant: each stands above the panels; Annuler
// leaves the screen as it was, OK ends the dialog (the transposition at the unison, one measure
// more for a chord, the first progression, on a composition without chords).
class AssistantDialogsOnX : public ::testing::Test, protected EditorOnX {
protected:
    void SetUp() override { step_name = "assistant_dialogs"; }
    void TearDown() override { stop(); }
};

struct AssistantCase {
    const char* name;
    At opener;  // the button that opens the dialog, or the menu's item
    bool from_menu;  // the menu of a right click on the score first
    At ok, cancel;
};
// A point of the score below the assistant, and the items of the menu its right click shows
// right of it.
constexpr At kScoreUnderTheAssistant{470, 705}, kProposeProgression{594, 694}, kHoldChord{636, 714};
const AssistantCase kAssistantCases[] = {
    {"assistant_transpose", {932, 465}, false, {447, 468}, {578, 468}},
    {"assistant_hold_chord", kHoldChord, true, {536, 442}, {644, 442}},
    {"assistant_progressions", kProposeProgression, true, {549, 550}, {657, 550}},
};

TEST_F(AssistantDialogsOnX, StandAboveThePanelsAndEndByTheirButtons)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    start(false, false, true);
    if (HasFatalFailure()) return;
    for (const AssistantCase& c : kAssistantCases)
        for (const bool ok : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (ok ? " OK" : " Annuler"));
            const ScreenShot before = still();
            if (c.from_menu) {
                ASSERT_TRUE(menu_opens([&] { mouse_at(kScoreUnderTheAssistant, "click 3"); })) << "the menu";
            }
            ASSERT_TRUE(mouse(c.opener));
            ASSERT_TRUE(shown(before, c.ok)) << "the dialog over the panels";
            ASSERT_TRUE(settled());
            const ScreenShot dialog = take_screenshot(
                server.display(), kOutput + "/editor_dialogs_" + c.name + (ok ? "_again" : "") + ".png");
            EXPECT_TRUE(button_around(dialog, c.cancel)) << "and its Annuler";
            ASSERT_TRUE(mouse(ok ? c.ok : c.cancel));
            if (!ok) {
                EXPECT_TRUE(back_to(before, std::string(c.name) + "_left_by_cancel")) << "the screen as it was";
                continue;
            }
            EXPECT_TRUE(wait_for([&] { return button_gone(dialog, now(), c.ok); })) << "OK ends the dialog";
            ASSERT_TRUE(settled());
            shot(std::string("editor_dialogs_") + c.name + "_after_ok.png");
        }
}

// A step of the mouse or the keyboard: a click (right or double on request), or a key typed;
// and what it shows: drawn around the point clicked (the keys typed: in the dialog up), a
// drop-down list opened or closed on the entry chosen, a menu or a dialog opened.
struct Step {
    enum Kind { Click, RightClick, DoubleClick, Key } kind;
    At at;
    const char* key = "";
    enum Shows { AroundIt, ListOpened, ListClosed, MenuOpened, DialogOpened } shows = AroundIt;
};
constexpr Step left_click(At p)
{
    return {Step::Click, p};
}
// A click on a drop-down box, which opens its list; on an entry of the list open; on what opens
// a dialog.
constexpr Step list_opened(At p)
{
    return {Step::Click, p, "", Step::ListOpened};
}
constexpr Step list_entry(At p)
{
    return {Step::Click, p, "", Step::ListClosed};
}
constexpr Step dialog_opened(At p)
{
    return {Step::Click, p, "", Step::DialogOpened};
}

// What confirming shows.
enum class Confirmed {
    ScreenAsBefore,  // the screen as before the dialog
    WhatItStoodOnChanged,  // the dialog gone, what it stood on shows the choice
    PageChanged,  // the dialog gone, the score's page changed
};

struct InnerCase {
    const char* name;
    std::vector<Step> path;  // opens what the dialog stands on
    std::vector<Step> opener;  // opens the dialog
    At on_top;  // a point where the dialog shows `colour`, above what it stands on and the panels
    uint32_t colour;  // 0: a button of the dialog's is drawn around `on_top`
    std::vector<Step> cancel, confirm;
    Confirmed confirmed;
    std::vector<Step> back;  // ends what the dialog stood on
    // Points of what the dialog stands on that show the keyboard's focus before the dialog
    // opens (a field's caret, a list's chosen line), given up as the opener takes the focus.
    std::vector<At> focus_before = {};
    const char* editor_score = nullptr;  // a library score opened in the score editor instead
    // The dialog stands on the score itself: once given up, the keys go back to the score.
    bool keys_to_the_score_when_given_up = false;
};

// Printed by its name in the test's listing, so that the test keeps its name from one build to the next.
void PrintTo(const InnerCase& c, std::ostream* os)
{
    *os << c.name;
}

// How many pixels of the place a dialog covered (where `dialog` differs from `under`) differ
// from `under` in `s`, away from the points `left_out` (what the steps there touch: a button
// that takes the focus frame, a list that keeps its choice).
size_t differing_where_shown(const ScreenShot& under, const ScreenShot& dialog, const ScreenShot& s,
                             const std::vector<Step>& left_out)
{
    if (under.width != s.width || under.height != s.height) return 1;
    size_t n = 0;
    for (int y = 0; y < s.height; y++)
        for (int x = 0; x < s.width; x++) {
            bool away = true;
            for (const Step& p : left_out) away = away && (std::abs(x - p.at.x) > 85 || std::abs(y - p.at.y) > 14);
            n += away && dialog.at(x, y) != under.at(x, y) && s.at(x, y) != under.at(x, y);
        }
    return n;
}

// The dialogs that stand on another dialog or on an editor of their own, the panels shown: the
// colour and font choosers of the text block's dialog, the line width of the vector editor, the
// pixel editor of a tool's icon and the score editor's zoom. What they stand on is opened once; the dialog is then
// opened twice, ended once the way that gives up and once the way that confirms, each checked
// on the screen; what they stood on is ended, and a key typed reaches the score.
class InnerDialogsOnX : public ::testing::TestWithParam<InnerCase>, protected EditorOnX {
protected:
    void SetUp() override { step_name = std::string("inner_") + GetParam().name; }
    void TearDown() override { stop(); }
};

// The text block's dialog, opened by its tool over the third measure, with its buttons.
constexpr At kTextBlockCancel{730, 588}, kTextColour{304, 365}, kTextFont{421, 365}, kTextCaret{252, 220};
const std::vector<Step> kTextBlockPath = {left_click(kTextTool), left_click(kDocumentTitle),
                                          dialog_opened(kOverMeasure3)};
// A new tool's properties, from the right click on the "Voix" palette's empty cell; its icon
// kinds ("Image en points", "Dessin vectoriel") and the button that edits the icon.
constexpr At kKinds{552, 347}, kPixelPicture{490, 383}, kVectorPicture{490, 397}, kEditTheIcon{522, 379};
const std::vector<Step> kNewToolPath = {
    {Step::RightClick, kEmptyVoiceCell, "", Step::MenuOpened}, dialog_opened(kNewToolItem), list_opened(kKinds)};
// The score editor's zoom list: a click on its track pages down to its last entry, "Autre...".
constexpr At kZoomList{110, 75}, kZoomListTrack{141, 235}, kOtherZoom{95, 245}, kZoomOk{447, 412},
    kZoomCancel{567, 412};
std::vector<Step> then(std::vector<Step> steps, std::initializer_list<Step> more)
{
    steps.insert(steps.end(), more);
    return steps;
}

// clang-format off
const InnerCase kInnerCases[] = {
    // The colour chooser: its red square, a click on its close box, a double click on the red.
    {"colour_chooser", kTextBlockPath, {left_click(kTextColour)}, {426, 303}, 0xFF0000, {left_click({608, 224})},
     {{Step::DoubleClick, {426, 303}}}, Confirmed::WhatItStoodOnChanged, {left_click(kTextBlockCancel)},
     {kTextCaret}},
    // The font chooser: its size list's chosen 12, its close box, a double click on "Courier".
    {"font_chooser", kTextBlockPath, {left_click(kTextFont)}, {556, 321}, 0x3078C0, {left_click({722, 210})},
     {{Step::DoubleClick, {326, 289}}}, Confirmed::WhatItStoodOnChanged, {left_click(kTextBlockCancel)},
     {kTextCaret}},
    // "Épaisseur du trait", from the vector editor's strip.
    {"line_width", then(kNewToolPath, {list_entry(kVectorPicture), dialog_opened(kEditTheIcon)}),
     {left_click({430, 381})}, {448, 416}, 0, {left_click({564, 416})}, {left_click({448, 416})},
     Confirmed::ScreenAsBefore,
     {left_click({673, 340}), left_click(kToolPropertiesCancel)}},
    // The pixel editor: its palette's red, its close box, Return.
    {"pixel_editor", then(kNewToolPath, {list_entry(kPixelPicture)}), {left_click(kEditTheIcon)}, {460, 256},
     0xFF0000, {left_click({644, 216})}, {{Step::Key, {}, "Return"}}, Confirmed::ScreenAsBefore,
     {left_click(kToolPropertiesCancel)}, {{480, 347}, {600, 347}}},
    // The score editor's zoom: Annuler, and "90" typed and OK, which zooms the page out (its first
    // measure, where "p" then shows the step cursor, stays in sight).
    {"zoom", {}, {list_opened(kZoomList), left_click(kZoomListTrack), left_click(kOtherZoom)}, kZoomOk, 0,
     {left_click(kZoomCancel)}, {{Step::Key, {}, "9 0"}, left_click(kZoomOk)}, Confirmed::PageChanged, {},
     {}, "Au clair de la lune.bcc", true},
};
// clang-format on

TEST_P(InnerDialogsOnX, StandAboveWhatTheyStandOnAndThePanelsAndEndAsAsked)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    const InnerCase& c = GetParam();
    start(false, false, false, c.editor_score ? library_score(c.editor_score) : "");
    if (HasFatalFailure()) return;
    const ScreenShot start_screen = still();
    const auto take = [&](const Step& s) {
        switch (s.kind) {
        case Step::Click: return mouse(s.at);
        case Step::RightClick: return mouse_at(s.at, "click 3");
        case Step::DoubleClick: return mouse_at(s.at, pointer_double_click());
        case Step::Key: return type(s.key);
        }
        return false;
    };
    // A step taken, and what it shows seen.
    const auto seen = [&](const Step& s) {
        const auto act = [&] { take(s); };
        switch (s.shows) {
        case Step::ListOpened: return list_opens(act);
        case Step::ListClosed: return list_closes(act);
        case Step::MenuOpened: return menu_opens(act);
        case Step::DialogOpened: return dialog_opens(act);
        case Step::AroundIt: return s.kind == Step::Key ? dialog_answers(act) : draws_around(s.at, act);
        }
        return false;
    };
    // Steps in turn: the first seen on the screen (what opens takes the next ones), each but the
    // last drawn to its end before the next (a list scrolled to its end may already be there); a
    // list opened is waited for drawn whole.
    const auto run = [&](const std::vector<Step>& steps) {
        for (size_t i = 0; i + 1 < steps.size(); i++) {
            if (i == 0 || steps[i].shows == Step::ListOpened) {
                ASSERT_TRUE(seen(steps[i]));
            } else {
                ASSERT_TRUE(take(steps[i]));
            }
            ASSERT_TRUE(settled());
        }
        if (!steps.empty()) {
            ASSERT_TRUE(take(steps.back()));
        }
    };
    for (const Step& s : c.path) {
        ASSERT_TRUE(seen(s)) << "a step towards what the dialog stands on";
        ASSERT_TRUE(settled());
    }
    shot(std::string("editor_dialogs_") + c.name + "_under.png");
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "given up");
        const ScreenShot under = still();
        run(c.opener);
        if (HasFatalFailure()) return;
        const auto on_top = [&](const ScreenShot& s) {
            return c.colour ? s.at(c.on_top.x, c.on_top.y) == c.colour : button_around(s, c.on_top);
        };
        ASSERT_TRUE(wait_for([&] { return on_top(now()); })) << "the dialog stands above the panels";
        ASSERT_TRUE(settled());
        const ScreenShot dialog = take_screenshot(
            server.display(), kOutput + "/editor_dialogs_" + c.name + (confirm ? "_again" : "") + ".png");
        ASSERT_TRUE(on_top(dialog));
        run(confirm ? c.confirm : c.cancel);
        if (HasFatalFailure()) return;
        const bool as_before = !confirm || c.confirmed == Confirmed::ScreenAsBefore;
        std::vector<Step> left_out = c.opener;
        for (const At& p : c.focus_before) left_out.push_back(left_click(p));
        size_t left = 0;
        EXPECT_TRUE(wait_for([&] {
            const ScreenShot s = now();
            left = differing_where_shown(under, dialog, s, left_out);
            if (c.confirmed == Confirmed::PageChanged && confirm) left = differing_on_page(under, s);
            return !on_top(s) && (as_before ? left == 0 : left > 0);
        })) << (as_before ? "the dialog ends and leaves what it covered as it was, "
                          : "the dialog ends and what it stood on shows the choice, ")
            << left << " pixels differ";
        if (!confirm && c.keys_to_the_score_when_given_up) key_reaches_the_score(std::string(c.name) + "_given_up");
        if (as_before) continue;
        ASSERT_TRUE(settled());
        shot(std::string("editor_dialogs_") + c.name + "_chosen.png");
    }
    for (const Step& s : c.back) ASSERT_TRUE(take(s));
    if (!c.back.empty()) {
        EXPECT_TRUE(wait_for([&] { return differing_on_page(start_screen, now()) == 0; }))
            << "what the dialog stood on is gone, the score as at the start";
    }
    key_reaches_the_score(std::string("after_") + c.name);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, InnerDialogsOnX, ::testing::ValuesIn(kInnerCases),
                         [](const ::testing::TestParamInfo<InnerCase>& info) { return std::string(info.param.name); });

// The progress box of a MIDI export whose file waits on a slow disk (a pipe the test reads only
// once it has seen the box): the box stands above the panels while the export waits, and ends
// by itself once the file is written, the score then taking the keys.
class ProgressBoxOnX : public ::testing::Test, protected EditorOnX {
protected:
    void SetUp() override { step_name = "progress_box"; }
    void TearDown() override
    {
        if (reader >= 0) ::close(reader);
        stop();
    }
    int reader = -1;
};

constexpr At kMidiKindOk{447, 463};
// A point of the box's progress bar, over the effects panel.
constexpr At kProgressBar{500, 398};
constexpr uint32_t kProgressBarColour = 0xFFFFFF;

TEST_F(ProgressBoxOnX, StandsAboveThePanelsWhileTheExportWaitsForItsDiskAndEndsByItself)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    start();
    if (HasFatalFailure()) return;
    // The export writes "<name>.part" and then gives it its name: the pipe stands there.
    const std::string folder = home / "data/brindlecot";
    std::filesystem::create_directories(folder);
    const std::string pipe = folder + "/lent.mid.part";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const ScreenShot before = still();
    ASSERT_TRUE(menu_opens([&] { mouse(kFileMenu); })) << "the Fichier menu opens";
    ASSERT_TRUE(mouse(kExportMidi));
    ASSERT_TRUE(shown(before, kMidiKindOk)) << "the kind of file is asked";
    ASSERT_TRUE(settled());
    ASSERT_TRUE(dialog_opens([&] { mouse(kMidiKindOk); })) << "the file's name is asked";
    ASSERT_TRUE(settled());
    // The name typed and Return: the export into the file of that name tells both were taken.
    ASSERT_TRUE(xdotool("type lent")) << "a name typed";
    ASSERT_TRUE(type("Return"));
    EXPECT_TRUE(wait_for([&] { return now().at(kProgressBar.x, kProgressBar.y) == kProgressBarColour; }))
        << "the progress box stands above the panels while the file waits";
    shot("editor_dialogs_progress_box.png");
    // The disk answers: the file is read to its end, the export ends and the box with it.
    reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string bytes;
    EXPECT_TRUE(wait_for([&] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(reader, buffer, sizeof buffer)) > 0) bytes.append(buffer, (size_t)n);
        return n == 0 && !bytes.empty();
    })) << "the export writes its file";
    ASSERT_GE(bytes.size(), 14u + 8u + 3u);
    EXPECT_EQ(bytes.compare(0, 4, "MThd"), 0);
    EXPECT_EQ(bytes.compare(bytes.size() - 3, 3, "\xFF\x2F\x00", 3), 0) << "the last track ends the file";
    EXPECT_TRUE(back_to(before, "progress_box_ended")) << "the box ends by itself, the screen as it was";
    key_reaches_the_score("after_the_progress_box");
}

}  // namespace

}  // namespace editor_dialogs_on_x
