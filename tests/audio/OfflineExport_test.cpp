// A score exported to WAV without a display through the synthesizer's loopback, as the audio
// export does: sox reads the file; it lasts as long as the music and its tail; the notes sound
// at their pitches and at their times.
#include "ExportedWav.h"
#include "OfflineExport.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/AppFixture.h"
#include "framework/ProgramFiles.h"
#include "score/ScoreBuilder.h"
#include "support/CommandOutput.h"

namespace {

class OfflineExport : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // A folder of each test's own: ctest runs them side by side.
        folder = std::string(test_output_dir()) + "/offline-export-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "/MISC");
        std::ofstream(folder + "/MISC/MIDIWIN.PFR") << kSynthOnPort1;
        saved_dir = main_dir;
        main_dir = folder.data();
    }
    void TearDown() override
    {
        main_dir = saved_dir;
        AppFixture::TearDown();
    }
    std::string folder;
    char* saved_dir = nullptr;
};

}  // namespace

TEST_F(OfflineExport, AMelodySoundsAtItsPitchesAndTimesAndTheFileHoldsItsTail)
{
    ASSERT_FALSE(run("command -v soxi").empty()) << "sox is needed";
    constexpr short kTempo = 60;  // a quarter lasts a second
    constexpr double kRate = 44100, kQuarter = 1.0;
    // C4, E4, G4, A4 in quarters, then a whole-measure rest: two measures of 4/4.
    struct Note {
        short y;
        double hz;
    } tune[] = {{32, 261.63}, {26, 329.63}, {20, 392.00}, {17, 440.00}};
    ScoreBuilder score(1, 2);
    score.d->tempo = kTempo;
    score.clef(1, 1, 1);
    score.time(1, 1, 4, 4);
    for (const Note& n : tune) score.note(1, 1, n.y, 3);
    const std::string wav = folder + "/melody.wav";
    const OfflineExportResult r = export_offline(wav, kTempo);
    ASSERT_EQ(r.error, "");
    std::filesystem::copy_file(wav, std::string(test_output_dir()) + "/offline_export_melody.wav",
                               std::filesystem::copy_options::overwrite_existing);

    // sox: the format, and the music (two measures, 8 s, and the play's end) with its one-second
    // tail.
    ASSERT_NO_FATAL_FAILURE(expect_wav_holds_play(wav, r, 2 * 4 * kQuarter));

    // Each note: its onset, where the sound's sharp part starts to rise near the note's time;
    // and in the note's first 100 ms its pitch is the strongest of the four.
    const std::vector<float> s = left_channel(wav);
    ASSERT_GT(s.size(), static_cast<size_t>(4 * kRate));
    std::vector<double> onsets;
    for (size_t k = 0; k < std::size(tune); k++) {
        onsets.push_back(onset_near(s, kRate, k * kQuarter));
        const double onset = onsets.back();
        const size_t body = static_cast<size_t>((onset + 0.01) * kRate), span = static_cast<size_t>(0.1 * kRate);
        const double own = power_at(s, body, span, tune[k].hz, kRate);
        for (size_t j = 0; j < std::size(tune); j++) {
            if (j != k) {
                EXPECT_GT(own, power_at(s, body, span, tune[j].hz, kRate)) << "note " << k << " against " << j;
            }
        }
    }
    // The play starts with the recording: each note at its time from the file's start. The
    // notes go out within 5 ms of their times (the first tick after the play's start, the
    // synthesizer's 64-frame block); what is measured adds the sample's own attack, some 5 ms
    // longer for G4 and A4 than for C4 and E4: 12 ms are allowed.
    for (size_t k = 0; k < onsets.size(); k++)
        EXPECT_NEAR(onsets[k], k * kQuarter, 0.012) << "note " << k << " on its beat";
    std::printf("rendered %.2f s of music in %.2f s; onsets", r.music_ms / 1000.0, r.wall_s);
    for (double o : onsets) std::printf(" %.4f", o);
    std::printf("\n");
}

TEST_F(OfflineExport, TheSamePlayGivesTheSameFileTwice)
{
    // Rendered offline nothing follows the wall clock: two exports of one play are the same
    // bytes, however busy the machine was during each.
    constexpr short kTempo = 120;
    ScoreBuilder score(1, 2);
    score.d->tempo = kTempo;
    score.clef(1, 1, 1);
    score.time(1, 1, 4, 4);
    for (short y : {32, 29, 26, 24}) score.note(1, 1, y, 4);
    for (short y : {20, 17}) score.note(2, 1, y, 3);
    std::vector<std::vector<char>> files;
    std::vector<int64_t> ends;
    // The program's first export too: a synthesizer made afresh starts its blocks afresh, and
    // each drive starts on a whole millisecond of the MIDI clock, whatever its microseconds.
    for (const char* name : {"/first.wav", "/second.wav", "/third.wav"}) {
        const OfflineExportResult r = export_offline(folder + name, kTempo);
        ASSERT_EQ(r.error, "") << name;
        std::ifstream in(folder + name, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ends.push_back(r.play_end_ms);
    }
    EXPECT_GT(files[0].size(), 44u + 4u * 44100u);
    for (size_t k = 1; k < files.size(); k++) {
        EXPECT_EQ(ends[0], ends[k]) << "export " << k << ": the play ends at the same millisecond";
        ASSERT_EQ(files[0].size(), files[k].size()) << "export " << k;
        size_t first_difference = 0;
        while (first_difference < files[0].size() && files[0][first_difference] == files[k][first_difference])
            first_difference++;
        EXPECT_EQ(first_difference, files[0].size()) << "export " << k << " differs from byte " << first_difference;
    }
}

// A real-time play gives the instruments' set-up time to reach the synthesizer before the first
// note; an export, whose clock moves only with what it renders, starts at once: waiting there
// only added a fixed time to every export.
TEST_F(OfflineExport, AnExportStartsThePlayWithoutTheSetUpWaitOfARealTimePlay)
{
    constexpr short kTempo = 240;
    struct Way {
        const char* name;
        OfflineExportResult (*play)(const std::string&, short, PcmFormat);
        int64_t least_ms, most_ms;
    };
    const Way ways[] = {
        {"offline export", export_offline, 0, 0},
        {"real-time capture",
         [](const std::string& wav, short tempo, PcmFormat) { return capture_real_time(wav, tempo); }, 750, 800},
    };
    for (const Way& w : ways) {
        ScoreBuilder score(1, 1);
        score.d->tempo = kTempo;
        score.clef(1, 1, 1);
        score.time(1, 1, 4, 4);
        score.note(1, 1, 32, 1);
        const OfflineExportResult r = w.play(folder + "/start.wav", kTempo, {44100, 2, 16});
        ASSERT_EQ(r.error, "") << w.name;
        EXPECT_GE(r.start_waited_ms, w.least_ms) << w.name;
        EXPECT_LE(r.start_waited_ms, w.most_ms) << w.name;
    }
}
