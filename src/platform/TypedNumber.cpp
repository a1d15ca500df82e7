#include "platform/TypedNumber.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

std::optional<int64_t> leading_number(const std::string& text)
{
    const char* start = text.c_str();
    char* end = nullptr;
    // strtoll holds a number past 64 bits to its nearest end.
    const long long v = std::strtoll(start, &end, 10);
    if (end == start) return std::nullopt;
    return static_cast<int64_t>(v);
}

std::optional<int64_t> typed_number(const std::string& text, NumberRange range)
{
    const std::optional<int64_t> v = leading_number(text);
    if (!v) return std::nullopt;
    return std::clamp(*v, range.low, range.high);
}

std::optional<short> typed_short(const std::string& text)
{
    const std::optional<int64_t> v = typed_number(text, kShortRange);
    if (!v) return std::nullopt;
    return static_cast<short>(*v);
}

bool number_passes_range(const std::string& text, NumberRange range)
{
    const std::optional<int64_t> v = leading_number(text);
    return v && (*v < range.low || *v > range.high);
}

}  // namespace platform
