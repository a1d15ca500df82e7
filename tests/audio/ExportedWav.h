#pragma once
// What sox reads in a WAV file the offline export wrote from a play of `music_s` seconds.

#include "OfflineExport.h"
#include "support/CommandOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// 44.1 kHz, stereo, 16 bits; as long as the music rendered, to within one buffer of the
// recording; the play ended on the pump's first pass after the music, and the one-second tail
// right after it.
inline void expect_wav_holds_play(const std::string& wav, const OfflineExportResult& r, double music_s)
{
    EXPECT_EQ(run("soxi -r '" + wav + "'"), "44100\n");
    EXPECT_EQ(run("soxi -c '" + wav + "'"), "2\n");
    EXPECT_EQ(run("soxi -b '" + wav + "'"), "16\n");
    double seconds = 0;
    ASSERT_EQ(std::sscanf(run("soxi -D '" + wav + "'").c_str(), "%lf", &seconds), 1);
    const double buffer_s = r.buffer_bytes / 4.0 / 44100;
    EXPECT_NEAR(seconds, r.music_ms / 1000.0, buffer_s) << "what was rendered is in the file";
    const double played = r.play_end_ms / 1000.0;
    EXPECT_GE(played, music_s) << "the whole music";
    EXPECT_LT(played, music_s + 0.05) << "and no more than the play's end";
    EXPECT_EQ(r.music_ms, r.play_end_ms + 1000) << "the one-second tail right after it";
}
