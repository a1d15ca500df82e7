/*
 * Turns a list of chord names into one chord block a measure. progression_blocks plans over plain
 * data which measure, x and name each block gets; write_progression feeds it the openings read
 * from the document, then carries out the plan, setting the text block and the progression's chord
 * measure by measure.
 */
#include "chords/ProgressionWriting.h"

#include "score/CChord.h"
#include "score/CChordProgression.h"
#include "score/CMeasure.h"
#include "score/CTextBloc.h"
#include "score/Document.h"
#include "score/MeasureBlocks.h"

std::string shown_chord_name(std::string name)
{
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

std::vector<ProgressionBlock> progression_blocks(short first, const std::vector<std::string>& chords,
                                                 const std::vector<MeasureOpening>& openings)
{
    std::vector<ProgressionBlock> out;
    // Measures count from 1 and openings from 0: a first of 5 starts at entry 4, while 0 or a
    // negative first starts at entry 0, as 1 does.
    size_t at = first > 0 ? (size_t)first - 1 : 0;
    for (const std::string& name : chords) {
        if (at >= openings.size()) break;
        out.push_back({(short)(at + 1), first_beat_x(openings[at]), name});
        at++;
    }
    return out;
}

namespace {

// How each measure of the first staff of the master system opens, from measure 1 on; the
// list stops before the first measure missing.
std::vector<MeasureOpening> first_staff_openings(Document* d)
{
    std::vector<MeasureOpening> out;
    const Portee* staff = d->por[d->sys[1]->por[1]];
    const short measures = staff ? staff->tot_mes : 0;
    for (short m = 1; m <= measures; m++) {
        CMeasure* M = mesure_maitre(d, m, 1);
        if (!M) break;
        out.push_back(measure_opening(M));
    }
    return out;
}

}  // namespace

short write_progression(Document* d, short first, const std::vector<std::string>& chords)
{
    // first_staff_openings follows d->sys[1]->por[1] unchecked, so the system and its first staff
    // must be known to exist before it is called.
    if (!d || d->tot_sys < 1 || !d->sys[1] || d->sys[1]->tot_por < 1) return 0;
    const std::vector<ProgressionBlock> blocks = progression_blocks(first, chords, first_staff_openings(d));
    for (const ProgressionBlock& p : blocks) {
        CTextBloc* block = first_or_new_block(mesure_maitre(d, p.measure, 1), p.measure, kChordBlockColour);
        block->x = p.x;
        block->y = kChordBlockY;
        block->font.set_size(kChordBlockFontSize);
        block->text.set(p.name.c_str());
        CChord chord;
        // set_chord_name takes a writable pointer, hence the copy. An empty name leaves the chord
        // as constructed, and the measure still counts as written.
        std::string text = p.name;
        if (!text.empty()) chord.set_chord_name(&text[0]);
        if (d->sub_doc && d->sub_doc[1].chprog) d->sub_doc[1].chprog->set_chord(p.measure, 0, &chord);
    }
    return (short)blocks.size();
}
