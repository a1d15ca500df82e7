/*
 * Turns the music font's glyph widths into the room a clef change needs inside a measure. The
 * glyph widths are read into one table, and the reach and width functions work from that table
 * alone, without touching the font again. The column spacing adds the furthest reach before the
 * clef, the clef's width and two gaps.
 */
#include "layout/ClefRoom.h"

#include <algorithm>

#include "framework/CUserPanel.h"
#include "score/CMeasure.h"
#include "score/CMusicalSymbolManager.h"

namespace {

constexpr short kDotGlyph = 10, kFirstHeadGlyph = 11, kStemUpFlagGlyph = 41, kFirstRestGlyph = 56;

// The head shape a note is drawn with (0 black, 1 half, 2 whole, 3 breve, more for the others).
short head_shape(const CNote& n)
{
    // A non-zero value in the low 15 bits is the shape plus one; zero leaves the shape to the
    // note's value.
    const short shape = (short)(n.head & 0x7FFF);
    if (shape != 0) return (short)(shape - 1);
    return n.rythm == 0 ? 3 : n.rythm == 1 ? 2 : n.rythm == 2 ? 1 : 0;
}

}  // namespace

GlyphWidths glyph_widths(CUserPanel* panel)
{
    GlyphWidths w;
    if (!msm || msm->total == 0) return w;
    CUserPanel scratch(nullptr);
    CUserPanel* p = panel ? panel : &scratch;
    // Head glyphs are two apart in the font: 11, 13, 15 and 17.
    for (short k = 0; k < 4; k++) w.head[k] = msm->width((short)(kFirstHeadGlyph + 2 * k), 1.0f, p);
    w.flag = msm->width(kStemUpFlagGlyph, 1.0f, p);
    w.dot = msm->width(kDotGlyph, 1.0f, p);
    for (short r = 0; r <= 8; r++) w.rest[r] = msm->width((short)(kFirstRestGlyph + r), 1.0f, p);
    for (short s = 1; s <= 4; s++) w.clef[s] = msm->width(s, 1.0f, p);
    return w;
}

short clef_symbol(short id)
{
    // Slot 0 stands for no symbol, and its width stays 0, so an unknown clef id takes no width.
    static const short symbol[10] = {0, 1, 2, 2, 3, 3, 3, 3, 1, 4};
    return id >= 1 && id <= 9 ? symbol[id] : 0;
}

short note_reach(const CNote& n, const GlyphWidths& w)
{
    const short shape = head_shape(n);
    // Shapes beyond the four measured ones count as a black head.
    const short head = shape < 4 ? w.head[shape] : w.head[0];
    short reach = head;
    const bool up = n.dir == 0, stem = n.rythm >= 2 && n.rythm <= 8;
    if (up && stem) {
        reach = (short)(head + 1);
        // In a chord, a note whose height is 0 adds no flag.
        const bool flags = n.rythm >= 4 && n.gid == 0 && !(n.cid != 0 && n.height == 0);
        if (flags) reach = (short)(head + 1 + w.flag);
    }
    // The furthest part wins, not the sum: with the default widths a black head with a flag
    // reaches 8 + 1 + 6 = 15, one dot at dpx 0 only 13, two dots 17.
    if (n.point > 0) reach = std::max(reach, (short)(head + n.dpx + 2 + 4 * (n.point - 1) + w.dot));
    if (n.bar_type >= 1 && n.bar_type <= 4) reach = std::max(reach, (short)(head + 3));
    return reach;
}

short rest_reach(const CRest& r, const GlyphWidths& w)
{
    // The clamp keeps the index inside the nine rest widths.
    const short value = std::clamp<short>(r.rythm, 0, 8);
    short reach = w.rest[value];
    if (value == 0) reach = (short)(reach + 3);
    if (value == 1 || value == 2) reach = std::max<short>(reach, 11);
    const short ddx = value >= 5 ? 2 : 1;
    if (r.point > 0) reach = std::max(reach, (short)(ddx + 9 + r.dpx + 4 * (r.point - 1) + w.dot));
    return reach;
}

short clef_width(const CClef& c, const GlyphWidths& w)
{
    const short full = w.clef[clef_symbol(c.id)];
    // Adding 3 rounds the three quarters up: 17 gives 13.
    return c.red ? (short)((full * 3 + 3) / 4) : full;
}

short clef_gap(short justi_clef)
{
    // The division truncates: 50 percent gives 4, while 10 would give 0 and is raised to 1.
    return std::max<short>(1, (short)(justi_clef * 8 / 100));
}
