// Bounded random-input test of the readers of the user's settings: damaged copies of the
// parameters, the key equivalents, the options, the last document and the note kept beside
// unsaved changes (bytes replaced, numbers at their limits inserted, cut short, runs of a byte,
// lines repeated) are read without any fault, what is read stays within the rules the program
// keeps, and it is written back in a form that reads again as the same values. The seed and
// the number of rounds are fixed, so a failure comes back.
#include "ShellFixture.h"

#include "app/OptionFiles.h"
#include "app/Parametres.h"
#include "app/UnsavedChanges.h"
#include "support/TextDamage.h"

#include <algorithm>
#include <random>

namespace {

constexpr int kRounds = 400;

const TextDamage kNumbers{{"-1", "0", "32767", "-32768", "99999999999", "2147483648", " ", "\n", "\r", "\t", "x",
                           std::string("\0", 1), "%n", ""},
                          20,
                          400,
                          40};

std::vector<short> option_values()
{
    std::vector<short> v(patch_favoris + 1, patch_favoris + 17);
    for (short x : {pressure_effect, metro_velo, transpo, panvol_x, panvol_y, paneffect_x, paneffect_y, paninstru_x,
                    paninstru_y, panvol_open, paneffect_open, paninstru_open})
        v.push_back(x);
    return v;
}

class SettingsFuzz : public ShellFixture {
protected:
    void TearDown() override
    {
        init_param();
        std::memset(eqcla, 0, sizeof eqcla);
        eqmod = 1;
        read_settings();
        ShellFixture::TearDown();
    }
    // The settings file `name` as the system names it (no user folder here: the program's own).
    std::string misc(const char* name) const { return program + "/misc/" + name; }
    std::mt19937 rng{3512};
};

TEST_F(SettingsFuzz, DamagedParametersStayWithinTheRulesAndReadBackAlike)
{
    const std::string seed = parameters_text(default_parameter_values());
    for (int round = 0; round < kRounds; round++) {
        const std::string text = damage_text(seed, rng, kNumbers);
        ParameterValues v = default_parameter_values();
        const short taken = parse_parameters_text(text, &v);
        ASSERT_GE(taken, 0);
        ASSERT_LE(taken, kParameterCount);
        validate_parameters(&v);
        const short low = v.v[parameter::PressureMin], high = v.v[parameter::PressureMax];
        EXPECT_GE(low, 0) << round;
        EXPECT_LE(low, high) << round;
        EXPECT_LE(high, std::max<short>(low, 100)) << round;
        ParameterValues again = default_parameter_values();
        ASSERT_EQ(parse_parameters_text(parameters_text(v), &again), kParameterCount) << round;
        for (short i = 1; i <= kParameterCount; i++) EXPECT_EQ(again.v[i], v.v[i]) << round << " parameter " << i;
        // The program's own reading of the file, through its path.
        write(misc("Parameters.txt"), text);
        read_parameters();
    }
}

TEST_F(SettingsFuzz, DamagedKeyEquivalentsKeepALayoutAndReadBackAlike)
{
    eqmod = 2;
    for (short l = 1; l <= kKeyLayouts; l++)
        for (short k = 1; k <= kKeyPositions; k++) eqcla[l][k] = (char)('a' + (l + k) % 26);
    const std::string seed = keyboard_bytes();
    for (int round = 0; round < kRounds; round++) {
        std::memset(eqcla, 0, sizeof eqcla);
        eqmod = 1;
        parse_keyboard_bytes(damage_text(seed, rng, kNumbers));
        EXPECT_GE(eqmod, 1) << round;
        EXPECT_LE(eqmod, kKeyLayouts) << round;
        const std::string written = keyboard_bytes();
        EXPECT_EQ(written.size(), std::to_string(eqmod).size() + 1 + kKeyLayouts * (kKeyPositions + 1)) << round;
        parse_keyboard_bytes(written);
        EXPECT_EQ(keyboard_bytes(), written) << round;
    }
}

TEST_F(SettingsFuzz, DamagedOptionsAreReadAndWrittenBackAlike)
{
    read_settings();
    write_options();
    const std::string seed = bytes(misc("Options.txt"));
    ASSERT_FALSE(seed.empty());
    for (int round = 0; round < kRounds; round++) {
        write(misc("Options.txt"), damage_text(seed, rng, kNumbers));
        read_settings();
        const std::vector<short> read = option_values();
        write_options();
        read_settings();
        EXPECT_EQ(option_values(), read) << round;
    }
}

TEST_F(SettingsFuzz, ADamagedLastDocumentGivesOneLineAtMost)
{
    const std::string seed = "/home/u/.local/share/brindlecot/Mes compositions/Ma valse.bcc";
    for (int round = 0; round < kRounds; round++) {
        write(misc("LastDoc.txt"), damage_text(seed, rng, kNumbers));
        const std::string path = read_last_document();
        EXPECT_EQ(path.find_first_of("\r\n"), std::string::npos) << round;
    }
}

TEST_F(SettingsFuzz, ADamagedRecoveryNoteIsRefusedOrReadBackAlike)
{
    RecoveryNote note;
    note.path = "/home/u/.local/share/brindlecot/Mes variations/Menuet (2).bcc";
    note.name = "Menuet, \"vif\"";
    note.variation = note.named = 1;
    const std::string seed = recovery_note_text(note);
    int read = 0;
    for (int round = 0; round < kRounds; round++) {
        RecoveryNote got;
        if (!read_recovery_note(damage_text(seed, rng, kNumbers), &got)) continue;
        read++;
        for (short flag : {got.variation, got.composition, got.from_midi, got.named, got.untitled})
            EXPECT_TRUE(flag == 0 || flag == 1) << round;
        RecoveryNote again;
        ASSERT_TRUE(read_recovery_note(recovery_note_text(got), &again)) << round;
        EXPECT_EQ(again.path, got.path) << round;
        EXPECT_EQ(again.name, got.name) << round;
        EXPECT_EQ(recovery_note_text(again), recovery_note_text(got)) << round;
    }
    EXPECT_GT(read, kRounds / 20) << "some damages keep a readable note";
    EXPECT_LT(read, kRounds) << "most are refused";
}

}  // namespace
