// The audio export in the real program on a private X server, driven as a user would: a score
// of "Bibliothèque d'origine", or a composition arranged with chords and a style, opened,
// "Exporter en AUDIO..." chosen, a file named, Export pressed; the dialog's meters move while
// the score is rendered, the dialog closes by itself when the play ends, and the WAV file is
// checked with sox. Screenshots of the dialog are written for a person to look at.
#include "ArrangedComposition.h"
#include "support/TestPaths.h"

#include "platform/TempFolder.h"
#include "platform/XvfbServer.h"
#include "framework/CRect.h"
#include "framework/XKeys.h"
#include "app/XWindows.h"
#include "score/DocumentFileSupport.h"
#include "support/ProgramOnX.h"

#include <cairo.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>
#include <tuple>
#include <vector>
#include "support/CommandOutput.h"
#include "support/FileBytes.h"
#include "support/FolderNotices.h"
#include "support/MidiLog.h"
#include "midi/SmfBuilder.h"

namespace audio_export_on_x {

namespace {

// Pixels of the meters' pure green.
int green_pixels(const std::string& display, const std::string& png)
{
    cairo_surface_t* image = screenshot(display, png);
    if (!image) return 0;
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    int n = 0;
    for (int y = 0; y < cairo_image_surface_get_height(image); y++)
        for (int x = 0; x < cairo_image_surface_get_width(image); x++) {
            const uint32_t c = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            n += ((c >> 16) & 0xFF) < 40 && ((c >> 8) & 0xFF) > 220 && (c & 0xFF) < 40;
        }
    cairo_surface_destroy(image);
    return n;
}

// A WAV file whose header the export has completed: its sizes match the file.
bool finished_wav(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> head(44);
    if (!in.read(reinterpret_cast<char*>(head.data()), 44)) return false;
    const auto size = std::filesystem::file_size(path);
    return size > 44 && le32(head, 4) == size - 8 && le32(head, 40) == size - 44;
}

// How long an export may go on without writing before a test takes it for stuck.
constexpr std::chrono::seconds kExportStall = kGenerousWait;

// True as soon as `done()` is; false once `progress()`, a count that grows while the work goes
// on, has stayed the same for `stall`. An export renders as fast as the processor lets it: how
// long it takes follows the machine's load, while a stuck one stops writing. Between looks it
// waits on `wait_for_change(most)`, which comes back once the work may have moved (or after
// `most`); `now()` is the clock the stall is measured on.
template <class Done, class Progress, class WaitForChange, class Now>
bool wait_while_growing(Done&& done, Progress&& progress, WaitForChange&& wait_for_change,
                        std::chrono::milliseconds stall, Now&& now)
{
    auto last = progress();
    auto moved = now();
    while (!done()) {
        const auto at = now();
        if (const auto p = progress(); p != last) {
            last = p;
            moved = at;
        } else if (at - moved >= stall) {
            return done();
        }
        wait_for_change(std::chrono::duration_cast<std::chrono::milliseconds>(stall - (at - moved)));
    }
    return true;
}

// What sox's stat says of `field` ("Maximum amplitude", "RMS     amplitude") for the file,
// after the effects given (a part of it, a band); -1 when it says nothing.
double sox_stat(const std::string& wav, const std::string& field, const std::string& effects = "")
{
    const std::string stat = run("sox '" + wav + "' -n " + effects + " stat 2>&1");
    const size_t at = stat.find(field);
    double v = -1;
    if (at != std::string::npos) std::sscanf(stat.c_str() + at + field.size(), ": %lf", &v);
    return v;
}

// Samples of the left channel at full scale: a clipped sound.
size_t samples_at_full_scale(const std::string& wav)
{
    size_t n = 0;
    for (float v : left_channel(wav)) n += std::fabs(v) >= 32767.0f / 32768.0f;
    return n;
}

// The file keeps the play's level: the synthesizer's samples as it plays them, which leave room
// below full scale (-1 dBFS, 0.891) for the shipped scores and dense arrangements alike.
constexpr double kRoomBelowFullScale = 0.891;

// The first sample that is not silence.
size_t first_sound(const std::vector<float>& s)
{
    size_t i = 0;
    while (i < s.size() && std::fabs(s[i]) < 1e-3f) i++;
    return i;
}

// A note begun in a MIDI log: its millisecond from the first note begun, its channel and key.
struct NoteStart {
    long ms;
    int channel, key;
    bool operator==(const NoteStart& o) const { return ms == o.ms && channel == o.channel && key == o.key; }
    bool operator<(const NoteStart& o) const { return std::tie(ms, channel, key) < std::tie(o.ms, o.channel, o.key); }
};

// The channels a bit each, all of them.
constexpr unsigned kEveryChannel = 0xFFFF;

// The notes begun (note on, velocity above zero) among `messages` on the channels of `channels`
// (bit n for channel n), in order, each timed from the first of them.
std::vector<NoteStart> note_starts(const std::vector<LoggedMessage>& messages, unsigned channels = kEveryChannel)
{
    std::vector<NoteStart> notes;
    for (const LoggedMessage& m : messages)
        if ((m.status & 0xF0) == 0x90 && m.d2 > 0 && (channels >> (m.status & 0x0F) & 1))
            notes.push_back({m.ms, m.status & 0x0F, m.d1});
    if (notes.empty()) return notes;
    const long first = notes.front().ms;
    for (NoteStart& n : notes) n.ms -= first;
    std::sort(notes.begin(), notes.end());
    return notes;
}

// The channels the notes are on, a bit each.
unsigned channels_of(const std::vector<NoteStart>& notes)
{
    unsigned channels = 0;
    for (const NoteStart& n : notes) channels |= 1u << n.channel;
    return channels;
}

// A control of the export dialog and the inside of it where its label is drawn.
struct DialogControl {
    const char* name;
    int x1, y1, x2, y2;
};

const DialogControl kLockedWhileExporting[] = {
    {"Annuler", 320, 522, 395, 538},
    {"\xC3\x89"
     "couter",
     425, 522, 500, 538},
    {"Exporter", 637, 522, 712, 538},
    {"Fr\xC3\xA9quence", 447, 240, 572, 255},
    {"Canaux", 447, 274, 572, 289},
    {"R\xC3\xA9solution", 447, 308, 572, 323},
};
// What stops the export stays enabled.
const DialogControl kStop = {"Arr\xC3\xAAter", 531, 522, 606, 538};

// The pixels of a control's label area drawn in black (an enabled label) and in a mid grey (a
// greyed one).
struct LabelInk {
    int black = 0, grey = 0;
    bool enabled() const { return black >= 20; }
    bool greyed() const { return black < 3 && grey >= 10; }
};

LabelInk label_ink(const ScreenShot& s, const DialogControl& c)
{
    LabelInk ink;
    for (int y = c.y1; y <= c.y2; y++)
        for (int x = c.x1; x <= c.x2; x++) {
            const uint32_t p = s.at(x, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            const int most = std::max({r, g, b}), least = std::min({r, g, b});
            if (most < 0x50) ink.black++;
            if (most - least < 0x18 && least >= 0x70 && most <= 0xB8) ink.grey++;
        }
    return ink;
}

bool locked_for_export(const ScreenShot& s)
{
    return std::all_of(std::begin(kLockedWhileExporting), std::end(kLockedWhileExporting),
                       [&](const DialogControl& c) { return label_ink(s, c).greyed(); }) &&
        label_ink(s, kStop).enabled();
}

// The export dialog is on the screen: its Arrêter is drawn, enabled or greyed.
bool export_dialog_shown(const ScreenShot& s)
{
    const LabelInk stop = label_ink(s, kStop);
    return stop.enabled() || stop.greyed();
}

struct MelodyNote {
    size_t k;
    double with, without;
};

// The arranged composition's fixture gives the test its own program folder with the styles
// and the synthesizer, to arrange and render a composition the way the program does.
class AudioExportOnX : public ArrangedComposition, protected ProgramOnX {
protected:
    // The program a test started is ended on every path, also when the test stops at a failure.
    void TearDown() override
    {
        stop_program(program);
        ArrangedComposition::TearDown();
    }
    unsigned long screen_window() const { return top_window().id; }
    // The program started with its MIDI messages logged to `log`, its window shown and drawn.
    pid_t start_logged_program(const std::string& log)
    {
        ::setenv("BRINDLECOT_MIDI_LOG", log.c_str(), 1);
        const pid_t pid = program = start_program_on_x(home, server.display(), program_folder(), {});
        ::unsetenv("BRINDLECOT_MIDI_LOG");
        EXPECT_TRUE(wait_for([&] { return screen_window() != 0; })) << "the program shows";
        EXPECT_TRUE(wait_for([&] { return screen_bytes().size() > 0; }));
        return pid;
    }
    std::string step_picture() const override { return kOutput + "/audio_export_step.png"; }
    bool open_file_menu()
    {
        return menu_opens([&] { click(server.display(), {screen_window(), 0, 0, 0, 0}, 30, 32); });
    }
    // Return in the file dialog, and the export dialog drawn (its Arrêter shown): a click on its
    // buttons before that would land on what the screen showed before.
    bool export_dialog_opens()
    {
        key("Return");
        return wait_for([&] { return export_dialog_shown(take_screenshot(server.display(), kNoPicture)); });
    }
    // "Au clair de la lune", the third score of "Bibliothèque d'origine", opened by the keys: its
    // staff shown and the drawing finished.
    bool open_library_score()
    {
        return open_file_menu() && menu_down(1) && menu_opens([&] { key("Right"); }) &&
            menu_lights(2,
                        [&] {
                            key("Down");
                            key("Down");
                        }) &&
            menu_closes([&] { key("Return"); }) && wait_for([&] { return staff_shown(kNoPicture); }) && settled();
    }
    // The export dialog opened from "Fichier" and its "Écouter" pressed: the score heard (three
    // notes begun after the press, in `log`); the log's length before the press, 0 on a failure.
    size_t listening_in_export_dialog(const std::string& log)
    {
        EXPECT_TRUE(export_item_lit()) << "\"Exporter en AUDIO...\" is lit";
        EXPECT_TRUE(dialog_opens([&] { key("Return"); })) << "the file dialog opens";
        EXPECT_TRUE(export_dialog_opens()) << "the export dialog opens";
        const size_t before = log_lines(log);
        click(server.display(), {screen_window(), 0, 0, 0, 0}, 462, 529);  // "Écouter"
        EXPECT_TRUE(wait_for([&] { return notes_begun(log, before) >= 3; })) << "the score is heard";
        return HasFailure() ? 0 : before;
    }
    // "Exporter en AUDIO...", the eleventh enabled item of "Fichier" with a score open, lit.
    bool export_item_lit() { return open_file_menu() && menu_down(11); }
    // A name typed in the file dialog, in place of the one it proposes (shown selected).
    void type_name(const std::string& name)
    {
        for (const char c : name) key(std::string(1, c).c_str());
    }
    // The file whose name ends so, in the user's data folder.
    // `watch`, when given, looks at the screen with the export dialog open just before Exporter is
    // pressed (false), then at each look until the file is written (true).
    std::string export_arranged(short melody_colour, const std::string& alone, const std::string& name,
                                short measures = kMeasures, const std::function<void(bool)>& watch = nullptr);
    static std::vector<MelodyNote> melody_notes(const std::string& wav, const std::string& alone);
    // A MIDI file of `measures` measures of chords on eight channels, opened from the command line
    // in the score editor and exported as "<name>.wav"; `watch` as for export_arranged. The
    // file, "" when the export stopped writing before the end.
    std::string export_midi_file(const std::string& name, short measures, const std::function<void(bool)>& watch)
    {
        std::vector<SmfTrack> tracks(1);
        tracks[0].tempo(0, 60000000 / kTempo).time_sig(0, 4, 2).end();
        for (int ch = 0; ch < 8; ch++) {
            SmfTrack t;
            t.program(0, ch, ch * 9);
            for (int beat = 0; beat < measures * 4; beat++) {
                const int root = 48 + ch * 3 + beat % 5;
                t.on(0, ch, root).on(0, ch, root + 4).on(0, ch, root + 7);
                t.off(480, ch, root).off(0, ch, root + 4).off(0, ch, root + 7);
            }
            tracks.push_back(t.end());
        }
        // In the data folders, where the export, which proposes the file's own folder, writes.
        std::filesystem::create_directories(home / "data");
        const std::string file = home / "data/Chords.mid";
        write_bytes(file, smf(1, 480, tracks));
        EXPECT_TRUE(dialog_opens([&] {
            program = start_program_on_x(home, server.display(), program_folder(), {file});
        })) << "the MIDI file's box comes up";
        key("Return");
        EXPECT_TRUE(wait_for([&] { return staff_shown(kNoPicture); }) && settled()) << "the score is drawn";
        // A score read from a MIDI file is new: "Enregistrer" is lit too, and "Exporter en
        // AUDIO..." is the twelfth enabled item.
        EXPECT_TRUE(open_file_menu() && menu_down(12)) << "\"Exporter en AUDIO...\" is lit";
        EXPECT_TRUE(dialog_opens([&] { key("Return"); })) << "the file dialog opens";
        type_name(name);
        EXPECT_TRUE(export_dialog_opens()) << "the export dialog opens";
        if (watch) watch(false);
        click(server.display(), {screen_window(), 0, 0, 0, 0}, 674, 529);  // "Exporter"
        return exported_wav(name, [&] {
            if (watch) watch(true);
        });
    }
    std::string find_file(const std::string& end)
    {
        std::error_code ignored;
        for (const auto& e : std::filesystem::recursive_directory_iterator(home / "data", ignored)) {
            const std::string name = e.path().filename().string();
            if (name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0)
                return e.path().string();
        }
        return std::string();
    }
    // The export's file "<name>.wav" once written whole (`finished_wav`), however long that
    // takes while the file grows; `look` is called at each look. "" when the export stopped
    // writing before the end.
    std::string exported_wav(const std::string& name, const std::function<void()>& look = nullptr)
    {
        std::string wav;
        const auto size = [&] {
            std::error_code missing;
            const auto bytes = wav.empty() ? 0 : std::filesystem::file_size(wav, missing);
            return missing ? 0 : bytes;
        };
        // The looks come as the export writes in the data folders.
        FolderNotices writes = FolderNotices::tree(home / "data", IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO);
        const bool ended = wait_while_growing(
            [&] {
                if (look) look();
                wav = find_file(name + ".wav");
                return !wav.empty() && finished_wav(wav);
            },
            size, [&](std::chrono::milliseconds most) { writes.wait_for_more(most); }, kExportStall,
            [] { return std::chrono::steady_clock::now(); });
        return ended ? wav : std::string();
    }
    pid_t program = 0;
};

TEST(WaitWhileGrowing, WaitsAsLongAsTheWorkMovesAndNoLongerThanItsStall)
{
    // Each wait between looks moves a clock of the test's own by a step.
    constexpr auto kStep = std::chrono::milliseconds(5);
    constexpr auto kStall = std::chrono::milliseconds(40);
    const struct {
        const char* name;
        int done_at;  // the look at which the work ends (-1: never)
        int grows;  // the looks during which the count grows
        bool ended;
        int most_looks;  // the looks it takes at most
    } cases[] = {
        {"ended at the first look", 0, 0, true, 1},
        {"growing for many stalls' time, then ended", 60, 60, true, 61},
        {"never growing, never ended", -1, 0, false, 10},
        {"growing, then stuck", -1, 20, false, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int looks = 0, count = 0;
        std::chrono::steady_clock::time_point clock{};
        const bool ended = wait_while_growing(
            [&] { return c.done_at >= 0 && looks++ >= c.done_at; }, [&] { return count < c.grows ? ++count : count; },
            [&](std::chrono::milliseconds most) { clock += std::min<std::chrono::milliseconds>(kStep, most); }, kStall,
            [&] { return clock; });
        EXPECT_EQ(ended, c.ended);
        EXPECT_LE(looks, c.most_looks);
    }
}

TEST(NoteStarts, AreTheNotesOnOfTheChannelsAskedTimedFromTheFirst)
{
    // A controller, two notes begun together, a note off, a note on at velocity zero (an end),
    // and two notes later.
    const std::vector<LoggedMessage> log = {
        {0xB1, 7, 100, 1000}, {0x91, 60, 90, 1002}, {0x99, 36, 100, 1002}, {0x81, 60, 0, 1150},
        {0x91, 60, 0, 1151},  {0x90, 72, 80, 1152}, {0x91, 62, 90, 1302},
    };
    const struct {
        const char* name;
        unsigned channels;
        std::vector<NoteStart> starts;
    } cases[] = {
        {"every channel", kEveryChannel, {{0, 1, 60}, {0, 9, 36}, {150, 0, 72}, {300, 1, 62}}},
        {"channel 1", 1u << 1, {{0, 1, 60}, {300, 1, 62}}},
        {"channel 0, timed from its own first note", 1u << 0, {{0, 0, 72}}},
        {"a channel without notes", 1u << 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(note_starts(log, c.channels), c.starts);
    }
    EXPECT_EQ(channels_of(note_starts(log)), (1u << 0) | (1u << 1) | (1u << 9));
}

TEST_F(AudioExportOnX, ALibraryScoreIsExportedToAWavFileThatSoundsLikeThePlay)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    ASSERT_FALSE(XvfbServer::find_program("soxi").empty()) << "sox is needed";
    const std::string log = folder + "/midi.log";
    const pid_t pid = start_logged_program(log);
    ASSERT_FALSE(HasFailure());

    ASSERT_TRUE(open_library_score()) << "\"Au clair de la lune\" opens";

    ASSERT_TRUE(export_item_lit()) << "\"Exporter en AUDIO...\" is lit";
    cairo_surface_destroy(screenshot(server.display(), kOutput + "/audio_export_menu.png"));
    EXPECT_TRUE(dialog_opens([&] { key("Return"); })) << "the file dialog opens";
    // The name proposed is the score's, shown selected: the letters typed replace it.
    type_name("lunex");
    EXPECT_TRUE(export_dialog_opens()) << "the export dialog opens";
    cairo_surface_destroy(screenshot(server.display(), kOutput + "/audio_export_dialog.png"));

    // "Écouter" plays the score before anything is written: the meters follow the sound.
    click(server.display(), {screen_window(), 0, 0, 0, 0}, 462, 529);
    EXPECT_TRUE(wait_for([&] { return green_pixels(server.display(), kOutput + "/audio_export_meters.png") > 50; }))
        << "the meters show the level";
    click(server.display(), {screen_window(), 0, 0, 0, 0}, 568, 529);  // "Arrêter"
    EXPECT_TRUE(wait_for([&] { return green_pixels(server.display(), kOutput + "/audio_export_stopped.png") == 0; }))
        << "the meters fall back when the listening stops";

    // Export: the file is written as fast as the score renders.
    const size_t exporting = log_lines(log);
    click(server.display(), {screen_window(), 0, 0, 0, 0}, 674, 529);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const double clicked = now.tv_sec + now.tv_nsec / 1e9;
    int most_green = 0;
    std::string wav;
    const auto started = std::chrono::steady_clock::now();
    wav = exported_wav("lunex", [&] {
        const std::string png = kOutput + "/audio_export_running.png";
        most_green = std::max(most_green, green_pixels(server.display(), png));
    });
    ASSERT_FALSE(wav.empty()) << "the export ends by itself\n" << run("cat '" + home.path() + "/stderr.txt'");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    cairo_surface_destroy(screenshot(server.display(), kOutput + "/audio_export_done.png"));

    // The file, read by sox.
    EXPECT_EQ(run("soxi -r '" + wav + "'"), "44100\n");
    EXPECT_EQ(run("soxi -c '" + wav + "'"), "2\n");
    EXPECT_EQ(run("soxi -b '" + wav + "'"), "16\n");
    double duration = 0;
    ASSERT_EQ(std::sscanf(run("soxi -D '" + wav + "'").c_str(), "%lf", &duration), 1);
    EXPECT_GT(duration, 10.0) << "the whole tune and its tail";
    double peak = 0, rms = 0;
    const std::string stat = run("sox '" + wav + "' -n stat 2>&1");
    std::sscanf(stat.substr(stat.find("Maximum amplitude")).c_str(), "Maximum amplitude: %lf", &peak);
    std::sscanf(stat.substr(stat.find("RMS     amplitude")).c_str(), "RMS     amplitude: %lf", &rms);
    EXPECT_GT(peak, 0.1) << stat;
    EXPECT_GT(rms, 0.01) << stat;
    // The play's level, not raised or normalised: under full scale, nothing clipped.
    const double loudest = std::max(peak, -sox_stat(wav, "Minimum amplitude"));
    EXPECT_LT(loudest, kRoomBelowFullScale) << stat;
    const size_t clipped = samples_at_full_scale(wav);
    EXPECT_EQ(clipped, 0u) << "samples at full scale";
    std::printf("export of %.1f s of music took %.1f s of wall clock; peak %.3f, RMS %.3f, %zu samples at full scale\n",
                duration, seconds, peak, rms, clipped);
    struct stat written {};
    ASSERT_EQ(::stat(wav.c_str(), &written), 0);
    std::printf("from the click on Exporter to the file closed: %.3f s\n",
                written.st_mtim.tv_sec + written.st_mtim.tv_nsec / 1e9 - clicked);

    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));

    // The same score exported without a display through the same synthesizer settings: the
    // program's file is as loud, not brought to a level of its own (its loudest sample within
    // 3 dB: the play-along's Start raises the soloists by its volume panel's slider; a file
    // normalised to -1 dBFS would stand 10 dB above).
    Document* d = load_from(std::string(build_data_dir()) + "/Biblioth\xC3\xA8que d'origine/Au clair de la lune.bcc");
    ASSERT_NE(d, nullptr);
    doc = d;
    const std::string reference = folder + "/lune_headless.wav", reference_log = folder + "/lune_headless.log";
    ::setenv("BRINDLECOT_MIDI_LOG", reference_log.c_str(), 1);
    const OfflineExportResult r = export_offline(reference, d->tempo);
    ::unsetenv("BRINDLECOT_MIDI_LOG");
    free_loaded(d);
    ASSERT_EQ(r.error, "");

    // Rendered offline, the program's play runs on the export's own clock, which moves by the
    // music rendered and not by the time that takes: every note goes out at its millisecond of
    // the music, as in the render without a display, however busy the machine was (within one:
    // the burst of set-up messages of every channel at the start may carry the clock over a
    // millisecond). Played at the clock's pace, the notes would go out whenever the program's
    // turn came, milliseconds late here and there. The channels the program's play sounds are
    // compared, each key of each channel in its order.
    const std::vector<NoteStart> exported = note_starts(logged_messages(log, exporting));
    ASSERT_GT(exported.size(), 100u) << "the export's notes in the program's MIDI log";
    const std::vector<NoteStart> offline = note_starts(logged_messages(reference_log), channels_of(exported));
    EXPECT_EQ(exported.size(), offline.size()) << "notes begun";
    std::map<std::pair<int, int>, std::vector<long>> program_keys, offline_keys;
    for (const NoteStart& n : exported) program_keys[{n.channel, n.key}].push_back(n.ms);
    for (const NoteStart& n : offline) offline_keys[{n.channel, n.key}].push_back(n.ms);
    EXPECT_EQ(program_keys.size(), offline_keys.size()) << "the same keys are played";
    int late = 0;
    for (const auto& [key, times] : program_keys) {
        const std::vector<long>& reference_times = offline_keys[key];
        EXPECT_EQ(times.size(), reference_times.size()) << "channel " << key.first << ", key " << key.second;
        for (size_t k = 0; k < times.size() && k < reference_times.size(); k++)
            if (std::abs(times[k] - reference_times[k]) > 1 && late++ < 5)
                ADD_FAILURE() << "channel " << key.first << ", key " << key.second << ", note " << k + 1 << " at "
                              << times[k] << " ms, without a display at " << reference_times[k] << " ms";
    }
    const double reference_loudest =
        std::max(sox_stat(reference, "Maximum amplitude"), -sox_stat(reference, "Minimum amplitude"));
    ASSERT_GT(reference_loudest, 0.01);
    const double apart_db = 20 * std::log10(loudest / reference_loudest);
    std::printf("loudest sample %.3f in the program, %.3f without a display: %.2f dB apart\n", loudest,
                reference_loudest, apart_db);
    std::printf("the same export without a display: %.3f s from the start of the recording to the file closed\n",
                r.wall_s);
    EXPECT_NEAR(apart_db, 0, 3.0) << "the file at the play's level";
}

// "Annuler" after "Écouter": the score the dialog started playing stops with it, the screen back
// to the score as it was before the export was chosen.
TEST_F(AudioExportOnX, AnnulerStopsTheListeningTheDialogStarted)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string log = folder + "/midi.log";
    const pid_t pid = start_logged_program(log);
    ASSERT_FALSE(HasFailure());

    ASSERT_TRUE(open_library_score()) << "\"Au clair de la lune\" opens";
    const ScreenShot score_alone = take_screenshot(server.display(), kOutput + "/audio_export_before_cancel.png");

    const size_t before_listening = listening_in_export_dialog(log);
    ASSERT_FALSE(HasFailure());
    const size_t cancelled = log_lines(log);
    EXPECT_TRUE(dialog_closes([&] {
        click(server.display(), {screen_window(), 0, 0, 0, 0}, 357, 529);
    })) << "Annuler closes the dialog";
    EXPECT_TRUE(wait_for([&] { return notes_sounding(log, before_listening) == 0; })) << "the notes stopped";
    const int red_alone = played_note_pixels(score_alone);
    EXPECT_TRUE(wait_for([&] {
        return played_note_pixels(take_screenshot(server.display(), kNoPicture)) <= red_alone;
    })) << "the play's cursor gone";
    ASSERT_TRUE(settled());
    const ScreenShot after = take_screenshot(server.display(), kOutput + "/audio_export_cancelled.png");
    const ChangedBox changed = changed_box(score_alone, after, 0, after.height, after.width);
    EXPECT_TRUE(changed.empty()) << "the score as it was before the export, but for " << changed.left << ".."
                                 << changed.right << " x " << changed.top << ".." << changed.bottom;
    // The tune plays some thirty notes a second with its accompaniment for more than ten
    // seconds: what began after the click is what the click took to be handled, not the rest of
    // the tune.
    EXPECT_LT(notes_begun(log, cancelled), 60) << "the play stopped with the dialog";

    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));
}

// The last program change of channel `channel` in the log, -1 when none.
int last_program(const std::string& log, int channel)
{
    int program = -1;
    for (const LoggedMessage& m : logged_messages(log))
        if (m.status == (0xC0 | channel)) program = m.d1;
    return program;
}

// The soloist's instrument chosen in the play-along (a favourite's function key) is what the
// live synthesizer plays again once the dialog closes, though its "Écouter" played the score
// with the score's own instruments on the live port.
TEST_F(AudioExportOnX, TheSoloistsInstrumentComesBackAfterTheListening)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    const std::string log = folder + "/midi.log";
    const pid_t pid = start_logged_program(log);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(open_library_score()) << "\"Au clair de la lune\" opens";

    constexpr int kSoloistChannel = 0, kAltoSax = 65;  // the fifth favourite
    key("F5");
    ASSERT_TRUE(wait_for([&] { return last_program(log, kSoloistChannel) == kAltoSax; })) << "the soloist's saxophone";

    listening_in_export_dialog(log);
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(dialog_closes([&] {
        click(server.display(), {screen_window(), 0, 0, 0, 0}, 357, 529);  // "Annuler"
    })) << "Annuler closes the dialog";
    EXPECT_TRUE(wait_for([&] { return last_program(log, kSoloistChannel) == kAltoSax; }))
        << "the live synthesizer's soloist left on program " << last_program(log, kSoloistChannel);

    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));
}

// The arranged composition with its melody, the melody's instrument of colour `melody_colour`,
// opened in the program and exported as the user does: Écouter, Arrêter, Exporter. The
// accompaniment alone, rendered as the export renders it, is written to `alone`; the WAV file's
// path is the result.
// The power of each melody note's pitch at its quarter of the first measure, in the file and in
// the accompaniment alone, each from its first sound.
std::vector<MelodyNote> AudioExportOnX::melody_notes(const std::string& wav, const std::string& alone)
{
    const std::vector<float> s = left_channel(wav), reference = left_channel(alone);
    const size_t first = first_sound(s), reference_first = first_sound(reference);
    std::vector<MelodyNote> notes;
    for (size_t k = 0; k < std::size(ArrangedComposition::kMelodyHz); k++) {
        const double at = k * 60.0 / kTempo + 0.03;
        const size_t span = static_cast<size_t>(0.15 * kSampleRate);
        const double hz = ArrangedComposition::kMelodyHz[k];
        notes.push_back(
            {k, power_at(s, first + static_cast<size_t>(at * kSampleRate), span, hz, kSampleRate),
             power_at(reference, reference_first + static_cast<size_t>(at * kSampleRate), span, hz, kSampleRate)});
    }
    return notes;
}

std::string AudioExportOnX::export_arranged(short melody_colour, const std::string& alone, const std::string& name,
                                            short measures, const std::function<void(bool)>& watch)
{
    // The accompaniment alone, rendered here as the export renders it: what the melody is heard
    // against in the program's file.
    if (!alone.empty()) {
        arrange(false, measures);
        EXPECT_EQ(export_offline(alone, kTempo).error, "");
        delete view;
        view = nullptr;
        score.reset();
    }
    // The composition with its melody, kept in "Mes compositions" and named as the last document.
    arrange(true, measures);
    Document* d = score->d;
    // Automatic play, which the export starts, plays the soloists of colour 0 and leaves the others
    // to the user.
    d->ins[1].color = melody_colour;
    d->sub_doc[d->cur_sub_doc].rpar = CRect{};
    d->sub_doc[d->cur_sub_doc].rpar.x2 = -1;  // maximised
    const std::string compositions = home / "data/brindlecot/Mes compositions";
    std::filesystem::create_directories(compositions);
    const std::string composition = compositions + "/Arrangement.bcc";
    EXPECT_EQ(save_to(d, composition), 1);
    std::filesystem::create_directories(home / "config/brindlecot");
    std::ofstream(home / "config/brindlecot/LastDoc.txt", std::ios::binary) << composition;

    const pid_t pid = program = start_program_on_x(home, server.display(), program_folder(), {});
    EXPECT_TRUE(wait_for([&] { return screen_window() != 0; })) << "the program shows";
    // The page (white) with the staff and the notes (black) on it.
    EXPECT_TRUE(wait_for([&] {
        const ScreenShot s = take_screenshot(server.display(), kNoPicture);
        return s.count(0xFFFFFF) > 100000 && s.count(0) > 2000;
    })) << "the composition is drawn";
    shot("audio_export_arranged.png");

    EXPECT_TRUE(export_item_lit()) << "\"Exporter en AUDIO...\" is lit";
    shot("audio_export_arranged_menu.png");
    EXPECT_TRUE(dialog_opens([&] { key("Return"); })) << "the file dialog opens";
    type_name(name);
    EXPECT_TRUE(export_dialog_opens()) << "the export dialog opens";

    // "Écouter": the meters follow the composition's sound; "Arrêter"; "Exporter".
    click(server.display(), {screen_window(), 0, 0, 0, 0}, 462, 529);
    EXPECT_TRUE(wait_for([&] {
        return green_pixels(server.display(), kOutput + "/audio_export_arranged_meters.png") > 50;
    })) << "the meters show the level";
    click(server.display(), {screen_window(), 0, 0, 0, 0}, 568, 529);  // "Arrêter"
    EXPECT_TRUE(wait_for([&] {
        return green_pixels(server.display(), kOutput + "/audio_export_arranged_stopped.png") == 0;
    })) << "the meters fall back when the listening stops";
    if (watch) watch(false);
    click(server.display(), {screen_window(), 0, 0, 0, 0}, 674, 529);
    const std::string wav = exported_wav(name, [&] {
        if (watch) watch(true);
    });
    EXPECT_FALSE(wav.empty()) << "the export ends by itself\n" << run("cat '" + home.path() + "/stderr.txt'");
    shot("audio_export_arranged_done.png");
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));
    std::error_code ignored;
    std::filesystem::copy_file(wav, kOutput + "/audio_export_" + name + ".wav",
                               std::filesystem::copy_options::overwrite_existing, ignored);
    delete view;
    view = nullptr;
    score.reset();
    return wav;
}

TEST_F(AudioExportOnX, AnArrangedCompositionIsExportedWithItsMelodyAndItsAccompaniment)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    ASSERT_FALSE(XvfbServer::find_program("soxi").empty()) << "sox is needed";
    const std::string alone = folder + "/accompaniment.wav";
    const std::string wav = export_arranged(0, alone, "arrx");
    ASSERT_FALSE(HasFailure());

    // sox reads it: the four measures (8 s) and the one-second tail, and what was recorded
    // between Export and the play's first note.
    EXPECT_EQ(run("soxi -r '" + wav + "'"), "44100\n");
    EXPECT_EQ(run("soxi -c '" + wav + "'"), "2\n");
    EXPECT_EQ(run("soxi -b '" + wav + "'"), "16\n");
    double duration = 0;
    ASSERT_EQ(std::sscanf(run("soxi -D '" + wav + "'").c_str(), "%lf", &duration), 1);
    EXPECT_GT(duration, 9.0);
    EXPECT_LT(duration, 14.0);
    // At the play's level, and not clipped: the dense accompaniment stays below full scale.
    const double peak = sox_stat(wav, "Maximum amplitude"), rms = sox_stat(wav, "RMS     amplitude");
    EXPECT_GT(peak, 0.1);
    EXPECT_GT(rms, 0.01);
    EXPECT_LT(std::max(peak, -sox_stat(wav, "Minimum amplitude")), kRoomBelowFullScale) << "below full scale";
    const size_t clipped = samples_at_full_scale(wav);
    EXPECT_EQ(clipped, 0u) << "samples at full scale: the dense arrangement is not clipped";

    const std::vector<float> s = left_channel(wav);
    const size_t first = first_sound(s);
    ASSERT_LT(first, s.size()) << "the file holds sound";
    const double start = first / kSampleRate, measure = 4 * 60.0 / kTempo;
    std::printf("arranged composition exported: %.2f s, first sound at %.3f s, peak %.3f, RMS %.3f\n", duration, start,
                peak, rms);
    // The accompaniment: its bass (below 300 Hz, where the melody has nothing) sounds in every
    // measure.
    for (short m = 0; m < kMeasures; m++) {
        const double bass =
            sox_stat(wav, "RMS     amplitude", "trim " + std::to_string(start + m * measure + 0.1) + " 1.8 sinc -300");
        std::printf("measure %d: bass RMS %.4f\n", m + 1, bass);
        EXPECT_GT(bass, 0.01) << "the accompaniment's bass in measure " << m + 1;
    }
    // The melody: at each quarter of the first measure its note is at least twice as strong in the file as in
    // the accompaniment alone.
    for (const MelodyNote& n : melody_notes(wav, alone)) {
        std::printf("melody note %zu (%.0f Hz): %.3g with, %.3g without\n", n.k + 1, kMelodyHz[n.k], n.with, n.without);
        EXPECT_GT(n.with, 2 * n.without) << "melody note " << n.k + 1;
    }
}

// The melody of a new composition is the user's part (a soloist of a colour other than 0), which
// the play-along's Start leaves to the finger. Nobody plays along with an export: it plays the
// whole score, and the file holds the user's part with the accompaniment (it was silent for a
// composition of a melody alone).
TEST_F(AudioExportOnX, TheExportPlaysTheUsersOwnPartWithTheAccompaniment)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    ASSERT_FALSE(XvfbServer::find_program("soxi").empty()) << "sox is needed";
    const std::string alone = folder + "/accompaniment.wav";
    const std::string wav = export_arranged(255, alone, "usrx");
    ASSERT_FALSE(HasFailure());
    ASSERT_GT(sox_stat(wav, "RMS     amplitude"), 0.01);
    for (const MelodyNote& n : melody_notes(wav, alone)) {
        std::printf("user's note %zu (%.0f Hz): %.3g with, %.3g without\n", n.k + 1,
                    ArrangedComposition::kMelodyHz[n.k], n.with, n.without);
        EXPECT_GT(n.with, 2 * n.without) << "the user's note " << n.k + 1 << " is played";
    }
}

}  // namespace

// While the composition is exported the dialog's Annuler, Écouter, Exporter and format lists are
// greyed and Arrêter is not: a screenshot taken during the export shows them so, where all were
// drawn in black with the dialog open before.
TEST_F(AudioExportOnX, TheDialogsControlsAreGreyedWhileTheExportRuns)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    // Ninety measures, three minutes of music: the export lasts long enough to be looked at.
    constexpr short kLongMeasures = 90;
    const std::string during_png = kOutput + "/audio_export_during.png";
    std::filesystem::remove(during_png);
    ScreenShot before;
    bool locked_seen = false, written_before_seen = false;
    const std::string wav = export_arranged(0, "", "grisx", kLongMeasures, [&](bool exporting) {
        if (!exporting) {
            before = take_screenshot(server.display(), kOutput + "/audio_export_before.png");
            return;
        }
        if (locked_seen) return;
        const std::string look = kOutput + "/audio_export_look.png";
        const ScreenShot s = take_screenshot(server.display(), look);
        // Only a screenshot taken before the file is whole shows the export running.
        const std::string file = find_file("grisx.wav");
        if (!file.empty() && finished_wav(file)) {
            written_before_seen = true;
            return;
        }
        if (!locked_for_export(s)) return;
        locked_seen = true;
        std::filesystem::copy_file(look, during_png, std::filesystem::copy_options::overwrite_existing);
    });
    ASSERT_FALSE(wav.empty());
    ASSERT_GT(before.width, 0);
    for (const DialogControl& c : kLockedWhileExporting) EXPECT_TRUE(label_ink(before, c).enabled()) << c.name;
    EXPECT_TRUE(label_ink(before, kStop).enabled());
    EXPECT_TRUE(locked_seen) << "a screenshot during the export with Annuler, Ecouter, Exporter and the lists greyed"
                             << (written_before_seen ? " (the file was written before one was seen)" : "");
}

// "Arrêter" pressed while the export renders is taken at once: the file ends where the export
// had come, with its one-second tail, instead of the export going on to the end of the piece
// while the press waits behind the export's own turns and the marks of the score following.
// A composition in the play-along view, and a MIDI file in the score editor, which follows the
// play on its pages.
TEST_F(AudioExportOnX, ArreterPressedWhileTheExportRunsEndsTheFileThere)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    ASSERT_FALSE(XvfbServer::find_program("soxi").empty()) << "sox is needed";
    // Ninety measures, three minutes of music: the export lasts long enough for a press.
    constexpr short kLongMeasures = 90;
    constexpr double kWholeS = kLongMeasures * 4 * 60.0 / kTempo;
    using Watch = std::function<void(bool)>;
    struct Case {
        const char* what;
        const char* name;
        std::function<std::string(const Watch&)> exported;
    };
    const Case cases[] = {
        {"a composition in the play-along view", "arretx",
         [&](const Watch& watch) { return export_arranged(0, "", "arretx", kLongMeasures, watch); }},
        {"a MIDI file in the score editor", "arretm",
         [&](const Watch& watch) { return export_midi_file("arretm", kLongMeasures, watch); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool pressed = false;
        const std::string wav = c.exported([&](bool exporting) {
            if (!exporting || pressed) return;
            const std::string file = find_file(std::string(c.name) + ".wav");
            if (!file.empty() && finished_wav(file)) return;  // ended before a look saw it run
            if (!locked_for_export(take_screenshot(server.display(), kNoPicture))) return;
            click(server.display(), {screen_window(), 0, 0, 0, 0}, 568, 529);  // "Arrêter"
            pressed = true;
        });
        stop_program(program);
        ASSERT_FALSE(wav.empty());
        ASSERT_TRUE(pressed) << "the export was seen running";
        double duration = 0;
        ASSERT_EQ(std::sscanf(run("soxi -D '" + wav + "'").c_str(), "%lf", &duration), 1);
        EXPECT_GT(duration, 1.0) << "the tail at least";
        EXPECT_LT(duration, kWholeS - 10) << "of a piece of " << kWholeS << " s: Arrêter was not taken";
    }
}

// The program keeps its synthesizer from one export to the next and plays on it in between: two
// exports of one score in one run, each after "Écouter" has sounded the score's voices, are the
// same file sample for sample, the second pressed while the listening still plays (the export
// plays the score from its start, not from where the listening had come).
TEST_F(AudioExportOnX, TwoExportsOfOneScoreInOneRunAreTheSameSampleForSample)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string log = folder + "/midi.log";
    const pid_t pid = start_logged_program(log);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(open_library_score()) << "\"Au clair de la lune\" opens";

    std::vector<std::vector<float>> files;
    struct Export {
        std::string name;
        bool listening_stopped;  // "Arrêter" pressed before "Exporter"
    };
    for (const Export& e : {Export{"lunea", true}, Export{"luneb", false}}) {
        const std::string& name = e.name;
        // "Exporter en AUDIO..." is the eleventh enabled item of "Fichier" with a score open.
        // The keys of one step go out together: the program takes them in their order.
        ASSERT_TRUE(export_item_lit()) << name;
        EXPECT_TRUE(dialog_opens([&] { key("Return"); })) << name << ": the file dialog opens";
        type_name(name);
        EXPECT_TRUE(export_dialog_opens()) << name << ": the export dialog opens";
        const size_t before_listening = log_lines(log);
        click(server.display(), {screen_window(), 0, 0, 0, 0}, 462, 529);  // "Écouter"
        EXPECT_TRUE(wait_for([&] { return green_pixels(server.display(), kOutput + "/audio_export_twice.png") > 50; }))
            << name << ": the score sounds";
        if (e.listening_stopped) {
            click(server.display(), {screen_window(), 0, 0, 0, 0}, 568, 529);  // "Arrêter"
            EXPECT_TRUE(wait_for([&] {
                return green_pixels(server.display(), kOutput + "/audio_export_twice.png") == 0;
            })) << name
                << ": and stops";
        } else {
            // Well into the tune (some thirty notes a second): three seconds of it heard.
            EXPECT_TRUE(wait_for([&] { return notes_begun(log, before_listening) >= 90; }))
                << name << ": the tune goes on";
        }
        click(server.display(), {screen_window(), 0, 0, 0, 0}, 674, 529);  // "Exporter"
        const std::string wav = exported_wav(name);
        ASSERT_FALSE(wav.empty()) << name << ": the export ends by itself\n"
                                  << run("cat '" + home.path() + "/stderr.txt'");
        // The dialog closes by itself once the file is written.
        ASSERT_TRUE(wait_for([&] {
            return !export_dialog_shown(take_screenshot(server.display(), kOutput + "/audio_export_twice.png"));
        })) << name
            << ": the dialog closes";
        files.push_back(left_channel(wav));
    }
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));

    ASSERT_GT(files[0].size(), static_cast<size_t>(10 * kSampleRate)) << "the whole tune and its tail";
    ASSERT_EQ(files[1].size(), files[0].size());
    size_t differing = 0, first = files[0].size();
    for (size_t i = 0; i < files[0].size(); i++)
        if (files[1][i] != files[0][i]) {
            differing++;
            first = std::min(first, i);
        }
    EXPECT_EQ(differing, 0u) << "the second export against the first: first at " << first / kSampleRate << " s";
}

// The notes begun among `messages`, counted by channel and key.
std::map<std::pair<int, int>, int> notes_by_key(const std::vector<LoggedMessage>& messages)
{
    std::map<std::pair<int, int>, int> notes;
    for (const LoggedMessage& m : messages)
        if ((m.status & 0xF0) == 0x90 && m.d2 > 0) notes[{m.status & 0x0F, m.d1}]++;
    return notes;
}

// Notes the style preview may play between the log's count and the program taking the press
// that starts the export, on a loaded machine.
constexpr int kPreviewNotesBeforeThePress = 16;

// The composition assistant's style preview, left playing over the score, stays out of the
// file: an export with a variation previewed in a loop plays the notes of the export of the score
// alone made before the assistant was opened, each key of each channel as often (the variation
// may bring its own tempo, which the score then plays at).
TEST_F(AudioExportOnX, TheAssistantsStylePreviewStaysOutOfTheFile)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string log = folder + "/midi.log";
    const pid_t pid = start_logged_program(log);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(open_library_score()) << "\"Au clair de la lune\" opens";

    // The assistant's grid panel lies 4 pixels right of and 28 below its client origin; the
    // style panel's cells, 106 pixels wide, start 186 pixels below that: cell 1 is the style's
    // first variation after "Rien".
    const auto preview_a_variation = [&] {
        key("c", true);  // "Aide à la composition libre..."
        int dialog_x = -1, dialog_y = -1;
        ASSERT_TRUE(assistant_origin(&dialog_x, &dialog_y)) << "the assistant opens over the score";
        const size_t before_preview = log_lines(log);
        click(server.display(), top_window(), dialog_x + 4 + 106 + 40, dialog_y + 28 + 186 + 7);
        EXPECT_TRUE(wait_for([&] { return notes_begun(log, before_preview) >= 12; })) << "the variation plays";
    };
    const struct Export {
        const char* name;
        bool with_preview;
    } exports[] = {{"lunealone", false}, {"lunepreview", true}};
    std::vector<std::map<std::pair<int, int>, int>> played;
    for (const Export& e : exports) {
        if (e.with_preview) preview_a_variation();
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(export_item_lit()) << e.name;
        EXPECT_TRUE(dialog_opens([&] { key("Return"); })) << e.name << ": the file dialog opens";
        type_name(e.name);
        EXPECT_TRUE(export_dialog_opens()) << e.name << ": the export dialog opens";
        const size_t exporting = log_lines(log);
        click(server.display(), {screen_window(), 0, 0, 0, 0}, 674, 529);  // "Exporter"
        const std::string wav = exported_wav(e.name);
        ASSERT_FALSE(wav.empty()) << e.name << ": the export ends by itself";
        std::vector<LoggedMessage> messages = logged_messages(log, exporting);
        messages.resize(std::min(messages.size(), log_lines(log) - exporting));
        played.push_back(notes_by_key(messages));
        // The dialog closes by itself once the file is written (over the assistant, whose labels
        // lie where its Arrêter was, the next step does not need it gone).
        if (!e.with_preview) {
            ASSERT_TRUE(wait_for([&] { return !export_dialog_shown(take_screenshot(server.display(), kNoPicture)); }))
                << e.name << ": the dialog closes";
        }
    }
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));

    // The log is counted from just before the press on "Exporter": the few notes the preview
    // plays until the program takes the press are counted with the export, while a preview
    // sounding through the take adds a note every beat or so for the whole piece.
    ASSERT_GT(played[0].size(), 10u) << "the tune and its accompaniment";
    int beyond_the_score = 0;
    for (const auto& [at, count] : played[0])
        EXPECT_GE(played[1][at], count) << "channel " << at.first << ", key " << at.second;
    for (const auto& [at, count] : played[1]) {
        const auto score = played[0].find(at);
        beyond_the_score += count - (score == played[0].end() ? 0 : std::min(count, score->second));
    }
    EXPECT_LE(beyond_the_score, kPreviewNotesBeforeThePress) << "notes the score does not play";
}

// The file a program started now may write at most, and the colour of the "!" of a message box
// that only tells.
constexpr rlim_t kProgramFileLimit = 1 << 20;
constexpr uint32_t kNoticeMark = 0xC08000;

// An export over a file already there that fails part way (here the file grown past what the
// program may write, as a full disk would stop it): the box tells of the failure, and the
// user's file is as it was, with its permissions, no part of the export left beside it.
TEST_F(AudioExportOnX, AnExportThatFailsLeavesTheFileItWasToReplaceWhole)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string folder_of_exports = home / "data/brindlecot";
    std::filesystem::create_directories(folder_of_exports);
    const std::string wav = folder_of_exports + "/lune.wav";
    const std::string previous = "the previous export";
    std::ofstream(wav, std::ios::binary) << previous;
    ASSERT_EQ(::chmod(wav.c_str(), 0600), 0);
    // The program alone, started under the limit, writes no file past it: its writes fail
    // instead of ending it.
    const std::string program_dir = program_folder();
    struct rlimit before;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit limited = before;
    limited.rlim_cur = kProgramFileLimit;
    const auto signal_before = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    program = start_program_on_x(home, server.display(), program_dir, {});
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, signal_before);
    ASSERT_TRUE(wait_for([&] { return screen_window() != 0; })) << "the program shows";
    ASSERT_TRUE(open_library_score()) << "\"Au clair de la lune\" opens";

    const auto notice_shown = [&] {
        const ScreenShot s = take_screenshot(server.display(), kNoPicture);
        for (int j = 0; j < s.height; j++)
            for (int i = 0; i < s.width; i++)
                if (s.at(i, j) == kNoticeMark) return true;
        return false;
    };
    ASSERT_TRUE(export_item_lit());
    EXPECT_TRUE(dialog_opens([&] { key("Return"); })) << "the file dialog opens";
    type_name("lune");
    EXPECT_TRUE(dialog_opens([&] { key("Return"); })) << "the question to replace the file";
    EXPECT_TRUE(export_dialog_opens()) << "Oui: the export dialog opens";
    click(server.display(), {screen_window(), 0, 0, 0, 0}, 674, 529);  // "Exporter"
    ASSERT_TRUE(wait_for(notice_shown)) << "the failure is told";
    EXPECT_EQ(file_bytes(wav), previous);
    struct stat st;
    ASSERT_EQ(::stat(wav.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(wav + ".part"));
}

}  // namespace audio_export_on_x
