// The settings files of the program folder: "Options.txt" byte for byte, with its defaults and
// read back from a short file; "LastDoc.txt" reopened at start; the played note's highlight.
#include "ShellFixture.h"

#include "app/OptionFiles.h"
#include "app/IdlePace.h"
#include "app/Parametres.h"
#include "app/UnsavedChanges.h"
#include "editor/Editeur.h"
#include "editor/ScorePrinting.h"
#include "framework/UserFiles.h"
#include "midi/CMidi.h"
#include "midi/PlayRecordManager.h"
#include "score/CNote.h"
#include "score/ToolsManager.h"
#include "support/FileSizeLimit.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <future>
#include <thread>
#include <vector>

namespace {

class OptionFiles : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        reset();
    }
    void TearDown() override
    {
        reset();
        ShellFixture::TearDown();
    }
    static void reset()
    {
        for (short& p : patch_favoris) p = 0;
        pressure_effect = 1, metro_velo = 100, transpo = 0;
        panvol_x = 200, panvol_y = 200, paneffect_x = 300, paneffect_y = 150, paninstru_x = 400, paninstru_y = 100;
        panvol_open = paneffect_open = paninstru_open = 0;
    }
    std::string options() const { return program + "/misc/Options.txt"; }
    // Opens a score and gives its first note, item 2 (after the clef) of the measure `number`
    // (measure 1 of staff 1); null when it does not open.
    CNote* open_first_note(short* number)
    {
        if (!load_document(write_score(home / "h.bcc").c_str())) return nullptr;
        *number = doc->por[doc->sys[1]->por[1]]->mes[1];
        return object_as<CNote>(doc->mes[*number]->get_item(2));
    }
    // Starts the shell, with its start-up steps doing nothing, on a MIDI layer of the test's own.
    std::unique_ptr<CMidi> start_shell_with_midi()
    {
        auto midi = std::make_unique<CMidi>();
        application->midi = midi.get();
        const auto nothing = [] {};
        shell_steps = {nothing, nothing, nothing, nothing, nothing, nothing,
                       nothing, nothing, nothing, nothing, nothing, nothing};
        app_start();
        return midi;
    }
};

constexpr const char* kDefaults = "1\n1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 \n1 100 0\n200 200 300 150 400 100\n0 0 0\n";

TEST_F(OptionFiles, AFirstStartWritesTheDefaultsByteForByte)
{
    std::filesystem::remove(options());  // a program folder without the options it comes with
    read_settings();
    write_options();
    EXPECT_EQ(bytes(options()), kDefaults);
}

// With a folder of the user's, a first start takes the options the program comes with, and the
// user's own copy is the file kept from then on; the program's own stays as it came.
TEST_F(OptionFiles, AFirstStartTakesTheProgramsOptionsIntoTheUsersFolder)
{
    const std::string shipped = "1\n1 25 74 41 66 57 17 12 72 69 43 23 22 49 53 27 \n1 90 0\n1 2 3 4 5 6\n0 0 0\n";
    write(options(), shipped);
    const std::filesystem::path user = home / "user";
    use_user_folder(user.string());
    read_settings();
    EXPECT_EQ(patch_favoris[2], 25);
    EXPECT_EQ(patch_favoris[16], 27);
    EXPECT_EQ(metro_velo, 90);
    patch_favoris[2] = 33;
    write_options();
    use_user_folder(std::string());
    EXPECT_EQ(bytes(options()), shipped);
    EXPECT_EQ(bytes((user / "Options.txt").string()).substr(0, 7), "1\n1 33 ");
}

// The favourites the program comes with: sixteen instruments of the General MIDI definition, no
// two alike, the first the piano.
TEST(ShippedOptions, TheFavouritesAreSixteenDifferentInstruments)
{
    const std::string misc = std::string(std::getenv("BRINDLECOT_DATA")) + "/misc/";
    std::ifstream options(misc + "Options.txt", std::ios::binary);
    ASSERT_TRUE(options.good());
    std::stringstream text;
    text << options.rdbuf();
    ASSERT_TRUE(parse_options_text(text.str()));
    std::ifstream gm(misc + "syn/GM-1.SYN", std::ios::binary);
    std::set<short> numbers;
    for (std::string line; std::getline(gm, line);)
        if (line.rfind("instrument(", 0) == 0) {
            const size_t at = line.find(",num=");
            if (at != std::string::npos) numbers.insert((short)std::atoi(line.c_str() + at + 5));
        }
    ASSERT_EQ(numbers.size(), 128u);
    std::set<short> favourites;
    for (short k = 1; k <= 16; k++) {
        EXPECT_EQ(numbers.count(patch_favoris[k]), 1u) << "favourite " << k;
        favourites.insert(patch_favoris[k]);
    }
    EXPECT_EQ(favourites.size(), 16u);
    EXPECT_EQ(patch_favoris[1], 1);
}

TEST_F(OptionFiles, ValuesComeBackAndAShortFileKeepsTheValuesItLacks)
{
    struct Case {
        const char* file;
        short favourite_16, metro, paninstru_y, paninstru_open;
    };
    const Case cases[] = {
        // Every value read back, negative ones too.
        {"1\n5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 -20 \n0 90 -3\n1 2 3 4 5 -6\n1 0 1\n", -20, 90, -6, 1},
        // The last line is missing: the panels keep their visibility.
        {"1\n5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 \n0 90 -3\n1 2 3 4 5 6\n", 20, 90, 6, 0},
        // A value that cannot be read stops the reading there.
        {"1\n5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 \n0 x 2\n1 2 3 4 5 6\n1 1 1\n", 20, 100, 100, 0},
        {"", 1, 100, 100, 0},
    };
    for (const Case& c : cases) {
        reset();
        write(options(), c.file);
        read_settings();
        EXPECT_EQ(patch_favoris[16], c.favourite_16) << c.file;
        EXPECT_EQ(metro_velo, c.metro) << c.file;
        EXPECT_EQ(paninstru_y, c.paninstru_y) << c.file;
        EXPECT_EQ(paninstru_open, c.paninstru_open) << c.file;
    }
    // What was read is written back as it was read.
    write(options(), "1\n5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 -20 \n0 90 -3\n1 2 3 4 5 -6\n1 0 1\n");
    read_settings();
    write_options();
    EXPECT_EQ(bytes(options()), "1\n5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 -20 \n0 90 -3\n1 2 3 4 5 -6\n1 0 1\n");
}

TEST_F(OptionFiles, TheLastDocumentOpensAgainWithTheFlagsOfItsFolder)
{
    struct Case {
        std::string path;
        bool opens;
        short composition, variation, named;
    };
    const Case cases[] = {
        {write_score(data + "/Mes compositions/Suite.bcc"), true, 1, 0, 0},
        {write_score(data + "/Mes variations/Air.bcc"), true, 0, 1, 0},
        // The word in a name is not the folder.
        {write_score(data + "/Mes variations/Mes compositions.bcc"), true, 0, 1, 0},
        {data + "/Mes variations/Gone.bcc", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        discard_document();
        variation = composition = named = modification = 0;
        write_last_document(c.path.c_str());
        EXPECT_EQ(bytes(program + "/misc/LastDoc.txt"), c.path) << "no line end";
        EXPECT_EQ(read_last_document(), c.path);
        reopen_last_document();
        EXPECT_EQ(doc != nullptr, c.opens) << c.path;
        if (!c.opens) continue;
        EXPECT_EQ(doc_path(), c.path);
        EXPECT_EQ(composition, c.composition) << c.path;
        EXPECT_EQ(variation, c.variation) << c.path;
        EXPECT_EQ(named, c.named) << "the next save asks for a name";
    }
    // A path followed by a line end is read up to it; no file opens nothing.
    write(program + "/misc/LastDoc.txt", cases[0].path + "\r\nrest");
    EXPECT_EQ(read_last_document(), cases[0].path);
    std::filesystem::remove(program + "/misc/LastDoc.txt");
    discard_document();
    reopen_last_document();
    EXPECT_EQ(doc, nullptr);
}

TEST_F(OptionFiles, TheHighlightMarksTheNoteAndOnlyKinds2And3Count)
{
    short number = 0;
    CNote* note = open_first_note(&number);
    ASSERT_NE(note, nullptr);
    struct Case {
        unsigned char kind, measure_high, measure_low, item;
        bool highlighted;
    };
    const Case cases[] = {
        {2, 0, (unsigned char)number, 2, true},
        {3, 0, (unsigned char)number, 2, false},
        {0x0A, 0x80, (unsigned char)number, 2, true},  // low 3 bits; bit 7 of the measure ignored
        {4, 0, (unsigned char)number, 2, true},  // an external start: nothing changes
        {3, 0, (unsigned char)number, 1, true},  // the clef is not a note
        {3, 0x7F, 0xFF, 2, true},  // no such measure
        {3, 0, (unsigned char)number, 200, true},  // no such item
        {3, 0, (unsigned char)number, 2, false},
    };
    for (const Case& c : cases) {
        char marker[4] = {(char)c.kind, (char)c.measure_high, (char)c.measure_low, (char)c.item};
        midi_color(marker, 0);
        EXPECT_EQ(marker[0], c.kind & 7);
        EXPECT_EQ((note->flags & 0x0100) != 0, c.highlighted) << (int)c.kind << " item " << (int)c.item;
    }
    // From the MIDI threads a marker waits for the program's thread.
    char marker[4] = {2, 0, (char)number, 2};
    queue_midi_color(marker, 0);
    EXPECT_EQ(note->flags & 0x0100, 0) << "not drawn on the MIDI thread";
    app_periodic_task();
    EXPECT_NE(note->flags & 0x0100, 0);
    // A marker that arrives after its document closed is dropped.
    char late[4] = {3, 0, (char)number, 2};
    queue_midi_color(late, 0);
    discard_document();
    app_periodic_task();
}

// The MIDI layer's markers reach the shell from start-up to the close request: a marker given
// on another thread (as the MIDI threads give them) is not drawn there, but by the program's
// periodic task; an external start or stop is not taken for a note.
TEST_F(OptionFiles, TheMidiLayersMarkersAreDrawnByTheShellOnTheProgramsThread)
{
    short number = 0;
    CNote* note = open_first_note(&number);
    ASSERT_NE(note, nullptr);
    std::unique_ptr<CMidi> midi = start_shell_with_midi();
    ASSERT_EQ(midi->midi_special_treatment, &queue_midi_color);
    std::thread([&] {
        char start[4] = {1 * 8 + 2, 0, (char)number, 2};  // staff 1, the note starts
        midi->midi_special_treatment(start, 0);
        char external[4] = {4, 0, 0, 0};
        midi->midi_special_treatment(external, 0);
    }).join();
    EXPECT_EQ(note->flags & 0x0100, 0) << "not drawn on the MIDI thread";
    app_periodic_task();
    EXPECT_NE(note->flags & 0x0100, 0) << "drawn by the periodic task";
    EXPECT_EQ(app_stop(), 1);
    EXPECT_EQ(midi->midi_special_treatment, nullptr) << "no marker reaches the shell after the close";
    application->midi = nullptr;
}

// A marker queued on a MIDI thread while the message loop rests (no timer, no input) wakes the
// loop with a tick of the frame timer, whose turn draws it: nothing else has to happen first.
// Markers that come while one waits post no second tick.
TEST_F(OptionFiles, AMarkerQueuedWhileTheLoopRestsIsDrawnWithoutAnyOtherEvent)
{
    short number = 0;
    CNote* note = open_first_note(&number);
    ASSERT_NE(note, nullptr);
    std::unique_ptr<CMidi> midi = start_shell_with_midi();
    application->hand_over_watch.stop();
    application->pace_frame_timer(kNoPeriod);  // the loop rests until something wakes it
    platform::Message message;
    while (wm->peek_message(message, true)) wm->dispatch_message(message);  // the paints
    auto& backend = static_cast<platform::HeadlessBackend&>(wm->backend());
    std::promise<void> taken;
    std::future<void> drawn = taken.get_future();
    std::thread midi_thread([&] {
        if (!backend.wait_for_rest(std::chrono::seconds(30))) return;
        char start[4] = {1 * 8 + 2, 0, (char)number, 2};
        midi->midi_special_treatment(start, 0);
        char end[4] = {1 * 8 + 3, 0, (char)number, 2};
        midi->midi_special_treatment(end, 0);
        char again[4] = {1 * 8 + 2, 0, (char)number, 2};
        midi->midi_special_treatment(again, 0);
        // Without a wake-up the loop rests on: end it, so that the test fails rather than hangs.
        if (drawn.wait_for(std::chrono::seconds(10)) != std::future_status::ready) wm->post_quit(0);
    });
    const bool taken_message = wm->get_message(message);
    taken.set_value();
    midi_thread.join();
    ASSERT_TRUE(taken_message) << "the loop was not woken by the marker";
    EXPECT_EQ(message.kind, platform::MessageKind::Timer);
    EXPECT_EQ(message.window, application->hwnd);
    EXPECT_EQ(message.id, CApplication::kFrameTimer);
    EXPECT_FALSE(wm->peek_message(message, false)) << "one tick for the markers that waited together";
    EXPECT_EQ(note->flags & 0x0100, 0) << "not drawn before the tick's turn";
    app_periodic_task();
    EXPECT_NE(note->flags & 0x0100, 0) << "the three markers drawn in order by the tick's turn";
    EXPECT_EQ(app_stop(), 1);
    application->midi = nullptr;
}

// A shell started and never stopped (a test that ends early) leaves behind, when its window
// manager goes, the markers' wake-up tick and the markers that wait. The program's unwiring,
// which every shell test's set-up runs, drops both: no marker of before is drawn, and no marker
// delivered later posts its tick to a window manager that may be gone.
TEST_F(OptionFiles, TheUnwiringDropsTheWaitingMarkersAndTheirWakeUpTick)
{
    short number = 0;
    CNote* note = open_first_note(&number);
    ASSERT_NE(note, nullptr);
    std::unique_ptr<CMidi> midi = start_shell_with_midi();
    application->hand_over_watch.stop();
    application->pace_frame_timer(kNoPeriod);
    char before[4] = {2, 0, (char)number, 2};
    queue_midi_color(before, 0);
    platform::Message message;
    while (wm->peek_message(message, true))
        if (message.kind == platform::MessageKind::Paint) wm->dispatch_message(message);
    // The unwiring forgets the document and its views too: they are given back, with the wiring.
    Document* const open = doc;
    std::vector<View*> views(std::begin(vue), std::end(vue));
    unwire_program();
    wire_program();
    doc = open;
    std::copy(views.begin(), views.end(), std::begin(vue));
    draw_queued_highlights();
    EXPECT_EQ(note->flags & 0x0100, 0) << "a marker from before the unwiring drawn";
    char after[4] = {2, 0, (char)number, 2};
    queue_midi_color(after, 0);
    EXPECT_FALSE(wm->peek_message(message, false)) << "a tick posted after the unwiring";
    draw_queued_highlights();
    application->midi = nullptr;
}

}  // namespace

namespace {

// A settings folder that is full (a size limit on the files a process writes stands for it):
// each settings file written when the program ends (the options, the palettes' places, the
// palettes, the parameters and the play settings) is not written and keeps what it held, whole,
// and no temporary file is left beside it.
TEST_F(OptionFiles, AFullSettingsFolderLeavesEverySettingsFileWhole)
{
    ASSERT_NE(pal, nullptr);
    read_settings();
    write_options();
    ecrire_position_palette(3, 10, 20, 110, 220);
    ecrire_palettes();
    ASSERT_EQ(write_parameters(), 1);
    std::make_unique<CPlayRecordManager>().reset();  // its settings are written as it goes
    const std::string misc = program + "/misc/";
    const std::vector<std::string> files{misc + "Options.txt", misc + "PAL.PFR", misc + "TOOL.PAL",
                                         misc + "Parameters.txt", misc + "MPR.PFR"};
    std::vector<std::string> before;
    for (const std::string& f : files) {
        before.push_back(bytes(f));
        ASSERT_FALSE(before.back().empty()) << f;
    }
    metro_velo = 55;
    const std::optional<bool> parameters_unwritten = within_file_size(0, [] {
        keep_parameter(1, 2);
        write_options();
        ecrire_position_palette(3, 30, 40, 130, 240);
        ecrire_palettes();
        const short parameters = write_parameters();
        std::make_unique<CPlayRecordManager>().reset();
        return parameters == 0;
    });
    ASSERT_TRUE(parameters_unwritten.has_value());
    EXPECT_TRUE(*parameters_unwritten) << "the parameters say they were not written";
    for (size_t k = 0; k < files.size(); k++) {
        EXPECT_EQ(bytes(files[k]), before[k]) << files[k];
        EXPECT_FALSE(std::filesystem::exists(files[k] + ".tmp")) << files[k];
    }
}

// The files that remember the last document opened, the folder of the last PDF printed and the
// note beside kept changes: with room, each holds what was last written; in a full settings folder
// (a size limit on the files a process writes stands for it), each keeps what it held, whole, and
// no temporary file is left beside it.
TEST_F(OptionFiles, TheLastPlacesAndTheRecoveryNoteAreWrittenWholeOrNotAtAll)
{
    RecoveryNote first_note, second_note;
    first_note.path = data + "/Mes compositions/Suite.bcc", first_note.name = "Suite", first_note.named = 1;
    second_note.path = data + "/Mes compositions/Valse.bcc", second_note.name = "Valse";
    const struct {
        const char* file;
        std::function<void()> write_first, write_second;
        std::string first, second;  // what the file holds after each
    } cases[] = {
        {"LastDoc.txt", [&] { write_last_document((data + "/Air.bcc").c_str()); },
         [&] { write_last_document((data + "/Mes variations/Gavotte.bcc").c_str()); }, data + "/Air.bcc",
         data + "/Mes variations/Gavotte.bcc"},
        {"PrintFolder.txt", [&] { remember_print_folder(home / "pdf/Air.pdf"); },
         [&] { remember_print_folder(home / "pdf/autres/Gavotte.pdf"); }, home / "pdf", home / "pdf/autres"},
        {"Recovery.txt", [&] { ASSERT_TRUE(write_recovery_note(first_note)); },
         [&] { write_recovery_note(second_note); }, recovery_note_text(first_note), recovery_note_text(second_note)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = program + "/misc/" + c.file;
        c.write_first();
        ASSERT_EQ(bytes(file), c.first);
        ASSERT_TRUE(within_file_size(0, [&] {
                        c.write_second();
                        return true;
                    }).has_value());
        EXPECT_EQ(bytes(file), c.first) << "a full folder";
        EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
        c.write_second();
        EXPECT_EQ(bytes(file), c.second) << "room again";
    }
}

}  // namespace
