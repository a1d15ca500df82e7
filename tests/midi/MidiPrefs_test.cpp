// The port settings file, opening the ports and the automatic configuration.
#include "MidiFixture.h"
#include "support/TestPaths.h"

#include "framework/CApplication.h"
#include "score/Document.h"
#include "score/Synthe.h"
#include "support/TextDamage.h"
#include "support/FileSizeLimit.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

// Runs the port layer against settings files that are missing, whole, damaged or unwritable, and
// compares what it keeps in memory, which devices it opens and what it leaves on disk. A test
// usually writes the file with write_prefs, builds the layer with make_midi, which reads it, then
// looks at midi_prefs and the handles. Destroying the layer with midi.reset() writes the settings
// back, so a test that checks the file reads it after that step, or after a call that writes at
// once. read_file returns the whole text, or an empty string if the file can't be opened.
std::string read_file(const std::string& path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The first line is the current port, then comes one line for each of the four ports. A port line
// starts with its output device, counted from 1, with 0 for none, and ends with the quoted
// synthesizer name.
const char* default_prefs = "1\n"
                            "0 0000 0 0 0 0 0 \"\"\n"
                            "0 0000 0 0 0 0 0 \"\"\n"
                            "0 0000 0 0 0 0 0 \"\"\n"
                            "0 0000 0 0 0 0 0 \"\"\n";

}  // namespace

using Prefs = MidiFixture;

TEST_F(Prefs, MissingFileIsCreatedWithDefaults)
{
    make_midi();
    EXPECT_EQ(read_file(prefs_path()), default_prefs);
    EXPECT_EQ(midi->midi_out_handle[1], nullptr);
}

// Every field must come back byte for byte, including the upper case and leading zeros of the
// second column and the name "X" on a port that has no device.
TEST_F(Prefs, RoundTrip)
{
    const std::string text = "3\n"
                             "1 00A5 1 1 0 7 0 \"GM-1\"\n"
                             "2 FFFF 0 0 -1 0 2 \"MODELE-1\"\n"
                             "0 0000 2 3 0 0 0 \"\"\n"
                             "0 0000 0 0 0 0 0 \"X\"\n";
    write_prefs(text);
    make_midi();
    EXPECT_EQ(midi->midi_prefs.cur_port, 3);
    EXPECT_EQ(midi->midi_prefs.adresse[2], -1);
    EXPECT_STREQ(midi->midi_prefs.synthe[2], "MODELE-1");
    EXPECT_EQ(midi->midi_out_handle[1], out[0]);
    EXPECT_EQ(midi->midi_echo_handle[3], midi->midi_out_handle[3]) << "port 3's input echoes through port 3";
    midi.reset();
    EXPECT_EQ(read_file(prefs_path()), text);
}

// A port line counts only if it can be read whole: "2 0000 zz" leaves port 2 at 0 although its
// first number is good, while the complete line before it is kept. Device numbers out of range,
// such as -4 and 99, stay in the settings as read but open nothing. The current port is brought
// into 1 to 4 even when the file says 7, and a name is cut to 9 characters, so AVERYLONGSYNTHNAME
// becomes AVERYLONG.
TEST_F(Prefs, DamagedFilesFallBackToDefaults)
{
    struct Case {
        const char* text;
        short port1;
        const char* name1;
        short port2;
    } cases[] = {
        {"garbage\n", 0, "", 0},
        {"", 0, "", 0},
        {"1\n1 0000 0 0 0 0 0 \"GM-1\"\n2 0000 zz", 1, "GM-1", 0},
        {"1\n1 0000 0 9 0 0 0 \"AVERYLONGSYNTHNAME\"\n", 1, "AVERYLONG", 0},
        {"1\n1 0000 0 0 0 0 0 \"\"\n", 1, "", 0},
        {"7\n-4 0000 -2 -9 0 0 0 \"\"\n99 0000 99 99 0 0 0 \"\"\n", -4, "", 99},
    };
    for (auto& c : cases) {
        write_prefs(c.text);
        make_midi();
        EXPECT_EQ(midi->midi_prefs.port[1], c.port1) << c.text;
        EXPECT_STREQ(midi->midi_prefs.synthe[1], c.name1) << c.text;
        EXPECT_EQ(midi->midi_prefs.port[2], c.port2) << c.text;
        EXPECT_GE(midi->midi_prefs.cur_port, 1);
        EXPECT_LE(midi->midi_prefs.cur_port, 4);
        char note[3] = {static_cast<char>(0x90), 60, 1};
        for (short p = 1; p <= 4; p++)
            EXPECT_EQ(midi->midi_out(3, note, p), 1) << "a port without a device accepts and drops";
        midi.reset();
        // The application keeps its own pointer to the layer, which must not outlive the object
        // destroyed just above.
        application->midi = nullptr;
    }
}

// Damaged copies of a settings file of four ports (bytes replaced, numbers at their limits,
// quotes and line ends inserted, cut short, runs of a byte, lines repeated) open whatever
// ports they name without a fault, keep a current port of 1 to 4 and names of 9 characters at
// most, and are written back as a file that reads again as the same settings.
TEST_F(Prefs, DamagedFilesAreReadSafelyAndWrittenBackAlike)
{
    const std::string seed = "2\n"
                             "1 00A5 1 1 0 7 0 \"GM-1\"\n"
                             "2 FFFF 2 2 -1 0 2 \"MODELE-1\"\n"
                             "3 0000 0 4 0 0 0 \"\"\n"
                             "1 0000 0 1 0 0 0 \"X\"\n";
    const TextDamage damage{{"-1", "0", "5", "32767", "-32768", "FFFFFFFFF", "99999999999", "\"", "\n", " ", "\t",
                             std::string(70, 'N'), ""},
                            20,
                            300,
                            10};
    // The fixed seed gives the same random sequence on each run, so the round number in a failure
    // message leads back to the same damaged text.
    std::mt19937 rng(3513);
    for (int round = 0; round < 300; round++) {
        write_prefs(damage_text(seed, rng, damage));
        make_midi();
        // Taken by value, because midi.reset() destroys the settings it comes from before the
        // comparison with the second reading.
        const Midi_prefs read = midi->midi_prefs;
        EXPECT_GE(read.cur_port, 1) << round;
        EXPECT_LE(read.cur_port, 4) << round;
        for (short p = 1; p <= 4; p++) EXPECT_LE(std::strlen(read.synthe[p]), 9u) << round;
        midi.reset();
        application->midi = nullptr;
        make_midi();
        for (short p = 1; p <= 4; p++) {
            EXPECT_EQ(midi->midi_prefs.port[p], read.port[p]) << round << " port " << p;
            EXPECT_EQ(midi->midi_prefs.echo[p], read.echo[p]) << round << " port " << p;
            EXPECT_STREQ(midi->midi_prefs.synthe[p], read.synthe[p]) << round << " port " << p;
        }
        midi.reset();
        application->midi = nullptr;
    }
}

TEST_F(Prefs, OverlongNameWordIsCutNotOverrun)
{
    write_prefs("1\n1 0000 0 0 0 0 0 \"" + std::string(300, 'N') + "\"\n");
    make_midi();
    EXPECT_STREQ(midi->midi_prefs.synthe[1], "NNNNNNNNN");
}

// Ports 1 and 2 both name device 1, so a plain loop closing each port's handle would close out[0]
// twice.
TEST_F(Prefs, PortsOnOneDeviceShareOneHandleClosedOnce)
{
    write_prefs("1\n1 0000 0 0 0 0 0 \"\"\n1 0000 0 0 0 0 0 \"\"\n0 0000 0 0 0 0 0 \"\"\n0 0000 0 0 0 0 0 \"\"\n");
    make_midi();
    EXPECT_EQ(midi->midi_out_handle[1], out[0]);
    EXPECT_EQ(midi->midi_out_handle[2], out[0]);
    midi->midi_quit(0);
    EXPECT_FALSE(out[0]->is_open());
    EXPECT_TRUE(out[0]->open()) << "closed exactly once, so it opens again";
    out[0]->close();
}

// The expected choice is a position in the list counted from 1. A software synthesizer in third
// place beats the mapper and the FM synthesizer before it, the first of two equal devices wins,
// and a port is taken when nothing better exists. A device of the kind "other" is not chosen even
// when it is alone. The name becomes GM-1 in every case, with or without a device.
TEST_F(Prefs, AutoConfigRanksDevices)
{
    using platform::MidiRecordingDevice;
    struct Case {
        std::vector<short> techs;
        short chosen;
    } cases[] = {
        {{platform::MIDI_TECH_MAPPER, platform::MIDI_TECH_FMSYNTH, platform::MIDI_TECH_SWSYNTH}, 3},
        {{platform::MIDI_TECH_WAVETABLE, platform::MIDI_TECH_WAVETABLE}, 1},
        {{platform::MIDI_TECH_PORT, platform::MIDI_TECH_OTHER}, 1},
        {{platform::MIDI_TECH_OTHER}, 0},
        {{}, 0},
    };
    for (auto& c : cases) {
        platform::MidiDeviceList list;
        for (short t : c.techs) list.outputs.push_back(std::make_unique<MidiRecordingDevice>("d", t));
        platform::set_midi_devices(std::move(list));
        // The defaults are needed again in each round: the round before saved its choice, and
        // auto_config keeps a device that is already chosen.
        write_prefs(default_prefs);
        make_midi();
        midi->auto_config();
        EXPECT_EQ(midi->midi_prefs.port[1], c.chosen);
        EXPECT_STREQ(midi->midi_prefs.synthe[1], "GM-1");
        if (c.chosen) {
            EXPECT_EQ(midi->midi_prefs.echo[1], 1);
            EXPECT_NE(midi->midi_out_handle[1], nullptr);
            // Skips "1\n", the current port's line, and takes the device number of port 1 with the
            // space after it, "3 " in the first case.
            EXPECT_EQ(read_file(prefs_path()).substr(2, 2), std::to_string(c.chosen) + " ")
                << "the new settings are written at once";
        }
        midi.reset();
        application->midi = nullptr;
    }
}

// Device 2 stays as the file has it, but the name "---" is replaced by GM-1, just as an empty name
// is.
TEST_F(Prefs, AutoConfigKeepsAChosenDeviceAndNames)
{
    write_prefs("1\n2 0000 0 0 0 0 0 \"---\"\n0 0000 0 0 0 0 0 \"\"\n0 0000 0 0 0 0 0 \"\"\n0 0000 0 0 0 0 0 \"\"\n");
    make_midi();
    midi->auto_config();
    EXPECT_EQ(midi->midi_prefs.port[1], 2);
    EXPECT_STREQ(midi->midi_prefs.synthe[1], "GM-1");
}

TEST_F(Prefs, ScoreModelAsksThePortsForTheirSynthesizers)
{
    write_prefs("1\n"
                "1 0000 0 0 0 0 0 \"MODELE-1\"\n"
                "2 0000 0 0 0 0 0 \"GM-1\"\n"
                "0 0000 0 0 0 0 0 \"\"\n"
                "0 0000 0 0 0 0 0 \"X\"\n");
    EXPECT_STREQ(synthe_port(1), "GM-1") << "no port layer yet: the default synthesizer";
    make_midi();
    EXPECT_STREQ(synthe_port(1), "MODELE-1");
    EXPECT_STREQ(synthe_port(2), "GM-1");
    EXPECT_STREQ(synthe_port(3), "");
    EXPECT_STREQ(synthe_port(4), "X");
    EXPECT_STREQ(synthe_port(0), "MODELE-1") << "any other port has port 1's";

    main_dir = const_cast<char*>(build_data_dir());  // only read
    liberer_synthes();
    Ins ins;
    init_var_ins(&ins, 1);
    EXPECT_STREQ(ins.synthe, "MODELE-1") << "a new instrument takes port 1's synthesizer";
    liberer_synthes();
    // This has to come before midi.reset() below, which writes the settings file.
    main_dir = dir.data();  // the settings are written back into the test's own folder

    midi.reset();
    EXPECT_STREQ(synthe_port(1), "GM-1") << "the default again once the port layer is gone";
}

// The settings file is written whole or not at all: one that runs out of room (a size limit
// stands for a full disk) or that the user made read-only stays as it was, and the write says so;
// one linked into the settings folder is written where the link leads, the link kept.
TEST_F(Prefs, TheSettingsFileIsWrittenWholeOrLeftAsItWas)
{
    const std::string before = "1\n"
                               "1 0000 1 1 0 0 0 \"GM-1\"\n"
                               "2 0000 0 0 0 0 0 \"\"\n"
                               "0 0000 0 0 0 0 0 \"\"\n"
                               "0 0000 0 0 0 0 0 \"\"\n";
    const std::string after = "1\n"
                              "3 0000 1 1 0 0 0 \"GM-1\"\n"
                              "2 0000 0 0 0 0 0 \"\"\n"
                              "0 0000 0 0 0 0 0 \"\"\n"
                              "0 0000 0 0 0 0 0 \"\"\n";
    // Both texts are 86 bytes long. A limit of 40 falls inside port 2's line, after 26 bytes for
    // the current port and port 1, so the write fails with part of the text already out.
    const struct {
        const char* what;
        unsigned mode;
        bool linked;
        rlim_t room;  // the largest file the writer may make
        bool written;
    } cases[] = {
        {"a file of the user's", 0644, false, RLIM_INFINITY, true},
        {"a linked file", 0644, true, RLIM_INFINITY, true},
        {"room for part of it", 0644, false, 40, false},
        {"a read-only file", 0444, false, RLIM_INFINITY, false},
    };
    const std::string kept = dir + "/kept.pfr";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the link itself and not its target. A link left by the round before would send
        // the next plain file into kept.pfr and make the is_symlink check fail.
        std::remove(prefs_path().c_str());
        const std::string file = c.linked ? kept : prefs_path();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << before;
        // The mode is set after the text is written, since a file of mode 0444 could not be opened
        // for writing by an ordinary user.
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        if (c.linked) {
            ASSERT_EQ(::symlink(kept.c_str(), prefs_path().c_str()), 0);
        }
        make_midi();
        // Changes only the settings in memory. The file still holds device 1 until write_prefs
        // runs, which is how the two outcomes are told apart.
        midi->midi_prefs.port[1] = 3;
        const std::optional<bool> written = within_file_size(c.room, [&] { return midi->write_prefs(); });
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(*written, c.written);
        EXPECT_EQ(read_file(file), c.written ? after : before);
        EXPECT_EQ(std::filesystem::is_symlink(prefs_path()), c.linked);
        // No temporary file may remain beside the settings, whether the write succeeded or failed.
        EXPECT_FALSE(std::filesystem::exists(prefs_path() + ".tmp"));
        ::chmod(file.c_str(), 0644);
        midi->midi_prefs.port[1] = 1;  // the file at the end as it began
        midi.reset();
        application->midi = nullptr;
    }
}
