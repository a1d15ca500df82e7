// Synthesizer definitions: the shipped ".SYN" files, the reader's edge cases, the cache, and
// the port synthesizer names.
#include "score/Synthe.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "ProgramFolder.h"

// Each test gets its own program folder, fills it with small definition files or switches to the
// shipped ones, then reads a definition and checks its lists, which count from 1. load goes
// through get_synthe, whose result is cached and shared, so the tests do not destroy it.
// open_synthe reads the file anew on each call, which lets one name be rewritten and reopened, and
// its result is handed to detruire_synthe. The port names are tested apart, through a callback
// that replaces the default answer.
class SyntheFiles : public ::testing::Test {
protected:
    void write_syn(const std::string& name, const std::string& records, const std::string& header = "D923-TW001FR")
    {
        folder.write_syn(name, records, header);
    }
    Synthe* load(const char* name) { return get_synthe(name); }

    ProgramFolder folder;
    // Must stay declared after folder: members are initialised in declaration order, and this
    // reference binds to folder's own string.
    std::string& dir = folder.dir;
};

TEST_F(SyntheFiles, ShippedGeneralMidiDefinition)
{
    folder.use_shipped();
    Synthe* s = load("gm-1");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(load("GM-1"), s) << "found again whatever the case";
    EXPECT_STREQ(s->nom_court, "GM-1");
    EXPECT_EQ(s->tot_instr, 128);
    EXPECT_STREQ(s->instr[1].nom, "Piano acoustique");
    EXPECT_STREQ(s->instr[41].nom, "Violon");
    EXPECT_STREQ(s->instr[75].nom, "Fl\xFBte \xE0 bec") << "texts are Windows-1252";
    for (short i = 1; i <= 128; i++) {
        ASSERT_EQ(s->instr[i].num, i);
        // Groups hold eight instruments each: 1 to 8 give group 1, 9 gives 2, and 128 gives (127 /
        // 8) + 1 = 16, the group count checked below.
        ASSERT_EQ(s->instr[i].groupe, (i - 1) / 8 + 1);
        ASSERT_EQ(s->instr[i].bank, 1);
        // One bit per channel, the lowest for channel 1: 0xFDFF has only bit 9 clear, which is
        // channel 10. The cast matches the sign of a 16-bit field; a plain 0xFDFF would compare as
        // 65023 against -513.
        ASSERT_EQ(s->instr[i].canaux, static_cast<short>(0xFDFF)) << "melodic sounds avoid channel 10";
    }
    EXPECT_EQ(s->tot_groupe, 16);
    EXPECT_EQ(s->tot_percu, 47);
    EXPECT_EQ(s->percu[1].note, 35);
    EXPECT_EQ(s->percu[47].note, 81);
    ASSERT_EQ(s->tot_banque, 1);
    EXPECT_EQ(trouver_bank_lsbmsb(s, 0, 0), 1);
    EXPECT_EQ(s->tot_effet, 8);
    EXPECT_EQ(s->effet[1].num, 7);
    EXPECT_EQ(s->effet[1].def, 100);
    EXPECT_EQ(s->effet[7].def, -1);
    ASSERT_EQ(s->tot_msg, 1);
    EXPECT_EQ(s->msg[1].tot, 6);
    EXPECT_EQ(s->msg[1].data[0], 0xF0);
    EXPECT_EQ(s->metro_midi, 10);

    Synthe* model = load("MODELE-1");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->tot_banque, 2);
    EXPECT_EQ(trouver_bank_lsbmsb(model, 1, 0), 2);
}

TEST_F(SyntheFiles, CacheWorkingModeAndFullCache)
{
    for (const char* n : {"S1", "S2", "S3", "S4", "S5"}) write_syn(n, "polyphonie(8)\n");
    EXPECT_EQ(load("NONE"), nullptr);
    // In mode 8 a request for S1 yields GM-1, so main_dir has to point at the shipped data for
    // that file to be found. Mode and folder are both put back before the real S1 is asked for.
    working_mode = 8;
    main_dir = const_cast<char*>(build_data_dir());  // only read
    Synthe* gm = load("S1");
    ASSERT_NE(gm, nullptr);
    EXPECT_STREQ(gm->nom_court, "GM-1") << "outside score work only the two models are served";
    working_mode = 2;
    main_dir = dir.data();
    EXPECT_NE(load("S1"), nullptr);
    EXPECT_NE(load("S2"), nullptr);
    EXPECT_NE(load("S3"), nullptr);
    // GM-1, S1, S2 and S3 hold the four places, while the failed NONE took none. S4 exists on
    // disk, so only the full cache explains the null; S1 is still served because it is already
    // held.
    EXPECT_EQ(load("S4"), nullptr) << "a fifth definition is never loaded";
    EXPECT_EQ(load("S1")->polyphonie, 8);
    EXPECT_EQ(load("S1-AND-A-NAME-FAR-LONGER-THAN-ITS-FIELD"), nullptr) << "cut to nine characters, not overrun";
}

TEST_F(SyntheFiles, MacintoshFileIsConvertedOnce)
{
    // The M in the header marks Macintosh text, where byte 9E is the letter that Windows-1252
    // stores as FB. The file itself is rewritten with a W header, so a later read does not convert
    // the same bytes twice.
    write_syn("MAC", "groupe(Fl\x9Etes,num=3)\n", "D923-TM001FR");
    Synthe* s = load("MAC");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->groupe[1].nom, "Fl\xFBtes");
    std::ifstream f(dir + "/MISC/SYN/MAC.SYN", std::ios::binary);
    std::string head(12, 0);
    f.read(&head[0], 12);
    EXPECT_EQ(head, "D923-TW001FR");
}

TEST_F(SyntheFiles, NamesCannotLeadOutOfTheProgramFolder)
{
    // Three steps up from MISC/SYN lead exactly to this file, and its header and records are well
    // formed. A null answer therefore means the name was refused, not that the file was absent or
    // unreadable.
    std::ofstream(dir + "/../midi-outside.SYN") << "D923-TW001FR\nDehors\nOUT\nX\npolyphonie(8)\n";
    EXPECT_EQ(open_synthe("..\\..\\..\\midi-outside"), nullptr);
    EXPECT_EQ(open_synthe("../../../midi-outside"), nullptr);
}

TEST_F(SyntheFiles, BadHeadersAreRefused)
{
    // One fault per header: the number, the platform letter (neither W nor M), the version, and a
    // header cut short.
    for (const char* header : {"D924-TW001FR", "D923-XW001FR", "D923-TW002FR", "D92"}) {
        write_syn("BAD", "polyphonie(8)\n", header);
        EXPECT_EQ(open_synthe("BAD"), nullptr) << header;
    }
}

TEST_F(SyntheFiles, RecordDefaultsAndParameters)
{
    // Order matters here: midi_out_def sets the channels only for instruments that follow it, so
    // the first keeps 1 and the second gets FFFF, while an explicit canaux wins for the third. The
    // literal is split after \xE9 because the f and a of the next letters are hex digits and would
    // be taken into the escape.
    write_syn("REC",
              "instrument(Avant,num=3)\n"
              "midi_out_def(FFFF)\n"
              "instrument(Apr\xE8s,groupe=4,num=9,num=10)\n"
              "instrument(Canaux,canaux=0300)\n"
              "effet(Sans d\xE9"
              "faut,num=7)\n"
              "effet(Aucun,def=-1)\n"
              "percussion(Caisse,note=38)\n"
              "groupe(" +
                  std::string(40, 'G') +
                  ",num=2)\n"
                  "metronome(10,76,77,100,80)\n"
                  "midi_in(00FF)\n"
                  "polyphonie(64)\n");
    Synthe* s = load("REC");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->tot_instr, 3);
    EXPECT_EQ(s->instr[1].canaux, 1);
    EXPECT_EQ(s->instr[1].num, 3);
    EXPECT_EQ(s->instr[1].bank, 0);
    EXPECT_EQ(s->instr[1].groupe, 1);
    EXPECT_EQ(s->instr[2].canaux, static_cast<short>(0xFFFF));
    EXPECT_EQ(s->instr[2].num, 10) << "a parameter given twice keeps its last value";
    EXPECT_EQ(s->instr[2].groupe, 4);
    EXPECT_EQ(s->instr[3].canaux, 0x0300);
    EXPECT_EQ(s->effet[1].def, 0);
    EXPECT_EQ(s->effet[1].tot, 128);
    EXPECT_EQ(s->effet[2].num, 91);
    EXPECT_EQ(s->effet[2].def, -1);
    EXPECT_EQ(s->percu[1].note, 38);
    EXPECT_EQ(std::strlen(s->groupe[1].nom), 30u) << "names are cut to 30 characters";
    EXPECT_EQ(s->groupe[1].num, 2);
    EXPECT_EQ(s->metro_pitch_bat, 77);
    EXPECT_EQ(s->midi_in, 0xFF);
    EXPECT_EQ(s->polyphonie, 64);
}

TEST_F(SyntheFiles, ReadingStopsAtWhatItCannotRead)
{
    // The count tells where reading stopped: a capitalised or unknown keyword, an overlong keyword
    // or parameter name, or a message with more bytes than it declares ends the list, and what was
    // read before stays. The last case shows that a missing final line end loses nothing.
    struct Case {
        std::string records;
        short instruments;
    } cases[] = {
        {"instrument(A,num=1)\nInstrument(B,num=2)\ninstrument(C)\n", 1},
        {"instrument(A,num=1)\ninconnu(3)\ninstrument(C,num=3)\n", 1},
        {"instrument(A,couleur=3,num=5)\ninstrument(B,num=2)\n", 1},
        {"instrument(A,num=1)\n" + std::string(80, 'k') + "(1)\ninstrument(B,num=2)\n", 1},
        {"instrument(A," + std::string(80, 'p') + "=1)\ninstrument(B,num=2)\n", 1},
        {"message(M,1,F0,F7)\ninstrument(B,num=2)\n", 0},
        {"instrument(A,num=1)\ninstrument(B,num=2)", 2},
    };
    // Frees each definition at the end of the test, and keeps them all alive until then so that
    // the third can be examined after the loop.
    std::vector<std::unique_ptr<Synthe, void (*)(Synthe*)>> syn_keep;
    for (auto& c : cases) {
        write_syn("STOP", c.records);
        Synthe* s = open_synthe("STOP");
        ASSERT_NE(s, nullptr) << c.records;
        syn_keep.push_back(std::unique_ptr<Synthe, void (*)(Synthe*)>(s, detruire_synthe));
        EXPECT_EQ(s->tot_instr, c.instruments) << c.records;
    }
    // The third case has num=5 after the unknown couleur; the value stays 1, so nothing behind the
    // unknown parameter is applied, yet the instrument is still counted.
    EXPECT_EQ(syn_keep[2]->instr[1].num, 1) << "an unknown parameter ends its record";
}

TEST_F(SyntheFiles, MessageTemplatesKeepAtMost24Bytes)
{
    std::string bytes;
    // Bytes are read as hexadecimal and run 10 to 19 over and over, so the last one kept, index
    // 23, is 0x13.
    for (int i = 0; i < 30; i++) bytes += ",1" + std::to_string(i % 10);
    write_syn("MSG", "message(Long,30" + bytes + ")\ngroupe(Apr\xE8s,num=1)\n");
    Synthe* s = load("MSG");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->msg[1].tot, 24);
    EXPECT_EQ(s->msg[1].data[23], 0x13);
    EXPECT_EQ(s->tot_groupe, 1) << "the record ended where it should";
}

TEST_F(SyntheFiles, ListsGrowPastTheirFirstRoom)
{
    std::string records;
    for (int i = 1; i <= 250; i++) records += "instrument(I" + std::to_string(i) + ",num=" + std::to_string(i) + ")\n";
    // The decimal counter is written into a field read as hexadecimal, so bank 24 ends in byte
    // 0x24 and is looked up with that value below. It follows controller 0x20, the low half of a
    // MIDI bank number, hence the first argument; the high half is 0.
    for (int i = 1; i <= 25; i++)
        records += "banque(B" + std::to_string(i) + "," + std::to_string(i) + ",B0,FE,00,00,B0,FE,20," +
            std::to_string(i) + ")\n";
    write_syn("BIG", records);
    Synthe* s = load("BIG");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->tot_instr, 250);
    EXPECT_EQ(s->instr[250].num, 250);
    EXPECT_EQ(s->tot_banque, 25);
    EXPECT_EQ(trouver_bank_lsbmsb(s, 0x24, 0), 24);
}

namespace {
// Gives port 2 a name unlike the others, which shows that the port number reaches the callback.
const char* test_port_names(short port)
{
    return port == 2 ? "MODELE-1" : "AUTRE";
}
}  // namespace

TEST(SynthePort, DefaultSynthesizerUntilTheMidiLayerAnswers)
{
    for (short port : {1, 2, 4, 0, 9}) EXPECT_STREQ(synthe_port(port), "GM-1") << port;
    set_synthe_port(test_port_names);
    EXPECT_STREQ(synthe_port(2), "MODELE-1");
    EXPECT_STREQ(synthe_port(1), "AUTRE");
    // The callback is global to the process, so it is also reset here to keep it from answering in
    // tests that run later.
    set_synthe_port(nullptr);
    EXPECT_STREQ(synthe_port(2), "GM-1") << "null gives the default back";
}
