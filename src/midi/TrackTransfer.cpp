#include "midi/TrackTransfer.h"

#include "layout/MidiConversion.h"
#include "layout/UtilitairesPartition.h"
#include "layout/VoiceAssignment.h"
#include "midi/CMidi.h"
#include "midi/ScoreRender.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/MidiAutoConfig.h"
#include "score/MusicGlobals.h"
#include "score/Piste.h"

#include <bitset>
#include <cstring>
#include <vector>

namespace {

// The keys whose chain of tied notes the track already plays, from the chain's first note on.
using PlayedChains = std::bitset<128>;

// How much of a note of `key` that starts at `time` the track holds already: a track made from
// the notation ("Régénérer les pistes", the play-along's soloist) holds the notation's notes,
// which must not be written into it a second time (a transcription would write each twice). A
// track that filled up while it was made may hold the start of a note whose end found no room:
// only its end is missing.
enum class InTrack { absent, started, played };
InTrack held_already(Piste* t, int32_t time, unsigned char key)
{
    short lo = 1, hi = (short)(t->tot + 1);
    while (lo < hi) {
        const short mid = (short)((lo + hi) / 2);
        if (t->event[mid].time < time)
            lo = (short)(mid + 1);
        else
            hi = mid;
    }
    for (short i = lo; i <= t->tot && t->event[i].time == time; i++) {
        if (!is_note_on(&t->event[i], key)) continue;
        for (short j = (short)(i + 1); j <= t->tot; j++)
            if (is_note_off(&t->event[j], key)) return InTrack::played;
        return InTrack::started;
    }
    return InTrack::absent;
}

// What column m of staff p gives its track from tick `offset`, the start of the column, its notes
// brought up to date first; with `skip_played`, leaving out the notes that the track already
// plays, and with them the rest of their chains of ties (`played`, by key, carried from column to
// column). With `write` the events are written, else only counted.
ColumnTransfer transfer_from(short m, short p, int32_t offset, bool skip_played, bool write, PlayedChains& played)
{
    ColumnTransfer given;
    Document* d = doc;
    CMeasure* measure = mesure_maitre(d, m, p);
    if (!measure) return given;
    assigner_voix_mesure(m, p);
    conversion_graphique_midi(m, p, 1);
    verifier_tenues_notes(m, p);
    for (short i = 1; i <= measure->total(); i++) {
        CNote* n = measure->get_note_item(i);
        if (!n) continue;
        const unsigned char key = percussion_key(d, p, n->pitch);
        int32_t on = (n->rec_start != 32000 ? n->rec_start : n->start) + offset;
        int32_t off = on + (n->rec_length != 32000 ? n->rec_length : n->length);
        unsigned char velocity = (unsigned char)(n->velocity < 0 ? 0 : n->velocity > 127 ? 127 : n->velocity);
        const bool tied_in = (n->flags & 0x0A) == 0x0A, tied_on = (n->flags & 0x05) == 0x05;
        if (tied_on) given.ties_on = true;
        const InTrack held = !skip_played ? InTrack::absent
            : tied_in                     ? (played.test(key) ? InTrack::played : InTrack::absent)
                                          : held_already(d->piste[p], on, key);
        if (held == InTrack::played) {
            played.set(key, tied_on);
            continue;
        }
        if (!tied_in && held == InTrack::absent) {
            given.events++;
            char bytes[3] = {(char)0x90, (char)key, (char)velocity};
            if (write) d->piste[p] = inserer_dans_piste(on, 3, bytes, d->piste[p]);
        }
        if (!tied_on) {
            given.events++;
            char bytes[3] = {(char)0x80, (char)key, (char)velocity};
            if (write) d->piste[p] = inserer_dans_piste(off, 3, bytes, d->piste[p]);
        }
    }
    return given;
}

bool transferable(short p)
{
    return doc && p >= 1 && p <= doc->tot_piste && doc->piste[p];
}

}  // namespace

void transfert_mesure_piste(short m, short p)
{
    transfert_mesures_piste(m, m, p);
}

namespace {

// Columns first..last of staff p into its track (or, without `write`, what they would give it);
// for a transcription (`transcribing`), only the columns that hold something and only the notes
// the track does not play already. What each column gives, up to the first whose events no longer
// fit in `room` together with those before it.
std::vector<ColumnTransfer> transfer_columns(short first, short last, short p, bool transcribing, bool write,
                                             int room = PISTE_MAX_EVENTS)
{
    std::vector<ColumnTransfer> given;
    if (!transferable(p)) return given;
    int32_t offset = 0;
    int used = 0;
    PlayedChains played;
    const Portee* staff = portee_maitre(doc, p);
    for (short c = 1; c < first; c++)
        if (CMeasure* before = mesure_de_portee(doc, staff, c)) offset += before->length;
    for (short m = first; m <= last && transferable(p) && used <= room; m++) {
        CMeasure* measure = mesure_de_portee(doc, staff, m);
        ColumnTransfer column;
        if (!(transcribing && nothing_to_transfer(measure))) {
            column = transfer_from(m, p, offset, transcribing, write, played);
            staff = portee_maitre(doc, p);
        }
        given.push_back(column);
        used += column.events;
        // Read after the column's transfer: a measure of free length takes its length then.
        if (CMeasure* done = mesure_de_portee(doc, staff, m)) offset += done->length;
    }
    return given;
}

}  // namespace

void transfert_mesures_piste(short first, short last, short p)
{
    transfer_columns(first, last, p, false, true);
}

bool nothing_to_transfer(CMeasure* m)
{
    return m && m->total() == 0 && !(m->meas & 0x1000);
}

void transfert_avant_transcription(short first, short last, short p)
{
    transfer_columns(first, last, p, true, true);
}

std::vector<ColumnTransfer> transfers_ahead(short first, short last, short p, int room)
{
    return transfer_columns(first, last, p, true, false, room);
}

short transcription_batch_end(const std::vector<ColumnTransfer>& columns, short first, short last, int room)
{
    short end = (short)(first - 1);
    int used = 0;
    for (size_t i = 0; i < columns.size() && first + (int)i <= last; i++) {
        used += columns[i].events;
        if (used > room) break;
        const short column = (short)(first + (int)i);
        if (!columns[i].ties_on || column == last) end = column;
    }
    return end;
}

namespace {

constexpr unsigned char kLyricEvent = 2;
constexpr short kLyricSlotSize = 12;

// The text of a syllable event of the open document, or null when it is not one.
const char* syllable_of(const MidiEvent& e)
{
    if (e.buf[3] == 0xFF || e.buf[0] != kLyricEvent || !doc || !doc->tab_lyric) return nullptr;
    const short slot = (short)(e.buf[1] | (e.buf[2] << 8));
    if (slot < 1 || slot > doc->tot_lyric) return nullptr;
    return doc->tab_lyric + kLyricSlotSize * slot;
}

bool same_event(const MidiEvent& a, const MidiEvent& b)
{
    if (a.time != b.time) return false;
    if (std::memcmp(a.buf, b.buf, sizeof a.buf) == 0) return true;
    const char* x = syllable_of(a);
    const char* y = syllable_of(b);
    return x && y && std::strncmp(x, y, kLyricSlotSize) == 0;
}

}  // namespace

Piste* add_missing_events(Piste* into, const Piste* from)
{
    if (!into || !from) return into;
    // Which events of the track already stand for an event of `from`; decided before anything is
    // inserted, since an insertion moves the events after it.
    std::vector<bool> taken((size_t)into->tot + 1, false);
    std::vector<MidiEvent> missing;
    short first = 1;  // the track's first event at or after the tick of the event looked for
    for (short i = 1; i <= from->tot; i++) {
        const MidiEvent& e = from->event[i];
        while (first <= into->tot && into->event[first].time < e.time) first++;
        bool found = false;
        for (short j = first; j <= into->tot && into->event[j].time == e.time && !found; j++)
            if (!taken[(size_t)j] && same_event(into->event[j], e)) taken[(size_t)j] = found = true;
        if (!found) missing.push_back(e);
    }
    for (MidiEvent& e : missing) into = inserer_dans_piste(e.time, 4, reinterpret_cast<char*>(e.buf), into);
    return into;
}

bool played_from_notation(short p)
{
    return doc && p >= 1 && p <= doc->tot_ins && p <= doc->tot_piste && (doc->ins[p].in_roll & 1) != 0;
}

void track_from_notation(short p, short last)
{
    if (!doc || p < 1 || p > doc->tot_piste || !doc->piste[p]) return;
    Piste* t = doc->piste[p];
    short kept = 0;
    for (short i = 1; i <= t->tot; i++)
        if (plays_beside_notation(t->event[i]) || (is_tempo_event(t->event[i]) && !is_tempo_from_notation(t->event[i])))
            t->event[++kept] = t->event[i];
    t->tot = kept;
    maj_rel_piste_mesures(p);
    midi_auto_config();
    CScoreRender render;
    render.reset_effets();
    doc->piste[p] = render.jouer_mesures(1, last, 0, 0, p, doc->piste[p], 1);
    maj_rel_piste_mesures(p);
}
