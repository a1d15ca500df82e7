// Where the shipped articulations and dynamics land when they are put on a note with their tool,
// in score units, for every head position from two ledger lines above the staff to two below:
// centred on the head, on the side away from the stem (the marcato and the fermata always
// above), a unit clear of the head and as clear of the stem's end as of a head there, across no staff line or ledger line and
// inside the measure's bar lines; the dynamics under the staff at one distance, lower only under
// a head that reaches further down.
#include "ToolBench.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "framework/VectorDrawing.h"
#include "layout/Justification.h"
#include "platform/Font.h"
#include "score/CMusicalSymbolManager.h"
#include "score/CSymbol.h"
#include "score/Document.h"
#include "score/SymbolDefinitions.h"
#include "tools/ScoreDispatchSymbols.h"
#include "tools/SymbolGeometry.h"

namespace {

constexpr short kLowestMiddle = 36;  // a head on the second ledger line below the staff
constexpr short kHighestMiddle = -12;  // on the second ledger line above
constexpr short kDynamicTop = 36;  // where a dynamic's drawing begins under the staff

// A placed symbol's drawing in score units: x from the measure's left edge, y from the top line.
struct Box {
    double left, right;
    short top, bottom;
};

class ArticulationPlacement : public ToolBench {
protected:
    void SetUp() override
    {
        ToolBench::SetUp();
        ASSERT_NO_FATAL_FAILURE(read_program_palettes());
        make_score(1, 2);
        note = score->note(1, 1, 14);
        chord = score->chord(2, 1, {8, 14, 20});
        open_score();
        score->d->sub_doc[score->d->cur_sub_doc].actif_just = 0;
        head = msm->width(11, 1.0f, editor->up);
        ASSERT_GT(head, 0);
    }

    // Puts the symbol of `tool` on the note with its middle line at `middle`, its stem as a
    // musician sets it (down from the middle line up), and gives the symbol's drawing.
    Box put(short tool, short middle)
    {
        CMeasure* m = at_measure(1, 1);
        for (short i = m->total(); i >= 1; i--)
            if (CSymbol* s = object_as<CSymbol>(m->get_item(i))) {
                m->remove(i);
                delete s;
            }
        note->sid = 0;
        note->y = (short)(middle + 2);
        note->adjust();
        note->dir = middle <= 12 ? 1 : 0;
        note->height = 21;
        pal->set_tool(tool, 0);
        click(1, 1, note->x + head / 2.0, note->y);
        const std::vector<CSymbol*> placed = items<CSymbol>(1, 1);
        if (placed.size() != 1u) {
            ADD_FAILURE() << "no symbol put";
            return {};
        }
        placed_id = placed[0]->tool_id;
        return box_of(placed[0]);
    }

    // A picture of the second measure and what follows it, three times as large, under `name`.
    void picture_second_measure(const std::string& name)
    {
        resize(1600, 400);
        editor->appliquer_zoom(300);
        editor->ox = (short)(at_measure(2, 1)->x * 3 - 40);
        log_drawing();
        clear_image();
        editor->draw();
        EXPECT_TRUE(image->write_png(output(name)));
    }

    Box box_of(CSymbol* s)
    {
        Definition* def = pal->get_definition(s->tool_id);
        const Vect_dessin* g = static_cast<const Vect_dessin*>(def->gr);
        short p[7] = {};
        for (short n = 1; n <= 6; n++) p[n] = s->get_local_param(def, n);
        const SymbolFrame f = symbol_frame(0, 0, p, true, false, (float)head, SymbolZoom{});
        return {f.x + (double)(g->x1 - g->ox), f.x + (double)(g->x2 - g->ox), (short)(p[2] + g->y1 - g->oy),
                (short)(p[2] + g->y2 - g->oy)};
    }

    CNote* note = nullptr;
    std::vector<CNote*> chord;
    short head = 0;
    short placed_id = 0;
};

// The lines a symbol must not cross: the staff's five and the note's ledger lines.
std::vector<short> lines_for(short middle)
{
    std::vector<short> lines = {0, 6, 12, 18, 24};
    for (short y = -6; y >= middle; y = (short)(y - 6)) lines.push_back(y);
    for (short y = 30; y <= middle; y = (short)(y + 6)) lines.push_back(y);
    return lines;
}

}  // namespace

namespace {

struct Articulation {
    const char* what;
    short tool;
    bool always_above;
};
const Articulation kArticulations[] = {
    {"staccato", 2200, false}, {"staccatissimo", 2201, false}, {"tenuto", 2202, false},
    {"accent", 2203, false},   {"marcato", 2204, true},        {"fermata", 2205, true},
};
const short kDynamics[] = {2100, 2102, 2105, 2106, 2121};

// An articulation's drawing `b` on `note` (its head's middle line at `middle`) of a measure
// `width` wide: centred on the head, on the side away from the stem (or always above), clear of
// the head and the stem, inside the bar lines and across no line.
void expect_on_its_head(const Articulation& c, const Box& b, const CNote* note, short middle, double head, short width)
{
    const double centre = note->x + head / 2.0;
    EXPECT_NEAR((b.left + b.right) / 2, centre, 1.0) << "centred on the head";
    EXPECT_GT(b.left, 0) << "right of the bar line";
    EXPECT_LT(b.right, width) << "left of the next bar line";
    const bool stem_up = note->dir == 0;
    const bool above = c.always_above || !stem_up;
    const short stem_end = (short)(stem_up ? middle - note->height : middle + note->height);
    if (above)
        EXPECT_LE(b.bottom, std::min<short>((short)(middle - 4), c.always_above ? stem_end : middle))
            << "above the head and its stem";
    else
        EXPECT_GE(b.top, (short)(middle + 4)) << "below the head";
    for (short line : lines_for(middle)) EXPECT_FALSE(b.top < line && line < b.bottom) << "across the line at " << line;
}

// Where the top of a dynamic under a note whose head's middle line is at `middle` begins: under
// the staff at one distance, lower only under a lower head or stem end, a unit below the head,
// and as far below a stem turned down as below a head at its end.
short dynamic_top(short middle, const CNote* note)
{
    const short head_bottom = (short)(middle + 3);
    const short stem_end = note->dir == 1 ? (short)(middle + note->height) : middle;
    return std::max({kDynamicTop, (short)(head_bottom + 1), (short)(stem_end + 3 + 1)});
}

// A dynamic's drawing `b` under a note whose head's middle line is at `middle`: centred on the
// head, under the staff at one distance, lower only under a lower head or stem.
void expect_under_the_staff(const Box& b, const CNote* note, short middle, double head)
{
    EXPECT_NEAR((b.left + b.right) / 2, note->x + head / 2.0, 1.0) << "centred on the head";
    EXPECT_EQ(b.top, dynamic_top(middle, note));
}

}  // namespace

TEST_F(ArticulationPlacement, OnTheHeadAwayFromTheStemAndClearOfTheLines)
{
    for (const Articulation& c : kArticulations)
        for (short middle = kHighestMiddle; middle <= kLowestMiddle; middle = (short)(middle + 3)) {
            SCOPED_TRACE(std::string(c.what) + " on a head at " + std::to_string(middle));
            const Box b = put(c.tool, middle);
            expect_on_its_head(c, b, note, middle, head, at_measure(1, 1)->width);
        }
}

TEST_F(ArticulationPlacement, DynamicsUnderTheStaffAtOneDistance)
{
    for (short tool : kDynamics) {
        for (short middle = kHighestMiddle; middle <= kLowestMiddle; middle = (short)(middle + 3)) {
            SCOPED_TRACE(std::to_string(tool) + " on a head at " + std::to_string(middle));
            const Box b = put(tool, middle);
            expect_under_the_staff(b, note, middle, head);
        }
    }
}

// Laying the measure out again (its column justified, as after any edit of it), which sets the
// note's stem and moves it, leaves every articulation and dynamic on its note by the rule the
// tool put it with, for every head position.
TEST_F(ArticulationPlacement, AJustifiedMeasureKeepsItsSymbolsWhereTheToolPutsThem)
{
    const auto justified = [&](short tool, short middle) {
        put(tool, middle);
        ColumnRun run;
        justifier_mesure(1, 1, 1, 1, 1.0f, 1.0f, editor->up, nullptr, &run);
        const std::vector<CSymbol*> now = items<CSymbol>(1, 1);
        return now.size() == 1u ? box_of(now[0]) : Box{};
    };
    for (const Articulation& c : kArticulations)
        for (short middle = kHighestMiddle; middle <= kLowestMiddle; middle = (short)(middle + 3)) {
            SCOPED_TRACE(std::string(c.what) + " on a head at " + std::to_string(middle) + ", justified");
            const Box b = justified(c.tool, middle);
            expect_on_its_head(c, b, note, middle, head, at_measure(1, 1)->width);
        }
    for (short tool : kDynamics)
        for (short middle = kHighestMiddle; middle <= kLowestMiddle; middle = (short)(middle + 3)) {
            SCOPED_TRACE(std::to_string(tool) + " on a head at " + std::to_string(middle) + ", justified");
            expect_under_the_staff(justified(tool, middle), note, middle, head);
        }
}

// The signs that stand over the staff on a dot or an edge of their own (the fermata, the marcato
// and the trill), put with their tools on a head from two ledger lines below the staff to two
// above, its stem as a musician sets it: the ink of each, as the music font draws it, ends a unit
// above the top line and above the head, and above the stem's end when it goes up.
TEST_F(ArticulationPlacement, SignsOverTheStaffStandClearAboveTheTopLineAndTheHead)
{
    struct Case {
        const char* what;
        short tool;
        char glyph;
    } cases[] = {{"fermata", 2205, 'o'}, {"marcato", 2204, '^'}, {"trill", 2206, 'r'}};
    for (const Case& c : cases)
        for (short middle = kHighestMiddle; middle <= kLowestMiddle; middle = (short)(middle + 3)) {
            SCOPED_TRACE(std::string(c.what) + " on a head at " + std::to_string(middle));
            put(c.tool, middle);
            clear_image();
            editor->draw();
            const auto signs = texts(std::string(1, c.glyph));
            ASSERT_EQ(signs.size(), 1u);
            const platform::DrawnOp& op = *signs[0];
            ASSERT_FALSE(op.points.empty());
            std::shared_ptr<const platform::Font> font = platform::Font::create({op.font, op.font_size, 0, 0});
            ASSERT_TRUE(font && font->glyph((unsigned char)c.glyph).drawn);
            const platform::FontGlyph& g = font->glyph((unsigned char)c.glyph);
            cairo_glyph_t one{g.index, 0, 0};
            cairo_text_extents_t e;
            cairo_scaled_font_glyph_extents(font->scaled(g.face, true), &one, 1, &e);
            // In score units from the staff's top line (zoom 100: a unit a pixel).
            const double top_line = panel_point(1, 1, 0, 0).y;
            const double bottom = op.points[0].y + g.dy + e.y_bearing + e.height - top_line;
            EXPECT_LE(bottom, -1.0) << "a unit above the top line";
            EXPECT_LE(bottom, middle - 3 - 1.0) << "a unit above the head";
            if (note->dir == 0) {
                EXPECT_LE(bottom, middle - note->height) << "above the stem's end";
            }
        }
}

// Two voices sharing the staff: the upper voice (stems up) carries its articulations above, the
// lower voice (stems down) below, whichever of them is voice 1; alone on its staff, a note
// carries them on the side away from its stem. The side holds when the measure is laid out again.
TEST_F(ArticulationPlacement, TwoVoicesInAStaffCarryTheirArticulationsOutward)
{
    constexpr short kUpper = 6, kLower = 18;  // the heads' middle lines
    struct Case {
        const char* what;
        short voice;  // of the note pressed
        short other_voice;  // of a note under or over it at the same beat, 0: none
        short middle;
        short dir;
        bool above;
        bool other_later = false;  // the other voice written after the symbol, then laid out
    };
    const Case cases[] = {
        {"alone, stem up", 1, 0, kLower, 0, false},
        {"alone, stem down", 1, 0, kUpper, 1, true},
        {"upper voice 1, stem up", 1, 2, kUpper, 0, true},
        {"lower voice 2, stem down", 2, 1, kLower, 1, false},
        {"upper voice 2, stem up", 2, 1, kUpper, 0, true},
        {"lower voice 1, stem down", 1, 2, kLower, 1, false},
        {"upper voice 1, stem up, the lower voice written after", 1, 2, kUpper, 0, true, true},
        {"lower voice 2, stem down, the upper voice written after", 2, 1, kLower, 1, false, true},
    };
    const short tools[] = {2200, 2201, 2202, 2203};
    CMeasure* m = at_measure(1, 1);
    for (const Case& c : cases)
        for (short tool : tools)
            for (bool justified : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + ", tool " + std::to_string(tool) +
                             (justified ? ", laid out again" : ""));
                for (short i = m->total(); i >= 1; i--) {
                    CDataObject* o = m->get_item(i);
                    if (object_as<CSymbol>(o) || (object_as<CNote>(o) && o != note)) {
                        m->remove(i);
                        delete o;
                    }
                }
                note->sid = 0;
                note->voice = c.voice;
                note->y = (short)(c.middle + 2);
                note->adjust();
                note->dir = c.dir;
                note->height = 21;
                if (c.other_later && !justified) continue;
                CNote* other = nullptr;
                const auto write_other = [&] {
                    other = score->note(1, 1, (short)((c.middle == kUpper ? kLower : kUpper) + 2), 3, c.other_voice);
                    other->x = note->x;
                    other->dir = (short)(1 - c.dir);
                    other->height = 21;
                };
                if (c.other_voice && !c.other_later) write_other();
                pal->set_tool(tool, 0);
                click(1, 1, note->x + head / 2.0, note->y);
                if (c.other_later) write_other();
                if (justified) {
                    ColumnRun run;
                    justifier_mesure(1, 1, 1, 1, 1.0f, 1.0f, editor->up, nullptr, &run);
                    ASSERT_EQ(note->dir, c.dir) << "the layout kept the stem";
                }
                const std::vector<CSymbol*> placed = items<CSymbol>(1, 1);
                ASSERT_EQ(placed.size(), 1u);
                const Box b = box_of(placed[0]);
                const short middle = (short)(note->y - 2);
                const short stem_end = (short)(note->dir == 0 ? middle - note->height : middle + note->height);
                if (c.above) {
                    EXPECT_LE(b.bottom, std::min<short>((short)(middle - 4), stem_end)) << "above the note";
                } else {
                    EXPECT_GE(b.top, std::max<short>((short)(middle + 4), stem_end)) << "below the note";
                }
                if (other) {
                    const short om = (short)(other->y - 2);
                    EXPECT_TRUE(b.bottom <= om - 3 || b.top >= om + 3) << "off the other voice's head";
                }
            }
}

TEST_F(ArticulationPlacement, InAChordOnTheHeadAwayFromTheStem)
{
    struct Case {
        const char* what;
        short dir;
        short id;  // the symbol put
        short by;  // the note it is bound to: 1 the highest, 2 the lowest
    } cases[] = {
        {"stem down: above the highest", 1, 2200, 1},
        {"stem up: below the lowest", 0, 2230, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMeasure* m = at_measure(2, 1);
        for (short i = m->total(); i >= 1; i--)
            if (CSymbol* s = object_as<CSymbol>(m->get_item(i))) {
                m->remove(i);
                delete s;
            }
        for (CNote* n : chord) n->dir = c.dir, n->sid = 0;
        pal->set_tool(tool::Staccato, 0);
        click(2, 1, chord[1]->x + head / 2.0, chord[1]->y);
        const std::vector<CSymbol*> placed = items<CSymbol>(2, 1);
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed[0]->tool_id, c.id);
        CNote* bound = chord[0];
        for (CNote* n : chord)
            if (c.by == 1 ? n->y < bound->y : n->y > bound->y) bound = n;
        EXPECT_NE(bound->sid, 0);
        EXPECT_EQ(placed[0]->note_id, bound->sid);
    }
}

// A picture to look at: articulations and dynamics put with their tools on notes from below the
// staff to above it, stems up and down, drawn at zoom 300.
TEST_F(ArticulationPlacement, APictureOfArticulationsOnEveryHeight)
{
    struct Put {
        short column, middle, tool;
        short dynamic;  // 0: none
    } puts[] = {
        {2, 24, 2200, 2105}, {2, 12, 2200, 0},    {2, 3, 2203, 2102}, {2, -6, 2202, 0},
        {2, 30, 2203, 0},    {2, 36, 2201, 2106}, {2, 18, 2204, 0},   {2, -12, 2205, 0},
    };
    CMeasure* m = at_measure(2, 1);
    for (short i = m->total(); i >= 1; i--)
        if (CDataObject* o = m->get_item(i)) {
            m->remove(i);
            delete o;
        }
    m->width = (short)(14 + 16 * std::size(puts));  // room for every note before the pointer looks for them
    short x = 14;
    for (const Put& p : puts) {
        CNote* n = score->note(2, 1, (short)(p.middle + 2), 4);
        n->x = x;
        x = (short)(x + 16);
        n->dir = p.middle <= 12 ? 1 : 0;
        n->height = 21;
        pal->set_tool(p.tool, 0);
        click(2, 1, n->x + head / 2.0, n->y);
        if (p.dynamic) {
            pal->set_tool(p.dynamic, 0);
            click(2, 1, n->x + head / 2.0, n->y);
        }
    }
    const std::vector<CSymbol*> placed = items<CSymbol>(2, 1);
    EXPECT_EQ(placed.size(), 11u);
    for (size_t i = 0; i < placed.size(); i++)
        for (size_t j = i + 1; j < placed.size(); j++) {
            const Box a = box_of(placed[i]), b = box_of(placed[j]);
            const bool meet = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
            EXPECT_FALSE(meet) << placed[i]->tool_id << " and " << placed[j]->tool_id << " on one place";
        }
    picture_second_measure("articulations_on_every_height.png");
}

// A dynamic under a note whose stem goes down past the dynamics' row stands as far below the
// stem's end as one under a low head stands below the head: the stem is turned down by the user
// or lengthened, the note a quarter or an eighth with its flag. A picture at zoom 300 shows them
// beside a dynamic under a low head, its stem up.
TEST_F(ArticulationPlacement, DynamicsUnderATurnedDownStemKeepTheHeadsClearance)
{
    struct Put {
        short middle, stem, rythm;
        bool stem_down;
    } puts[] = {
        {36, 21, 3, false}, {12, 21, 3, true}, {15, 21, 3, true}, {18, 21, 3, true},
        {24, 21, 3, true},  {18, 21, 4, true}, {24, 24, 4, true}, {30, 18, 3, true},
    };
    CMeasure* m = at_measure(2, 1);
    for (short i = m->total(); i >= 1; i--)
        if (CDataObject* o = m->get_item(i)) {
            m->remove(i);
            delete o;
        }
    m->width = (short)(14 + 20 * std::size(puts));
    const short forte = kDynamics[2];  // the library's "f"
    short x = 14;
    std::vector<CNote*> notes;
    for (const Put& p : puts) {
        CNote* n = score->note(2, 1, (short)(p.middle + 2), p.rythm);
        n->x = x;
        x = (short)(x + 20);
        n->dir = p.stem_down ? 1 : 0;
        n->height = p.stem;
        pal->set_tool(forte, 0);
        click(2, 1, n->x + head / 2.0, n->y);
        notes.push_back(n);
    }
    const std::vector<CSymbol*> placed = items<CSymbol>(2, 1);
    ASSERT_EQ(placed.size(), std::size(puts));
    for (size_t i = 0; i < placed.size(); i++) {
        const Put& p = puts[i];
        SCOPED_TRACE("a note at " + std::to_string(p.middle) + (p.stem_down ? ", stem down " : ", stem up ") +
                     std::to_string(p.stem));
        EXPECT_EQ(box_of(placed[i]).top, dynamic_top(p.middle, notes[i]));
    }
    picture_second_measure("dynamics_under_turned_down_stems.png");
}
