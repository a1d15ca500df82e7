/*
 * Checks how resource files are read, on three levels: one CResFile at a time, the shared cache
 * behind the free functions read_res, size_res and gr_string, and CArrayString::load_strings on
 * top of that cache. Most tests build a file image in memory with resource_file, damage it if
 * needed, write it through a ScratchFile and read it back. The cache is global state in res_array,
 * so tests that go through it use the ResCache fixture, which empties it afterwards. The last test
 * reads the resource files of the built program instead and draws some of their pictures into a
 * PNG.
 */
#include "framework/CResFile.h"
#include "support/TestPaths.h"

#include "ResFileImage.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace test_res;

namespace {

// Takes the length from size_res rather than from a closing zero, so zero bytes stored in the
// resource are part of the result and can be compared. The buffer from read_res belongs to the
// caller and is released with std::free. A refused read gives "<null>", which keeps it apart from
// an empty text.
std::string read_text(CResFile& f, short type, short id)
{
    char* p = static_cast<char*>(f.read_res(type, id));
    if (!p) return "<null>";
    std::string s(p, static_cast<size_t>(f.size_res(type, id)));
    std::free(p);
    return s;
}

// Each test leaves the cache empty.
class ResCache : public ::testing::Test {
protected:
    // The tests compare res_array->total() with exact counts, which hold only if no file of an
    // earlier test is still open in the cache.
    void TearDown() override { free_res_files(); }
};

TEST(CResFile, FindsResourcesByTypeAndNumber)
{
    ScratchFile file("res_find.res");
    // The explicit lengths keep the closing zero in the stored bytes: a std::string made from the
    // bare literal would stop before it. The entries without a length are stored without a zero.
    std::vector<Res> res = {
        {10, 1, std::string("one\0", 4)},
        {11, 1, std::string("dialog()\0", 9)},
        {10, -3, "neg"},
        {10, 7, "first"},
        {10, 7, "second"},  // the entry nearer the start of the index wins
    };
    CResFile f;
    ASSERT_EQ(f.open_res(file.write(resource_file(res))), 1);
    EXPECT_EQ(f.uid, 19);
    EXPECT_EQ(read_text(f, 10, 1), std::string("one\0", 4));
    EXPECT_EQ(read_text(f, 11, 1), std::string("dialog()\0", 9));
    EXPECT_EQ(read_text(f, 10, -3), "neg");
    EXPECT_EQ(read_text(f, 10, 7), "first");
    EXPECT_EQ(f.size_res(10, 7), 5);
    // An absent resource has size 0 and reads as null, whether its number is missing under a known
    // type, as here, or the type itself is not in the file.
    EXPECT_EQ(f.size_res(10, 2), 0);
    EXPECT_EQ(f.read_res(10, 2), nullptr);
    EXPECT_EQ(f.read_res(3, 1), nullptr);
}

TEST(CResFile, ATextWithoutItsClosingZeroStillEndsWhereTheResourceEnds)
{
    ScratchFile file("res_unended.res");
    CResFile f;
    ASSERT_EQ(f.open_res(file.write(resource_file({{11, 5, "dialog(200,100,-1,-1,\"Titre\""}}))), 1);
    char* p = static_cast<char*>(f.read_res(11, 5));
    ASSERT_NE(p, nullptr);
    // strlen can equal the stored size only if read_res put a zero byte just after the resource's
    // own bytes, since the text was stored without one.
    EXPECT_EQ(std::strlen(p), static_cast<size_t>(f.size_res(11, 5)));
    std::free(p);
}

TEST(CResFile, RefusesDamagedIndexes)
{
    std::vector<Res> res = {{10, 1, "a"}, {10, 2, "b"}};
    std::string sound = resource_file(res);
    // Three areas, the index and one for each of the two resources, have 12-byte entries after the
    // 20-byte header, so the index starts at 20 + 36 = 56. It opens with two 16-bit values, the
    // count of entries and the room for them.
    size_t index_pos = 20 + 12 * 3;
    // Works on a copy of the sound image, so each case carries a single kind of damage and a
    // refusal can be traced to it.
    auto with = [&](size_t at, int v) {
        std::string s = sound;
        poke16(s, at, v);
        return s;
    };
    // In "entries beyond area 1" the length is set to 4 + 8 * 2 = 20 bytes, which is still too
    // short for two entries: they are numbered from 1 and entry i lies at 4 + 8 * i, so the second
    // one ends at byte 28.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no area at all", structured_file({})},
        {"area 1 too short for the counts", structured_file({std::string("\1\0\1", 3)})},
        {"more entries than room", with(index_pos, 3)},
        {"negative count", with(index_pos, -1)},
        {"negative room", with(index_pos + 2, -2)},
        {"entries beyond area 1", with(area_entry(1) + 8, 4 + 8 * 2)},
        {"index beyond the end of the file", sound.substr(0, index_pos + 10)},
        {"wrong signature", with(0, 0xD928)},
    };
    ScratchFile file("res_refused.res");
    for (const Case& c : cases) {
        CResFile f;
        EXPECT_EQ(f.open_res(file.write(c.bytes)), 0) << c.what;
        // After a refusal the object must be as good as never opened: no file handle, and lookups
        // that answer null and 0.
        EXPECT_EQ(f.fd, nullptr) << c.what;
        EXPECT_EQ(f.read_res(10, 1), nullptr) << c.what;
        EXPECT_EQ(f.size_res(10, 1), 0) << c.what;
    }
    // The undamaged image opens under the same file name, which shows that the refusals above come
    // from the damage and not from the way the image is built or written.
    CResFile f;
    EXPECT_EQ(f.open_res(file.write(sound)), 1);
}

TEST(CResFile, RefusesResourcesItCannotHandOut)
{
    // 32767 bytes is the largest resource read_res hands out. One byte more is refused, though
    // size_res still reports the true 32768, so a non-zero size does not promise a successful
    // read.
    std::vector<Res> res = {
        {10, 1, std::string(32767, 'x')},
        {10, 2, std::string(32768, 'x')},
        {10, 3, ""},
        {10, 4, "bad area"},
        {10, 5, "cut short"},
    };
    std::string bytes = resource_file(res);
    // Six areas put the index at 20 + 12 * 6 = 92. Entry 4 starts 4 + 8 * 4 = 36 bytes into it and
    // its area number is 6 bytes further, at byte 134.
    poke16(bytes, 20 + 12 * 6 + 4 + 8 * 4 + 6, 9);  // entry 4 names area 9 of 6
    bytes.resize(bytes.size() - 2);  // the last resource lacks 2 bytes
    ScratchFile file("res_sizes.res");
    CResFile f;
    // Opening still succeeds, because a bad area number or missing data spoils only the resource
    // concerned; each one is refused when it is asked for.
    ASSERT_EQ(f.open_res(file.write(bytes)), 1);
    void* p = f.read_res(10, 1);
    EXPECT_NE(p, nullptr);
    std::free(p);
    EXPECT_EQ(f.size_res(10, 2), 32768);
    EXPECT_EQ(f.read_res(10, 2), nullptr);
    EXPECT_EQ(f.read_res(10, 3), nullptr);
    EXPECT_EQ(f.size_res(10, 4), 0);
    EXPECT_EQ(f.read_res(10, 4), nullptr);
    EXPECT_EQ(f.read_res(10, 5), nullptr);
}

TEST_F(ResCache, OpensEachFileOnceWhateverTheLetterCase)
{
    ScratchFile file("cache_case.res");
    file.write(resource_file({{10, 1, std::string("x\0", 2)}}));
    std::string dir(test_output_dir());
    std::string upper_name = "CACHE_CASE.RES";
    EXPECT_EQ(size_res(dir.c_str(), "cache_case.res", 10, 1), 2);
    ASSERT_NE(res_array, nullptr);
    EXPECT_EQ(res_array->total(), 1);
    // The same path in other letters is the file already open.
    EXPECT_EQ(size_res(dir.c_str(), upper_name.c_str(), 10, 1), 2);
    EXPECT_EQ(res_array->total(), 1);
    // The whole path may also come as the first argument with a null name, here with a backslash
    // as separator. It must lead to the same cache entry, so the total stays at 1.
    char* p = static_cast<char*>(read_res((dir + "\\cache_case.res").c_str(), nullptr, 10, 1));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "x");
    std::free(p);
    EXPECT_EQ(res_array->total(), 1);

    // A file that cannot be opened is not remembered.
    EXPECT_EQ(read_res(dir.c_str(), "missing.res", 10, 1), nullptr);
    EXPECT_EQ(size_res(dir.c_str(), "missing.res", 10, 1), 0);
    EXPECT_EQ(res_array->total(), 1);

    free_res_files();
    EXPECT_EQ(res_array->total(), 0);
}

// Two program folders hold a file of the same relative name with different texts: a name read
// from one folder and then from the other gives each folder's own text, whether the program
// folder changes in between or the two are named from outside.
TEST_F(ResCache, TheSameRelativeNameInTwoProgramFoldersIsTwoFiles)
{
    TempFolder first, second;
    ASSERT_TRUE(platform::make_directory(first / "MISC"));
    ASSERT_TRUE(platform::make_directory(second / "Misc"));
    auto write = [](const std::string& path, const std::string& text) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string bytes = resource_file({{10, 1, text}});
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    write(first / "MISC/MUSIC.RES", std::string("premier\0", 8));
    write(second / "Misc/music.res", std::string("second\0", 7));
    // A destructor restores the working folder even when an ASSERT leaves the test early. It is
    // declared after the two TempFolders, so it runs before theirs, while both are still there.
    struct BackToFolder {
        std::string folder = platform::current_directory();
        ~BackToFolder() { platform::set_current_directory(folder); }
    } back;
    struct Step {
        const std::string* folder;
        // The return to the first folder matters: by then both files are open, and a cache that
        // matched on the relative name alone could give the wrong folder's text.
        const char* expected;
    } steps[] = {{&first.path(), "premier"}, {&second.path(), "second"}, {&first.path(), "premier"}};
    for (const Step& step : steps) {
        ASSERT_TRUE(platform::set_current_directory(step.folder->c_str()));
        CString line;
        EXPECT_EQ(gr_string("MISC", "MUSIC.RES", 1, 1, &line), 1) << *step.folder;
        EXPECT_STREQ(line.get(), step.expected) << *step.folder;
    }
    EXPECT_EQ(res_array->total(), 2);  // each folder's file is opened once
    CString line;
    // The working folder is the first one again, so "second" can only come from the path given.
    // The folder was made as "Misc" and is asked for as "MISC", yet no third file is opened.
    EXPECT_EQ(gr_string((second / "MISC").c_str(), "MUSIC.RES", 1, 1, &line), 1);
    EXPECT_STREQ(line.get(), "second");
    EXPECT_EQ(res_array->total(), 2);
}

TEST_F(ResCache, StringListLines)
{
    // Lines count from 1. Two neighbouring characters out of \r and \n make one line end in
    // whatever combination, and a single one does too: "a\n\n\nb" is "a", an empty line and "b",
    // while "a\r\rb" has only two lines. A line outside the text gives 0 and an empty string.
    struct Case {
        std::string text;
        short line;
        short result;
        const char* expected;
    } cases[] = {
        {std::string("a\r\nb\0", 5), 1, 1, "a"},
        {std::string("a\r\nb\0", 5), 2, 1, "b"},
        {std::string("a\r\nb\0", 5), 3, 0, ""},
        {std::string("a\r\nb\0", 5), 0, 0, ""},
        {std::string("a\r\n\r\nb\0", 7), 2, 1, ""},
        {std::string("a\r\n\r\nb\0", 7), 3, 1, "b"},
        {std::string("a\n\rb\0", 5), 2, 1, "b"},
        {std::string("a\r\rb\0", 5), 2, 1, "b"},
        {std::string("a\n\n\nb\0", 6), 2, 1, ""},
        {std::string("a\r\n\0", 4), 2, 1, ""},  // the piece after the last line end
        {std::string("a\0b\r\nc", 6), 2, 0, ""},  // the text ends at its zero byte
        {"no zero byte\rat the end", 2, 1, "at the end"},
    };
    ScratchFile file("cache_lines.res");
    std::string dir(test_output_dir());
    for (const Case& c : cases) {
        file.write(resource_file({{10, 5, c.text}}));
        // The file was rewritten under the same name, and the cache would go on using the one it
        // already has open. Emptying it makes the next call open the new contents.
        free_res_files();
        CString out;
        // The old text shows that a failed call clears the output instead of leaving it alone.
        out.set("previous");
        EXPECT_EQ(gr_string(dir.c_str(), "cache_lines.res", 5, c.line, &out), c.result) << "line " << c.line;
        EXPECT_STREQ(out.get(), c.expected) << "line " << c.line;
    }
    CString out;
    out.set("previous");
    EXPECT_EQ(gr_string(dir.c_str(), "cache_lines.res", 6, 1, &out), 0);
    EXPECT_STREQ(out.get(), "");
    EXPECT_EQ(gr_string(dir.c_str(), "missing.res", 5, 1, &out), 0);
}

TEST_F(ResCache, LoadStrings)
{
    struct Case {
        std::string text;
        std::vector<std::string> strings;
    } cases[] = {
        {std::string("a\r\nb\r\n\0", 7), {"a", "b"}},  // no empty string after the last line end
        {std::string("a\r\n\r\nb\0", 7), {"a", "", "b"}},
        {std::string("\0", 1), {}},
        {"x\ry", {"x", "y"}},
    };
    ScratchFile file("cache_load.res");
    std::string dir(test_output_dir());
    for (const Case& c : cases) {
        file.write(resource_file({{10, 4, c.text}}));
        free_res_files();
        CArrayString list;
        // The list starts with an entry so that the totals below prove load_strings replaces the
        // contents rather than adding to them.
        list.add();
        list.get(1)->set("old");
        EXPECT_EQ(list.load_strings(dir.c_str(), "cache_load.res", 4), 1);
        ASSERT_EQ(list.total(), static_cast<short>(c.strings.size()));
        for (short i = 1; i <= list.total(); ++i)
            EXPECT_STREQ(list.get(i)->get(), c.strings[static_cast<size_t>(i) - 1].c_str());
    }
    CArrayString list;
    list.add();
    // A missing resource returns 0 and still empties the list, so callers cannot count on their
    // old strings after a failure.
    EXPECT_EQ(list.load_strings(dir.c_str(), "cache_load.res", 99), 0);
    EXPECT_EQ(list.total(), 0);
    EXPECT_EQ(list.load_strings(dir.c_str(), "missing.res", 4), 0);
}

// Writes the 16-colour pictures side by side into a PNG, 4 screen pixels a picture pixel, so
// that a person can check them, in the library's 16 colours.
void write_preview(const std::vector<unsigned char*>& pictures, const std::string& path)
{
    static const unsigned char colours[16][3] = {{0, 0, 0},     {128, 128, 0}, {192, 192, 192}, {128, 128, 128},
                                                 {0, 0, 128},   {0, 0, 255},   {0, 128, 0},     {0, 255, 0},
                                                 {128, 0, 0},   {255, 0, 0},   {0, 128, 128},   {0, 255, 255},
                                                 {128, 0, 128}, {255, 0, 255}, {255, 255, 0},   {255, 255, 255}};
    const int scale = 4, cell = 24;
    int width = static_cast<int>(pictures.size()) * cell * scale, height = cell * scale;
    // The fill of 230 is a light grey that stays visible wherever a picture is smaller than its
    // 24-pixel cell, which separates the pictures.
    std::vector<unsigned char> rgb(static_cast<size_t>(width * height) * 3, 230);
    for (size_t k = 0; k < pictures.size(); ++k) {
        const unsigned char* p = pictures[k];
        // Sizes are stored low byte first. Two pixels share a byte and rows are padded to 4 bytes:
        // a width of 20 needs 10 bytes and takes (20 + 7) / 8 * 4 = 12.
        int w = p[2] | p[3] << 8, h = p[4] | p[5] << 8, row_bytes = (w + 7) / 8 * 4;
        for (int y = 0; y < h && y < cell; ++y)
            for (int x = 0; x < w && x < cell; ++x) {
                unsigned char byte = p[22 + (h - 1 - y) * row_bytes + x / 2];  // rows from the bottom
                // The left pixel of each pair is in the high four bits, so even x takes the upper
                // half of the byte and odd x the lower.
                const unsigned char* c = colours[x % 2 ? byte & 15 : byte >> 4];
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        // Picture k starts k * 24 picture pixels to the right. The position is
                        // counted in screen pixels and then multiplied by 3 for the RGB bytes.
                        size_t at = (static_cast<size_t>((y * scale + dy) * width) +
                                     (static_cast<int>(k) * cell + x) * scale + dx) *
                            3;
                        std::copy(c, c + 3, &rgb[at]);
                    }
            }
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, &rgb[static_cast<size_t>(y * width) * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// The files the build compiles from data/resources, read back from the program directory.
TEST_F(ResCache, ProgramResourceFiles)
{
    std::string misc = std::string(build_data_dir()) + "/misc";
    const char* dir = misc.c_str();
    CString s;
    EXPECT_NE(size_res(dir, "CLASSES.RES", 10, 1), 0);
    EXPECT_EQ(gr_string(dir, "CLASSES.RES", 65, 2, &s), 1);
    EXPECT_STREQ(s.get(), "OK");
    EXPECT_EQ(gr_string(dir, "CLASSES.RES", 65, 3, &s), 1);
    EXPECT_STREQ(s.get(), "Annuler");
    EXPECT_EQ(gr_string(dir, "CLASSES.RES", 65, 17, &s), 1);
    EXPECT_EQ(gr_string(dir, "MUSIC.RES", 65, 13, &s), 1);
    EXPECT_STREQ(s.get(), "Annuler");
    EXPECT_EQ(gr_string(dir, "MUSIC.RES", 76, 2, &s), 1);
    EXPECT_STREQ(s.get(), "R\xE9");  // Windows-1252
    CArrayString notes;
    EXPECT_EQ(notes.load_strings(dir, "MUSIC.RES", 77), 1);
    ASSERT_EQ(notes.total(), 7);
    EXPECT_STREQ(notes.get(7)->get(), "B");

    // Text dialogs and the menu bar are zero-terminated keyword records.
    for (short id : {3, 6, 7, 8, 10, 11}) {
        char* d = static_cast<char*>(read_res(dir, "CLASSES.RES", 11, id));
        ASSERT_NE(d, nullptr) << id;
        EXPECT_EQ(std::strncmp(d, "dialog(", 7), 0) << id;
        // The stored size includes the closing zero, so the last byte of the resource itself is
        // checked, not one added while reading.
        EXPECT_EQ(d[size_res(dir, "CLASSES.RES", 11, id) - 1], '\0') << id;
        std::free(d);
    }
    char* menu = static_cast<char*>(read_res(dir, "Brindlecot.res", 12, 1));
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(std::strstr(menu, "item(110,\"Quitter\",\"Q\",\"Alt+F4\")"), nullptr);
    std::free(menu);

    // A picture: 16 colours, its size and name, then the rows from the bottom.
    auto* pic = static_cast<unsigned char*>(read_res(dir, "MUSIC.RES", 3, 65));
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic[0] | pic[1] << 8, 16);
    EXPECT_EQ(pic[2] | pic[3] << 8, 20);
    EXPECT_EQ(pic[4] | pic[5] << 8, 20);
    EXPECT_STREQ(reinterpret_cast<char*>(pic + 6), "rectangle");
    // The rows start at byte 22, after the name field at byte 6. A width of 20 is padded to 24
    // pixels of half a byte each, so the size is 22 + 240 = 262.
    EXPECT_EQ(size_res(dir, "MUSIC.RES", 3, 65), 22 + 20 * 24 / 2);
    std::free(pic);

    // The tool buttons of the picture and drawing editors, previewed in a PNG.
    std::vector<unsigned char*> tools;
    for (short id : {21, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76}) {
        tools.push_back(static_cast<unsigned char*>(read_res(dir, "MUSIC.RES", 3, id)));
        ASSERT_NE(tools.back(), nullptr) << id;
        // write_preview unpacks four bits a pixel without looking at the colour count, so each
        // picture must be a 16-colour one before it is passed on.
        EXPECT_EQ(tools.back()[0], 16) << id;
    }
    write_preview(tools, std::string(test_output_dir()) + "/resource_tool_pictures.png");
    for (unsigned char* p : tools) std::free(p);

    // A binary dialog: its number at byte 12 and its four items at byte 14.
    auto* dlg = static_cast<short*>(read_res(dir, "MUSIC.RES", 2, 134));
    ASSERT_NE(dlg, nullptr);
    // The pointer is to 16-bit values, so index 6 is byte 12 and index 7 is byte 14.
    EXPECT_EQ(dlg[6], 134);
    EXPECT_EQ(dlg[7], 4);
    std::free(dlg);

    // Three different files were read through the cache, however many calls each one had. The file
    // below is opened by a CResFile of its own, outside the cache.
    EXPECT_EQ(res_array->total(), 3);
    CResFile composer;
    std::string path = misc + "/COMPOSER.RES";
    EXPECT_EQ(composer.open_res(path.c_str()), 1);
}

}  // namespace
