#include "editor/StaffFurniture.h"

#include <algorithm>
#include <cstdio>

#include "editor/EditorLookups.h"
#include "editor/View.h"
#include "framework/CFont.h"
#include "framework/CUserPanel.h"
#include "layout/DrawingRules.h"
#include "layout/PageBreaking.h"
#include "layout/StaffClearance.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"

namespace {

// The lowest (`lo`, top of the staff) and highest (`hi`) line position, 10 down to -5, of a
// staff's line mask (bit 10 - position); a staff without lines counts as position 3, and one
// whose lines lie fewer than three positions apart is widened by one each way.
void lignes_de(short lignes, short* hi, short* lo)
{
    *hi = -6;
    *lo = 11;
    for (short pos = 10; pos >= -5; pos--)
        if (lignes & (1 << (10 - pos))) {
            *hi = std::max(*hi, pos);
            *lo = std::min(*lo, pos);
        }
    if (*lo > *hi) *hi = *lo = 3;
    if (*hi - *lo < 3) {
        (*hi)++;
        (*lo)--;
    }
}

}  // namespace

bool montree(short r, const short* table, short n)
{
    for (short p = 1; p <= n; p++)
        if (table[p] == r) return true;
    return false;
}

short instrument_numerotant(short p, short q)
{
    Document* d = doc;
    if (!d || !d->ins || q < 1 || q > d->tot_ins) return 0;
    if (d->ins[q].num_type != 0) return q;
    if (p == 1 && d->tot_ins >= 1 && d->ins[1].num_type != 0) return 1;
    return 0;
}

bool porte_numero(short v, short t, const CMeasure* m)
{
    Document* d = doc;
    if (!d || !m || v < 1 || v > d->tot_ins) return false;
    return (d->ins[v].num_type > 0 || (d->ins[v].num_type < 0 && t == 1)) && (m->number & 0x3FFF) != 0;
}

CMeasure* mesure_au_dessus(short s, short p, short t)
{
    Document* d = doc;
    if (!d || p < 2 || s < 1 || s > d->max_sys || !d->sys[s] || p > d->sys[s]->tot_por) return nullptr;
    auto measure = [&](short r) -> CMeasure* {
        Portee* staff = d->por[d->sys[s]->por[r]];
        return staff && t >= 1 && t <= staff->tot_mes ? d->mes[staff->mes[t]] : nullptr;
    };
    const CMeasure* own = measure(p);
    for (short r = (short)(p - 1); r >= 1; r--)
        if (CMeasure* m = measure(r); m && (!own || m->y < own->y)) return m;
    return nullptr;
}

MeasureNumberPlace place_measure_number(const MeasureNumberRoom& room)
{
    int32_t x = room.x;
    // Clear of a bar line coming down past the number's height: to its right.
    if (room.line_through && x < room.staff_left + room.gap && x + room.width > room.staff_left - room.gap)
        x = room.staff_left + room.gap;
    int32_t baseline = room.baseline;
    if (room.clef_top != INT32_MAX && x < room.clef_right && x + room.width > room.clef_left)
        baseline = std::min(baseline, room.clef_top - room.gap);
    if (room.above_bottom == INT32_MIN || baseline - room.ascent - room.gap >= room.above_bottom) return {x, baseline};
    // No room under the staff above: out in front of the system, twice the gap from its line.
    return {std::min(room.x, room.staff_left - 2 * room.gap - room.width), room.baseline};
}

namespace {

// The glyph of each clef kind, the staff line (units below the top line) it is drawn on, and
// how far each glyph reaches above and below that line.
constexpr short CLEF_SYMBOL[10] = {0, 1, 2, 2, 3, 3, 3, 3, 1, 4};
constexpr short CLEF_LINE[10] = {0, 18, 6, 12, 24, 18, 12, 6, 24, 12};
constexpr short CLEF_REACH_UP[5] = {0, 30, 7, 12, 6};
constexpr short CLEF_REACH_DOWN[5] = {0, 15, 14, 12, 6};
constexpr short STAFF_HEIGHT = 24;

}  // namespace

short clef_rise(short id)
{
    if (id < 1 || id > 9) return 0;
    return (short)std::max(0, CLEF_REACH_UP[CLEF_SYMBOL[id]] - CLEF_LINE[id]);
}

short clef_drop(short id)
{
    if (id < 1 || id > 9) return 0;
    return (short)std::max(0, CLEF_LINE[id] + CLEF_REACH_DOWN[CLEF_SYMBOL[id]] - STAFF_HEIGHT);
}

namespace {

constexpr short NUMBER_GAP = 3;  // score units between a measure number and what it clears
constexpr short CLEF_SPAN = 20;  // the room a clef takes across, from its x

// The clef opening measure m (the first of its line) across, from `left` to `right`, and its
// top, in device units; false when the measure opens with none.
bool opening_clef(CMeasure* m, float sx, float sy, int32_t* left, int32_t* right, int32_t* top)
{
    for (short i = 1; i <= m->total(); i++)
        if (const CClef* c = m->get_clef_item(i)) {
            *left = T((m->x + c->x) * sx);
            *right = T((m->x + c->x + CLEF_SPAN) * sx);
            *top = T(m->y * sy - clef_rise(c->id) * sy * staff_scale);
            return true;
        }
    return false;
}

// The lowest point, in score units from its staff's top, of what measure m (the first of its
// line when `opens`) draws between page x `left` and `right`: its music and its clef.
int32_t lowest_across(CMeasure* m, int32_t left, int32_t right, bool opens)
{
    int32_t lowest = lowest_ink_between(m, left, right);
    for (short i = 1; opens && i <= m->total(); i++)
        if (const CClef* c = m->get_clef_item(i)) {
            if (m->x + c->x < right && m->x + c->x + CLEF_SPAN > left)
                lowest = std::max<int32_t>(lowest, STAFF_HEIGHT + clef_drop(c->id));
            break;
        }
    return lowest;
}

}  // namespace

namespace {

// What stands around the number `text` of measure m (the t-th of its line) under instrument v's
// numbering, the panel's font being the numbers' at staff scale ss.
MeasureNumberRoom room_of(CUserPanel* up, CMeasure* m, short v, short t, const char* text, float sx, float sy, float ss,
                          CMeasure* above)
{
    MeasureNumberRoom room;
    room.x = T(m->x * sx + doc->ins[v].num_dx * sx);
    room.baseline = T(m->y * sy + doc->ins[v].num_dy * sy * ss);
    room.width = up->string_width(text);
    room.ascent = up->get_font_ascent();
    room.staff_left = T(m->x * sx);
    room.gap = T(NUMBER_GAP * sy);
    if (t == 1) opening_clef(m, sx, sy, &room.clef_left, &room.clef_right, &room.clef_top);
    if (above && sx > 0) {
        room.line_through = above->ext_start_bar > 0;
        // Across the number where its offsets put it and where a bar line would move it.
        const int32_t left = std::min(room.x, room.staff_left) - room.gap;
        const int32_t right = std::max(room.x, room.staff_left + room.gap) + room.width + room.gap;
        const int32_t lowest = lowest_across(above, (int32_t)(left / sx), (int32_t)(right / sx) + 1, t == 1);
        if (lowest != INT32_MIN) room.above_bottom = T((above->y + lowest) * sy);
    }
    return room;
}

}  // namespace

void dessiner_numero_mesure(CUserPanel* up, CMeasure* m, short p, short q, short t, float sx, float sy, int32_t colour,
                            short mode, CMeasure* above)
{
    Document* d = doc;
    const short v = instrument_numerotant(p, q);
    if (!porte_numero(v, t, m) || !d->num_font) return;
    up->set_color(colour);
    up->set_font(d->num_font, sy * staff_scale);
    char text[12];
    std::snprintf(text, sizeof text, "%hd", (short)(m->number & 0x3FFF));
    const MeasureNumberPlace at = place_measure_number(room_of(up, m, v, t, text, sx, sy, staff_scale, above));
    up->go_to((short)at.x, (short)at.baseline);
    up->draw_string(text, mode);
}

void decalage_numero(CUserPanel* up, CMeasure* m, short v, short t, float sx, float sy, float ss, CMeasure* above,
                     short* dx, short* dy)
{
    *dx = *dy = 0;
    if (!doc || !doc->num_font || v < 1 || v > doc->tot_ins) return;
    up->set_font(doc->num_font, sy * ss);
    char text[12];
    std::snprintf(text, sizeof text, "%hd", (short)(m->number & 0x3FFF));
    const MeasureNumberRoom room = room_of(up, m, v, t, text, sx, sy, ss, above);
    const MeasureNumberPlace at = place_measure_number(room);
    *dx = (short)(at.x - room.x);
    *dy = (short)(at.baseline - room.baseline);
}

bool nom_au_clair(const std::vector<short>& tops, size_t index)
{
    if (index >= tops.size()) return false;
    for (size_t r = 0; r < index; r++)
        if (tops[r] == tops[index]) return false;
    return true;
}

bool nom_au_clair(short s, short p)
{
    Document* d = doc;
    if (!d || s < 1 || s > d->max_sys || !d->sys[s] || p < 1 || p > d->sys[s]->tot_por) return true;
    std::vector<short> tops;
    for (short r = 1; r <= p; r++) {
        Portee* staff = d->por[d->sys[s]->por[r]];
        const CMeasure* m = staff && staff->tot_mes >= 1 ? d->mes[staff->mes[1]] : nullptr;
        tops.push_back(m ? m->y : SHRT_MIN);
    }
    return tops.back() == SHRT_MIN || nom_au_clair(tops, (size_t)(p - 1));
}

void dessiner_nom_instrument(CUserPanel* up, CMeasure* m, short q, bool full, float sx, float sy, int32_t colour,
                             short mode)
{
    Document* d = doc;
    const Ins& named = d->ins[d->position_nom == 0 ? q : 1];
    const short y = T(m->y * sy + d->ins[q].y_nom * sy * staff_scale);
    const short x = T(m->x * sx - named.x_nom * sx);
    const char* text = full ? d->ins[q].nom : d->ins[q].abrege;
    if (!d->nom_font || !text[0]) return;
    up->set_color(colour);
    up->set_font(d->nom_font, sy * staff_scale);
    const short w = up->string_width(text);
    short left = d->position_nom == 1 ? (short)(x - w) : d->position_nom == 3 ? (short)(x - w / 2) : x;
    // A name that would run into the bracket or brace of its staff moves left, clear of it.
    const short clearance = name_clearance(q);
    const short limit = T((m->x - clearance) * sx);
    if (clearance > 0 && d->position_nom != 2 && left + w > limit) left = (short)(limit - w);
    up->go_to(left, y);
    up->draw_string(text, mode);
}

void dessiner_accolade(CUserPanel* up, short s, short p, short q, CMeasure* m, const short* table, float sx, float sy)
{
    Document* d = doc;
    Systeme* sys = d->sys[s];
    short kind = d->ins[q].accol_type, span = d->ins[q].accol_tot, dx = d->ins[q].accol_dx;
    if (kind == 0 && q > 1) {
        // A bracket opened on staves hidden in this system reaches down to this one.
        short hidden = 0;
        kind = span = 0;
        for (short r = (short)(q - 1); r >= 1 && !montree(r, table, sys->tot_por); r--) {
            hidden++;
            if (d->ins[r].accol_type && d->ins[r].accol_tot) {
                kind = d->ins[r].accol_type;
                dx = d->ins[r].accol_dx;
                span = (short)(d->ins[r].accol_tot - hidden);
                break;
            }
        }
    }
    if (kind == 0 || span <= 0) return;
    const short x0 = T(T(m->x * sx) - dx * sx);
    short hi = 0, lo = 0;
    lignes_de(d->ins[q].lignes, &hi, &lo);
    const short Y = T(m->y * sy);
    const short top = T(Y + lo * 6 * sy * staff_scale);
    short last = (short)(p + span - 1);
    for (short r = (short)(q + 1); r <= q + span - 1 && r <= nombre_portees(d); r++)
        if (!montree(r, table, sys->tot_por)) last--;
    if (last > sys->tot_por) last = sys->tot_por;
    if (last < p) last = p;
    const short q_last = table[last];
    lignes_de(d->ins[q_last].lignes, &hi, &lo);
    CMeasure* lm = mesure_systeme(s, last, 1);
    const short Y2 = lm ? T(lm->y * sy) : Y;
    const short bottom = T(Y2 + hi * 6 * sy * d->ins[q_last].staff_size / 100);
    if (kind == 2) {
        const int32_t pts[12] = {x0,
                                 top,
                                 T(x0 + 6 * sx),
                                 T(top - 6 * sy),
                                 T(x0 - 3 * sx),
                                 top,
                                 T(x0 - 3 * sx),
                                 bottom,
                                 T(x0 + 6 * sx),
                                 T(bottom + 6 * sy),
                                 x0,
                                 bottom};
        up->fill_poly(6, pts, 0);
        return;
    }
    CFont saved;
    saved.set(up->get_font());
    saved.set_width(up->get_font()->get_width());
    CFont brace;
    brace.set("Marcatino", T((bottom - top) * 1.25), 0, up->get_color());
    brace.set_width(T(sx * 30));
    up->set_font(&brace, 1.0f);
    up->go_to((short)(x0 - up->char_width('{')), bottom);
    up->draw_char('{', 0);
    brace.set_width(0);
    up->set_font(&saved, 1.0f);
}
