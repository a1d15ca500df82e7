// The loopback's input stage: the synthesizer's samples raised by the input gain pass
// unchanged while they stay below the ceiling; a frame that would pass it turns both channels
// down together just enough, never to full scale, and the level comes back over the release.
#include "audio/SynthLoopback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr float kGain = 10.0f;
constexpr int32_t kRate = 44100;
const int16_t kCeiling = static_cast<int16_t>(std::lrint(InputLimiter::kCeiling * 32768.0f));

// `frames` frames of a square wave of `amplitude` (the synthesizer's scale), left and right
// scaled by `left` and `right`.
std::vector<float> square(int32_t frames, float amplitude, float left = 1.0f, float right = 1.0f)
{
    std::vector<float> s(static_cast<size_t>(frames) * 2);
    for (int32_t i = 0; i < frames; i++) {
        const float v = (i / 50) % 2 ? amplitude : -amplitude;
        s[2 * static_cast<size_t>(i)] = v * left;
        s[2 * static_cast<size_t>(i) + 1] = v * right;
    }
    return s;
}

std::vector<int16_t> through(InputLimiter& limiter, const std::vector<float>& in)
{
    std::vector<int16_t> out(in.size());
    limiter.process(in.data(), out.data(), static_cast<int32_t>(in.size() / 2));
    return out;
}

int peak(const std::vector<int16_t>& s)
{
    int p = 0;
    for (int16_t v : s) p = std::max(p, std::abs(static_cast<int>(v)));
    return p;
}

TEST(InputLimiter, QuietSoundPassesRaisedByTheGainAndLoudSoundStopsBelowFullScale)
{
    struct Case {
        float amplitude;  // the synthesizer's peak
        int expected_peak;
        float level_after;  // the level at the end of one second of it
    };
    const Case cases[] = {
        {0.0f, 0, 1.0f},
        {0.001f, 328, 1.0f},  // -60 dBFS, a quiet melody raised by 20 dB
        {0.05f, 16384, 1.0f},  // half scale once raised
        {0.089f, 29164, 1.0f},  // just under the ceiling
        {0.2f, kCeiling, 0.891f / 2.0f},  // twice full scale: held at the ceiling
        {3.0f, kCeiling, 0.891f / 30.0f},  // far above
    };
    for (const Case& c : cases) {
        InputLimiter limiter(kGain, kRate);
        const std::vector<int16_t> out = through(limiter, square(kRate, c.amplitude));
        EXPECT_EQ(peak(out), c.expected_peak) << c.amplitude;
        EXPECT_LT(peak(out), 32767) << c.amplitude;
        EXPECT_NEAR(limiter.current_level(), c.level_after, 1e-4) << c.amplitude;
    }
}

TEST(InputLimiter, BothChannelsGoDownTogetherAndComeBackOverTheRelease)
{
    InputLimiter limiter(kGain, kRate);
    // A loud left and a quiet right: the right is turned down as much, the image kept.
    const std::vector<int16_t> loud = through(limiter, square(100, 0.4f, 1.0f, 0.1f));
    EXPECT_EQ(loud[0], -kCeiling);
    EXPECT_NEAR(loud[1], -kCeiling / 10, 1);
    // Quiet sound afterwards: back up by about two thirds after the release time, all the way
    // after a few of them, and never above what the gain alone gives.
    const int32_t release = static_cast<int32_t>(InputLimiter::kReleaseSeconds * kRate);
    through(limiter, square(release, 0.01f));
    const float part = (limiter.current_level() - 0.891f / 4) / (1 - 0.891f / 4);
    EXPECT_NEAR(part, 1 - std::exp(-1.0f), 0.01);
    const std::vector<int16_t> later = through(limiter, square(5 * release, 0.01f));
    EXPECT_GT(limiter.current_level(), 0.99f);
    EXPECT_LE(peak(later), 3277);
    // A new recording starts at the full level.
    through(limiter, square(100, 1.0f));
    limiter.reset();
    EXPECT_EQ(peak(through(limiter, square(100, 0.01f))), 3277);
}

}  // namespace
