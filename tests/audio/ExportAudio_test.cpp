// The export's decisions: the file name, the gains (saturating, linked by the dialog), the
// meters, the file format of the dialog's popups, and the recording callback's work on a block.
#include "audio/ExportAudio.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ExportAudio, WavExtensionIsAddedUnlessTheNameHasIt)
{
    struct Case {
        const char* chosen;
        const char* path;
    };
    const Case cases[] = {
        {"/d/air.WAV", "/d/air.WAV"},
        {"/d/air.wav", "/d/air.wav"},
        {"/d/air", "/d/air.wav"},
        {"/d/air.Wav", "/d/air.Wav.wav"},
        {"/d/x.wav/air", "/d/x.wav/air.wav"},  // a folder's name does not count
        {"/d/air.wav.bak", "/d/air.wav.bak.wav"},
        {"C:\\x.wav\\air", "C:\\x.wav\\air.wav"},
        {".wav", ".wav.wav"},
    };
    for (const Case& c : cases) EXPECT_EQ(wav_file_path(c.chosen), c.path) << c.chosen;
}

TEST(ExportAudio, GainsScaleTruncateAndSaturate)
{
    struct Case {
        int32_t sample, percent, s16, s8;
    };
    const Case cases[] = {
        {1000, 100, 1000, 1000 - 0}, {1000, 50, 500, 0},       {-1001, 50, -500, 0},
        {30000, 200, 32767, 0},      {-30000, 200, -32768, 0}, {32767, 0, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(gained_16(c.sample, c.percent), c.s16) << c.sample << " " << c.percent;
    struct Case8 {
        int32_t u, percent, out;
    };
    const Case8 bytes[] = {{128, 300, 128}, {200, 50, 164}, {56, 50, 92},
                           {250, 200, 255}, {10, 200, 0},   {129, 50, 128}};
    for (const Case8& c : bytes) EXPECT_EQ(gained_8(c.u, c.percent), c.out) << c.u << " " << c.percent;
}

TEST(ExportAudio, TheCallbackScalesMeasuresAndWritesOnce)
{
    AudioExport e;
    e.recording = PcmFormat{44100, 2, 16};
    e.gain_left = 50;
    e.gain_right = 200;
    short block[4] = {32767, 20000, -32768, -100};
    EXPECT_EQ(AudioExport::record(&e, block, 8), 8);
    EXPECT_EQ(block[0], 16383);
    EXPECT_EQ(block[1], 32767);  // saturated, not wrapped
    EXPECT_EQ(block[2], -16384);
    EXPECT_EQ(block[3], -200);
    // The meters read the scaled samples: the gain counts once.
    EXPECT_EQ(e.peak_left.load(), 16384);
    EXPECT_EQ(e.peak_right.load(), 32767);
    EXPECT_EQ(meter_value(e.peak_right.load()), 99);
    EXPECT_EQ(meter_value(e.peak_left.load()), 50);
    EXPECT_EQ(e.bytes_recorded.load(), 0);  // no file yet

    AudioExport mono;
    mono.recording = PcmFormat{22050, 1, 8};
    short bytes[1];
    unsigned char* u = reinterpret_cast<unsigned char*>(bytes);
    u[0] = 128;
    u[1] = 0;
    AudioExport::record(&mono, bytes, 2);
    EXPECT_EQ(u[0], 128);
    EXPECT_EQ(mono.peak_left.load(), 32767);  // -32768 held to the meters' range
    EXPECT_EQ(mono.peak_right.load(), mono.peak_left.load());
}

// The meters' peaks of a block: the largest magnitude on each channel (left the even samples of
// a stereo block), 8-bit samples scaled to the 16-bit range, -32,768 held to 32,767; a mono
// block's peak on both.
TEST(ExportAudio, ThePeaksAreEachChannelsLargestMagnitude)
{
    struct Case {
        const char* what;
        PcmFormat format;
        std::vector<int32_t> samples;
        int32_t left, right;
    };
    const Case cases[] = {
        {"16-bit stereo", {44100, 2, 16}, {100, -200, -32768, 5, 7}, 32767, 200},
        {"16-bit stereo, the right louder", {44100, 2, 16}, {-3, 4, 2, -32767}, 3, 32767},
        {"16-bit mono", {22050, 1, 16}, {-300, 250}, 300, 300},
        {"8-bit stereo", {11025, 2, 8}, {0, 255, 130}, 32767, 32512},
        {"8-bit mono", {11025, 1, 8}, {120, 128}, 2048, 2048},
        {"silence", {44100, 2, 16}, {0, 0, 0, 0}, 0, 0},
        {"an empty block", {44100, 2, 16}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes;
        for (int32_t v : c.samples) {
            bytes.push_back(static_cast<unsigned char>(v & 0xFF));
            if (c.format.bits == 16) bytes.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
        }
        int32_t left = -1, right = -1;
        measure_peaks(bytes.data(), static_cast<int32_t>(bytes.size()), c.format, &left, &right);
        EXPECT_EQ(left, c.left) << c.what;
        EXPECT_EQ(right, c.right) << c.what;
    }
}

// A file that stops short says why: a piece too long for a WAV file, or the disk.
TEST(ExportAudio, TheBoxSaysWhyTheFileStoppedShort)
{
    const struct {
        bool full;
        const char* says;
    } cases[] = {{true, "trop long pour un fichier WAV"}, {false, "disque plein"}};
    for (const auto& c : cases) {
        const WriteFailure text = write_failure_text(c.full);
        EXPECT_NE(std::string(text.what).find(c.says), std::string::npos) << text.what;
        EXPECT_NE(std::string(text.then).find("supprim"), std::string::npos) << text.then;
    }
}

TEST(ExportAudio, FileFormatFromThePopups)
{
    struct Case {
        short rate, channels, bits;
        PcmFormat f;
    };
    const Case cases[] = {
        {3, 2, 2, {44100, 2, 16}}, {1, 1, 1, {11025, 1, 8}}, {2, 1, 2, {22050, 1, 16}}, {0, 0, 0, {44100, 2, 16}}};
    for (const Case& c : cases) {
        PcmFormat f = export_file_format(c.rate, c.channels, c.bits);
        EXPECT_EQ(f.rate, c.f.rate);
        EXPECT_EQ(f.channels, c.f.channels);
        EXPECT_EQ(f.bits, c.f.bits);
    }
}

// The meters keep the frame timer while the score plays or the file is written, and after the
// listening stops until what they measure and what they show are both at their zero.
TEST(ExportAudio, TheMetersMoveUntilTheyHaveFallenBack)
{
    auto with = [](void (*set)(MeterLevels&)) {
        MeterLevels m;
        set(m);
        return m;
    };
    struct Case {
        const char* what;
        MeterLevels levels;
        bool moving;
    };
    const Case cases[] = {
        {"silence, the meters at zero", with([](MeterLevels&) {}), false},
        {"the score plays, nothing heard yet", with([](MeterLevels& m) { m.playing = true; }), true},
        {"the file is written", with([](MeterLevels& m) { m.exporting = true; }), true},
        {"stopped, the left meter still lit", with([](MeterLevels& m) { m.shown_left = 40; }), true},
        {"stopped, the right meter still lit", with([](MeterLevels& m) { m.shown_right = 1; }), true},
        {"stopped, the reverb still heard", with([](MeterLevels& m) { m.peak_right = 2000; }), true},
        {"stopped, the last left peak not yet shown", with([](MeterLevels& m) { m.peak_left = 32767; }), true},
        // A level below one percent of full scale (the synthesizer's dither) shows as zero.
        {"only noise under the meters' first step", with([](MeterLevels& m) { m.peak_left = m.peak_right = 300; }),
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(meters_moving(c.levels), c.moving) << c.what;
}

}  // namespace

TEST(ExportAudio, ClosingTheDialogStopsOnlyThePlayItStarted)
{
    const struct {
        bool exporting, listening_started_here;
        LeavingPlay expected;
    } cases[] = {
        {true, false, LeavingPlay::FinishExport},
        {true, true, LeavingPlay::FinishExport},
        {false, true, LeavingPlay::StopListening},
        {false, false, LeavingPlay::LeaveAlone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(leaving_play(c.exporting, c.listening_started_here), c.expected)
            << c.exporting << " " << c.listening_started_here;
}

// What the dialog's listening changed on the live synthesizer is given back: each channel whose
// instrument is no longer the one it had, its bank (a MIDI one) and its program; nothing for the
// channels that kept theirs or that are not known.
TEST(ExportAudio, TheInstrumentsTheListeningChangedAreGivenBack)
{
    struct Case {
        const char* what;
        std::vector<std::pair<size_t, ChannelPreset>> before, now;  // channels other than the defaults
        std::vector<uint32_t> given_back;
    };
    const ChannelPreset piano{0, 0}, trombone{0, 57}, kit{128, 0}, varied{8, 57};
    const Case cases[] = {
        {"nothing changed", {{0, trombone}}, {{0, trombone}}, {}},
        {"the soloist's trombone set back to the score's piano",
         {{0, trombone}, {1, trombone}},
         {},
         {0x0000B0, 0x0020B0, 0x0039C0, 0x0000B1, 0x0020B1, 0x0039C1}},
        {"a bank of its own", {{3, varied}}, {{3, trombone}}, {0x0800B3, 0x0020B3, 0x0039C3}},
        {"a drum kit's bank is the synthesizer's, not a MIDI one", {{9, kit}}, {{9, {128, 25}}}, {0x00C9}},
        {"unknown before", {{5, {-1, -1}}}, {}, {}},
        {"unknown now", {}, {{5, {-1, -1}}}, {}},
    };
    for (const Case& c : cases) {
        ChannelPresets before, now;
        before.fill(piano);
        now.fill(piano);
        for (const auto& [ch, p] : c.before) before[ch] = p;
        for (const auto& [ch, p] : c.now) now[ch] = p;
        EXPECT_EQ(presets_given_back(before, now), c.given_back) << c.what;
    }
}
