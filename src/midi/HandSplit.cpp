#include "midi/HandSplit.h"

#include <algorithm>

#include "framework/CUndoManager.h"
#include "layout/StructureEditing.h"
#include "score/CKeySig.h"
#include "score/CMeasure.h"
#include "score/CTimeSig.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/MusicGlobals.h"
#include "score/Piste.h"
#include "score/ScoreItems.h"

namespace {

constexpr short kTrebleClef = 1;
constexpr short kBassClef = 2;
constexpr short kBrace = 1;  // the kind of bracket that joins the staves of one keyboard

bool channel_message(const MidiEvent& e)
{
    return e.buf[0] >= 0x80;
}
bool note_on(const MidiEvent& e)
{
    return channel_message(e) && (e.buf[0] & 0xF0) == 0x90 && e.buf[2] != 0;
}
bool note_off(const MidiEvent& e)
{
    return channel_message(e) && ((e.buf[0] & 0xF0) == 0x80 || ((e.buf[0] & 0xF0) == 0x90 && e.buf[2] == 0));
}

bool signature_or_clef(CMeasure* m, short i)
{
    return m->get_clef_item(i) || m->get_timesig_item(i) || m->get_keysig_item(i);
}

// The measure below takes the clef and signatures of the measure above, in their order; a
// clef becomes `clef`.
void copy_signatures(CMeasure* above, CMeasure* below, short clef)
{
    for (short i = below->total(); i >= 1; i--)
        if (signature_or_clef(below, i)) {
            delete below->get_item(i);
            below->remove(i);
        }
    short place = 1;
    for (short i = 1; i <= above->total(); i++) {
        if (!signature_or_clef(above, i)) continue;
        CDataObject* copy = above->get_item(i)->duplicate();
        if (!copy) continue;
        if (CClef* c = dynamic_cast<CClef*>(copy)) c->id = clef;
        below->insert(copy, place++);
    }
}

// Measure 1 of a staff reads in `clef`: its clef items take it, or one is put first.
void set_first_clef(CMeasure* m, short clef)
{
    bool found = false;
    for (short i = 1; i <= m->total(); i++)
        if (CClef* c = m->get_clef_item(i)) {
            c->id = clef;
            found = true;
        }
    if (found) return;
    CClef* c = new CClef;
    c->id = clef;
    m->insert(c, 1);  // before the signatures, where a clef stands
}

}  // namespace

std::vector<HandNote> notes_of_track(const Piste* t)
{
    std::vector<HandNote> notes;
    if (!t) return notes;
    // The notes still sounding of each channel and pitch, earliest first.
    std::vector<std::vector<size_t>> sounding(16 * 128);
    std::vector<size_t> first(16 * 128, 0);
    std::vector<bool> ended;
    for (short k = 1; k <= t->tot; k++) {
        const MidiEvent& e = t->event[k];
        const bool on = note_on(e), off = note_off(e);
        if (!on && !off) continue;
        const size_t key = (size_t)(e.buf[0] & 0x0F) * 128 + (e.buf[1] & 0x7F);
        std::vector<size_t>& held = sounding[key];
        if (on) {
            held.push_back(notes.size());
            notes.push_back({(short)(e.buf[1] & 0x7F), e.time, e.time});
            ended.push_back(false);
        } else if (first[key] < held.size()) {
            const size_t n = held[first[key]++];
            notes[n].end = e.time;
            ended[n] = true;
        }
    }
    std::vector<HandNote> paired;
    for (size_t n = 0; n < notes.size(); n++)
        if (ended[n]) paired.push_back(notes[n]);
    return paired;
}

bool spans_both_hands(const std::vector<HandNote>& notes, short split)
{
    if (notes.empty()) return false;
    short lowest = 127, highest = 0;
    std::vector<HandNote> upper, lower;
    for (const HandNote& n : notes) {
        lowest = std::min(lowest, n.pitch);
        highest = std::max(highest, n.pitch);
        (n.pitch < split ? lower : upper).push_back(n);
    }
    if (lowest >= TREBLE_LOWEST_PITCH || highest <= BASS_HIGHEST_PITCH || lower.empty() || upper.empty()) return false;
    // The upper notes by start, with the latest end among those that start so far: a lower note
    // sounds with an upper one when one that starts before it ends, ends after it starts.
    std::sort(upper.begin(), upper.end(), [](const HandNote& a, const HandNote& b) { return a.start < b.start; });
    std::vector<int32_t> latest_end(upper.size());
    int32_t latest = INT32_MIN;
    for (size_t i = 0; i < upper.size(); i++) latest_end[i] = latest = std::max(latest, upper[i].end);
    size_t together = 0;
    for (const HandNote& n : lower) {
        const auto after = std::lower_bound(upper.begin(), upper.end(), n.end,
                                            [](const HandNote& u, int32_t end) { return u.start < end; });
        const size_t starting = (size_t)(after - upper.begin());
        if (starting && latest_end[starting - 1] > n.start) together++;
    }
    return together * 4 >= lower.size();
}

short add_left_hand_staff(Document* d, short p)
{
    if (!d || d != doc || !d->sys || !d->sys[1] || p < 1 || p > d->sys[1]->tot_por || p > d->tot_piste) return 0;
    Portee* staff = d->por[d->sys[1]->por[p]];
    if (!staff || staff->tot_mes < 1) return 0;
    const short staves = d->sys[1]->tot_por;
    // Part of making the score, not an edit the user could take back: one staff after staff p.
    Sub_document& extract = d->sub_doc[d->cur_sub_doc];
    CUndoManager* undo = extract.undo;
    extract.undo = nullptr;
    ajouter_effacer_mesures(staff->mes[1], 1.0f, 1.0f, nullptr, 0, 0, 1, 1);
    d->sub_doc[d->cur_sub_doc].undo = undo;
    if (d->sys[1]->tot_por != staves + 1 || d->tot_piste < p + 1) return 0;

    const short q = (short)(p + 1);
    Ins hand = d->ins[p];
    hand.buf_msg = nullptr;  // the message list stays with its owner
    hand.tot_msg = 0;
    hand.dx = d->ins[q].dx;
    hand.dy = d->ins[q].dy;
    hand.accol_type = hand.accol_tot = 0;
    d->ins[q] = hand;
    d->ins[p].accol_type = kBrace;
    d->ins[p].accol_tot = 2;

    const short columns = staff->tot_mes;
    for (short c = 1; c <= columns; c++) {
        CMeasure* above = mesure_maitre(d, c, p);
        CMeasure* below = mesure_maitre(d, c, q);
        if (above && below) copy_signatures(above, below, kBassClef);
    }
    if (CMeasure* first = mesure_maitre(d, 1, p)) set_first_clef(first, kTrebleClef);
    if (CMeasure* first = mesure_maitre(d, 1, q)) set_first_clef(first, kBassClef);
    return 1;
}
