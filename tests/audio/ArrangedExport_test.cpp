// A composition arranged with a style and chords, exported to WAV without a display through the
// synthesizer's loopback: the file lasts as long as the music and its tail, the melody and the
// accompaniment sound at their times, the export equals what a real-time capture of the same
// play records, and it keeps the play's level: a dense arrangement and every shipped score stay
// below full scale.
#include "ArrangedComposition.h"
#include "ExportedWav.h"
#include "support/TestPaths.h"

#include "score/DocumentFileSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "support/CommandOutput.h"

namespace {

class ArrangedExport : public ArrangedComposition {};

}  // namespace

TEST_F(ArrangedExport, TheAccompanimentAndTheMelodySoundAtTheirTimesForTheMusicAndItsTail)
{
    ASSERT_FALSE(run("command -v soxi").empty()) << "sox is needed";
    // The composition without its melody first: what the accompaniment alone sounds like.
    ASSERT_NO_FATAL_FAILURE(arrange(false));
    const std::vector<double> accents = accompaniment_onsets(kAccent);
    ASSERT_GE(accents.size(), 4u) << "the style plays in the tracks";
    const std::string alone = folder + "/accompaniment.wav";
    ASSERT_EQ(export_offline(alone, kTempo).error, "");
    delete view;
    view = nullptr;
    score.reset();

    ASSERT_NO_FATAL_FAILURE(arrange());
    EXPECT_EQ(accompaniment_onsets(kAccent), accents) << "the melody changes nothing in the arrangement";
    const std::string wav = folder + "/arranged.wav";
    const OfflineExportResult r = export_offline(wav, kTempo);
    ASSERT_EQ(r.error, "");
    std::filesystem::copy_file(wav, std::string(test_output_dir()) + "/arranged_export.wav",
                               std::filesystem::copy_options::overwrite_existing);

    // sox reads it; it holds the four measures (8 s), the play's end and the one-second tail.
    ASSERT_NO_FATAL_FAILURE(expect_wav_holds_play(wav, r, kMeasures * 4 * 60.0 / kTempo));

    // The accompaniment's first accented notes: a sound starts within 10 ms of each of them.
    const std::vector<float> all = left_channel(wav), accompaniment = left_channel(alone);
    ASSERT_EQ(all.size(), accompaniment.size());
    std::printf("accented notes at / heard at:");
    for (size_t k = 0; k < 4; k++) {
        const double onset = onset_near(accompaniment, kSampleRate, accents[k]);
        EXPECT_NEAR(onset, accents[k], 0.010) << "accented note " << k;
        std::printf(" %.4f/%.4f", accents[k], onset);
    }
    std::printf("\nmelody notes heard at:");
    // The melody is what the whole has more than the accompaniment (the same play renders the
    // same samples): its first notes start within 10 ms of their times, each at its pitch.
    std::vector<float> melody(all.size());
    for (size_t i = 0; i < all.size(); i++) melody[i] = all[i] - accompaniment[i];
    for (size_t k = 0; k < std::size(kMelodyHz); k++) {
        const double at = k * 60.0 / kTempo, onset = onset_near(melody, kSampleRate, at);
        EXPECT_NEAR(onset, at, 0.010) << "melody note " << k;
        std::printf(" %.4f", onset);
        const size_t body = static_cast<size_t>((onset + 0.01) * kSampleRate),
                     span = static_cast<size_t>(0.1 * kSampleRate);
        const double own = power_at(melody, body, span, kMelodyHz[k], kSampleRate);
        for (size_t j = 0; j < std::size(kMelodyHz); j++)
            if (j != k) {
                EXPECT_GT(own, power_at(melody, body, span, kMelodyHz[j], kSampleRate))
                    << "note " << k << " against " << j;
            }
    }
    std::printf("\n");
}

TEST_F(ArrangedExport, TheExportEqualsARealTimeCaptureOfTheSamePlay)
{
    ASSERT_NO_FATAL_FAILURE(arrange());
    const std::string offline = folder + "/offline.wav", live = folder + "/live.wav";
    // The capture first, from a silent synthesizer (the export silences what rings before it).
    const OfflineExportResult l = capture_real_time(live, kTempo);
    ASSERT_EQ(l.error, "");
    const OfflineExportResult o = export_offline(offline, kTempo);
    ASSERT_EQ(o.error, "");
    const std::vector<float> a = left_channel(offline), b = left_channel(live);
    std::printf("offline: %.2f s of music in %.2f s; real time: %.2f s in %.2f s\n", a.size() / kSampleRate, o.wall_s,
                b.size() / kSampleRate, l.wall_s);

    // The real-time capture starts with its recording, near the play's first message. In real
    // time the scheduler's messages reach the synthesizer when the timer's thread gets to run, a
    // few milliseconds after they are due, tens on a machine whose cores are all busy, and
    // sound from the next block of 64 frames. The two are aligned on the notes: the capture's
    // head start is the median of the differences between their onsets. The tolerance, for a
    // shared machine: each note sounds where the export has it to 15 ms in the median and to
    // 100 ms at most, the levels of every 50 ms follow the same course (likeness above 0.9) and
    // the whole is as loud to 0.5 dB. That the export places every note at its own millisecond
    // is shown above, against the score.
    const auto first_sound = [](const std::vector<float>& s) {
        size_t i = 0;
        while (i < s.size() && std::fabs(s[i]) < 1e-3f) i++;
        return i;
    };
    const size_t fa = first_sound(a), fb = first_sound(b);
    ASSERT_LT(fa, a.size());
    ASSERT_LT(fb, b.size());
    // The play's preparation (a second at most, on a busy machine under the sanitizers) may be
    // recorded before it; or its first message reaches the synthesizer before the capture's
    // first frames are rendered, and the first note sounds from the capture's first block.
    const double rough = (double(fb) - double(fa)) / kSampleRate;
    EXPECT_GT(rough, -0.05) << "the capture starts at the play's first note at the latest";
    EXPECT_LT(rough, 1.0) << "and the play starts with it";
    const std::vector<double> accents = accompaniment_onsets(kAccent);
    std::vector<double> times(accents.begin(), accents.end());
    for (size_t k = 0; k < std::size(kMelodyHz); k++) times.push_back(k * 60.0 / kTempo);
    std::vector<double> differences;
    for (double t : times) {
        const double ta = onset_near(a, kSampleRate, t), tb = onset_near(b, kSampleRate, t + rough);
        ASSERT_GE(ta, 0) << t;
        ASSERT_GE(tb, 0) << t;
        differences.push_back(tb - ta);
    }
    std::vector<double> sorted = differences;
    std::sort(sorted.begin(), sorted.end());
    const double lead = sorted[sorted.size() / 2];  // the capture's head start
    std::vector<double> apart;
    for (size_t k = 0; k < times.size(); k++) {
        EXPECT_NEAR(differences[k], lead, 0.100) << "the note at " << times[k] << " s";
        apart.push_back(std::fabs(differences[k] - lead));
    }
    std::sort(apart.begin(), apart.end());
    const double median = apart[apart.size() / 2], worst = apart.back();
    EXPECT_LT(median, 0.015) << "the notes in the median";
    constexpr size_t kWindow = static_cast<size_t>(0.05 * kSampleRate);
    const auto rms = [&](const std::vector<float>& s, long from) {
        double e = 0;
        for (long i = std::max(0L, from); i < from + static_cast<long>(kWindow) && i < static_cast<long>(s.size()); i++)
            e += double(s[i]) * s[i];
        return std::sqrt(e / kWindow);
    };
    const long shift = std::lround(lead * kSampleRate);
    double ab = 0, aa = 0, bb = 0;
    for (long w = 0; w + static_cast<long>(kWindow) < static_cast<long>(a.size()); w += static_cast<long>(kWindow)) {
        const double x = rms(a, w), y = rms(b, w + shift);
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    const double likeness = ab / std::sqrt(aa * bb), db = 10 * std::log10(bb / aa);
    EXPECT_GT(likeness, 0.9) << "the levels follow the same course";
    EXPECT_NEAR(db, 0, 0.5) << "as loud";
    std::printf("%zu notes within %.1f ms of the export's, %.1f ms in the median; levels alike to %.4f, %.2f dB "
                "apart; head start %.1f ms\n",
                times.size(), worst * 1000, median * 1000, likeness, db, lead * 1000);
}

// The program keeps its MIDI layer, and the synthesizer on it, from one export to the next: every
// export of one play is the same file, sample for sample, the first after the start as the later
// ones, and the same as what a synthesizer just opened records. (The voices that a synthesizer
// used before would start their first block from the level they last had.)
TEST_F(ArrangedExport, EveryExportOfOnePlayInOneRunIsTheSameSampleForSample)
{
    ASSERT_NO_FATAL_FAILURE(arrange());
    std::vector<std::vector<float>> exports;
    {
        CMidi kept;  // the program's layer, open through every export below
        for (const char* name : {"/first.wav", "/second.wav", "/third.wav"}) {
            ASSERT_EQ(export_offline_through(kept, folder + name, kTempo).error, "") << name;
            exports.push_back(left_channel(folder + name));
        }
    }
    ASSERT_EQ(export_offline(folder + "/fresh.wav", kTempo).error, "");
    exports.push_back(left_channel(folder + "/fresh.wav"));
    const char* names[] = {"the first export", "the second", "the third", "a fresh synthesizer's"};
    ASSERT_GT(exports[0].size(), static_cast<size_t>(8 * kSampleRate)) << "the music and its tail";
    for (size_t k = 1; k < exports.size(); k++) {
        ASSERT_EQ(exports[k].size(), exports[0].size()) << names[k];
        size_t differing = 0, first = exports[0].size();
        for (size_t i = 0; i < exports[0].size(); i++)
            if (exports[k][i] != exports[0][i]) {
                differing++;
                first = std::min(first, i);
            }
        EXPECT_EQ(differing, 0u) << names[k] << " against " << names[0] << ": first at " << first / kSampleRate << " s";
    }
}

// The loudest sample and the RMS level (dBFS) that sox finds in a file, and the samples of its
// left channel at full scale.
struct SoxLevels {
    double peak_db = 0, rms_db = 0;
    size_t at_full_scale = 0;
    std::string stats;
};

SoxLevels sox_levels(const std::string& wav)
{
    SoxLevels l;
    l.stats = run("sox '" + wav + "' -n stats 2>&1");
    const auto value = [&](const char* field) {
        const size_t at = l.stats.find(field);
        double v = 1;
        if (at != std::string::npos) std::sscanf(l.stats.c_str() + at + std::strlen(field), "%lf", &v);
        return v;
    };
    l.peak_db = value("Pk lev dB");
    l.rms_db = value("RMS lev dB");
    for (float v : left_channel(wav)) l.at_full_scale += std::fabs(v) >= 32767.0f / 32768.0f;
    return l;
}

// The file is as loud as the play: the synthesizer's samples unchanged, so a dense arrangement
// sounds with its dynamics and below full scale, without a limiter or a normaliser in between.
TEST_F(ArrangedExport, ADenseArrangementIsExportedAtThePlaysLevelBelowFullScale)
{
    ASSERT_FALSE(run("command -v sox").empty()) << "sox is needed";
    // Sixteen instruments at once, with the melody.
    ASSERT_NO_FATAL_FAILURE(arrange());
    const std::string wav = folder + "/dense.wav";
    ASSERT_EQ(export_offline(wav, kTempo).error, "");
    const SoxLevels l = sox_levels(wav);
    std::printf("dense arrangement: peak %.2f dBFS, RMS %.2f dBFS\n", l.peak_db, l.rms_db);
    EXPECT_EQ(l.at_full_scale, 0u) << l.stats;
    EXPECT_LT(l.peak_db, -3.0) << "room left below full scale\n" << l.stats;
    EXPECT_GT(l.peak_db, -12.0) << "and heard well\n" << l.stats;

    // The melody alone on a staff of its own: quieter, as it is in the play.
    delete view;
    view = nullptr;
    score.reset();
    ScoreBuilder melody(1, kMeasures);
    melody.d->tempo = kTempo;
    melody.d->sub_doc[melody.d->cur_sub_doc].tempo = kTempo;
    melody.clef(1, 1, 1);
    melody.time(1, 1, 4, 4);
    for (short m = 1; m <= kMeasures; m++)
        for (short y : kMelody) melody.note(m, 1, y, 3);
    const std::string lone = folder + "/melody.wav";
    ASSERT_EQ(export_offline(lone, kTempo).error, "");
    const SoxLevels m = sox_levels(lone);
    std::printf("lone melody: peak %.2f dBFS, RMS %.2f dBFS\n", m.peak_db, m.rms_db);
    EXPECT_LT(m.peak_db, l.peak_db) << m.stats;
    EXPECT_GT(m.peak_db, -30.0) << "heard\n" << m.stats;
}

// Every score of the shipped library, exported as the program plays it, keeps below full scale
// at the play's level.
TEST_F(ArrangedExport, EveryShippedScoreIsExportedBelowFullScale)
{
    ASSERT_FALSE(run("command -v sox").empty()) << "sox is needed";
    const std::string library = std::string(build_data_dir()) + "/Biblioth\xC3\xA8que d'origine";
    std::vector<std::string> scores;
    for (const auto& entry : std::filesystem::directory_iterator(library))
        if (entry.path().extension() == ".bcc") scores.push_back(entry.path().string());
    std::sort(scores.begin(), scores.end());
    ASSERT_GE(scores.size(), 13u);
    for (const std::string& path : scores) {
        const std::string name = std::filesystem::path(path).stem().string();
        Document* d = load_from(path);
        ASSERT_NE(d, nullptr) << name;
        doc = d;
        const std::string wav = folder + "/shipped.wav";
        const OfflineExportResult r = export_offline(wav, d->tempo);
        free_loaded(d);
        ASSERT_EQ(r.error, "") << name;
        const SoxLevels l = sox_levels(wav);
        std::printf("%s: %.1f s, peak %.2f dBFS, RMS %.2f dBFS\n", name.c_str(), r.music_ms / 1000.0, l.peak_db,
                    l.rms_db);
        EXPECT_GT(r.play_end_ms, 5000) << name << ": the score plays";
        EXPECT_EQ(l.at_full_scale, 0u) << name;
        EXPECT_LT(l.peak_db, -3.0) << name << "\n" << l.stats;
    }
}
