#include "platform/Cp1252.h"

#include <gtest/gtest.h>

#include <string>

using platform::cp1252_to_utf8;
using platform::utf8_to_cp1252;

TEST(Cp1252, ConvertsBothWays)
{
    struct Case {
        const char* cp1252;
        const char* utf8;
    };
    const Case cases[] = {
        {"abc", "abc"},           {"Biblioth\xE8que d'origine", "Biblioth\xC3\xA8que d'origine"},
        {"\x80", "\xE2\x82\xAC"},  // euro sign
        {"\x9C", "\xC5\x93"},  // oe ligature
        {"\xFF", "\xC3\xBF"},     {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp1252_to_utf8(c.cp1252), c.utf8) << c.cp1252;
        EXPECT_EQ(utf8_to_cp1252(c.utf8), c.cp1252) << c.utf8;
    }
}

TEST(Cp1252, EveryDefinedByteRoundTrips)
{
    for (int b = 1; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        if (platform::cp1252_code_point(static_cast<unsigned char>(b)) == 0xFFFD) continue;
        EXPECT_EQ(utf8_to_cp1252(cp1252_to_utf8(one)), one) << b;
    }
}

TEST(Cp1252, UnmappableAndMalformedBecomeQuestionMarks)
{
    EXPECT_EQ(utf8_to_cp1252("\xE4\xB8\xAD"), "?");  // a CJK character
    EXPECT_EQ(utf8_to_cp1252("a\xC3"), "a?");  // truncated sequence
    EXPECT_EQ(utf8_to_cp1252("\xC3(x"), "?(x");  // bad continuation byte
    EXPECT_EQ(cp1252_to_utf8("\x81"), "\xEF\xBF\xBD");  // undefined byte
    // Over-long forms never become the character they spell: no dot, slash, backslash or NUL
    // can hide in a name read from the disk.
    struct Case {
        std::string utf8;
        std::string cp1252;
    };
    const Case overlong[] = {
        {"\xC0\xAE\xC0\xAE", "??"},  // ".."
        {"a\xC0\xAF"
         "b",
         "a?b"},  // "/"
        {"\xC1\x9C", "?"},  // "\\"
        {std::string("\xC0\x80", 2), "?"},  // NUL
        {"\xE0\x80\xAE", "?"},  // "." in three bytes
        {"\xF0\x80\x80\xAE", "?"},  // "." in four bytes
        {"\xE0\x83\xA9", "?"},  // e acute in three bytes
        {"\xC2\x80\xC3\xA9", "?\xE9"},  // the shortest forms still convert
    };
    for (const Case& c : overlong) EXPECT_EQ(utf8_to_cp1252(c.utf8), c.cp1252);
}

TEST(Cp1252, WhatOneKeyPressTyped)
{
    struct Case {
        const char* utf8;
        int32_t character;
    };
    const Case cases[] = {
        {"a", 'a'},
        {"?", '?'},  // a real question mark is typed
        {"\xC3\xA9", 0xE9},  // e acute
        {"\xE2\x82\xAC", 0x80},  // euro sign
        {"\xC5\x82", platform::kUnstorableCharacter},  // l with stroke: no Windows-1252 form
        {"\xE4\xB8\xAD", platform::kUnstorableCharacter},  // a CJK character
        {"\xC3", platform::kUnstorableCharacter},  // malformed
        {"", -1},
        {"ab", -1},  // a composed pair is not one key's
    };
    for (const Case& c : cases) EXPECT_EQ(platform::typed_character(c.utf8), c.character) << c.utf8;
}

// A text of unknown encoding: converted only when it is well-formed UTF-8 beyond ASCII.
TEST(Cp1252, ATextOfUnknownEncodingIsConvertedOnlyWhenItIsUtf8)
{
    const struct {
        const char* text;
        bool utf8_beyond_ascii;
        const char* in_code_page;
    } cases[] = {
        {"abc", false, "abc"},
        {"", false, ""},
        {"tr\xC3\xA8s", true, "tr\xE8s"},
        {"tr\xE8s", false, "tr\xE8s"},  // Latin-1: kept
        {"\xC0\xAE", false, "\xC0\xAE"},  // overlong: not UTF-8, kept byte for byte
        {"\xC3\xA9\xE9", false, "\xC3\xA9\xE9"},  // UTF-8 then a Latin-1 byte: kept
        {"\xE2\x82\xAC 5", true, "\x80 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::is_utf8_beyond_ascii(c.text), c.utf8_beyond_ascii);
        EXPECT_EQ(platform::text_in_code_page(c.text), c.in_code_page);
    }
}
