// Resource files: the input is opened as a resource file, and every resource its index names is
// read whole and split into string-list lines, as the program reads them.
#include "FuzzInput.h"

#include "framework/CResFile.h"

#include <cstdlib>

namespace {

constexpr short kMostEntries = 300;

short word_at(const std::vector<unsigned char>& index, size_t at)
{
    return (short)(index[at] | index[at + 1] << 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_headless_program();
    CResFile file;
    if (!file.open_res(fuzz::write_input("input.res", data, size).c_str())) return 0;
    if (file.index.size() < 4) return 0;
    const short entries = word_at(file.index, 0);
    for (short k = 1; k <= entries && k < kMostEntries; k++) {
        const size_t at = 4 + 8 * (size_t)k;
        if (at + 4 > file.index.size()) break;
        const short id = word_at(file.index, at), type = word_at(file.index, at + 2);
        const int32_t length = file.size_res(type, id);
        unsigned char* bytes = static_cast<unsigned char*>(file.read_res(type, id));
        if (!bytes) continue;
        volatile unsigned sum = 0;  // every byte handed out is readable, and the zero after them
        for (int32_t b = 0; b <= length; b++) sum = sum + bytes[b];
        string_list_lines(reinterpret_cast<char*>(bytes), (size_t)length);
        std::free(bytes);
    }
    return 0;
}
