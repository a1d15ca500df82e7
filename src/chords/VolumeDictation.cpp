/*
 * Writes a loudness curve into the melody track and its score notes, and separately thins out
 * repeated volume events. The dictation runs in a fixed order: the samples are sorted, the span's
 * old volume events go, the new ones are inserted, and only then are they read back to set the
 * note-on velocities. The score's notes take their values from the samples directly. Track events
 * are numbered from 1.
 */
#include "chords/VolumeDictation.h"

#include <algorithm>
#include <cstring>

#include "score/CMeasure.h"
#include "score/CNote.h"
#include "score/Document.h"
#include "score/Piste.h"

namespace {

constexpr unsigned char kControlChangeStatus = 0xB0;
constexpr unsigned char kVolume = 7;
constexpr short kMelodyTrack = 1;
constexpr short kNotRecorded = 32000;

bool is_volume(const MidiEvent& e)
{
    return (e.buf[0] & 0xF0) == kControlChangeStatus && e.buf[1] == kVolume;
}
// The whole status byte is compared, so only channel 1 matches, whereas is_volume masks the
// channel out and accepts all sixteen.
bool is_melody_volume(const MidiEvent& e)
{
    return e.buf[0] == kControlChangeStatus && e.buf[1] == kVolume;
}

void erase_event(Piste* t, short k)
{
    std::memmove(&t->event[k], &t->event[k + 1], sizeof(MidiEvent) * (size_t)(t->tot - k));
    t->tot--;
}

}  // namespace

VolumeSamples in_time_order(const VolumeSamples& taken)
{
    const size_t n = std::min(taken.unit.size(), taken.vol.size());
    std::vector<size_t> order(n);
    for (size_t j = 0; j < n; j++) order[j] = j;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return taken.unit[a] < taken.unit[b]; });
    VolumeSamples sorted;
    for (size_t j : order) {
        sorted.unit.push_back(taken.unit[j]);
        sorted.vol.push_back(taken.vol[j]);
    }
    return sorted;
}

short apply_volume_dictation(Document* d, const VolumeSamples& taken)
{
    // A finger that slid back touched the same span as one that slid forward.
    const VolumeSamples s = in_time_order(taken);
    const size_t n = s.unit.size();
    if (!d || n < 2 || d->tot_piste < kMelodyTrack || !d->piste || !d->piste[kMelodyTrack]) return 0;
    const int32_t t1 = s.unit.front(), t2 = s.unit[n - 1];
    Piste* t = d->piste[kMelodyTrack];
    const bool keep_next = t->next >= 1 && t->next <= t->tot;
    const int32_t next_time = keep_next ? t->event[t->next].time : 0;

    // Going backwards, an erase only moves events that were already tested.
    for (short k = t->tot; k >= 1; k--)
        if (is_melody_volume(t->event[k]) && t->event[k].time >= t1 && t->event[k].time <= t2) erase_event(t, k);
    short last = -1;
    for (size_t j = 0; j < n; j++) {
        // The first sample is written whatever its value; after it only changes are, so 64, 64, 70
        // gives two events.
        if (j > 0 && s.vol[j] == last) continue;
        last = s.vol[j];
        char bytes[4] = {(char)kControlChangeStatus, (char)kVolume, (char)std::clamp<short>(last, 0, 127), (char)0xFF};
        // The insertion returns the track to use from then on, so the result replaces t each time
        // and is stored in the document after the loop.
        t = inserer_dans_piste(s.unit[j], 3, bytes, t);
    }
    d->piste[kMelodyTrack] = t;

    short in_force = -1;
    for (short k = 1; k <= t->tot && t->event[k].time <= t2; k++) {
        MidiEvent& e = t->event[k];
        if (e.time < t1) continue;
        // A volume of 0 leaves velocities alone, because a note-on of velocity 0 would end a note.
        if (is_melody_volume(e))
            in_force = e.buf[2];
        else if (is_note_on(&e, -1) && in_force > 0)
            e.buf[2] = (unsigned char)in_force;
    }

    if (d->tot_sys >= 1 && d->sys[1] && d->sys[1]->tot_por >= 1) {
        const Portee* staff = d->por[d->sys[1]->por[1]];
        for (short c = 1; staff && c <= staff->tot_mes; c++) {
            CMeasure* m = d->mes[staff->mes[c]];
            if (!m || m->start_time + m->length < t1) continue;
            if (m->start_time > t2) break;
            for (short i = 1; i <= m->total(); i++) {
                CNote* note = m->get_note_item(i);
                if (!note) continue;
                const int32_t at = (note->rec_start == kNotRecorded ? note->start : note->rec_start) + m->start_time;
                if (at < t1 || at > t2) continue;
                // Since at is no later than t2, a sample is always found. With 70 at tick 240 and
                // 90 at 480, a note at 250 takes 90, while its note-on in the track took 70.
                for (size_t j = 0; j < n; j++)
                    if (s.unit[j] >= at) {
                        note->velocity = note->rec_vel = s.vol[j];
                        break;
                    }
                d->modif = 1;
            }
        }
    }
    maj_rel_piste_mesures(kMelodyTrack);
    if (keep_next) {
        // Erasing and inserting shift the indices, so the position is found again by time: the
        // first event at or after the saved one, or tot + 1 when none is left.
        short k = 1;
        while (k <= t->tot && t->event[k].time < next_time) k++;
        t->next = k;
    }
    return 1;
}

int32_t optimise_volume(Document* d)
{
    int32_t removed = 0;
    if (!d || !d->piste) return 0;
    for (short i = 1; i <= d->tot_piste && i <= d->tot_ins; i++) {
        Piste* t = d->piste[i];
        if (!t || !(d->ins[i].in_roll & 1)) continue;
        short held = -1;
        for (short k = 1; k <= t->tot;) {
            const MidiEvent& e = t->event[k];
            if (!is_volume(e)) {
                k++;
                continue;
            }
            // After an erase k stays put, because the following event has moved into its place.
            // Values 80, 80, 90, 80 become 80, 90, 80.
            if (held == e.buf[2]) {
                erase_event(t, k);
                removed++;
                continue;
            }
            held = e.buf[2];
            k++;
        }
        maj_rel_piste_mesures(i);
    }
    return removed;
}
