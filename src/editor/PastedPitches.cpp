#include "editor/PastedPitches.h"

#include <unordered_map>
#include <vector>

#include "layout/MidiConversion.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/MeasureFlags.h"
#include "score/MusicGlobals.h"

namespace {

constexpr short kNatural = 3;  // `CNote::alt` of a natural; the others are its offset in semitones
constexpr short kFurthest = 2;  // a double sharp or a double flat
constexpr short kTieContinued = 0x0A;  // a note's flags: the end of a tie, found

std::vector<CNote*> notes_of(CMeasure* m)
{
    std::vector<CNote*> notes;
    for (short i = 1; i <= m->total(); i++)
        if (CNote* n = m->get_note_item(i)) notes.push_back(n);
    return notes;
}

// The measure's MIDI values made again from its notation.
void convert_again(CMeasure* m, short column, short staff)
{
    m->change_mes_flags(0, measure_flag::MidiCurrent);
    conversion_graphique_midi(column, staff, 1);
}

}  // namespace

short accidental_for_pitch(short wanted, short natural)
{
    const int offset = wanted - natural;
    if (offset < -kFurthest || offset > kFurthest) return 0;
    return (short)(kNatural + offset);
}

short keep_copied_pitches(short column, short staff, CMeasure* copied)
{
    CMeasure* m = doc ? mesure_maitre(doc, column, staff) : nullptr;
    if (!m || !copied || !(copied->flags & measure_flag::MidiCurrent)) return 0;
    // The pasted notes stand in the copied ones' order until the measure is converted, which may
    // order them otherwise: each is paired with its copy's pitch first.
    const std::vector<CNote*> copies = notes_of(copied), pasted = notes_of(m);
    if (copies.size() != pasted.size()) return 0;
    std::unordered_map<const CNote*, short> wanted;
    for (size_t k = 0; k < pasted.size(); k++) wanted.emplace(pasted[k], copies[k]->pitch);
    hauteurs_changees(column, staff);
    // An accidental holds for the notes after it on its line: the notes are set right one at a
    // time, in the order the measure reads them.
    short given = 0;
    for (CNote* n : notes_of(m)) {
        const auto found = wanted.find(n);
        if (found == wanted.end()) continue;
        const short pitch = found->second;
        if (n->pitch == pitch || (n->flags & kTieContinued) == kTieContinued) continue;
        const short written = n->alt;
        n->alt = kNatural;
        convert_again(m, column, staff);
        const short alt = accidental_for_pitch(pitch, n->pitch);
        n->alt = alt ? alt : written;
        convert_again(m, column, staff);
        if (alt) given++;
    }
    if (given) hauteurs_changees(column, staff);
    return given;
}
