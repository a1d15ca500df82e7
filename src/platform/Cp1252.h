#pragma once
// Texts inside the program are Windows-1252; the system (file names, fonts, X11) speaks UTF-8.
// These two conversions are the only crossing point.

#include <cstdint>
#include <string>

namespace platform {

// Every byte has a meaning; the five bytes that code page leaves undefined become U+FFFD.
std::string cp1252_to_utf8(const std::string& text);

// Characters with no Windows-1252 form become '?'; malformed UTF-8 bytes become '?' as well.
std::string utf8_to_cp1252(const std::string& text);

// Whether the text is well-formed UTF-8 holding at least one character beyond ASCII.
bool is_utf8_beyond_ascii(const std::string& text);
// A text of unknown encoding (a MIDI file's names and lyrics) in the program's code page: a
// well-formed UTF-8 text beyond ASCII is converted, any other is kept byte for byte (a
// Windows-1252 or Latin-1 text is seldom also well-formed UTF-8).
std::string text_in_code_page(const std::string& text);

// The Unicode code point of one Windows-1252 byte (0xFFFD for the undefined ones).
unsigned cp1252_code_point(unsigned char byte);

// What one key press typed, given the display's text for it: the Windows-1252 byte of its one
// character, -1 when it typed nothing or more than one character, or kUnstorableCharacter when
// it typed a character that code page cannot hold (a malformed text counts as one), which the
// program refuses rather than storing a '?' in its place.
constexpr int32_t kUnstorableCharacter = -3;
int32_t typed_character(const std::string& utf8);

}  // namespace platform
