// The pictures display tests keep of their steps carry the name of the test that keeps them.
#include "support/OwnPicture.h"

#include <gtest/gtest.h>

#include <string>

TEST(OwnPicture, TheRunningTestsNameStandsBeforeTheSuffix)
{
    struct Case {
        std::string png, own;
    } cases[] = {
        {"/out/notation_step.png", "/out/notation_step.OwnPicture.TheRunningTestsNameStandsBeforeTheSuffix.png"},
        {"step.png", "step.OwnPicture.TheRunningTestsNameStandsBeforeTheSuffix.png"},
        {"/out/step", "/out/step.OwnPicture.TheRunningTestsNameStandsBeforeTheSuffix.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(own_picture(c.png), c.own) << c.png;
}

class OwnPictureOfAParameter : public ::testing::TestWithParam<int> {};

// Numbered 0 and 1, as the suite numbers its instances.
TEST_P(OwnPictureOfAParameter, HasNoSlashInItsName)
{
    EXPECT_EQ(own_picture("/out/step.png"),
              "/out/step.Each_OwnPictureOfAParameter.HasNoSlashInItsName_" + std::to_string(GetParam()) + ".png");
}

INSTANTIATE_TEST_SUITE_P(Each, OwnPictureOfAParameter, ::testing::Values(0, 1));
