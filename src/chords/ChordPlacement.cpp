/*
 * Puts the chords of the current progression on the selected staff, either as symbols or as notes.
 * Both commands first fetch the progression and the selection, and return 0 with nothing changed
 * when either is lacking. Symbols are added straight to the measures. Notes take a longer way: the
 * old ones are removed from measures and track, the new ones are sent to the track as MIDI
 * messages, and the notation is then transcribed from it.
 */
#include "chords/ChordPlacement.h"

#include <algorithm>

#include "editor/View.h"
#include "framework/CUndoManager.h"
#include "midi/BlockCommands.h"
#include "midi/PlayRecordManager.h"
#include "score/CChord.h"
#include "score/CChordProgression.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "score/Piste.h"

namespace {

// The height above the staff at which a new chord symbol stands (that of the chord tool).
constexpr short SYMBOL_Y = -12;

CChordProgression* current_progression()
{
    // Extracts count from 1, so a current number below that means there is none.
    if (!doc || !doc->sub_doc || doc->cur_sub_doc < 1) return nullptr;
    CChordProgression* prog = doc->sub_doc[doc->cur_sub_doc].chprog;
    if (prog) prog->update();
    return prog;
}

// The selection of the view as columns first..last of one staff; false when there is none.
bool selected(View* view, short* first, short* last, short* staff)
{
    if (!view || view->selection_vide() || !doc || !doc->sys || !doc->sys[1]) return false;
    *staff = view->sel_first_p;
    *first = view->sel_first_m;
    *last = view->sel_last_m;
    // The outputs may already be written when this check fails, or not written at all after the
    // return above, so callers may use them only when the result is true.
    return *staff >= 1 && *staff <= doc->sys[1]->tot_por && *first >= 1 && *last >= *first;
}

// The slot of the document's measure array that holds column m of staff p.
void** measure_slot(short m, short p)
{
    Portee* staff = doc->por[doc->sys[1]->por[p]];
    // Gives the address of the array entry, not the measure, since that is what the undo manager
    // is handed. It is null when the staff has fewer measures than the selection reaches.
    return m >= 1 && m <= staff->tot_mes ? (void**)&doc->mes[staff->mes[m]] : nullptr;
}

}  // namespace

short menu_chord_place(View* view, CUndoManager* undo)
{
    short first, last, staff;
    CChordProgression* prog = current_progression();
    if (!prog || !selected(view, &first, &last, &staff)) return 0;
    short placed = 0;
    for (short i = 1; i <= prog->total(); i++) {
        short m = prog->get_chord_measure(i), off = prog->get_chord_offset(i);
        CMeasure* mes = m >= first && m <= last ? mesure_maitre(doc, m, staff) : nullptr;
        if (!mes) continue;
        // A symbol already at this offset counts as present, so a second run adds nothing, and two
        // chords at one offset get a single symbol.
        bool present = false;
        for (short k = 1; k <= mes->total() && !present; k++)
            if (CChordUse* c = mes->get_chorduse_item(k)) present = c->offset == off;
        if (present) continue;
        // The measure must be recorded before the symbol is added, or undo would keep the changed
        // state.
        if (undo)
            if (void** slot = measure_slot(m, staff)) undo->add_obj(slot, 2, 0, 0);
        CChordUse* symbol = new CChordUse;
        symbol->offset = off;
        symbol->y = SYMBOL_Y;
        symbol->x = mes->position_from_time(off, 0);
        mes->add(symbol);
        mes->change_mes_flags(0x20, 1);  // to be drawn again
        placed++;
    }
    if (placed) doc->modif = 1;
    return placed;
}

short menu_chord_notes(View* view, short, CUndoManager* undo)
{
    short first, last, staff;
    CChordProgression* prog = current_progression();
    // The staff number also indexes the tracks and instruments, so it must lie within both.
    if (!prog || !selected(view, &first, &last, &staff) || staff > doc->tot_piste || staff > doc->tot_ins ||
        !doc->piste[staff])
        return 0;
    int32_t from = 0, to = 0;
    // Starts at measure 1 because chord starts are counted from the beginning of the piece. With
    // measures of 1920 ticks and columns 2 to 3 selected, from is 1920 and to is 5760.
    for (short m = 1; m <= last; m++) {
        CMeasure* mes = mesure_maitre(doc, m, 1);
        int32_t length = mes ? mes->length : 0;
        if (m < first) from += length;
        to += length;
    }
    // The chords' notes replace the notes and rests of the staff's measures, written and
    // recorded alike, with the play-along's player off the track.
    TrackPlayerPause pause;
    for (short m = first; m <= last; m++) {
        CMeasure* mes = mesure_maitre(doc, m, staff);
        if (!mes) continue;
        if (undo)
            if (void** slot = measure_slot(m, staff)) undo->add_obj(slot, 2, 0, 0);
        // Counting down keeps a removal from shifting the items still to be visited.
        for (short i = mes->total(); i >= 1; i--) {
            CDataObject* o = mes->get_item(i);
            // Beams and lyrics go with the notes they belong to; items that match none of these
            // tests stay in the measure.
            if (mes->get_note_item(i) || mes->get_rest_item(i) || mes->get_beams_item(i) || mes->get_nolet_item(i) ||
                mes->get_lyrics_item(i)) {
                mes->remove(i);
                delete o;
            }
        }
        mes->change_mes_flags(0, 0x73);
    }
    effacer_piste_entre(staff, first, last, 1, 0);
    const Ins& ins = doc->ins[staff];
    // The instrument's channel counts from 1 and the MIDI status byte's from 0: channel 10 becomes
    // 9, so its note-on status is 0x99.
    const char channel = (char)((std::clamp<short>(ins.canal, 1, 16) - 1) & 0x0F);
    const char velocity = (char)std::clamp<short>(ins.velocity > 0 ? ins.velocity : 80, 1, 127);
    short placed = 0;
    for (short i = 1; i <= prog->total(); i++) {
        short m = prog->get_chord_measure(i);
        CChord* chord = prog->get_chord(i);
        if (!chord || m < first || m > last) continue;
        int32_t on = prog->get_start(i);
        // The next chord may start beyond the selection, so the end is held to its last tick: with
        // to at 5760, a next start of 6000 still ends the chord at 5760.
        int32_t off = i < prog->total() ? std::min(prog->get_start((short)(i + 1)), to) : to;
        // A chord with no length, as when the next one starts at the same tick, is skipped and not
        // counted.
        if (on < from || off <= on) continue;
        for (short k = 1; k <= chord->get_chord_total(); k++) {
            char pitch = (char)std::clamp(chord->get_chord_note(k) & 0xFF, 0, 127);
            char note_on[3] = {(char)(0x90 | channel), pitch, velocity};
            char note_off[3] = {(char)(0x80 | channel), pitch, 0};
            send_piste(staff, on, 3, note_on);
            send_piste(staff, off, 3, note_off);
        }
        placed++;
    }
    maj_rel_piste_mesures(staff);
    transcrire_proc(view, undo);
    // Set even when no chord was placed, because the old notes have been removed by then.
    doc->modif = 1;
    return placed;
}
