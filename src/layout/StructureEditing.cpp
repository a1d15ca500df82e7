/*
 * Adds or erases whole columns of measures and whole staves in the open score, and keeps tracks,
 * instruments, chord progression, repeat references and page layout in step. A request comes in
 * through ajouter_effacer_mesures, which may fill it from a dialogue, and goes to ajouter_effacer,
 * which finds the column and staff meant and opens one undo level before anything changes. Columns
 * are handled before staves, so that new staves are built over the final number of columns. The
 * work goes through the master system, doc->sys[1]: its por[] gives a staff record for each staff
 * position, and the record's mes[] a measure slot for each column, counted from 1. Two lists,
 * measures per system and systems per page, are adjusted along the way and handed to adapter_mep
 * at the end.
 */
#include "layout/StructureEditing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/Arrays.h"
#include "framework/CApplication.h"
#include "framework/CButton.h"
#include "framework/CDialog.h"
#include "framework/CResFile.h"
#include "framework/CString.h"
#include "framework/CTextedit.h"
#include "framework/CUndoManager.h"
#include "framework/ControlHandlers.h"
#include "framework/Event.h"
#include "layout/CarriedSigns.h"
#include "layout/KeyClefConsistency.h"
#include "layout/PageBreaking.h"
#include "layout/PageFitting.h"
#include "layout/UndoGeneral.h"
#include "layout/UtilitairesPartition.h"
#include "score/CChordProgression.h"
#include "score/CMeasure.h"
#include "score/MeasureFlags.h"
#include "score/MidiAutoConfig.h"
#include "score/Document.h"
#include "score/DrawingHold.h"
#include "score/Extracts.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "score/Piste.h"
#include "score/Synthe.h"
#include "score/StructureSlots.h"

// Each hook gets a body that does nothing, so ajouter_effacer can call them without a null test;
// get_play_but answers 0, which skips stop_play.
StructureEditingHooks default_structure_editing_hooks()
{
    StructureEditingHooks h{};
    h.get_play_but = []() -> short { return 0; };
    h.stop_play = []() {};
    h.limit_view_measure = [](short) {};
    return h;
}
StructureEditingHooks structure_editing_hooks = default_structure_editing_hooks();

namespace {

// The step in Ins::dy from one added staff to the next; the staves under an added block go down by
// this much for each staff added.
constexpr short STAFF_SPACING = 75;

// Reads doc->sys[1] anew at each call, because add_staves may free that record and put a larger
// one in its place; a pointer kept across such a change would dangle.
Systeme* master_system_of()
{
    return doc->sys[1];
}
// Takes two lookups: position j in the system gives a record number, and that number indexes
// doc->por. The pointer goes stale when grow_staff replaces the record.
Portee* structure_master_staff(short j)
{
    return doc->por[master_system_of()->por[j]];
}
Sub_document& edited_extract()
{
    return doc->sub_doc[doc->cur_sub_doc];
}
// May be null, so callers test it before they record anything.
CUndoManager* extract_undo()
{
    return edited_extract().undo;
}

CString res_line(short group, short line)
{
    CString s;
    gr_string("MISC", "MUSIC.RES", group, line, &s);
    return s;
}

// Records a snapshot in the level being opened; a snapshot the level did not take is freed.
void record_snapshot(CUndoManager* undo, Undo_general* snapshot)
{
    if (!snapshot) return;
    if (undo) {
        undo->add_obj((void**)&snapshot, 7, 4, 0);
        // Searches the open level for the pointer to learn whether add_obj kept it. If it did, the
        // level still needs the snapshot and it must not be freed below.
        if (undo->level >= 1 && undo->level <= undo->total()) {
            CUndoOperation* op = undo->get(undo->level);
            for (short i = 1; i <= op->old_obj.total(); i++)
                if ((Undo_general*)op->old_obj.get(i) == snapshot) return;
        }
    }
    liberer_undo_general(snapshot);
}

// Makes staff record q hold at least `capacity` measures.
Portee* grow_staff(short q, short capacity)
{
    Portee* old = doc->por[q];
    if (old->max_mes >= capacity) return old;
    // The old record is freed once its columns are copied, so callers must go on with the returned
    // pointer. When no larger record can be had the old one comes back unchanged, which is why
    // add_columns compares max_mes afterwards.
    Portee* grown = nouveau_portee(capacity);
    if (!grown) return old;
    grown->tot_mes = old->tot_mes;
    for (short i = 1; i <= old->tot_mes; i++) grown->mes[i] = old->mes[i];
    std::free(old);
    doc->por[q] = grown;
    return grown;
}

// The lowest free measure slot at or after `from` (the array grown first); 0 when none.
short measure_slot(short* from)
{
    // `from` is a cursor the caller keeps between calls. It is left on the slot found, which the
    // caller then fills, so the next search passes over it without starting again from slot 1.
    if (!make_measure_space(doc)) return 0;
    for (short i = *from < 1 ? 1 : *from; i <= doc->max_mes; i++)
        if (!doc->mes[i]) {
            *from = i;
            return i;
        }
    // Nothing is free from the cursor on, so the whole array is tried once more from slot 1; slots
    // emptied by an earlier erase may lie before the cursor.
    for (short i = 1; i <= doc->max_mes; i++)
        if (!doc->mes[i]) {
            *from = i;
            return i;
        }
    return 0;
}

// The repeat references of every measure of staff j at or after `from` move by `by`; those
// inside [from, to] become 0 when `clear_range` is set.
void remap_repeats(short j, short from, short to, short by, bool clear_range)
{
    // A reference is a column number, and 0 marks an unused entry. Adding 2 columns at column 3
    // turns a reference to 3 into 5 and leaves 2 alone; `to` plays no part then. Erasing columns 3
    // to 4, with `by` at -2, turns 3 into 0 and 6 into 4.
    Portee* staff = structure_master_staff(j);
    for (short c = 1; c <= staff->tot_mes; c++) {
        CMeasure* m = doc->mes[staff->mes[c]];
        for (short i = 1; m && i <= m->total(); i++) {
            CRepeat* r = m->get_repeat_item(i);
            if (!r) continue;
            for (short k = 1; k <= 10; k++) {
                short ref = r->next[k];
                if (ref == 0) continue;
                if (clear_range) {
                    if (ref >= from && ref <= to)
                        r->next[k] = 0;
                    else if (ref > to)
                        r->next[k] = (short)(ref + by);
                } else if (ref >= from) {
                    r->next[k] = (short)(ref + by);
                }
            }
        }
    }
}

// The tick at which column c begins along staff 1.
int32_t column_start(short c)
{
    // Sums the lengths of columns 1 to c - 1, so column 1 begins at 0 and the column after the
    // last gives the end of the piece.
    Portee* staff = structure_master_staff(1);
    int32_t t = 0;
    for (short k = 1; k < c && k <= staff->tot_mes; k++) t += doc->mes[staff->mes[k]]->length;
    return t;
}

// Moves the events of track j at or after `at` later by `by`, except the end of a note begun
// before `at` (no start of its pitch on its channel between `at` and it).
void shift_track(short j, int32_t at, int32_t by)
{
    Piste* t = j <= doc->tot_piste ? doc->piste[j] : nullptr;
    if (!t || by == 0) return;
    // Relies on the events standing in time order: e stops on the first event at or after `at`, or
    // just past the last when there is none.
    short e = 1;
    while (e <= t->tot && t->event[e].time < at) e++;
    std::vector<bool> keep(t->tot + 1, false);
    for (short i = e; i <= t->tot; i++) {
        MidiEvent* ev = &t->event[i];
        if (!is_note_off(ev, -1)) continue;
        bool started = false;
        // The search for the start of the note begins at e, so an end whose start is not found
        // belongs to a note begun before the insertion. With 960 ticks added at 1920, a note from
        // 1800 to 2000 still ends at 2000, while one from 1920 to 2400 becomes 2880 to 3360.
        for (short s = e; s < i && !started; s++)
            started = is_note_on(&t->event[s], ev->buf[1]) && (t->event[s].buf[0] & 0x0F) == (ev->buf[0] & 0x0F);
        keep[i] = !started;
    }
    for (short i = e; i <= t->tot; i++)
        if (!keep[i]) t->event[i].time += by;
    // The ends left in place may now stand behind events that moved past them, so the track is
    // sorted again.
    trier_piste(j);
}

// A new measure for an added column, next to measure `next_to` at column c of staff j.
CMeasure* column_measure(CMeasure* next_to, CMeasure* at_c)
{
    CMeasure* m = new CMeasure;
    // The new measure starts without signs of its own, so it takes the neighbour's width less its
    // `front`: a width of 120 with a front of 30 gives 90.
    m->width = m->pw = (short)(next_to->width - next_to->front);
    m->start_bar = m->end_bar = 1;
    m->x = m->px = 0;
    m->y = m->py = next_to->y;
    m->lines = at_c->lines;
    m->flags = (short)((at_c->flags & ~0x3) | measure_flag::AddedByUser);
    // Of the source's `meas` bits just one of these two is carried over, 0x1000 before 0x800. The
    // beats are copied with it; a measure with neither bit gets its length when add_columns calls
    // maj_duree_mesures.
    if (at_c->meas & 0x1000)
        m->meas = 0x1000;
    else if (at_c->meas & 0x800)
        m->meas = 0x800;
    if (m->meas) {
        m->tot_beat = at_c->tot_beat;
        m->length_beat = at_c->length_beat;
        m->length = (int32_t)m->tot_beat * m->length_beat;
    }
    // Ids come from a running counter, as a slot number is used again once its measure is erased.
    m->id = doc->next_meas_id++;
    return m;
}

// A new measure for an added staff, copied from the source staff's measure of the column.
CMeasure* staff_measure(CMeasure* src)
{
    CMeasure* m = new CMeasure;
    m->width = src->width;
    m->start_bar = src->start_bar;
    m->end_bar = src->end_bar;
    m->front = src->front;
    // `width` keeps the source's full width so that the column stays aligned, while `pw` leaves
    // out the front.
    m->pw = (short)(src->width - src->front);
    m->number = src->number;
    m->meas = src->meas;
    m->extended = src->extended;
    m->tot_beat = src->tot_beat;
    m->length_beat = src->length_beat;
    m->length = (short)src->length;
    m->x = m->px = m->y = m->py = 0;
    m->flags = (short)(src->flags & ~0x3);
    for (short i = 1; i <= src->total(); i++)
        if (CRepeat* r = src->get_repeat_item(i)) {
            // The first repeat item is copied and the search stops there. It is a duplicate, so
            // the two measures share no item.
            m->add(r->duplicate());
            break;
        }
    // Time and key signatures are copied under this setting alone, the first of each kind. A clef
    // is not copied in either case.
    if (doc->entete_mesure_automatique) {
        for (short i = 1; i <= src->total(); i++)
            if (CTimeSig* t = src->get_timesig_item(i)) {
                m->add(t->duplicate());
                break;
            }
        for (short i = 1; i <= src->total(); i++)
            if (CKeySig* k = src->get_keysig_item(i)) {
                m->add(k->duplicate());
                break;
            }
    }
    m->id = doc->next_meas_id++;
    return m;
}

// Counts the measures made against a total worked out before the work starts, and shows the share
// as a percentage: 3 of 8 gives 37. A total of 0 is taken as 1 to avoid dividing by zero.
struct Progress {
    short total = 1, done = 0;
    void step()
    {
        done++;
        if (application) application->do_patience((short)((int32_t)done * 100 / (total > 0 ? total : 1)));
    }
};

// ---- Adding --------------------------------------------------------------------------------

void add_columns(short m, short c, short n, bool before, bool record_tracks, Progress& progress, CArrayInt* messys,
                 CArrayInt* syspag)
{
    Sub_document& sd = edited_extract();
    // The lists hold counts, not column numbers, so wherever the columns go in, the layout grows
    // at its end and the music flows on. With 4 measures per system and a last system of 3, adding
    // 3 fills it to 4 and opens a new system that ends with 2. A new system goes on the last page
    // until that page has sys_par_pag systems, then a new page begins. Both lists must be given,
    // or neither is touched.
    if (messys && syspag) {
        for (short i = 0; i < n; i++) {
            short last = messys->total();
            if (last >= 1 && messys->get(last) < sd.mes_par_por) {
                messys->set((short)(messys->get(last) + 1), last);
                continue;
            }
            messys->add(1);
            short pages = syspag->total();
            if (pages >= 1 && syspag->get(pages) < sd.sys_par_pag)
                syspag->set((short)(syspag->get(pages) + 1), pages);
            else
                syspag->add(1);
        }
    }
    if (application) application->patience_string_1(res_line(66, 6).get());
    CUndoManager* undo = extract_undo();
    const short columns = nombre_colonnes();
    const short at = before ? c : (short)(c + 1);  // first new column
    // Taken before any column moves: the track events still carry the old times, so this is the
    // tick from which they must shift.
    const int32_t at_time = column_start(at);
    CMeasure* next_to = doc->mes[m];
    short slot = 1;
    for (short j = 1; j <= master_system_of()->tot_por; j++) {
        // A track goes into the undo level before shift_track changes its events.
        if (record_tracks && undo && j <= doc->tot_piste) undo->add_obj((void**)&doc->piste[j], 6, 0, 0);
        Portee* staff = structure_master_staff(j);
        if (c >= 1 && c <= staff->tot_mes) {
            doc->mes[staff->mes[c]]->change_mes_flags(0, 0x40);
            // The measure on the other side of the insertion point: c - 1 when adding before c, c
            // + 1 when adding after it, 0 at an end of the staff. It and measure c both get a new
            // neighbour, so the same flag is cleared in both.
            short across = before ? (c > 1 ? (short)(c - 1) : 0) : (c < staff->tot_mes ? (short)(c + 1) : 0);
            if (across) doc->mes[staff->mes[across]]->change_mes_flags(0, 0x40);
        }
        staff = grow_staff(master_system_of()->por[j], (short)(columns + n + 10));
        if (staff->max_mes < staff->tot_mes + n) continue;
        // A staff with fewer columns than c lends its last measure as the model.
        CMeasure* at_c = doc->mes[staff->mes[c < staff->tot_mes ? c : staff->tot_mes]];
        // Must be known before tot_mes grows, since the test is against the old end of the staff.
        const bool after_the_end = at > staff->tot_mes;
        // Runs from the last column back so that no entry is overwritten before it is moved: with
        // 5 columns and 2 added at 3, column 5 goes to 7, then 4 to 6, then 3 to 5.
        for (short i = staff->tot_mes; i >= at; i--) staff->mes[i + n] = staff->mes[i];
        for (short i = 0; i < n; i++) {
            short s = measure_slot(&slot);
            if (!s) break;
            doc->mes[s] = column_measure(next_to, at_c);
            doc->tot_mes++;
            staff->mes[at + i] = s;
            progress.step();
        }
        staff->tot_mes = (short)(staff->tot_mes + n);
        // The piece still opens with its signatures and still ends with its final bar line.
        if (at == 1) move_opening_signs(doc->mes[staff->mes[1 + n]], doc->mes[staff->mes[1]]);
        if (after_the_end) hand_over_final_bar(at_c, doc->mes[staff->mes[staff->tot_mes]]);
        // The extract has one progression for all its staves, so it is recorded and moved once,
        // with staff 1. With 2 columns added at 5, a chord in measure 5 goes to 7 and one in
        // measure 4 stays.
        if (j == 1 && sd.chprog) {
            if (undo) undo->add_obj((void**)&sd.chprog, 5, 0, 0);
            CChordProgression* prog = sd.chprog;
            for (short i = 1; i <= prog->total(); i++)
                if (prog->get_chord_measure(i) >= at)
                    prog->set_chord_measure(i, (short)(prog->get_chord_measure(i) + n));
            if (prog->get_end_measure() >= at) prog->set_end_measure((short)(prog->get_end_measure() + n));
        }
        remap_repeats(j, at, 0, n, false);
    }
    // The new measures take the metre in force where they stand; the music after them moves by
    // the time they really take.
    maj_duree_mesures();
    // Column at + n now holds what stood at `at`, so the difference between its start and the old
    // one is the time the new measures take.
    int32_t added = column_start((short)(at + n)) - at_time;
    for (short j = 1; j <= master_system_of()->tot_por && j <= doc->tot_piste; j++) shift_track(j, at_time, added);
}

void add_staves(short p, short k, bool before, Progress& progress)
{
    if (application) application->patience_string_1(res_line(66, 7).get());
    Systeme* sys = master_system_of();
    const short staves = sys->tot_por;
    // Counted after add_columns has run, so when both are asked for the new staves get measures in
    // the new columns too.
    const short columns = nombre_colonnes();
    if (doc->max_piste < doc->tot_piste + k) {
        short max = (short)(doc->tot_piste + k + 5);
        // One entry more than max, since index 0 is not used; the parentheses set the entries to
        // null until a track is put there.
        Piste** grown = new Piste*[max + 1]();
        for (short t = 1; t <= doc->tot_piste; t++) grown[t] = doc->piste[t];
        delete[] doc->piste;
        doc->piste = grown;
        doc->max_piste = max;
    }
    if (sys->max_por < staves + k) {
        Systeme* grown = nouveau_systeme_record((short)(staves + k + 10));
        grown->tot_por = sys->tot_por;
        for (short j = 1; j <= staves; j++) grown->por[j] = sys->por[j];
        std::free(sys);
        // The local pointer is renewed together with doc->sys[1], as the record it pointed to has
        // just been freed.
        doc->sys[1] = sys = grown;
    }
    if (doc->max_ins < doc->tot_ins + k) {
        short max = (short)(doc->tot_ins + k + 5);
        Ins* grown = new Ins[max + 1]();
        for (short i = 1; i <= doc->tot_ins; i++) grown[i] = doc->ins[i];
        delete[] doc->ins;
        doc->ins = grown;
        doc->max_ins = max;
    }
    const short b = before ? p : (short)(p + 1);
    // Staff, instrument and track of one position belong together, so the three arrays open the
    // same gap of k places at b. Each loop runs from the end back so that nothing is overwritten
    // before it is moved.
    for (short j = staves; j >= b; j--) sys->por[j + k] = sys->por[j];
    for (short i = doc->tot_ins; i >= b; i--) doc->ins[i + k] = doc->ins[i];
    for (short t = doc->tot_piste; t >= b; t--) doc->piste[t + k] = doc->piste[t];
    for (short i = 0; i < k; i++) {
        init_var_ins(&doc->ins[b + i], (short)(b + i));
        // Its piano in the definition's bank of bank select 0/0: a sound the synthesizer's
        // definition lists, which takes a channel of its own instead of one another staff plays on.
        if (const short bank = trouver_bank_lsbmsb(get_synthe(doc->ins[b + i].synthe), 0, 0))
            doc->ins[b + i].bank = bank;
        doc->piste[b + i] = creer_piste(PISTE_NEW_ROOM);
    }
    // When the instruments stop short of the new block, the count must reach the block's last
    // staff: 2 instruments and 2 staves added at 4 give 5, not 4. Otherwise it grows by k. The
    // track count below follows the same rule.
    if (b > doc->tot_ins)
        doc->tot_ins = (short)(b + k - 1);
    else
        doc->tot_ins = (short)(doc->tot_ins + k);
    if (b > doc->tot_piste)
        doc->tot_piste = (short)(b + k - 1);
    else
        doc->tot_piste = (short)(doc->tot_piste + k);
    // The count is raised before the new measures are made, and the source is looked up by its
    // position after the move.
    sys->tot_por = (short)(staves + k);
    // The source of the new measures: the staff after the block when it starts at the top,
    // else staff 1.
    const short source = b == 1 ? (short)(b + k) : 1;
    short slot = 1;
    for (short i = 0; i < k; i++) {
        short q = nouvelle_portee(doc, (short)(columns + 10));
        sys->por[b + i] = q;
        if (!q) continue;
        Portee* staff = doc->por[q];
        Portee* from = structure_master_staff(source);
        for (short c = 1; c <= columns; c++) {
            short s = measure_slot(&slot);
            if (!s) break;
            doc->mes[s] = staff_measure(doc->mes[from->mes[c]]);
            doc->tot_mes++;
            staff->mes[++staff->tot_mes] = s;
            progress.step();
        }
    }
    // Vertical offsets: the block stands where the staff after it stood (at the top) or 75
    // below the staff before it; the staves after it move down.
    const short after = (short)(b + k);
    // With staff 2 at 75 and two staves added after it, the new ones stand at 150 and 225, and a
    // staff that stood at 150 goes to 300.
    short dy = b == 1 ? (after <= doc->tot_ins ? doc->ins[after].dy : 0) : (short)(doc->ins[b - 1].dy + STAFF_SPACING);
    const short dx = doc->ins[source].dx;
    for (short i = 0; i < k; i++) {
        doc->ins[b + i].dx = dx;
        doc->ins[b + i].dy = (short)(dy + i * STAFF_SPACING);
    }
    for (short j = after; j <= doc->tot_ins; j++) doc->ins[j].dy = (short)(doc->ins[j].dy + k * STAFF_SPACING);
}

// ---- Erasing -------------------------------------------------------------------------------

void erase_columns(short c, short n, bool ending_at_c, bool record_tracks, CArrayInt* messys, CArrayInt* syspag)
{
    const short columns = nombre_colonnes();
    short first, last;
    // Clips the range to the score. Ending at column 5, 3 columns are 3 to 5; ending at column 2,
    // a request for 5 becomes 1 to 2. Starting at column 9 of 10, a request for 4 becomes 9 to 10.
    if (ending_at_c) {
        if (n > c) n = c;
        first = (short)(c - n + 1);
        last = c;
    } else {
        if (n > columns - c + 1) n = (short)(columns - c + 1);
        first = c;
        last = (short)(c + n - 1);
    }
    if (n >= columns) {  // the last column stays
        last--;
        n--;
    }
    // Reached with n at 0 when the score has a single column: nothing is erased.
    if (n <= 0 || last < first) return;
    // Takes the columns off the end of the layout, as add_columns puts them there. With systems of
    // 4, 4 and 1 on pages of 2 and 1, erasing 2 removes the third system and its page, then leaves
    // 4 and 3 on one page.
    if (messys && syspag) {
        for (short i = 0; i < n; i++) {
            short s = messys->total();
            if (s < 1) break;
            if (messys->get(s) > 1) {
                messys->set((short)(messys->get(s) - 1), s);
                continue;
            }
            messys->remove(s);
            short pg = syspag->total();
            if (pg >= 1 && syspag->get(pg) > 1)
                syspag->set((short)(syspag->get(pg) - 1), pg);
            else if (pg >= 1)
                syspag->remove(pg);
        }
    }
    CUndoManager* undo = extract_undo();
    Sub_document& sd = edited_extract();
    // The measure after the range keeps the clef, key and metre it had, when the range changed
    // them: its music sounds and shows as it did.
    if (last < columns)
        for (short j = 1; j <= master_system_of()->tot_por; j++) {
            // `now` is what the next measure would follow once the range is gone; `was` starts
            // from it and picks up the changes made inside the range. Their difference is what the
            // next measure must be given, and it has to be read while the erased measures still
            // exist.
            const SignsInForce now = signs_at(first, j);
            SignsInForce was = now;
            Portee* staff = structure_master_staff(j);
            for (short i = first; i <= last && i <= staff->tot_mes; i++)
                was = signs_after(was, doc->mes[staff->mes[i]]);
            CMeasure* next = last < staff->tot_mes ? doc->mes[staff->mes[last + 1]] : nullptr;
            carry_signs(was, signs_to_carry(was, now, next), next);
            // The band's style chosen over the first staff goes on after the cut too.
            if (j == 1) {
                std::vector<CMeasure*> erased;
                for (short i = first; i <= last && i <= staff->tot_mes; i++) erased.push_back(doc->mes[staff->mes[i]]);
                carry_style(erased, next, first);
            }
        }
    // The tracks are cut while the column numbers still mean the old columns; the loop after this
    // one deletes the measures and closes the gap.
    for (short j = 1; j <= master_system_of()->tot_por; j++) {
        if (j > doc->tot_piste) continue;
        if (record_tracks && undo) undo->add_obj((void**)&doc->piste[j], 6, 0, 0);
        supprimer_piste_entre(j, first, last);
    }
    for (short j = 1; j <= master_system_of()->tot_por; j++) {
        Portee* staff = structure_master_staff(j);
        for (short i = first; i <= last && i <= staff->tot_mes; i++) {
            short m = staff->mes[i];
            delete doc->mes[m];
            // A null slot counts as free, so measure_slot can hand it out again.
            doc->mes[m] = nullptr;
            doc->tot_mes--;
        }
        // Runs upwards because the entries move down: each place written has already been read or
        // belongs to the erased range.
        for (short i = (short)(last + 1); i <= staff->tot_mes; i++) staff->mes[i - n] = staff->mes[i];
        staff->tot_mes = (short)(staff->tot_mes - n);
    }
    // `first` is now the column that followed the range. When the range reached the end of the
    // score no such column exists and there is nothing to check again.
    if (first <= nombre_colonnes())
        for (short j = 1; j <= master_system_of()->tot_por; j++) {
            Portee* staff = structure_master_staff(j);
            verifier_armures_clefs(staff->mes[first], 0);
            // The measures either side of the cut are rendered and their ties checked again from
            // what they now follow and lead to.
            for (short i = first > 1 ? (short)(first - 1) : first; i <= first; i++)
                doc->mes[staff->mes[i]]->change_mes_flags(0, measure_flag::MidiCurrent | measure_flag::TiesChecked);
        }
    if (sd.chprog) {
        if (undo) undo->add_obj((void**)&sd.chprog, 5, 0, 0);
        sd.chprog->remove_measures(first, n);
    }
    // Done on the measures that remain: references into the erased range become 0, and those past
    // it move back by n.
    for (short j = 1; j <= master_system_of()->tot_por; j++) remap_repeats(j, first, last, (short)-n, true);
    for (short j = 1; j <= master_system_of()->tot_por && j <= doc->tot_piste; j++) maj_rel_piste_mesures(j);
}

void erase_staves(short p, short k, bool ending_at_p)
{
    doc->rec_piste = 0;
    Systeme* sys = master_system_of();
    const short staves = sys->tot_por;
    short first, last;
    // Clips the range to the staves there are: in a system of 4, a request for 4 from staff 3
    // gives 3 to 4. If this would take every staff, the last one is kept, so a single staff is
    // never erased.
    if (ending_at_p) {
        first = (short)(p - k + 1 < 1 ? 1 : p - k + 1);
        last = p;
    } else {
        first = p;
        last = (short)(p + k - 1 > staves ? staves : p + k - 1);
    }
    if (last - first + 1 >= staves) last--;  // the last staff stays
    if (last < first) return;
    // k becomes the number of staves really erased; the moves below depend on it.
    k = (short)(last - first + 1);
    int32_t gaps = 0;
    for (short j = first; j <= last; j++) {
        // Adds up the distance from each erased staff to the one after it, which is how far the
        // staves below must rise. With staves at 0, 75, 150 and 225, erasing 2 and 3 gives 150,
        // and the last goes from 225 to 75. The bottom staff has none after it and adds nothing.
        if (j < staves && j + 1 <= doc->tot_ins && j <= doc->tot_ins) gaps += doc->ins[j + 1].dy - doc->ins[j].dy;
        Portee* staff = structure_master_staff(j);
        for (short c = 1; staff && c <= staff->tot_mes; c++) {
            short m = staff->mes[c];
            if (doc->mes[m]) {
                delete doc->mes[m];
                doc->mes[m] = nullptr;
                doc->tot_mes--;
            }
        }
        short q = sys->por[j];
        std::free(doc->por[q]);
        doc->por[q] = nullptr;
        doc->tot_por--;
        if (j <= doc->tot_piste) {
            detruire_piste(doc->piste[j]);
            doc->piste[j] = nullptr;
        }
        if (j <= doc->tot_ins) {
            // The instrument's message buffer is freed here because the records moved down below
            // will overwrite the pointer to it.
            std::free(doc->ins[j].buf_msg);
            doc->ins[j].buf_msg = nullptr;
        }
    }
    for (short j = (short)(last + 1); j <= staves; j++) sys->por[j - k] = sys->por[j];
    sys->tot_por = (short)(staves - k);
    for (short i = (short)(last + 1); i <= doc->tot_ins; i++) doc->ins[i - k] = doc->ins[i];
    for (short t = (short)(last + 1); t <= doc->tot_piste; t++) doc->piste[t - k] = doc->piste[t];
    // After the move the last k entries still point to tracks that now stand lower in the array.
    // They are set to null so that no track is held twice.
    for (short t = (short)(doc->tot_piste - k + 1); t <= doc->tot_piste; t++)
        if (t >= 1) doc->piste[t] = nullptr;
    doc->tot_ins = (short)(doc->tot_ins - k < 0 ? 0 : doc->tot_ins - k);
    doc->tot_piste = (short)(doc->tot_piste - k < 0 ? 0 : doc->tot_piste - k);
    // The records from `first` on are now those that stood under the erased block.
    for (short j = first; j <= doc->tot_ins; j++) doc->ins[j].dy = (short)(doc->ins[j].dy - gaps);
}

}  // namespace

// Cuts a request down to what the measure slots can hold, columns before staves. With a limit of
// 1000, 400 in use, 4 staves of 100 columns and a request for 20 columns and 10 staves, 600 slots
// are free: the 20 columns take 80, and the 520 left hold 4 staves of 120 measures each.
AddedCounts additions_that_fit(int32_t measures_used, short staves, short columns, short n, short k, int32_t slot_limit)
{
    AddedCounts fit;
    const int32_t free_slots = std::max<int32_t>(0, slot_limit - measures_used);
    // A staff record holds its columns and 10 more in a 16-bit count.
    const int32_t column_room = std::max<int32_t>(0, slot_limit - 10 - columns);
    int32_t c = std::max<short>(n, 0);
    c = std::min(c, column_room);
    // One column costs a measure in each staff, so the free slots are divided by the staves and
    // the remainder is dropped.
    if (staves > 0) c = std::min<int32_t>(c, free_slots / staves);
    fit.columns = (short)c;
    const int32_t left = free_slots - c * std::max<short>(staves, 0);
    // A new staff needs a measure in the old columns and in those just granted; the floor of 1
    // keeps the division below valid in an empty score.
    const int32_t per_staff = std::max<int32_t>(1, columns + c);
    int32_t s = std::min<int32_t>(std::max<short>(k, 0), left / per_staff);
    // add_staves sizes a new system record with 10 places to spare and a 16-bit count, so the
    // number of staves has the same ceiling as the columns.
    s = std::min<int32_t>(s, std::max<int32_t>(0, slot_limit - 10 - staves));
    fit.staves = (short)s;
    return fit;
}

// Shows the request and reads it back. `choice` is written when item 18 is pressed and the result
// is then 1; item 19, or the end of run_modal, leaves it untouched and returns 0.
short dialogue_ajouter_effacer(AjoutEffacement* choice)
{
    CDialog* d = new CDialog("MISC", "MUSIC.RES", 25, default_dialog_handler, 0);
    // The buttons of a group have consecutive item numbers, and a value counts from 1 within its
    // group: value 2 in the group starting at 8 lights item 9.
    auto set_radio = [&](short first, short count, short value) {
        for (short i = 0; i < count; i++)
            if (CRadio* r = d->radio((short)(first + i))) r->set_value(i + 1 == value ? 1 : 0);
    };
    set_radio(1, 2, choice->operation);
    set_radio(8, 2, choice->cote_mesures);
    set_radio(15, 2, choice->cote_portees);
    if (CTextedit* t = d->te(4)) t->set_integer(choice->mesures);
    if (CTextedit* t = d->te(6)) t->set_integer(choice->portees);
    auto get_radio = [&](short first, short count, short fallback) -> short {
        for (short i = 0; i < count; i++)
            if (CRadio* r = d->radio((short)(first + i)); r && r->get_value()) return (short)(i + 1);
        return fallback;
    };
    short taken = 0;
    Event ev;
    while (d->run_modal(&ev)) {
        if (ev.type != EvControl) continue;
        if (ev.item == 19) break;
        if (ev.item != 18) continue;
        // The last argument is what counts when no button of the group is lit.
        choice->operation = get_radio(1, 2, 1);
        choice->cote_mesures = get_radio(8, 2, 2);
        choice->cote_portees = get_radio(15, 2, 2);
        if (CTextedit* t = d->te(4)) choice->mesures = (short)t->get_integer();
        if (CTextedit* t = d->te(6)) choice->portees = (short)t->get_integer();
        taken = 1;
        break;
    }
    delete d;
    return taken;
}

// With `ask` set, the values passed in n, k and operation are replaced: the dialogue opens on
// adding one measure and no staff, and leaving it without accepting ends the call with the score
// unchanged.
void ajouter_effacer_mesures(short m, float sx, float sy, CUserPanel* panel, short ask, short n, short k,
                             short operation)
{
    AjoutEffacement choice;
    choice.operation = operation;
    choice.mesures = n;
    choice.portees = k;
    if (ask) {
        choice.mesures = 1;
        choice.portees = 0;
        choice.operation = 1;
        if (!dialogue_ajouter_effacer(&choice)) return;
    }
    ajouter_effacer(m, sx, sy, panel, choice);
}

// Carries out one request from start to finish: locates the place, reads the layout lists, opens
// the undo level, edits, then renews what depends on the structure. Negative counts are taken as
// 0, and a request for nothing or for an unknown operation returns before playback is stopped or
// the score marked as changed.
void ajouter_effacer(short m, float sx, float sy, CUserPanel* panel, const AjoutEffacement& choice)
{
    if (!doc || !doc->sys || !doc->sys[1]) return;
    permuter_contexte(doc, doc->cur_sub_doc);
    short n = choice.mesures < 0 ? 0 : choice.mesures;
    short k = choice.portees < 0 ? 0 : choice.portees;
    if (n + k == 0 || (choice.operation != 1 && choice.operation != 2)) return;
    if (structure_editing_hooks.get_play_but()) structure_editing_hooks.stop_play();
    doc->modif = 1;
    // A measure number that is out of range or names an empty slot falls back to column 1 of staff
    // 1.
    short c = 1, p = 1;
    if (m >= 1 && m <= doc->max_mes && doc->mes[m])
        localiser_mesure(m, &c, &p);
    else
        m = structure_master_staff(1)->mes[1];
    CArrayInt messys, syspag;
    const bool laid_out = doc->mise_en_page_ok != 0;
    short page = 1;
    if (laid_out) {
        // The lists are read while the old layout still stands, since the edits below adjust them
        // rather than build them anew.
        recup_tableaux(&messys, &syspag);
        // Finds the page that holds column c; last_column is one past the page's last. With
        // systems of 4, 4 and 4 on pages of 2 and 1, page 1 covers columns 1 to 8 and column 9
        // falls on page 2.
        short column = 1, e = 1;
        for (short pg = 1; pg <= syspag.total(); pg++) {
            short last_column = column;
            for (short s = 0; s < syspag.get(pg); s++, e++) last_column = (short)(last_column + messys.get(e));
            if (c >= column && c < last_column) {
                page = pg;
                break;
            }
            column = last_column;
        }
        // A change of staves alters the systems of every page, so the first page is handed to
        // adapter_mep instead.
        if (k) page = 1;
    }
    CUndoManager* undo = extract_undo();
    // Without a layout the lists go down as null, and the editing functions leave them alone.
    CArrayInt* ms = laid_out ? &messys : nullptr;
    CArrayInt* sp = laid_out ? &syspag : nullptr;
    if (choice.operation == 1) {
        const short staves = master_system_of()->tot_por, columns = nombre_colonnes();
        // Measures the score cannot hold are not added: every staff keeps a measure in every
        // column.
        const AddedCounts fit = additions_that_fit(doc->tot_mes, staves, columns, n, k, kSlotLimit);
        n = fit.columns;
        k = fit.staves;
        if (n + k == 0) return;
        Progress progress;
        // New columns in the old staves, then old and new columns in the new staves: 2 columns and
        // 1 staff added to 3 staves of 10 columns make 6 + 10 + 2 = 18 steps.
        progress.total = (short)(n * staves + k * columns + k * n);
        if (application) application->open_patience(0, 0, res_line(66, 5).get(), "", "");
        {
            // The hold lasts to the closing brace, so the new layout further down is made after it
            // has ended.
            const DrawingHold hold;
            if (undo) {
                // The level is opened and the snapshot taken before the first change. Single
                // tracks are added to it later when k is 0; with staves changing, the snapshot is
                // asked for with its second argument set instead.
                undo->new_level(0x31, 4);
                record_snapshot(undo, preparer_undo_general(doc, k != 0));
            }
            // Lines broken by width take the new columns as the page breaking would: the line
            // that gets them is broken again from its start, and so are the lines after it.
            const bool by_width = ms && edited_extract().mes_par_por < 1;
            if (n) add_columns(m, c, n, choice.cote_mesures == 1, k == 0, progress, by_width ? nullptr : ms, sp);
            if (n && by_width) casser_depuis_colonne(panel, c, ms);
            if (k) add_staves(p, k, choice.cote_portees == 1, progress);
            if (application) application->close_patience();
        }
    } else {
        if (undo) {
            undo->new_level(0x32, 4);
            record_snapshot(undo, preparer_undo_general(doc, k != 0));
        }
        if (application) application->set_cursor_wait();
        if (n) erase_columns(c, n, choice.cote_mesures == 1, k == 0, ms, sp);
        if (k) erase_staves(p, k, choice.cote_portees == 1);
    }
    if (application) application->set_cursor_arrow();
    // Staves added or erased: the instruments take their channels at once, as a score read
    // again would, so that what is kept is what plays.
    if (k) midi_auto_config();
    const short columns = nombre_colonnes();
    // Erasing may have left fewer columns than the current measure's number; it is brought back to
    // the last before the view is limited to it.
    if (doc->cur_mes > columns) doc->cur_mes = columns;
    structure_editing_hooks.limit_view_measure(doc->cur_mes);
    if (laid_out) adapter_mep(&messys, &syspag, page, sx, sy, panel, 1, nullptr, 0);
    // Tested after adapter_mep, when the number of pages is that of the new layout.
    if (doc->cur_pag > doc->tot_pag) doc->cur_pag = doc->tot_pag;
    doc->flag_maj |= 0x37;
    if (edited_extract().chprog) edited_extract().chprog->update();
    maj_param_measures();
    maj_duree_mesures();
    // Comes last, for each staff that has a track, once staves, columns and measure lengths have
    // reached their final state.
    for (short j = 1; j <= master_system_of()->tot_por && j <= doc->tot_piste; j++) maj_rel_piste_mesures(j);
}
