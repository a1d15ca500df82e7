/*
 * Writes small structured files to scratch paths, some damaged on purpose, and checks what
 * CStructFile makes of them. Each test builds the bytes in memory, patches header or table fields
 * with poke16, writes them out and opens the result. Areas are numbered from 1, and calls answer 1
 * for success and 0 for refusal. One object may open several files in turn, so the tests also
 * check what a failed open leaves behind.
 */
#include "framework/CStructFile.h"
#include "support/TestPaths.h"

#include "ResFileImage.h"

#include <gtest/gtest.h>

using namespace test_res;

namespace {

TEST(CStructFile, RefusesWhatIsNotAStructuredFile)
{
    std::string sound = structured_file({"abc"});
    std::string wrong_signature = sound;
    // The signature 0xD927 is stored low byte first, as 27 D9; swapping the two bytes makes it
    // 0x27D9.
    wrong_signature[0] = '\xD9';
    wrong_signature[1] = '\x27';
    std::string negative_count = sound;
    poke16(negative_count, 16, -1);
    const std::string cases[] = {
        "",  // empty
        std::string("\x27\xD9", 2),  // header cut short
        wrong_signature,
        sound.substr(0, 25),  // area table cut short
        negative_count,
    };
    ScratchFile file("struct_refused.bin");
    for (const std::string& bytes : cases) {
        CStructFile f;
        EXPECT_EQ(f.open(file.write(bytes)), 0) << bytes.size() << " bytes";
        EXPECT_EQ(f.fd, nullptr);
        EXPECT_EQ(f.get_tot_area(), 0);
        char c;
        // A refused file must leave the object closed, so even a one-byte read of area 1 fails.
        EXPECT_EQ(f.read_area(1, 0, 1, &c), 0);
    }
    CStructFile missing;
    EXPECT_EQ(missing.open("no such file.res"), 0);
    EXPECT_EQ(missing.open(nullptr), 0);
}

TEST(CStructFile, AreaTableSizeLimit)
{
    ScratchFile file("struct_limit.bin");
    CStructFile f;
    // Each empty string makes an area of length 0, so the table is at its largest while the file
    // stays small. max_area comes out 100 above the count: 2565 + 100 = 2665.
    EXPECT_EQ(f.open(file.write(structured_file(std::vector<std::string>(2565)))), 1);
    EXPECT_EQ(f.get_tot_area(), 2565);
    EXPECT_EQ(f.max_area, 2665);
    EXPECT_EQ(f.open(file.write(structured_file(std::vector<std::string>(2566)))), 0);
    EXPECT_EQ(f.fd, nullptr);
}

TEST(CStructFile, ReadAreaIsCutAtTheAreaEndAndRefusesReadsOutside)
{
    std::string bytes = structured_file({"0123456789", "abcdef"});
    ScratchFile file("struct_read.bin");
    CStructFile f;
    ASSERT_EQ(f.open(file.write(bytes)), 1);
    EXPECT_EQ(f.get_tot_area(), 2);
    EXPECT_EQ(f.area_length(1), 10);
    EXPECT_EQ(f.area_length(2), 6);
    EXPECT_EQ(f.area_length(3), 0);

    struct Case {
        short n;
        int32_t offset, length;
        short result;
        const char* text;
    } cases[] = {
        {1, 0, 10, 1, "0123456789"},
        {1, 7, 50, 1, "789"},  // cut at the area's end
        {2, 2, 3, 1, "cde"},
        {2, 6, 1, 0, ""},  // nothing left after the cut
        {2, 100, 1, 0, ""},
        {2, -1, 2, 0, ""},
        {2, 0, -5, 0, ""},
        {2, 0, 0, 0, ""},
        {0, 0, 1, 0, ""},
        {3, 0, 1, 0, ""},
        {-1, 0, 1, 0, ""},
    };
    for (const Case& c : cases) {
        // The zeroed buffer terminates the text that was read, and shows as "" if a refused read
        // leaves it alone.
        char buf[64] = {};
        EXPECT_EQ(f.read_area(c.n, c.offset, c.length, buf), c.result)
            << "area " << c.n << " offset " << c.offset << " length " << c.length;
        EXPECT_STREQ(buf, c.text);
    }

    // An area that claims bytes beyond the end of the file: the read falls short.
    std::string truncated = bytes.substr(0, bytes.size() - 2);
    // Opening does not compare areas with the file size. Area 2 still claims 6 bytes but 4 remain,
    // so reading 6 fails and reading 4 works.
    ASSERT_EQ(f.open(file.write(truncated)), 1);
    char buf[8];
    EXPECT_EQ(f.read_area(2, 0, 6, buf), 0);
    EXPECT_EQ(f.read_area(2, 0, 4, buf), 1);
    // An area placed before the start of the file or with a negative length.
    std::string negative = bytes;
    // 0xFFFF sets the sign bit, turning area 1's position and area 2's length negative.
    poke16(negative, area_entry(1) + 6, 0xFFFF);
    poke16(negative, area_entry(2) + 10, 0xFFFF);
    ASSERT_EQ(f.open(file.write(negative)), 1);
    EXPECT_EQ(f.read_area(1, 0, 1, buf), 0);
    EXPECT_EQ(f.read_area(2, 0, 1, buf), 0);
    EXPECT_EQ(f.area_length(2), 0);
}

TEST(CStructFile, HeaderAndClosing)
{
    std::string bytes = structured_file({"x"});
    poke16(bytes, 2, 0x7DA);
    poke16(bytes, 4, 3);
    ScratchFile file("Struct_Name.bin");
    CStructFile f;
    File_info info{};
    EXPECT_EQ(f.get_info(&info), 0);
    ASSERT_EQ(f.open(file.write(bytes)), 1);
    ASSERT_EQ(f.get_info(&info), 1);
    EXPECT_EQ(info.signature, 0xD927);
    EXPECT_EQ(info.type, 0x7DA);
    EXPECT_EQ(info.version, 3);
    EXPECT_EQ(f.uid, 18);

    // Opening another file closes the first; a failed open leaves the object closed.
    EXPECT_EQ(f.open("no such file.res"), 0);
    EXPECT_EQ(f.area_length(1), 0);
    EXPECT_EQ(f.get_info(&info), 0);
}

TEST(CStructFile, PathsWithBackslashes)
{
    ScratchFile file("struct_backslash.bin");
    file.write(structured_file({"x"}));
    std::string dir(test_output_dir());
    CStructFile f;
    // The file was written under its plain name, so this open succeeds only if the backslash
    // counts as a directory separator.
    EXPECT_EQ(f.open((dir + "\\struct_backslash.bin").c_str()), 1);
}

}  // namespace
