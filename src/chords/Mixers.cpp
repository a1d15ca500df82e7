/*
 * Reads and rewrites mixer settings directly in the open document: control changes in a track's
 * events, and drum loudness in the drum instrument's map. staff_measure is the common gate,
 * turning a staff and measure number into a measure or null, and the controller functions work on
 * the event range that measure gives. change_controller_accomp first checks whether values can be
 * overwritten in place, picks how to hold or pause the player accordingly, then edits measure by
 * measure. RulerSelection keeps a measure range with an anchor and touches no document.
 */
#include "chords/Mixers.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "midi/PlayRecordManager.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/Piste.h"
#include "score/Synthe.h"

namespace {

constexpr unsigned char kControlChange = 0xB0;
constexpr unsigned char kUnused = 0xFF;
const char* const kBuiltInSynthesizer = "GM-1";

short first_staff_measures(Document* d)
{
    if (!d || d->tot_sys < 1 || !d->sys[1] || d->sys[1]->tot_por < 1) return 0;
    const Portee* p = d->por[d->sys[1]->por[1]];
    return p ? p->tot_mes : 0;
}

// The measure `measure` of staff `staff` of the first system, with its track; null when the
// document has no such staff, instrument, track or measure.
CMeasure* staff_measure(Document* d, short staff, short measure)
{
    // Staves, tracks and instruments share one number counted from 1, so the staff must exist in
    // each of these tables before any is indexed.
    if (!d || staff < 1 || staff > d->tot_ins || staff > d->tot_piste || !d->piste || !d->piste[staff]) return nullptr;
    if (d->tot_sys < 1 || !d->sys[1] || staff > d->sys[1]->tot_por) return nullptr;
    const Portee* p = d->por[d->sys[1]->por[staff]];
    if (!p || measure < 1 || measure > p->tot_mes) return nullptr;
    const short i = p->mes[measure];
    return i >= 1 && i <= d->max_mes ? d->mes[i] : nullptr;
}

bool is_controller(const MidiEvent& e, short c)
{
    // The mask drops the channel, so a control change on any channel matches.
    return (e.buf[0] & 0xF0) == kControlChange && e.buf[1] == (unsigned char)c;
}

// Whether each of measures first..last of staff `staff` holds exactly one control change of c:
// writing c = v there changes values in place, no event comes or goes.
bool controller_held_once(Document* d, short c, short staff, short first, short last)
{
    for (short m = first; m <= last; m++) {
        // A staff shorter than the range ends the check without failing it, just as the write loop
        // stops there.
        const CMeasure* M = staff_measure(d, staff, m);
        if (!M) break;
        const Piste* t = d->piste[staff];
        short held = 0;
        for (short k = M->first_event; k >= 1 && k < M->first_event + M->tot_event && k <= t->tot; k++)
            held += is_controller(t->event[k], c);
        if (held != 1) return false;
    }
    return true;
}

}  // namespace

short mixer_controller(short entry)
{
    static constexpr short kControllers[] = {7, 10, 91, 93};
    // An entry outside 1..4 falls back to controller 7, the volume.
    return entry >= 1 && entry <= 4 ? kControllers[entry - 1] : kControllers[0];
}

short controller_in_measure(Document* d, short staff, short measure, short c)
{
    CMeasure* m = staff_measure(d, staff, measure);
    if (!m) return -1;
    Piste* t = d->piste[staff];
    // The range is bounded by the measure's count and by the track's total; a first_event of 0
    // means the loop does not run.
    for (short k = m->first_event; k >= 1 && k < m->first_event + m->tot_event && k <= t->tot; k++)
        if (is_controller(t->event[k], c)) return t->event[k].buf[2];
    return -1;
}

short change_controller_accomp(Document* d, short c, short v, short staff, short first, short last)
{
    if (!staff_measure(d, staff, 1)) return 0;
    calculer_mesures_start(d);
    first = std::max<short>(first, 1);
    last = std::min(last, first_staff_measures(d));
    // A slider moved while the band plays: the play-along's player reads this track. Values
    // written in place leave it its place and the notes it sounds; events that come or go (a
    // track that grows moves) have it start again from the tracks as they then stand.
    maj_rel_piste_mesures(staff);
    // Declared at function level so that whichever one is built lasts until the return and spans
    // the writes below.
    std::optional<TrackPlayerHold> hold;
    std::optional<TrackPlayerPause> pause;
    if (controller_held_once(d, c, staff, first, last))
        hold.emplace();
    else
        pause.emplace();
    short written = 0;
    for (short m = first; m <= last; m++) {
        CMeasure* M = staff_measure(d, staff, m);
        if (!M) break;
        maj_rel_piste_mesures(staff);
        // Fetched again for each measure, because an insertion may have replaced the track
        // pointer.
        Piste* t = d->piste[staff];
        bool found = false;
        for (short k = M->first_event; k >= 1 && k < M->first_event + M->tot_event && k <= t->tot;) {
            if (!is_controller(t->event[k], c)) {
                k++;
                continue;
            }
            // The first match takes the new value and later matches are removed, which leaves one.
            if (!found) {
                t->event[k].buf[2] = (unsigned char)v;
                found = true;
                k++;
                continue;
            }
            // Events count from 1, so tot - k of them follow k: with tot 10 and k 7, three move
            // down. k stays put because the next event now stands there, and both totals shrink to
            // keep the loop's bounds right.
            std::memmove(&t->event[k], &t->event[k + 1], sizeof(MidiEvent) * (size_t)(t->tot - k));
            t->tot--;
            M->tot_event--;
        }
        if (!found) {
            // canal counts from 1 while the status byte counts from 0: canal 10 gives 0xB9.
            const short channel = (short)std::clamp<short>((short)(d->ins[staff].canal - 1), 0, 15);
            char bytes[4] = {(char)(kControlChange + channel), (char)c, (char)v, (char)kUnused};
            if (Piste* moved = inserer_dans_piste(M->start, 3, bytes, t)) d->piste[staff] = moved;
        }
        // Removals and insertions shift the events of later measures, so their ranges must be
        // renewed before the next one is read.
        maj_rel_piste_mesures(staff);
        written++;
    }
    return written;
}

void RulerSelection::press(short m, bool shift, bool double_click, short measures)
{
    if (double_click) {
        first = 1;
        last = measures;
        anchor = 1;
        return;
    }
    // With 5..10 selected, Shift on 7 gives 5..7 anchored at 5, and Shift on 2 gives 2..10
    // anchored at 10.
    if (shift && m > first) {
        anchor = first;
        last = m;
    } else if (shift && m < last) {
        anchor = last;
        first = m;
    } else {
        first = last = anchor = m;
    }
}

void RulerSelection::drag(short m)
{
    if (m > anchor && m != last) last = m;
    if (m <= anchor && m != first) first = m;
}

std::string drum_name(short note)
{
    Synthe* s = get_synthe(kBuiltInSynthesizer);
    // Without the synthesizer the loop is skipped and the name is empty; with duplicate notes the
    // first entry wins.
    for (short i = 1; s && i <= s->tot_percu; i++)
        if (s->percu[i].note == note) return s->percu[i].nom;
    return "";
}

short drum_level(Document* d, short note)
{
    if (!d || d->tot_ins < kDrumInstrument || note < 0 || note > 127) return -1;
    return d->ins[kDrumInstrument].map[note];
}

bool set_drum_level(Document* d, short note, short value)
{
    if (!d || d->tot_ins < kDrumInstrument || note < 0 || note > 127) return false;
    // The map holds bytes, so the value is clamped before the cast; 300 is stored as 255 instead
    // of wrapping to 44.
    d->ins[kDrumInstrument].map[note] = (unsigned char)std::clamp<short>(value, 0, 255);
    return true;
}
