/*
 * Finds staves whose track begins the same notes as their notation and makes the notation alone
 * play them. Tests on the instrument, the track and the measures come first, as listing the
 * notation's notes means preparing each measure for playing. Both sides then become lists of tick
 * and key, compared after sorting. The notation is read through the global `doc`, which is
 * switched for the whole pass and then restored.
 */
#include "midi/RepeatedStaves.h"

#include <algorithm>

#include "layout/MidiConversion.h"
#include "layout/UtilitairesPartition.h"
#include "layout/VoiceAssignment.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "score/Piste.h"

namespace {

constexpr short kPlayedFromNotation = 0x0001;  // `in_roll`: the track is made from the notes
constexpr short kKeptInSystems = 0x0002;  // `in_roll`: the staff stays in every system
constexpr int32_t kStartedByStart = 0;  // `color` of a part that Start plays with the band
constexpr short kPercussionChannel = 10;

bool staff_shows_a_note(Document* d, short p)
{
    const Portee* staff = portee_maitre(d, p);
    for (short c = 1; staff && c <= staff->tot_mes; c++)
        if (CMeasure* m = mesure_de_portee(d, staff, c))
            for (short i = 1; i <= m->total(); i++)
                if (m->get_note_item(i)) return true;
    return false;
}

bool sounds_earlier(const SoundedNote& a, const SoundedNote& b)
{
    // The key settles equal ticks, so a chord stored in another order on each side still sorts
    // alike.
    return a.time != b.time ? a.time < b.time : a.key < b.key;
}

}  // namespace

std::vector<SoundedNote> notes_begun_by_track(const Piste* t)
{
    std::vector<SoundedNote> notes;
    for (short i = 1; t && i <= t->tot; i++)
        if (begins_note(t->event[i])) notes.push_back({t->event[i].time, t->event[i].buf[1]});
    return notes;
}

std::vector<SoundedNote> notes_begun_by_notation(short p)
{
    std::vector<SoundedNote> notes;
    const Portee* staff = portee_maitre(doc, p);
    const short columns = staff ? staff->tot_mes : (short)0;
    int32_t offset = 0;
    for (short c = 1; c <= columns; c++) {
        CMeasure* m = mesure_maitre(doc, c, p);
        if (!m) continue;
        assigner_voix_mesure(c, p);
        conversion_graphique_midi(c, p, 1);
        verifier_tenues_notes(c, p);
        for (short i = 1; i <= m->total(); i++) {
            const CNote* n = m->get_note_item(i);
            // Skipped only when bits 0x02 and 0x08 are both set; a note with just one of them
            // still begins a sound.
            if (!n || (n->flags & 0x0A) == 0x0A) continue;
            // A `rec_start` of 32000 means that none is set, and the written start serves instead.
            const int32_t start = n->rec_start != 32000 ? n->rec_start : n->start;
            // Starts count from their own measure: a note at 240 after measures totalling 1920
            // ticks is listed at 2160.
            notes.push_back({offset + start, (unsigned char)std::clamp<short>(n->pitch, 0, 127)});
        }
        // Read after the conversion: a measure of free length takes its length then.
        offset += m->length;
    }
    return notes;
}

bool track_repeats_notation(std::vector<SoundedNote> notation, std::vector<SoundedNote> track)
{
    // The sizes must agree before std::equal below, which takes no end for the second list and
    // would read past a shorter one.
    if (notation.empty() || notation.size() != track.size()) return false;
    std::sort(notation.begin(), notation.end(), sounds_earlier);
    std::sort(track.begin(), track.end(), sounds_earlier);
    return std::equal(notation.begin(), notation.end(), track.begin(),
                      [](const SoundedNote& a, const SoundedNote& b) { return a.time == b.time && a.key == b.key; });
}

bool sounds_track_and_notation(const Ins& ins)
{
    return !(ins.in_roll & kPlayedFromNotation) && !ins.percu && ins.canal != kPercussionChannel;
}

short play_repeated_staves_from_notation(Document* d)
{
    if (!d || !d->ins || !d->piste) return 0;
    Document* const before = doc;
    doc = d;
    short changed = 0;
    // Stops at the shorter of the two tables, since each staff needs both its instrument and its
    // track.
    const short staves = std::min(d->tot_ins, d->tot_piste);
    for (short p = 1; p <= staves; p++) {
        Ins& ins = d->ins[p];
        const Piste* t = d->piste[p];
        // Only a staff that both shows notes and has a track that plays some is read further.
        if (!sounds_track_and_notation(ins) || !track_begins_a_note(t) || !staff_shows_a_note(d, p)) continue;
        if (!track_repeats_notation(notes_begun_by_notation(p), notes_begun_by_track(t))) continue;
        // Sets the two bits and leaves the others as they were: 0x0004 becomes 0x0007.
        ins.in_roll = (short)(ins.in_roll | kPlayedFromNotation | kKeptInSystems);
        ins.color = kStartedByStart;
        const short columns = maj_rel_piste_mesures(p);
        if (columns >= 1) nettoyer_piste_notes(p, 1, columns);
        // Run again because the cleaning has changed the track since the first call, whose result
        // gave the last column to clean.
        maj_rel_piste_mesures(p);
        changed++;
    }
    doc = before;
    return changed;
}
