/*
 * Lets the end of a note's stem be dragged and keeps the beam of its group in step. The handler
 * looks through the shown measures for a stem end under the press, gathers the stemmed notes of
 * the same group and puts their measures in the undo level before the drag starts. During the
 * drag, small functions over plain numbers turn pointer travel into a height within a range, and
 * calcul_groupe then lays out the group again. The heights and directions saved beforehand serve
 * afterwards to move the symbols bound to the notes.
 */
#include "tools/ScoreDispatchLength.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "editor/Editeur.h"
#include "editor/ItemHitTest.h"
#include "framework/CUndoManager.h"
#include "framework/CUserPanel.h"
#include "framework/Event.h"
#include "layout/UtilitairesGroupesAccords.h"
#include "layout/UtilitairesPartition.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/MusicSettings.h"
#include "score/ToolNumbers.h"
#include "score/ScoreItems.h"
#include "tools/ToolContext.h"

namespace {

constexpr short kUndoStemLength = 13;  // undo operation of a stem drag
constexpr short kMostMovingNotes = 100;
// At this angle the two ends of a beam may differ by as much as their distance in x, less the 2
// units limite_hampe takes off.
constexpr short kBeamAngleUnit = 45;

// One note whose stem may move, with its measure and what it was before the drag.
struct Moving {
    CMeasure* m;
    // The measure's index in doc->mes, which undo and the staff lookup need, and the note's place
    // in that measure.
    short measure_id, item;
    CNote* n;
    // Copies are needed because the drag overwrites the height in the note itself.
    short height, dir;
};

// Every measure of column `ma` of the master system, one per staff.
std::vector<std::pair<CMeasure*, short>> column_measures(short ma)
{
    std::vector<std::pair<CMeasure*, short>> all;
    const short staves = doc->sys[1]->tot_por;
    for (short p = 1; p <= staves; p++) {
        Portee* staff = doc->por[doc->sys[1]->por[p]];
        // Staves can have different numbers of measures, so one that ends before this column is
        // passed over.
        if (!staff || ma > staff->tot_mes) continue;
        const short id = staff->mes[ma];
        if (doc->mes[id]) all.push_back({doc->mes[id], id});
    }
    return all;
}

// A note outside any chord (cid 0) counts even at height 0; a chord note counts only when it
// carries a height itself.
bool has_stem(const CNote* n)
{
    return n->height != 0 || n->cid == 0;
}

}  // namespace

bool stem_end_holds(const StemEnd& s, float scalex, float scaley, float ss, short px, short py)
{
    // The window is right of the head for a stem up and around it for a stem down. With hy 100,
    // height 28 and scales of 1, a stem up is taken from py 68 to 76.
    const bool across = s.down ? (px >= s.hx - 3 * scalex && px <= s.hx + 5 * scalex)
                               : (px >= s.hx + 3 * scalex && px <= s.hx + 11 * scalex);
    if (!across) return false;
    const short h = s.down ? s.height : (short)-s.height;
    return py >= s.hy + (h - 4) * scaley * ss && py <= s.hy + (h + 4) * scaley * ss;
}

StemRange limite_hampe(short y, bool down, short height, short e, short span, short angle)
{
    (void)height;
    // With y 10, e 40, stem down, span 20 and angle 45, d is 18 and the range is 12 to 48. With
    // span 0, d is -2, so the bounds come out reversed and the swap below puts them in order.
    const short d = (short)(std::abs((int)(span * (angle / (double)kBeamAngleUnit))) - 2);
    const short base = down ? (short)(e - y) : (short)(y - e);
    StemRange r{(short)(base - d), (short)(base + d)};
    if (r.lowest > r.highest) std::swap(r.lowest, r.highest);
    return r;
}

short hauteur_suivante(short height, bool down, short delta, const StemRange& r)
{
    // Clamping before the move makes a height outside the range respond at once: at 60 in a range
    // of 12 to 48, a step of -5 on a stem down gives 43, not 48.
    height = std::max(r.lowest, std::min(r.highest, height));
    height = (short)(down ? height + delta : height - delta);
    return std::max(r.lowest, std::min(r.highest, height));
}

short dispatch_editeur_hauteurs(Editeur* v, Event* e)
{
    ToolContext c;
    if (!c.begin(v, e) || c.erase) return tool_result::NotMine;
    ShownMeasure hit;
    short item = 0;
    walk_shown(v, [&](const ShownMeasure& s) {
        const short left = (short)(s.mx - v->ox), top = (short)(s.my - v->oy);
        for (short i = 1; i <= s.m->total(); i++) {
            CNote* n = s.m->get_note_item(i);
            if (!n || n->rythm <= 1) continue;
            StemEnd end{(short)(left + (short)(n->x * v->scalex)),
                        (short)(top + (short)((n->y - 2) * v->scaley * s.ss)), n->dir == 1, n->height};
            if (!stem_end_holds(end, v->scalex, v->scaley, s.ss, c.x, c.y)) continue;
            hit = s, item = i;
            return true;
        }
        return false;
    });
    // hit is filled only together with item, so item has to be tested before hit.m is used.
    if (!item || is_refused(hit.m)) return tool_result::NotMine;
    CNote* grabbed = hit.m->get_note_item(item);
    // A chord note without a stem of its own: not taken, nothing changed.
    if (grabbed->cid != 0 && grabbed->height == 0) return tool_result::NotMine;
    c.touch(hit);
    c.record(kUndoStemLength);
    short gid = grabbed->gid;

    // The notes whose stems may move, and the ends of the beam.
    std::vector<Moving> moving;
    if (gid == 0) {
        moving.push_back({hit.m, hit.index, item, grabbed, grabbed->height, grabbed->dir});
    } else {
        std::vector<std::pair<CMeasure*, short>> where = {{hit.m, hit.index}};
        // A negative gid marks a group across staves, so its notes are sought in every staff of
        // the column; a positive one stays within the hit measure.
        if (gid < 0) where = column_measures(last_ma);
        for (auto [m, id] : where)
            for (short i = 1; i <= m->total() && (short)moving.size() < kMostMovingNotes; i++)
                if (CNote* n = m->get_note_item(i))
                    if (n->gid == gid && has_stem(n)) moving.push_back({m, id, i, n, n->height, n->dir});
    }
    const Moving* low = nullptr;
    const Moving* high = nullptr;
    // low and high point into moving, which must not grow from here on or they would dangle.
    for (const Moving& mv : moving) {
        if (!low || mv.n->x < low->n->x) low = &mv;
        if (!high || mv.n->x > high->n->x) high = &mv;
    }
    const bool inner = gid != 0 && low && high && grabbed->x > low->n->x && grabbed->x < high->n->x;
    // The stems of a group across staves move in the other staves' measures too: each of those
    // measures joins the undo level before anything changes.
    std::vector<short> recorded{hit.index};
    for (const Moving& mv : moving) {
        if (!v->undo || std::find(recorded.begin(), recorded.end(), mv.measure_id) != recorded.end()) continue;
        recorded.push_back(mv.measure_id);
        v->undo->add_obj(reinterpret_cast<void**>(&doc->mes[mv.measure_id]), kUndoKindMeasure, 0, 0);
    }
    StemRange range;
    // Single notes and inner notes keep the default wide range. For a group across staves the
    // grabbed note stands in as its own other end with span 0, so a height of 30 may go from 28 to
    // 32.
    if (gid != 0 && !inner && low && high) {
        const CNote* other = gid > 0 ? (grabbed == low->n ? high->n : low->n) : grabbed;
        const short end_y = other->dir == 1 ? (short)(other->y + other->height) : (short)(other->y - other->height);
        const short span = gid > 0 ? (short)(high->n->x - low->n->x) : (short)0;
        range = limite_hampe(grabbed->y, grabbed->dir == 1, grabbed->height, end_y, span, doc->angle_ligatures);
    }
    // The measure's band is painted afresh as the stems move.
    const bool down = grabbed->dir == 1;
    const float unit_y = v->scaley * c.at.ss;
    short steps = 0;
    c.drag(32000.0f, unit_y, [&](short, short ty) {
        // Steps are counted from the total travel, so fractions are not lost: with unit_y 2.5,
        // travel of 6 then 8 pixels gives 2 then 3 units, a delta of 1.
        const short now = (short)(ty / unit_y), delta = (short)(now - steps);
        if (!delta) return;
        steps = now;
        grabbed->height = hauteur_suivante(grabbed->height, down, delta, range);
        // Both ends shift by the same delta, which keeps the slope; a stem up shortens when the
        // pointer goes down, hence the opposite sign.
        if (inner)
            for (const Moving* end : {low, high}) {
                CNote* n = end->n;
                n->height = (short)(n->dir == 1 ? n->height + delta : n->height - delta);
            }
        if (gid != 0) calcul_groupe(hit.m, &gid, v->scalex, v->scaley, v->up);
        c.repaint_measure();
    });

    // Runs after the drag, when the notes hold their final heights, and passes the old height and
    // direction along with them.
    for (const Moving& mv : moving) {
        if (!mv.n->sid || mv.m != hit.m) continue;
        c.move_bound_symbols(mv.n->sid, c.px_x(mv.n->x), c.px_y(mv.n->y), mv.height, mv.dir, mv.item, 1, 1);
    }
    c.touch(hit);
    c.draw_measure(DrawNormal);
    c.repaint_measure();
    for (const Moving& mv : moving)
        if (mv.m != hit.m) repaint_measure_band(v, mv.m, staff_scale_of(find_abs_staff(mv.measure_id)));
    return tool_result::Handled;
}
