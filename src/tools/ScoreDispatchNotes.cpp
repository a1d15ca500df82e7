/*
 * Handles presses on notes and on empty places of a measure: notes are entered, sounded, beamed,
 * dragged and erased here. The dispatcher sorts the press and passes it to `note_pressed` or
 * `enter_note`; a new note that is held and moved ends in the same `drag_note` as an existing one.
 * PressedNote keeps a copy of the note's ids and place for steps that run after the note has
 * changed or gone. Beaming with Ctrl carries its state from press to press in the view: `cur_gid`,
 * `note_1_groupe` (0 once the group is formed) and `cur_mes_groupe`.
 */
#include "tools/ScoreDispatchNotes.h"

#include "editor/Editeur.h"
#include "framework/UserInput.h"
#include "layout/UtilitairesGroupesAccords.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/GroupIds.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "score/ScoreItems.h"
#include "score/ToolNumbers.h"
#include "tools/NoteToolParts.h"
#include "tools/WholeRest.h"

namespace {

constexpr short kNoteLeftOfPress = 3;  // units between the press and a new note's point
constexpr short kStemDownAbove = 12;  // a new note above this height gets its stem down
constexpr short kShortestUnbeamed = 3;  // a quarter: beams start at the eighth (4)

// ---- Erasing (erase mode, a press on a note) ----

void erase_syllable(ToolContext& c, short lid)
{
    if (!lid) return;
    CMeasure* m = c.at.m;
    for (short i = m->total(); i >= 1; i--) {
        CLyrics* l = m->get_lyrics_item(i);
        if (!l || l->lid != lid) continue;
        c.draw_item(l, DrawErase);
        m->remove(i);
        delete l;
        return;
    }
}

// Where `item` stands in m's list (0: not there).
short index_in(CMeasure* m, const CDataObject* item)
{
    for (short i = 1; i <= m->total(); i++)
        if (m->get_item(i) == item) return i;
    return 0;
}

// Relies on `p` for the ids and the position, because the note is deleted halfway through. The old
// image, whole group, chord or single note, is erased first, while the note still belongs to it.
short erase_note(ToolContext& c, const PressedNote& p)
{
    CMeasure* m = c.at.m;
    Editeur* v = c.v;
    // `note_pressed` has already recorded the measure as Modified; the entry just gets its proper
    // operation.
    c.rename(note_undo::Erased);
    erase_syllable(c, p.lid);
    if (p.gid)
        v->dessiner_groupe(m, p.gid, DrawErase);
    else if (p.cid)
        v->dessiner_accord(m, p.cid, DrawErase);
    else
        c.draw_item(p.n, DrawErase);
    // A syllable may stand before its note (a transcribed MIDI file keeps them so): the note is
    // taken out where it stands once its syllable has gone.
    if (const short k = index_in(m, p.n)) m->remove(k);
    delete p.n;
    if (p.cid) {
        short cid = p.cid;
        calcul_accord(m, &cid, staff_scale);
    }
    // A local copy, as `rebuild_group` takes the id by address; the drawing below uses whatever id
    // it leaves there.
    short gid = p.gid;
    if (gid) rebuild_group(c, m, &gid);
    c.move_bound_symbols(p.sid, p.x, p.y, 0, 0, 0, 1, 0);
    c.delete_bound_symbols(p.sid);
    if (p.gid < 0) {
        v->dessiner_groupe(m, gid, DrawNormal);
        v->dessiner_complement_groupe(m, gid);
    } else {
        c.draw_measure(DrawNormal);
    }
    c.repaint_measure();
    return tool_result::Handled;
}

// ---- A press on note k of the touched measure ----

short note_pressed(ToolContext& c, short k)
{
    CMeasure* m = c.at.m;
    Editeur* v = c.v;
    const PressedNote p = PressedNote::of(m, k);
    if (c.tool == tool::BeamBreak && !p.gid && !c.ctrl && !c.erase) {
        // Nothing to break: sounded, nothing recorded, and the press is taken.
        c.play(p.n, 1);
        c.play(p.n, 0);
        ToolContext::untouch();
        return tool_result::Handled;
    }
    // Recorded ahead of the flag change, which already alters the measure.
    c.record(note_undo::Modified);
    if (!c.erase) c.play(p.n, 1);
    m->change_mes_flags(0, measure_flag::MidiCurrent | measure_flag::TiesChecked);
    if (c.ctrl)
        routine_auxiliaire(1, p.n, v->scalex, v->scaley, staff_scale, c.at.index, &v->note_1_groupe, &v->cur_mes_groupe,
                           &v->cur_gid);
    if (c.erase) return erase_note(c, p);
    if (c.tool == tool::BeamBreak && p.gid) {
        split_group(c, p);
        return tool_result::Handled;
    }
    if (c.ctrl && join_beams(c, p)) return tool_result::Handled;
    // Reached when Ctrl kept the early exit above from taking an unbeamed note and no join came
    // about; the note started above is stopped here and not dragged.
    if (c.tool == tool::BeamBreak) {
        c.play(p.n, 0);
        return tool_result::Handled;
    }
    return drag_note(c, p, false);
}

// ---- Entering a note ----

// Room for the note in the view's voice, if need be under a tuplet that spans it (the note
// then takes the tuplet's mask). No voice chosen: always room.
bool find_room(CMeasure* m, CNote* n)
{
    const short voice = n->voice;
    // Length in ticks, halved with each step of `rythm`: a quarter (3) gives 3840 >> 3 = 480, an
    // eighth (4) gives 240.
    const int32_t plain = 0xF00 >> n->rythm;
    if (!voice || m->permettre_ajout_voix(voice, (short)plain, 0)) return true;
    for (short i = 1; i <= m->total(); i++) {
        CNolet* t = m->get_nolet_item(i);
        if (!t || t->n1 <= 0 || n->x < t->x || n->x > t->x + t->dx1) continue;
        // Multiplying first keeps the integer division from losing the ratio: an eighth under
        // three in the time of two takes 240 * 2 / 3 = 160. The test on `n1` above keeps the
        // divisor positive, and the first tuplet with room wins.
        if (m->permettre_ajout_voix(voice, (short)(plain * t->n2 / t->n1), 0)) {
            n->nmask = t->mask;
            return true;
        }
    }
    return false;
}

// Whether note n finds room in measure m once `rest` (an item of m, or null) is taken out; m is
// left as it was.
bool find_room_without(CMeasure* m, CNote* n, CRest* rest)
{
    short at = 0;
    for (short i = 1; rest && i <= m->total() && !at; i++)
        if (m->get_item(i) == rest) at = i;
    if (at) m->remove(at);
    const bool room = find_room(m, n);
    if (at) m->insert(rest, at);
    return room;
}

// Turns the press from pixels into the measure's units. With scalex 2, a press 100 pixels into the
// measure gives x = 100 / 2 - 3 = 47. The caller owns the note until it is added to the measure.
CNote* new_note(const ToolContext& c)
{
    Editeur* v = c.v;
    CNote* n = new CNote;
    n->x = (short)((c.x - c.at.mx + v->ox) / v->scalex - kNoteLeftOfPress);
    n->y = (short)((c.y - c.at.my + v->oy) / (v->scaley * c.at.ss) + 1.0);
    n->voice = v->voice;
    n->rythm = tool::note_value_of(c.tool);
    n->height = new_note_height(n->rythm);
    return n;
}

// What is left on screen drawn with DrawInvert after entry, and so what `enter_note` has to redraw
// once the button is released or the drag starts.
enum class Image { None, Note, Group };

// Ctrl with an eighth or shorter: the new note k joins the group being built or starts one.
Image beam_new_note(ToolContext& c, CNote* n, short k)
{
    Editeur* v = c.v;
    CMeasure* m = c.at.m;
    const short here = c.at.index;
    auto start_group = [&](short id) {
        v->cur_gid = id, v->note_1_groupe = k, v->cur_mes_groupe = here;
        return Image::None;
    };
    auto join_open_group = [&]() {
        // Erased before the new note gets the id, so that the group is drawn away in its old
        // shape.
        v->dessiner_groupe(m, v->cur_gid, DrawErase);
        n->gid = v->cur_gid;
        rebuild_group(c, m, &v->cur_gid);
        v->dessiner_groupe(m, v->cur_gid, DrawNormal);
        return Image::None;
    };
    auto form_group = [&](CMeasure* first_m) {
        CNote* first = first_m ? first_m->get_note_item(v->note_1_groupe) : nullptr;
        if (!first) return start_group(take_group_id(doc, m));  // the remembered note is gone
        if (first->cid)
            v->dessiner_accord(first_m, first->cid, DrawErase);
        else
            c.draw_item_in(first_m, first, DrawErase);
        first->gid = n->gid = v->cur_gid;
        if (first->cid) v->corriger_groupe_accord(first_m, v->cur_gid, first->cid);
        v->note_1_groupe = 0;
        v->cur_mes_groupe = here;
        add_beams(m, v->cur_gid);
        rebuild_group(c, m, &v->cur_gid);
        v->dessiner_groupe(m, v->cur_gid, DrawInvert);
        return Image::Group;
    };
    // The remembered measure dates from an earlier press, so its index is checked against the
    // document before use.
    CMeasure* open_m =
        v->cur_mes_groupe >= 1 && v->cur_mes_groupe <= doc->max_mes ? doc->mes[v->cur_mes_groupe] : nullptr;
    if (!v->cur_gid || !open_m) return start_group(take_group_id(doc, m));
    const bool column = c.shift && same_column(v, v->cur_mes_groupe, here);
    if (!v->note_1_groupe) {
        if (v->cur_mes_groupe == here) return join_open_group();
        if (!column) return start_group(take_group_id(doc, m));
        // A group that has lived in one measure gets a temporary id before a note of another staff
        // joins it; its existing notes are changed over first, so that all share the new id.
        if (v->cur_gid > 0) {
            const short cross = take_temporary_group_id(doc);
            v->changer_groupe_id(open_m, v->cur_gid, cross, 0);
            v->cur_gid = cross;
        }
        return join_open_group();
    }
    if (v->cur_mes_groupe == here) return form_group(open_m);
    // Without Shift the beam does not cross measures: this note becomes the waiting first note,
    // and the id is carried over.
    if (!c.shift) {
        v->note_1_groupe = k, v->cur_mes_groupe = here;
        return Image::None;
    }
    if (!column) return start_group(take_group_id(doc, m));
    v->cur_gid = take_temporary_group_id(doc);
    return form_group(open_m);
}

// Nothing is recorded until room is certain, and the record comes before the whole rest is taken
// out, so that undo brings the rest back.
short enter_note(ToolContext& c)
{
    CMeasure* m = c.at.m;
    Editeur* v = c.v;
    CNote* n = new_note(c);
    // A whole rest alone in the note's line gives way to it: the room is looked for without it.
    CRest* rest = lone_whole_rest(m, n->voice);
    if (!find_room_without(m, n, rest)) {
        delete n;
        beep();
        ToolContext::untouch();  // nothing changed
        return tool_result::Handled;
    }
    c.record(note_undo::Entered);
    if (rest) take_out_rest(m, rest);
    const short voice_flag = v->voice ? measure_flag::ExplicitVoice : 0;
    m->change_mes_flags(voice_flag,
                        (short)(measure_flag::MidiCurrent | measure_flag::TiesChecked |
                                (voice_flag ? 0 : measure_flag::ExplicitVoice)));
    n->head = doc->tete_courante;
    n->adjust();
    // The direction must be settled before `ajuster_hampe` works on the stem.
    if (n->y < kStemDownAbove) n->dir = 1;
    n->ajuster_hampe();
    m->add(n);
    // Counts on `add` placing the note at the end of the list.
    const short k = m->total();
    if (c.ctrl) {
        // The stem follows the partner's, as both are to hang on one beam.
        if (const short partner = beam_partner(n, v->scalex, v->scaley, staff_scale, c.at.index))
            n->dir = m->get_note_item(partner)->dir;
        routine_auxiliaire(1, n, v->scalex, v->scaley, staff_scale, c.at.index, &v->note_1_groupe, &v->cur_mes_groupe,
                           &v->cur_gid);
    }
    Image image = Image::Note;
    if (c.ctrl && n->rythm > kShortestUnbeamed)
        image = beam_new_note(c, n, k);
    else
        c.draw_item(n, DrawInvert);
    doc->modif = 1;
    c.play(n, 1);
    if (!c.held_then_moved()) {
        if (image == Image::Note) c.draw_item(n, DrawNormal);
        if (image == Image::Group) v->dessiner_groupe(m, n->gid, DrawNormal);
        m->analyse_nolet_item(n);
        c.play(n, 0);
        return tool_result::Handled;
    }
    // A second inverted drawing cancels the first, leaving the screen clean for the drag.
    if (image == Image::Note) c.draw_item(n, DrawInvert);
    if (image == Image::Group) v->dessiner_groupe(m, n->gid, DrawInvert);
    return drag_note(c, PressedNote::of(m, k), true);
}

}  // namespace

short new_note_height(short rythm)
{
    switch (rythm) {
    case 5: return 24;
    case 6: return 28;
    case 7: return 32;
    case 8: return 36;
    default: return 21;
    }
}

// Height counts as much as distance across: from pixel (100, 40), a note at (80, 40) scores 400
// and beats one at (90, 60), which scores 500. On a tie the earlier item stays. The strict test on
// x leaves out `ob` itself and notes in the same pixel column.
short beam_partner(const CNote* ob, float scalex, float scaley, float staff_scale, short mn)
{
    if (!doc || mn < 1 || mn > doc->max_mes || !doc->mes[mn]) return 0;
    CMeasure* m = doc->mes[mn];
    const short rx = (short)(ob->x * scalex), ry = (short)(ob->y * scaley * staff_scale);
    int32_t best = 10000000;
    short found = 0;
    for (short i = 1; i <= m->total(); i++) {
        const CNote* n = m->get_note_item(i);
        if (!n) continue;
        const int32_t ix = (short)(n->x * scalex), iy = (short)(n->y * scaley * staff_scale);
        const int32_t d = (rx - ix) * (rx - ix) + (ry - iy) * (ry - iy);
        if (ix < rx && n->rythm >= 4 && d < best) best = d, found = i;
    }
    return found;
}

// The flags change even when no partner is found. A nonzero partner also proves that `doc` and
// `mn` are valid, which the accesses below depend on. A new id is only put in the state here; no
// note receives it yet.
void routine_auxiliaire(short grouper_precedente, CNote* ob, float scalex, float scaley, float staff_scale, short mn,
                        short* note_1_groupe, short* cur_mes_groupe, short* cur_gid)
{
    if (!grouper_precedente) return;
    ob->flags = (short)((ob->flags | note_flag::UserJoined) & ~note_flag::UserSeparated);
    const short i = beam_partner(ob, scalex, scaley, staff_scale, mn);
    if (!i) return;
    const CNote* partner = doc->mes[mn]->get_note_item(i);
    *cur_mes_groupe = mn;
    if (partner->gid) {
        *note_1_groupe = 0;
        *cur_gid = partner->gid;
    } else {
        *note_1_groupe = i;
        *cur_gid = take_group_id(doc, doc->mes[mn]);
    }
}

// If item k is not a note, `n` is null and the other fields but `k` keep their defaults.
PressedNote PressedNote::of(CMeasure* m, short k)
{
    PressedNote p;
    p.n = m->get_note_item(k);
    p.k = k;
    if (!p.n) return p;
    p.gid = p.n->gid, p.cid = p.n->cid, p.sid = p.n->sid, p.lid = p.n->lid;
    p.x = p.n->x, p.y = p.n->y, p.height = p.n->height, p.dir = p.n->dir;
    return p;
}

short dispatch_editeur_notes(Editeur* v, Event* e)
{
    ToolContext c;
    if (!c.begin(v, e)) return tool_result::NotMine;
    ItemHit hit;
    switch (entry_press(c, find_note_at, find_rest_at, &hit)) {
    case EntryPress::Nothing: return tool_result::NotMine;
    case EntryPress::Other: return tool_result::HandOn;
    case EntryPress::Own: return note_pressed(c, hit.item);
    case EntryPress::Measure: break;
    }
    // Second chance for a press that hit no item: a point inside a note's box still counts as that
    // note. It runs before the tool checks, so the pointer and the eraser profit too.
    const float vx = (float)(c.x + v->ox), vy = (float)(c.y + v->oy);
    for (short i = 1; i <= c.at.m->total(); i++)
        if (CNote* n = c.at.m->get_note_item(i); n && note_box_holds(v, c.at, n, vx, vy)) return note_pressed(c, i);
    if (c.tool == tool::Pointer || c.tool == tool::BeamBreak) return tool_result::NotMine;
    if (c.erase) return tool_result::HandOn;
    return enter_note(c);
}
