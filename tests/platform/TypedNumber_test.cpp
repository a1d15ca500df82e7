// Numbers read from what is typed into fields: never wrapped into another number.
#include "platform/TypedNumber.h"

#include <gtest/gtest.h>

#include <optional>

using namespace platform;

// Tables of typed text go through typed_short, which must give the nearest short or nothing when
// no number leads, and number_passes_range, which must tell when that limit was exceeded.
TEST(TypedNumber, TheLeadingNumberIsHeldToItsVariable)
{
    struct Case {
        const char* text;
        std::optional<short> read;
    };
    // 70000 cut to 16 bits would be 4464, so expecting 32767 tells limiting from wrapping. The
    // 23-digit rows exceed even 64 bits.
    const Case cases[] = {
        {"42", 42},
        {"  7", 7},
        {"+5", 5},
        {"-12", -12},
        {"12 mesures", 12},
        {"32767", 32767},
        {"32768", 32767},
        {"70000", 32767},
        {"99999", 32767},
        {"-32768", -32768},
        {"-70000", -32768},
        {"99999999999999999999999", 32767},
        {"-99999999999999999999999", -32768},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"-", std::nullopt},
        {" x1", std::nullopt},
    };
    // The quotes keep empty text and leading spaces visible in a failure message.
    for (const Case& c : cases) EXPECT_EQ(typed_short(c.text), c.read) << '"' << c.text << '"';
}

TEST(TypedNumber, ANumberPastItsRangeIsTold)
{
    struct Case {
        const char* text;
        bool passes;
    };
    // Both ends count as inside the range. Text without a number gives false too, so false alone
    // doesn't mean a number was read.
    const Case cases[] = {
        {"32767", false}, {"32768", true},  {"-32768", false}, {"-32769", true},
        {"7000x", false}, {"70000x", true}, {"", false},       {"abc", false},
    };
    for (const Case& c : cases) EXPECT_EQ(number_passes_range(c.text, kShortRange), c.passes) << c.text;
}
