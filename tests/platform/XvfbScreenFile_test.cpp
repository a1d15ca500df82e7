// The screen file of a private X server read as an image: the header's layout decides where the
// pixels are, and a file that is short or laid out otherwise gives no image, never a crash.
#include "platform/XClient.h"
#include "platform/XvfbScreenFile.h"
#include "support/ProgramOnX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// The numbers of a screen file's header as an X server on a little-endian machine writes them:
// 32-bit TrueColor pixels, a colour table of 256 entries, the window's name after the numbers.
struct Header {
    uint32_t header_size = 100 + 16;
    uint32_t version = 7;
    uint32_t format = 2;
    uint32_t width = 3, height = 2;
    uint32_t byte_order = 0;
    uint32_t bits_per_pixel = 32;
    uint32_t bytes_per_line = 16;  // a row of 3 pixels padded to 4
    uint32_t red = 0xFF0000, green = 0xFF00, blue = 0xFF;
    uint32_t colours = 256;
};

void put_big_endian(std::vector<unsigned char>& bytes, size_t index, uint32_t value)
{
    for (int i = 0; i < 4; i++) bytes[index * 4 + (size_t)i] = (unsigned char)(value >> (24 - 8 * i));
}

// A whole file laid out as `h` says, with the numbers of `written` in its header: the header, its colour table, then every pixel 0x00RRGGBB with red the
// column, green the row and blue 0x5A, in the file's byte order; `cut` bytes short at the end.
std::vector<unsigned char> screen_file(const Header& written, const Header& h, size_t cut = 0)
{
    std::vector<unsigned char> bytes(h.header_size + (size_t)h.colours * 12 + (size_t)h.bytes_per_line * h.height, 0);
    const Header& w = written;
    const std::vector<std::pair<size_t, uint32_t>> fields{
        {0, w.header_size}, {1, w.version},         {2, w.format},          {3, 24},     {4, w.width},  {5, w.height},
        {7, w.byte_order},  {11, w.bits_per_pixel}, {12, w.bytes_per_line}, {14, w.red}, {15, w.green}, {16, w.blue},
        {19, w.colours}};
    for (const auto& [index, value] : fields) put_big_endian(bytes, index, value);
    const size_t pixels = h.header_size + (size_t)h.colours * 12;
    for (uint32_t y = 0; y < h.height; y++)
        for (uint32_t x = 0; x < h.width && (x + 1) * 4 <= h.bytes_per_line; x++) {
            const uint32_t p = x << 16 | y << 8 | 0x5A;
            unsigned char* at = bytes.data() + pixels + (size_t)y * h.bytes_per_line + x * 4;
            for (int i = 0; i < 4; i++) at[i] = (unsigned char)(h.byte_order ? p >> (24 - 8 * i) : p >> (8 * i));
        }
    bytes.resize(bytes.size() - std::min(cut, bytes.size()));
    return bytes;
}

// A file whose header holds `header`'s numbers. One that reads is laid out as its header says;
// one that does not is laid out as the server lays it, so that only the header is wrong.
struct LayoutCase {
    const char* name;
    Header header;
    size_t cut;
    bool read;
};

Header with(Header h, uint32_t Header::*field, uint32_t value)
{
    h.*field = value;
    return h;
}

const Header kServer{};
const LayoutCase kLayouts[] = {
    {"the server's own layout", kServer, 0, true},
    {"pixels of the other byte order", with(kServer, &Header::byte_order, 1), 0, true},
    {"no colour table", with(kServer, &Header::colours, 0), 0, true},
    {"rows without padding", with(kServer, &Header::bytes_per_line, 12), 0, true},
    {"one byte short of the last row", kServer, 1, false},
    {"a header cut in the middle", kServer, 3 * 16 + 256 * 12 + 16 + 40, false},
    {"an empty file", kServer, 100000, false},
    {"16-bit pixels", with(kServer, &Header::bits_per_pixel, 16), 0, false},
    {"blue and red exchanged", with(with(kServer, &Header::red, 0xFF), &Header::blue, 0xFF0000), 0, false},
    {"another dump version", with(kServer, &Header::version, 6), 0, false},
    {"pixels split in planes", with(kServer, &Header::format, 1), 0, false},
    {"rows narrower than their pixels", with(kServer, &Header::bytes_per_line, 8), 0, false},
    {"no rows", with(kServer, &Header::height, 0), 0, false},
    {"a header shorter than its numbers", with(kServer, &Header::header_size, 40), 0, false},
    {"a colour table past the end", with(kServer, &Header::colours, 0x7FFFFFFF), 0, false},
    {"a header past the end", with(kServer, &Header::header_size, 0xFFFFFFF0), 0, false},
    {"a height past any screen", with(kServer, &Header::height, 0x40000000), 0, false},
};

TEST(XvfbScreenFile, ReadsTheLayoutsOfItsServerAndNoOther)
{
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> bytes = screen_file(c.header, c.read ? c.header : kServer, c.cut);
        const std::optional<ScreenFileLayout> layout = screen_file_layout(bytes.data(), bytes.size());
        cairo_surface_t* image = screen_file_image(bytes.data(), bytes.size());
        ScreenPixels pixels{1, 2, 3};
        int width = -1, height = -1;
        const bool read = screen_file_pixels(bytes.data(), bytes.size(), &pixels, &width, &height);
        ASSERT_EQ(layout.has_value(), c.read);
        ASSERT_EQ(image != nullptr, c.read);
        ASSERT_EQ(read, c.read);
        if (!c.read) {
            EXPECT_EQ(pixels, (ScreenPixels{1, 2, 3})) << "nothing written";
            EXPECT_EQ(width, -1);
            EXPECT_EQ(height, -1);
            continue;
        }
        EXPECT_EQ(layout->pixels_at, c.header.header_size + c.header.colours * 12u);
        ASSERT_EQ(cairo_image_surface_get_width(image), (int)c.header.width);
        ASSERT_EQ(cairo_image_surface_get_height(image), (int)c.header.height);
        const unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        for (uint32_t y = 0; y < c.header.height; y++)
            for (uint32_t x = 0; x < c.header.width; x++)
                // Opaque, as a picture read back from a PNG file, so that the two compare.
                EXPECT_EQ(*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4),
                          0xFF000000u | x << 16 | y << 8 | 0x5Au)
                    << "at " << x << ", " << y;
        // The plain pixels are the image's, without the opaque byte, row after row.
        ASSERT_EQ(width, (int)c.header.width);
        ASSERT_EQ(height, (int)c.header.height);
        ASSERT_EQ(pixels.size(), (size_t)c.header.width * c.header.height);
        for (uint32_t y = 0; y < c.header.height; y++)
            for (uint32_t x = 0; x < c.header.width; x++)
                EXPECT_EQ(pixels[y * c.header.width + x], x << 16 | y << 8 | 0x5Au) << "at " << x << ", " << y;
        cairo_surface_destroy(image);
    }
}

// Two screens of the server's layout (three pixels by two, rows padded to four pixels) compared
// in a box, one byte of the second changed: a change inside the box tells them apart, one
// outside it or in the padding after a row's pixels does not. A box reaching past the screen is
// cut to it.
struct AreaCase {
    const char* name;
    size_t changed;  // the byte changed, counted from the first row's; none past the rows
    int left, top, right, bottom;
    bool same;
};
constexpr size_t kNoByte = 1000, kRow = 16, kPixel = 4;
const AreaCase kAreas[] = {
    {"nothing changed", kNoByte, 0, 0, 3, 2, true},
    {"a pixel inside", kRow + kPixel, 0, 0, 3, 2, false},
    {"the unused byte of a pixel inside", kRow + 2 * kPixel + 3, 0, 0, 3, 2, false},
    {"a pixel left of the box", kRow, 1, 0, 3, 2, true},
    {"a pixel right of the box", 2 * kPixel, 0, 0, 2, 2, true},
    {"a pixel above the box", kPixel, 0, 1, 3, 2, true},
    {"a pixel below the box", kRow + kPixel, 0, 0, 3, 1, true},
    {"the padding after a row", kRow + 3 * kPixel, 0, 0, 3, 2, true},
    {"a box past every edge", kRow + 2 * kPixel, -5, -5, 100, 100, false},
    {"a box with no column", kRow + kPixel, 2, 0, 1, 2, true},
};

TEST(XvfbScreenFile, ComparesTwoScreensInABoxOfTheirPixels)
{
    const std::vector<unsigned char> first = screen_file(kServer, kServer);
    const std::optional<ScreenFileLayout> layout = screen_file_layout(first.data(), first.size());
    ASSERT_TRUE(layout);
    for (const AreaCase& c : kAreas) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> second = first;
        if (c.changed != kNoByte) second[layout->pixels_at + c.changed] ^= 0x01;
        EXPECT_EQ(same_pixels_in(first.data(), second.data(), *layout, c.left, c.top, c.right, c.bottom), c.same);
    }
    const std::vector<unsigned char> unpadded = screen_file(with(kServer, &Header::bytes_per_line, 12), kServer);
    const std::optional<ScreenFileLayout> other = screen_file_layout(unpadded.data(), unpadded.size());
    ASSERT_TRUE(other);
    EXPECT_TRUE(same_layout(*layout, *layout));
    EXPECT_FALSE(same_layout(*layout, *other)) << "rows of another length";
}

// The pixels are read from a copy of the file taken in one go: what the server draws into the
// file while they are being converted does not get among them.
TEST(XvfbScreenFile, ReadsTheScreenAsItStoodWhenTheReadBegan)
{
    TempFolder folder;
    const std::string path = folder / "Xvfb_screen0";
    const std::vector<unsigned char> before = screen_file(kServer, kServer);
    const auto write = [&](const std::vector<unsigned char>& bytes) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), (long)bytes.size());
    };
    write(before);
    std::vector<unsigned char> drawn_over = before;
    std::fill(drawn_over.end() - 16 * 2, drawn_over.end(), 0xFF);  // both rows white
    ScreenPixels pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(with_screen_copy(path, false, [&](const unsigned char* bytes, size_t size) {
        write(drawn_over);  // the server draws while the look is converted
        return screen_file_pixels(bytes, size, &pixels, &width, &height);
    }));
    ASSERT_EQ(width * height, 6);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            EXPECT_EQ(pixels[(size_t)(y * width + x)], (uint32_t)(x << 16 | y << 8 | 0x5A)) << x << ", " << y;
}

TEST(XvfbScreenFile, AMissingFileGivesNoImage)
{
    TempFolder folder;
    EXPECT_EQ(read_screen_file(folder / "Xvfb_screen0"), nullptr);
    ScreenPixels pixels;
    int width = 0, height = 0;
    EXPECT_FALSE(read_screen_file_pixels(folder / "Xvfb_screen0", &pixels, &width, &height));
    EXPECT_EQ(screen_file_layout(nullptr, 0), std::nullopt);
}

// Two windows of their own colours.
struct Shown {
    int x, y, width, height;
    unsigned long colour;
};
constexpr Shown kShown[] = {{10, 20, 100, 50, 0x123456}, {200, 100, 60, 70, 0xABCDEF}};

uint32_t pixel_of(cairo_surface_t* image, int x, int y)
{
    return *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image) +
                                              y * cairo_image_surface_get_stride(image) + x * 4) &
        0xFFFFFF;
}

// The screen read from the file is the one the server gives a screenshot program, pixel for
// pixel: windows of two colours stand where they were put, and the pointer resting over one of
// them is not drawn into the file (a screenshot through the server never shows it).
TEST(XvfbScreenFileOnX, ShowsWhatTheServerShows)
{
    XvfbServer server("320x240x24");
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    for (const Shown& w : kShown) ASSERT_TRUE(leave_x_window(server.display(), w.x, w.y, w.width, w.height, w.colour));
    const std::string file = screen_file_of_display(server.display());
    const auto both_shown = [&] {
        cairo_surface_t* image = read_screen_file(file);
        bool shown = image != nullptr;
        for (const Shown& w : kShown)
            shown = shown && pixel_of(image, w.x, w.y) == w.colour &&
                pixel_of(image, w.x + w.width - 1, w.y + w.height - 1) == w.colour;
        cairo_surface_destroy(image);
        return shown;
    };
    ASSERT_TRUE(wait_until(both_shown)) << "the server keeps its screen, windows and all, in a file";
    ASSERT_TRUE(pointer_at(server.display(), kShown[0].x + 20, kShown[0].y + 20, "")) << "xdotool moves the pointer";
    TempFolder folder;
    const std::string png = folder / "root.png";
    const std::string import = XvfbServer::find_program("import");
    ASSERT_EQ(std::system(("DISPLAY=" + server.display() + " " + import + " -window root " + png).c_str()), 0);
    cairo_surface_t* imported = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(imported), CAIRO_STATUS_SUCCESS);
    cairo_surface_t* from_file = screen_image(server.display());
    ASSERT_NE(from_file, nullptr);
    ASSERT_EQ(cairo_image_surface_get_width(from_file), 320);
    ASSERT_EQ(cairo_image_surface_get_height(from_file), 240);
    ASSERT_EQ(cairo_image_surface_get_width(imported), 320);
    ASSERT_EQ(cairo_image_surface_get_height(imported), 240);
    int differing = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) differing += pixel_of(from_file, x, y) != pixel_of(imported, x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_NE(pixel_of(from_file, 9, 19), 0x123456u) << "the first window ends where it was put";
    cairo_surface_destroy(imported);
    cairo_surface_destroy(from_file);
}

}  // namespace
