/*
 * Applies the palette tools that change items already in a measure: dots, ties, voices and hiding,
 * stem turns, and repeats with their bar lines. The item handlers open a ToolContext, look for a
 * hit among the shown measures, and then touch the measure and record it for undo before altering
 * anything. Small functions on plain data decide the new value, and the handlers carry it out,
 * erasing with the old values and drawing with the new. Chords and beamed groups can spread over
 * several measures, so their notes are fetched as 1-based lists of item and measure indexes, and
 * those measures are recorded too. Repeats go another way: a dialog gives the values, a plan is
 * made from them, and whole columns change on every staff before the page is laid out again.
 */
#include "tools/ScoreDispatchMiscellaneous.h"

#include <algorithm>
#include <vector>

#include "editor/Editeur.h"
#include "framework/CDialog.h"
#include "framework/CList.h"
#include "framework/CUndoManager.h"
#include "framework/Event.h"
#include "framework/CUserPanel.h"
#include "framework/UserInput.h"
#include "layout/UtilitairesGroupesAccords.h"
#include "layout/UtilitairesPartition.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "score/ScoreItems.h"
#include "score/SymbolPlacement.h"
#include "score/ToolNumbers.h"
#include "tools/ToolContext.h"

// ---- Decisions ----

namespace {
constexpr short kShortestValue = 8;  // a 128th
constexpr short kTieHeight = 6;
// Notes and rests number their flags separately: 0x01 is the tie on a note but the hidden mark on
// a rest, so a mask of one must not be used on the other.
constexpr short kTied = 0x01, kTieLinked = 0x04, kHiddenNote = 0x10, kStemByHand = 0x40;
constexpr short kHiddenRest = 0x01;
constexpr short kHideTool = tool::VoiceHide - tool::VoiceNone;  // hides and shows
}  // namespace

// The dot count after a press, or -1 when the value can't take one more. Each dot halves the
// length again, so value plus dots may not pass 8: an eighth (4) takes up to four dots, a 128th
// (8) none. Erasing stops at 0 and never gives -1.
short dots_after(short point, short rythm, bool erase)
{
    if (erase) return (short)std::max(point - 1, 0);
    const short more = (short)(std::max<short>(point, 0) + 1);
    return rythm < 0 || rythm + more > kShortestValue ? (short)-1 : more;
}

// The ticks that dot number `point` adds to a note of value `rythm`. A breve is 0xF00 = 3840 ticks
// and each value halves it: a quarter (3) gives 480, its first dot 240, its second 120. Values or
// dots outside 0 to 8 give 0, which also keeps the shifts in range.
short dot_ticks(short rythm, short point)
{
    if (rythm < 0 || rythm > kShortestValue || point < 0 || point > kShortestValue) return 0;
    return (short)((0xF00 >> rythm) >> point);
}

// Successive presses go round three states: tied on the side that `dir` gives, tied on the other
// side, not tied. With dir 0 the height runs 6, then -6, then the tie goes; with dir 1 it runs -6,
// 6, gone. Untying also drops the link flag but leaves `tdh`, which the next first press
// overwrites.
TieState next_tie(TieState now, short dir)
{
    if (!(now.flags & kTied)) return {(short)(now.flags | kTied), dir == 0 ? kTieHeight : (short)-kTieHeight};
    if (dir == 0 && now.tdh > 0) return {now.flags, (short)-kTieHeight};
    if (dir == 1 && now.tdh < 0) return {now.flags, kTieHeight};
    return {(short)(now.flags & ~(kTied | kTieLinked)), now.tdh};
}

// The low byte keeps the beam's own mode and the high byte takes the voice: mode 0x0103 put in
// voice 2 becomes 0x0203.
short beam_mode_for_voice(short mode, short voice)
{
    return (short)((mode & 0xFF) | ((voice & 0xFF) << 8));
}

namespace {

// ---- Shared steps ----

// The note under the press with the tie tool's box: 6 units left to 8 right of its point, 5
// above to 1 below (heights at the staff's size).
bool find_note_in_tie_box(ToolContext& c, ItemHit* hit)
{
    Editeur* v = c.v;
    const float px = c.x, py = c.y;
    // Measure offsets are already scaled while item positions are in score units, so only the item
    // part is multiplied here. Heights also take the staff's own scale `s.ss`. The first note
    // whose box holds the press wins.
    return walk_shown(v, [&](const ShownMeasure& s) {
        for (short i = 1; i <= s.m->total(); i++) {
            CNote* n = s.m->get_note_item(i);
            if (!n) continue;
            const float left = s.mx - v->ox + (short)(n->x * v->scalex);
            const float top = s.my - v->oy + (short)(n->y * v->scaley * s.ss);
            if (px >= left - 6 * v->scalex && px <= left + 8 * v->scalex && py >= top - 5 * v->scaley * s.ss &&
                py <= top + 1 * v->scaley * s.ss) {
                hit->item = i;
                hit->at = s;
                return true;
            }
        }
        return false;
    });
}

// Every measure of a list recorded in the press's undo level (cross-staff chords and groups).
void record_measures(ToolContext& c, const short* tabm, short from, short to)
{
    // Both ends are included, as the lists start at 1. Indexes outside the document are skipped,
    // and nothing is recorded when the view has no undo manager. Call it before the first change,
    // or the undo level would hold the changed state.
    for (short i = from; i <= to; i++)
        if (tabm[i] >= 1 && tabm[i] <= doc->max_mes && c.v->undo)
            c.v->undo->add_obj(reinterpret_cast<void**>(&doc->mes[tabm[i]]), kUndoKindMeasure, 0, 0);
}

// Null for an index outside 1 to `max_mes`, and possibly for an empty slot, so callers test the
// result.
CMeasure* shown_measure_at(short index)
{
    return index >= 1 && index <= doc->max_mes ? doc->mes[index] : nullptr;
}

// The symbols bound to note k of measure `index` placed again after its stem turned.
void move_symbols(ToolContext& c, short index, short k, short old_h, short old_d)
{
    // Call this after the note has turned, with the height and direction it had before: the new
    // ones are read from the note, the old ones can only come from the caller. A note without a
    // symbol id needs nothing.
    CMeasure* m = shown_measure_at(index);
    CNote* n = m ? m->get_note_item(k) : nullptr;
    if (!n || !n->sid) return;
    Editeur* v = c.v;
    short x0 = 0, y0 = 0;
    v->up->get_origin(&x0, &y0);
    // The origin moves to the measure's corner because the note's x and y are relative to it. It
    // is put back below so that later drawing isn't shifted.
    v->up->set_origin((short)(x0 - v->ox + (short)(m->x * v->scalex)), (short)(y0 - v->oy + (short)(m->y * v->scaley)));
    deplacer_symbole(n->sid, m, n->x, n->y, old_h, old_d, k, 1, 0, v->up, v);
    v->up->set_origin(x0, y0);
}

// ---- Dots ----

bool note_dot_box(const Editeur* v, const ShownMeasure& s, const CNote* n, float px, float py)
{
    // The box lies to the right of the note's point, where its dots stand. At scale 1, a note at
    // 100 is hit from 101 to 112, and from 4 above to 4 below.
    const float left = s.mx - v->ox + (short)(n->x * v->scalex);
    const float mid = s.my - v->oy + (short)(n->y * v->scaley * s.ss);
    return px >= left + 1 * v->scalex * s.ss && px <= left + 12 * v->scalex * s.ss &&
        py >= mid - 4 * v->scaley * s.ss && py <= mid + 4 * v->scaley * s.ss;
}

}  // namespace

// Adds a dot to the note or rest under the press, or takes one away when erasing. A note in a
// chord passes its new count to the whole chord, since the chord's notes share one length.
short dispatch_editeur_point(Editeur* v, Event* e)
{
    ToolContext c;
    if (!c.begin(v, e)) return tool_result::NotMine;
    ItemHit hit;
    const float vx = (float)(c.x + v->ox), vy = (float)(c.y + v->oy);
    const bool found = walk_shown(v, [&](const ShownMeasure& s) {
        for (short i = 1; i <= s.m->total(); i++) {
            CNote* n = s.m->get_note_item(i);
            CRest* r = s.m->get_rest_item(i);
            // Notes are tested in panel coordinates and rests in scrolled ones, which is why `vx`
            // and `vy` add the view's offset back.
            if ((n && note_dot_box(v, s, n, c.x, c.y)) || (r && rest_box_holds(v, s, r, vx, vy))) {
                hit.item = i, hit.at = s;
                return true;
            }
        }
        return false;
    });
    if (!found) return tool_result::Handled;  // the press is taken, nothing changes
    if (is_refused(hit.at.m)) return tool_result::NotMine;
    c.touch(hit.at);
    CMeasure* m = c.at.m;
    // One of the two is null from here on: the item is either a note or a rest, and the code below
    // branches on that.
    CNote* n = m->get_note_item(hit.item);
    CRest* r = m->get_rest_item(hit.item);
    c.record(n ? modifier_undo::NoteDot : modifier_undo::RestDot);
    if (v->voice == 0)
        m->change_mes_flags(0, measure_flag::ExplicitVoice | measure_flag::MidiCurrent);
    else
        m->change_mes_flags(measure_flag::ExplicitVoice, measure_flag::MidiCurrent);
    const short rythm = n ? n->rythm : r->rythm, point = n ? n->point : r->point;
    // `p` is the new total, not the number added. When adding, it is also the rank of the new dot,
    // so `dot_ticks(rythm, p)` asks for that dot's ticks alone and not for the whole note.
    const short p = dots_after(point, rythm, c.erase);
    if (p < 0) {
        beep();  // as many dots as the value allows
        return tool_result::Handled;
    }
    // A dot on a note or a rest takes its room in the chosen voice.
    if (!c.erase && v->voice && !m->permettre_ajout_voix(v->voice, dot_ticks(rythm, p), 1)) return tool_result::Handled;
    if (r) {
        c.draw_item(r, DrawErase);
        r->point = p;
        c.draw_item(r, DrawNormal);
        return tool_result::Handled;
    }
    // A recorded note keeps playing as long as its written value now lasts.
    const auto dot_note = [p](CNote* k) {
        // The recorded length must be worked out first, because it needs the old dot count that
        // the next line overwrites.
        k->rec_length = recorded_length_with_dots(k->rec_length, k->rythm, k->point, p);
        k->point = p;
        k->adjust();
    };
    if (!n->cid) {
        c.draw_item(n, DrawErase);
        dot_note(n);
        c.draw_item(n, DrawNormal);
        return tool_result::Handled;
    }
    short cid = n->cid;
    InfoAccord chord;
    v->get_info_accord(m, cid, chord.tabi, chord.tabm, chord.tabx, chord.taby, &chord.tot);
    // The chord may have notes in other measures, which are recorded before any of them changes.
    record_measures(c, chord.tabm, 1, chord.tot);
    v->dessiner_accord(m, cid, DrawErase);
    v->dessiner_complement_accord(m, cid);
    for (short i = 1; i <= chord.tot; i++)
        if (CMeasure* cm = shown_measure_at(chord.tabm[i]))
            if (CNote* k = cm->get_note_item(chord.tabi[i])) dot_note(k);
    // The chord is worked out again only once all its notes carry the new count, and before it is
    // drawn.
    calcul_accord(m, &cid, staff_scale);
    v->dessiner_accord(m, cid, DrawNormal);
    return tool_result::Handled;
}

// ---- Ties ----

short dispatch_editeur_liaison_tenue(Editeur* v, Event* e)
{
    ToolContext c;
    if (!c.begin(v, e) || c.erase) return tool_result::NotMine;
    ItemHit hit;
    if (!find_note_in_tie_box(c, &hit) || is_refused(hit.at.m)) return tool_result::NotMine;
    c.touch(hit.at);
    c.record(modifier_undo::Tie);
    CMeasure* m = c.at.m;
    CNote* n = m->get_note_item(hit.item);
    c.draw_item(n, DrawErase);
    // Only the pressed note's tie changes here. The checks below then go over the measure and its
    // neighbours, since a tie can reach across a bar line.
    const TieState next = next_tie({n->flags, n->tdh}, n->dir);
    n->flags = next.flags, n->tdh = next.tdh;
    // The column and staff are copied once, so all three checks work from the pressed measure.
    const short ma = last_ma, pa = last_pa, last = nombre_colonnes();
    const auto check = [&](short column, bool neighbour) {
        CMeasure* k = mesure_maitre(doc, column, pa);
        if (!k) return;
        // Undo needs the address of the measure's slot in the document, and `mesure_maitre` gives
        // only the pointer, hence the search. The pressed measure needs none, as it was recorded
        // above.
        if (neighbour && v->undo)
            for (short i = 1; i <= doc->max_mes; i++)
                if (doc->mes[i] == k) v->undo->add_obj(reinterpret_cast<void**>(&doc->mes[i]), kUndoKindMeasure, 0, 0);
        // The checked mark is dealt with before `verifier_tenues_notes`, so that the ties of this
        // column are worked out again.
        k->change_mes_flags(0, measure_flag::TiesChecked);
        verifier_tenues_notes(column, pa);
        // A neighbour whose ties were worked out again is painted afresh.
        if (neighbour) repaint_measure_band(v, k, staff_scale_of(pa));
    };
    // The first column has no left neighbour and the last has no right one.
    if (ma > 1) check((short)(ma - 1), true);
    check(ma, false);
    if (ma < last) check((short)(ma + 1), true);
    c.touch(c.at);
    c.draw_measure(DrawNormal);
    c.repaint_measure();
    doc->modif = 1;
    return tool_result::Handled;
}

// ---- Voices ----

short dispatch_editeur_voix(Editeur* v, Event* e)
{
    ToolContext c;
    if (!c.begin(v, e) || c.erase) return tool_result::NotMine;
    ItemHit hit;
    const bool note = find_note_at(v, c.x, c.y, &hit) != 0;
    if (!note && !find_rest_at(v, c.x, c.y, &hit)) return tool_result::NotMine;
    if (is_refused(hit.at.m)) return tool_result::NotMine;  // its items are not even shown
    c.touch(hit.at);
    c.record(modifier_undo::Voice);
    CMeasure* m = c.at.m;
    // The voice tools are numbered in a row from VoiceNone, so the difference is the voice itself,
    // 0 meaning none. The last number of the row is the hide tool.
    const short voice = (short)(c.tool - tool::VoiceNone);
    if (voice < 0 || voice > kHideTool) return tool_result::NotMine;
    const bool hide = voice == kHideTool;
    if (CRest* r = m->get_rest_item(hit.item)) {
        if (hide)
            r->flags ^= kHiddenRest;
        else
            r->voice = voice;
    } else if (CNote* n = m->get_note_item(hit.item)) {
        // Hiding toggles the pressed note alone, even inside a group. A voice is given to the
        // whole group, because its notes share one beam.
        if (hide || !n->gid) {
            if (hide)
                n->flags ^= kHiddenNote;
            else
                n->voice = voice;
        } else {
            short tabi[ACCORD_MAX + 1], tabm[ACCORD_MAX + 1], tabx[ACCORD_MAX + 1], tot = 0;
            v->get_info_groupe(m, n->gid, tabi, tabm, tabx, &tot);
            record_measures(c, tabm, 1, tot);
            for (short i = 1; i <= tot; i++)
                if (CMeasure* gm = shown_measure_at(tabm[i]))
                    if (CNote* g = gm->get_note_item(tabi[i])) g->voice = voice;
            // The beam items of the group carry its voice, as the beam layout writes it.
            for (short i = 1; i <= tot; i++)
                if (CMeasure* gm = shown_measure_at(tabm[i]))
                    for (short k = 1; k <= gm->total(); k++)
                        if (CBeams* b = gm->get_beams_item(k); b && b->gid == n->gid) {
                            b->voice = voice;
                            b->mode = beam_mode_for_voice(b->mode, voice);
                        }
        }
    }
    // An item that has just been hidden would otherwise leave its old drawing behind, so the
    // measure is erased before it is drawn again.
    if (hide) c.draw_measure(DrawErase);
    c.draw_measure(DrawNormal);
    c.repaint_measure();
    return tool_result::Handled;
}

// ---- Stems ----

namespace {

// `dir` is 0 or 1, so two turns cancel out; the callers must reach each note once. The flag marks
// the direction as set by hand, and a second turn doesn't clear it.
void turn(CNote* n)
{
    n->dir = (short)(1 - n->dir);
    n->flags |= kStemByHand;
}

// The stem length moves to the chord's other end: its top note (smallest height) and bottom
// note (largest, the first on equal heights).
void move_chord_stem(const InfoAccord& chord)
{
    // The stem length is kept on one end note of the chord, with 0 on the other. A top note with
    // height 30 and a bottom note with 0 become 0 and 30. If both were set, the top's value wins.
    // A single note is both ends, so nothing moves.
    CNote* top = nullptr;
    CNote* bottom = nullptr;
    short top_y = 32767, bottom_y = -32768;
    for (short i = 1; i <= chord.tot; i++) {
        CMeasure* m = shown_measure_at(chord.tabm[i]);
        CNote* n = m ? m->get_note_item(chord.tabi[i]) : nullptr;
        if (!n) continue;
        if (chord.taby[i] < top_y) top_y = chord.taby[i], top = n;
        if (chord.taby[i] > bottom_y) bottom_y = chord.taby[i], bottom = n;
    }
    if (!top || !bottom || top == bottom) return;
    if (top->height)
        bottom->height = top->height, top->height = 0;
    else
        top->height = bottom->height, bottom->height = 0;
}

CNote* note_of(short index, short item)
{
    CMeasure* m = shown_measure_at(index);
    return m ? m->get_note_item(item) : nullptr;
}

// A note and what it was before it turned.
struct Turned {
    // Taken before the turn, because `move_symbols` needs the old height and direction once the
    // note already holds new ones.
    short index, item, height, dir;
};

// For a note in neither chord nor group. The tie goes to the other side along with the stem.
short flip_lone(ToolContext& c, CNote* k, short item)
{
    const Turned was{c.at.index, item, k->height, k->dir};
    c.draw_item(k, DrawErase);
    turn(k);
    if (k->tdh) k->tdh = (short)-k->tdh;
    move_symbols(c, was.index, was.item, was.height, was.dir);
    c.draw_measure(DrawNormal);
    c.repaint_measure();
    return tool_result::Handled;
}

// Walks the group's notes handing each distinct chord once to `step` (at most ACCORD_MAX).
template <class Step> void each_chord_once(const short* tabi, const short* tabm, short tot, Step step)
{
    // Several notes of a group can belong to the same chord. Handing that chord over twice would
    // swap its stem length back and return its ties to the old side.
    std::vector<short> seen;
    for (short i = 1; i <= tot && (short)seen.size() < ACCORD_MAX; i++) {
        CNote* n = note_of(tabm[i], tabi[i]);
        if (!n || !n->cid || std::count(seen.begin(), seen.end(), n->cid)) continue;
        seen.push_back(n->cid);
        step(tabm[i], n->cid);
    }
}

// Brings one chord into line after its notes have turned: the stem length changes ends, then the
// chord is worked out again. With `ties` set, the ties of all its notes change side first.
void chord_step(Editeur* v, short index, short cid, bool ties)
{
    CMeasure* m = shown_measure_at(index);
    if (!m) return;
    InfoAccord chord;
    v->get_info_accord(m, cid, chord.tabi, chord.tabm, chord.tabx, chord.taby, &chord.tot);
    if (ties)
        for (short i = 1; i <= chord.tot; i++)
            if (CNote* n = note_of(chord.tabm[i], chord.tabi[i]); n && n->tdh) n->tdh = (short)-n->tdh;
    move_chord_stem(chord);
    calcul_accord(m, &cid, staff_scale);
}

// For a note that is in a group but in no chord. The whole group turns, or with Ctrl the pressed
// note alone.
short flip_group(ToolContext& c, CNote* k)
{
    Editeur* v = c.v;
    CMeasure* m = c.at.m;
    short gid = k->gid;
    v->dessiner_groupe(m, gid, DrawErase);
    short tabi[ACCORD_MAX + 1], tabm[ACCORD_MAX + 1], tabx[ACCORD_MAX + 1], tot = 0;
    v->get_info_groupe(m, gid, tabi, tabm, tabx, &tot);
    record_measures(c, tabm, 1, tot);
    std::vector<Turned> was;
    // All old values are saved before the first turn, and notes that can't be found are left out,
    // so the loops over `was` need no null test.
    for (short i = 1; i <= tot; i++)
        if (CNote* n = note_of(tabm[i], tabi[i])) was.push_back({tabm[i], tabi[i], n->height, n->dir});
    if (!c.ctrl) {
        for (const Turned& t : was) turn(note_of(t.index, t.item));
        // Only notes outside chords change their ties here. The ties of chord notes are changed by
        // `chord_step`, and doing both would cancel out.
        for (short i = 1; i <= tot; i++)
            if (CNote* n = note_of(tabm[i], tabi[i]); n && !n->cid && n->tdh) n->tdh = (short)-n->tdh;
        each_chord_once(tabi, tabm, tot, [&](short index, short cid) { chord_step(v, index, cid, true); });
    } else {
        turn(k);
    }
    // The group is worked out before the symbols move, so they are placed against the stems it
    // leaves.
    calcul_groupe(m, &gid, v->scalex, v->scaley, v->up);
    for (const Turned& t : was) move_symbols(c, t.index, t.item, t.height, t.dir);
    v->dessiner_complement_groupe(m, gid);
    v->dessiner_groupe(m, gid, DrawNormal);
    c.repaint_measure();
    return tool_result::Handled;
}

// For a note in a chord, which may also be in a group. Without Ctrl a grouped chord takes its
// whole group along; with Ctrl, or outside a group, only the chord turns.
short flip_chord(ToolContext& c, CNote* k)
{
    Editeur* v = c.v;
    CMeasure* m = c.at.m;
    short gid = k->gid, cid = k->cid;
    const bool whole_group = gid && !c.ctrl;
    if (gid) v->dessiner_groupe(m, gid, DrawErase);
    v->dessiner_accord(m, cid, DrawErase);
    InfoAccord chord;
    v->get_info_accord(m, cid, chord.tabi, chord.tabm, chord.tabx, chord.taby, &chord.tot);
    record_measures(c, chord.tabm, 1, chord.tot);
    for (short i = 1; i <= chord.tot; i++) {
        CNote* n = note_of(chord.tabm[i], chord.tabi[i]);
        if (!n) continue;
        // When the whole group turns, the stems are left to the group loop below, since turning a
        // note in both places would put it back.
        if (!whole_group) {
            const short h = n->height, d = n->dir;
            turn(n);
            move_symbols(c, chord.tabm[i], chord.tabi[i], h, d);
        }
        if (n->flags & kTied) n->tdh = (short)-n->tdh;
    }
    if (!whole_group) {
        move_chord_stem(chord);
        calcul_accord(m, &cid, staff_scale);
    } else {
        short tabi[ACCORD_MAX + 1], tabm[ACCORD_MAX + 1], tabx[ACCORD_MAX + 1], tot = 0;
        v->get_info_groupe(m, gid, tabi, tabm, tabx, &tot);
        record_measures(c, tabm, 1, tot);
        for (short i = 1; i <= tot; i++)
            if (CNote* n = note_of(tabm[i], tabi[i])) {
                const short h = n->height, d = n->dir;
                turn(n);
                move_symbols(c, tabm[i], tabi[i], h, d);
            }
        // `false` because the pressed chord's ties have already changed side above.
        each_chord_once(tabi, tabm, tot, [&](short index, short id) { chord_step(v, index, id, false); });
    }
    if (gid) {
        // The group comes after its chords, whose stems have been settled by then.
        calcul_groupe(m, &gid, v->scalex, v->scaley, v->up);
        v->dessiner_groupe(m, gid, DrawNormal);
    }
    v->dessiner_accord(m, cid, DrawNormal);
    v->dessiner_complement_accord(m, cid);
    c.repaint_measure();
    return tool_result::Handled;
}

}  // namespace

short dispatch_editeur_inverser(Editeur* v, Event* e)
{
    ToolContext c;
    if (!c.begin(v, e) || c.erase) return tool_result::NotMine;
    ItemHit hit;
    if (!find_note_in_tie_box(c, &hit) || is_refused(hit.at.m)) return tool_result::NotMine;
    c.touch(hit.at);
    c.record(modifier_undo::Stem);
    CNote* k = c.at.m->get_note_item(hit.item);
    // The chord test comes first: `flip_chord` also deals with a group around the chord, while
    // `flip_group` expects a note that is in no chord.
    if (k->cid) return flip_chord(c, k);
    if (k->gid) return flip_group(c, k);
    return flip_lone(c, k, hit.item);
}

// ---- Repeats ----

namespace {

constexpr short kRepeatDialog = 0x77;
constexpr short kPasses = 10;
constexpr short kPlainBar = 1;  // one thin line; 0 is none
constexpr short kNumberMask = 0x3FFF;
constexpr short kMiscStaffUnits = 24;

// The dialog's preview: a measure without items showing the two bar lines chosen.
CMeasure* preview_measure = nullptr;

// Paints the preview on a cleared panel and answers 0 to other events. The origin is saved and
// restored around the measure's drawing.
short reprise_proc(CPanel* panel, Event* e)
{
    if (e->type != EvPaint) return 0;
    CUserPanel* p = static_cast<CUserPanel*>(panel);
    p->set_color(0);
    p->draw_rect(0, 0, p->get_width(), p->get_height(), 0);
    if (preview_measure) {
        short x0 = 0, y0 = 0;
        p->get_origin(&x0, &y0);
        p->go_to(0, 0);
        preview_measure->draw(p, DrawNormal, 1.0f, 1.0f);
        p->set_origin(x0, y0);
    }
    return 1;
}

// Indexed by column, with entry 0 as a filler. The number is read from the first staff, without
// its two top bits. A column with no measure there gets 0.
ColumnNumbers column_numbers()
{
    ColumnNumbers n(1, 0);
    for (short c = 1; c <= column_count(); c++) {
        const short m = column_measure(c, 1);
        n.push_back(m ? (short)(doc->mes[m]->number & kNumberMask) : 0);
    }
    return n;
}

// Writes the plan into every staff of the columns from `first` to `last`, cut to those that exist.
// A `last` before `first`, or 0 for a number no column carries, changes nothing.
void apply_repeat(Editeur* v, const RepeatPlan& plan)
{
    const short columns = (short)(column_numbers().size() - 1);
    for (short c = plan.first; c <= plan.last; c++) {
        if (c < 1) continue;
        if (c > columns) break;
        for (short p = 1; p <= part_count(); p++) {
            const short index = column_measure(c, p);
            if (!index) continue;
            CMeasure* m = doc->mes[index];
            if (v->undo) v->undo->add_obj(reinterpret_cast<void**>(&doc->mes[index]), kUndoKindMeasure, 0, 0);
            m->start_bar = plan.start_bar;
            m->end_bar = plan.end_bar;
            m->change_mes_flags(0, measure_flag::MidiCurrent);
            bool found = false;
            // Runs from the end because `remove` shifts the items behind it; going down, the
            // indexes still to visit stay right.
            for (short i = m->total(); i >= 1; i--) {
                CRepeat* r = object_as<CRepeat>(m->get_item(i));
                if (!r) continue;
                found = true;
                if (plan.removes) {
                    m->remove(i);
                    delete r;
                } else {
                    for (short k = 1; k <= kPasses; k++) r->next[k] = plan.jumps[k];
                }
            }
            // A measure without a repeat item gets one, unless the plan removes them. Items
            // already there had their jumps replaced in the loop above, so none is doubled.
            if (!found && !plan.removes) {
                CRepeat* r = new CRepeat;
                for (short k = 1; k <= kPasses; k++) r->next[k] = plan.jumps[k];
                m->insert(r, 1);
            }
        }
    }
}

}  // namespace

// The first column carrying the number, or 0 if there is none. Callers deal with 0 themselves,
// since a 0 in the list marks a column without a measure and would match.
short column_of_number(const ColumnNumbers& numbers, short number)
{
    for (size_t c = 1; c < numbers.size(); c++)
        if (numbers[c] == number) return (short)c;
    return 0;
}

// Turns stored values into what the dialog shows. Popup items count from 1, so bar 0 is item 1.
// Jumps are stored as columns but shown as measure numbers: a jump to column 5, whose measure is
// number 12, shows 12. Columns out of range show 0.
RepeatValues repeat_values_of(short number, const short* next, short start_bar, short end_bar,
                              const ColumnNumbers& numbers)
{
    RepeatValues v;
    v.first = v.last = number;
    v.start_item = (short)(start_bar + 1);
    v.end_item = (short)(end_bar + 1);
    const short columns = (short)(numbers.size() - 1);
    for (short k = 1; next && k <= kPasses; k++) {
        const short c = next[k];
        v.targets[k - 1] = c >= 1 && c <= columns ? numbers[c] : 0;
    }
    return v;
}

// The way back from the dialog's values to columns and bars. An empty first or last field means
// the clicked column. A jump to a number that no column carries becomes 0, the same as no jump.
RepeatPlan plan_repeat(const RepeatValues& values, const ColumnNumbers& numbers, short clicked_column)
{
    RepeatPlan p;
    p.first = values.first == 0 ? clicked_column : column_of_number(numbers, values.first);
    p.last = values.last == 0 ? clicked_column : column_of_number(numbers, values.last);
    if (!p.first) {
        // Nothing to start the range at: applying it from the first measure would change measures
        // the user did not name.
        p.refused = true;
        return p;
    }
    bool jumps = false;
    for (short k = 1; k <= kPasses; k++) {
        const short t = values.targets[k - 1];
        p.jumps[k] = t <= 0 ? 0 : column_of_number(numbers, t);
        jumps = jumps || p.jumps[k];
    }
    p.start_bar = (short)(values.start_item - 1);
    p.end_bar = (short)(values.end_item - 1);
    // With no jump left and bars of at most one thin line there is nothing to repeat. Items 2 and
    // 1 with no targets give bars 1 and 0, so the repeat items are taken out; a heavier bar keeps
    // them even without jumps.
    p.removes = !jumps && p.start_bar <= kPlainBar && p.end_bar <= kPlainBar;
    return p;
}

bool dialogue_reprise_dialog(RepeatValues* values)
{
    short ok = 0, cancel = 0;
    // The dialog's fields write into a copy, so a cancelled dialog leaves the caller's values as
    // they were.
    RepeatValues v = *values;
    // Slots 1 and 2 take the buttons, 3 and 4 the range, and 8 to 17 the ten jump targets. Slots 6
    // and 7 start null and are read back as the popups in the setup below.
    void* table[18] = {nullptr, &ok, &cancel, &v.first, &v.last, nullptr, nullptr, nullptr};
    for (short k = 0; k < kPasses; k++) table[8 + k] = &v.targets[k];
    CMeasure preview;
    preview.width = 120, preview.x = 10, preview.y = 10;
    CPopup* start = nullptr;
    CPopup* end = nullptr;
    short seen_start = -1, seen_end = -1;
    CUserPanel* panel = nullptr;
    // Copies the popups' choice to the preview and repaints only on a change. The seen values
    // start at -1, so the first call goes through.
    auto follow = [&] {
        const short s = start ? start->get_cur() : v.start_item, e = end ? end->get_cur() : v.end_item;
        if (s == seen_start && e == seen_end) return;
        seen_start = s, seen_end = e;
        preview.start_bar = (short)(s - 1);
        preview.end_bar = (short)(e - 1);
        if (panel) panel->dirty(1);
    };
    preview_measure = &preview;
    const bool shown = work_tool_dialog(
        kRepeatDialog, table, &ok, &cancel,
        [&](CDialog* d) {
            start = static_cast<CPopup*>(table[6]);
            end = static_cast<CPopup*>(table[7]);
            if (start) start->set_cur(v.start_item);
            if (end) end->set_cur(v.end_item);
            CPanel* holder = start && start->parent ? start->parent : d;
            panel = new CUserPanel(holder);
            panel->set_position(10, 10);
            panel->set_dimension(140, 45);
            panel->event_handler = reprise_proc;
            panel->show();
            follow();
        },
        follow);
    // `preview` is a local, so the shared pointer must be cleared before this function returns.
    preview_measure = nullptr;
    if (!shown || !ok || cancel) return false;
    v.start_item = seen_start, v.end_item = seen_end;
    *values = v;
    return true;
}

// The handler calls the dialog through this pointer, so another function can supply the values
// without a dialog.
bool (*dialogue_reprise)(RepeatValues* values) = dialogue_reprise_dialog;

short dispatch_editeur_reprises(Editeur* v, Event* e)
{
    ToolContext c;
    if (!c.begin(v, e) || c.erase) return tool_result::NotMine;
    ShownMeasure hit;
    const bool found = walk_shown(v, [&](const ShownMeasure& s) {
        const short top = (short)(s.my - v->oy);
        // The press may fall anywhere over the staff's height, 24 units down from the measure's
        // top, not just on an item.
        if (!spans_x(v, s, c.x) || c.y < top || c.y >= top + kMiscStaffUnits * v->scaley * s.ss) return false;
        hit = s;
        return true;
    });
    if (!found || is_refused(hit.m)) return tool_result::NotMine;
    c.touch(hit);
    // The same list turns columns into numbers for the dialog and numbers back into columns for
    // the plan, so the two agree.
    const ColumnNumbers numbers = column_numbers();
    const short* next = nullptr;
    // If the measure holds several repeat items, the last one fills the dialog. The pointer leads
    // into that item and is used before `apply_repeat` can delete it.
    for (short i = 1; i <= hit.m->total(); i++)
        if (CRepeat* r = object_as<CRepeat>(hit.m->get_item(i))) next = r->next;
    RepeatValues values =
        repeat_values_of((short)(hit.m->number & kNumberMask), next, hit.m->start_bar, hit.m->end_bar, numbers);
    if (!dialogue_reprise(&values)) return tool_result::Handled;
    const RepeatPlan plan = plan_repeat(values, numbers, last_ma);
    if (plan.refused) {
        beep();
        return tool_result::Handled;
    }
    if (v->undo) v->undo->set_operation(repeat_undo::Set, repeat_undo::Action);
    apply_repeat(v, plan);
    // Bars and repeat items alter the layout of whole columns, so the line and page marks are
    // cleared before the page is worked out again, and the scroll is adjusted to the result.
    v->lin_ok = v->pag_ok = 0;
    v->calculer_page_0();
    v->adjust_scroll();
    doc->modif = 1;
    return tool_result::Handled;
}
