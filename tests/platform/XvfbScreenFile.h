#pragma once
// The screen of a private X server read straight from the file the server keeps it in: Xvfb
// started with "-fbdir FOLDER" holds its frame buffer in FOLDER/Xvfb_screen0, an X window dump
// (a header of big-endian 32-bit numbers, a colour table, then the rows of pixels). Reading it
// takes a few milliseconds where asking the server for the screen through a screenshot program
// takes about a second. A file that is missing, short or laid out otherwise gives no image.

#include <cairo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/ScreenPixels.h"

// Where the pixels of a screen file are and how they are laid out.
struct ScreenFileLayout {
    int width = 0, height = 0;
    int bytes_per_line = 0;
    size_t pixels_at = 0;  // the offset of the first row
    bool most_significant_first = false;  // the byte order of each pixel
};

namespace screen_file {

// The header's numbers, by their index.
enum Field : size_t {
    kHeaderSize = 0,
    kFileVersion = 1,
    kPixmapFormat = 2,
    kPixmapWidth = 4,
    kPixmapHeight = 5,
    kByteOrder = 7,
    kBitsPerPixel = 11,
    kBytesPerLine = 12,
    kRedMask = 14,
    kGreenMask = 15,
    kBlueMask = 16,
    kColourCount = 19,
    kFieldCount = 25,
};
constexpr uint32_t kDumpVersion = 7;
constexpr uint32_t kFullPixels = 2;  // each pixel whole, not split in planes
constexpr uint32_t kMostSignificantFirst = 1;
constexpr size_t kColourEntryBytes = 12;
constexpr uint32_t kLargestSide = 1u << 15;
constexpr uint32_t kLargestColourTable = 1u << 16;

inline uint32_t big_endian_at(const unsigned char* bytes, size_t index)
{
    const unsigned char* b = bytes + index * 4;
    return (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | (uint32_t)b[3];
}

}  // namespace screen_file

// The layout of the `size` bytes of a screen file: 32-bit pixels of 8-bit red, green and blue,
// whole rows that fit in the file. None for anything else, a short file among them.
inline std::optional<ScreenFileLayout> screen_file_layout(const unsigned char* bytes, size_t size)
{
    using namespace screen_file;
    if (!bytes || size < kFieldCount * 4) return std::nullopt;
    const auto field = [&](Field f) { return big_endian_at(bytes, f); };
    const uint32_t header = field(kHeaderSize), width = field(kPixmapWidth), height = field(kPixmapHeight);
    const uint32_t per_line = field(kBytesPerLine), colours = field(kColourCount);
    const bool rgb = field(kBitsPerPixel) == 32 && field(kRedMask) == 0xFF0000 && field(kGreenMask) == 0xFF00 &&
        field(kBlueMask) == 0xFF;
    if (field(kFileVersion) != kDumpVersion || field(kPixmapFormat) != kFullPixels || !rgb) return std::nullopt;
    if (header < kFieldCount * 4 || header > size || colours > kLargestColourTable) return std::nullopt;
    if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) return std::nullopt;
    if (per_line < width * 4 || per_line > kLargestSide * 8) return std::nullopt;
    ScreenFileLayout layout;
    layout.width = (int)width;
    layout.height = (int)height;
    layout.bytes_per_line = (int)per_line;
    layout.pixels_at = header + (size_t)colours * kColourEntryBytes;
    layout.most_significant_first = field(kByteOrder) == kMostSignificantFirst;
    if (layout.pixels_at > size || (size - layout.pixels_at) / per_line < height) return std::nullopt;
    return layout;
}

// One row of `width` pixels of a screen file, from `from` in the file's byte order, written to
// `to` as 0xRRGGBB with `high` over it. A display test converts the whole screen at each look at
// it: the byte order is settled once for the row, and each pixel is one load.
constexpr uint32_t kPixelColour = 0xFFFFFF;
inline void screen_file_row(const unsigned char* from, int width, bool most_significant_first, uint32_t high,
                            uint32_t* to)
{
    if (most_significant_first) {
        for (int x = 0; x < width; x++, from += 4)
            to[x] = ((uint32_t)from[1] << 16 | (uint32_t)from[2] << 8 | from[3]) | high;
        return;
    }
    for (int x = 0; x < width; x++, from += 4) {
        uint32_t p;
        std::memcpy(&p, from, sizeof p);
        if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) p = __builtin_bswap32(p);
        to[x] = (p & kPixelColour) | high;
    }
}

// Ties the rows of an image to it, freed with it.
inline constexpr cairo_user_data_key_t kOwnRows{};

// A cairo image of `width` x `height` pixels whose rows are left as they come, every one of them
// to be written over (a new cairo image is cleared first); null when none can be had.
inline cairo_surface_t* image_to_fill(int width, int height)
{
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    void* rows = stride > 0 ? std::malloc((size_t)stride * height) : nullptr;
    if (!rows) return nullptr;
    cairo_surface_t* image = cairo_image_surface_create_for_data(static_cast<unsigned char*>(rows), CAIRO_FORMAT_RGB24,
                                                                 width, height, stride);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(image, &kOwnRows, rows, std::free) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        std::free(rows);
        return nullptr;
    }
    return image;
}

// The screen of the `size` bytes of a screen file as a cairo image, or null. Its pixels are
// 0xFFRRGGBB, as cairo reads them back from a PNG file, so that a screenshot and a picture kept
// earlier compare byte for byte.
constexpr uint32_t kOpaque = 0xFF000000;
inline cairo_surface_t* screen_file_image(const unsigned char* bytes, size_t size)
{
    const std::optional<ScreenFileLayout> layout = screen_file_layout(bytes, size);
    if (!layout) return nullptr;
    cairo_surface_t* image = image_to_fill(layout->width, layout->height);
    if (!image) return nullptr;
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < layout->height; y++)
        screen_file_row(bytes + layout->pixels_at + (size_t)y * layout->bytes_per_line, layout->width,
                        layout->most_significant_first, kOpaque,
                        reinterpret_cast<uint32_t*>(data + (size_t)y * stride));
    cairo_surface_mark_dirty(image);
    return image;
}

// The screen of the `size` bytes of a screen file as plain 0xRRGGBB pixels, row by row, in
// `*pixels` (its size set by `*width` and `*height`); false, with nothing written, for a file
// that gives no image. What a test reads off the screen without keeping it as a picture comes
// this way, without a cairo image between, each pixel written once.
inline bool screen_file_pixels(const unsigned char* bytes, size_t size, ScreenPixels* pixels, int* width, int* height)
{
    const std::optional<ScreenFileLayout> layout = screen_file_layout(bytes, size);
    if (!layout) return false;
    pixels->resize((size_t)layout->width * layout->height);
    for (int y = 0; y < layout->height; y++)
        screen_file_row(bytes + layout->pixels_at + (size_t)y * layout->bytes_per_line, layout->width,
                        layout->most_significant_first, 0, pixels->data() + (size_t)y * layout->width);
    *width = layout->width;
    *height = layout->height;
    return true;
}

// Whether two screens laid out alike show the same pixels in the box [left, right) x [top,
// bottom), clipped to the screen: `a` and `b` are their bytes, `layout` says where their rows are.
// Each row of the box is compared byte for byte, no pixel converted, and the padding at the rows'
// ends is left out.
inline bool same_pixels_in(const unsigned char* a, const unsigned char* b, const ScreenFileLayout& layout, int left,
                           int top, int right, int bottom)
{
    left = std::max(left, 0), top = std::max(top, 0);
    right = std::min(right, layout.width), bottom = std::min(bottom, layout.height);
    if (left >= right) return true;
    const size_t across = (size_t)(right - left) * 4;
    for (int y = top; y < bottom; y++) {
        const size_t at = layout.pixels_at + (size_t)y * layout.bytes_per_line + (size_t)left * 4;
        if (std::memcmp(a + at, b + at, across) != 0) return false;
    }
    return true;
}

// Whether two layouts put the same pixels in the same places.
inline bool same_layout(const ScreenFileLayout& a, const ScreenFileLayout& b)
{
    return a.width == b.width && a.height == b.height && a.bytes_per_line == b.bytes_per_line &&
        a.pixels_at == b.pixels_at && a.most_significant_first == b.most_significant_first;
}

// Calls `read(bytes, size)` on the screen file at `path` and returns what it returns, or `none`
// when the file is missing or cannot be read. The file is mapped rather than read: its pages are
// the server's own, and mapping them is much cheaper than copying them into fresh memory. The
// server writes them as it draws, whoever reads them: `read` sees the screen drawn over while
// it reads, unless it copies them at once (`with_screen_copy`).
template <class Read, class Result> Result with_screen_file(const std::string& path, Result none, Read&& read)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return none;
    struct stat st {};
    void* mapped = ::fstat(fd, &st) == 0 && st.st_size > 0
        ? ::mmap(nullptr, (size_t)st.st_size, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0)
        : MAP_FAILED;
    ::close(fd);
    if (mapped == MAP_FAILED) return none;
    Result result = read(static_cast<const unsigned char*>(mapped), (size_t)st.st_size);
    ::munmap(mapped, (size_t)st.st_size);
    return result;
}

// Calls `read(bytes, size)` on a copy of the screen file at `path` taken in one go, as
// `with_screen_file` does otherwise. Converting the pixels straight from the server's pages takes
// long enough on a busy machine for the server to draw over them meanwhile: the upper rows read
// as they were before a step and the lower ones after it, a screen that never stood (a dialog's
// buttons drawn without its title bar, say). Copying them first narrows that to the copy itself.
template <class Read, class Result> Result with_screen_copy(const std::string& path, Result none, Read&& read)
{
    thread_local std::string copy;  // its room used again from one look to the next
    const bool copied = with_screen_file(path, false, [&](const unsigned char* from, size_t size) {
        copy.assign(reinterpret_cast<const char*>(from), size);
        return true;
    });
    if (!copied) return none;
    return read(reinterpret_cast<const unsigned char*>(copy.data()), copy.size());
}

// The screen file at `path` read as a cairo image, or null when it is missing or cannot be read.
inline cairo_surface_t* read_screen_file(const std::string& path)
{
    return with_screen_copy(path, static_cast<cairo_surface_t*>(nullptr), screen_file_image);
}

// The screen file at `path` read as plain pixels (`screen_file_pixels`); false when it is missing
// or cannot be read.
inline bool read_screen_file_pixels(const std::string& path, ScreenPixels* pixels, int* width, int* height)
{
    return with_screen_copy(path, false, [&](const unsigned char* bytes, size_t size) {
        return screen_file_pixels(bytes, size, pixels, width, height);
    });
}

// The screen file at `path` as it stands, byte for byte, in `*bytes`, whose room is used again
// from one look to the next; false, `*bytes` emptied, when it is missing or gives no image. Two
// looks compare without a pixel converted: only the look a test keeps becomes an image
// (`screen_file_image`).
inline bool read_screen_file_bytes(const std::string& path, std::string* bytes)
{
    const bool read = with_screen_file(path, false, [&](const unsigned char* from, size_t size) {
        if (!screen_file_layout(from, size)) return false;
        bytes->assign(reinterpret_cast<const char*>(from), size);
        return true;
    });
    if (!read) bytes->clear();
    return read;
}
