// The program's wiring: every field of every table that the lower folders call upward through
// is either answered by exactly one step of the wiring, or kept at a default that is the
// program's own answer, or named here as waiting for the part that will answer it. A field
// added to a table, answered twice, or filled again by an editor's creation fails here.
#include "ShellFixture.h"

#include "app/AudioHooks.h"
#include "app/Parametres.h"
#include "app/ProgramWiring.h"
#include "chords/CComposer.h"
#include "editor/Editeur.h"
#include "editor/NoteRestMenus.h"
#include "editor/PaletteWindows.h"
#include "editor/ToolDispatch.h"
#include "framework/CPrinter.h"
#include "framework/CUndoManager.h"
#include "layout/StructureEditing.h"
#include "midi/CStyleFile.h"
#include "midi/PlayRecordManager.h"
#include "midi/ScoreRender.h"
#include "score/CChordLibrary.h"
#include "score/CDataObject.h"
#include "score/DocumentServices.h"
#include "score/MusicClasses.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "score/SymbolPlacement.h"
#include "score/ToolsManager.h"
#include "tools/ScoreDispatchChordUse.h"
#include "tools/ScoreDispatchSelection.h"
#include "tools/ScoreDispatchText.h"
#include "tools/ScoreDispatchMidiCursor.h"
#include "tools/ScoreDispatchTimeSignatures.h"

#include <map>
#include <set>

namespace {

// What the program does with a field.
enum class Answer {
    // Only this value expects a filled field after wire_program(). The other three are checked
    // alike, as fields still at their default, and differ only in the reason they record.
    Wired,  // a step of the wiring fills it
    OwnDefault,  // the lower folder's default is the program's own answer: the wiring leaves it
    Waiting,  // called by the program, answered by a part still to come (named below)
    AudioFolder,  // filled by the audio folder's installer, which the program's entry runs (the
    // audio folder lies above this one; its own tests check the installer)
};

// One line of the list. Both names point to string literals, so entries can be copied freely and
// nothing has to be released.
struct WiringField {
    const char* table;
    const char* name;
    Answer answer;
    // Worked out when fields() builds the entry, not followed afterwards: call fields() again
    // after each change to the tables.
    bool filled;  // differs from the table's default now
};

// The defaults of each table, by its type.
AppHooks defaults(const AppHooks&)
{
    // The parameter is never read. It only picks the overload by the table's type, since functions
    // cannot be overloaded on their return type alone; this lets FIELD write defaults(table) for
    // whichever table it is given. A new table needs an overload here before its fields can be
    // listed.
    return default_app_hooks();
}
ScriptHooks defaults(const ScriptHooks&)
{
    return default_script_hooks();
}
UndoHooks defaults(const UndoHooks&)
{
    return default_undo_hooks();
}
PrinterDialogs defaults(const PrinterDialogs&)
{
    return default_printer_dialogs();
}
DocumentViewHooks defaults(const DocumentViewHooks&)
{
    return default_document_view_hooks();
}
PlayRecordHooks defaults(const PlayRecordHooks&)
{
    // For the tables without a default function, an empty initialiser gives the defaults: each
    // field takes the initialiser written in its struct, or null if it has none.
    return {};
}
PaletteWindowHooks defaults(const PaletteWindowHooks&)
{
    return {};
}
ChordServices defaults(const ChordServices&)
{
    return {};
}
StructureEditingHooks defaults(const StructureEditingHooks&)
{
    return default_structure_editing_hooks();
}
EditeurHooks defaults(const EditeurHooks&)
{
    return default_editeur_hooks();
}
NoteMenuHooks defaults(const NoteMenuHooks&)
{
    return {};
}
PaletteDialogs defaults(const PaletteDialogs&)
{
    return default_palette_dialogs();
}
RenderHooks defaults(const RenderHooks&)
{
    return default_render_hooks();
}
StyleHooks defaults(const StyleHooks&)
{
    return default_style_hooks();
}
TrackPlayerHooks defaults(const TrackPlayerHooks&)
{
    return default_track_player_hooks();
}
MidiCompositionHooks defaults(const MidiCompositionHooks&)
{
    return default_midi_composition_hooks();
}
ParameterHooks defaults(const ParameterHooks&)
{
    return {};
}
ToolHandlers defaults(const ToolHandlers&)
{
    // The handlers are compared with the functions of this default table, so a tool counts as
    // filled once its pointer differs from the one given here.
    return default_tool_handlers();
}
KeyEquivalentHooks defaults(const KeyEquivalentHooks&)
{
    return {};
}
ComposerHooks defaults(const ComposerHooks&)
{
    return default_composer_hooks();
}
// These fields must still equal the defaults after wire_program(), because their installer is not
// one of the wiring's steps. A step that filled one would fail the test below until the field is
// listed as wired.
AudioHooks defaults(const AudioHooks&)
{
    return {};
}
TextToolHooks defaults(const TextToolHooks&)
{
    return {};
}
SelectionToolHooks defaults(const SelectionToolHooks&)
{
    return {};
}
ChordSymbolHooks defaults(const ChordSymbolHooks&)
{
    return {};
}
TimeSignatureHooks defaults(const TimeSignatureHooks&)
{
    return {};
}
StepCursorHooks defaults(const StepCursorHooks&)
{
    return default_step_cursor_hooks();
}

// Makes one entry from a table variable and a field, taking both names from the source text.
// FIELD(app_hooks, quit, Wired) becomes {"app_hooks", "quit", Answer::Wired, app_hooks.quit !=
// defaults(app_hooks).quit}. The comparison is between pointers, so a field that is assigned the
// very function it has by default still counts as not filled. A misspelt field does not compile.
#define FIELD(table, field, answer)                                                                                    \
    WiringField                                                                                                        \
    {                                                                                                                  \
#table, #field, Answer::answer, table.field != defaults(table).field                                           \
    }

// Every field of every table, as the tables stand now.
std::vector<WiringField> fields()
{
    // The order is free, as the tests find entries by name: the fields of text_tool_hooks, for
    // instance, stand in two places. The last two entries are single pointers and not tables, so
    // they are written without FIELD, have an empty field name and count as filled when they are
    // not null.
    return {
        FIELD(app_hooks, get_document_class, Wired),
        FIELD(app_hooks, get_executable_name, Wired),
        FIELD(app_hooks, init, Wired),
        FIELD(app_hooks, start, Wired),
        FIELD(app_hooks, periodic_task, Wired),
        FIELD(app_hooks, run_script, OwnDefault),  // the framework's script player
        FIELD(app_hooks, event_filter, Wired),
        FIELD(app_hooks, menu_handler, Wired),
        FIELD(app_hooks, menu_enabler, Wired),
        FIELD(app_hooks, open_document, Wired),
        FIELD(app_hooks, stop, Wired),
        FIELD(app_hooks, stop_unattended, Wired),
        FIELD(app_hooks, keep_unattended, Wired),
        FIELD(app_hooks, tell_unkept, Wired),
        FIELD(app_hooks, quit, Wired),
        FIELD(app_hooks, frame_resized, Wired),
        FIELD(app_hooks, create_midi, Wired),
        FIELD(app_hooks, delete_midi, Wired),
        // The demonstration scripts' commands of the palettes, the scale and the assistant.
        FIELD(script_hooks, stop_application, Waiting),
        FIELD(script_hooks, close_document, Wired),
        FIELD(script_hooks, open_document, Wired),
        FIELD(script_hooks, close_panels, Waiting),
        FIELD(script_hooks, choose_tool, Waiting),
        FIELD(script_hooks, start_scale, Waiting),
        FIELD(script_hooks, stop_scale, Waiting),
        FIELD(script_hooks, score_adjust, Waiting),
        FIELD(script_hooks, clear_modified, Wired),
        FIELD(undo_hooks, duplicate_obj, Wired),
        FIELD(undo_hooks, clean_obj, Wired),
        FIELD(printer_dialogs, page_setup, OwnDefault),
        FIELD(printer_dialogs, print, OwnDefault),
        FIELD(document_view_hooks, get_type, Wired),
        FIELD(document_view_hooks, calculer_page_0, Wired),
        FIELD(document_view_hooks, invalider_lineaire, Wired),
        FIELD(document_view_hooks, dirty_page_lin, Wired),
        FIELD(document_view_hooks, repaint, Wired),
        FIELD(play_record_hooks, create, Wired),
        FIELD(play_record_hooks, destroy, Wired),
        FIELD(play_record_hooks, pump, Wired),
        FIELD(palette_window_hooks, inverser_tool, Wired),
        FIELD(palette_window_hooks, fermer_palette, Wired),
        FIELD(palette_window_hooks, dirty_all_windows, Wired),
        // The score selections and cursors of the note-entry tools.
        FIELD(palette_window_hooks, dirty_all_scores, Wired),
        FIELD(palette_window_hooks, empty_all_score_selections, Waiting),
        FIELD(palette_window_hooks, cleanup_all_doc_curseur, Waiting),
        FIELD(palette_window_hooks, step_cursor_kept, Wired),
        FIELD(chord_services, choose_chord, Wired),
        FIELD(chord_services, modify_analyse, Wired),
        FIELD(chord_services, denombrer, Wired),
        FIELD(structure_editing_hooks, get_play_but, Wired),
        FIELD(structure_editing_hooks, stop_play, Wired),
        FIELD(structure_editing_hooks, limit_view_measure, Waiting),  // views with a measure of their own
        FIELD(editeur_hooks, get_play_but, Wired),
        FIELD(editeur_hooks, get_rec_but, Wired),
        FIELD(editeur_hooks, get_cur_play_mes, Wired),
        FIELD(editeur_hooks, get_play_doc, Wired),
        FIELD(editeur_hooks, midi_time, Wired),
        FIELD(editeur_hooks, set_midi_thru, Wired),
        FIELD(editeur_hooks, midi_special_treatment, Wired),
        FIELD(editeur_hooks, transport_key, Wired),
        FIELD(editeur_hooks, close_window, Wired),
        FIELD(editeur_hooks, curseur_paroles, Wired),
        FIELD(editeur_hooks, measure_pressed, Wired),
        FIELD(editeur_hooks, symbol_written, Wired),
        FIELD(editeur_hooks, view_menu, Wired),
        FIELD(editeur_hooks, view_command, Wired),
        FIELD(editeur_hooks, framed_column, Wired),
        FIELD(note_menu_hooks, edit_play_parameters, Wired),
        // A chord symbol's menu and its analysis dialog.
        FIELD(note_menu_hooks, modify_analyse, Wired),
        FIELD(note_menu_hooks, open_chord_menu, Wired),
        // The composition assistant's accompaniment from a note's menu.
        FIELD(note_menu_hooks, menu_chord_notes, Waiting),
        FIELD(palette_dialogs, palette_properties, OwnDefault),
        FIELD(palette_dialogs, tool_properties, OwnDefault),
        FIELD(palette_dialogs, drop_choice, OwnDefault),
        FIELD(palette_dialogs, question, OwnDefault),
        // The accompaniment styles and the volumes panel of the play-along view.
        FIELD(render_hooks, style_delay, Waiting),
        FIELD(render_hooks, accompaniment_volume, Wired),
        FIELD(render_hooks, metro_velo, Waiting),
        FIELD(style_hooks, delay_percent, Wired),
        FIELD(track_player_hooks, pause, Wired),
        FIELD(track_player_hooks, resume, Wired),
        FIELD(track_player_hooks, tempo_taken, Wired),
        FIELD(track_player_hooks, play_ended, Wired),
        FIELD(track_player_hooks, hold, Wired),
        FIELD(track_player_hooks, release, Wired),
        FIELD(midi_composition_hooks, close_document, Wired),
        FIELD(midi_composition_hooks, choose_soloists, OwnDefault),  // the choice dialog
        FIELD(midi_composition_hooks, open_view, Wired),
        FIELD(midi_composition_hooks, start_playing, OwnDefault),  // the play manager
        FIELD(midi_composition_hooks, stop_playing, OwnDefault),
        FIELD(midi_composition_hooks, playing, OwnDefault),
        // The editing tools: the note, rest, cursor, dot, tie, voice, stem, selection, time and
        // key signature, symbol, text, library-marker, tuplet, note-head, repeat, accidental,
        // enharmony, chord-note, clef and lyrics tools are built, the others keep their stand-ins.
        FIELD(tool_handlers, tetes, Wired),
        FIELD(tool_handlers, enharmonie, Wired),
        FIELD(tool_handlers, voix, Wired),
        FIELD(tool_handlers, librairies, Wired),
        FIELD(tool_handlers, texte, Wired),
        FIELD(tool_handlers, chord_use, Wired),
        FIELD(tool_handlers, disposition, Wired),
        FIELD(tool_handlers, selection, Wired),
        FIELD(tool_handlers, paroles, Wired),
        FIELD(tool_handlers, symbole, Wired),
        FIELD(tool_handlers, mesure, Wired),
        FIELD(tool_handlers, clefs, Wired),
        FIELD(tool_handlers, liaison_tenue, Wired),
        FIELD(tool_handlers, temps, Wired),
        FIELD(tool_handlers, notes, Wired),
        FIELD(tool_handlers, inverser, Wired),
        FIELD(tool_handlers, silences, Wired),
        FIELD(tool_handlers, accord, Wired),
        FIELD(tool_handlers, point, Wired),
        FIELD(tool_handlers, hauteurs, Wired),
        FIELD(tool_handlers, alterations, Wired),
        FIELD(tool_handlers, bouger_alterations, Wired),
        FIELD(tool_handlers, armures, Wired),
        FIELD(tool_handlers, reprises, Wired),
        FIELD(tool_handlers, nolet, Wired),
        FIELD(tool_handlers, curseur, Wired),
        // The composition assistant's style and scale pad.
        FIELD(parameter_hooks, style_delays_changed, Wired),
        FIELD(key_equivalent_hooks, note_on, Wired),
        FIELD(key_equivalent_hooks, note_off, Wired),
        FIELD(composer_hooks, view_open, Wired),
        FIELD(composer_hooks, focus_view, Wired),
        FIELD(composer_hooks, current_tool, Wired),
        FIELD(composer_hooks, accomp_volume, Wired),
        FIELD(composer_hooks, solo_volume, Wired),
        FIELD(composer_hooks, show_tempo, Wired),
        FIELD(composer_hooks, set_key_mode, Wired),
        FIELD(composer_hooks, close_assistant, Wired),
        FIELD(text_tool_hooks, assistant_open, Wired),
        FIELD(text_tool_hooks, rearrange, Wired),
        FIELD(text_tool_hooks, chord_block_erased, Wired),
        FIELD(selection_tool_hooks, erase_block, Wired),
        FIELD(text_tool_hooks, edit, OwnDefault),  // the text-block dialog
        FIELD(chord_symbol_hooks, chords_changed, Wired),
        FIELD(chord_symbol_hooks, music_transposed, Wired),
        FIELD(time_signature_hooks, measures_changed, Wired),
        FIELD(composer_hooks, arrange, Wired),
        FIELD(composer_hooks, redraw_view, Wired),
        FIELD(composer_hooks, drop_chord, Wired),
        FIELD(composer_hooks, drop_style, Wired),
        FIELD(composer_hooks, drag_out, OwnDefault),  // the framework's drag and drop
        FIELD(composer_hooks, view_key, Wired),
        FIELD(composer_hooks, fill_instruments, Wired),
        FIELD(composer_hooks, change_instrument, Wired),
        FIELD(composer_hooks, set_tempo, Wired),
        FIELD(composer_hooks, document_tempo, Wired),
        FIELD(composer_hooks, set_accomp_volume, Wired),
        FIELD(composer_hooks, set_solo_volume, Wired),
        FIELD(composer_hooks, start_rhythm_dictation, Wired),
        FIELD(composer_hooks, stop_rhythm_dictation, Wired),
        FIELD(composer_hooks, recording_runs, Wired),
        FIELD(composer_hooks, rhythm_quantisation, Wired),
        FIELD(composer_hooks, set_rhythm_quantisation, Wired),
        FIELD(composer_hooks, change_tracks, Wired),
        FIELD(composer_hooks, refresh_view, Wired),
        FIELD(composer_hooks, set_loop, Wired),
        FIELD(composer_hooks, mixer_moved, Wired),
        FIELD(step_cursor_hooks, take_prepared_note, Wired),
        FIELD(audio_hooks, start, AudioFolder),
        FIELD(audio_hooks, stop, AudioFolder),
        FIELD(audio_hooks, export_audio, AudioFolder),
        FIELD(audio_hooks, edit_settings, AudioFolder),
        WiringField{"score_drawing", "", Answer::Wired, score_drawing != nullptr},
        WiringField{"symbol_editor_scale", "", Answer::Wired, symbol_editor_scale != nullptr},
    };
}

#undef FIELD

std::string name_of(const WiringField& f)
{
    // Gives "app_hooks.quit" for a table's field, and plain "score_drawing" for a single pointer,
    // whose empty name also drops the dot. The result serves as the key in the one-step test, so
    // it must differ from entry to entry.
    return std::string(f.table) + (*f.name ? "." : "") + f.name;
}

// The number of function slots of each table.
std::map<std::string, size_t> table_slots()
{
    // Dividing a table's size by that of one function pointer gives its number of fields, provided
    // that the table holds function pointers and nothing else. UndoHooks, with two fields, takes
    // 16 bytes where a pointer takes 8, and 16 / 8 = 2. A member of another kind, such as a flag
    // or a string, would make the division count something other than fields.
    constexpr size_t slot = sizeof(void (*)());
    // The keys must be spelt exactly like the table variables, because FIELD derives its table
    // names from those. The two single pointers have no struct to measure and are given a count of
    // 1 by hand.
    return {
        {"app_hooks", sizeof(AppHooks) / slot},
        {"script_hooks", sizeof(ScriptHooks) / slot},
        {"undo_hooks", sizeof(UndoHooks) / slot},
        {"printer_dialogs", sizeof(PrinterDialogs) / slot},
        {"document_view_hooks", sizeof(DocumentViewHooks) / slot},
        {"play_record_hooks", sizeof(PlayRecordHooks) / slot},
        {"palette_window_hooks", sizeof(PaletteWindowHooks) / slot},
        {"chord_services", sizeof(ChordServices) / slot},
        {"structure_editing_hooks", sizeof(StructureEditingHooks) / slot},
        {"editeur_hooks", sizeof(EditeurHooks) / slot},
        {"note_menu_hooks", sizeof(NoteMenuHooks) / slot},
        {"palette_dialogs", sizeof(PaletteDialogs) / slot},
        {"render_hooks", sizeof(RenderHooks) / slot},
        {"style_hooks", sizeof(StyleHooks) / slot},
        {"track_player_hooks", sizeof(TrackPlayerHooks) / slot},
        {"midi_composition_hooks", sizeof(MidiCompositionHooks) / slot},
        {"parameter_hooks", sizeof(ParameterHooks) / slot},
        {"key_equivalent_hooks", sizeof(KeyEquivalentHooks) / slot},
        {"composer_hooks", sizeof(ComposerHooks) / slot},
        {"audio_hooks", sizeof(AudioHooks) / slot},
        {"text_tool_hooks", sizeof(TextToolHooks) / slot},
        {"selection_tool_hooks", sizeof(SelectionToolHooks) / slot},
        {"chord_symbol_hooks", sizeof(ChordSymbolHooks) / slot},
        {"time_signature_hooks", sizeof(TimeSignatureHooks) / slot},
        {"step_cursor_hooks", sizeof(StepCursorHooks) / slot},
        {"tool_handlers", sizeof(ToolHandlers) / slot},
        {"score_drawing", 1},
        {"symbol_editor_scale", 1},
    };
}

// The wiring without the rest of the shell: tables only, put back after each case.
class ProgramWiringTables : public ::testing::Test {
protected:
    // Unwiring first makes a case independent of whatever ran before it in the same process;
    // unwiring afterwards keeps its changes from the next one. The tables are globals, so neither
    // happens by itself.
    void SetUp() override { unwire_program(); }
    void TearDown() override { unwire_program(); }
};

TEST_F(ProgramWiringTables, EveryFieldOfEveryTableIsListed)
{
    // A table's count starts at 0 the first time its name is met, so a table with no listed field
    // has no key at all.
    std::map<std::string, size_t> listed;
    for (const WiringField& f : fields()) listed[f.table]++;
    // The maps are equal only if they hold the same tables with the same counts, so a field added
    // to a struct fails here until it has its FIELD line. A wholly new table has to be entered in
    // both lists.
    EXPECT_EQ(listed, table_slots()) << "a table has a field that this test does not list";
}

TEST_F(ProgramWiringTables, NoHookTheProgramUsesStaysAtItsDefault)
{
    // The tables must be wired before fields() is called, since each entry keeps the state found
    // at that moment.
    wire_program();
    for (const WiringField& f : fields()) {
        const bool wired = f.answer == Answer::Wired;
        // Checked in both directions: a wired field left at its default fails, and so does a field
        // of another kind that has been filled. The second case keeps the list honest when a
        // waiting part arrives, because its fields must then be listed as Wired.
        EXPECT_EQ(f.filled, wired) << name_of(f)
                                   << (wired ? " is left at its do-nothing default"
                                             : " is filled now: list it as wired");
    }
}

TEST_F(ProgramWiringTables, EachFieldIsFilledByOneStepOnly)
{
    short count = 0;
    // The wiring hands out its own list of steps and writes their number into count; the names
    // serve only for the messages below.
    const WiringStep* steps = wiring_steps(&count);
    // Without any step the loop would do nothing and every wired field would be reported as
    // missing, so the case stops here with the real reason.
    ASSERT_GT(count, 0);
    // Maps a field's name to the name of the first step seen to fill it.
    std::map<std::string, std::string> filler;
    for (short i = 0; i < count; i++) {
        // Every step starts from unwired tables, so a filled field can only be the work of the
        // step just run. This also means that a step has to install alone, without counting on the
        // steps before it.
        unwire_program();
        steps[i].install();
        for (const WiringField& f : fields()) {
            if (!f.filled) continue;
            // emplace() adds nothing when the key is already there: it then returns false with the
            // existing entry. If two steps fill app_hooks.quit, the first gets true, the second
            // gets false, and `it` still names the first, so the message can name both.
            const auto [it, first] = filler.emplace(name_of(f), steps[i].name);
            EXPECT_TRUE(first) << name_of(f) << " is filled by both \"" << it->second << "\" and \"" << steps[i].name
                               << "\"";
        }
    }
    // The loop above notices a second filler but not a missing one; this one finds the wired
    // fields that no step filled. Only names and answers are read here, as the tables now hold
    // just the last step's work.
    for (const WiringField& f : fields()) {
        if (f.answer != Answer::Wired) continue;
        EXPECT_EQ(filler.count(name_of(f)), 1u) << name_of(f);
    }
}

TEST_F(ProgramWiringTables, UnwiringPutsEveryTableBack)
{
    // The tables are filled first, so that the check shows unwire_program() undoing something. All
    // entries are looked at whatever their answer, the two single pointers included.
    wire_program();
    unwire_program();
    for (const WiringField& f : fields()) EXPECT_FALSE(f.filled) << name_of(f);
}

// The named globals of every folder go back with the tables: a fixture that ends with the one
// reset leaves no document, view, measure, undo recording, tool strip or assistant behind.
TEST_F(ProgramWiringTables, UnwiringPutsTheNamedGlobalsBack)
{
    // The pointers below lead to no real object, so unwire_program() must forget them without
    // following or deleting them.
    static char stand_in[1];  // an address only: nothing is read through it
    doc = reinterpret_cast<Document*>(stand_in);
    // Two slots far apart are set, so a reset that stopped after the first few views would leave
    // one behind.
    vue[1] = vue[20] = reinterpret_cast<View*>(stand_in);
    cur_mes_draw = reinterpret_cast<CMeasure*>(stand_in);
    // The numbers and flags get values other than 0, since a global that was 0 already would pass
    // without being reset.
    last_ma = 3;
    last_pa = 2;
    undo_active = 1;
    tools_active = 1;
    compo_active = 1;
    unwire_program();
    EXPECT_EQ(doc, nullptr);
    // Goes through the whole array and not just the two slots set above.
    for (View* v : vue) EXPECT_EQ(v, nullptr);
    EXPECT_EQ(cur_mes_draw, nullptr);
    EXPECT_EQ(last_ma, 0);
    EXPECT_EQ(last_pa, 0);
    EXPECT_EQ(undo_active, 0);
    EXPECT_EQ(tools_active, 0);
    EXPECT_EQ(compo_active, 0);
}

// The whole shell: opening a score makes its editor and opens the tool palettes, which fill
// no table again.
using ProgramWiring = ShellFixture;

// The suite takes its name from the fixture, so the alias gives these cases their own name while
// they use ShellFixture as it is. The shell has already been set up when the body starts.
TEST_F(ProgramWiring, AnEditorAndItsPalettesFillNoTableAgain)
{
    // Static, because the hooks are plain function pointers: only a lambda without captures
    // converts to one, and such a lambda can still use a static variable.
    static short asked = 0;
    // The test puts its own functions in the tables before any editor exists. If the program's
    // functions had been left there, a second filling with the same ones would change nothing and
    // go unseen; now it would replace these and show. This one still passes the question on to the
    // view, so that the score can be opened as usual, and answers 0 for a null view.
    document_view_hooks.get_type = [](View* v) -> short {
        asked++;
        return v ? v->get_type() : 0;
    };
    palette_window_hooks.dirty_all_windows = [] { asked++; };
    // The value 7 is not checked anywhere; what counts is that the function is a different one
    // from the program's.
    editeur_hooks.midi_time = []() -> int32_t { return 7; };
    // The pointers are read back from the tables, as each lambda has a type of its own and the
    // later comparison needs the converted pointer.
    const auto get_type = document_view_hooks.get_type;
    const auto dirty_all_windows = palette_window_hooks.dirty_all_windows;
    const auto midi_time = editeur_hooks.midi_time;
    const std::string path = write_score(home / "a.bcc");
    // Opening the score is what creates the editor, so a failure here, or a null view, would leave
    // nothing to test.
    ASSERT_EQ(open_given_file(path.c_str()), 1);
    ASSERT_NE(view, nullptr);
    // Set before the palettes are opened, so that both the editor and the tool palettes have had
    // their chance to touch the tables when the comparisons run.
    tools_active = 1;
    ouvrir_palettes_partition();
    // One field is compared from each of three tables: the document view's, the palette windows'
    // and the editor's.
    EXPECT_EQ(document_view_hooks.get_type, get_type);
    EXPECT_EQ(palette_window_hooks.dirty_all_windows, dirty_all_windows);
    EXPECT_EQ(editeur_hooks.midi_time, midi_time);
    // The palettes opened by this case are closed by it too, before the fixture takes the shell
    // down.
    fermer_palettes_partition();
}

}  // namespace
