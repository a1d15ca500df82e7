// A clef put inside a measure is given its room by the justification: drawn with the music
// font, its ink stands clear of the ink of the note before it (head, stem, flag and dot) and of
// the note after it (with its accidental).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "layout/ClefRoom.h"
#include "layout/DrawingTest.h"
#include "layout/Justification.h"
#include "platform/DrawingTestSupport.h"
#include "score/DocumentServices.h"
#include "score/ScoreBuilder.h"
#include "support/RestoredValue.h"

namespace {

constexpr float kClefRoomZoom = 2.0f;
constexpr short kClefRoomLeft = 10, kClefRoomTop = 30;

// The least gap, in pixels at zoom 2, between the clef's ink and its neighbours' ink.
constexpr int32_t kClefRoomLeastGap = 2;

struct ClefRoomCase {
    const char* what;
    short clef_id;
    short red;
    // Fills measure 1 of staff 1 and returns the notes before and after which the clef goes
    // (after null: the clef stands after the last note).
    std::function<std::pair<CNote*, CNote*>(ScoreBuilder&)> fill;
};

}  // namespace

class ClefChangeRoom : public DrawingTest {
protected:
    // The ink of one object of a measure drawn alone from the measure's origin.
    template <class T> platform::Box ink_of(T* object, void (*draw)(T*, CUserPanel*, short, float, float), CMeasure* m)
    {
        start(600, 200);
        panel.go_to((short)(m->x * kClefRoomZoom), (short)(m->y * kClefRoomZoom));
        draw(object, &panel, 0, kClefRoomZoom, kClefRoomZoom);
        return drawing_test::ink_box(*surface);
    }
};

TEST_F(ClefChangeRoom, TheClefStandsClearOfTheNoteBeforeItAndTheNoteAfterIt)
{
    const RestoredValue<short> every_clef(working_mode, (short)(working_mode | 2));  // every clef kind is drawn
    const std::vector<ClefRoomCase> cases = {
        {"a bass clef between two quarters, stems up", 2, 0,
         [](ScoreBuilder& s) {
             s.note(1, 1, 26);
             CNote* before = s.note(1, 1, 23);
             CNote* after = s.note(1, 1, 20);
             s.note(1, 1, 17);
             return std::make_pair(before, after);
         }},
        {"a treble clef between two eighths, stems down", 1, 0,
         [](ScoreBuilder& s) {
             for (short y : {5, 8, 11}) s.note(1, 1, y, 4);
             CNote* before = s.note(1, 1, 2, 4);
             CNote* after = s.note(1, 1, 5, 4);
             for (short y : {8, 11, 14}) s.note(1, 1, y, 4);
             return std::make_pair(before, after);
         }},
        {"an alto clef after a dotted half, before a sharp quarter", 4, 0,
         [](ScoreBuilder& s) {
             CNote* before = s.note(1, 1, 20, 2);
             before->point = 1;
             before->length = 1440;
             before->adjust();
             CNote* after = s.note(1, 1, 17);
             after->alt = 4;
             return std::make_pair(before, after);
         }},
        {"a reduced bass clef between two sixteenths with flags", 2, 1,
         [](ScoreBuilder& s) {
             s.rest(1, 1, 2);
             s.rest(1, 1, 4);
             s.note(1, 1, 14, 5);
             CNote* before = s.note(1, 1, 17, 5);
             CNote* after = s.note(1, 1, 20, 3);
             return std::make_pair(before, after);
         }},
        {"a bass clef after the last quarter", 2, 0,
         [](ScoreBuilder& s) {
             for (short y : {26, 23, 20}) s.note(1, 1, y);
             CNote* before = s.note(1, 1, 17);
             return std::make_pair(before, (CNote*)nullptr);
         }},
    };
    for (const ClefRoomCase& c : cases) {
        ScoreBuilder score(1, 1);
        score.d->justi_liga = 0;  // flags, not beams: each note draws whole
        CMeasure* m = score.measure(1, 1);
        m->x = kClefRoomLeft;
        m->y = kClefRoomTop;
        const std::pair<CNote*, CNote*> around = c.fill(score);
        CNote* before = around.first;
        CNote* after = around.second;
        // As the clef tool puts it: between the two notes (or after the last one).
        CClef* clef = score.clef(1, 1, c.clef_id);
        clef->type = 2;
        clef->red = c.red;
        clef->x = (short)(after ? (before->x + after->x) / 2 : before->x + 8);
        justifier_mesure(1, 1, 1, 1, 1.0f, 1.0f, &panel, nullptr);
        ASSERT_GT(clef->x, before->x) << c.what;
        if (after) {
            ASSERT_LT(clef->x, after->x) << c.what;
        }

        const platform::Box clef_ink = ink_of(clef, draw_clef, m);
        const platform::Box before_ink = ink_of(before, draw_note, m);
        EXPECT_GE(clef_ink.left - before_ink.right, kClefRoomLeastGap)
            << c.what << ": the clef's ink " << clef_ink << ", the note before " << before_ink;
        if (after) {
            const platform::Box after_ink = ink_of(after, draw_note, m);
            EXPECT_GE(after_ink.left - clef_ink.right, kClefRoomLeastGap)
                << c.what << ": the clef's ink " << clef_ink << ", the note after " << after_ink;
        } else {
            EXPECT_LE(clef_ink.right, (int32_t)((m->x + m->width) * kClefRoomZoom) - kClefRoomLeastGap)
                << c.what << ": the clef's ink " << clef_ink << " reaches the bar line";
        }

        // The measure as a person sees it.
        start((int32_t)((m->x + m->width + 10) * kClefRoomZoom), 200);
        m->draw_object(&panel, 1, nullptr, 0, kClefRoomZoom, kClefRoomZoom);
        const std::string name = "clef_inside_measure_" + std::to_string(&c - cases.data() + 1) + ".png";
        ASSERT_TRUE(surface->write_png(drawing_test::output_file(name)));
    }
}

// How far right of its x a note or rest reaches, with made-up glyph widths: heads 8, 8, 11, 13,
// flag 6, dot 3.
TEST(ClefRoom, ReachOfNotesAndRests)
{
    const GlyphWidths w;
    struct Row {
        const char* what;
        short rythm, dir, point, gid, bar_type, reach;
    };
    for (const Row& r : {Row{"a quarter, stem up: head and stem", 3, 0, 0, 0, 0, 9},
                         Row{"a quarter, stem down: the head", 3, 1, 0, 0, 0, 8},
                         Row{"an eighth, stem up: its flag", 4, 0, 0, 0, 0, 15},
                         Row{"a beamed eighth, stem up: no flag", 4, 0, 0, 1, 0, 9},
                         Row{"an eighth, stem down: its flag hangs left", 4, 1, 0, 0, 0, 8},
                         Row{"a dotted half, stem down: the dot", 2, 1, 1, 0, 0, 8 + 2 + 3},
                         Row{"a double-dotted quarter, stem up", 3, 0, 2, 0, 0, 8 + 2 + 4 + 3},
                         Row{"a whole note on a ledger line", 1, 0, 0, 0, 1, 11 + 3}}) {
        CNote n;
        n.rythm = r.rythm;
        n.dir = r.dir;
        n.point = r.point;
        n.gid = r.gid;
        n.bar_type = r.bar_type;
        EXPECT_EQ(note_reach(n, w), r.reach) << r.what;
    }
    CRest quarter, dotted_eighth, whole;
    quarter.rythm = 3;
    dotted_eighth.rythm = 4;
    dotted_eighth.point = 1;
    whole.rythm = 1;
    EXPECT_EQ(rest_reach(quarter, w), 8);
    EXPECT_EQ(rest_reach(dotted_eighth, w), 1 + 9 + 3);
    EXPECT_EQ(rest_reach(whole, w), 11);
    CClef bass, reduced;
    bass.id = 2;
    reduced.id = 2;
    reduced.red = 1;
    EXPECT_EQ(clef_width(bass, w), 17);
    EXPECT_EQ(clef_width(reduced, w), 13);
    EXPECT_EQ(clef_gap(50), 4);
    EXPECT_EQ(clef_gap(0), 1);
}
