// A change of key inside a line stands clear of the bar line before it: drawn with the music
// font, the first accidental of the new key (a natural cancelling the old key, a sharp, a flat,
// or the key's own sharp shown again for a change of mode alone) leaves the same gap after the
// bar line as the clef that opens the line leaves after its own, and the music after the key
// stays clear of it.
#include <gtest/gtest.h>

#include <string>

#include "layout/DrawingTest.h"
#include "layout/ScoreDrawing.h"
#include "layout/SystemHeaders.h"
#include "platform/DrawingTestSupport.h"
#include "score/ScoreBuilder.h"

namespace {

constexpr float kZoom = 2.0f;
constexpr short kLeft = 10, kTop = 30;
constexpr int32_t kSameGap = 1;  // pixels either way at zoom 2

// One line of three measures laid out by the line's header pass, from the left edge on.
void lay_out_one_line(ScoreBuilder& score)
{
    Document* d = score.d;
    const short s = nouveau_systeme(d, 1);
    const short q = nouvelle_portee(d, 3);
    for (short c = 1; c <= 3; c++) d->por[q]->mes[++d->por[q]->tot_mes] = d->por[d->sys[1]->por[1]]->mes[c];
    d->sys[s]->por[++d->sys[s]->tot_por] = q;
    ajuster_mesures_systeme(s, 1, 1.0f, 1.0f, nullptr, nullptr);
    short x = kLeft;
    for (short c = 1; c <= 3; c++) {
        CMeasure* m = score.measure(c, 1);
        m->x = m->px = x, m->y = m->py = kTop;
        x = (short)(x + m->width);
    }
}

}  // namespace

class KeyChangeRoom : public DrawingTest {
protected:
    // The ink of one object of measure m drawn alone from the measure's origin.
    template <class T> platform::Box ink_of(T* object, void (*draw)(T*, CUserPanel*, short, float, float), CMeasure* m)
    {
        start(800, 200);
        CMeasure* drawn = cur_mes_draw;
        cur_mes_draw = m;
        panel.go_to((short)(m->x * kZoom), (short)(m->y * kZoom));
        draw(object, &panel, 0, kZoom, kZoom);
        cur_mes_draw = drawn;
        return drawing_test::ink_box(*surface);
    }
    // The pixels from measure m's opening bar line to the left of `ink`.
    static int32_t gap_after_bar(const CMeasure* m, const platform::Box& ink)
    {
        return ink.left - (int32_t)(m->x * kZoom);
    }
};

TEST_F(KeyChangeRoom, TheFirstAccidentalOfAKeyChangeKeepsItsGapAfterTheBarLine)
{
    struct Case {
        const char* what;
        short from, to, mode = kMajorKeyMode;
    } cases[] = {
        {"D major after A major: a natural first", 3, 2},
        {"B flat major after A major: naturals first", 3, -2},
        {"D major after C major: a sharp first", 0, 2},
        {"F major after C major: a flat first", 0, -1},
        {"E minor after G major: the sharp again", 1, 1, kMinorKeyMode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScoreBuilder score(1, 3);
        score.d->entete_mesure_automatique = 1;
        score.d->ksig_end = score.d->tsig_end = 0;
        score.clef(1, 1, 1);
        if (c.from) score.key(1, 1, c.from);
        score.time(1, 1, 4, 4);
        for (short col = 1; col <= 3; col++) score.note(col, 1, 14);
        CKeySig* change = score.key(2, 1, c.to);
        change->mode = c.mode;
        lay_out_one_line(score);
        CMeasure* first = score.measure(1, 1);
        CMeasure* second = score.measure(2, 1);
        CClef* clef = nullptr;
        for (short i = 1; i <= first->total() && !clef; i++) clef = first->get_clef_item(i);
        CNote* note = nullptr;
        for (short i = 1; i <= second->total() && !note; i++) note = second->get_note_item(i);
        ASSERT_NE(clef, nullptr);
        ASSERT_NE(note, nullptr);
        const platform::Box key_ink = ink_of(change, draw_keysig, second);
        const platform::Box clef_ink = ink_of(clef, draw_clef, first);
        const platform::Box note_ink = ink_of(note, draw_note, second);
        EXPECT_NEAR(gap_after_bar(second, key_ink), gap_after_bar(first, clef_ink), kSameGap)
            << "the key's ink " << key_ink << ", the clef's " << clef_ink;
        EXPECT_LT(key_ink.right, note_ink.left) << "the key's ink " << key_ink << ", the note's " << note_ink;

        // The line as a person sees it.
        const CMeasure* last = score.measure(3, 1);
        start((int32_t)((last->x + last->width + 10) * kZoom), 200);
        for (short col = 1; col <= 3; col++) score.measure(col, 1)->draw_object(&panel, 1, nullptr, 0, kZoom, kZoom);
        const std::string name = "key_change_inside_a_line_" + std::to_string(&c - cases + 1) + ".png";
        ASSERT_TRUE(surface->write_png(drawing_test::output_file(name)));
    }
}
