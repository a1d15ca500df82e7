// A tie under the tools that change a note's pitch or its line: raising, lowering, respelling
// and dragging either end of a tie, in one measure and over the bar line. A tie joins notes of
// one pitch on one line: what the page draws (the tie's mark and its partner found), what the
// export plays and what the saved score plays again after reopening agree.
#include "ToolBench.h"

#include <string>
#include <vector>

#include "../midi/MidoReader.h"
#include "../score/DocumentFileSupport.h"
#include "layout/MidiConversion.h"
#include "midi/MidiExport.h"
#include "score/ScoreBuilder.h"

namespace tied_note_tools {

namespace {

// The place given to the score builder; under the clef set in SetUp the export plays it as pitch
// 60.
constexpr short kTrebleC4 = 32;
// Two separate bits of a note's flags. The fixture sets only the first, and the test expects the
// program to have set the second.
constexpr short kTieAsked = 0x0001, kTieFound = 0x0004;
// y grows downward, so a drag of -1 step moves the pointer by -3 units and raises the note.
constexpr double kStep = 3;  // score units between two staff places

enum class Edit { RaiseEnd, LowerStart, RespellEnd, RespellStart, DragEndUp, DragStartDown, DragEndAndBack };

struct Case {
    const char* what;
    // The lengths fix the expected ticks: a half and a quarter end at 960 + 480 = 1440, a whole
    // and a quarter at 1920 + 480 = 2400.
    bool over_bar_line;  // a whole note tied into the next measure, else a half tied to a quarter
    Edit edit;
    bool tied;  // the tie after the edit, drawn and found
    // A working tie is heard as one entry, a broken one as two. After a respelling both entries
    // keep pitch 60, so only their number shows that the tie is gone.
    std::vector<std::string> heard;  // "channel pitch start end" in ticks, as mido reads them
};

// GoogleTest finds this by argument lookup and names the case in its messages; without it, it
// would print the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.what;
}

// Each case starts from a fresh score with one tied pair, applies one edit through the real tools,
// then compares the flags, the export and the reopened file.
class TiedNoteTools : public ToolBench, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        ToolBench::SetUp();
        make_score(1, 3);
        score->clef(1, 1, 1);
        const bool over = GetParam().over_bar_line;
        start = score->note(1, 1, kTrebleC4, over ? 1 : 2);
        // Within one measure the heads stand at 30 and 100, far enough apart for a press to meet
        // the intended one. Over the bar line each has its own measure, so both can use 30.
        start->x = 30;
        end_column = over ? 2 : 1;
        end = score->note(end_column, 1, kTrebleC4, 3);
        end->x = over ? 30 : 100;
        start->flags |= kTieAsked;
        open_score();
        score->d->sub_doc[score->d->cur_sub_doc].actif_just = 0;
    }

    // Reads the note's position at the moment of the click, slightly right of and above its x and
    // y.
    void head(short column, const CNote* n) { click(column, 1, n->x + 2, n->y - 2); }
    void drag(short column, const CNote* n, double steps)
    {
        press(column, 1, n->x + 2, n->y - 2).move(0, steps * kStep).release();
    }

    void edit(Edit e)
    {
        switch (e) {
        case Edit::RaiseEnd:
            pal->set_tool(tool::AccidentalRaise, 0);
            head(end_column, end);
            break;
        case Edit::LowerStart:
            pal->set_tool(tool::AccidentalLower, 0);
            head(1, start);
            break;
        case Edit::RespellEnd:
            pal->set_tool(tool::Enharmony, 0);
            head(end_column, end);
            break;
        case Edit::RespellStart:
            pal->set_tool(tool::Enharmony, 0);
            head(1, start);
            break;
        case Edit::DragEndUp:
            pal->set_tool(tool::Quarter, 0);
            drag(end_column, end, -1);
            break;
        case Edit::DragStartDown:
            // The Quarter tool drags a start note that is a half or a whole; the expected ticks
            // show that its length is kept.
            pal->set_tool(tool::Quarter, 0);
            drag(1, start, 1);
            break;
        case Edit::DragEndAndBack:
            pal->set_tool(tool::Quarter, 0);
            // Both moves belong to one press, so the note leaves its line and returns before the
            // release. The tie must survive this.
            press(end_column, 1, end->x + 2, end->y - 2).move(0, -kStep).move(0, kStep).release();
            break;
        }
    }

    std::vector<std::string> exported(Document* d, const std::string& dir, const std::string& name)
    {
        const std::string out = dir + "/" + name + ".mid";
        const char* why = nullptr;
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. The
        // reason may still be null, hence the fallback to an empty text.
        EXPECT_EQ(exporter_midi_document(d, out.c_str(), 3, &why), 1) << (why ? why : "");
        return mido_notes_in_ticks(dir, out);
    }

    CNote* start = nullptr;
    CNote* end = nullptr;
    short end_column = 1;
};

TEST_P(TiedNoteTools, ShownPlayedAndKeptAgree)
{
    const Case& c = GetParam();
    const std::string dir = mido_output_dir("tied-tools-");
    // A single entry proves that the tie works before the edit. Otherwise the cases expecting a
    // broken tie could pass without testing anything.
    ASSERT_EQ(exported(score->d, dir, "entered").size(), 1u) << "tied as entered";
    ASSERT_EQ(start->flags & (kTieAsked | kTieFound), kTieAsked | kTieFound);
    edit(c.edit);
    // start is read again after the edit, so the tools have to change this same note object and
    // not replace it.
    EXPECT_EQ((start->flags & kTieAsked) != 0, c.tied) << "the tie's mark, which the page draws";
    EXPECT_EQ((start->flags & kTieFound) != 0, c.tied) << "the tie's partner";
    EXPECT_EQ(exported(score->d, dir, "played"), c.heard);
    ASSERT_EQ(save_to(score->d, dir + "/kept.bcc"), 1);
    Document* again = load_from(dir + "/kept.bcc");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(exported(again, dir, "kept"), c.heard) << "after save and reopen";
    CNote* first = nullptr;
    // Items count from 1, and those that are not notes give null, so the loop stops at the first
    // note, the reopened copy of start.
    for (short i = 1; !first && i <= mesure_maitre(again, 1, 1)->total(); i++)
        first = mesure_maitre(again, 1, 1)->get_note_item(i);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ((first->flags & kTieAsked) != 0, c.tied) << "the tie's mark in the saved score";
    free_loaded(again);
    doc = score->d;
}

// The ticks count 480 to a quarter. A step up from pitch 60 gives 62 and a step down 59, while the
// raising tool gives 61.
const Case kCases[] = {
    {"Hausser on the end", false, Edit::RaiseEnd, false, {"0 60 0 960", "0 61 960 1440"}},
    {"Baisser on the start: its flat holds through the measure", false, Edit::LowerStart, true, {"0 59 0 1440"}},
    {"Enharmonie on the end, onto another line", false, Edit::RespellEnd, false, {"0 60 0 960", "0 60 960 1440"}},
    {"Enharmonie on the start, onto another line", false, Edit::RespellStart, false, {"0 60 0 960", "0 60 960 1440"}},
    {"the end dragged a step up", false, Edit::DragEndUp, false, {"0 60 0 960", "0 62 960 1440"}},
    {"the start dragged a step down", false, Edit::DragStartDown, false, {"0 59 0 960", "0 60 960 1440"}},
    {"the end dragged up and back onto its line", false, Edit::DragEndAndBack, true, {"0 60 0 1440"}},
    {"over the bar line: Hausser on the end", true, Edit::RaiseEnd, false, {"0 60 0 1920", "0 61 1920 2400"}},
    {"over the bar line: Baisser on the start, which the plain end continues",
     true,
     Edit::LowerStart,
     true,
     {"0 59 0 2400"}},
    {"over the bar line: Enharmonie on the end", true, Edit::RespellEnd, false, {"0 60 0 1920", "0 60 1920 2400"}},
    {"over the bar line: the end dragged a step up", true, Edit::DragEndUp, false, {"0 60 0 1920", "0 62 1920 2400"}},
    {"over the bar line: the start dragged a step down",
     true,
     Edit::DragStartDown,
     false,
     {"0 59 0 1920", "0 60 1920 2400"}},
    {"over the bar line: the end dragged up and back", true, Edit::DragEndAndBack, true, {"0 60 0 2400"}},
};

// Turns each row into a test of its own with its own SetUp, so one failing edit does not hide the
// others.
INSTANTIATE_TEST_SUITE_P(EachTool, TiedNoteTools, ::testing::ValuesIn(kCases));

}  // namespace

}  // namespace tied_note_tools
