/*
 * Opens a structured file, loads its whole area table into memory and then serves byte ranges from
 * it by area number. open checks the first 20 bytes and the table size before filling area,
 * tot_area, tot_index and max_area. read_area and area_length rely on those fields and answer 0
 * until an open has succeeded. Positions and lengths are stored as found, so a range past the end
 * of the file shows up only when read_area's read comes up short.
 */
#include "framework/CStructFile.h"

#include "platform/FileSystem.h"

#include <string>

namespace {

// Built byte by byte, so the result does not depend on the machine's byte order: bytes 27 D9 give
// 0xD927.
uint16_t word_at(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

int32_t long_at(const unsigned char* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(word_at(p)) | (static_cast<uint32_t>(word_at(p + 2)) << 16));
}

// Paths are written with backslashes and in any letter case ("MISC\\CLASSES.RES").
FILE* open_for_reading(const char* name)
{
    return platform::open_file(name, "rb");
}

bool read_at(FILE* f, long pos, void* dest, size_t length)
{
    return std::fseek(f, pos, SEEK_SET) == 0 && std::fread(dest, 1, length, f) == length;
}

}  // namespace

CStructFile::CStructFile()
{
    uid = 18;
}

CStructFile::~CStructFile()
{
    close();
}

void CStructFile::close()
{
    // Also run at the start of open and on each of its failures, so a refused file leaves no areas
    // behind; name is kept.
    area.clear();
    max_area = tot_area = tot_index = 0;
    if (fd) std::fclose(fd);
    fd = nullptr;
}

short CStructFile::open(const char* path)
{
    close();
    name.set(path ? path : "");
    // The program only reads these files, so a read-only installation serves as well.
    fd = path ? open_for_reading(path) : nullptr;
    if (!fd) return 0;

    unsigned char head[20];
    if (!read_at(fd, 0, head, sizeof head) || word_at(head) != signature) {
        close();
        return 0;
    }
    short total = static_cast<short>(word_at(head + 16));
    short index = static_cast<short>(word_at(head + 18));
    // A count word of 0x8000 or more turns negative in a short and is refused. The largest count
    // accepted is 2565: (2565 + 101) * 12 = 31992, while 2566 gives 32004. This also keeps total +
    // 100 within a short.
    if (total < 0 || (total + 101) * 12 > max_table_bytes) {
        close();
        return 0;
    }
    std::vector<unsigned char> table(static_cast<size_t>(total) * 12);
    if (!table.empty() && !read_at(fd, 20, table.data(), table.size())) {
        close();
        return 0;
    }
    area.assign(static_cast<size_t>(total) + 1, File_area{0, 0, 0, 0});
    for (short n = 1; n <= total; ++n) {
        const unsigned char* e = &table[static_cast<size_t>(n - 1) * 12];
        area[n] = File_area{static_cast<short>(word_at(e)), static_cast<short>(word_at(e + 2)), long_at(e + 4),
                            long_at(e + 8)};
    }
    tot_area = total;
    tot_index = index;
    max_area = static_cast<short>(total + 100);
    return 1;
}

short CStructFile::read_area(short n, int32_t offset, int32_t length, void* dest)
{
    if (!fd || n < 1 || n > tot_area || offset < 0 || length < 0) return 0;
    const File_area& a = area[n];
    if (a.pos < 0 || offset >= a.tot) return 0;
    // Offset is already below a.tot here, so the subtraction stays positive: in an area of 100
    // bytes, offset 90 with length 50 reads 10.
    if (length > a.tot - offset) length = a.tot - offset;
    if (length == 0) return 0;
    return read_at(fd, static_cast<long>(a.pos) + offset, dest, static_cast<size_t>(length)) ? 1 : 0;
}

int32_t CStructFile::area_length(short n) const
{
    if (!fd || n < 1 || n > tot_area || area[n].tot < 0) return 0;
    return area[n].tot;
}

short CStructFile::get_info(File_info* out)
{
    unsigned char head[16];
    if (!fd || !out || !read_at(fd, 0, head, sizeof head)) return 0;
    uint16_t* words[] = {&out->signature, &out->type, &out->version, &out->res1,
                         &out->res2,      &out->res3, &out->res4,    &out->res5};
    for (int i = 0; i < 8; ++i) *words[i] = word_at(head + 2 * i);
    return 1;
}
