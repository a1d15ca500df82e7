// Whether the play-along view plays a touch or hands it to the score editor, over the score
// palette's flag, whether it is shown and the current tool.
#include "app/ViewMode.h"

#include "score/ToolNumbers.h"

#include <gtest/gtest.h>

namespace {

struct ModeCase {
    short tools_active;
    bool palette_open;
    short tool;
    bool plays;
    const char* why;
};

TEST(ViewMode, TheTouchPlayToolAndAClosedPalettePlayAnOpenPaletteEdits)
{
    const ModeCase cases[] = {
        {0, false, tool::Quarter, true, "the palette closed: nothing edits"},
        {0, false, tool::Pointer, true, "the palette closed, the pointer"},
        {0, false, tool::None, true, "no palette, no tool"},
        {0, true, tool::Quarter, false, "an editing tool taken from the palette shown"},
        {0, true, tool::Pointer, true, "the palettes float over the view with the pointer"},
        {0, true, tool::None, true, "no tool taken yet"},
        {0, true, tool::TouchPlay, true, "the touch-play tool"},
        {1, true, tool::Pointer, false, "the palette opened to edit: the pointer edits"},
        {1, true, tool::Quarter, false, "the palette opened to edit"},
        {1, true, tool::TouchPlay, true, "the touch-play tool plays while editing"},
        {1, false, tool::Quarter, false, "still editing until the palette's closing is seen"},
    };
    for (const ModeCase& c : cases) EXPECT_EQ(touch_mode_for(c.tools_active, c.palette_open, c.tool), c.plays) << c.why;
}

// The step cursor at work edits whatever tool is current: the press that places its bar does not
// start the measure playing in a loop under it.
TEST(ViewMode, TheStepCursorAtWorkEdits)
{
    struct Case {
        bool palette_open;
        short tool;
        bool step_cursor, plays;
        const char* why;
    };
    const Case cases[] = {
        {true, tool::Pointer, true, false, "the cursor on with the pointer, as its key leaves it"},
        {true, tool::None, true, false, "the cursor on, no tool"},
        {false, tool::Pointer, true, false, "the cursor on, the palette closed"},
        {true, tool::TouchPlay, true, true, "the touch-play tool still plays"},
        {true, tool::Pointer, false, true, "the cursor off: the pointer plays"},
    };
    for (const Case& c : cases) EXPECT_EQ(touch_mode_for(0, c.palette_open, c.tool, c.step_cursor), c.plays) << c.why;
}

// The tool in force when the assistant opens: what writes notes with its piano, the pointer and
// the touch-play tool stay; a tool whose click would open a dialog or change the score gives way
// to the pointer.
TEST(ViewMode, TheAssistantOpensWithAToolThatLeavesAPressToPlay)
{
    const struct {
        short tool, under;
        const char* why;
    } cases[] = {
        {tool::ChordSymbol, tool::Pointer, "the chord symbols' dialog"},
        {tool::Eraser, tool::Pointer, "the eraser"},
        {tool::RestQuarter, tool::Pointer, "a rest"},
        {tool::None, tool::Pointer, "no tool"},
        {tool::Pointer, tool::Pointer, "the pointer"},
        {tool::Quarter, tool::Quarter, "a note value, which the piano writes"},
        {tool::SixtyFourth, tool::SixtyFourth, "the shortest note value"},
        {tool::TouchPlay, tool::TouchPlay, "the touch-play tool"},
    };
    for (const auto& c : cases) EXPECT_EQ(tool_under_assistant(c.tool), c.under) << c.why;
}

// Under the assistant a press on a measure with the pointer takes the touch-play tool; any other
// tool keeps its own press, and without the assistant the pointer keeps its own rule.
TEST(ViewMode, UnderTheAssistantThePointersPressPlays)
{
    const struct {
        bool assistant;
        short tool;
        bool step_cursor, plays;
        const char* why;
    } cases[] = {
        {true, tool::Pointer, false, true, "the pointer"},
        {true, tool::None, false, true, "no tool"},
        {true, tool::Quarter, false, false, "a note value writes"},
        {true, tool::TouchPlay, false, false, "already the touch-play tool"},
        {true, tool::Pointer, true, false, "the step cursor at work places its bar"},
        {false, tool::Pointer, false, false, "no assistant"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(press_plays_under_assistant(c.assistant, c.tool, c.step_cursor), c.plays) << c.why;
}

}  // namespace
