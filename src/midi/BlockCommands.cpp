#include "layout/MidiConversion.h"
#include "midi/BlockCommands.h"
#include "midi/PlayRecordManager.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "editor/ErasedStaves.h"
#include "editor/View.h"
#include "framework/CApplication.h"
#include "framework/CResFile.h"
#include "framework/CUndoManager.h"
#include "framework/CUserPanel.h"
#include "framework/Dial_res.h"
#include "layout/Justification.h"
#include "layout/UtilitairesPartition.h"
#include "midi/Progression.h"
#include "midi/ScoreRender.h"
#include "midi/TrackTransfer.h"
#include "midi/Transcription.h"
#include "midi/TranscriptionList.h"
#include "midi/Transposition.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/MusicGlobals.h"
#include "score/Piste.h"

short (*dialogue_transposition)(Document* d) = dialogue_transposition_105;
void (*arret_lecture_bloc)() = nullptr;

namespace {

constexpr short UNDO_MEASURE = 2;
constexpr short UNDO_TRACK = 6;
constexpr short kNotationStaff = 0x0001;  // `in_roll` bit: the staff plays its notation, not its track

void record_measure(CUndoManager* undo, short column, short staff)
{
    if (!undo || staff < 1 || staff > doc->sys[1]->tot_por) return;
    Portee* p = doc->por[doc->sys[1]->por[staff]];
    if (column < 1 || column > p->tot_mes) return;
    undo->add_obj((void**)&doc->mes[p->mes[column]], UNDO_MEASURE, 0, 0);
}

void record_track(CUndoManager* undo, short staff)
{
    if (undo && staff >= 1 && staff <= doc->tot_piste) undo->add_obj((void**)&doc->piste[staff], UNDO_TRACK, 0, 0);
}

void finir(View* v)
{
    doc->flag_maj = (short)(doc->flag_maj | 0x17);
    doc->modif = 1;
    (void)v;
}

void justifier_triolets(short m, short p, short all, short wid, CUserPanel* up, CUndoManager* undo, ColumnRun* run)
{
    short saved = doc->ajuster_nolet_vertical;
    doc->ajuster_nolet_vertical = 1;
    justifier_mesure(m, p, all, wid, 1.0f, 1.0f, up, undo, run);
    doc->ajuster_nolet_vertical = saved;
}

// The lyric events of columns a..last of track p that no transcribed note sings.
std::vector<MidiEvent> unsung_lyrics(short p, short a, short last)
{
    std::vector<MidiEvent> unsung;
    const Piste* t = doc->piste[p];
    int32_t start = 0, end = 0;
    for (short k = 1; k <= last; k++) {
        const CMeasure* column = mesure_maitre(doc, k, 1);
        if (!column) break;
        if (k < a) start += column->length;
        end += column->length;
    }
    for (short i = 1; t && i <= t->tot; i++) {
        const MidiEvent& e = t->event[i];
        if (e.time >= start && e.time < end && e.buf[0] == 2 && e.buf[3] == 0) unsung.push_back(e);
    }
    return unsung;
}

// Cleans the note events of columns a..last from track p, with the syllables their notes now
// sing, and relates it to its measures again. A syllable that no note sings stays in the track.
void nettoyer(short p, short a, short last)
{
    if (p < 1 || p > doc->tot_piste) return;
    const std::vector<MidiEvent> unsung = unsung_lyrics(p, a, last);
    nettoyer_piste_notes(p, a, last);
    for (MidiEvent e : unsung) doc->piste[p] = inserer_dans_piste(e.time, 4, (char*)e.buf, doc->piste[p]);
    maj_rel_piste_mesures(p);
}

bool has_notes(CMeasure* m)
{
    for (short i = 1; i <= m->total(); i++)
        if (m->get_note_item(i)) return true;
    return false;
}

// Whether a note of the measure is tied to the next.
bool ties_out(CMeasure* m)
{
    for (short i = 1; m && i <= m->total(); i++)
        if (CNote* n = m->get_note_item(i))
            if (n->flags & 0x01) return true;
    return false;
}

// The events of track p in each of columns 1..last ([0] unused), as the track is related to
// its measures.
std::vector<short> events_by_column(short p, short last)
{
    std::vector<short> events((size_t)std::max<short>(last, 0) + 1, 0);
    const Portee* staff = portee_maitre(doc, p);
    for (short c = 1; c <= last; c++)
        if (CMeasure* m = mesure_de_portee(doc, staff, c)) events[(size_t)c] = m->first_event == 0 ? 0 : m->tot_event;
    return events;
}

// What follows the transcription of column m of staff p when the document justifies: the
// column justified (`columns`), or the measure alone when it holds notes, for a caller that
// justifies the columns afterwards; the stems of its notes set.
void lay_out_transcribed(short m, short p, bool columns, CUserPanel* up, CUndoManager* undo, ColumnRun& in_force)
{
    // A measure left without notes has nothing of its own to lay out when the caller justifies
    // the columns afterwards: a long part continued on other staves leaves most of each
    // staff's measures so.
    CMeasure* measure = mesure_maitre(doc, m, p);
    if (columns || (measure && has_notes(measure))) {
        justifier_triolets(m, p, columns ? 1 : 0, 0, up, undo, &in_force);
        measure = mesure_maitre(doc, m, p);
    }
    if (!measure) return;
    for (short i = 1; i <= measure->total(); i++)
        if (CNote* n = measure->get_note_item(i)) n->ajuster_hampe();
    measure->change_mes_flags(0, 0x20);
}

// Tells the user that columns first..last of staff p keep their notation as it was: their notes
// do not fit in the staff's track, through which a transcription writes them.
void tell_columns_kept(short p, short first, short last)
{
    char text[200];
    std::snprintf(text, sizeof text,
                  "La piste %d ne peut contenir les notes \xE0 transcrire : les mesures %d \xE0 %d gardent leur "
                  "notation.",
                  p, first, last);
    if (application) application->warning(text);
}

bool prendre(View* v)
{
    if (!v || !doc) return false;
    set_cur_doc(v->id, v->sub_id);
    return !v->selection_vide();
}

}  // namespace

namespace {

// Transcribes the selection of view v staff by staff. With `columns`, the justification after
// each transcribed measure lays out its whole column; without, the measure of the staff alone,
// for a caller that justifies the columns afterwards.
void transcrire_selection(View* v, CUndoManager* undo, bool columns)
{
    if (!prendre(v)) return;
    Document* d = doc;
    const short a = v->sel_first_m, b = v->sel_last_m, p1 = v->sel_first_p, p2 = v->sel_last_p;
    const short count = (short)((p2 - p1 + 1) * (b - a + 1));
    Progression progress(count, 1, 66, 17);
    if (undo)
        for (short s = 1; s <= d->tot_ins; s++)
            for (short m = a; m <= b; m++) {
                record_measure(undo, m, s);
                if (d->split_inf && s + 1 <= d->tot_piste) record_measure(undo, m, (short)(s + 1));
                if (d->split_sup && s > 1) record_measure(undo, m, (short)(s - 1));
            }
    const bool whole = p1 == 1 && p2 == d->tot_piste;
    short done = 0;
    for (short p = p1; p <= p2; p++) {
        progress.ligne(1, 66, 18, p, p2);
        record_track(undo, p);
        // The staff's columns go through its track in batches that the track has room for: a
        // long part does not fit in it at once, and a note that the track refuses would be lost
        // to the notation that its transcription writes again.
        short from = a;  // the first column not transcribed yet
        short kept = a;  // the first column whose note events are still in the track
        ColumnRun in_force;
        while (from <= b) {
            const int room = PISTE_MAX_EVENTS - (d->piste[p] ? d->piste[p]->tot : 0);
            const short to = transcription_batch_end(transfers_ahead(from, b, p, room), from, b, room);
            if (to < from) {
                tell_columns_kept(p, from, b);
                break;
            }
            transfert_avant_transcription(from, to, p);
            maj_rel_piste_mesures(p);
            TranscriptionRun run;
            run.carry_until = to;
            const std::vector<short> events = events_by_column(p, to);
            for (short m = from; m <= to; m++) {
                // A run of columns in which the track plays nothing gets its rests at once: a
                // long part continued on other staves leaves most of each staff's columns so.
                progress.ligne(2, 65, 24, m, b);
                const bool tied_in = m > 1 && ties_out(mesure_maitre(d, (short)(m - 1), p));
                short through = silent_run_end(events, m, to, tied_in);
                if (through < m || !transcrire_mesures_muettes(m, through, p, v->up, run)) {
                    through = m;
                    transcrire_une_mesure(m, p, 1.0f, 1.0f, v->up, &run);
                } else if (through > m) {
                    progress.ligne(2, 65, 24, through, b);
                }
                if (d->auto_justi)
                    for (short c = m; c <= through; c++) lay_out_transcribed(c, p, columns, v->up, undo, in_force);
                done = (short)(done + through - m + 1);
                m = through;
                if (progress.avance((short)(done * 100 / count))) {
                    nettoyer(p, kept, m);
                    progress.fin();
                    finir(v);
                    return;
                }
            }
            from = (short)(to + 1);
            if (from <= b) {
                // The batch's last column stays in the track: a note played just before the bar
                // line belongs to the next column.
                nettoyer(p, kept, (short)(to - 1));
                kept = to;
            }
        }
        const short last_done = (short)(from - 1);
        nettoyer(p, kept, last_done);
        if (d->split_inf && p + 1 <= d->tot_piste) nettoyer((short)(p + 1), a, last_done);
        if (d->split_sup && p > 1) nettoyer((short)(p - 1), a, last_done);
    }
    if (whole && d->auto_justi) {
        ColumnRun in_force;
        for (short m = a; m <= b; m++) justifier_triolets(m, 1, 1, 1, v->up, undo, &in_force);
    }
    progress.fin();
    finir(v);
}

}  // namespace

void transcrire_proc(View* v, CUndoManager* undo)
{
    transcrire_selection(v, undo, true);
}

void transcrire_proc(Document* d, short first, short last, short staff)
{
    if (!d) return;
    doc = d;
    View view;
    view.init_vue();
    view.sub_id = d->cur_sub_doc;
    view.selectionner(first, last, staff, staff);
    transcrire_selection(&view, nullptr, false);
}

void transcrire_enregistrement(short p, short first, short last, CUndoManager* undo, bool as_written)
{
    Document* d = doc;
    if (!d || !d->sys || !d->sys[1] || p < 1 || p > d->tot_piste) return;
    const short columns = nombre_colonnes();
    if (first < 1) first = 1;
    if (last > columns) last = columns;
    TranscriptionRun run;
    run.carry_until = last;
    ColumnRun in_force;
    for (short m = first; m <= last; m++) {
        CUserPanel surface(nullptr);
        record_measure(undo, m, p);
        if (d->split_inf && p + 1 <= d->tot_piste) record_measure(undo, m, (short)(p + 1));
        if (d->split_sup && p > 1) record_measure(undo, m, (short)(p - 1));
        transcrire_une_mesure(m, p, 1.0f, 1.0f, &surface, &run);
        if (d->auto_justi) justifier_mesure(m, p, d->local_just ? 0 : 1, 0, 1.0f, 1.0f, &surface, undo, &in_force);
        if (as_written) {
            jouer_comme_ecrit(mesure_maitre(d, m, p));
            if (d->split_inf && p + 1 <= d->tot_piste) jouer_comme_ecrit(mesure_maitre(d, m, (short)(p + 1)));
            if (d->split_sup && p > 1) jouer_comme_ecrit(mesure_maitre(d, m, (short)(p - 1)));
        }
    }
    if (first <= last) nettoyer(p, first, last);
    d->flag_maj = (short)(d->flag_maj | 0x11);
    d->modif = 1;
}

void detranscrire_proc(View* v, CUndoManager* undo, short del)
{
    if (!prendre(v)) return;
    Document* d = doc;
    if (arret_lecture_bloc) arret_lecture_bloc();
    const short a = v->sel_first_m, b = v->sel_last_m, p1 = v->sel_first_p, p2 = v->sel_last_p;
    Progression progress((short)((p2 - p1 + 1) * (b - a + 1)), 0, 66, 16);
    if (undo)
        for (short s = 1; s <= d->tot_ins; s++)
            for (short m = a; m <= b; m++) record_measure(undo, m, s);
    int32_t t0 = 0;
    for (short m = 1; m < a; m++)
        if (CMeasure* measure = mesure_maitre(d, m, 1)) t0 += measure->length;
    midi_auto_config();
    for (short p = p1; p <= p2; p++) {
        progress.ligne(1, 66, 18, p, p2);
        record_track(undo, p);
        if (p > d->tot_piste) continue;
        // A render of its own: what plays meanwhile keeps its clock, tempo and effects.
        CScoreRender render;
        render.reset_effets();
        // The track takes what the notation plays that it does not play already: made again, it
        // would otherwise sound every note once more each time.
        Piste* rendered = render.jouer_mesures(a, b, t0, 0, p, creer_piste(PISTE_NEW_ROOM), 1);
        d->piste[p] = add_missing_events(d->piste[p], rendered);
        detruire_piste(rendered);
        maj_rel_piste_mesures(p);
        if (!del) continue;
        for (short m = a; m <= b; m++) {
            CMeasure* measure = mesure_maitre(d, m, p);
            for (short i = measure ? measure->total() : 0; i >= 1; i--) {
                CDataObject* o = measure->get_item(i);
                if (measure->get_note_item(i) || measure->get_rest_item(i) || measure->get_chorduse_item(i) ||
                    measure->get_textbloc_item(i) || measure->get_beams_item(i) || measure->get_lyrics_item(i) ||
                    measure->get_symbol_item(i) || measure->get_nolet_item(i)) {
                    measure->remove(i);
                    delete o;
                }
            }
            measure->change_mes_flags(0, 0x73);
        }
    }
    progress.fin();
    finir(v);
}

short dialogue_transposition_105(Document* d)
{
    Dial_res dialogs;
    short ok = 0, cancel = 0;
    void* table[7] = {
        &ok, &cancel, &d->valeur_intervalle, &d->type_intervalle, &d->sens_intervalle, &d->octave_intervalle, nullptr};
    if (!dialogs.ouvrir("MISC", "MUSIC.RES", 105, table, 0)) return 0;
    while (!ok && !cancel && dialogs.tot > 0) dialogs.work(105);
    dialogs.update_var();
    dialogs.fermer(105);
    return ok ? 1 : 0;
}

short transposer_proc(View* v, CUndoManager* undo)
{
    if (!prendre(v)) return 0;
    Document* d = doc;
    // The dialog edits the four fields in place; cancel gives them back as they were.
    const short saved[4] = {d->valeur_intervalle, d->type_intervalle, d->sens_intervalle, d->octave_intervalle};
    d->octave_intervalle = (short)(d->octave_intervalle + 6);
    short ok = dialogue_transposition(d);
    set_cur_doc(v->id, v->sub_id);
    d->octave_intervalle = (short)(d->octave_intervalle - 6);
    if (!ok) {
        d->valeur_intervalle = saved[0];
        d->type_intervalle = saved[1];
        d->sens_intervalle = saved[2];
        d->octave_intervalle = saved[3];
        return 0;
    }
    const short a = v->sel_first_m, b = v->sel_last_m, p1 = v->sel_first_p, p2 = v->sel_last_p;
    const short count = (short)((p2 - p1 + 1) * (b - a + 1));
    TrackPlayerPause pause;  // the tracks change under the other player's feet
    Progression progress(count, 0, 66, 19);
    short done = 0;
    // The band's staves inside a block of the music shown keep their notes, as a drum staff
    // does; the chords of each column move once, with the first staff whose notes move.
    std::vector<bool> from_notation;
    for (short p = p1; p <= p2; p++)
        from_notation.push_back(!d->ins || p > d->tot_ins || (d->ins[p].in_roll & kNotationStaff) != 0);
    const std::vector<bool> moved = staves_transposed(from_notation, p1 == 1 && p2 == nombre_portees(d));
    const auto moves = [&](short p) { return moved[(size_t)(p - p1)] && staff_transposes(p); };
    short chords_with = 0;
    for (short p = p1; p <= p2 && !chords_with; p++)
        if (moves(p)) chords_with = p;
    for (short p = p1; p <= p2; p++) {
        progress.ligne(1, 65, 23, p, p2);
        if (!moves(p)) {
            done = (short)(done + b - a + 1);
            progress.avance((short)(done * 100 / count));
            continue;
        }
        record_track(undo, p);
        for (short m = a; m <= b; m++) {
            progress.ligne(2, 65, 24, m, b);
            record_measure(undo, m, p);
            transposer_notes_mesure(m, p, p == chords_with ? 1 : 0);
            if (d->auto_justi) justifier_mesure(m, p, 0, 0, 1.0f, 1.0f, v->up, nullptr);
            done++;
            progress.avance((short)(done * 100 / count));
            set_cur_doc(v->id, v->sub_id);
        }
        hauteurs_changees(a, b, p);
    }
    if (v->up) v->up->dirty(1);
    progress.fin();
    finir(v);
    return 1;
}

void justifier_proc(View* v, CUndoManager* undo)
{
    if (!prendre(v)) return;
    Document* d = doc;
    const short a = v->sel_first_m, b = v->sel_last_m, p1 = v->sel_first_p, p2 = v->sel_last_p;
    const short columns = (short)(b - a + 1);
    const short all = p1 != p2 ? 1 : 0;
    Progression progress(columns, 1, 65, 29);
    progress.ligne_seule(65, 30);
    ColumnRun run;  // the columns in score order carry the clef and key in force
    for (short m = a; m <= b; m++) {
        progress.ligne(2, 65, 24, (short)(m - a + 1), columns);
        if (progress.avance((short)((m - a) * 100 / columns))) break;
        justifier_mesure(m, p1, all, d->larg_just_fct, 1.0f, 1.0f, v->up, undo, &run);
    }
    progress.fin();
    finir(v);
}
