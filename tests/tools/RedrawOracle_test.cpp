// A scripted editing run with the note and notation tools, the pointer going through the
// window system: after every step the screen equals, pixel for pixel, the screen repainted
// from scratch. A difference is an object erased by drawing over it (a grey ghost) or a place
// changed and never drawn again.
#include "ToolBench.h"

#include "support/RedrawOracle.h"

#include <functional>

namespace {

class RedrawOracle : public ToolBench {
protected:
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    // Runs the steps in order, checking the screen after each.
    void run(const std::vector<Step>& steps)
    {
        int n = 0;
        for (const Step& s : steps) {
            s.act();
            pump();
            const RedrawCheck c = check_redraw(*wm, "redraw/step_" + std::to_string(++n));
            EXPECT_EQ(c.differing, 0u) << "step " << n << ", " << s.what << ": " << c.describe();
        }
    }
    std::function<void()> with(short t, short column, short staff, double ux, double uy)
    {
        return [=] {
            pal->set_tool(t, 0);
            click(column, staff, ux, uy);
        };
    }
    std::function<void()> erasing(short t, short column, short staff, double ux, double uy)
    {
        return [=] {
            pal->set_tool(t, 0);
            click(column, staff, ux, uy, EvfShift);
        };
    }
};

TEST_F(RedrawOracle, NotesRestsAndAccidentals)
{
    make_score(2, 4);
    open(1000, 600);
    pump();
    ASSERT_EQ(check_redraw(*wm, "redraw/start").differing, 0u);
    run({
        {"a quarter", with(tool::Quarter, 1, 1, 4, 2)},
        {"an eighth after it", with(tool::Eighth, 1, 1, 40, 4)},
        {"a half note", with(tool::Half, 1, 1, 70, 6)},
        {"a sixteenth", with(tool::Sixteenth, 2, 1, 4, 8)},
        {"a whole note", with(tool::Whole, 3, 1, 10, 4)},
        {"a quarter rest", with(tool::RestQuarter, 2, 2, 10, 4)},
        {"a half rest", with(tool::RestHalf, 2, 2, 60, 4)},
        {"a sharp", with(tool::AccidentalRaise, 1, 1, 4, 2)},
        {"a flat", with(tool::AccidentalLower, 1, 1, 70, 6)},
        {"the accidental removed", with(tool::AccidentalRemove, 1, 1, 4, 2)},
        {"a note dragged up",
         [&] {
             pal->set_tool(tool::Quarter, 0);
             press(1, 1, 40, 4).move(0, -4).release();
         }},
        {"a dot", with(tool::Dot, 1, 1, 4, 2)},
        {"a stem flipped", with(tool::StemFlip, 2, 1, 4, 8)},
        {"a note erased", erasing(tool::Quarter, 1, 1, 70, 6)},
        {"a breve", with(tool::Breve, 4, 1, 10, 6)},
        {"a thirty-second", with(tool::ThirtySecond, 3, 2, 10, 4)},
        {"a sixty-fourth", with(tool::SixtyFourth, 3, 2, 30, 6)},
        {"a hundred-twenty-eighth", with(tool::HundredTwentyEighth, 3, 2, 50, 8)},
        {"an eighth rest", with(tool::RestEighth, 4, 2, 10, 4)},
        {"a sixteenth rest", with(tool::RestSixteenth, 4, 2, 40, 4)},
        {"a whole rest", with(tool::RestWhole, 1, 2, 40, 4)},
        {"a natural", with(tool::AccidentalNatural, 2, 1, 4, 8)},
        {"a double sharp", with(tool::AccidentalDoubleSharp, 3, 1, 10, 4)},
        {"a double flat", with(tool::AccidentalDoubleFlat, 3, 2, 10, 4)},
        {"a note of a chord", with(tool::ChordNote, 3, 1, 10, 8)},
        {"an enharmony", with(tool::Enharmony, 3, 1, 10, 4)},
        {"a beam broken", with(tool::BeamBreak, 3, 2, 30, 6)},
        {"a stem lengthened",
         [&] {
             pal->set_tool(tool::StemLength, 0);
             press(2, 1, 4, 8).move(0, -6).release();
         }},
        {"a rest erased", erasing(tool::RestQuarter, 2, 2, 10, 4)},
        {"the eraser on a note", with(tool::Eraser, 3, 2, 30, 6)},
        {"a quarter dragged down",
         [&] {
             pal->set_tool(tool::Quarter, 0);
             press(1, 1, 4, 2).move(0, 6).release();
         }},
        {"a half note in the second staff", with(tool::Half, 1, 2, 10, 6)},
    });
}

// The oracle sees a drawing that bypassed the paint: pixels put on the panel's window and shown
// without asking for a paint differ from the panel repainted.
TEST_F(RedrawOracle, SeesPixelsLeftOutsideAPaint)
{
    make_score(1, 2);
    open(600, 300);
    pump();
    const platform::PixelBuffer pixels = wm->pixels(editor->up->hwnd);
    ASSERT_GT(pixels.height, 40);
    for (int32_t y = 20; y < 30; y++)
        for (int32_t x = 20; x < 30; x++) pixels.row(y)[x] = platform::opaque(0x808080);
    wm->flush(editor->up->hwnd, {20, 20, 30, 30});
    const RedrawCheck c = check_redraw(*wm, "redraw/ghost");
    EXPECT_EQ(c.differing, 100u) << c.describe();
    EXPECT_EQ(check_redraw(*wm).differing, 0u) << "repainted, it is gone";
}

}  // namespace
