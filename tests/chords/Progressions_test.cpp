// The chord progressions: the file read on every kind of line end, and the lines the audition
// takes.
#include "chords/Progressions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every '\n' in the text becomes the given end and all other characters are copied as they are, so
// one sample serves each line-end style: "C\nF" with "\r\n" gives "C\r\nF".
std::string with_line_ends(const std::string& lf_text, const std::string& end)
{
    std::string out;
    for (char c : lf_text) out += c == '\n' ? end : std::string(1, c);
    return out;
}

// The layout is a count of progressions, then for each one its name, its number of chords and one
// chord per line. Two tests read this sample, so a change here must be carried into both sets of
// expectations.
const char* const kTwo = "2\n"
                         "Cadence parfaite\n"
                         "4\n"
                         "C\nF\nG\nC\n"
                         "Blues court\n"
                         "3\n"
                         "C7\nF7\nG7\n";

class ProgressionLineEnds : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgressionLineEnds, ReadTheSameProgressions)
{
    const std::vector<ChordProgressionEntry> p = parse_progressions(with_line_ends(kTwo, GetParam()));
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].name, "Cadence parfaite");
    EXPECT_EQ(p[0].chords, (std::vector<std::string>{"C", "F", "G", "C"}));
    EXPECT_EQ(p[1].name, "Blues court");
    EXPECT_EQ(p[1].chords, (std::vector<std::string>{"C7", "F7", "G7"}));
}

INSTANTIATE_TEST_SUITE_P(LfCrCrLf, ProgressionLineEnds, ::testing::Values("\n", "\r", "\r\n"));

TEST(ProgressionFile, BlanksAfterANumberAndAShortFileAreTakenAsFarAsTheyGo)
{
    // Blanks and empty lines after a count are skipped; the last entry lacks a chord line.
    const std::vector<ChordProgressionEntry> p =
        parse_progressions("3 \r\n\r\n  Une\r\n2\r\nAm\r\nDm\r\nDeux\r\n5\r\nC\r\n");
    // The text announces three progressions, but "Deux" promises five chords and the text ends
    // after one. That entry is dropped whole rather than kept with a single chord, leaving only
    // "Une", whose leading blanks are gone.
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].name, "Une");
    EXPECT_EQ(p[0].chords, (std::vector<std::string>{"Am", "Dm"}));
    EXPECT_TRUE(parse_progressions("").empty());
    EXPECT_TRUE(parse_progressions("x\nC\n").empty());
    EXPECT_TRUE(parse_progressions("-2\nA\n1\nC\n").empty());
    // Starts as true so that the false checked below can only come from the call.
    bool found = true;
    EXPECT_TRUE(read_progressions_file("/nonexistent/Progressions.dat", &found).empty());
    EXPECT_FALSE(found);
}

// Numbers too large for any count end the reading where they stand, keeping what came before.
TEST(ProgressionFile, NumbersBeyondEveryCountEndTheReading)
{
    const struct {
        const char* what;
        const char* bytes;
        size_t kept;
    } cases[] = {
        {"a 20-digit chord count", "2\nUne\n1\nC\nDeux\n12345678901234567890\nC\n", 1},
        {"a 20-digit progression count", "12345678901234567890\nUne\n1\nC\n", 1},
        {"a 40-digit negative count", "-1234567890123456789012345678901234567890\nUne\n1\nC\n", 0},
        {"a 20-digit negative chord count", "1\nUne\n-12345678901234567890\nC\n", 0},
    };
    for (const auto& c : cases) {
        // Declared outside the macro so that the result is still in scope for the size check after
        // it.
        std::vector<ChordProgressionEntry> p;
        EXPECT_NO_THROW(p = parse_progressions(c.bytes)) << c.what;
        EXPECT_EQ(p.size(), c.kept) << c.what;
    }
}

TEST(ProgressionFile, TheAuditionsLinesAreTheNameThenTheChords)
{
    const auto lines = progression_lines(parse_progressions(kTwo));
    ASSERT_EQ(lines.size(), 2u);
    // The second entry is checked: its name comes first, followed by its three chords in file
    // order.
    EXPECT_EQ(lines[1], (std::vector<std::string>{"Blues court", "C7", "F7", "G7"}));
}

}  // namespace
