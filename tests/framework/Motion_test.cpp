// The says of what moves on the screen by itself: the frame timer is kept while any of them
// moves, and a say taken back (its owner gone) keeps nothing.
#include "framework/Motion.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(Motion, AnySayThatMovesKeepsTheFrameTimerAndEverySayIsAsked)
{
    struct Case {
        const char* what;
        std::vector<bool> says;
        bool moving;
    };
    const Case cases[] = {
        {"no say", {}, false},
        {"one still", {false}, false},
        {"one moving", {true}, true},
        {"the first moving, the second still", {true, false}, true},
        {"the first still, the second moving", {false, true}, true},
        {"three still", {false, false, false}, false},
    };
    for (const Case& c : cases) {
        Motion motion;
        int asked = 0;
        for (bool moves : c.says)
            motion.add([moves, &asked] {
                asked++;
                return moves;
            });
        EXPECT_EQ(motion.moving(), c.moving) << c.what;
        EXPECT_EQ(asked, (int)c.says.size()) << c.what;
    }
}

TEST(Motion, ASayFollowsItsOwnerAndEndsWithIt)
{
    Motion motion;
    bool falling = true;
    {
        const Motion::Say meters(motion, [&falling] { return falling; });
        EXPECT_TRUE(motion.moving()) << "the meters fall";
        falling = false;
        EXPECT_FALSE(motion.moving()) << "the meters at their zero";
        falling = true;
        EXPECT_TRUE(motion.moving()) << "a new sound raises them";
    }
    EXPECT_FALSE(motion.moving()) << "the dialog gone, its say is gone";
    EXPECT_EQ(motion.says(), 0u);

    // Says taken back in any order leave the others; an unknown key changes nothing.
    const int a = motion.add([] { return false; });
    const int b = motion.add([] { return true; });
    motion.remove(a + b + 100);
    EXPECT_TRUE(motion.moving());
    motion.remove(b);
    EXPECT_FALSE(motion.moving());
    EXPECT_EQ(motion.says(), 1u);
    motion.remove(a);
    EXPECT_EQ(motion.says(), 0u);
}

}  // namespace
