// MIDI set-up of a score's instruments: synthesizer, port and channel chosen from the ports'
// synthesizers and the synthesizer's definition, with shared and freed channels, channel 10,
// fixed channels and stored settings out of range.
#include "score/MidiAutoConfig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "ProgramFolder.h"
#include "score/ScoreBuilder.h"

namespace {

// Ports count from 1, so entry 0 is only filler. Cases rewrite entries 1 and 2, so the running
// loop and TearDown both put them back.
const char* port_names[5] = {"", "TST", "", "", ""};
// Any port outside 1 to 4 reads as a port without a name, so a stored port such as -3 or 5 never
// indexes the array.
const char* test_ports(short port)
{
    return port >= 1 && port <= 4 ? port_names[port] : "";
}

// Piano (program 1, group 1) plays on channel 1 only, drums (program 1, group 2) on channel 10
// only, strings (program 2, group 1) on channels 1 and 2.
const char* const definition = "instrument(Piano,num=1,groupe=1,bank=0,canaux=0001)\n"
                               "instrument(Batterie,num=1,groupe=2,bank=0,canaux=0200)\n"
                               "instrument(Cordes,num=2,groupe=1,bank=0,canaux=0003)\n";

enum Sound { PIANO, DRUMS, STRINGS };

// Fills every field the set-up reads, so a case only changes what it is about. With autom 0x3 both
// port and channel are chosen; without bit 0x2 the channel in canal is fixed, and 0x0 fixes the
// port as well.
void give(Ins& in, Sound s, short autom = 0x3)
{
    std::snprintf(in.synthe, sizeof in.synthe, "TST");
    in.patch = s == STRINGS ? 2 : 1;
    in.groupe = s == DRUMS ? 2 : 1;
    in.bank = 0;
    in.port = 1;
    in.canal = 0;
    in.autom = autom;
}

// set prepares the instruments before the set-up runs and check reads them after it. Both receive
// the whole array, whose instruments start at index 1.
struct Case {
    const char* name;
    // Hexadecimal, lowest bit for channel 1, like canaux in the definition: 0201 is channels 1 and
    // 10, 0003 is channels 1 and 2.
    const char* midi_in;  // the synthesizer's receive mask
    short instruments;
    std::function<void(Ins*)> set;
    std::function<void(Ins*)> check;
};

class MidiAutoConfig : public ::testing::Test {
protected:
    // The port lookup is global, so TearDown must take it away again or later tests would read
    // these names.
    void SetUp() override { set_synthe_port(test_ports); }
    void TearDown() override
    {
        set_synthe_port(nullptr);
        port_names[2] = "";
        port_names[1] = "TST";
    }
};

TEST_F(MidiAutoConfig, ChannelsAreChosenSharedAndFreed)
{
    const Case cases[] = {
        {"two pianos share the one channel the sound allows", "FFFF", 2,
         [](Ins* i) { give(i[1], PIANO), give(i[2], PIANO); },
         [](Ins* i) {
             EXPECT_EQ(i[1].canal, 1);
             EXPECT_EQ(i[2].canal, 1);
         }},
        {"a fixed channel 0 becomes 1 and is reserved first", "FFFF", 2,
         [](Ins* i) { give(i[1], STRINGS), give(i[2], PIANO, 0x1); },
         [](Ins* i) {
             // The piano comes second but its channel is fixed, so it holds channel 1 before the
             // strings choose; they are left with 2.
             EXPECT_EQ(i[2].canal, 1);
             EXPECT_EQ(i[1].canal, 2);
         }},
        {"no group: keeps its program and bank and takes the group of the entry that plays them", "FFFF", 1,
         [](Ins* i) { give(i[1], PIANO), i[1].groupe = 0, i[1].canal = 7; },
         [](Ins* i) {
             // The stored channel 7 is outside the piano's mask and not fixed, so it is replaced
             // by 1.
             EXPECT_EQ(i[1].patch, 1);
             EXPECT_EQ(i[1].bank, 0);
             EXPECT_EQ(i[1].groupe, 1);
             EXPECT_EQ(i[1].canal, 1);
         }},
        {"a bank the definition does not list keeps it, and the program's entry in bank 0/0 plays", "FFFF", 1,
         [](Ins* i) { give(i[1], STRINGS), i[1].groupe = 0, i[1].bank = 5; },
         [](Ins* i) {
             EXPECT_EQ(i[1].patch, 2);
             EXPECT_EQ(i[1].bank, 5);
             EXPECT_EQ(i[1].groupe, 1);
             EXPECT_EQ(i[1].canal, 1);
         }},
        {"a program no entry plays is kept, on channel 1", "FFFF", 1,
         [](Ins* i) { give(i[1], PIANO), i[1].groupe = 0, i[1].patch = 9; },
         [](Ins* i) {
             EXPECT_EQ(i[1].patch, 9);
             EXPECT_EQ(i[1].bank, 0);
             EXPECT_EQ(i[1].groupe, 0);
             EXPECT_EQ(i[1].canal, 1);
         }},
        {"drums get channel 10 when the synthesizer receives on it", "0201", 1, [](Ins* i) { give(i[1], DRUMS); },
         [](Ins* i) { EXPECT_EQ(i[1].canal, 10); }},
        {"drums fall back to channel 1 when it does not", "0003", 1, [](Ins* i) { give(i[1], DRUMS); },
         [](Ins* i) { EXPECT_EQ(i[1].canal, 1); }},
        {"two strings on channels 1 and 2 share one to free one for a piano", "FFFF", 3,
         [](Ins* i) { give(i[1], STRINGS), give(i[2], STRINGS), give(i[3], PIANO); },
         [](Ins* i) {
             // The strings could use 1 and 2 separately. Putting both on 1 frees channel 2, and
             // the piano takes that freed channel.
             EXPECT_EQ(i[1].canal, 1);
             EXPECT_EQ(i[2].canal, 1);
             EXPECT_EQ(i[3].canal, 2);
         }},
        {"fixed settings out of range reserve nothing", "FFFF", 4,
         [](Ins* i) {
             // Ports -3 and 5 and channels 40, 17 and -2 lie outside 1 to 4 and 1 to 16. The
             // fourth piano, chosen automatically, must still find channel 1 free.
             give(i[1], PIANO, 0x0), i[1].port = -3, i[1].canal = 40;
             give(i[2], PIANO, 0x0), i[2].port = 5, i[2].canal = 17;
             give(i[3], PIANO, 0x0), i[3].port = 1, i[3].canal = -2;
             give(i[4], PIANO);
         },
         [](Ins* i) {
             // A fixed channel is left as stored even when it is out of range.
             EXPECT_EQ(i[1].canal, 40);
             EXPECT_EQ(i[4].canal, 1);
         }},
        {"the port follows the synthesizer's name", "FFFF", 1,
         [](Ins* i) {
             // The stored port 3 has no name and TST moves from port 1 to 2, so the result 2 can
             // come only from looking the name up.
             give(i[1], PIANO), i[1].port = 3;
             port_names[1] = "AUTRE";
             port_names[2] = "TST";
         },
         [](Ins* i) {
             EXPECT_EQ(i[1].port, 2);
             EXPECT_EQ(i[1].canal, 1);
         }},
        {"\"---\" takes the first named port's synthesizer", "FFFF", 1,
         [](Ins* i) { give(i[1], PIANO), std::strcpy(i[1].synthe, "---"); },
         [](Ins* i) { EXPECT_STREQ(i[1].synthe, "TST"); }},
        {"\"---\" stays without any named port", "FFFF", 1,
         [](Ins* i) { give(i[1], PIANO), std::strcpy(i[1].synthe, "---"), port_names[1] = ""; },
         [](Ins* i) { EXPECT_STREQ(i[1].synthe, "---"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        // The definition must be on disk before the set-up reads it; each case has its own folder
        // because midi_in differs.
        folder.write_syn("TST", definition + std::string("midi_in(") + c.midi_in + ")\n");
        // Undoes what an earlier case did to the names. It must precede set, which may change them
        // again.
        port_names[1] = "TST";
        port_names[2] = "";
        ScoreBuilder score(c.instruments, 1);
        c.set(score.d->ins);
        midi_auto_config();
        c.check(score.d->ins);
    }
}

}  // namespace
