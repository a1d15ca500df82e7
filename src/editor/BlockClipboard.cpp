// The measure block clipboard: copying, pasting and erasing rectangular blocks of measures with
// the track events of their span and the chords of their columns, and the editor's glue that
// the selection and library tools call.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "editor/Editeur.h"
#include "editor/ErasedStaves.h"
#include "editor/ItemHitTest.h"
#include "editor/EventsThatFit.h"
#include "editor/PastedPitches.h"
#include "editor/View.h"
#include "framework/CApplication.h"
#include "framework/CPanel.h"
#include "framework/CResFile.h"
#include "framework/CString.h"
#include "framework/CUndoManager.h"
#include "framework/CUserPanel.h"
#include "framework/UserInput.h"
#include "layout/MeasureScaling.h"
#include "layout/UtilitairesPartition.h"
#include "score/CChord.h"
#include "score/CChordProgression.h"
#include "score/CLibrary.h"
#include "score/CMeasure.h"
#include "score/CTextBloc.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/Extracts.h"
#include "score/MusicGlobals.h"
#include "score/Piste.h"
#include "score/ToolNumbers.h"
#include "score/ToolsManager.h"

namespace {

constexpr short PROGRESS_FROM = 7;  // blocks of this many measures show a progress box
constexpr short kPlayedFromNotation = 0x0001;  // `in_roll`: the staff's track is made from its notes

// Whether each of the staves first..last plays its notation, rather than a band's track played as
// it stands, which the pages leave out.
std::vector<bool> played_from_notation(short first, short last)
{
    std::vector<bool> from_notation;
    for (short p = first; p <= last; p++)
        from_notation.push_back(!doc->ins || p > doc->tot_ins || (doc->ins[p].in_roll & kPlayedFromNotation) != 0);
    return from_notation;
}

CMeasure* at(short column, short staff)
{
    return mesure_maitre(doc, column, staff);
}

// The tick at which column c begins along the first staff.
int32_t column_start(short c)
{
    int32_t t = 0;
    for (short k = 1; k < c; k++)
        if (CMeasure* m = at(k, 1)) t += m->length;
    return t;
}

bool is_note_off_event(const MidiEvent& e)
{
    unsigned char kind = e.buf[0] & 0xF0;
    return e.buf[3] == 0xFF && (kind == 0x80 || (kind == 0x90 && e.buf[2] == 0));
}

// A progress box for big blocks, the wait cursor for small ones.
struct Progress {
    Progress(short count, short title_line) : count(count)
    {
        if (!application) return;
        if (count >= PROGRESS_FROM) {
            CString title;
            gr_string("MISC", "MUSIC.RES", 65, title_line, &title);
            application->open_patience(0, 0, title.get(), "", "");
            box = true;
        } else {
            application->set_cursor_wait();
        }
    }
    ~Progress()
    {
        if (!application) return;
        if (box)
            application->close_patience();
        else
            application->set_cursor_arrow();
    }
    void step()
    {
        done++;
        if (box && application) application->do_patience((short)((int32_t)done * 100 / count));
    }
    short count, done = 0;
    bool box = false;
};

template <class T> T* last_of(CMeasure* m)
{
    T* found = nullptr;
    for (short i = 1; i <= m->total(); i++)
        if (T* o = object_as<T>(m->get_item(i))) found = o;
    return found;
}

// A clef that stood in the measure's front (a staff's opening clef, left of where its music
// begins) lies left of the copy's edge once the front is taken off: it is set on that edge, so
// that the copy opens with it wherever it is pasted, in force over all its music, as an opening
// clef added to a copy is.
void open_with_front_clefs(CMeasure& m)
{
    for (short i = 1; i <= m.total(); i++)
        if (CClef* k = object_as<CClef>(m.get_item(i)); k && k->x < 0) k->x = 0;
}

constexpr short OPENING_CLEF = 1;  // a clef of this type opens its measure

bool opens_with_clef(CMeasure& m)
{
    for (short i = 1; i <= m.total(); i++)
        if (CClef* k = m.get_clef_item(i); k && k->type == OPENING_CLEF) return true;
    return false;
}

Sub_document& extract()
{
    return doc->sub_doc[doc->cur_sub_doc];
}

// Whether a block whose first staff is `first_staff` carries the chords of its columns: the
// chord symbols stand over the first staff, so a block of it takes them along when copied,
// replaces those of the columns it is pasted on, and takes them out when erased, whatever
// staves below it the block holds (the band's, which the play-along pages leave out, too).
bool block_carries_chords(short first_staff)
{
    return first_staff == 1;
}

bool is_style_annotation(CDataObject* o)
{
    const CTextBloc* t = object_as<CTextBloc>(o);
    return t && style_annotation(*t);
}

bool holds_style(CMeasure* m)
{
    for (short i = 1; m && i <= m->total(); i++)
        if (is_style_annotation(m->get_item(i))) return true;
    return false;
}

// The style that measure m chooses for the band: the text of its hidden style block, "" for none.
std::string chosen_style(CMeasure* m)
{
    for (short i = 1; m && i <= m->total(); i++)
        if (const CTextBloc* t = m->get_textbloc_item(i); t && t->color == annotation::StyleBlock && t->text.get())
            return t->text.get();
    return "";
}

// Whether the measure after a pasted block, which chooses no style of its own, takes the style
// that was in force at its start (`was`) now that the block leaves `now` in force there: as
// the music after a block keeps its clef, it keeps the band's style.
bool style_goes_on_after(const std::string& was, const std::string& now, bool after_chooses)
{
    return !after_chooses && !was.empty() && was != now;
}

// Whether a measure pasted over one where the band's style begins keeps that beginning: the
// style stays in force from there, over the pasted music and after it, unless the pasted measure
// brings a style of its own. Without it, the band would lose its style up to the next one (the
// whole score's band when it was the first measure's).
bool keeps_own_style(bool target_holds_style, bool copy_holds_style)
{
    return target_holds_style && !copy_holds_style;
}

}  // namespace

void View::copier()
{
    if (selection_vide() || !set_cur_doc(id, sub_id) || !doc) {
        beep();
        return;
    }
    cancel_internal_clipboard();
    const short w = (short)(sel_last_m - sel_first_m + 1), h = (short)(sel_last_p - sel_first_p + 1);
    sm.w = w;
    sm.h = h;
    const std::vector<bool> from_notation = played_from_notation(sel_first_p, sel_last_p);
    for (short r = 1; r <= h; r++)
        if (from_notation[(size_t)(r - 1)]) sm.music_rows = r;
    sm.max = sm.tot = (short)(w * h);
    sm.mes = new CMeasure*[sm.tot + 1]();
    sm.docid = id;
    sm.piste = new Piste*[h + 1]();
    CChordProgression* prog = extract().chprog;
    if (block_carries_chords(sel_first_p) && prog) {
        sm.chprog = new CChordProgression;
        for (short i = 1; i <= prog->total(); i++) {
            short m = prog->get_chord_measure(i);
            if (m < sel_first_m) continue;
            if (m > sel_last_m) break;
            if (CChord* ch = prog->get_chord(i))
                sm.chprog->set_chord((short)(m - sel_first_m + 1), prog->get_chord_offset(i), ch);
        }
    }
    const int32_t t0 = column_start(sel_first_m), t1 = column_start((short)(sel_last_m + 1));
    Progress progress(sm.tot, 27);
    for (short r = 1; r <= h; r++) {
        const short p = (short)(sel_first_p + r - 1);
        const short clef = get_clef_start(sel_first_m, p);
        Piste* t = p <= doc->tot_piste ? doc->piste[p] : nullptr;
        short first = 1, count = 0;
        while (t && first <= t->tot && t->event[first].time < t0) first++;
        while (t && first + count <= t->tot && t->event[first + count].time < t1) count++;
        if (count > 0) {
            // Each note that starts in the span takes its end with it, wherever that lies.
            Piste* copy = creer_piste((short)(count * 2 > PISTE_NEW_ROOM ? count * 2 : PISTE_NEW_ROOM));
            for (short i = first; i < first + count; i++) {
                const MidiEvent& e = t->event[i];
                if (is_note_off_event(e)) continue;
                copy = inserer_dans_piste(e.time - t0, 4, (char*)e.buf, copy);
                if (e.buf[3] != 0xFF || (e.buf[0] & 0xF0) != 0x90) continue;
                for (short j = (short)(i + 1); j <= t->tot; j++) {
                    const MidiEvent& end = t->event[j];
                    if (is_note_off_event(end) && end.buf[1] == e.buf[1] && (end.buf[0] & 0x0F) == (e.buf[0] & 0x0F)) {
                        copy = inserer_dans_piste(end.time - t0, 4, (char*)end.buf, copy);
                        break;
                    }
                }
            }
            sm.piste[r] = copy;
        }
        for (short c = 1; c <= w; c++) {
            CMeasure* src = at((short)(sel_first_m + c - 1), p);
            if (!src) continue;
            CMeasure* m = (CMeasure*)src->duplicate();
            bool has_clef = false;
            for (short i = 1; i <= src->total(); i++) {
                CDataObject* o = src->get_item(i);
                if (!o || object_as<CTimeSig>(o) || object_as<CKeySig>(o)) continue;
                if (CClef* k = object_as<CClef>(o); k && k->type == 1) has_clef = true;
                m->add(o->duplicate());
            }
            const short front = m->front;
            m->width = (short)(m->width - front);
            m->pw = (short)(m->pw - front);
            m->front = 0;
            m->shift_entry((short)-front);
            open_with_front_clefs(*m);
            if (c == 1 && !has_clef) {
                // The clef opens the measure, before its music.
                CClef* k = new CClef;
                k->x = 0;
                k->id = clef;
                m->add(k);
            }
            sm.mes[(r - 1) * w + c] = m;
            progress.step();
        }
    }
}

void View::coller(CUndoManager* undo, short last_staff)
{
    if (selection_vide() || !sm.mes || sm.w == 0 || sm.h == 0 || sm.tot == 0) return;
    if (!set_cur_doc(id, sub_id) || !doc) return;
    const short columns = nombre_colonnes(), staves = nombre_portees(doc);
    const short w = sm.w, h = sm.h;
    // The last staff the block's rows are written on; every staff's measures take the column's
    // width all the same.
    const short rows_end = last_staff >= 1 && last_staff < staves ? last_staff : staves;
    // The band's staves that a block of the music shown lands on keep playing what they played,
    // whether they lie between the staves written or after them.
    const std::vector<bool> written =
        staves_pasted(played_from_notation(sel_first_p, std::min<short>((short)(sel_first_p + h - 1), rows_end)));
    const auto writes = [&](short p) { return p <= rows_end && written[(size_t)(p - sel_first_p)]; };
    if (undo)
        for (short c = 1; c <= w && sel_first_m + c - 1 <= columns; c++)
            for (short p = 1; p <= staves; p++)
                undo->add_obj((void**)&doc->mes[doc->por[doc->sys[1]->por[p]]->mes[sel_first_m + c - 1]], 2, 0, 0);
    const bool other_document = sm.docid == 0 || sm.docid != id;
    const int32_t t0 = column_start(sel_first_m);
    const short last_column = (short)(sel_first_m + w - 1 < columns ? sel_first_m + w - 1 : columns);
    if (sm.chprog && extract().chprog && block_carries_chords(sel_first_p)) {
        if (undo) undo->add_obj((void**)&extract().chprog, 5, 0, 0);
        CChordProgression* prog = extract().chprog;
        for (short i = prog->total(); i >= 1; i--) {
            short m = prog->get_chord_measure(i);
            if (m >= sel_first_m && m <= sel_first_m + w - 1) prog->remove_chord(i);
        }
        for (short i = 1; i <= sm.chprog->total(); i++) {
            short m = (short)(sm.chprog->get_chord_measure(i) + sel_first_m - 1);
            if (m > columns) continue;
            if (CChord* ch = sm.chprog->get_chord(i)) prog->set_chord(m, sm.chprog->get_chord_offset(i), ch);
        }
    }
    int32_t span = 0;  // ticks of the clipboard's columns that fit
    for (short c = 1; c <= w && sel_first_m + c - 1 <= columns; c++)
        if (sm.mes[c]) span += sm.mes[c]->length;
    // Tracks: the target span loses its old events whether or not the block brings any, so that
    // what plays is what the score shows.
    for (short r = 1; r <= h; r++) {
        const short p = (short)(sel_first_p + r - 1);
        if (!writes(p) || p > doc->tot_piste || !doc->piste[p]) continue;
        if (undo) undo->add_obj((void**)&doc->piste[p], 6, 0, 0);
        effacer_piste_entre(p, sel_first_m, last_column, 1, 1);
        // Only the events of the columns that fit are pasted; the end of each pasted note goes
        // with it. A full track says so and takes no more notes, but keeps the end of every
        // note it took.
        std::vector<MidiEvent> copied;
        for (short i = 1; sm.piste[r] && i <= sm.piste[r]->tot; i++) copied.push_back(sm.piste[r]->event[i]);
        const FittingEvents pasted = events_that_fit(copied, span, send_piste_room(p));
        for (MidiEvent e : pasted.events) send_piste(p, t0 + e.time, 3, (char*)e.buf);
        if (!pasted.whole) tell_track_full(p);
    }
    // The music after the block keeps its clef whatever clef the block ends with: a measure that
    // opens with a clef of its own keeps that one alone, since a measure opens with one clef.
    if (sel_first_m + w <= columns)
        for (short r = 1; r <= h; r++) {
            const short p = (short)(sel_first_p + r - 1);
            if (p > rows_end) break;
            if (!writes(p)) continue;
            const short clef = get_clef_start((short)(sel_first_m + w), p);
            short slot = doc->por[doc->sys[1]->por[p]]->mes[sel_first_m + w];
            if (opens_with_clef(*doc->mes[slot])) continue;
            if (undo) undo->add_obj((void**)&doc->mes[slot], 2, 0, 0);
            CClef* k = new CClef;
            k->x = 1;
            k->id = clef;
            doc->mes[slot]->insert(k, 1);
        }
    // The band's style in force after the block, and the measure that chose it, before the paste.
    const short after = (short)(sel_first_m + w);
    CMeasure* style_source = nullptr;
    if (block_carries_chords(sel_first_p) && after <= columns && !holds_style(at(after, 1)))
        for (short c = (short)(after - 1); c >= 1 && !style_source; c--)
            if (!chosen_style(at(c, 1)).empty()) style_source = at(c, 1);
    const std::string style_was = chosen_style(style_source);
    std::vector<CDataObject*> style_after;
    for (short i = 1; style_source && i <= style_source->total(); i++)
        if (is_style_annotation(style_source->get_item(i)))
            style_after.push_back(style_source->get_item(i)->duplicate());
    bool library_pasted = false;
    struct Pasted {
        short column, staff;
        CMeasure* copy;
    };
    std::vector<Pasted> pasted;
    Progress progress(sm.tot, 28);
    for (short c = 1; c <= w; c++) {
        const short tc = (short)(sel_first_m + c - 1);
        if (tc > columns) break;
        CMeasure* top = at(tc, 1);
        CMeasure* first_copy = sm.mes[c];
        const short F = top->front;
        short W = (short)(top->width - F);
        if (first_copy && first_copy->width > W) W = first_copy->width;
        for (short p = 1; p <= staves; p++) {
            const short slot = doc->por[doc->sys[1]->por[p]]->mes[tc];
            CMeasure* m = doc->mes[slot];
            scale_mesure(slot, m->width, (short)(W + F));
            m->width = m->pw = (short)(W + F);
        }
        for (short r = 1; r <= h; r++) {
            const short p = (short)(sel_first_p + r - 1);
            if (p > rows_end) break;
            if (!writes(p)) continue;
            Portee* staff = doc->por[doc->sys[1]->por[p]];
            if (tc > staff->tot_mes) continue;
            CMeasure* copy = sm.mes[(r - 1) * w + c];
            if (!copy) continue;
            const short slot = staff->mes[tc];
            CMeasure* old = doc->mes[slot];
            CTimeSig* ts = last_of<CTimeSig>(old);
            CKeySig* ks = last_of<CKeySig>(old);
            CRepeat* rp = last_of<CRepeat>(old);
            CDataObject* kept_ts = ts ? ts->duplicate() : nullptr;
            CDataObject* kept_ks = ks ? ks->duplicate() : nullptr;
            CDataObject* kept_rp = rp ? rp->duplicate() : nullptr;
            std::vector<CDataObject*> kept_style;
            if (keeps_own_style(holds_style(old), holds_style(copy)))
                for (short i = 1; i <= old->total(); i++)
                    if (is_style_annotation(old->get_item(i))) kept_style.push_back(old->get_item(i)->duplicate());
            CMeasure* m = (CMeasure*)copy->duplicate();
            m->y = old->y;
            m->py = old->py;
            m->x = old->x;
            m->px = old->px;
            m->flags = old->flags;
            m->lines = old->lines;
            m->start_bar = old->start_bar;
            m->end_bar = old->end_bar;
            m->id = old->id;
            delete old;
            doc->mes[slot] = m;
            for (short i = 1; i <= copy->total(); i++) {
                CDataObject* o = copy->get_item(i);
                if (!o || object_as<CRepeat>(o)) continue;
                // The band's annotations stand over the first staff: on another staff they would
                // show a second chord name or style label, over the music of the staff above.
                if (const CTextBloc* tb = object_as<CTextBloc>(o); tb && p != 1 && first_staff_annotation(*tb))
                    continue;
                if (object_as<CLibUse>(o)) {
                    if (other_document) continue;
                    library_pasted = true;
                }
                CDataObject* d = o->duplicate();
                if (CTextBloc* tb = object_as<CTextBloc>(d)) tb->meas = tc;
                m->add(d);
            }
            m->change_mes_flags(0, 0x73);
            m->shift_entry(F);
            m->front = F;
            scale_mesure(slot, (short)(m->width + F), (short)(W + F));
            // The target's own signatures stand on its front, where they stood.
            if (kept_ks) m->insert(kept_ks, 1);
            if (kept_ts) m->insert(kept_ts, kept_ks ? 2 : 1);
            if (kept_rp) m->add(kept_rp);
            // They stood on the target, already at the column's new width.
            for (CDataObject* o : kept_style) m->add(o);
            m->pw = m->width = (short)(W + F);
            pasted.push_back({tc, p, copy});
            progress.step();
        }
    }
    std::string style_now;
    for (short c = (short)(after - 1); c >= 1 && style_now.empty() && !style_after.empty(); c--)
        style_now = chosen_style(at(c, 1));
    if (!style_after.empty() && style_goes_on_after(style_was, style_now, holds_style(at(after, 1)))) {
        const short slot = doc->por[doc->sys[1]->por[1]]->mes[after];
        if (undo) undo->add_obj((void**)&doc->mes[slot], 2, 0, 0);
        for (CDataObject* o : style_after) {
            ((CTextBloc*)o)->meas = after;
            doc->mes[slot]->add(o);
        }
    } else {
        for (CDataObject* o : style_after) delete o;
    }
    doc->flag_maj |= 0x17;
    doc->modif = 1;
    maj_param_measures();
    // The pasted measures take the lengths of the metre in force where they now stand, and the
    // measures' links into the tracks follow.
    maj_duree_mesures();
    for (short r = 1; r <= h; r++) {
        const short p = (short)(sel_first_p + r - 1);
        if (p <= rows_end && p <= doc->tot_piste) maj_rel_piste_mesures(p);
    }
    // The notes sound what they sounded where they were copied, whatever key they now stand in.
    for (const Pasted& at : pasted) keep_copied_pitches(at.column, at.staff, at.copy);
    (void)library_pasted;  // regenerating the libraries is not part of this program
}

// Whether erasing a measure's contents keeps item `o`: its clef, key and time signature and the
// band's style that begins there unless `all` (the band plays on over the emptied measures),
// its chord symbols unless `remove_prog`, and always its repeat mark, which belongs with the bar
// lines the measure keeps (a paste keeps the target's too): an erased measure that still shows a
// repeat sign plays it.
static bool kept_by_erasing(CDataObject* o, short all, short remove_prog)
{
    return (!all &&
            (object_as<CTimeSig>(o) || object_as<CKeySig>(o) || object_as<CClef>(o) || is_style_annotation(o))) ||
        (!remove_prog && object_as<CChordUse>(o)) || object_as<CRepeat>(o);
}

void View::effacer(short all, short remove_prog, CUndoManager* undo)
{
    if (selection_vide() || !set_cur_doc(id, sub_id) || !doc) return;
    if (undo)
        for (short p = sel_first_p; p <= sel_last_p; p++)
            for (short c = sel_first_m; c <= sel_last_m; c++)
                undo->add_obj((void**)&doc->mes[doc->por[doc->sys[1]->por[p]]->mes[c]], 2, 0, 0);
    if (application) application->set_cursor_wait();
    CChordProgression* prog = extract().chprog;
    if (remove_prog && prog && block_carries_chords(sel_first_p)) {
        if (undo) undo->add_obj((void**)&extract().chprog, 5, 0, 0);
        prog = extract().chprog;
        for (short i = prog->total(); i >= 1; i--) {
            short m = prog->get_chord_measure(i);
            if (m >= sel_first_m && m <= sel_last_m) prog->remove_chord(i);
        }
    }
    // The band's staves inside a block of the music shown play on.
    const std::vector<bool> erased = staves_erased(played_from_notation(sel_first_p, sel_last_p));
    const auto erases = [&](short p) { return erased[(size_t)(p - sel_first_p)]; };
    for (short p = sel_first_p; p <= sel_last_p; p++)
        for (short c = sel_first_m; c <= sel_last_m && erases(p); c++) {
            CMeasure* m = at(c, p);
            if (!m) continue;
            m->change_mes_flags(0, 0x73);
            for (short i = m->total(); i >= 1; i--) {
                CDataObject* o = m->get_item(i);
                if (kept_by_erasing(o, all, remove_prog)) continue;
                m->remove(i);
                delete o;
            }
        }
    for (short p = sel_first_p; p <= sel_last_p; p++) {
        if (p > doc->tot_piste || !doc->piste[p] || !erases(p)) continue;
        if (undo) undo->add_obj((void**)&doc->piste[p], 6, 0, 0);
        effacer_piste_entre(p, sel_first_m, sel_last_m, 1, 1);
        maj_rel_piste_mesures(p);
    }
    if (application) application->set_cursor_arrow();
    doc->flag_maj |= 0x17;
    doc->modif = 1;
}

bool Editeur::selection_shown() const
{
    if (!pal) return false;
    const short hidden = pal->get_hidden_tool();
    return hidden == tool::Selection || (hidden == 0 && pal->get_tool() == tool::Selection);
}

void Editeur::nouvelle_selection_mesures(short first_m, short last_m, short first_p, short last_p, short)
{
    const bool was_empty = selection_vide();
    const short m1 = sel_first_m, m2 = sel_last_m, p1 = sel_first_p, p2 = sel_last_p;
    selectionner(first_m, last_m, first_p, last_p);
    if (!doc) return;
    doc->flag_maj |= 0x4;
    if (!up || !selection_shown()) return;
    const bool is_empty = selection_vide();
    auto held = [](bool empty, short c, short p, short c1, short c2, short q1, short q2) {
        return !empty && c >= c1 && c <= c2 && p >= q1 && p <= q2;
    };
    short x0 = 0, y0 = 0;
    up->get_origin(&x0, &y0);
    up->set_origin((short)(x0 - ox), (short)(y0 - oy));
    up->set_color(0);
    walk_shown(this, [&](const ShownMeasure& s) {
        short c = 0, p = 0;
        localiser_mesure(s.index, &c, &p);
        if (held(was_empty, c, p, m1, m2, p1, p2) !=
            held(is_empty, c, p, sel_first_m, sel_last_m, sel_first_p, sel_last_p))
            up->fill_rect(s.mx, s.my, (short)(s.mx + s.mw), (short)(s.my + 24 * scaley * s.ss), 2);
        return false;
    });
    up->set_origin(x0, y0);
}

void Editeur::copier_editeur()
{
    copier();
}

void Editeur::coller_glisser_edit(short ma, short pa, short count, short last_staff)
{
    if (!set_cur_doc(id, sub_id) || !doc) return;
    CUndoManager* u = doc->sub_doc && sub_id >= 1 && sub_id <= doc->tot_sub_doc ? doc->sub_doc[sub_id].undo : undo;
    const short first = ma;
    for (short i = 1; i <= count && ma <= nombre_colonnes() && sm.w > 0; i++) {
        selectionner(ma, ma, pa, pa);
        if (u) u->new_level(0x43, 3);
        coller(u, last_staff);
        nouvelle_selection_mesures(0, 0, 0, 0, 1);
        ma = (short)(ma + sm.w);
    }
    nouvelle_selection_mesures(0, 0, 0, 0, 1);
    // The measures pasted bring their verses, chord symbols and dynamics at the heights they had
    // where they were copied: where these now stand on the staff under them or on the next
    // system, the layout is built again, in the last copy's undo level.
    if (ma != first)
        make_room_in_block(first, std::min<short>((short)(ma - 1), nombre_colonnes()), pa, (short)(pa + sm.h - 1), u);
}

void Editeur::effacer_editeur(short all)
{
    if (!set_cur_doc(id, sub_id) || !doc) return;
    CUndoManager* u = doc->sub_doc && sub_id >= 1 && sub_id <= doc->tot_sub_doc ? doc->sub_doc[sub_id].undo : undo;
    if (u) u->new_level(0x45, 3);
    effacer(all, 1, u);
    nouvelle_selection_mesures(0, 0, 0, 0, 1);
}

short Editeur::localiser_dest_edit(short* ma, short* pa, short x, short y)
{
    if (!set_cur_doc(id, sub_id) || !doc || !up) return 0;
    up->global_to_local(&x, &y);
    const short page = doc->cur_pag;
    // Page 0 is the linear strip.
    if (page < 0 || page > doc->max_pag || (page > 0 && page > doc->tot_pag) || !doc->pag[page]) return 0;
    Page* pg = doc->pag[page];
    for (short s = 1; s <= pg->tot_sys; s++) {
        Systeme* sys = doc->sys[pg->sys[s]];
        for (short j = 1; sys && j <= sys->tot_por; j++) {
            Portee* staff = doc->por[sys->por[j]];
            for (short k = 1; staff && k <= staff->tot_mes; k++) {
                CMeasure* m = doc->mes[staff->mes[k]];
                if (!m) continue;
                short c0, p0;
                localiser_mesure(staff->mes[k], &c0, &p0);
                const float staff_scale_here = p0 <= doc->tot_ins ? doc->ins[p0].staff_size / 100.0f : 1.0f;
                const short left = (short)(std::lround(m->x * scalex) - ox);
                const short top = (short)(std::lround(m->y * scaley) - oy);
                const short width = (short)std::lround(m->width * scalex);
                const short height = (short)(scaley * 24 * staff_scale_here);
                if (x >= left && x < left + width && y >= top && y < top + height) {
                    *ma = c0;
                    *pa = p0;
                    return 1;
                }
            }
        }
    }
    return 0;
}

void Editeur::placer_librairie(short lib, short x, short y)
{
    short ma, pa;
    if (!localiser_dest_edit(&ma, &pa, x, y)) return;
    bool replace = lib < 0;
    if (replace) lib = (short)-lib;
    CUndoManager* u = undo;
    short slot = doc->por[doc->sys[1]->por[pa]]->mes[ma];
    if (u) {
        u->new_level(0x4a, 3);
        u->add_obj((void**)&doc->mes[slot], 2, 0, 0);
    }
    CMeasure* m = doc->mes[slot];
    CLibUse* use = nullptr;
    for (short i = 1; i <= m->total() && !use; i++) use = m->get_libuse_item(i);
    if (!use) {
        use = new CLibUse;
        use->libid.add(lib);
        for (CArrayInt& t : use->tres) t.add(0);
        m->add(use);
    } else {
        for (short i = 1; i <= use->total(); i++)
            if (use->libid.get(i) == lib) return;
        bool replaced = false;
        if (replace && lib >= 1 && lib <= doc->tot_lib && doc->lib[lib]) {
            for (short i = 1; i <= use->total() && !replaced; i++) {
                short other = use->libid.get(i);
                if (other >= 1 && other <= doc->tot_lib && doc->lib[other] &&
                    doc->lib[other]->uid == doc->lib[lib]->uid) {
                    use->libid.set(lib, i);
                    for (CArrayInt& t : use->tres) t.set(0, i);
                    replaced = true;
                }
            }
        }
        if (!replaced) {
            use->libid.add(lib);
            for (CArrayInt& t : use->tres) t.add(0);
        }
    }
    doc->modif = 1;
    doc->flag_maj |= 0x3;
}
