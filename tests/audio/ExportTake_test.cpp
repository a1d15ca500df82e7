/*
 * Checks the two halves of an export's level handling. A take gathers float stereo frames over
 * several adds and tracks their peak; the scale derived from that peak is then applied as the
 * frames are replayed in 16-bit blocks. The rounding and clamping are also checked alone, on fixed
 * values.
 */
#include "audio/ExportTake.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

TEST(ExportTake, ATakeIsWrittenWithItsLoudestSampleJustUnderFullScale)
{
    struct Case {
        const char* what;
        std::vector<float> samples;  // interleaved stereo
        int16_t loudest;  // the largest magnitude written
    };
    const int16_t ceiling = static_cast<int16_t>(std::lrint(kExportPeak * 32768.0f));
    const Case cases[] = {
        {"a lone melody far under full scale", {0.01f, -0.005f, 0.02f, 0.0f}, ceiling},
        {"a dense arrangement over full scale", {1.8f, -2.4f, 0.3f, 0.6f}, ceiling},
        {"a take already at the level", {kExportPeak, 0.1f}, ceiling},
        {"silence", {0.0f, 0.0f, 0.0f, 0.0f}, 0},
    };
    for (const Case& c : cases) {
        ExportTake take;
        ASSERT_TRUE(take.ok());
        // Two adds, as the renders of an export come.
        take.add(c.samples.data(), 1);
        // The first add took one frame, so this takes the rest; for the two-sample case that is 2
        // / 2 - 1 = 0 frames, an empty add.
        take.add(c.samples.data() + 2, static_cast<int32_t>(c.samples.size() / 2) - 1);
        EXPECT_EQ(take.frames(), static_cast<int64_t>(c.samples.size() / 2)) << c.what;
        std::vector<int16_t> written;
        ASSERT_TRUE(take.replay(normalising_scale(take.peak()), 1, [&](unsigned char* bytes, int32_t count) {
            EXPECT_EQ(count, 4) << "one frame a block";
            const size_t at = written.size();
            written.resize(at + count / 2);
            std::memcpy(written.data() + at, bytes, count);
        })) << c.what;
        ASSERT_EQ(written.size(), c.samples.size()) << c.what;
        int16_t loudest = 0;
        for (size_t i = 0; i < written.size(); i++) {
            loudest = std::max<int16_t>(loudest, static_cast<int16_t>(std::abs(written[i])));
            // Every sample keeps its share of the loudest: one level for the whole take.
            if (take.peak() > 0) {
                // With a peak of 2.4, the sample 1.8 must come out at 0.75 of the ceiling. The
                // tolerance of 1 absorbs rounding in both the ceiling and the sample.
                EXPECT_NEAR(written[i], c.samples[i] / take.peak() * ceiling, 1.0) << c.what << " sample " << i;
            }
        }
        EXPECT_EQ(loudest, c.loudest) << c.what;
        EXPECT_LT(loudest, 32767) << c.what << ": nothing at full scale";
    }
}

TEST(ExportTake, ScaledSamplesAreRoundedAndHeldToSixteenBits)
{
    const float in[] = {0.5f, -0.5f, 2.0f, -2.0f, 0.0f, 3.0f / 65536.0f};
    int16_t out[6];
    scaled_to_16(in, out, 6, 1.0f);
    // 2.0 would scale to 65536 and is held at 32767; 3 / 65536 scales to 1.5 and gives 2, where
    // truncation would give 1.
    const int16_t expected[] = {16384, -16384, 32767, -32768, 0, 2};
    for (int i = 0; i < 6; i++) EXPECT_EQ(out[i], expected[i]) << i;
    // Silence has no peak to divide by, so its scale is 1.
    EXPECT_FLOAT_EQ(normalising_scale(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(normalising_scale(kExportPeak / 4), 4.0f);
}

}  // namespace
