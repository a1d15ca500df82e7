#pragma once
// Numbers typed into fields. A field's text is read as a number the way people type one:
// blanks, a sign, then digits, whatever follows ignored. A number past what its variable holds
// is held to the nearest end of the range, never read as another number.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct NumberRange {
    int64_t low, high;
};
// The range of a 16-bit variable, which most fields are bound to.
constexpr NumberRange kShortRange{-32768, 32767};

// The number the text starts with, held to 64 bits; none when the text does not start with one.
std::optional<int64_t> leading_number(const std::string& text);

// The number `text` starts with, held to `range`, and `*end` past it (at `text` when none).
std::optional<int64_t> number_at(const char* text, NumberRange range, const char** end);

// The number the text starts with, held to `range`; none when the text does not start with one.
std::optional<int64_t> typed_number(const std::string& text, NumberRange range);

// The number the text starts with as a 16-bit variable holds it; none when there is none.
std::optional<short> typed_short(const std::string& text);

// Whether the text starts with a number outside `range` (a field bound to such a variable
// refuses the character that would make it).
bool number_passes_range(const std::string& text, NumberRange range);

}  // namespace platform
