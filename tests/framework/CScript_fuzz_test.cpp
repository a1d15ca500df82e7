// Bounded random-input test of the demonstration script reader: damaged copies of a script with
// a record of every kind (bytes replaced, inserted, removed, cut, quotes and escapes added, long
// runs) must be refused or read without any fault, with every event counted there; the
// sanitizer build checks every access. The seed and the number of rounds are fixed, so a
// failure comes back.
#include "framework/CScript.h"

#include "platform/TempFolder.h"
#include "support/TextDamage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

namespace {

constexpr int kRounds = 1500;

// A script with a record of each kind the player knows, comments with quotes and escapes.
const std::string kSeed = "D899-TW001FR\n12 6\n"
                          "mdl(400,\"\",3,1,10,20,1)\n"
                          "mul(20,\"\",3,1,10,20,1)\n"
                          "contextmenu(10,\"vu\",77)\n"
                          "com(200,\"\",-3,-5,\"Premi\xE8re \\\"ligne\\\"\r\nseconde \\\\ ligne\")\n"
                          "open(0,\"\",\"Sonate.bcc\")\n"
                          "key(5,\"\",2,4,65,7,8,2)\n"
                          "menu(30,\"Fichier\",3,2)\n"
                          "abs(0,\"\",1)\n"
                          "scoreadjust(9,\"\")\n"
                          "tool(12,\"\",4,2)\n"
                          "close(1,\"\")\n"
                          "stop(0,\"\")\n";

// The empty token inserts nothing: a damage round that leaves the text as it was.
const TextDamage kDamage{
    {"\"", "\\", "\\\"", "(", ")", ",", "-1", "2147483647", "99999999999", "\n", "\r", "com(", "open(", ""},
    30,
    3000,
    0};

TEST(ScriptFuzz, DamagedScriptsAreRefusedOrReadSafely)
{
    TempFolder dir;
    const std::string path = dir / "fuzz.dem";
    {
        std::ofstream(path, std::ios::binary) << kSeed;
        CScript whole;
        ASSERT_EQ(whole.open(path.c_str()), 1);
        ASSERT_EQ(whole.total(), 12) << "the seed reads whole";
    }
    std::mt19937 rng(35);
    int read = 0;
    for (int round = 0; round < kRounds; round++) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << damage_text(kSeed, rng, kDamage);
        CScript s;
        if (s.open(path.c_str()) != 1) continue;
        read++;
        for (short i = 1; i <= s.total(); i++) {
            const ScriptEvent* e = s.get(i);
            ASSERT_NE(e, nullptr);
            EXPECT_GE(e->comment.length(), 0);
            EXPECT_GE(e->cs.length(), 0);
        }
    }
    EXPECT_GT(read, kRounds / 4) << "most damages keep a readable script";
}

}  // namespace
