// Every dialog described in the program's resource files, built at the program's fonts: each of
// its items lies inside it, and its picture is written for a person to look at. Each dialog of
// those files is one the program opens.
#include "DialogFixture.h"
#include "support/TestPaths.h"

#include "framework/CResFile.h"
#include "framework/ControlHandlers.h"
#include "framework/Dial_res.h"
#include "framework/WindowLookup.h"
#include "platform/WindowManager.h"

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>

using namespace platform;

namespace {

constexpr short kTextDialog = 11;
constexpr short kHighestNumber = 999;

struct ResourceFile {
    const char* name;
    const char* picture_prefix;
};

const ResourceFile kFiles[] = {
    {"MUSIC.RES", "music"},
    {"CLASSES.RES", "classes"},
    {"COMPOSER.RES", "composer"},
    {"Brindlecot.res", "brindlecot"},
};

using EveryDialog = DialogFixture;

TEST_F(EveryDialog, ItemsFitInsideTheirDialogAndEachPictureIsWritten)
{
    std::filesystem::create_directories(std::string(test_output_dir()) + "/dialogs");
    int built = 0;
    for (const ResourceFile& f : kFiles)
        for (short id = 1; id <= kHighestNumber; id++) {
            if (size_res("MISC", f.name, kTextDialog, id) <= 0) continue;
            CDialog* d = new CDialog("MISC", f.name, id, default_dialog_handler, 0);
            ASSERT_EQ(d->id_dial, id) << f.name << " " << id;
            steps(d);  // the first step shows it
            built++;
            const Rect client = wm->client_rect(d->hwnd);
            for (short i = 1; i <= d->children.total(); i++) {
                CPanel* c = (CPanel*)d->children.get(i);
                const Rect r{c->get_x(), c->get_y(), c->get_x() + c->get_width(), c->get_y() + c->get_height()};
                EXPECT_LE(r.right, client.right) << f.name << " dialog " << id << " item " << c->item_id;
                EXPECT_LE(r.bottom, client.bottom) << f.name << " dialog " << id << " item " << c->item_id;
            }
            snapshot("dialogs/" + std::string(f.picture_prefix) + "_" + std::to_string(id) + ".png");
            delete d;
            pump();
        }
    EXPECT_GE(built, 40) << "the program's dialogs were found";
}

constexpr short kBinaryDialog = 2;

// Every dialog of the program's resource files and what opens it: the program's folder holds the
// dialogs it opens and no others (dialogs made only for tests live in the tests' own file).
struct Opened {
    const char* file;
    short type, id;
    const char* by;
};
const Opened kOpeners[] = {
    {"MUSIC.RES", kTextDialog, 6, "the notes' menu: play parameters (midi/ClickPlayback)"},
    {"MUSIC.RES", kTextDialog, 7, "the instrument chooser (tools/SymbolDialogs, app/FavouriteInstruments)"},
    {"MUSIC.RES", kTextDialog, 8, "a symbol's value (tools/SymbolDialogs)"},
    {"MUSIC.RES", kTextDialog, 9, "a note sequence (tools/SymbolDialogs)"},
    {"MUSIC.RES", kTextDialog, 11, "the key signature tool (tools/KeySignatureDialog)"},
    {"MUSIC.RES", kTextDialog, 13, "the text block tool (tools/TextBlockDialog)"},
    {"MUSIC.RES", kTextDialog, 14, "the score's page setup (layout/PageSetup)"},
    {"MUSIC.RES", kTextDialog, 15, "the measure layout tool (tools/ScoreDispatchDisposition)"},
    {"MUSIC.RES", kTextDialog, 19, "a tool dropped on a palette (editor/PaletteWindows)"},
    {"MUSIC.RES", kTextDialog, 20, "a palette's properties (editor/PaletteWindows)"},
    {"MUSIC.RES", kTextDialog, 21, "a tool's properties (editor/PaletteWindows)"},
    {"MUSIC.RES", kTextDialog, 25, "adding or deleting measures (layout/StructureEditing)"},
    {"MUSIC.RES", kTextDialog, 30, "MIDI setup (midi/MidiConfig)"},
    {"MUSIC.RES", kTextDialog, 34, "the audio export (audio/ExportAudio)"},
    {"MUSIC.RES", kTextDialog, 35, "audio setup (audio/AudioSettings)"},
    {"MUSIC.RES", kBinaryDialog, 2, "the zoom list's other zoom (editor/EditorWindow)"},
    {"MUSIC.RES", kBinaryDialog, 44, "the time signature tool (tools/ScoreDispatchTimeSignatures)"},
    {"MUSIC.RES", kBinaryDialog, 47, "the tuplet tool (tools/ScoreDispatchNolets)"},
    {"MUSIC.RES", kBinaryDialog, 96, "the clef tool (tools/ScoreDispatchClefs)"},
    {"MUSIC.RES", kBinaryDialog, 105, "transposing a block (midi/BlockCommands)"},
    {"MUSIC.RES", kBinaryDialog, 106, "the MIDI export's kind of file (midi/MidiExport)"},
    {"MUSIC.RES", kBinaryDialog, 119, "the repeat tool (tools/ScoreDispatchMiscellaneous)"},
    {"MUSIC.RES", kBinaryDialog, 129, "a symbol's parameters (tools/SymbolDialogs)"},
    {"MUSIC.RES", kBinaryDialog, 134, "copying measures (tools/ScoreDispatchSelection)"},
    {"MUSIC.RES", kBinaryDialog, 156, "the note head tool (tools/ScoreDispatchNoteHeads)"},
    {"CLASSES.RES", kTextDialog, 3, "the progress box (framework/MessageBoxes)"},
    {"CLASSES.RES", kTextDialog, 6, "saving changes before closing (app/DocumentLifeCycle)"},
    {"CLASSES.RES", kTextDialog, 7, "the vector editor's text (framework/VectorEditor)"},
    {"CLASSES.RES", kTextDialog, 8, "the vector editor's line width (framework/VectorEditor)"},
    {"CLASSES.RES", kTextDialog, 10, "the script editor (framework/ScriptEditor)"},
    {"CLASSES.RES", kTextDialog, 11, "the demonstrations (framework/CScript)"},
    {"CLASSES.RES", kTextDialog, 12, "the printer's page setup (framework/CPrinter)"},
    {"CLASSES.RES", kTextDialog, 13, "printing (framework/CPrinter)"},
    {"COMPOSER.RES", kTextDialog, 17, "the chord tool (chords/ChordChoice)"},
    {"COMPOSER.RES", kTextDialog, 23, "the harmonic analysis (chords/HarmonicAnalysis)"},
    {"Brindlecot.res", kTextDialog, 3, "the favourite instruments (app/FavouriteInstruments)"},
    {"Brindlecot.res", kTextDialog, 5, "the volume panel (app/FloatingPanels)"},
    {"Brindlecot.res", kTextDialog, 6, "the effects panel (app/FloatingPanels)"},
    {"Brindlecot.res", kTextDialog, 7, "the instruments panel (app/FloatingPanels)"},
    {"Brindlecot.res", kTextDialog, 8, "the program's parameters (app/Parametres)"},
    {"Brindlecot.res", kTextDialog, 9, "the logo box (app/Application)"},
    {"Brindlecot.res", kTextDialog, 10, "opening a MIDI file as a composition (midi/MidiComposition)"},
    {"Brindlecot.res", kTextDialog, 13, "the composition assistant, free (chords/CComposer)"},
    {"Brindlecot.res", kTextDialog, 14, "the accompaniment's mixer (chords/CComposer)"},
    {"Brindlecot.res", kTextDialog, 17, "the chord progressions (chords/ComposerProposals)"},
    {"Brindlecot.res", kTextDialog, 18, "holding a chord (app/AssistantMeasureCommands)"},
    {"Brindlecot.res", kTextDialog, 19, "transposing measures (app/AssistantMeasureCommands)"},
    {"Brindlecot.res", kTextDialog, 20, "the percussion mixer (chords/CComposer)"},
    {"Brindlecot.res", kTextDialog, 22, "the key equivalents (app/Parametres)"},
    {"Brindlecot.res", kTextDialog, 23, "the theme bank (chords/ComposerThemes)"},
    {"Brindlecot.res", kTextDialog, 24, "the theme window (chords/ComposerThemes)"},
    {"Brindlecot.res", kTextDialog, 30, "the composition assistant, canvas (chords/CComposer)"},
};

using ShippedDialogs = DialogFixture;

TEST_F(ShippedDialogs, EachIsOneTheProgramOpens)
{
    std::set<std::tuple<std::string, short, short>> shipped, listed;
    for (const ResourceFile& f : kFiles)
        for (const short type : {kTextDialog, kBinaryDialog})
            for (short id = 1; id <= kHighestNumber; id++)
                if (size_res("MISC", f.name, type, id) > 0) shipped.insert({f.name, type, id});
    for (const Opened& o : kOpeners) {
        listed.insert({o.file, o.type, o.id});
        EXPECT_TRUE(shipped.count({o.file, o.type, o.id})) << o.file << " " << o.id << ", " << o.by << ": not shipped";
    }
    for (const auto& [file, type, id] : shipped)
        EXPECT_TRUE(listed.count({file, type, id})) << file << (type == kBinaryDialog ? " binary" : "") << " dialog "
                                                    << id << ": nothing of the program opens it";
}

// The client size grows only past an item that sticks out, by the margin.
TEST(DialogFit, TheClientGrowsOnlyPastAnItemThatSticksOut)
{
    struct Case {
        std::vector<Rect> items;
        Point expected;
    };
    const Case cases[] = {
        {{}, {300, 200}},
        {{{10, 10, 290, 190}}, {300, 200}},
        {{{10, 10, 300, 200}}, {300, 200}},
        {{{250, 356, 350, 382}}, {356, 388}},
        {{{10, 180, 100, 210}, {200, 10, 320, 30}}, {326, 216}},
        {{{10, 10, 10, 400}}, {300, 200}},  // an empty item takes no room
    };
    for (const Case& c : cases) {
        const Point got = fitted_client_size({300, 200}, c.items, 6);
        EXPECT_EQ(got.x, c.expected.x) << c.items.size();
        EXPECT_EQ(got.y, c.expected.y) << c.items.size();
    }
}

}  // namespace

namespace every_dialog_tab {

// The item numbers where the keyboard may stop in a dialog as built: its shown, enabled controls
// that take the keys, a set of radio buttons counting once (at its checked button).
std::set<short> keyboard_stops(CDialog* d)
{
    std::set<short> stops;
    for (short i = 1; i <= d->children.total(); i++) {
        CPanel* c = (CPanel*)d->children.get(i);
        if (c->vis && c->en && is_focusable_kind(c->uid) && c->item_id) stops.insert(d->focus_stop(c->item_id));
    }
    return stops;
}

// The dialog of `o` shown with its first focus: a text dialog built from its description, a
// binary one opened by the binary dialogs' manager with its controls bound to nothing.
class TabOrder : public OwnDialogsFixture {
protected:
    CDialog* open(const Opened& o)
    {
        if (o.type == kTextDialog) return new CDialog("MISC", o.file, o.id, default_dialog_handler, 0);
        // Every variable a control may be bound to: a number 1, which checks the first button of
        // each set of radio buttons, or a text buffer holding it.
        for (size_t i = 0; i < kCells; i++) {
            const short one = 1;
            std::memset(storage[i], 0, sizeof storage[i]);
            std::memcpy(storage[i], &one, sizeof one);
            cells[i] = storage[i];
        }
        if (gdr->ouvrir("MISC", o.file, o.id, cells, 0) != 1) return nullptr;
        for (CDialog* d : gdr->dial)
            if (d && d->id_dial == o.id) return d;
        return nullptr;
    }
    // Runs the dialog's steps while input waits for it (the first step shows it and gives the
    // first focus).
    void work(const Opened& o, CDialog* d)
    {
        if (o.type == kTextDialog) {
            steps(d);
            return;
        }
        platform::Message m;
        for (int guard = 0; guard < 300; guard++) {
            if (d->store_events != 1 && !d->tabevt->total() && !wm->peek_message(m, false)) return;
            gdr->work(o.id);
        }
    }
    void close(const Opened& o, CDialog* d)
    {
        if (o.type == kTextDialog)
            delete d;
        else
            gdr->fermer(o.id);
        pump();
    }
    static constexpr size_t kCells = 40;
    alignas(short) char storage[kCells][64];
    void* cells[kCells];
};

// In every dialog of the program, Tab from the first focus comes round to each control that
// takes the keys: none is left out of the walk by the places its description gives it.
TEST_F(TabOrder, TabReachesEveryControlOfEachDialog)
{
    for (const Opened& o : kOpeners) {
        SCOPED_TRACE(std::string(o.file) + (o.type == kBinaryDialog ? " binary" : "") + " dialog " +
                     std::to_string(o.id) + ", " + o.by);
        CDialog* d = open(o);
        ASSERT_NE(d, nullptr);
        work(o, d);
        const std::set<short> stops = keyboard_stops(d);
        std::set<short> reached;
        auto focused = [&]() -> short {
            CPanel* p = get_cpan_from_handle(wm->focus());
            return p && p->parent == d ? p->item_id : 0;
        };
        reached.insert(focused());
        for (size_t i = 0; i < 2 * stops.size() + 2; i++) {
            key(KeyTab);
            work(o, d);
            reached.insert(focused());
        }
        for (short s : stops) EXPECT_TRUE(reached.count(s)) << "item " << s << " is never reached by Tab";
        close(o, d);
    }
}

}  // namespace every_dialog_tab
