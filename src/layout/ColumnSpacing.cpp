// Horizontal spacing of a column: the time grid, the room each event needs before and after
// it, the grid positions that give every voice its room, the scaling to the measure's width
// and the x of every note and rest.
#include <algorithm>
#include <cstdlib>

#include "layout/ColumnJustifier.h"
#include "layout/UtilitairesPartition.h"
#include "framework/CUserPanel.h"
#include "framework/VectorDrawing.h"
#include "score/CChord.h"
#include "score/CChordLibrary.h"
#include "score/CChordProgression.h"
#include "score/MusicGlobals.h"
#include "framework/Arrays.h"
#include "framework/Vector.h"
#include "score/SymbolDefinitions.h"
#include "score/SymbolPlacement.h"
#include "score/ToolsManager.h"

namespace {

short value_index(short rythm)
{
    return std::min<short>(8, std::max<short>(0, rythm));
}

void raise(short& slot, short value)
{
    if (slot < value) slot = value;
}

}  // namespace

GridEvent ColumnJustifier::event_at(CMeasure* mes, short i)
{
    GridEvent e;
    e.item = i;
    if (CNote* n = mes->get_note_item(i)) {
        e.note = n;
        e.x = n->x, e.y = n->y, e.start = n->start, e.length = n->length;
        e.rythm = n->rythm, e.point = n->point, e.dpx = n->dpx, e.voice = n->voice;
        e.nmask = n->nmask, e.sid = n->sid;
    } else if (CRest* r = mes->get_rest_item(i)) {
        e.rest = r;
        e.x = r->x, e.y = r->y, e.start = r->start, e.length = r->length;
        e.rythm = r->rythm, e.point = r->point, e.dpx = r->dpx, e.voice = r->voice;
        e.nmask = r->nmask, e.sid = r->sid;
    }
    return e;
}

std::vector<GridEvent> ColumnJustifier::voice_events(CMeasure* mes, short voice)
{
    std::vector<GridEvent> events;
    events.reserve((size_t)std::clamp<short>(mes->total(), 0, MAX_EVENTS));
    for (short i = 1; i <= mes->total() && events.size() < (size_t)MAX_EVENTS; i++) {
        GridEvent e = event_at(mes, i);
        if ((e.note || e.rest) && e.voice == voice) events.push_back(e);
    }
    return events;
}

short ColumnJustifier::voice_count(CMeasure* mes)
{
    short count = 0;
    for (short i = 1; i <= mes->total(); i++) {
        GridEvent e = event_at(mes, i);
        if ((e.note || e.rest) && e.voice < 9 && e.voice > count) count = e.voice;
    }
    return count;
}

void ColumnJustifier::read_reference()
{
    CMeasure* ref = measure(p);
    entete = ref->front;
    ml = old_ml = (short)(ref->width - ref->front);
    length = (short)ref->length;
    length_beat = ref->length_beat;
    tot_beat = ref->tot_beat;
    end_bar = ref->end_bar;
}

short ColumnJustifier::grid_unit(short length)
{
    short step = 5;
    while (length / step > 256) step = (short)(step + 5);
    return step;
}

void ColumnJustifier::make_grid()
{
    unit = grid_unit(length);
    // A length of 0 or one beyond 16 bits still gets one grid column.
    tot_unit = (short)std::max(1, length / unit);
    switch (end_bar) {
    case 1: bar_room = 0; break;
    case 4: bar_room = 5; break;
    case 5: bar_room = 8; break;
    default: bar_room = end_bar;
    }
}

short ColumnJustifier::column(int32_t start) const
{
    return (short)std::max<int32_t>(1, start / unit + 1);
}

void ColumnJustifier::room_by_value()
{
    short r = -1;
    for (short i = 1; i <= staves; i++) {
        if (!spaced_[(size_t)i]) continue;
        CMeasure* mes = measure(i);
        for (short k = 1; k <= mes->total(); k++) {
            GridEvent e = event_at(mes, k);
            if ((e.note || e.rest) && e.rythm > r) r = e.rythm;
        }
    }
    rooms_by_value(r < 0 ? 8 : value_index(r), d->justi_rapport, tax);
    for (short n = 0; n <= 8; n++) tbx[n] = 2;
}

void ColumnJustifier::rooms_by_value(short shortest, short ratio, short* tax)
{
    // The ratio is kept where the rooms neither divide by zero nor leave 16 bits.
    int32_t kept = std::min<short>(200, std::max<short>(50, ratio));
    short r = value_index(shortest);
    tax[r] = 6;
    for (short n = (short)(r + 1); n <= 8; n++) tax[n] = (short)(tax[n - 1] * 100 / kept);
    for (short n = (short)(r - 1); n >= 0; n--) tax[n] = (short)(tax[n + 1] * kept / 100);
    for (short n = 0; n <= 4; n++) tax[n] = (short)(tax[n] * 1.5);
}

short ColumnJustifier::room_for_gap(int32_t ticks, const short* tax, const short* tbx)
{
    // Value code n lasts 3840 >> n ticks, from the breve (0) to the 256th (8).
    short n = 0;
    while (n < 8 && (3840 >> n) > ticks) n++;
    return (short)(tax[n] + tbx[n]);
}

std::vector<ClefChange> ColumnJustifier::clef_changes(CMeasure* mes)
{
    std::vector<ClefChange> clefs;
    for (short i = 1; i <= mes->total() && clefs.size() < (size_t)MAX_CLEFS; i++) {
        CClef* c = mes->get_clef_item(i);
        if (!c || c->type == 1) continue;
        short tc = (short)(tot_unit + 1), nearest = 32767;
        for (short k = 1; k <= mes->total(); k++) {
            GridEvent e = event_at(mes, k);
            if ((e.note || e.rest) && e.x > c->x && e.x < nearest) {
                nearest = e.x;
                tc = column(e.start);
            }
        }
        clefs.push_back({c, tc});
    }
    if (!clefs.empty() && !widths_measured) {
        widths = glyph_widths(up);
        widths_measured = true;
    }
    return clefs;
}

std::vector<NameRoom> ColumnJustifier::chord_name_rooms(std::vector<NamedStart> names, short gap)
{
    std::sort(names.begin(), names.end(), [](const NamedStart& x, const NamedStart& y) { return x.start < y.start; });
    std::vector<NamedStart> widest;
    for (const NamedStart& n : names) {
        if (!widest.empty() && widest.back().start == n.start) {
            raise(widest.back().left, n.left);
            raise(widest.back().right, n.right);
        } else {
            widest.push_back(n);
        }
    }
    std::vector<NameRoom> rooms;
    if (widest.size() < 2) return rooms;
    for (size_t i = 0; i < widest.size(); i++) {
        const short before = i > 0 ? std::max<short>(widest[i].left, 0) : 0;
        const short after = i + 1 < widest.size() ? (short)(std::max<short>(widest[i].right, 0) + gap) : 0;
        rooms.push_back({widest[i].start, before, after});
    }
    return rooms;
}

std::vector<NamedStart> ColumnJustifier::named_starts(CMeasure* mes) const
{
    std::vector<NamedStart> names;
    CChordProgression* prog = d->sub_doc && d->cur_sub_doc >= 1 ? d->sub_doc[d->cur_sub_doc].chprog : nullptr;
    if (!prog || !chord_library) return names;
    for (short i = 1; i <= mes->total(); i++) {
        CChordUse* u = mes->get_chorduse_item(i);
        if (!u) continue;
        bool on_event = false;
        for (short k = 1; k <= mes->total() && !on_event; k++) {
            const CNote* n = mes->get_note_item(k);
            const CRest* r = mes->get_rest_item(k);
            on_event = (n && n->start == u->offset) || (r && r->start == u->offset);
        }
        CChord* chord = on_event ? prog->get_chord(prog->get_chord_index(m, u->offset, 0)) : nullptr;
        Vect_dessin* drawing = chord ? chord_library->create_chord_symbol(chord) : nullptr;
        if (!drawing) continue;
        const short width = (short)(drawing->x2 - drawing->x1);
        names.push_back({u->offset, drawing->ox, (short)(width - drawing->ox)});
        delete_vect_dessin(drawing);
    }
    return names;
}

void ColumnJustifier::margins(CMeasure* mes, const std::vector<ClefChange>& clefs)
{
    // Chord names side by side over the notes keep apart, as syllables under them do.
    const std::vector<NameRoom> names = chord_name_rooms(named_starts(mes), CHORD_NAME_GAP);
    short voices = std::min(voice_count(mes), MAX_VOICES);
    // The staff's syllables, of every voice: they stand on the staff's verse lines together. A
    // row is kept only for a staff that sings here: most measures sing nothing.
    SyllableRow* row = nullptr;
    for (short v = 1; v <= voices; v++) {
        std::vector<GridEvent> events = voice_events(mes, v);
        if (events.empty()) continue;
        int32_t filled = 0;
        for (size_t i = 0; i < events.size(); i++)
            if (i == 0 || events[i].start != events[i - 1].start) filled += events[i].length;
        fullest = std::max(fullest, filled);
        after.emplace_back();
        before.emplace_back();
        GridTable& a_t = after.back();
        GridTable& b_t = before.back();
        a_t.fill(0);
        b_t.fill(0);
        a_t[tot_unit] = bar_room;
        for (const GridEvent& e : events) {
            short a = 0, b = 0, syllable = 0;
            VerseWidths verses{};
            event_room(mes, e, &a, &b, &syllable, &verses);
            for (const NameRoom& r : names) {
                if (r.start != e.start) continue;
                raise(a, r.after);
                raise(b, r.before);
            }
            short k = column(e.start);
            if (k > tot_unit) continue;
            // The syllables under the first and last notes stand clear of the bar lines, however
            // little room the spacing setting gives them.
            const SyllableReach reach = syllable_reach(verses, SYLLABLE_SHIFT, SYLLABLE_GAP);
            raise(sung[k], std::max(syllable, reach.after));
            if (k == 1) raise(b, reach.before);
            if (!row && std::any_of(verses.begin(), verses.end(), [](short w) { return w > 0; })) {
                row = &syllable_rows.emplace_back();
                for (VerseWidths& w : *row) w.fill(0);
            }
            for (size_t v = 0; row && v < verses.size(); v++) raise((*row)[(size_t)k][v], verses[v]);
            // A note at the measure's start that ends a tie keeps room before it for the tie, so
            // that a tie over the bar line is more than a dot and one coming in at a line's start
            // clears the key signature; an accidental of its own stands before it, after the tie.
            if (k == 1 && e.note && (e.note->flags & 0x02))
                raise(b, (short)(TIE_END_ROOM + (e.note->alt ? accidental_room(e.note->alt) - e.note->dax : 0)));
            starts[k] = 1;
            raise(a_t[k], a);
            raise(b_t[k], b);
        }
        for (const ClefChange& c : clefs) clef_room(events, c, a_t, b_t);
        if (d->justi_liga) beam_voice(mes, v, events);
    }
}

short ColumnJustifier::reach(const GridEvent& e) const
{
    return e.note ? note_reach(*e.note, widths) : e.rest ? rest_reach(*e.rest, widths) : 0;
}

void ColumnJustifier::clef_room(const std::vector<GridEvent>& events, const ClefChange& c, GridTable& a_t,
                                GridTable& b_t)
{
    const short gap = clef_gap(d->justi_clef), room = (short)(clef_width(*c.clef, widths) + 2 * gap);
    short before = 0, furthest = 0, first = 0;
    for (const GridEvent& e : events) {
        const short k = column(e.start);
        if (k >= c.tc) {
            if (first == 0 || k < first) first = k;
            continue;
        }
        if (k > before) before = k, furthest = 0;
        if (k == before) furthest = std::max(furthest, reach(e));
    }
    if (before != 0 && before <= tot_unit) {
        raise(a_t[before], (short)(furthest + room));
        // After the last event the room is kept before the bar line.
        if (c.tc > tot_unit && before < tot_unit) raise(b_t[tot_unit], 1);
    } else if (before == 0 && first != 0 && first <= tot_unit) {
        b_t[first] = (short)(b_t[first] + room);
    }
}

void ColumnJustifier::event_room(CMeasure* mes, const GridEvent& e, short* a, short* b, short* syllable,
                                 VerseWidths* verses)
{
    short r = value_index(e.rythm);
    if (e.point) *a = (short)(*a + e.dpx + 2 + 4 * e.point);
    if (e.rest) {
        *b = (short)(*b + tbx[r]);
        *a = (short)(*a + tax[r]);
        return;
    }
    CNote* n = e.note;
    if (n->alt) {
        short q = accidental_room(n->alt);
        *b = (short)((short)(std::abs(*b - n->dax + q) * d->justi_alt_acc) / 100);
    }
    if (n->lid) {
        for (short i = 1; i <= mes->total(); i++) {
            CLyrics* l = mes->get_lyrics_item(i);
            if (!l || l->lid != n->lid) continue;
            CUserPanel scratch(nullptr);
            CUserPanel* panel = up ? up : &scratch;
            short w = 0;
            for (short v = 0; v < CLyrics::VERSES; v++) {
                if (d->cha_font[v]) panel->set_font(d->cha_font[v], 1.0f);
                const char* text = l->text[v].get();
                (*verses)[(size_t)v] = text && text[0] ? panel->string_width_ascii(text) : (short)0;
                w = std::max(w, (*verses)[(size_t)v]);
            }
            short h = (short)((short)((w + 15) / 2 * d->justi_symboles) / 100);
            raise(*a, h);
            raise(*b, h);
            *syllable = h;
            break;
        }
    }
    if (n->sid) symbol_room(mes, e, a, b);
    *b = (short)(*b + tbx[r]);
    *a = (short)(*a + tax[r]);
    if (n->cid != 0) {
        for (short i = 1; i <= mes->total(); i++) {
            CNote* o = mes->get_note_item(i);
            if (!o || o == n || o->cid != n->cid) continue;
            const bool second = o->y == n->y - 3 || o->y == n->y + 3;
            if (n->dir != 0 && (second || o->x != n->x)) {
                *b = (short)(*b + 6);  // a head of the chord stands left of the stem
                break;
            }
            if (n->dir == 0 && second) {
                // With the stem up a head of the second stands right of the stem: without this
                // room it would lie on the next note's head.
                *a = (short)(*a + 6);
                break;
            }
        }
    }
}

void ColumnJustifier::symbol_room(CMeasure* mes, const GridEvent& e, short* a, short* b)
{
    for (short i = 1; i <= mes->total(); i++) {
        CSymbol* s = mes->get_symbol_item(i);
        if (!s || s->note_id != e.sid || !pal) continue;
        Definition* def = pal->get_definition(s->tool_id);
        if (!def || !(def->options & (short)0x8000)) continue;
        short x1 = s->get_local_param(def, 1), x2;
        if (def->type == 1 && def->gr) {
            x2 = (short)(x1 + static_cast<short*>(def->gr)[1]);
        } else if (def->type == 2 && def->gr) {
            Vect_dessin* v = static_cast<Vect_dessin*>(def->gr);
            short w = s->get_local_param(def, 3);
            short lx = v->x1, ly = v->y1, rx = v->x2, ry = v->y2;
            transformer_point(&lx, &ly, v->x2, v->y2, v->ox, v->oy, w, 100, 0, 0);
            transformer_point(&rx, &ry, v->x2, v->y2, v->ox, v->oy, w, 100, 0, 0);
            x1 = (short)(lx + (short)(x1 - v->ox));
            x2 = (short)(rx + x1);
        } else if (def->type == 3) {
            x1 = (short)(x1 + s->get_local_param(def, 7));
            x2 = (short)(x1 + s->get_local_param(def, 11));
        } else {
            continue;
        }
        short X = e.x, ra, rb;
        if (x2 > X) {
            ra = (short)(x2 - X);
            rb = x1 < X ? (short)(X - x1) : 0;
        } else {
            ra = 0;
            rb = (short)(X - x1);
        }
        raise(*a, (short)((short)(ra * d->justi_symboles) / 50));
        raise(*b, (short)((short)(rb * d->justi_symboles) / 50));
    }
}

void ColumnJustifier::merge()
{
    size_t tables = after.size();
    B.fill(0);
    A.fill(0);
    xtab.fill(0);
    for (size_t t = 0; t < tables; t++) raise(B[1], before[t][1]);
    xtab[1] = B[1];
    // The latest column before u where each voice table needs room after its event.
    std::vector<short> last(tables, 0);
    short last_start = starts[1] ? 1 : 0;  // the latest column before u where any event starts
    for (short u = 2; u <= tot_unit; u++) {
        xtab[u] = xtab[u - 1];
        for (size_t t = 0; t < tables; t++) {
            if (after[t][u - 1] != 0) last[t] = (short)(u - 1);
            if (before[t][u] != 0 && last[t] != 0)
                raise(xtab[u], (short)(xtab[last[t]] + after[t][last[t]] + before[t][u]));
        }
        // Side by side in one verse, syllables keep a gap between them however short the
        // notes under them.
        for (const SyllableRow& row : syllable_rows) raise(xtab[u], clear_of_syllables(row, xtab, u, SYLLABLE_GAP));
        if (!starts[u]) continue;
        // A voice's own events keep their distances above; an event of another voice or staff
        // that starts between two of them would otherwise be free to stand on the earlier
        // one's x, showing two times at one place.
        if (last_start != 0) {
            const short gap = room_for_gap((int32_t)(u - last_start) * unit, tax, tbx);
            raise(xtab[u], (short)(xtab[last_start] + gap));
        }
        last_start = u;
    }
    for (short u = 2; u <= tot_unit; u++)
        if (xtab[u] == 0) xtab[u] = xtab[u - 1];
    for (short u = 2; u <= tot_unit; u++) B[u] = (short)(xtab[u] - xtab[u - 1]);
    A[tot_unit] = (short)(bar_room + 4);
    // An incomplete measure gets 10 more per missing beat.
    for (int32_t filled = fullest; length_beat > 0 && filled < length - 15; filled += length_beat)
        A[tot_unit] = (short)(A[tot_unit] + 10);
    // A syllable under one of the last notes ends before the bar line, clear of the first
    // syllable of the next measure, which keeps its own room after the bar line.
    raise(A[tot_unit], room_for_last_syllables(xtab, sung, tot_unit));
    after.clear();
    before.clear();
    syllable_rows.clear();
    starts.fill(0);
    sung.fill(0);
}

short ColumnJustifier::syllables_apart(short left_width, short right_width, short gap)
{
    // Each is drawn centred on its note, its left half the smaller when its width is odd.
    return (short)(left_width - left_width / 2 + right_width / 2 + gap);
}

SyllableReach ColumnJustifier::syllable_reach(const VerseWidths& verses, short shift, short gap)
{
    SyllableReach reach;
    for (short w : verses) {
        if (w <= 0) continue;
        raise(reach.before, (short)(w / 2 - shift + gap / 2));
        raise(reach.after, (short)(w - w / 2 + shift + gap / 2));
    }
    return reach;
}

short ColumnJustifier::clear_of_syllables(const SyllableRow& row, const GridTable& xtab, short u, short gap)
{
    int32_t least = 0;
    const short at = std::clamp<short>(u, 1, GRID - 1);
    for (size_t v = 0; v < row[(size_t)at].size(); v++) {
        const short width = row[(size_t)at][v];
        if (width <= 0) continue;
        for (short k = (short)(at - 1); k >= 1; k--) {
            const short before = row[(size_t)k][v];
            if (before <= 0) continue;
            least = std::max<int32_t>(least, (int32_t)xtab[(size_t)k] + syllables_apart(before, width, gap));
            break;
        }
    }
    return (short)std::min<int32_t>(least, 32767);
}

short ColumnJustifier::room_for_last_syllables(const GridTable& xtab, const GridTable& sung, short tot_unit)
{
    int32_t room = 0;
    const short last = std::clamp<short>(tot_unit, 1, GRID - 1);
    for (short u = 1; u <= last; u++)
        if (sung[u] > 0) room = std::max<int32_t>(room, (int32_t)xtab[u] + sung[u] - xtab[last]);
    return (short)std::min<int32_t>(room, 32767);
}

void ColumnJustifier::scale()
{
    auto sum = [this] {
        int32_t s = 6;
        for (short u = 1; u <= tot_unit; u++) s += A[u] + B[u];
        return std::max(1, s);  // a negative content width can leave nothing to divide by
    };
    int32_t S = sum();
    if (wid == 0)
        f = (float)ml / S;
    else
        f = S < 20 ? d->fact_just * (20.0f / S) / 100 : d->fact_just / 100.0f;
    for (short u = 1; u <= tot_unit; u++) {
        A[u] = (short)(A[u] * f);
        if (u >= 2) B[u] = (short)(B[u] * f);
    }
    raise(A[tot_unit], bar_room);
    if (all == 0 && staves > 1) wid = 0;
    S = sum();
    if (wid == 0) {
        f = (float)ml / S;
    } else {
        int32_t base = S < 20 ? 20 : S;
        float f0 = S < 20 ? 20.0f / S : 1.0f;
        f = d->fact_just * f0 / 100;
        ml = (short)(base * d->fact_just / 100);
    }
    prefix[1] = 0;
    for (short k = 1; k <= tot_unit; k++) prefix[k + 1] = (short)(prefix[k] + B[k] + A[k]);
}

void ColumnJustifier::place_voice(CMeasure* mes, std::vector<GridEvent>& events)
{
    bool whole_rest = events.size() == 1 && events[0].rest && events[0].rythm == 1;
    for (GridEvent& e : events) {
        short k = std::min(column(e.start), tot_unit), x;
        if (whole_rest) {
            x = (short)(ml / 2 - 4);
        } else {
            x = (short)(prefix[k] + B[k]);
            if (k > 1) x = (short)(x * f);
        }
        if (d->justi_dec_voix) {
            for (short i = 1; i <= mes->total(); i++) {
                CNote* o = mes->get_note_item(i);
                if (o && o->voice != e.voice && o->y + 3 == e.y && column(o->start) == k) {
                    x = (short)(x + d->justi_dec_voix);
                    break;
                }
            }
        }
        x = (short)(x + entete);
        if (e.note)
            e.note->x = x;
        else
            e.rest->x = x;
        if (!e.sid) continue;
        short height = 0, dir = 0, old_x = e.x;
        if (CNote* n = e.note) {
            height = n->height;
            dir = n->dir;
            if (n->cid != 0 && n->dir == 0)
                for (const GridEvent& o : events)
                    if (o.note && o.note->cid == n->cid && (o.y == e.y - 3 || o.y == e.y + 3)) {
                        old_x = (short)(old_x - 6);
                        break;
                    }
        }
        deplacer_symbole(e.sid, mes, old_x, e.y, height, dir, e.item, 0, 0, nullptr, nullptr);
    }
}
