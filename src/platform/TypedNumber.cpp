/*
 * Reads a number with strtoll and holds it to a range; the functions that take a std::string all
 * end in number_at.
 */
#include "platform/TypedNumber.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

std::optional<int64_t> number_at(const char* text, NumberRange range, const char** end)
{
    char* stop = nullptr;
    // strtoll holds a number past 64 bits to its nearest end.
    const long long v = std::strtoll(text, &stop, 10);
    *end = stop;
    // Tells a text without a number from a typed 0, for which strtoll returns the same value.
    if (stop == text) return std::nullopt;
    return std::clamp(static_cast<int64_t>(v), range.low, range.high);
}

std::optional<int64_t> leading_number(const std::string& text)
{
    return typed_number(text, {INT64_MIN, INT64_MAX});
}

std::optional<int64_t> typed_number(const std::string& text, NumberRange range)
{
    const char* end = nullptr;
    return number_at(text.c_str(), range, &end);
}

std::optional<short> typed_short(const std::string& text)
{
    const std::optional<int64_t> v = typed_number(text, kShortRange);
    if (!v) return std::nullopt;
    return static_cast<short>(*v);
}

bool number_passes_range(const std::string& text, NumberRange range)
{
    // Read over all 64 bits first: held to kShortRange at once, 40000 would come back as 32767 and
    // seem to fit.
    const std::optional<int64_t> v = leading_number(text);
    return v && (*v < range.low || *v > range.high);
}

}  // namespace platform
