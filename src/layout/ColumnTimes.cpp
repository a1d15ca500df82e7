/*
 * Shifts recorded events when measure lengths change: the column starts are summed from the
 * longest measures, each event moves by as much as the start of its column moved, and the changed
 * track is sorted and linked again. The caller has to take column_times before it alters any
 * length, because tracks_follow_columns computes only the later list itself. Nothing is written to
 * a track, or recorded for undo, unless at least one of its events moves.
 */
#include "layout/ColumnTimes.h"

#include <algorithm>

#include "framework/CUndoManager.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"  // doc
#include "score/Piste.h"

namespace {
constexpr short kUndoKindTrack = 6;  // an undo record of a whole track
}  // namespace

std::vector<int32_t> column_times(Document* d)
{
    std::vector<int32_t> times{0};
    if (!d || !d->sys || !d->sys[1]) return times;
    const short staves = d->sys[1]->tot_por;
    const Portee* first = portee_maitre(d, 1);
    const short columns = first ? first->tot_mes : (short)0;
    int32_t t = 0;
    for (short c = 1; c <= columns; c++) {
        int32_t longest = 0;
        for (short p = 1; p <= staves; p++)
            if (CMeasure* m = mesure_maitre(d, c, p)) longest = std::max<int32_t>(longest, m->length);
        // A column without a measure on any staff adds 0. Columns of 1920 and 1440 ticks give {0,
        // 1920, 3360}.
        t += longest;
        times.push_back(t);
    }
    return times;
}

int32_t time_in_columns(int32_t time, const std::vector<int32_t>& before, const std::vector<int32_t>& after)
{
    const size_t n = std::min(before.size(), after.size());
    if (n == 0 || time < before[0]) return time;
    // The last column start at or before the event; past the end, the end.
    size_t c = 0;
    while (c + 1 < n && before[c + 1] <= time) c++;
    // With before {0, 1920, 3840} and after {0, 1440, 2880}, time 2000 lies in the second column
    // and becomes 1520; 4000 is past the end and becomes 3040.
    return time + (after[c] - before[c]);
}

bool move_with_columns(MidiEvent* events, short count, const std::vector<int32_t>& before,
                       const std::vector<int32_t>& after)
{
    std::vector<int32_t> moved(count + 1);
    bool any = false;
    for (short i = 1; i <= count; i++) {
        moved[i] = time_in_columns(events[i].time, before, after);
        any = any || moved[i] != events[i].time;
    }
    if (!any) return false;
    // A note ends at the first end of its pitch on its channel after it.
    for (short i = 1; i <= count; i++) {
        if (!is_note_on(&events[i], -1)) continue;
        for (short j = (short)(i + 1); j <= count; j++) {
            if ((events[j].buf[0] & 0x0F) != (events[i].buf[0] & 0x0F) || !is_note_off(&events[j], events[i].buf[1]))
                continue;
            // With those same lists, a note from 1800 to 1930 would end at 1450, so its end is put
            // at 1800 + 130 = 1930. This needs the old times, which is why events are overwritten
            // only after the loop.
            if (moved[j] <= moved[i]) moved[j] = moved[i] + (events[j].time - events[i].time);
            break;
        }
    }
    for (short i = 1; i <= count; i++) events[i].time = moved[i];
    return true;
}

void tracks_follow_columns(const std::vector<int32_t>& before, CUndoManager* undo)
{
    if (!doc || !doc->sys || !doc->sys[1] || !doc->piste) return;
    const std::vector<int32_t> after = column_times(doc);
    if (after == before) return;
    const short staves = doc->sys[1]->tot_por;
    for (short j = 1; j <= staves && j <= doc->tot_piste; j++) {
        Piste* t = doc->piste[j];
        if (!t || t->tot < 1) continue;
        // The track as it was goes to the undo level before any event of it moves.
        std::vector<MidiEvent> copy(t->event + 1, t->event + 1 + t->tot);
        // An empty entry 0 makes the copy count from 1, as move_with_columns expects.
        copy.insert(copy.begin(), MidiEvent{});
        if (!move_with_columns(copy.data(), t->tot, before, after)) continue;
        if (undo) undo->add_obj(reinterpret_cast<void**>(&doc->piste[j]), kUndoKindTrack, 0, 0);
        // add_obj was given the address of this slot, so the pointer is read again before writing
        // through it.
        t = doc->piste[j];
        std::copy(copy.begin() + 1, copy.end(), t->event + 1);
        trier_piste(j);
        maj_rel_piste_mesures(j);
    }
}
