// Favourite instruments and the instrument chooser: where the chooser starts (instrument found,
// unknown, in a group numbered 0, twice numbered), what a group change shows and what OK
// returns (an empty group gives back the number it started from); the favourites dialog's
// buttons, OK saving the options file, and Cancel putting back the favourites of the opening
// whatever the file holds.
#include "ShellFixture.h"

#include "app/FavouriteInstruments.h"
#include "app/OptionFiles.h"
#include "framework/CButton.h"
#include "framework/CDialog.h"
#include "framework/ControlHandlers.h"
#include "framework/NativeControl.h"
#include "platform/Control.h"
#include "score/Document.h"
#include "score/Synthe.h"

#include <algorithm>
#include <cstring>

namespace {

// Groups 10 "Pianos" (instruments 1, 2), 20 "Cordes" (41, 42, and 2 again), 30 "Vide" (none).
struct SynthDefinition {
    Synthe* syn = new_synthe(1, 5, 3, 1, 1, 1);
    SynthDefinition()
    {
        const struct {
            const char* name;
            short num;
        } groups[] = {{"Pianos", 10}, {"Cordes", 20}, {"Vide", 30}};
        for (short g = 1; g <= 3; g++) {
            std::strcpy(syn->groupe[g].nom, groups[g - 1].name);
            syn->groupe[g].num = groups[g - 1].num;
        }
        syn->tot_groupe = 3;
        const struct {
            const char* name;
            short num, group;
        } instruments[] = {
            {"Piano", 1, 10}, {"Clavecin", 2, 10}, {"Violon", 41, 20}, {"Alto", 42, 20}, {"Piano bis", 2, 20}};
        for (short k = 1; k <= 5; k++) {
            std::strcpy(syn->instr[k].nom, instruments[k - 1].name);
            syn->instr[k].num = instruments[k - 1].num;
            syn->instr[k].groupe = instruments[k - 1].group;
        }
        syn->tot_instr = 5;
    }
    ~SynthDefinition() { detruire_synthe(syn); }
};

TEST(InstrumentChooser, StartsOnTheInstrumentOrTheFirstOfItsGroup)
{
    SynthDefinition def;
    struct Case {
        short patch, group_entry, group, instrument_entry, shown;
    };
    const Case cases[] = {
        {42, 2, 20, 2, 3},  // Alto, second of "Cordes"
        {2, 1, 10, 2, 2},  // two instruments numbered 2: the first one's group
        {99, 1, 10, 1, 2},  // unknown: the first group, its first instrument
    };
    for (const Case& c : cases) {
        const ChooserState s = chooser_start(def.syn, c.patch);
        EXPECT_EQ(s.group_entry, c.group_entry) << c.patch;
        EXPECT_EQ(s.group, c.group) << c.patch;
        EXPECT_EQ(s.instrument_entry, c.instrument_entry) << c.patch;
        EXPECT_EQ((short)s.shown.size(), c.shown) << c.patch;
        EXPECT_EQ(chooser_choice(def.syn, s, c.patch), c.patch == 99 ? 1 : c.patch) << c.patch;
    }
    // A group numbered 0 takes the instruments of no known number.
    def.syn->groupe[3].num = 0;
    EXPECT_EQ(chooser_start(def.syn, 99).group_entry, 3);
}

TEST(InstrumentChooser, AGroupChangeShowsItsInstrumentsAndOkTakesTheFirst)
{
    SynthDefinition def;
    ChooserState s = chooser_start(def.syn, 1);
    chooser_group_changed(def.syn, 2, &s);
    EXPECT_EQ(s.group, 20);
    EXPECT_EQ(s.shown, (std::vector<short>{3, 4, 5}));
    EXPECT_EQ(s.instrument_entry, 1);
    EXPECT_EQ(chooser_choice(def.syn, s, 1), 41);
    s.instrument_entry = 3;
    EXPECT_EQ(chooser_choice(def.syn, s, 1), 2);
    // An empty group: nothing to choose, the number given comes back.
    chooser_group_changed(def.syn, 3, &s);
    EXPECT_TRUE(s.shown.empty());
    EXPECT_EQ(chooser_choice(def.syn, s, 42), 42);
    EXPECT_STREQ(get_instrument_name(2, def.syn), "Clavecin");
    EXPECT_STREQ(get_instrument_name(7, def.syn), "");
}

class Favourites : public ShellFixture {
protected:
    void TearDown() override
    {
        for (short k = 1; k <= 16; k++) patch_favoris[k] = 1;
        ShellFixture::TearDown();
    }
    static short chosen(short patch, Synthe*) { return (short)(patch + 40); }
    static std::string title(CDialog* d, short item) { return button_control(d->button(item))->text(); }
};

TEST_F(Favourites, ButtonsNameTheirInstrumentAndCancelPutsBackTheOpeningOnes)
{
    SynthDefinition def;
    for (short k = 1; k <= 16; k++) patch_favoris[k] = 1;
    patch_favoris[10] = 2;
    write_options();  // the file holds 1 everywhere but favourite 10
    patch_favoris[10] = 42;  // changed since, not saved
    CDialog* d = new CDialog("MISC", "Brindlecot.res", kFavouritesDialog, default_dialog_handler, 0);
    ASSERT_NE(d->button(favourite_button(16)), nullptr);
    FavouritesSession s = open_favourites(d, def.syn);
    s.choose = chosen;
    EXPECT_EQ(favourite_button(10), 13);
    EXPECT_EQ(title(d, 13), "Alto");
    EXPECT_EQ(title(d, 4), "Piano");
    EXPECT_EQ(favourites_dialog_item(d, 13, s), 0);  // favourite 10 through item 13
    EXPECT_EQ(patch_favoris[10], 82);
    EXPECT_EQ(title(d, 13), "");  // not in the definition
    EXPECT_EQ(favourites_dialog_item(d, favourites_item::Cancel, s), 1);
    EXPECT_EQ(patch_favoris[10], 42);  // as on opening, not as in the file
    delete d;
}

TEST_F(Favourites, OkSavesTheFavouritesInTheOptionsFile)
{
    SynthDefinition def;
    for (short k = 1; k <= 16; k++) patch_favoris[k] = 1;
    CDialog* d = new CDialog("MISC", "Brindlecot.res", kFavouritesDialog, default_dialog_handler, 0);
    FavouritesSession s = open_favourites(d, def.syn);
    s.choose = chosen;
    EXPECT_EQ(favourites_dialog_item(d, favourite_button(3), s), 0);
    EXPECT_EQ(favourites_dialog_item(d, favourites_item::Ok, s), 1);
    delete d;
    patch_favoris[3] = 0;
    read_options();
    EXPECT_EQ(patch_favoris[3], 41);
}

// OK keeps the favourites chosen for this run and tells the user, naming the file, when
// "Options.txt" could not take them: the next start would go without them.
TEST_F(Favourites, AnOptionsFileThatCannotBeWrittenKeepsTheFavouritesAndTellsTheUser)
{
    SynthDefinition def;
    const std::string options = program + "/misc/Options.txt";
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
        std::filesystem::remove_all(options);
        boxes.clear();
        if (c.place == AFolderInItsPlace) std::filesystem::create_directories(options);
        if (c.place == ReadOnly) {
            std::ofstream(options) << "1\n";
            std::filesystem::permissions(options, std::filesystem::perms::owner_read);
        }
        for (short k = 1; k <= 16; k++) patch_favoris[k] = 1;
        CDialog* d = new CDialog("MISC", "Brindlecot.res", kFavouritesDialog, default_dialog_handler, 0);
        FavouritesSession s = open_favourites(d, def.syn);
        s.choose = chosen;
        EXPECT_EQ(favourites_dialog_item(d, favourite_button(3), s), 0);
        EXPECT_EQ(favourites_dialog_item(d, favourites_item::Ok, s), 1);
        delete d;
        EXPECT_EQ(patch_favoris[3], 41) << "kept for this run";
        ASSERT_EQ(boxes.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_NE(boxes[0].find("Options.txt"), std::string::npos) << boxes[0];
        }
    }
    std::filesystem::remove_all(options);
}

// The instrument the panel shows for a score: its first soloist's, else its first record's, or
// the one shown before when the score has none.
TEST(SoloistShownPatch, TheFirstSoloistsInstrumentElseTheFirstRecordsElseTheOneShown)
{
    Ins records[4] = {};
    records[1].patch = 41;
    records[2].patch = 33;
    records[3].patch = 57;
    Ins soloist_third[4] = {};
    std::copy(records, records + 4, soloist_third);
    soloist_third[3].in_roll = 3;
    Ins soloist_first[4] = {};
    std::copy(records, records + 4, soloist_first);
    soloist_first[1].in_roll = 1;
    soloist_first[3].in_roll = 3;
    struct Case {
        const Ins* ins;
        short count, shown, expected;
    };
    for (const Case& c : {Case{records, 3, 1, 41}, Case{soloist_third, 3, 1, 57}, Case{soloist_third, 2, 1, 41},
                          Case{soloist_first, 3, 1, 41}, Case{records, 0, 57, 57}, Case{nullptr, 2, 57, 57}})
        EXPECT_EQ(soloist_shown_patch(c.ins, c.count, c.shown), c.expected) << c.count << " " << c.shown;
}

}  // namespace
