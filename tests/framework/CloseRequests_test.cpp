#include "framework/CloseRequests.h"

#include "AppFixture.h"
#include "framework/MessageBoxes.h"

using namespace platform;

namespace {

class CloseRequestsTest : public AppFixture {
protected:
    // The quit messages waiting in the queue now, taken out (the frame's timer keeps the queue
    // from ever running dry, so a few turns are enough).
    int quits_waiting()
    {
        int n = 0;
        Message m;
        for (int i = 0; i < 20 && wm->peek_message(m, true); i++) n += m.kind == MessageKind::Quit;
        return n;
    }
};

TEST_F(CloseRequestsTest, ARequestBeforeThereIsAManagerIsKeptForIt)
{
    CloseRequests requests;
    EXPECT_FALSE(requests.requested());
    requests.request();  // the program is still starting
    EXPECT_TRUE(requests.requested());
    EXPECT_EQ(quits_waiting(), 0);
    requests.set_target(wm.get());
    EXPECT_EQ(quits_waiting(), 1);
    requests.set_target(wm.get());
    EXPECT_EQ(quits_waiting(), 0) << "kept once only";
    requests.request();
    EXPECT_EQ(quits_waiting(), 1);
    requests.set_target(nullptr);  // the program is ending: nothing goes anywhere
    requests.request();
    EXPECT_EQ(quits_waiting(), 0);
}

// A request ends a modal box's loop: the box is cancelled and the quit stays queued for the
// loop under it, which ends in turn.
TEST_F(CloseRequestsTest, ARequestCancelsAModalBoxAndEndsTheProgramsLoop)
{
    CloseRequests requests;
    requests.set_target(wm.get());
    MessageBoxRequest box;
    box.text = "Une question ?";
    box.question = true;
    requests.request();
    EXPECT_EQ(show_message_box(box), 0) << "cancelled, not answered yes";
    EXPECT_EQ(wm->top_level_windows().size(), 1u) << "the box is gone, the frame stays";
    EXPECT_EQ(application->run(), 0) << "the program's own loop ends on the quit left queued";
}

}  // namespace
