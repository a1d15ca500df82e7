// Bounded random-input test of the synthesizer definition reader, seeded from the definitions
// the program ships: each damaged copy (bytes replaced, inserted, removed, cut, long runs) must
// be refused or read without any fault, every list within its counts; the sanitizer build
// checks every access. The seed and the number of rounds are fixed, so a failure comes back.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "ProgramFolder.h"
#include "support/TestPaths.h"
#include "score/Synthe.h"
#include "support/TextDamage.h"

namespace {

constexpr int kRounds = 600;  // per shipped definition

std::string shipped(const char* name)
{
    std::ifstream in(std::string(build_data_dir()) + "/misc/syn/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A line repeated stands for a list that grows past its room.
const TextDamage kDamage{{"(", ")", ",", "=", "-1", "32767", "99999", "\n", "\r", "FF", "num=", "instrument(",
                          "message(", "banque(", "effet(", "percu("},
                         40,
                         600,
                         200};

TEST(SyntheFuzz, DamagedShippedDefinitionsAreRefusedOrReadSafely)
{
    ProgramFolder folder;
    std::mt19937 rng(35);
    int read = 0;
    for (const char* name : {"GM-1.SYN", "MODELE-1.SYN"}) {
        const std::string seed = shipped(name);
        ASSERT_GT(seed.size(), 100u) << name;
        for (int round = 0; round < kRounds; round++) {
            const std::string damaged = damage_text(seed, rng, kDamage);
            std::ofstream(folder.dir + "/MISC/SYN/FUZZ.SYN", std::ios::binary) << damaged;
            Synthe* s = open_synthe("FUZZ");
            if (!s) continue;
            read++;
            EXPECT_LE(std::strlen(s->nom_court), 8u);
            EXPECT_GE(s->tot_instr, 0);
            EXPECT_GE(s->tot_percu, 0);
            EXPECT_GE(s->tot_banque, 0);
            EXPECT_GE(s->tot_msg, 0);
            for (short i = 1; i <= s->tot_instr; i++)
                EXPECT_GE(s->instr[i].num, -32768);  // every entry counted is there
            for (short i = 1; i <= s->tot_msg; i++) EXPECT_LE(s->msg[i].tot, 24);
            detruire_synthe(s);
        }
    }
    EXPECT_GT(read, kRounds / 4) << "most damages keep a readable definition";
}

}  // namespace
