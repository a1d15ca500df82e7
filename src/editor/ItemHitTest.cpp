/*
 * Finds what lies under or near a point of the score panel. Everything rests on one walk over the
 * current page's systems, staves and measures, which hands each measure to a callback with its
 * scaled place and stops at the first true. The searches for notes, rests and measures are such
 * callbacks. Measure places are in scaled page coordinates, before scrolling, whereas x and y come
 * in as panel coordinates; each test therefore adds or subtracts the view's ox and oy, and mixing
 * the two would shift the hits by the scroll offset.
 */
#include "editor/ItemHitTest.h"

#include "editor/Editeur.h"
#include "layout/UtilitairesPartition.h"
#include "score/MusicSettings.h"

namespace {

// Truncates toward zero, so 10.9 gives 10 and -10.9 gives -10. The value must fit a short.
short trunc_short(double v)
{
    return (short)v;
}

// The bound is inclusive and index 0 is accepted; a missing list or an index out of range gives
// null, which the walk skips.
template <class T> T* entry(T** list, short i, short last)
{
    return list && i >= 0 && i <= last ? list[i] : nullptr;
}

}  // namespace

// A staff_size of 75 gives 0.75. A missing document, an unknown part or a size of zero or less
// gives 1, so callers can multiply by the result without a test.
float staff_scale_of(short part)
{
    if (!doc || !doc->ins || part < 1 || part > doc->tot_ins || doc->ins[part].staff_size <= 0) return 1.0f;
    return doc->ins[part].staff_size / 100.0f;
}

bool walk_shown_measures(const Editeur* v, bool (*f)(const ShownMeasure&, void*), void* data)
{
    if (!doc) return false;
    // cur_pag is 0 in linear view, and entry() lets 0 through, so the same walk serves both views.
    Page* page = entry(doc->pag, doc->cur_pag, doc->max_pag);
    for (short k = 1; page && k <= page->tot_sys && k <= page->max_sys; k++) {
        const short sid = page->sys[k];
        Systeme* sys = sid >= 1 ? entry(doc->sys, sid, doc->max_sys) : nullptr;
        for (short j = 1; sys && j <= sys->tot_por && j <= sys->max_por; j++) {
            const short pid = sys->por[j];
            Portee* staff = pid >= 1 ? entry(doc->por, pid, doc->max_por) : nullptr;
            if (!staff || staff->tot_mes < 1) continue;
            ShownMeasure s;
            s.staff = pid, s.system = sid, s.ppos = j, s.spos = k;
            short column = 0;
            // The part is looked up once, from the staff's first measure; it and its scale then
            // hold for the whole staff.
            localiser_mesure(staff->mes[1], &column, &s.part);
            s.ss = staff_scale_of(s.part);
            for (short t = 1; t <= staff->tot_mes && t <= staff->max_mes; t++) {
                const short mid = staff->mes[t];
                CMeasure* m = mid >= 1 ? entry(doc->mes, mid, doc->max_mes) : nullptr;
                if (!m) continue;
                s.m = m, s.index = mid, s.mpos = t;
                s.mx = trunc_short(m->x * v->scalex);
                s.my = trunc_short(m->y * v->scaley);
                s.mw = trunc_short(m->width * v->scalex);
                if (f(s, data)) return true;
            }
        }
    }
    return false;
}

// The right edge is left out, so that adjoining measures do not both claim a point: a measure at
// 100 with width 50 covers 100 to 149.
bool spans_x(const Editeur* v, const ShownMeasure& s, short x)
{
    return s.mx - v->ox <= x && x < s.mx - v->ox + s.mw;
}

// The larger of the horizontal and vertical gaps, and 0 inside the box. A point 3 to the right and
// 4 below is at distance 4, not 5.
float box_distance(const HitBox& b, float vx, float vy)
{
    const float dx = vx < b.left ? b.left - vx : vx > b.right ? vx - b.right : 0.0f;
    const float dy = vy < b.top ? b.top - vy : vy > b.bottom ? vy - b.bottom : 0.0f;
    return dx > dy ? dx : dy;
}

// The staff's scale applies to the note's height and to the box, but not to the note's x. At scale
// 1 a note at (100, 50) gets a box from 99 to 107 across and from 45 to 51 down.
HitBox note_box(const Editeur* v, const ShownMeasure& s, const CNote* n)
{
    const float sx = v->scalex * s.ss, sy = v->scaley * s.ss;
    const short nx = trunc_short(s.mx + n->x * v->scalex);
    const short ny = trunc_short(s.my + n->y * v->scaley * s.ss);
    return {nx - sx, ny - 5 * sy, nx + 7 * sx, ny + sy};
}

HitBox rest_box(const Editeur* v, const ShownMeasure& s, const CRest* r)
{
    // A rythm outside 0 to 9 uses entry 9, which keeps the index within the range used for the
    // four tables.
    const short k = r->rythm >= 0 && r->rythm <= 9 ? r->rythm : 9;
    const float sx = v->scalex * s.ss, sy = v->scaley * s.ss;
    const short rx = trunc_short(s.mx + r->x * v->scalex);
    const short ry = trunc_short(s.my + r->y * v->scaley * s.ss);
    return {rx + vds2[k] * sx, ry + vds4[k] * sy, rx + vds1[k] * sx, ry + vds3[k] * sy};
}

bool note_box_holds(const Editeur* v, const ShownMeasure& s, const CNote* n, float vx, float vy)
{
    const HitBox b = note_box(v, s, n);
    return b.left <= vx && vx <= b.right && b.top <= vy && vy <= b.bottom;
}

bool rest_box_holds(const Editeur* v, const ShownMeasure& s, const CRest* r, float vx, float vy)
{
    const HitBox b = rest_box(v, s, r);
    return b.left <= vx && vx <= b.right && b.top <= vy && vy <= b.bottom;
}

namespace {

template <class T, class Holds> short find_at(const Editeur* v, short x, short y, ItemHit* hit, Holds holds)
{
    const float vx = (float)(x + v->ox), vy = (float)(y + v->oy);
    return walk_shown(v,
                      [&](const ShownMeasure& s) {
                          // Stored for each measure visited, before any test, so after a failed
                          // search it holds the last measure walked. Only the return value tells
                          // whether there was a hit.
                          hit->at = s;
                          if (!spans_x(v, s, x)) return false;
                          for (short i = 1; i <= s.m->total(); i++) {
                              const T* o = object_as<T>(s.m->get_item(i));
                              if (o && holds(v, s, o, vx, vy)) {
                                  hit->item = i;
                                  return true;
                              }
                          }
                          return false;
                      })
        ? 1
        : 0;
}

template <class T, class Box>
short find_near(const Editeur* v, short x, short y, float reach, ItemHit* hit, float* distance, Box box)
{
    const float vx = (float)(x + v->ox), vy = (float)(y + v->oy);
    bool found = false;
    walk_shown(v, [&](const ShownMeasure& s) {
        // A cheap first test, widened by reach on both sides, since a box may stick out of its
        // measure.
        if (x < s.mx - v->ox - reach || x >= s.mx - v->ox + s.mw + reach) return false;
        for (short i = 1; i <= s.m->total(); i++) {
            const T* o = object_as<T>(s.m->get_item(i));
            if (!o) continue;
            const float d = box_distance(box(v, s, o), vx, vy);
            // The strict comparison keeps the first of two equally near items. *distance is
            // written only on a hit, so it must not be read when the result is 0.
            if (d <= reach && (!found || d < *distance)) {
                found = true;
                *distance = d;
                hit->at = s;
                hit->item = i;
            }
        }
        // Never stops the walk: a later measure may hold something nearer.
        return false;
    });
    return found ? 1 : 0;
}

}  // namespace

short find_note_near(const Editeur* v, short x, short y, float reach, ItemHit* hit, float* distance)
{
    return find_near<CNote>(v, x, y, reach, hit, distance, note_box);
}

short find_rest_near(const Editeur* v, short x, short y, float reach, ItemHit* hit, float* distance)
{
    return find_near<CRest>(v, x, y, reach, hit, distance, rest_box);
}

short find_note_at(const Editeur* v, short x, short y, ItemHit* hit)
{
    return find_at<CNote>(v, x, y, hit, note_box_holds);
}

short find_rest_at(const Editeur* v, short x, short y, ItemHit* hit)
{
    return find_at<CRest>(v, x, y, hit, rest_box_holds);
}

// Takes the measure whose 24-unit staff height contains the point, else the nearest above or below
// among those that span x. False means that no measure qualified, and *target is then untouched.
bool target_measure(const Editeur* v, short x, short y, ShownMeasure* target)
{
    int32_t best = 30000;
    bool found = false;
    const bool inside = walk_shown(v, [&](const ShownMeasure& s) {
        if (!spans_x(v, s, x)) return false;
        const short top = (short)(s.my - v->oy);
        const float bottom = top + 24 * v->scaley * s.ss;
        if (top <= y && y <= bottom) {
            *target = s;
            return true;
        }
        const float distance = y < top ? (float)(top - y) : y - bottom;
        if (distance < best) {
            // The stored distance loses its fraction: after 5.6 is kept as 5, a later 5.2 does not
            // replace it.
            best = (int32_t)distance;
            *target = s;
            found = true;
        }
        return false;
    });
    return inside || found;
}

namespace {

short hit_outputs(short found, const ItemHit& h, short* index, short* mn, short* pn, short* sn, short* mm, short* pp,
                  short* ss)
{
    // The positions first: a caller may pass one variable for several of them.
    *mm = h.at.mpos, *pp = h.at.ppos, *ss = h.at.spos;
    *mn = h.at.index, *pn = h.at.staff, *sn = h.at.system;
    // Without a hit the caller's index keeps its value, although the positions above have been
    // overwritten.
    if (found) *index = h.item;
    return found;
}

}  // namespace

short Editeur::trouver_note_clic(short x, short y, short* index, short* mn, short* pn, short* sn, short* mm, short* pp,
                                 short* ss)
{
    ItemHit h;
    const short found = find_note_at(this, x, y, &h);
    return hit_outputs(found, h, index, mn, pn, sn, mm, pp, ss);
}

short Editeur::trouver_silence_clic(short x, short y, short* index, short* mn, short* pn, short* sn, short* mm,
                                    short* pp, short* ss)
{
    ItemHit h;
    const short found = find_rest_at(this, x, y, &h);
    return hit_outputs(found, h, index, mn, pn, sn, mm, pp, ss);
}

// Gives the column of the first measure in walk order that spans x and lies within 30 pixels of y,
// or 0 if there is none. The margin does not grow with the zoom: with the top at 100 and scale 1,
// y may run from 70 to 154.
short measure_column_at(const Editeur* v, short x, short y)
{
    constexpr short kReach = 30;
    short column = 0;
    walk_shown(v, [&](const ShownMeasure& s) {
        if (!spans_x(v, s, x)) return false;
        const short top = (short)(s.my - v->oy);
        const short bottom = (short)(top + (short)(24 * v->scaley * s.ss));
        if (y < top - kReach || y > bottom + kReach) return false;
        short part = 0;
        localiser_mesure(s.index, &column, &part);
        return true;
    });
    return column;
}
