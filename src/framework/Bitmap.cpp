/*
 * Creates, copies, reads, writes and draws pictures that each live in one malloc block. Pixel
 * offsets are worked out from the width in the header, so the header has to be right before a
 * pixel is touched. The text reader builds its block with create_bitmap, corrects the header and
 * then stores pixel by pixel; the text writer walks the rows in the same order. The size, copy,
 * pixel and text functions assume 4 bits a pixel, while the drawing functions also take 256
 * colours.
 */
#include "framework/Bitmap.h"

#include "framework/CResFile.h"
#include "framework/CUserPanel.h"
#include "framework/RawImage.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

short word(const char* block, int at)
{
    // Copying the bytes avoids reading a short through a char pointer that may not be aligned for
    // it.
    short v;
    std::memcpy(&v, block + at, 2);
    return v;
}

void set_word(char* block, int at, short v)
{
    std::memcpy(block + at, &v, 2);
}

// Bytes left in the file from the current position; -1 when it cannot be told.
long bytes_left(FILE* f)
{
    long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(f);
    // The position is put back so that parsing resumes where it stopped.
    std::fseek(f, here, SEEK_SET);
    return end < 0 ? -1 : end - here;
}

}  // namespace

short bitmap_colors(const char* block)
{
    return word(block, 0);
}
short bitmap_width(const char* block)
{
    return word(block, 2);
}
short bitmap_height(const char* block)
{
    return word(block, 4);
}
const char* bitmap_name(const char* block)
{
    return block + 6;
}

int32_t bitmap_row_bytes(short width)
{
    // Eight 4-bit pixels fill 4 bytes, so the width is rounded up to a multiple of 8: width 9
    // gives 16 / 8 * 4 = 8 bytes.
    return (width + 7) / 8 * 4;
}

int32_t bitmap_size(const char* block)
{
    return BITMAP_HEADER + bitmap_height(block) * bitmap_row_bytes(bitmap_width(block));
}

short get_bitmap_pixel(const char* block, short column, short row)
{
    unsigned char pair =
        static_cast<unsigned char>(block[BITMAP_HEADER + row * bitmap_row_bytes(bitmap_width(block)) + column / 2]);
    // Two pixels share a byte: column 5 is the low half of byte 2, column 4 its high half. Column
    // and row are not checked against the size.
    return static_cast<short>(column % 2 ? pair & 0x0F : pair >> 4);
}

void set_bitmap_pixel(char* block, short column, short row, short value)
{
    char* at = block + BITMAP_HEADER + row * bitmap_row_bytes(bitmap_width(block)) + column / 2;
    unsigned char pair = static_cast<unsigned char>(*at);
    // Only one half of the byte is replaced, so the neighbouring pixel survives. The value is cut
    // to 4 bits: 17 is stored as 1.
    if (column % 2)
        pair = static_cast<unsigned char>((pair & 0xF0) | (value & 0x0F));
    else
        pair = static_cast<unsigned char>((pair & 0x0F) | ((value & 0x0F) << 4));
    *at = static_cast<char>(pair);
}

char* create_bitmap(short width, short height)
{
    if (width < 8) width = 8;
    if (height < 8) height = 8;
    const size_t size = BITMAP_HEADER + static_cast<size_t>(height) * bitmap_row_bytes(width);
    char* block = static_cast<char*>(std::malloc(size));
    if (!block) return nullptr;
    std::memset(block, 0, BITMAP_HEADER);
    set_word(block, 0, 16);
    set_word(block, 2, width);
    set_word(block, 4, height);
    std::strcpy(block + 6, "bitmap");
    // 0xFF gives both pixels of each byte the value 15.
    std::memset(block + BITMAP_HEADER, 0xFF, size - BITMAP_HEADER);
    return block;
}

char* dupliquer_bitmap(char* block)
{
    if (!block) return nullptr;
    const size_t size = static_cast<size_t>(bitmap_size(block));
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy) std::memcpy(copy, block, size);
    return copy;
}

void delete_bitmap(char* block)
{
    std::free(block);
}

void convertir_lignes_bitmap(char* block)
{
    const short h = bitmap_height(block);
    const int32_t row = bitmap_row_bytes(bitmap_width(block));
    std::string keep(static_cast<size_t>(row), '\0');
    // Rows are swapped in pairs from the outside in, and the middle row of an odd height stays:
    // with 5 rows, 0 and 4, then 1 and 3 change places.
    for (short i = 0; i < h / 2; i++) {
        char* a = block + BITMAP_HEADER + i * row;
        char* b = block + BITMAP_HEADER + (h - 1 - i) * row;
        std::memcpy(&keep[0], a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, keep.data(), row);
    }
}

short write_texte_bitmap(char* block, FILE* f)
{
    const short w = bitmap_width(block), h = bitmap_height(block);
    char name[BITMAP_NAME_SIZE];
    // The copy is cut at 15 characters and terminated, so printing stops even when the name field
    // holds no zero byte.
    std::memcpy(name, bitmap_name(block), BITMAP_NAME_SIZE - 1);
    name[BITMAP_NAME_SIZE - 1] = 0;
    std::fprintf(f, "bitmap(%hd,%hd,%s", w, h, name);
    for (short r = 0; r < h; r++) {
        if (r) std::fputs("\r\t", f);
        for (short c = 0; c < w; c++) std::fprintf(f, ",%hd", get_bitmap_pixel(block, c, r));
    }
    std::fputs(")\r", f);
    return 0;
}

char* read_texte_bitmap(FILE* f)
{
    short w = 0, h = 0;
    if (std::fscanf(f, "bitmap(%hd,%hd,", &w, &h) != 2 || w < 1 || h < 1) return nullptr;
    // Every value takes two characters at least (",v"): a header announcing more values than
    // the file can hold is refused before anything is made for it.
    long left = bytes_left(f);
    // A 100 x 100 header needs at least 20,000 more characters. When the length cannot be told
    // (-1) the test is skipped and the value reads below catch a short file.
    if (left >= 0 && static_cast<long>(w) * h * 2 > left) return nullptr;
    char name[BITMAP_NAME_SIZE] = {};
    int length = 0;
    for (;;) {
        int c = std::fgetc(f);
        if (c == EOF || c == 0) return nullptr;
        if (c == ',') {
            // The comma goes back because every pixel, the first included, is read with its
            // leading comma.
            std::ungetc(c, f);
            break;
        }
        // Characters past the 15th are read but dropped, which keeps the parser in step with the
        // text.
        if (length < BITMAP_NAME_SIZE - 1) name[length++] = static_cast<char>(c);
    }
    char* block = create_bitmap(w, h);
    if (!block) return nullptr;
    // create_bitmap raises sizes below 8, so the announced ones are written back before any pixel
    // is stored. A 4 x 4 picture then uses 16 bytes of the 32 allocated for its pixels.
    set_word(block, 0, 16);
    set_word(block, 2, w);
    set_word(block, 4, h);
    std::memcpy(block + 6, name, BITMAP_NAME_SIZE);
    for (short r = 0; r < h; r++) {
        // Skips the carriage return and tab between rows. If the text ends here, a later check
        // fails, frees the block and yields null.
        if (r && std::fscanf(f, " ") < 0) break;
        for (short c = 0; c < w; c++) {
            short v;
            if (std::fscanf(f, ",%hd", &v) != 1) {
                delete_bitmap(block);
                return nullptr;
            }
            set_bitmap_pixel(block, c, r, v);
        }
    }
    if (std::fgetc(f) != ')') {
        delete_bitmap(block);
        return nullptr;
    }
    // In a scanf pattern a carriage return matches any run of white space, so other line ends are
    // consumed too.
    std::fscanf(f, "\r");
    return block;
}

void draw_image_ptr(CUserPanel* panel, const char* block, short x, short y)
{
    if (!panel || !block) return;
    const short colours = bitmap_colors(block);
    if (colours != 16 && colours != 256) return;
    short ox, oy;
    panel->get_origin(&ox, &oy);
    // The position is relative to the panel, so the panel's origin is added before drawing on its
    // device context.
    const short left = static_cast<short>(x + ox), top = static_cast<short>(y + oy);
    draw_raw_image(panel->get_dc(), left, static_cast<short>(left + bitmap_width(block)), top,
                   static_cast<short>(top + bitmap_height(block)), block + BITMAP_HEADER, colours);
}

void draw_image_res(CUserPanel* panel, const char* section, const char* file, short number, short x, short y)
{
    if (!number) return;
    char* block = static_cast<char*>(read_res(section, file, 3, number));
    if (!block) return;
    const int32_t size = size_res(section, file, 3, number);
    // Header fields are read only when the resource is long enough to hold a header; otherwise the
    // zeros make the test below fail.
    const short colours = size >= BITMAP_HEADER ? bitmap_colors(block) : 0;
    const int32_t w = colours ? bitmap_width(block) : 0, h = colours ? bitmap_height(block) : 0;
    // A picture too short for the pixels its header announces is not drawn.
    if (w > 0 && h > 0 && (colours == 16 || colours == 256) && BITMAP_HEADER + raw_image_size(w, h, colours) <= size)
        draw_image_ptr(panel, block, x, y);
    std::free(block);
}
