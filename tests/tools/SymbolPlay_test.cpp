// Symbols placed with the palettes' own definitions play: a forte put on a note with its tool
// raises the velocity of that note and of the ones after it, a metronome mark put on a note
// sets the tempo from that note, in the quarter notes its note value stands for; a mark held
// for its note alone (an accent, a sforzando) comes back to the dynamic written on that note,
// whichever of the two was put first.
#include "ToolBench.h"
#include "support/TestPaths.h"

#include <cstdio>
#include <string>

#include "../midi/RenderFixture.h"
#include "score/CSymbol.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/MusicSettings.h"
#include "score/ToolNumbers.h"

namespace {

constexpr short kPiano = 2102;
constexpr short kForte = 2105;
constexpr short kSforzando = 2121;
constexpr short kFortePiano = 2122;
constexpr short kAccent = 2203;
constexpr short kFermata = 2205;
constexpr short kHalfNoteMark = tool::TempoHalf;

class SymbolPlay : public ToolBench {
protected:
    void SetUp() override
    {
        ToolBench::SetUp();
        saved_mode = working_mode;
        saved_follow = follow_flags;
        working_mode = 2;  // symbols play
        follow_flags = 0;
        FILE* f = std::fopen((std::string(build_data_dir()) + "/misc/TOOL.DEF").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(read_definitions(pal, f), 1);
        std::fclose(f);
        ASSERT_NE(pal->get_definition(kForte), nullptr);
        make_score(1, 1);
        score->d->tempo = 100;
        score->d->ins[1].velocity = 64;
        score->d->ins[1].mode_velo = 2;  // the dynamics give the velocity
        for (short k = 0; k < 4; k++) melody.push_back(score->note(1, 1, 14));
        open_score();
        score->d->sub_doc[score->d->cur_sub_doc].actif_just = 0;
    }
    void TearDown() override
    {
        working_mode = saved_mode;
        follow_flags = saved_follow;
        ToolBench::TearDown();
    }
    // The velocities of the notes on, in order.
    std::vector<int> velocities()
    {
        std::vector<int> v;
        for (const std::string& l : render_test::only(render_test::export_staff(1), "9"))
            v.push_back(std::stoi(l.substr(l.size() - 2), nullptr, 16));
        return v;
    }
    // Takes every mark off the first measure: the melody as it was written, marks aside.
    void bare_melody()
    {
        CMeasure* m = at_measure(1, 1);
        for (short i = m->total(); i >= 1; i--)
            if (CSymbol* s = m->get_symbol_item(i)) {
                m->remove(i);
                delete s;
            }
        for (CNote* n : melody) n->sid = 0;
    }

    void put_on(short tool_id, const CNote* n)
    {
        pal->set_tool(tool_id, 0);
        click(1, 1, n->x + 2, n->y - 2);
    }

    std::vector<CNote*> melody;
    short saved_mode = 0, saved_follow = 0;
};

}  // namespace

TEST_F(SymbolPlay, AForteOnANoteRaisesThatNoteAndTheFollowingOnes)
{
    EXPECT_EQ(velocities(), (std::vector<int>{64, 64, 64, 64}));
    put_on(kForte, melody[1]);
    ASSERT_EQ(items<CSymbol>(1, 1).size(), 1u);
    EXPECT_EQ(items<CSymbol>(1, 1)[0]->note_id, melody[1]->sid);
    EXPECT_EQ(velocities(), (std::vector<int>{64, 96, 96, 96}));
}

TEST_F(SymbolPlay, AMetronomeMarkSetsTheTempoFromItsNote)
{
    using render_test::export_staff;
    using render_test::only;
    EXPECT_TRUE(only(export_staff(1), "*01").empty());
    put_on(kHalfNoteMark, melody[2]);
    ASSERT_EQ(items<CSymbol>(1, 1).size(), 1u);
    // 120 quarter notes a minute (a half-note mark showing 60) from the note on, on the tempo
    // track's steps.
    const std::vector<std::string> tempo = only(export_staff(1), "*01");
    ASSERT_EQ(tempo.size(), 1u);
    EXPECT_NE(tempo[0].find(": *01 00 78 FE"), std::string::npos) << tempo[0];
    const int at = std::stoi(tempo[0]);
    EXPECT_GE(at, melody[2]->start);
    EXPECT_LE(at, melody[2]->start + 50);
    EXPECT_GT(at, melody[1]->start + 50);
}

// The marks written on a score read from a MIDI file play as on any score: a forte raises the
// notes from its own, a metronome mark sets the tempo from its note, in the play and the export.
TEST_F(SymbolPlay, MarksPlayOnAScoreReadFromAMidiFileAsOnAnyScore)
{
    using render_test::export_staff;
    using render_test::only;
    const struct {
        const char* score;
        short mode;
    } rows[] = {
        {"a score opened", kScoreWorkingMode},
        {"a score read from a MIDI file", kMidiScoreWorkingMode},
    };
    for (const auto& row : rows) {
        bare_melody();
        working_mode = row.mode;
        put_on(kForte, melody[1]);
        put_on(kHalfNoteMark, melody[2]);
        EXPECT_EQ(velocities(), (std::vector<int>{64, 96, 96, 96})) << row.score;
        const std::vector<std::string> tempo = only(export_staff(1), "*01");
        ASSERT_EQ(tempo.size(), 1u) << row.score;
        EXPECT_NE(tempo[0].find(": *01 00 78 FE"), std::string::npos) << row.score << ": " << tempo[0];
    }
}

TEST(SymbolRules, MarksPlayInTheModesOfAScoreAndNotInTheMidiSettingsScale)
{
    const struct {
        short mode;
        bool play;
    } rows[] = {{0, false}, {kScoreWorkingMode, true}, {4, false}, {kMidiScoreWorkingMode, true}};
    for (const auto& r : rows) EXPECT_EQ(score_at_work(r.mode), r.play) << r.mode;
}

TEST_F(SymbolPlay, AMarkHeldForItsNoteComesBackToTheDynamicWrittenWithIt)
{
    struct Case {
        const char* name;
        std::vector<short> tools;  // put on the second note, in this order
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"accent, then forte", {kAccent, kForte}, {64, 116, 96, 96}},
        {"forte, then accent", {kForte, kAccent}, {64, 116, 96, 96}},
        {"sforzando, then forte", {kSforzando, kForte}, {64, 126, 96, 96}},
        {"forte-piano, then piano", {kFortePiano, kPiano}, {64, 96, 50, 50}},
        {"piano, then forte-piano", {kPiano, kFortePiano}, {64, 96, 50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bare_melody();
        for (short t : c.tools) put_on(t, melody[1]);
        ASSERT_EQ(items<CSymbol>(1, 1).size(), c.tools.size());
        EXPECT_EQ(velocities(), c.expected);
    }
}

TEST_F(SymbolPlay, AFermataGivesBackTheTempoOfTheMarkOnItsNote)
{
    using render_test::export_staff;
    using render_test::only;
    struct Case {
        const char* name;
        std::vector<short> tools;  // put on the third note, in this order
    };
    const Case cases[] = {
        {"fermata, then metronome mark", {kFermata, kHalfNoteMark}},
        {"metronome mark, then fermata", {kHalfNoteMark, kFermata}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bare_melody();
        for (short t : c.tools) put_on(t, melody[2]);
        ASSERT_EQ(items<CSymbol>(1, 1).size(), c.tools.size());
        // After the held beat the tempo is the mark's 120 quarter notes a minute again.
        const std::vector<std::string> tempo = only(export_staff(1), "*01");
        ASSERT_FALSE(tempo.empty());
        EXPECT_NE(tempo.back().find(": *01 00 78 FE"), std::string::npos) << tempo.back();
    }
}
