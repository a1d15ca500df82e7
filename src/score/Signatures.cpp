/*
 * Works on key signatures held as lists of accidentals numbered from 1, where `x`, `y` and `alt`
 * at one index describe one sign. Cautionary naturals sit at the front of the same lists, so the
 * code that moves or compares signatures has to tell them from the key's own accidentals. Changes
 * of clef go through `transposer_armure`, on a duplicate when the caller's signature must stay as
 * it is. The alteration table turns the placed signs into a value for each staff step, from which
 * the letters are read.
 */
#include "score/Signatures.h"

#include <cstdio>

#include "framework/CUserPanel.h"
#include "score/CKeySig.h"
#include "score/CTimeSig.h"
#include "score/MusicGlobals.h"
#include "framework/Arrays.h"

constexpr short ALT_NATURAL = 3;

// A clef code usable as a table row; codes outside the tables read as the row of code 0.
static short clef_row(short clef)
{
    return (clef >= 0 && clef <= 9) ? clef : 0;
}

// Number of cautionary naturals at the front of the lists.
static short leading_naturals(CKeySig* k)
{
    short m = 0;
    while (m < k->total() && k->alt.get((short)(m + 1)) == ALT_NATURAL) m++;
    return m;
}

// Gives the leading naturals the places of the same run of the new clef's row of `table`,
// when their present places are a run of the old clef's row. Returns 1 when placed.
static short replace_naturals(CKeySig* k, short m, const short (*table)[8], short old_row, short new_row)
{
    // A run of m places starting at j must end by place 7. Naturals that cancel the end of a
    // longer key start late in the row: going from four sharps to two, they match at j = 3.
    for (short j = 1; j <= 8 - m; j++) {
        short i = 0;
        while (i < m && k->y.get((short)(i + 1)) == table[old_row][j + i]) i++;
        if (i < m) continue;
        for (i = 0; i < m; i++) k->y.set(table[new_row][j + i], (short)(i + 1));
        return 1;
    }
    return 0;
}

void transposer_armure(CKeySig* k, short clef)
{
    short old_row = clef_row(k->clef), new_row = clef_row(clef);
    short d = (short)(clef_constant(new_row) - clef_constant(old_row));
    if (d == 0 || k->total() == 0) return;
    // Type 2 has no table to follow: each sign moves by the clefs' difference, then by whole
    // octaves of 7 steps into -1 to 5, so 7 becomes 0.
    if (k->type == 2) {
        for (short i = 1; i <= k->total(); i++) {
            short y = (short)(k->y.get(i) + d);
            while (y < -1) y += 7;
            while (y > 5) y -= 7;
            k->y.set(y, i);
        }
    } else if (k->type == 1) {
        const short(*places)[8] = k->value > 0 ? tab_clef_diese : tab_clef_bemol;
        short n = 0;
        for (short i = 1; i <= k->total(); i++) {
            // Naturals are passed over without being counted, so the first real accidental still
            // takes place 1 of the row.
            if (k->alt.get(i) == ALT_NATURAL) continue;
            if (++n <= 7) k->y.set(places[new_row][n], i);
        }
        short m = leading_naturals(k);
        // The naturals belong to the previous key, whose sign is not known here, so both tables
        // are tried.
        if (m > 0 && !replace_naturals(k, m, tab_clef_diese, old_row, new_row))
            replace_naturals(k, m, tab_clef_bemol, old_row, new_row);
    }
    k->clef = clef;
}

void supprimer_becarres(CKeySig* k)
{
    if (k->type != 1) return;
    // Remembers where the first natural stood, so that the accidentals left can slide back to that
    // x.
    short x0 = k->x.get(1);
    while (k->total() > 0 && k->alt.get(1) == ALT_NATURAL) k->remove_accidental(1);
    if (k->total() > 0) {
        short shift = (short)(k->x.get(1) - x0);
        for (short i = 1; i <= k->total(); i++) k->x.set((short)(k->x.get(i) - shift), i);
    }
    k->flags &= ~2;
}

// Number of naturals that cancel the previous value p when the new value is v; 0 for none.
static short naturals_needed(short p, short v)
{
    // A key on the same side loses only the difference: 4 to 2 gives 2, -3 to -1 gives 2. Crossing
    // to the other side cancels everything: 3 to -2 gives 3. A growing key needs none.
    if (p > 0 && v < p) return v >= 0 ? (short)(p - v) : p;
    if (p < 0 && v > p) return v <= 0 ? (short)(v - p) : (short)-p;
    return 0;
}

// Works on a stripped copy of `prev`, placed for the clef of `k`, so that its places can be copied
// as they are and `prev` stays unchanged. The old naturals of `k` go first, or repeated calls
// would pile them up.
void ajouter_becarres(CKeySig* k, CKeySig* prev)
{
    if (!prev) return;
    CKeySig* copy = static_cast<CKeySig*>(prev->duplicate());
    supprimer_becarres(copy);
    transposer_armure(copy, k->clef);
    supprimer_becarres(k);
    short d = (k->type == 1 && copy->type == 1) ? naturals_needed(copy->value, k->value) : 0;
    if (d > 0) {
        short x1 = k->x.get(1);
        short n = copy->total();
        // Makes room at 6 per natural plus a gap of 2: two naturals push the key 14 to the right.
        for (short i = 1; i <= k->total(); i++) k->x.set((short)(k->x.get(i) + 6 * d + 2), i);
        for (short j = 1; j <= d; j++) {
            short at = j;
            k->x.insert((short)(x1 + 1 + 6 * (j - 1)), at);
            // Takes the last d places of the old key: with n = 4 and d = 2, places 3 and 4.
            k->y.insert(copy->y.get((short)(n - d + j)), at);
            k->alt.insert(ALT_NATURAL, at);
        }
        k->flags |= 2;
    }
    delete copy;
}

short armures_egales(CKeySig* a, CKeySig* b)
{
    if (!a || !b) return 0;
    // Two standard signatures are equal on value alone, whatever their clef, mode or naturals;
    // `changement_de_tonalite` therefore compares the modes itself.
    if (a->type == 1 && b->type == 1 && a->value == b->value) return 1;
    if (a->total() != b->total()) return 0;
    CKeySig* copy = nullptr;
    if (a->clef != b->clef) {
        copy = static_cast<CKeySig*>(a->duplicate());
        transposer_armure(copy, b->clef);
        a = copy;
    }
    short equal = a->mode == b->mode && a->type == b->type && a->value == b->value && a->clef == b->clef;
    for (short i = 1; equal && i <= a->total(); i++)
        equal = a->y.get(i) == b->y.get(i) && a->alt.get(i) == b->alt.get(i);
    delete copy;
    return equal ? 1 : 0;
}

bool mode_mineur(const CKeySig* k)
{
    return k && k->mode == kMinorKeyMode;
}

KeyChange changement_de_tonalite(CKeySig* before, CKeySig* chosen)
{
    if (!chosen) return KeyChange::None;
    if (!before) {
        // With no key before, C major is assumed: an empty signature changes something only if it
        // is minor.
        if (chosen->total() > 0) return KeyChange::Key;
        return mode_mineur(chosen) ? KeyChange::Mode : KeyChange::None;
    }
    if (!armures_egales(chosen, before)) return KeyChange::Key;
    return mode_mineur(chosen) != mode_mineur(before) ? KeyChange::Mode : KeyChange::None;
}

short temps_egaux(CTimeSig* a, CTimeSig* b)
{
    if (!a || !b) return 0;
    for (short i = 1; i <= 5; i++)
        if (a->upper[i] != b->upper[i] || a->lower[i] != b->lower[i]) return 0;
    return a->flags == b->flags ? 1 : 0;
}

// Measures from the leftmost to the rightmost sign, plus 6 for the last one: signs at 20, 26 and
// 32 give 18.
short get_armure_width(CKeySig* k)
{
    short lo = 10000, hi = -10000;
    for (short i = 1; i <= k->total(); i++) {
        short x = k->x.get(i);
        if (x < lo) lo = x;
        if (x > hi) hi = x;
    }
    return (short)(hi - lo + 6);
}

// The text of one row of a time signature: its first term, then "+" and each further term.
static void meter_text(const short* terms, char* out, size_t size)
{
    int used = std::snprintf(out, size, "%hd", terms[1]);
    // `snprintf` returns the length the full text needs, so `used` can reach `size`; the test
    // stops before `size - used` would wrap around. Zero terms are skipped: 3, 2, 0 gives "3+2".
    for (short i = 2; i <= 5; i++)
        if (terms[i] != 0 && used >= 0 && (size_t)used < size)
            used += std::snprintf(out + used, size - (size_t)used, "+%hd", terms[i]);
}

short get_temps_width(CTimeSig* t)
{
    char upper[64], lower[64];
    meter_text(t->upper, upper, sizeof upper);
    meter_text(t->lower, lower, sizeof lower);
    CUserPanel* scratch = new CUserPanel(nullptr);
    scratch->set_font("Marcatino", 30, 0);
    short wu = scratch->string_width(upper), wl = scratch->string_width(lower);
    delete scratch;
    return (short)((wu > wl ? wu : wl) + 2);
}

void armure_to_taba(CKeySig* k, short* taba)
{
    for (short i = 1; i < TABA_SIZE; i++) taba[i] = 0;
    if (!k) return;
    for (short i = 1; i <= k->total(); i++) {
        short index = (short)(64 - k->y.get(i));
        // Sharp 4 becomes 1, flat 2 becomes -1 and a natural 0, so cautionary naturals alter
        // nothing.
        if (index >= 0 && index < TABA_SIZE) taba[index] = (short)(k->alt.get(i) - ALT_NATURAL);
    }
    // Spreads each alteration to the same letter in every octave, seven entries apart: 64 reaches
    // 71 and 57. Entries already set are kept.
    for (short s = 55; s <= 65; s++) {
        if (taba[s] == 0) continue;
        for (short t = (short)(s + 7); t < TABA_SIZE; t += 7)
            if (taba[t] == 0) taba[t] = taba[s];
        for (short t = (short)(s - 7); t >= 0; t -= 7)
            if (taba[t] == 0) taba[t] = taba[s];
    }
}

KeyLetters key_letters(CKeySig* k)
{
    KeyLetters letters;
    short taba[TABA_SIZE];
    armure_to_taba(k, taba);
    // Entry 64 + s is step s below the top line under the clef the accidentals were placed for.
    const short top = (short)(clef_constant(k && k->clef ? k->clef : 1) + 45);
    // Adding 70 keeps the remainder positive for low clefs. On the treble clef top is 45, so a
    // sharp on the top line, F, lands in `alt[3]`.
    for (short s = 0; s < 7; s++) letters.alt[(top + 7 * 10 - s) % 7] = taba[64 - s];
    return letters;
}

short get_accol_width()
{
    return musical_font_index == 1 ? 8 : 5;
}
