// The choice of soloists when a MIDI file opens as a composition, worked by injected clicks:
// one box per staff titled with its instrument, the staves heard louder when chosen, at most
// three boxes with the variations box, play and stop, the title and composer, Cancel. The
// dialog is written to a PNG.
#include "support/DialogScript.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>

#include "SmfBuilder.h"
#include "framework/CButton.h"
#include "framework/CTextedit.h"
#include "framework/NativeControl.h"
#include "layout/ScoreDrawing.h"
#include "midi/CMidi.h"
#include "midi/MidiComposition.h"
#include "platform/MidiClock.h"
#include "platform/MidiTestDevices.h"
#include "score/CTextBloc.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/MusicGlobals.h"
#include "score/Piste.h"

namespace {

// The playing hooks set in SetUp capture nothing, so what they record lives at file scope. It
// outlives a test: SetUp clears the three values, and EndsOfTheDialog clears them again before
// each of its cases.
int g_started = 0, g_stopped = 0;
short g_playing = 0;

// Fixture that runs a real load with the dialog open. A test passes open() a list of closures, the
// load brings the dialog up, and the closures click in it or read its state while the load waits.
// What the load does with the choice is then checked on the global doc.
class MidiChoiceDialog : public DialogScript {
public:
    std::string folder_prefix() const override { return "midi-choice"; }
    // The base SetUp comes first because folder, used right after it, is the base's. The clock,
    // the device list and the profile file are all in place before the CMidi is constructed.
    void SetUp() override
    {
        DialogScript::SetUp();
        // The load makes the program folder current: the template and the dialog come from it.
        for (const char* file : {"Template.dat", "Brindlecot.res"})
            std::filesystem::copy_file(std::string(build_data_dir()) + "/misc/" + file, folder + "/MISC/" + file);
        // Without a recursive option this copies the files directly in syn and not those of its
        // subfolders.
        std::filesystem::copy(std::string(build_data_dir()) + "/misc/syn", folder + "/MISC/SYN");
        platform::set_midi_clock(&clock);
        platform::MidiDeviceList list;
        auto dev = std::make_unique<platform::MidiRecordingDevice>("Sortie");
        // Taken before the move, since dev is empty afterwards. The list owns the device, so this
        // pointer is good only as long as the device stays there.
        out = dev.get();
        list.outputs.push_back(std::move(dev));
        platform::set_midi_devices(std::move(list));
        // The stream is a temporary, closed at the end of the statement, so the whole file is on
        // disk before the CMidi is constructed.
        std::ofstream(folder + "/MISC/MIDIWIN.PFR", std::ios::binary)
            << "1\n1 0000 0 0 0 0 0 \"GM-1\"\n0 0000 0 0 0 0 0 \"\"\n0 0000 0 0 0 0 0 \"\"\n0 0000 0 0 0 0 0 \"\"\n";
        midi = std::make_unique<CMidi>();
        // volumes() reads messages that are still queued, so the timer must not run the task that
        // works on them between two steps.
        application->timer.remove_timer_task(run_midi);
        application->midi = midi.get();
        // Start from the defaults and replace only the three playing hooks: choose_soloists stays
        // the default one, which is what brings up the dialog under test.
        midi_composition_hooks = default_midi_composition_hooks();
        midi_composition_hooks.start_playing = [] { g_started++, g_playing = 1; };
        midi_composition_hooks.stop_playing = [] { g_stopped++, g_playing = 0; };
        midi_composition_hooks.playing = [] { return g_playing; };
        g_started = g_stopped = g_playing = 0;
        file_opening = 0;
        // With no score open, a load that is cancelled must leave doc null, which EndsOfTheDialog
        // checks.
        doc = nullptr;
    }
    // The score goes first, while the CMidi still exists. The global pointers to the CMidi and to
    // the clock are then cleared, because both objects belong to this fixture and end with it.
    void TearDown() override
    {
        if (doc) destroy_document(doc);
        // An accepted load changes this global, so it is put back for whichever test runs next.
        working_mode = 2;
        midi.reset();
        application->midi = nullptr;
        platform::set_midi_clock(nullptr);
        DialogScript::TearDown();
    }

    // A piano on channel 1, a bass on channel 2 (volume 90) and drums on channel 10.
    std::string song()
    {
        // Channels count from 0 in the file, so the drums' channel 10 is written 9. Each part
        // fills two 4/4 measures: 8 notes of 480 ticks or 4 of 960, 3840 ticks in all. The three
        // volumes differ (100, 90, 60) so that a mix-up between channels shows in volumes().
        SmfTrack tempo, piano, bass, drums;
        tempo.tempo(0, 500000).time_sig(0, 4, 2).end();
        piano.text(0, 0x03, "Piano").program(0, 0, 0).cc(0, 0, 7, 100);
        for (int i = 0; i < 8; i++) piano.note(0, 0, 72 + i, 480);
        bass.text(0, 0x03, "Basse").program(0, 1, 32).cc(0, 1, 7, 90);
        for (int i = 0; i < 4; i++) bass.note(0, 1, 40, 960);
        drums.text(0, 0x03, "Batterie").cc(0, 9, 7, 60);
        for (int i = 0; i < 8; i++) drums.note(0, 9, 36, 480);
        std::string path = folder + "/Balade.mid";
        write_bytes(path, smf(1, 480, {tempo, piano.end(), bass.end(), drums.end()}));
        return path;
    }
    // A track without a name whose notes play the channel's first program, and an oboe's track
    // whose program change comes after its first note.
    std::string song_without_opening()
    {
        SmfTrack tempo, plain, oboe;
        tempo.tempo(0, 500000).time_sig(0, 4, 2).end();
        for (int i = 0; i < 8; i++) plain.note(0, 0, 72 + i, 480);
        // The first note ends at tick 480 and the program change falls there, so a search for a
        // program at the track's start finds none.
        oboe.text(0, 0x03, "Hautbois").note(0, 1, 70, 480).program(0, 1, 68);
        for (int i = 0; i < 4; i++) oboe.note(0, 1, 74, 960);
        std::string path = folder + "/Sans programme.mid";
        write_bytes(path, smf(1, 480, {tempo, plain.end(), oboe.end()}));
        return path;
    }
    // Looked up afresh at each call, because the dialog does not exist yet when the steps are
    // built. In these tests 17 accepts, 22 cancels and 30 is the variations box.
    CDialog* dialog() { return find_dialog(17, 22, 30); }
    std::function<void()> box(short n)
    {
        // Only n and the fixture are captured. The box itself is found when the step runs, with
        // the dialog on screen.
        return [this, n] { click(dialog()->check(n), 8, 10); };
    }
    std::function<void()> button(short n)
    {
        return [this, n] { click(dialog()->button(n)); };
    }
    // Opens the file through the choice dialog worked by the steps; the load's result.
    short open(std::vector<Steps> steps, std::string path = "")
    {
        // Neither result of a load (1 accepted, 0 not): a -1 coming back means the load never
        // returned a value.
        short loaded = -1;
        if (path.empty()) path = song();
        // The last closure starts the load, and the steps run inside that call once dialog() finds
        // the dialog. Capturing by reference is sound because run() ends before loaded and path go
        // out of scope.
        DialogScript::run(
            std::move(steps), [this] { return dialog() != nullptr; },
            [&] { loaded = load_midi_document(path.c_str()); });
        return loaded;
    }
    // The volume each channel was last sent, from the messages queued for port 1 (due at once, in
    // the order they were sent).
    std::map<int, int> volumes()
    {
        std::map<int, int> v;
        const Midi_node& node = midi->midi_node[1];
        // The queue is chained by index inside msg, and index 0 ends it, so an empty queue gives
        // an empty map.
        for (short i = node.next_out; i; i = node.msg[i].next) {
            const Midi_msg& m = node.msg[i];
            // The high half of the status byte is the message kind, the low half the channel: B1
            // 07 7F sets v[1] to 127. A later message overwrites an earlier one, which leaves the
            // latest volume. A channel sent no volume is missing from the map, so comparing whole
            // maps catches that too.
            if ((m.buf[0] & 0xF0) == 0xB0 && m.buf[1] == 7) v[m.buf[0] & 0x0F] = m.buf[2];
        }
        return v;
    }

    // Declared before midi, hence destroyed after it.
    platform::MidiVirtualClock clock;
    platform::MidiRecordingDevice* out = nullptr;
    std::unique_ptr<CMidi> midi;
};

}  // namespace

TEST_F(MidiChoiceDialog, ChoosesSoloistsHearsThemAndTakesTitleAndComposer)
{
    std::vector<std::string> titles;
    std::vector<short> shown;
    std::map<int, int> at_open, with_bass, with_three;
    short warnings = 0;
    std::string preset_title, preset_composer;
    // The outer braces hold the scripts and the inner ones the steps of a single script. The steps
    // fill the locals above by reference, and these are compared only after the load has returned,
    // when the dialog is gone.
    short loaded = open({{[&] {
                              CDialog* d = dialog();
                              for (short n = 1; n <= 16; n++) shown.push_back(d->check(n)->visible());
                              CString t;
                              d->te(24)->get_text(&t);
                              preset_title = t.get();
                              d->te(25)->get_text(&t);
                              preset_composer = t.get();
                              // Read before any box is clicked, as the reference for the volumes
                              // that follow.
                              at_open = volumes();
                          },
                          box(2), [&] { with_bass = volumes(); }, box(1), box(3),
                          [&] {
                              with_three = volumes();
                              // Holds the count before the refused click; the step after that
                              // click turns it into the difference, so warnings shown earlier do
                              // not matter.
                              warnings = application->shown.warnings;
                          },
                          box(30),  // a fourth box
                          [&] {
                              warnings = (short)(application->shown.warnings - warnings);
                              snapshot(dialog(), "midi_choice.png");
                              dialog()->te(24)->set_text("Balade du soir");
                              dialog()->te(25)->set_text("A. Martin");
                          },
                          button(17)}});
    ASSERT_EQ(loaded, 1);
    EXPECT_EQ(shown, (std::vector<short>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})) << "a box per staff";
    EXPECT_EQ(preset_title, "Balade");
    EXPECT_EQ(preset_composer, "Compositeur");
    EXPECT_EQ(at_open, (std::map<int, int>{{0, 100}, {1, 90}, {9, 60}})) << "every staff at its own volume";
    // The chosen staff goes to 127 and the others to a third of their own volume: 100 / 3 = 33 and
    // 60 / 3 = 20.
    EXPECT_EQ(with_bass, (std::map<int, int>{{0, 33}, {1, 127}, {9, 20}})) << "the chosen one louder";
    EXPECT_EQ(with_three, (std::map<int, int>{{0, 127}, {1, 127}, {9, 127}}));
    EXPECT_EQ(warnings, 1) << "a fourth box is refused";
    for (short n = 1; n <= 3; n++) EXPECT_EQ(doc->ins[n].in_roll & 3, 3) << "staff " << n;
    EXPECT_EQ(doc->sys[1]->tot_por, 3) << "no variations staff: its box was refused";
    EXPECT_STREQ(doc->nom->get(), "Balade du soir");
    // Stops the test here if the text blocks are missing, since ptx[1] to ptx[3] are read below.
    // They count from 1.
    ASSERT_GE(doc->tot_ptx, 3);
    EXPECT_STREQ(doc->ptx[1]->text.get(), "Balade du soir");
    // One page: no page number shown, the pages counted for a paper that makes them several.
    const char* number = doc->ptx[2]->text.get();
    EXPECT_STREQ(number, "- $1 / 1 -");
    EXPECT_EQ(shown_page_text(number, (short)std::strlen(number), 1), "");
    EXPECT_STREQ(doc->ptx[3]->text.get(), "A. Martin");
    EXPECT_EQ(doc->sub_doc[1].reduction, 50);
}

TEST_F(MidiChoiceDialog, BoxTitlesNameTheInstrumentAndItsProgram)
{
    // The titles are checked inside a step because doc is the imported score only while the dialog
    // is open: button 22 cancels and the score is dropped.
    short loaded = open({{[&] {
                              EXPECT_EQ(soloist_box_title(doc, 1), "Piano - ( Piano acoustique )");
                              EXPECT_EQ(soloist_box_title(doc, 2), "Basse - ( Basse acoustique )");
                              EXPECT_EQ(soloist_box_title(doc, 3), "Batterie   ") << "percussion without a program";
                          },
                          button(22)}});
    EXPECT_EQ(loaded, 0);
}

TEST_F(MidiChoiceDialog, ABoxNamesTheProgramATrackPlaysWithoutOneAtItsStart)
{
    // No program change at all: the channel's first program plays. A program change after the
    // first note stays in the track, and the notes after it play that program.
    short loaded = open({{[&] {
                              // The track has no name, and the title begins with 1 in its place.
                              EXPECT_EQ(soloist_box_title(doc, 1), "1 - ( Piano acoustique )");
                              EXPECT_EQ(soloist_box_title(doc, 2), "Hautbois - ( Hautbois )");
                          },
                          button(22)}},
                        song_without_opening());
    EXPECT_EQ(loaded, 0);
}

// A file whose ten tracks have long names and play the strings: every title stays inside its
// column (the first column's before the second's boxes, the second's inside the dialog), the
// staff's name giving way to an ellipsis and the instrument shown whole after it.
TEST_F(MidiChoiceDialog, ALongNameGivesWaySoThatEachTitleStaysInItsColumn)
{
    SmfTrack tempo;
    tempo.tempo(0, 500000).time_sig(0, 4, 2).end();
    std::vector<SmfTrack> tracks = {tempo};
    for (int t = 0; t < 10; t++) {
        // The tenth track (t = 9) would land on channel index 9, the drums, and so takes 10.
        const int channel = t < 9 ? t : 10;  // not the drums' channel
        SmfTrack part;
        part.text(0, 0x03, "Une longue partie de cordes " + std::to_string(t + 1)).program(0, channel, 48);
        for (int i = 0; i < 4; i++) part.note(0, channel, 60 + t, 480);
        tracks.push_back(part.end());
    }
    const std::string path = folder + "/Cordes.mid";
    write_bytes(path, smf(1, 480, tracks));
    const std::string instrument = " - ( Ensemble de cordes 1 )";
    short loaded = open({{[&] {
                              CDialog* d = dialog();
                              // Inside a lambda this leaves only the current step; the script's
                              // next step still runs.
                              ASSERT_NE(d, nullptr);
                              // Boxes 1 to 8 stand in the first column, so box 9's left edge is
                              // the limit for their titles.
                              const short second_column = d->check(9)->get_x();
                              for (short n = 1; n <= 10; n++) {
                                  CCheck* box = d->check(n);
                                  // Read from the control itself, so this is the title after
                                  // fitting, not the full one soloist_box_title gives.
                                  const std::string title = button_control(box)->text();
                                  const short end = n <= 8 ? second_column : d->get_client_width();
                                  EXPECT_LE(box->get_x() + box->get_width(), end) << n << " " << title;
                                  // Needed before the substr below: with a shorter title the
                                  // unsigned subtraction would wrap round and substr would throw.
                                  ASSERT_GT(title.size(), instrument.size()) << n;
                                  EXPECT_EQ(title.substr(title.size() - instrument.size()), instrument) << n;
                                  // 0x85 is the ellipsis in Windows-1252, a single byte.
                                  EXPECT_NE(title.find('\x85'), std::string::npos) << n << " " << title;
                              }
                          },
                          button(22)}},
                        path);
    EXPECT_EQ(loaded, 0);
}

// A title too wide for its room, each character 7 pixels wide: the staff's name (before " - (")
// gives way from its end, blanks before the ellipsis dropped; the instrument stays whole, and
// is cut only once the whole name has gone.
TEST(FittedBoxTitle, TheStaffsNameGivesWayBeforeTheInstrument)
{
    // A fixed width turns each room into a number of characters. With 7 * 21, 21 characters fit: "
    // - ( Banjo )" takes 12 and the ellipsis 1, which leaves 8 for the name, "Longue p".
    const auto seven_each = [](const std::string& t) { return (int32_t)t.size() * 7; };
    const struct {
        const char* what;
        const char* title;
        // How many leading characters of the title are the staff's name: 13 for "Longue partie".
        // The rest is the part to keep whole as long as possible.
        size_t name_length;
        int32_t room;
        const char* fitted;
    } cases[] = {
        {"room enough", "Piano - ( Piano acoustique )", 5, 7 * 28, "Piano - ( Piano acoustique )"},
        {"the name cut", "Longue partie - ( Banjo )", 13, 7 * 21, "Longue p\x85 - ( Banjo )"},
        {"the blank before the ellipsis dropped", "Longue partie - ( Banjo )", 13, 7 * 19, "Longue\x85 - ( Banjo )"},
        {"the name cut inside a word", "Longue partie - ( Banjo )", 13, 7 * 18, "Longu\x85 - ( Banjo )"},
        {"the whole name gone", "Longue partie - ( Banjo )", 13, 7 * 13, "\x85 - ( Banjo )"},
        {"the instrument's end gone too", "Longue partie - ( Banjo )", 13, 7 * 8, "\x85 - ( B\x85"},
        {"a percussion staff", "Batterie de jazz   ", 16, 7 * 10, "Batter\x85   "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitted_box_title(c.title, c.name_length, c.room, seven_each), c.fitted) << c.what;
}

TEST(BoxProgram, TheOpeningProgramElseTheFirstChangeElseTheFirstProgram)
{
    Piste* later = creer_piste(10);
    // The casts are needed where char is signed: 0x90 and 0xC0 do not fit, and braces refuse a
    // narrowing constant.
    char note[3] = {(char)0x90, 60, 80}, change[2] = {(char)0xC0, 68};
    // The arguments are the tick, the byte count and the bytes. The returned track replaces the
    // old pointer, so the result must be kept at each insertion.
    later = inserer_dans_piste(0, 3, note, later);
    later = inserer_dans_piste(480, 2, change, later);
    Piste* none = creer_piste(10);
    none = inserer_dans_piste(0, 3, note, none);
    const struct {
        const char* what;
        // -1 stands for no opening program; any other value here is returned as it is, without the
        // offset.
        short patch;
        const Piste* track;
        // Added to a program read from the track, which counts from 0: 68 gives 69 with offset 1
        // and 68 with offset 0. With no change found, program 0 gives 1.
        short offset;
        short program;
    } cases[] = {
        {"its opening program", 41, later, 1, 41},
        {"a later change", -1, later, 1, 69},
        {"a later change, counted from 0", -1, later, 0, 68},
        {"no change", -1, none, 1, 1},
        {"no track", -1, nullptr, 1, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(box_program(c.patch, c.track, c.offset), c.program) << c.what;
    // Freed only after the loop, as the cases hold pointers to both tracks.
    detruire_piste(later);
    detruire_piste(none);
}

TEST_F(MidiChoiceDialog, EndsOfTheDialog)
{
    struct Case {
        const char* name;
        // Takes the fixture as an argument, so the table's lambdas need no capture and the steps
        // are built just before their case runs.
        std::function<Steps(MidiChoiceDialog*)> steps;
        short loaded;
        short soloists;  // bit n-1: staff n
        short staves;
        int started, stopped;
    };
    const Case cases[] = {
        {"no box: staff 1", [](MidiChoiceDialog* f) { return Steps{f->button(17)}; }, 1, 1, 3, 0, 0},
        {"variations",
         [](MidiChoiceDialog* f) {
             // Soloist 3 is bit 2, hence the expected mask 4; the variations box adds a fourth
             // staff to the song's three.
             return Steps{f->box(3), f->box(30), f->button(17)};
         },
         1, 4, 4, 0, 0},
        {"played, then accepted",
         [](MidiChoiceDialog* f) {
             // Two clicks on 18 must give one start and, by the time the dialog has closed, one
             // stop.
             return Steps{f->button(18), f->button(18), f->box(2), f->button(17)};
         },
         1, 2, 3, 1, 1},
        {"played and stopped",
         [](MidiChoiceDialog* f) {
             // The second click on 23 finds nothing playing and must not count as another stop.
             return Steps{f->button(18), f->button(23), f->button(23), f->button(17)};
         },
         1, 1, 3, 1, 1},
        {"cancel while playing",
         [](MidiChoiceDialog* f) {
             return Steps{f->button(18), f->button(22)};
         },
         0, 0, 0, 1, 1},
        {"escape",
         [](MidiChoiceDialog* f) {
             return Steps{f->box(1), [f] { f->escape(); }};
         },
         0, 0, 0, 0, 0},
        {"closed", [](MidiChoiceDialog* f) { return Steps{[f] { f->dialog()->close(); }}; }, 0, 0, 0, 0, 0},
        {"closed while playing",
         [](MidiChoiceDialog* f) {
             return Steps{f->button(18), [f] { f->dialog()->close(); }};
         },
         0, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so the counters and the score left by the previous
        // case are cleared here.
        g_started = g_stopped = g_playing = 0;
        if (doc) destroy_document(doc);
        doc = nullptr;
        EXPECT_EQ(open({c.steps(this)}), c.loaded);
        EXPECT_EQ(g_started, c.started);
        EXPECT_EQ(g_stopped, c.stopped);
        // While this flag is set a load is refused, so each way out of the dialog has to clear it
        // or the next case could not open its file.
        EXPECT_EQ(file_opening, 0);
        if (!c.loaded) {
            EXPECT_EQ(doc, nullptr);
            continue;
        }
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->sys[1]->tot_por, c.staves);
        // Bit n - 1 of the mask is staff n: for 4, staff 3 gives (4 >> 2) & 1 = 1 and staves 1 and
        // 2 give 0. This also checks that staves not chosen are left out.
        for (short n = 1; n <= 3; n++)
            EXPECT_EQ((doc->ins[n].in_roll & 1) != 0, ((c.soloists >> (n - 1)) & 1) != 0) << "staff " << n;
        if (c.staves == 4) {
            EXPECT_EQ(doc->ins[4].color, 0xFF0000);
        }
    }
}
