// What opening a MIDI file makes, saved, is held to the bytes it had when the table below was
// written: the opening's speed work must leave every measure, rest and note where it was. A
// change made on purpose to what an opened file becomes rewrites the table from the values
// the failures print.
#include "midi/MidiComposition.h"
#include "support/FileBytes.h"
#include "support/RealMidiFolders.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "OpeningMidiScore.h"
#include "SmfBuilder.h"
#include "platform/TempFolder.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/DocumentWriter.h"
#include "score/MusicGlobals.h"
#include "score/Records.h"
#include "framework/ProgramFiles.h"
#include "support/ProgramGlobals.h"

namespace {

// One track on channel 1 of `notes` sixteenths climbing by fourths: a long part that goes on
// over staves of its own.
Bytes sixteenths(int notes)
{
    SmfTrack t;
    for (int i = 0; i < notes; i++) t.on(0, 0, 48 + (i * 5) % 36, 90).off(120, 0, 48 + (i * 5) % 36);
    return smf(1, 480, {t.end()});
}

// The saved score's size and hash for each file, by name.
struct Recorded {
    size_t size;
    uint64_t hash;
};
const std::map<std::string, Recorded> kRecorded = {
    {"5432gone_redfarn.mid", {73834, 0xec015ea01940009eull}},
    {"be_sharp_bw_redfarn.mid", {218750, 0x143ca718897ab5f0ull}},
    {"boogi_marabi_redfarn.mid", {187682, 0xedf85d2ef3a0d9f5ull}},
    {"busy_schedule.mid", {186707, 0x07740f5819be3477ull}},
    {"careless_perc_redfarn.mid", {117820, 0x2c1b67cc48b40fc7ull}},
    {"chemistry_lab.mid", {149325, 0x6af98db8d8349522ull}},
    {"chuggachugga.mid", {110214, 0x0bd8ac9570db8043ull}},
    {"city_blues_redfarn.mid", {117540, 0x3ecb4f03507b1b71ull}},
    {"coconut_run2.mid", {74396, 0xeb64fef0dacaca79ull}},
    {"flying_scotsman.mid", {145410, 0x28ef8fd08259c39cull}},
    {"harp_harmony.mid", {127107, 0xc924beff92d5099aull}},
    {"keep_on_rolling.mid", {347303, 0x27c2efeb96fedfc5ull}},
    {"linns_basket.mid", {348131, 0xdcb442eaa9519c6aull}},
    {"midnight_snow_run.mid", {166081, 0xf5f6b8e8e69e2926ull}},
    {"mighty_giant_run.mid", {160190, 0xdbfd5b699cadbd7bull}},
    {"modern_motion.mid", {223518, 0x3bdca95346a67326ull}},
    {"moo_redfarn.mid", {183122, 0xc6bb5eaa3f95d270ull}},
    {"mosey_along_redfarn.mid", {125751, 0xa4cc8cc685327504ull}},
    {"music000.mid", {1412063, 0x5a6576e5938447d3ull}},
    {"music001.mid", {1685989, 0x729ed4f22e76ae5dull}},
    {"music002.mid", {1533966, 0x68fffc463762d1b0ull}},
    {"music003.mid", {1077586, 0xf438a4802ec36c84ull}},
    {"music004.mid", {779523, 0xa02ad281bdbe95c3ull}},
    {"music005.mid", {1152787, 0xef00dbd410c9aaedull}},
    {"music006.mid", {661508, 0x965d4e55b9ba85fdull}},
    {"music007.mid", {1499264, 0x22feb98c5a7e1822ull}},
    {"music008.mid", {959213, 0xffbd4b98c5e0bbd4ull}},
    {"music009.mid", {1625345, 0xc32c992990558bb6ull}},
    {"no_work_song_redfarn.mid", {211377, 0xbf330b48b5fc1682ull}},
    {"relax_song.mid", {248488, 0x9bfbac712de5e605ull}},
    {"run_for_your_life.mid", {263987, 0x8d0d4dc13a28f951ull}},
    {"say_what_redfarn.mid", {138332, 0xdff06e211f70b1f9ull}},
    {"sixteenths-40000", {7367920, 0xac8e992c584e9b9cull}},
    {"sixteenths-5000", {604680, 0xf9fbd5272802ce0full}},
    {"slow_neasy_redfarn.mid", {102218, 0x67ab5cbaeb96d271ull}},
    {"the_fast_route.mid", {215546, 0xb57da753f44f2f4aull}},
    {"the_hobo_redfarn.mid", {167108, 0x88dea27173231510ull}},
    {"train_filled_with_cash.mid", {55606, 0x5d1a2d9b4a9cd89full}},
    {"ttsong_iii_imuh3.mid", {100264, 0x510a613ea285eaabull}},
    {"ttsong_iv_imuh3.mid", {177175, 0xc110c6b500facbdeull}},
    {"tttheme2.mid", {236174, 0xec0ccaff242f23b4ull}},
    {"ultimate_run.mid", {72302, 0x9d3083e9db270f7aull}},
    {"wood_whistles.mid", {126410, 0xab5cdeca98841c95ull}},
};

class OpenedScoreBytes : public OpeningMidiScore {
protected:
    // Opens `path` as a score and saves it; the bytes written ("" when it does not open).
    std::string opened_and_saved(const std::string& path)
    {
        if (doc != before) destroy_document(doc);
        doc = before;
        if (load_midi_document(path.c_str()) != 1 || doc == before) return "";
        const std::string out = folder / "opened.bcc";
        doc->path->set(out.c_str());
        seed_measure_noise(7);
        if (!save_document(doc)) return "";
        std::ifstream in(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void expect_recorded(const std::string& name, const std::string& path)
    {
        SCOPED_TRACE(name);
        const std::string bytes = opened_and_saved(path);
        ASSERT_FALSE(bytes.empty());
        char now[96];
        std::snprintf(now, sizeof now, "{\"%s\", {%zu, 0x%016" PRIx64 "ull}},", name.c_str(), bytes.size(),
                      fnv1a(bytes));
        auto it = kRecorded.find(name);
        ASSERT_NE(it, kRecorded.end()) << now;
        EXPECT_EQ(it->second.size, bytes.size()) << now;
        EXPECT_EQ(it->second.hash, fnv1a(bytes)) << now;
    }
};

TEST_F(OpenedScoreBytes, LongSixteenthTracksSaveAsRecorded)
{
    for (int notes : {5000, 40000}) {
        const std::string name = "sixteenths-" + std::to_string(notes);
        write_bytes(folder / (name + ".mid"), sixteenths(notes));
        expect_recorded(name, folder / (name + ".mid"));
    }
}

TEST_F(OpenedScoreBytes, RealFilesSaveAsRecorded)
{
    const auto files = real_midi_files_present();
    ASSERT_GE(files.size(), 40u);
    for (const auto& file : files) expect_recorded(file.filename().string(), file.string());
}

}  // namespace
