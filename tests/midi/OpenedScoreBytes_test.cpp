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
    {"5432gone_redfarn.mid", {73834, 0xf1e43382616172daull}},
    {"be_sharp_bw_redfarn.mid", {218750, 0xba90a254eaa361e4ull}},
    {"boogi_marabi_redfarn.mid", {187910, 0x89d3b10ff183cd90ull}},
    {"busy_schedule.mid", {186707, 0xf855f30b7f3dda8bull}},
    {"careless_perc_redfarn.mid", {117856, 0x437669e4251e7a7dull}},
    {"chemistry_lab.mid", {149325, 0x5180cbfd6367ffc6ull}},
    {"chuggachugga.mid", {110645, 0xc9990e01c55c17cfull}},
    {"city_blues_redfarn.mid", {117544, 0x82c7de3fed421ed3ull}},
    {"coconut_run2.mid", {74396, 0x1bcb084122619d8dull}},
    {"flying_scotsman.mid", {145410, 0x4d8c9a1d240025c0ull}},
    {"harp_harmony.mid", {127107, 0x3134489be7483c1aull}},
    {"keep_on_rolling.mid", {347299, 0x22d4f401fdd47b55ull}},
    {"linns_basket.mid", {348131, 0xb240adceafd39beeull}},
    {"midnight_snow_run.mid", {166081, 0x7f9445b895031e62ull}},
    {"mighty_giant_run.mid", {160190, 0xedb1ddbb776c832full}},
    {"modern_motion.mid", {223290, 0x30a8a28efd6d515cull}},
    {"moo_redfarn.mid", {183122, 0x2361b739a22b6c70ull}},
    {"mosey_along_redfarn.mid", {125725, 0xb4b1935d43561f40ull}},
    {"music000.mid", {1413196, 0x0425089f5089cf29ull}},
    {"music001.mid", {1686417, 0x0eecf0347b49fbabull}},
    {"music002.mid", {1533966, 0x2927f430c8dc5bd4ull}},
    {"music003.mid", {1077876, 0x6837a3221bfadac6ull}},
    {"music004.mid", {779672, 0x139c9a2e0335b584ull}},
    {"music005.mid", {1152787, 0xea9840ccfe7a0e91ull}},
    {"music006.mid", {661387, 0xeb0701ff8d70981full}},
    {"music007.mid", {1499441, 0x1d3f7fd4a1ef5065ull}},
    {"music008.mid", {959213, 0x39919c88947126e0ull}},
    {"music009.mid", {1625263, 0xc461b34637277028ull}},
    {"no_work_song_redfarn.mid", {211377, 0x3787fea322c0aff6ull}},
    {"relax_song.mid", {248488, 0xf9c75d21a5325d49ull}},
    {"run_for_your_life.mid", {263999, 0x737f154d46d1d690ull}},
    {"say_what_redfarn.mid", {138268, 0x4a89b57068176c94ull}},
    {"sixteenths-40000", {7358237, 0x4fc1897f87d625efull}},
    {"sixteenths-5000", {603472, 0x6865c423e10e138eull}},
    {"slow_neasy_redfarn.mid", {102361, 0xa1e83edab9ea39b1ull}},
    {"the_fast_route.mid", {215577, 0x9add90bd38dda45bull}},
    {"the_hobo_redfarn.mid", {167106, 0xd3c892ea0eca51b5ull}},
    {"train_filled_with_cash.mid", {55606, 0x36243b43c5392bcbull}},
    {"ttsong_iii_imuh3.mid", {100264, 0x4760cbd97cdfd777ull}},
    {"ttsong_iv_imuh3.mid", {177175, 0x2741decda798b502ull}},
    {"tttheme2.mid", {235701, 0x27cb7616f4b9a1f8ull}},
    {"ultimate_run.mid", {72302, 0x79ffb008de05e226ull}},
    {"wood_whistles.mid", {126410, 0xdbf8bf2df666d319ull}},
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
