/*
 * Checks the signature routines: moving a key signature to another clef, cautionary naturals,
 * equality, widths, alteration tables and the kind of key change. Most key cases start from
 * standard(), which fills a signature from the clef tables; places() and alterations() then read
 * it back as plain vectors to compare. Several routines change the signature they are given, so
 * later assertions in a test depend on the calls before them. Accidentals are numbered from 1,
 * with alteration 2 for a flat, 3 for a natural and 4 for a sharp.
 */
#include "score/Signatures.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/CUserPanel.h"
#include "score/CKeySig.h"
#include "score/CTimeSig.h"
#include "score/MusicGlobals.h"

namespace {

// A standard signature of `value` placed for `clef`, accidentals 6 units apart from x 10.
std::unique_ptr<CKeySig> standard(short value, short clef = 1)
{
    auto k = std::make_unique<CKeySig>();
    k->value = value;
    k->clef = clef;
    // The sign of the value only picks the table and the alteration, so the count is its absolute
    // value: -2 gives two flats at x 10 and 16, and 0 gives a signature with no accidentals.
    short n = value > 0 ? value : (short)-value;
    for (short i = 1; i <= n; i++)
        k->add_accidental((short)(10 + 6 * (i - 1)), value > 0 ? tab_clef_diese[clef][i] : tab_clef_bemol[clef][i],
                          value > 0 ? 4 : 2);
    return k;
}

// Vertical places in stored order, naturals included. A smaller number is higher on the staff, one
// unit per line or space.
std::vector<short> places(CKeySig* k)
{
    std::vector<short> ys;
    for (short i = 1; i <= k->total(); i++) ys.push_back(k->y.get(i));
    return ys;
}

// Read in the same order as places(), so entry n of both vectors describes the same accidental.
std::vector<short> alterations(CKeySig* k)
{
    std::vector<short> alts;
    for (short i = 1; i <= k->total(); i++) alts.push_back(k->alt.get(i));
    return alts;
}

TEST(Signatures, TransposeStandardSignature)
{
    // Three sharps stand at 0, 3, -1 under clef 1 and each moves by 2 for clef 2, giving 2, 5, 1.
    // Two flats at 4, 1 move by -3 for clef 3: 4 becomes 1, while 1 becomes -2 and is brought back
    // by 7 to 5.
    struct Case {
        short value, from, to;
        std::vector<short> expected;
        short clef_after;
    } cases[] = {
        {3, 1, 2, {2, 5, 1}, 2},
        {-2, 1, 3, {1, 5}, 3},
        {3, 1, 9, {0, 3, -1}, 1},  // equal shifts: nothing changes, not even the clef
        {0, 1, 2, {}, 1},  // no accidentals: nothing changes
    };
    for (const Case& c : cases) {
        auto k = standard(c.value, c.from);
        transposer_armure(k.get(), c.to);
        EXPECT_EQ(places(k.get()), c.expected) << c.value << " " << c.to;
        EXPECT_EQ(k->clef, c.clef_after);
    }
}

TEST(Signatures, ClefCodesOutsideTheTablesReadAsNoClef)
{
    auto k = standard(2, 1);
    transposer_armure(k.get(), 12);  // shift 0 against clef 1: nothing moves
    EXPECT_EQ(places(k.get()), (std::vector<short>{0, 3}));
    // A negative clef also counts as shift 0, the same as clef 1, so going to clef 2 moves 0, 3 to
    // 2, 5 just as from clef 1. This time the shifts differ and the clef is replaced.
    k->clef = -4;
    transposer_armure(k.get(), 2);
    EXPECT_EQ(places(k.get()), (std::vector<short>{2, 5}));
    EXPECT_EQ(k->clef, 2);
}

TEST(Signatures, TransposeCarriesTheCautionaryNaturals)
{
    auto k = standard(1, 1);
    auto prev = standard(4, 1);
    // One sharp after four leaves three to cancel, and their naturals go before the remaining
    // sharp. The clef change below must move all four entries, from 3, -1, 2, 0 to 5, 1, 4, 2.
    ajouter_becarres(k.get(), prev.get());
    ASSERT_EQ(alterations(k.get()), (std::vector<short>{3, 3, 3, 4}));
    transposer_armure(k.get(), 2);
    EXPECT_EQ(places(k.get()), (std::vector<short>{5, 1, 4, 2}));
}

TEST(Signatures, TransposeFreeSignatureFolds)
{
    CKeySig k;
    k.type = 2;
    k.clef = 1;
    k.add_accidental(0, 0, 4);
    k.add_accidental(6, 5, 2);
    k.add_accidental(12, -1, 1);
    // Each place takes the shift and then steps of 7 until it lies in -1 to 5: 0 becomes -12 and
    // then 2, 5 becomes -7 and then 0, -1 becomes -13 and then 1.
    transposer_armure(&k, 2);  // shift -12
    for (short y : places(&k)) {
        EXPECT_GE(y, -1);
        EXPECT_LE(y, 5);
    }
    EXPECT_EQ(places(&k), (std::vector<short>{2, 0, 1}));
    EXPECT_EQ(k.clef, 2);
}

TEST(Signatures, CautionaryNaturals)
{
    // With accidentals of the same kind, only those beyond the new count are cancelled: from three
    // flats to one, the 2nd and 3rd get naturals at 1 and 5. When the kind changes, all the old
    // ones are cancelled, as both flats are before three sharps.
    struct Case {
        short prev, now;
        std::vector<short> alts;
        std::vector<short> ys;
    } cases[] = {
        {4, 1, {3, 3, 3, 4}, {3, -1, 2, 0}},  // the 2nd to 4th sharps of four
        {-2, 3, {3, 3, 4, 4, 4}, {4, 1, 0, 3, -1}},
        {1, 2, {4, 4}, {0, 3}},  // no naturals
        {0, 2, {4, 4}, {0, 3}},
        {-3, -1, {3, 3, 2}, {1, 5, 4}},
    };
    for (const Case& c : cases) {
        auto k = standard(c.now);
        auto prev = standard(c.prev);
        ajouter_becarres(k.get(), prev.get());
        EXPECT_EQ(alterations(k.get()), c.alts) << c.prev << " -> " << c.now;
        EXPECT_EQ(places(k.get()), c.ys) << c.prev << " -> " << c.now;
        // Bit 2 of the flags tells whether the signature holds naturals. Looking at the first
        // alteration is enough because naturals precede the key's own accidentals.
        EXPECT_EQ((k->flags & 2) != 0, c.alts.front() == 3);
    }
}

TEST(Signatures, NaturalsMakeRoomAndGoAgain)
{
    auto k = standard(1);
    auto prev = standard(4);
    ajouter_becarres(k.get(), prev.get());
    // The first natural stands 1 unit right of where the sharp was, at 11, and the others follow 6
    // apart. The sharp moves right by 6 for each natural plus 2, from 10 to 30.
    EXPECT_EQ(k->x.get(1), 11);
    EXPECT_EQ(k->x.get(2), 17);
    EXPECT_EQ(k->x.get(3), 23);
    EXPECT_EQ(k->x.get(4), 10 + 6 * 3 + 2);
    // Existing naturals are removed from both before new ones are counted.
    auto next = standard(2);
    ajouter_becarres(next.get(), k.get());
    EXPECT_EQ(alterations(next.get()), (std::vector<short>{4, 4}));
    supprimer_becarres(k.get());
    EXPECT_EQ(alterations(k.get()), (std::vector<short>{4}));
    EXPECT_EQ(k->x.get(1), 11);  // where the first natural stood
    EXPECT_EQ(k->flags & 2, 0);
    // With no previous signature there is nothing to cancel, so the single sharp stays alone.
    ajouter_becarres(k.get(), nullptr);
    EXPECT_EQ(k->total(), 1);
}

TEST(Signatures, KeySignatureEquality)
{
    auto a = standard(2, 1), b = standard(2, 2);
    EXPECT_EQ(armures_egales(a.get(), b.get()), 1);  // standard: by value
    EXPECT_EQ(armures_egales(a.get(), nullptr), 0);
    auto c = standard(3, 1);
    EXPECT_EQ(armures_egales(a.get(), c.get()), 0);

    CKeySig f1, f2;
    // Both free signatures get the same accidental, so the clef alone decides the first two
    // comparisons below.
    for (CKeySig* f : {&f1, &f2}) {
        f->type = 2;
        f->add_accidental(0, 2, 4);
    }
    f1.clef = 1;
    f2.clef = 9;  // same shift as clef 1: the copy keeps clef 1 and differs
    EXPECT_EQ(armures_egales(&f1, &f2), 0);
    f2.clef = 1;
    EXPECT_EQ(armures_egales(&f1, &f2), 1);
    // set() takes the value first and then the index, so this puts the first accidental at x 99.
    f2.x.set(99, 1);  // x is not compared
    EXPECT_EQ(armures_egales(&f1, &f2), 1);
    f2.alt.set(2, 1);
    EXPECT_EQ(armures_egales(&f1, &f2), 0);
    f2.alt.set(4, 1);
    f2.clef = 2;  // places re-computed for the other clef before comparing
    // The expected place is 4: place 2 under clef 1, shifted by -12 to -10, then raised by 7
    // twice. f1 still says clef 1, so equality holds only if the clefs are reconciled first.
    f2.y.set(2 - 12 + 7 + 7, 1);
    EXPECT_EQ(armures_egales(&f1, &f2), 1);
}

TEST(Signatures, TimeSignatureEqualityAndWidth)
{
    CTimeSig a, b;
    EXPECT_EQ(temps_egaux(&a, &b), 1);
    b.flags = 0;
    EXPECT_EQ(temps_egaux(&a, &b), 0);
    b.flags = 1;
    // A number beyond the first ones still counts in the comparison.
    b.upper[5] = 1;
    EXPECT_EQ(temps_egaux(&a, &b), 0);
    EXPECT_EQ(temps_egaux(&a, nullptr), 0);

    // This panel only measures text in the same font, so the expected widths follow the font's
    // metrics instead of being fixed numbers.
    CUserPanel measure(nullptr);
    measure.set_font("Marcatino", 30, 0);
    CTimeSig composite;
    composite.upper[1] = 3;
    composite.upper[2] = 2;
    composite.lower[1] = 8;
    // The upper numbers are joined with plus signs before measuring, and 2 units are added to the
    // text width.
    EXPECT_EQ(get_temps_width(&composite), measure.string_width("3+2") + 2);
    CTimeSig common;
    EXPECT_EQ(get_temps_width(&common), measure.string_width("4") + 2);
}

TEST(Signatures, KeySignatureWidth)
{
    CKeySig none;
    // An empty signature has no extent, and the result is a large negative number rather than 0,
    // so it cannot be used as a width without checking for accidentals.
    EXPECT_EQ(get_armure_width(&none), -19994);
    auto three = standard(3);
    // The sharps stand at x 10, 16 and 22: a span of 12, plus 6.
    EXPECT_EQ(get_armure_width(three.get()), 12 + 6);
}

TEST(Signatures, AlterationTable)
{
    short taba[TABA_SIZE];
    // A marker value shows whether the call touches entry 0. That entry lies on the series of 63
    // (63 - 9 x 7), so a fill starting at 0 would overwrite it with -1.
    taba[0] = 9;
    auto two_flats = standard(-2);  // B flat (place 4) and E flat (place 1)
    armure_to_taba(two_flats.get(), taba);
    EXPECT_EQ(taba[0], 9);  // entry 0 is not cleared
    // The two flats land on entries 60 and 63 and repeat every 7 entries both ways: 53, 67 and 4
    // follow from 60, and 56 from 63.
    EXPECT_EQ(taba[60], -1);
    EXPECT_EQ(taba[63], -1);
    EXPECT_EQ(taba[53], -1);
    EXPECT_EQ(taba[67], -1);
    EXPECT_EQ(taba[56], -1);
    EXPECT_EQ(taba[4], -1);
    EXPECT_EQ(taba[61], 0);

    CKeySig naturals;
    naturals.add_accidental(0, 0, 3);
    naturals.add_accidental(6, 3, 3);
    // The table still holds the flats of the previous call, so zeros everywhere from entry 1 show
    // both that it is cleared first and that a natural counts as no alteration.
    armure_to_taba(&naturals, taba);
    for (short i = 1; i < TABA_SIZE; i++) EXPECT_EQ(taba[i], 0) << i;

    CKeySig far_off;  // places outside the table are left out
    far_off.add_accidental(0, 200, 4);
    far_off.add_accidental(0, -200, 4);
    armure_to_taba(&far_off, taba);
    armure_to_taba(nullptr, taba);
    EXPECT_EQ(taba[64], 0);
}

// What each letter C..B takes from a key: the standard keys under the treble and bass clefs, a
// free signature, and no signature at all.
TEST(Signatures, TheAlterationOfEachLetter)
{
    // The letters depend on the value alone: the clef changes where accidentals are drawn, not
    // which notes they alter.
    struct Row {
        short value, clef;
        std::vector<short> letters;  // C D E F G A B
    };
    for (const Row& r :
         {Row{0, 1, {0, 0, 0, 0, 0, 0, 0}}, Row{1, 1, {0, 0, 0, 1, 0, 0, 0}}, Row{2, 2, {1, 0, 0, 1, 0, 0, 0}},
          Row{3, 1, {1, 0, 0, 1, 1, 0, 0}}, Row{7, 2, {1, 1, 1, 1, 1, 1, 1}}, Row{-1, 1, {0, 0, 0, 0, 0, 0, -1}},
          Row{-3, 2, {0, 0, -1, 0, 0, -1, -1}}, Row{-4, 3, {0, -1, -1, 0, 0, -1, -1}},
          Row{-7, 1, {-1, -1, -1, -1, -1, -1, -1}}}) {
        auto k = standard(r.value, r.clef);
        const KeyLetters letters = key_letters(k.get());
        EXPECT_EQ(std::vector<short>(letters.alt, letters.alt + 7), r.letters) << r.value << " clef " << r.clef;
    }
    CKeySig free_key;  // a flat on the second line (G) and a sharp in the top space (E)
    free_key.clef = 1;
    // Places count downwards by letter: 1 is E, then D, C, B, A, and 6 is G. The flat therefore
    // lands in the G entry and the sharp in the E entry, whatever their order in the signature.
    free_key.add_accidental(0, 6, 2);
    free_key.add_accidental(6, 1, 4);
    const KeyLetters letters = key_letters(&free_key);
    EXPECT_EQ(std::vector<short>(letters.alt, letters.alt + 7), (std::vector<short>{0, 0, 1, 0, -1, 0, 0}));
    const KeyLetters none = key_letters(nullptr);
    EXPECT_EQ(std::vector<short>(none.alt, none.alt + 7), (std::vector<short>(7, 0)));
}

TEST(Signatures, BraceWidthFollowsTheMusicFont)
{
    musical_font_index = 1;
    EXPECT_EQ(get_accol_width(), 8);
    musical_font_index = 2;
    EXPECT_EQ(get_accol_width(), 5);
    // The font index is a global shared with other tests, so it is left at 1. The checks above do
    // not stop the test when they fail, so this line still runs.
    musical_font_index = 1;
}

}  // namespace

// What a key chosen over a measure changes against the key in force there: a change of mode
// alone (same accidentals) is a change that stays, the two major modes are one.
TEST(KeyChange, WhatAChosenKeyChangesAgainstTheKeyInForce)
{
    // Standard values run from -7 to 7, so 99 cannot be mistaken for a real key; the loop turns it
    // into a null pointer.
    constexpr short kNoKey = 99;  // no key in force before: C major
    constexpr short kOtherMajor = 2;
    // A different value gives Key even when the mode differs too, as for B minor over G major. The
    // mode matters only when the accidentals agree, and then only between major and minor.
    struct Case {
        const char* what;
        short before_value, before_mode, chosen_value, chosen_mode;
        KeyChange change;
    } cases[] = {
        {"E minor over G major", 1, kMajorKeyMode, 1, kMinorKeyMode, KeyChange::Mode},
        {"G major over E minor", 1, kMinorKeyMode, 1, kMajorKeyMode, KeyChange::Mode},
        {"D minor over F major", -1, kMajorKeyMode, -1, kMinorKeyMode, KeyChange::Mode},
        {"A minor over C major", 0, kMajorKeyMode, 0, kMinorKeyMode, KeyChange::Mode},
        {"A minor with no key before", kNoKey, 0, 0, kMinorKeyMode, KeyChange::Mode},
        {"C major with no key before", kNoKey, 0, 0, kMajorKeyMode, KeyChange::None},
        {"G major with no key before", kNoKey, 0, 1, kMajorKeyMode, KeyChange::Key},
        {"G major again", 1, kMajorKeyMode, 1, kMajorKeyMode, KeyChange::None},
        {"E minor again", 1, kMinorKeyMode, 1, kMinorKeyMode, KeyChange::None},
        {"the other major mode", 1, kMajorKeyMode, 1, kOtherMajor, KeyChange::None},
        {"D major over G major", 1, kMajorKeyMode, 2, kMajorKeyMode, KeyChange::Key},
        {"B minor over G major", 1, kMajorKeyMode, 2, kMinorKeyMode, KeyChange::Key},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CKeySig> before = c.before_value == kNoKey ? nullptr : standard(c.before_value);
        if (before) before->mode = c.before_mode;
        std::unique_ptr<CKeySig> chosen = standard(c.chosen_value);
        chosen->mode = c.chosen_mode;
        EXPECT_EQ(changement_de_tonalite(before.get(), chosen.get()), c.change) << c.what;
    }
    // The temporary signature lives until the end of the full expression, so the raw pointer stays
    // valid during the call.
    EXPECT_EQ(changement_de_tonalite(standard(1).get(), nullptr), KeyChange::None) << "nothing chosen";
}
