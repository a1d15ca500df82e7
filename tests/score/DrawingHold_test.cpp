#include "score/DrawingHold.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "score/DocumentServices.h"
#include "score/MusicClasses.h"
#include "score/MusicSettings.h"

namespace {

TEST(DrawingHold, TheFlagGoesBackToItsValueAndOnlyTheLastHolderRepaints)
{
    const struct {
        short previous;
        bool refused;
        HoldEnd end;
    } cases[] = {
        {0, false, {0, false}},
        {0, true, {0, true}},
        {1, true, {1, false}},  // an outer hold is still in force: it repaints when it ends
        {1, false, {1, false}},
    };
    for (const auto& c : cases) {
        const HoldEnd end = end_of_hold(c.previous, c.refused);
        EXPECT_EQ(end.flag, c.end.flag) << c.previous << c.refused;
        EXPECT_EQ(end.repaint, c.end.repaint) << c.previous << c.refused;
    }
}

// Two views stand open; the repaints they are asked for are counted.
class Holds : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_hooks = document_view_hooks;
        repaints.clear();
        document_view_hooks.repaint = [](View* v) { repaints.push_back(v); };
        for (short i = 0; i < 2; i++) vue[i + 1] = reinterpret_cast<View*>(&views[i]);
    }
    void TearDown() override
    {
        vue[1] = vue[2] = nullptr;
        document_view_hooks = saved_hooks;
        editeur_non_affichable = 0;
    }
    // Runs the steps: 'H' a hold begins, 'E' the latest ends, 'P' the views are asked to paint
    // (and refuse while drawing is held), 'S' the flag is raised outside any hold. Gives the
    // flag after each step.
    std::string run(const std::string& steps)
    {
        std::vector<std::unique_ptr<DrawingHold>> holds;
        std::string flags;
        for (char s : steps) {
            if (s == 'H') holds.push_back(std::make_unique<DrawingHold>());
            if (s == 'E') holds.pop_back();
            if (s == 'P' && editeur_non_affichable) note_refused_paint();
            if (s == 'S') editeur_non_affichable = 1;
            flags += std::to_string(editeur_non_affichable);
        }
        return flags;
    }
    DocumentViewHooks saved_hooks{};
    long views[2] = {};
    inline static std::vector<View*> repaints;
};

TEST_F(Holds, NestedHoldsKeepDrawingOffAndARefusedPaintIsRepeatedOnce)
{
    const struct {
        const char* steps;
        const char* flags;
        size_t repaints;  // of each view
    } cases[] = {
        {"HE", "10", 0},  // nothing asked, nothing repeated
        {"HPE", "110", 1},  // asked while held, repeated at the end
        {"HPPE", "1110", 1},  // asked twice, repeated once
        {"HHPEE", "11110", 1},  // asked when the outer hold ends, not the inner one
        {"HHEPE", "11110", 1},  // asked after the inner hold ended
        {"HPEHE", "11010", 1},  // the second hold had nothing refused
        {"PHE", "010", 0},  // painted: nothing to repeat
        {"SHPE", "1111", 0},  // the flag raised before stays up: no repaint yet
    };
    for (const auto& c : cases) {
        repaints.clear();
        EXPECT_EQ(run(c.steps), c.flags) << c.steps;
        EXPECT_EQ(repaints.size(), 2 * c.repaints) << c.steps;
        editeur_non_affichable = 0;
        run("HE");  // a refused paint left from a case does not spill into the next
    }
}

}  // namespace
