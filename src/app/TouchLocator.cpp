/*
 * Turns points on the page, pen or panel into musical and pointer decisions, using only the values
 * passed in and keeping no state between calls. A touch is narrowed from system to staff to
 * measure, then converted to a height and a tick, and finally to the accompaniment window to
 * queue. The remaining functions stand apart from that path and answer separate questions about
 * pointer moves, the play indicator and drops. Failure is told by the returned value: a default
 * result, 0 or a null pointer.
 */
#include "app/TouchLocator.h"

#include <algorithm>

namespace {

constexpr int32_t kFullHeight = 100, kLowHeight = 50;
constexpr int32_t kBendFloor = 60;

// All measures of a staff line are taken to share the y of the first one; a line without measures
// counts as y 0 in the midpoints.
int32_t first_y(const TouchStaffLine& staff)
{
    return staff.measures.empty() ? 0 : staff.measures.front().y;
}

bool inside(const TouchArea& a, int32_t x, int32_t y)
{
    return x >= a.x1 && x <= a.x2 && y >= a.y1 && y <= a.y2;
}

// The first of the items whose lower midpoint lies at or below y, else the last: the rule that
// chooses a system in the page and a staff in a system. `bottom(i)` is the y of item i's
// lowest staff line top, `top(i)` that of its highest.
template <typename Bottom, typename Top> size_t by_midpoints(size_t count, int32_t y, Bottom bottom, Top top)
{
    // A y exactly on the midpoint goes to the upper item. With tops at 100 and 200 and a staff
    // height of 24 the limit is (100 + 24 + 200) / 2 = 162, so 162 picks the first and 163 the
    // second. The count must be at least 1, since the fallback is count - 1.
    for (size_t i = 0; i + 1 < count; i++)
        if (y <= (bottom(i) + kStaffHeight + top(i + 1)) / 2) return i;
    return count - 1;
}

}  // namespace

short touch_height(int32_t d)
{
    // Touches above the staff read as full height and touches below it as the low height. Halfway
    // down gives 75.
    d = std::clamp<int32_t>(d, 0, kStaffHeight);
    return (short)((kStaffHeight - d) * (kFullHeight - kLowHeight) / kStaffHeight + kLowHeight);
}

short height_pitch_bend(short hpor)
{
    if (hpor < kBendFloor) return 0;
    // The product is cut to a whole number: a height of 75 gives 37.5, returned as 37.
    return (short)((hpor - kBendFloor) * 2.5);
}

bool queue_touched_measure(short cur_mode, bool accomp_actif, int32_t xr, short jump_next, int32_t trsol,
                           int32_t length, bool last_measure)
{
    // The tick limit is strict: in a measure of 1920 ticks, tick 1679 can still keep the touched
    // measure and 1680 asks for the next. The last measure must answer true, because the caller
    // otherwise reads the column after it.
    return cur_mode == kModeAccompanimentOff || !accomp_actif || (xr < jump_next && trsol < length - kQueueNextTicks) ||
        last_measure;
}

TouchPlace localiser(const TouchScore& score, const TouchContext& context, int32_t x, int32_t y)
{
    TouchPlace p;
    const short N = score.measure_count();
    if (!inside(score.area, x, y) || score.systems.empty() || N < 1) return p;

    const std::vector<TouchSystem>& systems = score.systems;
    // The midpoint lookups below call front() and back() on each system's staves, so one system
    // without staves makes the whole touch count as not found.
    for (const TouchSystem& s : systems)
        if (s.staves.empty()) return p;
    const size_t si = by_midpoints(
        systems.size(), y, [&](size_t i) { return first_y(systems[i].staves.back()); },
        [&](size_t i) { return first_y(systems[i].staves.front()); });
    const TouchSystem& system = systems[si];
    // Provisional answer for a touch in the line's last measure: the next measure then starts the
    // following system, possibly on the next page. It is set back to the current system below when
    // another measure follows on the same line.
    short following = si + 1 < systems.size() ? systems[si + 1].id : score.next_page_system;
    bool following_on_next_page = si + 1 >= systems.size() && following != 0;

    const std::vector<TouchStaffLine>& staves = system.staves;
    const size_t pi = by_midpoints(
        staves.size(), y, [&](size_t i) { return first_y(staves[i]); }, [&](size_t i) { return first_y(staves[i]); });
    const std::vector<TouchMeasure>& measures = staves[pi].measures;
    size_t mi = measures.size();
    // Both edges are included, so an x shared by two adjoining measures goes to the left one.
    for (size_t i = 0; i < measures.size(); i++)
        if (measures[i].x <= x && x <= measures[i].x + measures[i].width) {
            mi = i;
            break;
        }
    if (mi == measures.size()) return p;
    const TouchMeasure& m = measures[mi];
    // The column number indexes score.columns from here on, so it has to lie in 1..N.
    if (m.ma < 1 || m.ma > N) return p;
    if (mi + 1 < measures.size()) {
        following = system.id;
        following_on_next_page = false;
    }

    p.found = true;
    p.hpor = touch_height(y - m.y);
    p.msol = m.ma;
    p.psol = m.pa;
    const TouchColumn& column = score.columns[(size_t)p.msol];
    // Distance from the end of the measure's head. Inside the head there is no tick to read, so
    // trsol becomes -1 while tsol stays at the measure's start.
    const int32_t xr = x - m.x - m.front;
    p.cur_mode = column.bcot_mode;
    if (xr < 1) {
        p.trsol = -1;
        p.tsol = m.start_time;
    } else if (xr > m.width - m.front) {
        p.trsol = 0;
        p.tsol = m.start_time;
    } else {
        // An x past the table reads as its arrays' default, 0.
        p.trsol = (size_t)xr < column.tabtu.size() ? column.tabtu[(size_t)xr] : 0;
        p.tsol = m.start_time + p.trsol;
    }

    if (queue_touched_measure(p.cur_mode, context.accomp_actif, xr, m.jump_next, p.trsol, m.length, p.msol == N)) {
        // Touching the column already being played queues nothing, so moving within it does not
        // restart its window.
        if (context.macc != p.msol) {
            p.queue = true;
            p.next_macc = p.msol;
            p.next_start_acc = m.start_time;
            p.next_stop_acc = m.start_time + m.length;
            // With nothing playing, or an accompaniment that follows the finger, the system
            // changes at once; otherwise the change waits for the queued window to start.
            if (context.macc == 0 || p.cur_mode == kModeAccompanimentOff || !context.accomp_actif)
                p.syscur = system.id;
            else
                p.nextsyscur = system.id;
        }
    } else {
        // The index stays within the table: the last measure always takes the branch above.
        const TouchColumn& next = score.columns[(size_t)p.msol + 1];
        p.queue = true;
        p.next_macc = (short)(p.msol + 1);
        p.next_start_acc = next.start_time;
        p.next_stop_acc = next.start_time + next.length;
        p.nextsyscur = following;
        p.next_saut_page = following_on_next_page && !context.relative_tablet && context.page_turn;
    }
    return p;
}

PointerMove relative_pen_move(int32_t anchor_x, int32_t anchor_y, int32_t x, int32_t y, int32_t screen_width,
                              int32_t screen_height)
{
    // The multiplication comes before the division to keep precision, and the result is cut toward
    // zero: 100 units on a screen 1920 wide give 1920 * 100 * 2 / 10000 = 38 pixels.
    const int32_t dx = (int16_t)(x - anchor_x), dy = (int16_t)(y - anchor_y);
    constexpr int32_t kTabletUnits = 10000, kGain = 2;
    return {screen_width * dx * kGain / kTabletUnits, screen_height * dy * kGain / kTabletUnits};
}

LineLeave leave_line(const std::vector<JumpMouse>& jump, short page, short page_count, int32_t x, int32_t y)
{
    LineLeave leave;
    // Entry 0 is skipped, and the walk ends at the closing entry or at the first entry for a page
    // past the count.
    for (size_t i = 1; i < jump.size() && jump[i].pg <= page_count && jump[i].pg != kJumpEnd; i++) {
        const JumpMouse& j = jump[i];
        if (j.pg != page || y < j.y1 || y > j.y2) continue;
        if (x < j.x1) {
            if (j.first_on_page && page <= 1) return leave;
            // The horizontal move is the distance from the pointer to the target x, whereas the
            // vertical move is taken from the table as it stands.
            leave = {true, {j.nxh - x, j.dyh}, (short)(j.first_on_page ? -1 : 0)};
        } else if (x > j.x2) {
            if (j.last_on_page && page >= page_count) return leave;
            leave = {true, {j.nxb - x, j.dyb}, (short)(j.last_on_page ? 1 : 0)};
        }
        // The first line whose height range holds y decides alone; a pointer still between its
        // ends gives no move.
        return leave;
    }
    return leave;
}

short indicator_system(const std::vector<PageSystemColumns>& page, short column, short named)
{
    if (column < 1) return 0;
    auto holds = [column](const PageSystemColumns& s) {
        // The test on first_column keeps out systems that hold no column, stored as 0, 0.
        return s.first_column >= 1 && s.first_column <= column && column <= s.last_column;
    };
    // The named system is tried before the others so that it wins when several on the page hold
    // the column.
    for (const PageSystemColumns& s : page)
        if (s.id == named && holds(s)) return named;
    for (const PageSystemColumns& s : page)
        if (holds(s)) return s.id;
    return 0;
}

// The result points into `page`, so it is valid only while that page's measure lists are
// unchanged.
const TouchMeasure* measure_under_drop(const TouchScore& page, const std::vector<float>& staff_scales,
                                       const PanelView& view, int32_t x, int32_t y)
{
    for (const TouchSystem& s : page.systems)
        for (const TouchStaffLine& staff : s.staves)
            for (const TouchMeasure& m : staff.measures) {
                const float scale = m.pa >= 0 && (size_t)m.pa < staff_scales.size() ? staff_scales[(size_t)m.pa] : 1.0f;
                // Positions are scaled and cut to whole pixels before the scroll is subtracted: x
                // 101 at zoom 1.5 with a scroll of 20 gives 151 - 20 = 131.
                const int32_t left = (int32_t)(m.x * view.scalex) - view.ox;
                const int32_t top = (int32_t)(m.y * view.scaley) - view.oy;
                const int32_t right = left + (int32_t)(m.width * view.scalex);
                const int32_t bottom = top + (int32_t)(view.scaley * kStaffHeight * scale);
                // Right and bottom edges are excluded, unlike in the touch lookup, so a point on
                // the right edge is left to the neighbouring box.
                if (x >= left && x < right && y >= top && y < bottom) return &m;
            }
    return nullptr;
}
