/*
 * Finds the height at which a symbol clears its note, in staff units that grow downwards, six to a
 * space. bound_symbol_place gathers what is already around the note, the earlier symbols bound to
 * it and the other voices' notes beside it, into one reach above and one below. symbol_reach turns
 * the definition's graphic into a span about its origin. bound_symbol_y then picks a side and
 * pushes the symbol outwards past the head, the stem and those reaches, before the definition's
 * staff options are applied.
 */
#include "score/BoundSymbols.h"

#include <algorithm>

#include "framework/Bitmap.h"
#include "framework/Courbe.h"
#include "framework/Vector.h"
#include "score/CMeasure.h"
#include "score/CNote.h"
#include "score/CSymbol.h"
#include "score/ScoreItems.h"
#include "score/SymbolDefinitions.h"
#include "score/ToolsManager.h"

namespace {

constexpr short kHeadReach = 3;  // staff units from a head's middle line to its top or bottom
constexpr short kHeadMiddle = 2;  // a note's y less its head's middle line
constexpr short kClearance = 1;  // staff units kept between a bound symbol and its note
constexpr short kStaffBottom = 24;  // the bottom line; the top line is 0
constexpr short kGraphicBitmap = 1, kGraphicDrawing = 2, kGraphicCurve = 3;

}  // namespace

short side_direction(short dir, bool shared)
{
    return shared ? (short)(1 - dir) : dir;
}

bool takes_alternate(short options, short dir)
{
    return (dir == 0 && (options & symbol_option::AltStemUp)) || (dir == 1 && (options & symbol_option::AltStemDown));
}

Definition* definition_alternating_to(short id)
{
    // The palette's list counts from 1 and includes max_def; the first match in palette order
    // wins.
    for (short i = 1; pal && pal->def && i <= pal->max_def; i++) {
        Definition* d = pal->def[i];
        if (d && d->sym_id == id && (d->options & (symbol_option::AltStemUp | symbol_option::AltStemDown))) return d;
    }
    return nullptr;
}

bool shares_measure(CMeasure* m, const CNote* note)
{
    constexpr short kLastVoice = 8;
    // Only voices 1 to 8 count, for the note itself as for its neighbours.
    const auto other = [&](short voice) { return voice >= 1 && voice <= kLastVoice && voice != note->voice; };
    if (note->voice < 1 || note->voice > kLastVoice) return false;
    for (short i = 1; i <= m->total(); i++) {
        if (const CNote* n = m->get_note_item(i); n && other(n->voice)) return true;
        if (const CRest* r = m->get_rest_item(i); r && other(r->voice)) return true;
    }
    return false;
}

short into_space(short k, short anchor_y)
{
    if (k < anchor_y) {
        // A remainder takes the sign of k, hence the tests for both 3 and -3. With the anchor at
        // 10, k = 5 steps up to 3 and k = 0 to -3; with the anchor at 8, k = 12 steps down to 15.
        if (k > -3)
            while (k % 6 != 3 && k % 6 != -3) k--;
    } else if (k < 27) {
        while (k % 6 != 3 && k % 6 != -3) k++;
    }
    return k;
}

short bound_symbol_y(short k, const SymbolReach& reach, const BoundNote& note, short options)
{
    const short middle = (short)(note.y - kHeadMiddle);
    const bool above = (options & symbol_option::FromStaff) ? k <= kStaffBottom / 2 : k < note.y;
    // A stem's end on the symbol's side is kept as far off as the head's middle line: a symbol
    // under a stem turned down stands as clear of its end as one under a head of the stem's end.
    const short stem_end = (short)(note.stem_up ? middle - note.stem : middle + note.stem);
    if (above) {
        const short stem_reach = note.stem_up ? (short)(stem_end - kHeadReach) : stem_end;
        // The smallest value is the highest obstacle. A note at y 14 has its middle at 12; a stem
        // up of 18 ends at -6 and counts as reaching -9, so the limit is -10, and a symbol
        // reaching 2 below its origin goes to -12.
        const short limit = (short)(std::min({(short)(middle - kHeadReach), stem_reach, note.above}) - kClearance);
        // The symbol is only ever pushed away from the note; one already further out keeps its
        // place.
        if (k + reach.bottom > limit) k = (short)(limit - reach.bottom);
    } else {
        const short stem_reach = note.stem_up ? stem_end : (short)(stem_end + kHeadReach);
        const short limit = (short)(std::max({(short)(middle + kHeadReach), stem_reach, note.below}) + kClearance);
        if (k + reach.top < limit) k = (short)(limit - reach.top);
    }
    // A drawing that just touches an outer line does not count as crossing.
    const bool crosses = k + reach.top < kStaffBottom && k + reach.bottom > 0;
    if ((options & symbol_option::KeepClear) && crosses)
        k = above ? (short)-reach.bottom : (short)(kStaffBottom - reach.top);
    // This comes after the push out of the staff, whose result may be off a space's middle: -2
    // above the staff becomes -3.
    if (options & symbol_option::IntoSpace) k = into_space(k, note.y);
    return k;
}

void symbol_extent_units(const Definition* def, short* h, short* d)
{
    *h = *d = 0;
    if (!def->gr) return;
    if (def->type == kGraphicBitmap) {
        *h = bitmap_height(static_cast<const char*>(def->gr));
    } else if (def->type == kGraphicDrawing) {
        const Vect_dessin* g = static_cast<const Vect_dessin*>(def->gr);
        *h = (short)(g->y2 * def->dh / 100);
        *d = (short)(g->oy * def->dh / 100);
    } else if (def->type == kGraphicCurve) {
        const Courbe* c = static_cast<const Courbe*>(def->gr);
        if (c->tot < 1) return;
        short lo = c->p[1].y, hi = c->p[1].y;
        for (short k = 2; k <= c->tot; k++) lo = std::min(lo, c->p[k].y), hi = std::max(hi, c->p[k].y);
        *h = (short)(hi - lo);
        *d = (short)(*h - c->p[1].y);
    }
}

SymbolReach symbol_reach(const Definition* def)
{
    short h, d;
    symbol_extent_units(def, &h, &d);
    // The offset runs from the graphic's top to its origin: height 10 and offset 4 reach from -4
    // to 6.
    SymbolReach reach{(short)-d, (short)(h - d)};
    if (def->type == kGraphicDrawing && def->gr) {
        const Vect_dessin* g = static_cast<const Vect_dessin*>(def->gr);
        // A drawing's box need not start at 0, so its top is taken from y1: y1 4, origin 10 and 50
        // percent give -3.
        reach.top = (short)((g->y1 - g->oy) * def->dh / 100);
    }
    return reach;
}

short bound_symbol_place(CMeasure* m, const Definition* def, short k, const CNote* note, const CSymbol* self)
{
    BoundNote bound{note->y, note->dir == 0, note->height};
    const short middle = (short)(note->y - kHeadMiddle);
    for (short i = 1; i <= m->total(); i++) {
        CSymbol* other = m->get_symbol_item(i);
        // Stopping at the symbol itself makes the stacking follow the measure's order, so earlier
        // symbols never depend on later ones.
        if (other && other == self) break;
        Definition* od = other && pal ? pal->get_definition(other->tool_id) : nullptr;
        if (!od || other->note_id != note->sid || (od->options & symbol_option::Resizable)) continue;
        const SymbolReach r = symbol_reach(od);
        const short y = other->get_local_param(od, 2);
        if (y < middle)
            bound.above = std::min<short>(bound.above, (short)(y + r.top));
        else
            bound.below = std::max<short>(bound.below, (short)(y + r.bottom));
    }
    // The heads and stems of the other voices' notes beside it (a second voice under a first):
    // the symbol stands beyond those on its side too.
    constexpr short kHeadWidth = 8;
    for (short i = 1; i <= m->total(); i++) {
        const CNote* o = m->get_note_item(i);
        // Notes with the same nonzero cid are left out, as are those of the note's own voice.
        if (!o || o == note || (note->cid && o->cid == note->cid) || o->voice == note->voice) continue;
        // Heads 8 units apart or more are not beside each other: x 10 and 17 overlap, 10 and 18 do
        // not.
        if (o->x >= note->x + kHeadWidth || note->x >= o->x + kHeadWidth) continue;
        const short om = (short)(o->y - kHeadMiddle);
        const short stem_end = o->rythm < 2 ? om : (short)(o->dir == 0 ? om - o->height : om + o->height);
        const short top = std::min<short>((short)(om - kHeadReach), stem_end);
        const short bottom = std::max<short>((short)(om + kHeadReach), stem_end);
        // The other note counts only when it lies wholly on one side of this head's middle line.
        // With that line at 12, a head at 20 with an 18 unit stem down spans 17 to 38 and sets the
        // lower reach to 38; with its stem up it spans 2 to 23 and counts on neither side.
        if (top > middle) bound.below = std::max(bound.below, bottom);
        if (bottom < middle) bound.above = std::min(bound.above, top);
    }
    return bound_symbol_y(k, symbol_reach(def), bound, def->options);
}
