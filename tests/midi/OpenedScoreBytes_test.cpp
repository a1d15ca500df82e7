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
    {"5432gone_redfarn.mid", {74567, 0x0415d92b65811460ull}},
    {"be_sharp_bw_redfarn.mid", {218750, 0xe1d0b1b0c18ff460ull}},
    {"boogi_marabi_redfarn.mid", {189820, 0xa4a772a7b1a7a3b8ull}},
    {"busy_schedule.mid", {187400, 0xa14fdeb0c805152eull}},
    {"careless_perc_redfarn.mid", {116642, 0x9b8c395b9e1eb0d6ull}},
    {"chemistry_lab.mid", {149343, 0xa847766c337dc5ebull}},
    {"chuggachugga.mid", {110281, 0xa71633683e92160eull}},
    {"city_blues_redfarn.mid", {119749, 0x1fc28b063fe3c013ull}},
    {"coconut_run2.mid", {74414, 0x956292087c3910d7ull}},
    {"flying_scotsman.mid", {145428, 0x77f78d4c92008dd4ull}},
    {"harp_harmony.mid", {127125, 0x21b1ab51ecbecb97ull}},
    {"keep_on_rolling.mid", {347321, 0x6fbc12f1f8e43421ull}},
    {"linns_basket.mid", {348149, 0x80899ba4e79b600eull}},
    {"midnight_snow_run.mid", {166099, 0x4a48cc76cf766f0dull}},
    {"mighty_giant_run.mid", {160208, 0xcb21f2a9182bb4f9ull}},
    {"modern_motion.mid", {223015, 0x2dd78f2a949ab91aull}},
    {"moo_redfarn.mid", {183141, 0xa1f3ffe14c159088ull}},
    {"mosey_along_redfarn.mid", {125769, 0xc1627ca996edf2f7ull}},
    {"music000.mid", {1412063, 0xa9b6df7a9732411full}},
    {"music001.mid", {1726142, 0xc69dbec3b1465c85ull}},
    {"music002.mid", {1533966, 0x4265bd0f9d4676bcull}},
    {"music003.mid", {1077146, 0xfe045009593a66b6ull}},
    {"music004.mid", {785163, 0xae4d2851dd7039e6ull}},
    {"music005.mid", {1152688, 0xb3917594d900edd6ull}},
    {"music006.mid", {661508, 0xa531b2264ac784a9ull}},
    {"music007.mid", {1499264, 0xb41cf2bab6c491feull}},
    {"music008.mid", {959213, 0xd94ed6bef2c52988ull}},
    {"music009.mid", {1625345, 0x71fff12a5d111efaull}},
    {"no_work_song_redfarn.mid", {211275, 0x9c5860df0bf8fa56ull}},
    {"relax_song.mid", {248506, 0x6d6fd99fa89d715cull}},
    {"run_for_your_life.mid", {264005, 0xb0bf587474c54cf6ull}},
    {"say_what_redfarn.mid", {138350, 0xbcf699d0a2067877ull}},
    {"sixteenths-40000", {7368009, 0xefb052c86628a381ull}},
    {"sixteenths-5000", {604697, 0x21f1132fc502f92dull}},
    {"slow_neasy_redfarn.mid", {102236, 0x4d1752ab2011d215ull}},
    {"the_fast_route.mid", {215430, 0x27daa9fa13997650ull}},
    {"the_hobo_redfarn.mid", {167126, 0xdfe2dfbd61739c44ull}},
    {"train_filled_with_cash.mid", {55669, 0x870e47ea0dc6d8dcull}},
    {"ttsong_iii_imuh3.mid", {100297, 0x6d0bf5ae05767648ull}},
    {"ttsong_iv_imuh3.mid", {177242, 0x1fa57cc77413680dull}},
    {"tttheme2.mid", {236192, 0x357294c5f933a4bbull}},
    {"ultimate_run.mid", {72320, 0xf2039a143333f0adull}},
    {"wood_whistles.mid", {126428, 0xe1fe5ea49efcfcc5ull}},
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
