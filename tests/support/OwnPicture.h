#pragma once
// The pictures a display test keeps of its steps are named after the test that keeps them.
// ctest runs each test in a process of its own, several at once: two tests of one fixture
// writing one file would leave a failing test's last picture to be the other's.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

// `png` ("folder/name.png") with the running test's suite and name put before ".png"
// ("folder/name.Suite.Test.png"; a parameterized test's slashes become underscores). Outside a
// test, `png` itself.
inline std::string own_picture(const std::string& png)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return png;
    std::string test = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(test.begin(), test.end(), '/', '_');
    const std::string suffix = ".png";
    const bool has_suffix =
        png.size() >= suffix.size() && png.compare(png.size() - suffix.size(), suffix.size(), suffix) == 0;
    const std::string stem = has_suffix ? png.substr(0, png.size() - suffix.size()) : png;
    return stem + "." + test + suffix;
}
