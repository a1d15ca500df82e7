#pragma once
// The room of a clef put inside a measure: how far right of its x a note or a rest reaches
// (head, stem and flag, dots, ledger line; a rest's glyph, ledger and dots), the width of the
// clef, and the gap kept on each side of it. In units at full staff size, from the widths of
// the music font's glyphs.

class CClef;
class CNote;
class CRest;
class CUserPanel;

// The glyph widths the room is measured with, in units at full size; the values given are
// those used without a loaded music font.
struct GlyphWidths {
    short head[4] = {8, 8, 11, 13};  // black, half, whole and breve heads
    short flag = 6;  // the flag of a stem-up note
    short dot = 3;
    short rest[9] = {9, 9, 9, 8, 7, 8, 9, 10, 11};  // by value code, breve to 256th
    short clef[5] = {0, 16, 17, 17, 12};  // by symbol: 1 G, 2 F, 3 C, 4 neutral
};

// The widths of the loaded music font (those above without one), measured on `panel`, or on a
// panel of no window when it is null.
GlyphWidths glyph_widths(CUserPanel* panel);

// The music-font symbol (1 to 4) that draws clef kind `id` (1 to 9); 0 for another id.
short clef_symbol(short id);

// How far right of its x a note reaches: its head, a stem-up note's stem and flag (when it has
// no beam), its dots and its ledger lines.
short note_reach(const CNote& n, const GlyphWidths& w);
// How far right of its x a rest reaches: its glyph, the ledger of a long rest, its dots.
short rest_reach(const CRest& r, const GlyphWidths& w);
// The drawn width of a clef (three quarters of it for a reduced clef).
short clef_width(const CClef& c, const GlyphWidths& w);
// The gap kept between a clef inside a measure and its neighbours, from the document's clef
// spacing in percent (50 by default): never less than 1.
short clef_gap(short justi_clef);
