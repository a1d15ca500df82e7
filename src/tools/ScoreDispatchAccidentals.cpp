/*
 * Sets and drags the accidentals written beside note heads. A press is tested against boxes around
 * the heads or the glyphs of the page shown; a hit gives a measure and an item number, the measure
 * is touched and recorded for undo, and the note is then changed and drawn again. What a head
 * press writes is worked out by plain functions from the note's own code, the nearest earlier code
 * on its line and the key's.
 */
#include "tools/ScoreDispatchAccidentals.h"

#include <cstring>

#include "editor/Editeur.h"
#include "layout/MidiConversion.h"
#include "layout/UtilitairesPartition.h"
#include "score/CKeySig.h"
#include "score/CMeasure.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "score/ScoreItems.h"
#include "score/Signatures.h"
#include "score/ToolNumbers.h"
#include "tools/ToolContext.h"

// ---- Decisions ----

namespace {
constexpr short kKeyTableFirst = 1, kKeyTableLast = 120;
constexpr short kKeyTableOrigin = 64;  // the entry of the top line under the key's own clef

// A flat goes up to None, not Natural: the result is the value to be read, and accidental_to_write
// decides afterwards whether a plain step needs a written natural.
short raised(short from)
{
    switch (from) {
    case accidental::None: return accidental::Sharp;
    case accidental::DoubleFlat: return accidental::Flat;
    case accidental::Flat: return accidental::None;
    case accidental::Natural: return accidental::Sharp;
    case accidental::Sharp: return accidental::DoubleSharp;
    case accidental::DoubleSharp: return accidental::DoubleSharp;
    default: return (short)(from + 1);
    }
}

short lowered(short from)
{
    switch (from) {
    case accidental::None: return accidental::Flat;
    case accidental::DoubleFlat: return accidental::DoubleFlat;
    case accidental::Flat: return accidental::DoubleFlat;
    case accidental::Natural: return accidental::Flat;
    case accidental::Sharp: return accidental::None;
    case accidental::DoubleSharp: return accidental::Sharp;
    default: return accidental::None;
    }
}
}  // namespace

short key_accidental(const short* taba, short y, short clef, short key_clef)
{
    // Zero has to map to None, since adding Natural (3) to it would write a natural on a plain
    // note. Otherwise -2 gives 1, DoubleFlat, and +1 gives 4, Sharp.
    const short a = key_alteration(taba, key_table_index(staff_step(y), clef, key_clef));
    return a ? (short)(a + accidental::Natural) : (short)accidental::None;
}

short accidental_to_write(short code, short prev, short implied)
{
    if (code == accidental::None) {
        // An earlier accidental on the line overrides the key: where the key sharpens the step,
        // prev Natural already reads plain, while prev None calls for a natural.
        const bool altered = prev ? prev != accidental::Natural : implied != accidental::None;
        return altered ? accidental::Natural : accidental::None;
    }
    // The key counts here only with no earlier accidental: with prev Natural and implied Sharp, a
    // wanted Sharp is written out.
    if (prev == code || (prev == accidental::None && implied == code)) return accidental::None;
    return code;
}

short staff_step(short y)
{
    // The 3002 keeps the dividend from going negative for heights up to 3002, so the division
    // rounds the same way above and below the top line: y 0 to 2 gives 0, y -1 gives 3003 / 3 -
    // 1000 = 1, y 3 gives 2999 / 3 - 1000 = -1.
    return (short)((3002 - y) / 3 - 1000);
}

short key_table_index(short step, short clef, short key_clef)
{
    return (short)(kKeyTableOrigin + step + clef_constant(clef) - clef_constant(key_clef));
}

short key_alteration(const short* taba, short index)
{
    if (index < kKeyTableFirst || index > kKeyTableLast) return 0;
    const short a = taba[index];
    return a >= -2 && a <= 2 ? a : (short)0;
}

short accidental_after(short tool, short cur, short prev, short implied)
{
    switch (tool) {
    case tool::AccidentalRemove: return accidental::None;
    case tool::AccidentalDoubleFlat: return accidental::DoubleFlat;
    case tool::AccidentalNatural: return accidental::Natural;
    case tool::AccidentalDoubleSharp: return accidental::DoubleSharp;
    default: break;
    }
    // Where the key sharpens the step, raising a note with a written Natural gives Sharp, which
    // the key implies, so None comes back and the natural goes. Lowering an unmarked note there
    // goes from Sharp to None, which is written as a Natural.
    const short from = cur ? cur : (prev ? prev : implied);
    const short to = tool == tool::AccidentalRaise ? raised(from) : lowered(from);
    return accidental_to_write(to, prev, implied);
}

// ---- Handlers ----

namespace {

constexpr short kUnitsLeftOfHead = 6, kUnitsRightOfHead = 8;
constexpr short kUnitsAboveHead = 5, kUnitsBelowHead = 1;
constexpr short kGlyphWidth = 10, kGlyphAbove = 8, kGlyphBelow = 2;

// The nearest earlier accidental on note k's line in measure m (the later item on a tie), 0
// when none.
short earlier_accidental(CMeasure* m, const CNote* n)
{
    short best = 10000, prev = accidental::None;
    for (short i = 1; i <= m->total(); i++) {
        const CNote* o = m->get_note_item(i);
        // Items at the same x, such as other notes of the chord, do not count, and heights must be
        // equal, so other octaves are left out.
        if (!o || o == n || o->y != n->y || o->x >= n->x || !o->alt) continue;
        const short d = (short)(n->x - o->x);
        if (d <= best) best = d, prev = o->alt;
    }
    return prev;
}

// What the key in force at the end of the touched measure gives the note's step, as a code.
short implied_accidental(const CNote* n)
{
    CKeySig* key = get_armure_start((short)(last_ma + 1), last_pa);
    const short clef = get_clef_start((short)(last_ma + 1), last_pa);
    short taba[TABA_SIZE];
    // Cleared first, so that entries armure_to_taba leaves alone read as no alteration.
    std::memset(taba, 0, sizeof taba);
    armure_to_taba(key, taba);
    return key_accidental(taba, n->y, clef, key ? key->clef : (short)1);
}

// The first note of the page shown whose head box holds the press.
bool find_head(const ToolContext& c, ItemHit* hit)
{
    const Editeur* v = c.v;
    const float px = c.x, py = c.y;
    return walk_shown(v, [&](const ShownMeasure& s) {
        for (short i = 1; i <= s.m->total(); i++) {
            const CNote* n = s.m->get_note_item(i);
            if (!n) continue;
            // The head's place in the panel: measure origin less scroll, plus the scaled note
            // offset. The box grows with the zoom: at scalex 2 it reaches 12 pixels left and 16
            // right.
            const float a = (float)(s.mx - v->ox + (short)(n->x * v->scalex));
            const float b = (float)(s.my - v->oy + (short)(n->y * v->scaley * s.ss));
            const float sy = v->scaley * s.ss;
            if (px >= a - kUnitsLeftOfHead * v->scalex && px <= a + kUnitsRightOfHead * v->scalex &&
                py >= b - kUnitsAboveHead * sy && py <= b + kUnitsBelowHead * sy) {
                hit->item = i;
                hit->at = s;
                return true;
            }
        }
        return false;
    });
}

// The first written accidental of the page shown whose glyph box holds the press.
bool find_glyph(const ToolContext& c, ItemHit* hit)
{
    const Editeur* v = c.v;
    const float px = c.x, py = c.y;
    return walk_shown(v, [&](const ShownMeasure& s) {
        for (short i = 1; i <= s.m->total(); i++) {
            const CNote* n = s.m->get_note_item(i);
            if (!n || !n->alt) continue;
            const float sy = v->scaley * s.ss;
            // dax and day are offsets from the head; the box lies wholly to the left of the
            // resulting point.
            const float gx = (float)(s.mx - v->ox + (short)(n->x * v->scalex) + (short)(n->dax * v->scalex));
            const float gy = (float)(s.my - v->oy + (short)(n->y * sy) + (short)(n->day * sy));
            if (px >= gx - kGlyphWidth * v->scalex && px <= gx && py >= gy - kGlyphAbove * sy &&
                py <= gy + kGlyphBelow * sy) {
                hit->item = i;
                hit->at = s;
                return true;
            }
        }
        return false;
    });
}

}  // namespace

short dispatch_editeur_alterations(Editeur* v, Event* e)
{
    ToolContext c;
    if (!c.begin(v, e) || c.erase) return tool_result::NotMine;
    ItemHit hit;
    if (!find_head(c, &hit) || is_refused(hit.at.m)) return tool_result::NotMine;
    // Touched first, because implied_accidental and hauteurs_changees work from last_ma and
    // last_pa; recorded before the note changes, so that undo holds the old code.
    c.touch(hit.at);
    c.record(accidental_undo::Set);
    CMeasure* m = c.at.m;
    m->change_mes_flags(0, measure_flag::MidiCurrent);
    CNote* n = m->get_note_item(hit.item);
    c.draw_item(n, DrawErase);
    n->alt = accidental_after(c.tool, n->alt, earlier_accidental(m, n), implied_accidental(n));
    // The note may now part from a tie, or a tied note after it sound another pitch.
    hauteurs_changees(last_ma, last_pa);
    c.draw_measure(DrawNormal);
    c.repaint_measure();
    if (v->up) v->up->dirty();
    c.sound(n);
    return tool_result::Handled;
}

short dispatch_editeur_bouger_alterations(Editeur* v, Event* e)
{
    ToolContext c;
    // The eraser's any-object chain reaches this handler too: an accidental is not dragged then.
    if (!c.begin(v, e) || c.erase) return tool_result::NotMine;
    ItemHit hit;
    if (!find_glyph(c, &hit) || is_refused(hit.at.m)) return tool_result::NotMine;
    c.touch(hit.at);
    c.record(accidental_undo::Moved);
    CNote* n = c.at.m->get_note_item(hit.item);
    c.draw_item(n, DrawErase);
    // A second inverted drawing at the same place takes the first away, so each step of the drag
    // inverts at the old offset, moves the glyph, then inverts at the new one.
    c.draw_item(n, DrawInvert);
    const float unit_x = v->scalex, unit_y = v->scaley * c.at.ss;
    // The start is kept in pixels and each step counts from it, so rounding does not build up. At
    // scalex 2 a dax of -10 starts at -20, and a tx of 5 gives -15 / 2, cut to -7.
    const short x0 = (short)(n->dax * unit_x), y0 = (short)(n->day * unit_y);
    c.drag(unit_x, unit_y, [&](short tx, short ty) {
        c.draw_item(n, DrawInvert);
        n->dax = (short)((x0 + tx) / unit_x);
        n->day = (short)((y0 + ty) / unit_y);
        c.draw_item(n, DrawInvert);
    });
    c.draw_item(n, DrawInvert);  // the feedback goes
    c.touch(c.at);
    c.draw_measure(DrawNormal);
    c.repaint_measure();
    return tool_result::Handled;
}
