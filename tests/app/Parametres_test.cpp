// The program parameters and the key equivalents: "Parameters.txt" and "Keyboard.dat" byte for
// byte, the reading of short, long and damaged files, the dialog's rules and buttons, and the
// notes that the character keys sound.
#include "ShellFixture.h"

#include "app/Parametres.h"
#include "framework/CButton.h"
#include "framework/CDialog.h"
#include "framework/CList.h"
#include "framework/CTextedit.h"
#include "framework/ControlHandlers.h"
#include "score/MusicSettings.h"

namespace {

// The parameters, the key table and the sounding note are globals that outlive a test, so both
// ends of each test put them back; a test may then change them freely without the next one
// starting from its leftovers.
class Parametres : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        init_param();
        load_equivalents_clavier();
        // A release is logged as the negative of its note, so a press and release of note 53 read
        // 53, -53. The list is static, which lets these lambdas reach it without capturing the
        // fixture.
        key_equivalent_hooks = {[](short n) { sounded().push_back(n); }, [](short n) { sounded().push_back(-n); }};
        sounded().clear();
    }
    void TearDown() override
    {
        key_equivalent_hooks = {nullptr, nullptr};
        init_param();
        std::memset(eqcla, 0, sizeof eqcla);
        eqmod = 1;
        // A note left sounding here would make the first key press of a later test log a release
        // that it did not cause.
        playing_note = 0;
        ShellFixture::TearDown();
    }
    // Notes sounded (positive) and released (negative), in order.
    static std::vector<short>& sounded()
    {
        // One list serves the whole process and survives each test, which is why SetUp empties it.
        static std::vector<short> notes;
        return notes;
    }
    std::string parameters() const { return program + "/misc/Parameters.txt"; }
    std::string keyboard() const { return program + "/misc/Keyboard.dat"; }
    static std::vector<short> values()
    {
        // Parameters count from 1 and the vector from 0: parameter n stands at index n - 1.
        std::vector<short> v;
        for (short i = 1; i <= kParameterCount; i++) v.push_back(param[i]);
        return v;
    }
    static std::vector<short> defaults()
    {
        // Slot 0 of the table is no parameter, so the copy starts at v + 1 and ends one past the
        // last parameter, in the same order as values().
        const ParameterValues d = default_parameter_values();
        return std::vector<short>(d.v + 1, d.v + kParameterCount + 1);
    }
    // The dialog is filled but not run: tests set its items and call the item handler themselves.
    // The caller owns it and deletes it, also after the handler has returned 1.
    CDialog* open_dialog()
    {
        auto* d = new CDialog("MISC", "Brindlecot.res", parameters_dialog::Number, default_dialog_handler, 0);
        set_param(d);
        return d;
    }
};

// The count stands on a line of its own, then each value is followed by a space, the last one too,
// with no closing newline. Parameters 13 and 14 are the 50 and 100, and parameter 24 is a 1.
constexpr const char* kDefaultFile = "28\n6 5 3 4 8 7 10 9 12 11 2 1 50 100 1 2 1 1 1 0 67 81 0 1 1 0 100 2 ";

TEST_F(Parametres, TheDefaultsAreWrittenByteForByteAndReadBack)
{
    ASSERT_EQ(write_parameters(), 1);
    EXPECT_EQ(bytes(parameters()), kDefaultFile);
    // The default here is 10. Without this change the comparison below would hold even if
    // read_parameters did nothing.
    param[7] = 99;
    read_parameters();
    EXPECT_EQ(values(), defaults());
}

// The cases run one after another with no reset between them, so each reading must itself put back
// the defaults where the file gives no value: after the case that leaves 201 to 228, "28\n7 8 "
// must still give defaults from parameter 3 on.
TEST_F(Parametres, FilesOfEveryLengthFillTheTableAndNoMore)
{
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::pair<short, short>> expected;  // parameter, value; the rest default
    };
    // Thirty values, 201 to 230, against a table of 28: parameter 28 takes 228, while 229 and 230
    // must not be stored past the end.
    std::string thirty = "30\n";
    for (int i = 1; i <= 30; i++) thirty += std::to_string(200 + i) + " ";
    std::vector<std::pair<short, short>> first_28;
    for (short i = 1; i <= 28; i++) first_28.push_back({i, (short)(200 + i)});
    const Case cases[] = {
        {"count 5", "5\n21 22 23 24 25 ", {{1, 21}, {2, 22}, {3, 23}, {4, 24}, {5, 25}}},
        {"count above 28: 28 values, the rest ignored", thirty, first_28},
        {"count above what the file holds", "28\n7 8 ", {{1, 7}, {2, 8}}},
        {"a damaged value ends the reading", "28\n7 x 9 ", {{1, 7}}},
        {"no count", "abc", {}},
        {"a negative count", "-4\n1 2 3 4 ", {}},
        {"an empty file", "", {}},
    };
    for (const Case& c : cases) {
        write(parameters(), c.file);
        read_parameters();
        std::vector<short> want = defaults();
        for (auto [number, value] : c.expected) want[number - 1] = value;
        EXPECT_EQ(values(), want) << c.name;
    }
}

TEST_F(Parametres, AMissingFileGivesTheDefaultsAndScoreFollowingFollowsParameter24)
{
    // Starting from 0 shows that the reading itself sets bit 8, since parameter 24 is 1 by
    // default. The second reading must then clear the bit, not merely leave it unset.
    follow_flags = 0;
    read_parameters();
    EXPECT_EQ(values(), defaults());
    EXPECT_EQ(follow_flags & 8, 8);
    write(parameters(), "24\n1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 0 ");
    read_parameters();
    EXPECT_EQ(follow_flags & 8, 0);
}

// Bounds that stand in the wrong order are settled by raising the upper one: 80 and 60 become 80
// and 80. The pair -10 and 150 is cut to 0 and 100, and a window of 0 and 0 is accepted as it is.
TEST_F(Parametres, ThePressureWindowIsKeptInsideZeroToHundredAndNeverReversed)
{
    struct Case {
        short low, high, want_low, want_high;
    } const cases[] = {
        {-10, 150, 0, 100}, {80, 60, 80, 80}, {20, 70, 20, 70}, {0, 0, 0, 0}, {120, 130, 120, 120},
    };
    for (const Case& c : cases) {
        ParameterValues v = default_parameter_values();
        v.v[parameter::PressureMin] = c.low;
        v.v[parameter::PressureMax] = c.high;
        validate_parameters(&v);
        EXPECT_EQ(v.v[parameter::PressureMin], c.want_low) << c.low << " " << c.high;
        EXPECT_EQ(v.v[parameter::PressureMax], c.want_high) << c.low << " " << c.high;
    }
}

TEST_F(Parametres, TheDialogShowsTheValuesAndOkSavesWhatWasEnteredWithItsRules)
{
    CDialog* d = open_dialog();
    ASSERT_NE(d->popup(29), nullptr);
    EXPECT_EQ(d->popup(29)->get_cur(), keycode::Down);
    EXPECT_EQ(d->popup(11)->get_cur(), drives::SoloistVolume);
    EXPECT_EQ(d->check(50)->get_value(), 1);
    EXPECT_EQ(d->te(5)->get_integer(), 50);
    // Item numbers are not parameter numbers: fields 5 and 6 hold parameters 13 and 14, pop-up 38
    // parameter 11 and box 51 parameter 25. The -10 and 150 go in unchecked, and OK must bring
    // them to 0 and 100 before saving.
    d->te(5)->set_integer(-10);
    d->te(6)->set_integer(150);
    d->popup(38)->set_cur(keycode::Enter);
    d->check(51)->set_value(0);
    // The handler returns 1 when the dialog is to end and 0 when it stays open.
    EXPECT_EQ(parameters_dialog_item(d, parameters_dialog::Ok), 1);
    delete d;
    read_parameters();  // what the file holds
    EXPECT_EQ(param[13], 0);
    EXPECT_EQ(param[14], 100);
    EXPECT_EQ(param[11], keycode::Enter);
    EXPECT_EQ(param[25], 0);
}

TEST_F(Parametres, DefaultsThenCancelLeavesTheSavedValuesInForce)
{
    write(parameters(), "3\n30 31 32 ");
    read_parameters();
    CDialog* d = open_dialog();
    EXPECT_EQ(parameters_dialog_item(d, parameters_dialog::Defaults), 0);  // the dialog stays
    // Defaults changes the parameters in force at once, not just the items shown, so Cancel has
    // real values to undo: parameter 1 must go back from its default to 30.
    EXPECT_EQ(values(), defaults());
    EXPECT_EQ(d->popup(29)->get_cur(), keycode::Down);
    EXPECT_EQ(parameters_dialog_item(d, parameters_dialog::Cancel), 1);
    delete d;
    EXPECT_EQ(param[1], 30);
    EXPECT_EQ(param[3], 32);
    // The file still holds its three values. Had either button saved, it would begin with the
    // count 28.
    EXPECT_EQ(bytes(parameters()), "3\n30 31 32 ");
}

TEST_F(Parametres, AFileThatCannotBeWrittenKeepsTheValuesEnteredAndTellsTheUser)
{
    // A directory cannot be opened for writing as a file, so the save fails while the path itself
    // exists.
    std::filesystem::create_directories(parameters());  // a folder where the file should be
    CDialog* d = open_dialog();
    d->popup(29)->set_cur(keycode::LetterA);
    // A failed save still ends the dialog, and the value entered is not rolled back.
    EXPECT_EQ(parameters_dialog_item(d, parameters_dialog::Ok), 1);
    delete d;
    EXPECT_EQ(param[1], keycode::LetterA);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Parameters.txt"), std::string::npos) << boxes[0];
}

// OK in the key equivalents keeps the keys typed for this run and tells the user, naming the
// file, when "Keyboard.dat" could not take them: the next start would go without them.
TEST_F(Parametres, AKeyboardFileThatCannotBeWrittenKeepsTheKeysAndTellsTheUser)
{
    enum Place { Writable, AFolderInItsPlace, ReadOnly };
    const struct {
        const char* what;
        Place place;
        bool told;
    } cases[] = {
        {"a file that can be written", Writable, false},
        {"a folder where the file should be", AFolderInItsPlace, true},
        {"a file the user made read-only", ReadOnly, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before may have left a file or a folder at this path; remove_all takes away
        // either. The messages are emptied too, so that the count below belongs to this case
        // alone.
        std::filesystem::remove_all(keyboard());
        boxes.clear();
        if (c.place == AFolderInItsPlace) std::filesystem::create_directories(keyboard());
        if (c.place == ReadOnly) {
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before its permissions are narrowed.
            std::ofstream(keyboard()) << "1\n";
            std::filesystem::permissions(keyboard(), std::filesystem::perms::owner_read);
        }
        auto* d = new CDialog("MISC", "Brindlecot.res", equivalents_dialog::Number, default_dialog_handler, 0);
        show_equivalents(d);
        // The field of a position is item position + 7: item 8 is position 1, item 20 position 13
        // and item 43 position 36. The text goes to the layout in force, here layout 1.
        d->te(8)->set_text("w");
        EXPECT_EQ(equivalents_dialog_item(d, equivalents_dialog::Ok), 1);
        delete d;
        EXPECT_EQ(eqcla[1][1], 'w') << "kept for this run";
        ASSERT_EQ(boxes.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_NE(boxes[0].find("Keyboard.dat"), std::string::npos) << boxes[0];
        }
    }
    std::filesystem::remove_all(keyboard());
}

TEST_F(Parametres, KeyboardFileRoundTripsAndItsLayoutIsHeldToOneToFive)
{
    eqmod = 3;
    eqcla[3][1] = 'q';
    // This byte is above 127 and is negative where char is signed, so the expected values need the
    // same cast to compare equal.
    eqcla[3][36] = (char)0xE9;  // é
    eqcla[5][10] = '1';
    ASSERT_EQ(write_equivalents_clavier(), 1);
    const std::string b = bytes(keyboard());
    ASSERT_EQ(b.size(), 2u + 5 * 37);
    EXPECT_EQ(b.substr(0, 2), "3\n");
    // After the two header bytes come five layouts of 37 bytes, so a key stands at 2 + (layout -
    // 1) * 37 + position. Layout 3, position 1 is byte 77; layout 5, position 10 is byte 160. The
    // whole file has 187 bytes.
    EXPECT_EQ(b[2 + 2 * 37 + 1], 'q');
    EXPECT_EQ(b[2 + 2 * 37 + 36], (char)0xE9);
    EXPECT_EQ(b[2 + 4 * 37 + 10], '1');
    EXPECT_EQ(b[2], 0);  // byte 0 of layout 1
    load_equivalents_clavier();
    EXPECT_EQ(eqmod, 3);
    EXPECT_EQ(eqcla[3][1], 'q');
    EXPECT_EQ(eqcla[3][36], (char)0xE9);
    EXPECT_EQ(eqcla[5][10], '1');
    EXPECT_EQ(bytes(keyboard()), keyboard_bytes());

    // eqmod picks a row of eqcla, so a number outside 1 to 5 must not survive the loading. It goes
    // to the nearer end instead of back to 1: 9 becomes 5, while 0 and -3 become 1.
    struct Case {
        const char* head;
        short want;
    } const cases[] = {{"9\n", 5}, {"0\n", 1}, {"-3\n", 1}, {"5\n", 5}};
    for (const Case& c : cases) {
        write(keyboard(), c.head + b.substr(2));
        load_equivalents_clavier();
        EXPECT_EQ(eqmod, c.want) << c.head;
        EXPECT_EQ(equivalent_note(eqmod, 'z'), 0);  // no note outside a layout
    }
    // Without a file the loading must also empty the table: the 'q' loaded above would otherwise
    // stay in layout 3.
    std::filesystem::remove(keyboard());
    load_equivalents_clavier();
    EXPECT_EQ(eqmod, 1);
    EXPECT_EQ(eqcla[3][1], 0);
}

// A note is its position + 52, so positions 1, 2 and 36 sound 53, 54 and 88. A code of 1000 +
// character is the release of that key, and it counts only while that key's note is the one
// sounding.
TEST_F(Parametres, OneKeyNoteAtATimeFromPosition1AsNote53)
{
    eqmod = 2;
    eqcla[2][1] = 'a';
    eqcla[2][2] = 'z';
    eqcla[2][36] = 'm';
    joue_equivalent_clavier('a');
    EXPECT_EQ(playing_note, 53);
    joue_equivalent_clavier('z');  // releases the first
    joue_equivalent_clavier(1000 + 'a');  // does nothing
    EXPECT_EQ(playing_note, 54);
    joue_equivalent_clavier('q');  // not in the layout: releases
    EXPECT_EQ(playing_note, 0);
    joue_equivalent_clavier('m');
    joue_equivalent_clavier('m');  // a repeated press changes nothing
    joue_equivalent_clavier(1000 + 'm');
    // The order matters as well: 'z' releases 53 before it starts 54, and 'q' adds only -54. The
    // second 'm' adds nothing, so 88 appears once and its release ends the list.
    EXPECT_EQ(sounded(), (std::vector<short>{53, -53, 54, -54, 88, -88}));
}

TEST_F(Parametres, TheEquivalentsDialogStoresEachLayoutAndCancelForgetsTheChanges)
{
    auto* d = new CDialog("MISC", "Brindlecot.res", equivalents_dialog::Number, default_dialog_handler, 0);
    show_equivalents(d);
    ASSERT_NE(d->te(8), nullptr);
    ASSERT_NE(d->te(43), nullptr);
    d->te(8)->set_text("w");
    d->popup(2)->set_cur(4);
    // The fields are stored in the layout being left before the chosen one is taken over and
    // shown. In the other order the "w" typed for layout 1 would land in layout 4.
    EXPECT_EQ(equivalents_dialog_item(d, equivalents_dialog::Layout), 0);
    EXPECT_EQ(eqcla[1][1], 'w');
    EXPECT_EQ(eqmod, 4);
    EXPECT_EQ(d->te(8)->get_integer(), 0);
    d->te(43)->set_text("p");
    EXPECT_EQ(equivalents_dialog_item(d, equivalents_dialog::Ok), 1);
    EXPECT_EQ(eqcla[4][36], 'p');
    EXPECT_TRUE(std::filesystem::exists(keyboard()));

    show_equivalents(d);
    d->te(43)->set_text("");  // a cleared field stores 0
    // Storing without OK changes the table in memory but not the file, which gives Cancel
    // something to undo.
    store_equivalents(d);
    EXPECT_EQ(eqcla[4][36], 0);
    EXPECT_EQ(equivalents_dialog_item(d, equivalents_dialog::Cancel), 1);
    delete d;
    EXPECT_EQ(eqcla[4][36], 'p');  // the file again
    EXPECT_EQ(eqcla[1][1], 'w');
}

// The first two positions of a layout that share a character; none when each stands once
// (empty positions share nothing).
TEST(KeyEquivalents, TheFirstTwoPositionsGivenTheSameCharacter)
{
    // Positions start at 1, so the pair 0, 0 can stand for no clash. Capitals are characters of
    // their own: 'q' and 'Q' may share a layout. In the fourth case the search reaches the second
    // 'z' at 9 before the second 'a' at 30, and so reports 2 and 9.
    const struct {
        const char* name;
        std::vector<std::pair<short, char>> keys;
        short first, second;
    } cases[] = {
        {"an empty layout", {}, 0, 0},
        {"each character once", {{1, 'q'}, {2, 's'}, {36, 'Q'}}, 0, 0},
        {"the same letter twice", {{1, 'q'}, {13, 'q'}}, 1, 13},
        {"the first pair found by its second position", {{5, 'a'}, {30, 'a'}, {2, 'z'}, {9, 'z'}}, 2, 9},
        {"a letter beyond ASCII", {{3, '\xE9'}, {36, '\xE9'}}, 3, 36},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The extra element makes position 36 a valid index, and the zeros mark the positions
        // without a key.
        char layout[kKeyPositions + 1] = {};
        for (const auto& [position, key] : c.keys) layout[position] = key;
        const KeyClash clash = repeated_key(layout);
        EXPECT_EQ(clash.first, c.first);
        EXPECT_EQ(clash.second, c.second);
    }
}

// A character typed for two notes is refused by OK and by a change of layout: the user is told
// the character and both notes, the dialog stays on that layout and the file is not written;
// once one of the two is changed, OK keeps the layout.
TEST_F(Parametres, TheEquivalentsDialogRefusesACharacterGivenToTwoNotes)
{
    auto* d = new CDialog("MISC", "Brindlecot.res", equivalents_dialog::Number, default_dialog_handler, 0);
    show_equivalents(d);
    const struct {
        const char* name;
        short item;
        short layout_chosen;  // the pop-up's choice before the item
    } refusals[] = {{"OK", equivalents_dialog::Ok, 1}, {"another layout", equivalents_dialog::Layout, 3}};
    // Both refusals use the same dialog, as neither ends it. In the second the pop-up already
    // shows 3 when the handler runs, so the refusal must set it back to 1 to match the fields
    // still shown.
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        d->te(8)->set_text("q");  // Fa3
        d->te(20)->set_text("q");  // Fa4
        d->popup(2)->set_cur(r.layout_chosen);
        // The warnings add up over the test, so each refusal is measured from the count just
        // before it.
        const short warned = application->shown.warnings;
        EXPECT_EQ(equivalents_dialog_item(d, r.item), 0) << "the dialog stays";
        EXPECT_EQ(application->shown.warnings, warned + 1);
        const std::string said = application->shown.last_warning.get();
        // The two escapes are the single-byte quotation marks around the character. Fa3 and Fa4
        // are positions 1 and 13, twelve semitones apart.
        for (const char* part : {"\xAB q \xBB", "Fa3", "Fa4"}) EXPECT_NE(said.find(part), std::string::npos) << said;
        EXPECT_EQ(eqmod, 1);
        EXPECT_EQ(d->popup(2)->get_cur(), 1) << "the layout shown stays";
        EXPECT_FALSE(std::filesystem::exists(keyboard()));
    }
    // Only the second field is typed again; the "q" of the first must have outlived both refusals
    // to be stored below.
    d->te(20)->set_text("s");
    EXPECT_EQ(equivalents_dialog_item(d, equivalents_dialog::Ok), 1);
    delete d;
    EXPECT_TRUE(std::filesystem::exists(keyboard()));
    EXPECT_EQ(eqcla[1][1], 'q');
    EXPECT_EQ(eqcla[1][13], 's');
}

}  // namespace
