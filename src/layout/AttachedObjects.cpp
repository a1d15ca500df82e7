// Placement of one staff's measure after the column was spaced: its notes and rests, then
// what depends on them: chords, clef changes, the step-entry cursor, tuplets, stretched
// symbols, text blocks, free symbols, lyrics and chord symbols.
#include <algorithm>
#include <cstdlib>

#include "layout/ColumnJustifier.h"
#include "layout/MeasureScaling.h"
#include "layout/MidiConversion.h"
#include "layout/UtilitairesGroupesAccords.h"
#include "score/MusicGlobals.h"
#include "framework/Vector.h"
#include "score/SymbolDefinitions.h"
#include "score/SymbolPlacement.h"
#include "score/ToolsManager.h"

namespace {

// Width of a stretchable symbol's graphic, before its horizontal size in percent.
short graphic_width(CSymbol* s, Definition* def)
{
    // Each kind of graphic keeps its width elsewhere: type 1 in the second short of its data, type
    // 2 in the extent of its drawing, the others between two parameters. A missing graphic counts
    // as 0 wide.
    if (def->type == 1) return def->gr ? static_cast<short*>(def->gr)[1] : 0;
    if (def->type == 2) {
        Vect_dessin* v = static_cast<Vect_dessin*>(def->gr);
        return v ? (short)(v->x2 - v->x1) : 0;
    }
    return (short)(s->get_local_param(def, 11) - s->get_local_param(def, 7));
}

bool stretchable(const Definition* def)
{
    // Either of the two option bits is enough; type 3 stretches whatever its options say.
    return (def->options & 0x14) || def->type == 3;
}

}  // namespace

short ColumnJustifier::rescale(short value) const
{
    // Multiplying before dividing, in 32 bits, keeps the fraction: from 200 to 300, a value of 50
    // becomes 75. An old width of 0 gives no ratio, so the value stays.
    return old_ml == 0 ? value : (short)((int32_t)ml * value / old_ml);
}

short ColumnJustifier::follow_width(short x) const
{
    // Only the part beyond entete follows the width: with entete 40 and a change from 200 to 300,
    // x 100 becomes 60 * 300 / 200 + 40 = 130.
    return old_ml == 0 ? x : (short)(rescale((short)(x - entete)) + entete);
}

// The first pass records how things stood before the spacing: the cursor's distance to its event,
// the events a symbol spans, the clef changes. It must run before place_voice, since these
// relations are read from the old positions. Text blocks and free symbols depend on the width
// alone and are moved at once.
void ColumnJustifier::place_staff(short staff)
{
    CMeasure* mes = measure(staff);
    // A measure of one whole rest alone: the rest goes to the middle, as its voice's placing
    // puts it; nothing else in the measure follows it (the step-entry cursor may, and takes the
    // general way).
    if (CRest* alone = seul_silence_entier(mes); alone && !(staff == p && cursor_here)) {
        alone->x = (short)((short)(ml / 2 - 4) + entete);
        return;
    }
    short voices = 0;
    bool any_event = false;
    std::vector<TupletAnchors> tuplets;
    std::vector<ClefChange> clefs;
    std::vector<StretchSymbol> symbols;
    for (short i = 1; i <= mes->total(); i++) {
        GridEvent e = event_at(mes, i);
        if (e.note || e.rest) {
            any_event = true;
            // A voice numbered 9 or more sets any_event but does not raise the count, so the
            // placing loop below ends at voice 8 at the latest.
            if (e.voice < 9) voices = std::max(voices, e.voice);
            // Keeps the nearest event strictly left of the cursor: with the cursor at 120 and
            // events at 80 and 110, the distance goes from 40 to 10. place_cursor later adds it to
            // that event's new x.
            if (staff == p && cursor_here && e.x < d->curseur_x && d->curseur_x - e.x < cursor_dist) {
                cursor_item = i;
                cursor_dist = (short)(d->curseur_x - e.x);
            }
        } else if (CNolet* t = mes->get_nolet_item(i)) {
            if (tuplets.size() < (size_t)MAX_TUPLETS) tuplets.push_back({t});
        } else if (CTextBloc* tb = mes->get_textbloc_item(i)) {
            if (tb->x > 0) tb->x = follow_width(tb->x);
        } else if (CClef* c = mes->get_clef_item(i)) {
            // The column past the last one stays when no event follows the clef, so that
            // place_clefs puts it behind the events before that column.
            if (c->type != 1 && clefs.size() < (size_t)MAX_CLEFS) clefs.push_back({c, (short)(tot_unit + 1)});
        } else if (CSymbol* s = mes->get_symbol_item(i)) {
            Definition* def = pal ? pal->get_definition(s->tool_id) : nullptr;
            if (!def) continue;
            if (stretchable(def)) {
                if (symbols.size() >= (size_t)MAX_SYMBOLS) continue;
                short w = (short)(graphic_width(s, def) * s->get_local_param(def, 3) / 100);
                StretchSymbol rec{s};
                // A symbol hung on a note spans from that note to the event nearest its right end.
                // With the note at 100 and a width of 60, the end is 160; of events at 140 and 170
                // the second is nearer, and dn is 70. On a tie the earlier item stays.
                if (def->pos_hor == 3 && s->note_id != 0) {
                    for (short k = 1; k <= mes->total() && !rec.anchor1; k++) {
                        GridEvent a = event_at(mes, k);
                        if ((a.note || a.rest) && a.sid == s->note_id) rec.anchor1 = k;
                    }
                    if (rec.anchor1) {
                        short x1 = event_at(mes, rec.anchor1).x, x2 = (short)(x1 + w);
                        int32_t best = 0x7FFFFFFF;
                        for (short k = 1; k <= mes->total(); k++) {
                            GridEvent b = event_at(mes, k);
                            if (!(b.note || b.rest) || k == rec.anchor1) continue;
                            if (std::abs(b.x - x2) < best) {
                                best = std::abs(b.x - x2);
                                rec.anchor2 = k;
                            }
                        }
                        // When the nearest event is not to the right of the note, dn is 0 and
                        // stretch_symbols falls back on the measure's width ratio.
                        if (rec.anchor2) rec.dn = (short)std::max(0, event_at(mes, rec.anchor2).x - x1);
                    }
                }
                symbols.push_back(rec);
            }
            short p1 = s->get_local_param(def, 1);
            if (s->note_id == 0 && p1 > 0) s->set_local_param(1, follow_width(p1));
        }
    }
    // Ties each clef to the time column of the closest event on its right, while the old x still
    // tells which one that is.
    for (ClefChange& c : clefs) {
        short nearest = 32767;
        for (short k = 1; k <= mes->total(); k++) {
            GridEvent e = event_at(mes, k);
            if ((e.note || e.rest) && e.x > c.clef->x && e.x < nearest) {
                nearest = e.x;
                c.tc = column(e.start);
            }
        }
    }
    for (short v = 1; v <= voices; v++) {
        std::vector<GridEvent> events = voice_events(mes, v);
        for (const GridEvent& e : events)
            for (TupletAnchors& t : tuplets) {
                if (!(t.tuplet->mask & e.nmask)) continue;
                // The ends are the events closest to the tuplet's old edges: with x 104 and dx1 60
                // these lie at 100 and 160. They are measured before place_voice is called for
                // this voice.
                int32_t to_first = std::abs(e.x - (t.tuplet->x - 4));
                int32_t to_last = std::abs(e.x - (t.tuplet->x - 4 + t.tuplet->dx1));
                if (to_first < t.first_dist) t.first_dist = to_first, t.first = e.item;
                if (to_last < t.last_dist) t.last_dist = to_last, t.last = e.item;
            }
        place_voice(mes, events);
    }
    lay_out_chords(mes);
    place_clefs(mes, clefs, any_event);
    if (staff == p && cursor_here && cursor_item) place_cursor(mes);
    place_tuplets(mes, tuplets);
    // Done a second time because place_tuplets moves inner notes, which may belong to chords.
    lay_out_chords(mes);
    stretch_symbols(mes, symbols);
    ajuster_paroles(m, staff);
    for (short i = 1; i <= mes->total(); i++)
        if (CChordUse* c = mes->get_chorduse_item(i)) c->x = mes->position_from_time(c->offset, 0);
}

void ColumnJustifier::lay_out_chords(CMeasure* mes)
{
    // A cid of 0 means the note is in no chord.
    for (short i = 1; i <= mes->total(); i++)
        if (CNote* n = mes->get_note_item(i))
            if (n->cid != 0) calcul_accord(mes, &n->cid, 1.0f);
}

void ColumnJustifier::place_clefs(CMeasure* mes, std::vector<ClefChange>& clefs, bool any_event)
{
    // With no note or rest there is nothing to place a clef against, so it keeps its x.
    if (!any_event) return;
    const short gap = clef_gap(d->justi_clef);
    for (ClefChange& c : clefs) {
        // Where the notes and rests that start before the clef end, the furthest of them.
        short end = entete;
        // entete is the least value. If events of column 1 end at 62 and those of column 2 at 90,
        // a clef with tc 2 takes 62 plus the gap.
        for (short i = 1; i <= mes->total(); i++) {
            GridEvent e = event_at(mes, i);
            if ((e.note || e.rest) && column(e.start) < c.tc) end = std::max(end, (short)(e.x + reach(e)));
        }
        c.clef->x = (short)(end + gap);
    }
}

void ColumnJustifier::place_cursor(CMeasure* mes)
{
    GridEvent e = event_at(mes, cursor_item);
    d->curseur_x = (short)std::min(e.x + cursor_dist, mes->width - 2);
    Portee* first = d->por[d->sys[1]->por[1]];
    // The cursor moves on only when its event ends less than 5 ticks before the measure's end, or
    // later, and a measure follows: with a length of 1920, an end at 1915 stays and 1916 moves.
    if (e.start + e.length <= length - 5 || m >= first->tot_mes) return;
    d->curseur_ma++;
    if (CMeasure* next = mesure_maitre(d, (short)(m + 1), 1)) d->curseur_x = (short)(next->front + 2);
    if (d->cur_pag != 0 || !d->pag || !d->pag[0] || d->pag[0]->tot_sys < 1) return;
    Systeme* line = d->sys[d->pag[0]->sys[1]];
    if (!line || line->tot_por < 1) return;
    short n = d->por[line->por[1]]->tot_mes;
    // Scrolls once the cursor reaches the last measure of the line: with cur_mes 5 and n 4,
    // reaching measure 8 makes cur_mes 7. For n 2 the step is 1, since n - 2 would not advance.
    if (d->curseur_ma >= d->cur_mes + n - 1) d->cur_mes = (short)(d->cur_mes + (n == 2 ? n - 1 : n - 2));
}

void ColumnJustifier::place_tuplets(CMeasure* mes, const std::vector<TupletAnchors>& tuplets)
{
    for (const TupletAnchors& t : tuplets) {
        if (!t.first || !t.last) continue;
        mes->adjust_nolet(t.tuplet, d->ajuster_nolet_vertical);
        // The anchors are list indices, not copies, so the events are read again here with their
        // new positions; the items must keep their order in the measure until then.
        GridEvent a1 = event_at(mes, t.first), a2 = event_at(mes, t.last);
        auto in_anchor_chord = [&](const GridEvent& e) {
            if (!e.note || e.note->cid == 0) return false;
            return (a1.note && a1.note->cid == e.note->cid) || (a2.note && a2.note->cid == e.note->cid);
        };
        // Equal starts would make the division below one by zero.
        if (a2.start == a1.start) continue;
        for (short i = 1; i <= mes->total(); i++) {
            GridEvent e = event_at(mes, i);
            if (!(e.note || e.rest) || i == t.first || i == t.last || e.voice != a1.voice) continue;
            // Notes sharing a chord with either end keep their x, so as not to be pulled away from
            // it.
            if (!(e.nmask & t.tuplet->mask) || in_anchor_chord(e)) continue;
            // Inner events are spread by time between the ends: from x 100 at tick 0 to x 160 at
            // tick 320, an event at tick 160 goes to 130.
            short x = (short)(a1.x + (e.start - a1.start) * (a2.x - a1.x) / (a2.start - a1.start));
            (e.note ? e.note->x : e.rest->x) = x;
            if (e.sid)
                deplacer_symbole(e.sid, mes, e.x, e.y, e.note ? e.note->height : 0, e.note ? e.note->dir : 0, i, 0, 0,
                                 nullptr, nullptr);
        }
    }
}

void ColumnJustifier::stretch_symbols(CMeasure* mes, const std::vector<StretchSymbol>& symbols)
{
    for (const StretchSymbol& rec : symbols) {
        Definition* def = pal ? pal->get_definition(rec.symbol->tool_id) : nullptr;
        if (!def) continue;
        short params[2] = {9, 11};
        short count = def->type == 3 ? 2 : 1;
        // Type 3 has two parameters to scale; the others have only their size in percent.
        if (def->type != 3) params[0] = 3;
        bool anchored = rec.anchor1 && rec.anchor2 && rec.dn != 0;
        short span = anchored ? (short)(event_at(mes, rec.anchor2).x - event_at(mes, rec.anchor1).x) : 0;
        for (short k = 0; k < count; k++) {
            short value = rec.symbol->get_local_param(def, params[k]);
            // Scales by how far the two anchors have moved apart: with dn 70 and a new span of
            // 105, a size of 100 percent becomes 150.
            value = anchored ? (short)((int32_t)value * span / rec.dn) : rescale(value);
            rec.symbol->set_local_param(params[k], value);
        }
    }
}
