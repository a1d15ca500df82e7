#pragma once
// What stands beside the measures of a laid-out system, drawn alike on the screen and on paper:
// the measure numbers, the instruments' names and the brackets and braces that group staves.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

class CMeasure;
class CUserPanel;

// Whether master staff r is shown in the system whose staff table is `table` (staves 1..n).
bool montree(short r, const short* table, short n);
// The instrument whose numbering staff p of a system (showing master staff q) follows: q when it
// numbers its measures, else, on the system's first staff, instrument 1 when it does; 0 none.
short instrument_numerotant(short p, short q);
// Whether measure m, the t-th of its staff line, carries a number under instrument v's
// numbering: a numbering above 0 (1, 2, ...) numbers every measure, one below 0 only the first
// measure of each line, 0 none; a measure numbered 0 carries none.
bool porte_numero(short v, short t, const CMeasure* m);
// The number of measure m (the t-th of staff p of its system, showing master staff q), by the
// numbering of q or, on the system's first staff, of instrument 1; nothing when neither numbers.
// One rule for the screen, for paper and for the measure tool that drags the numbers. `mode` is
// a text drawing mode (0 normal, 1 in the background colour, 2 inverted).
// `above` is the measure of the staff above in the same column (null for a system's top staff):
// the number keeps clear of what it draws (see place_measure_number).
void dessiner_numero_mesure(CUserPanel* up, CMeasure* m, short p, short q, short t, float sx, float sy, int32_t colour,
                            short mode = 0, CMeasure* above = nullptr);

// How far from the place its instrument's offsets give (instrument v's numbering, staff scale
// ss) the number of measure m, the t-th of its line, is drawn to stand clear (see
// dessiner_numero_mesure): what a press on the number is measured against.
void decalage_numero(CUserPanel* up, CMeasure* m, short v, short t, float sx, float sy, float ss, CMeasure* above,
                     short* dx, short* dy);
// Measure t of the staff above staff p of laid-out system s, the nearest that stands higher (a
// staff laid on another one shares its room): null on the system's top staff.
CMeasure* mesure_au_dessus(short s, short p, short t);

// Whether the staff at `index` (from 0) of a system writes its instrument's name, the first
// measures of the system's staves standing at the heights `tops`, one a staff in order: not when
// an earlier staff stands at its height (staves laid on one another, as the band's staves lie on
// the melody's in the linear strip), since the names would be written over one another.
bool nom_au_clair(const std::vector<short>& tops, size_t index);
// The same for staff p (from 1) of laid-out system s.
bool nom_au_clair(short s, short p);
// What stands around a measure number, in device units (y downwards): the place its
// instrument's offsets give (x, baseline), its width and ascent; the clef opening the line under
// it, across from `clef_left` to `clef_right`, and its top (INT32_MAX none); the lowest ink of
// the staff above over the number's reach (INT32_MIN none); where the staff's lines begin, and
// whether the bar line there comes down from the staff above; the gap to keep.
struct MeasureNumberRoom {
    int32_t x = 0, baseline = 0, width = 0, ascent = 0;
    int32_t clef_left = 0, clef_right = 0, clef_top = INT32_MAX;
    int32_t above_bottom = INT32_MIN;
    int32_t staff_left = 0;
    bool line_through = false;
    int32_t gap = 0;
};
struct MeasureNumberPlace {
    int32_t x, baseline;
};
// A number stands where its offsets put it, moved right of a bar line coming down through it
// and raised to clear the clef under it; when the staff above leaves no room for it there, it
// stands at its offsets' height in front of the system, where neither staff draws.
MeasureNumberPlace place_measure_number(const MeasureNumberRoom& room);
// How far the glyph of clef `id` (1 to 9) reaches above its staff's top line, in score units at
// staff size 100 %; 0 for a clef within the lines.
short clef_rise(short id);
// How far it reaches below the staff's bottom line; 0 for a clef within the lines.
short clef_drop(short id);
// The name of master staff q beside its first measure m: the full name with `full`, else the
// abbreviation, placed by the document's `position_nom`.
void dessiner_nom_instrument(CUserPanel* up, CMeasure* m, short q, bool full, float sx, float sy, int32_t colour,
                             short mode = 0);
// The bracket or brace of master staff q (staff p of system s, first measure m), or of the group
// opened above it on staves this system does not show.
void dessiner_accolade(CUserPanel* up, short s, short p, short q, CMeasure* m, const short* table, float sx, float sy);
