// The tool palettes ("TOOL.PAL"): the input is read as the palette file; what was read is
// written, and the program's own file must then read whole.
#include "ProgramFolder.h"

#include "score/ToolsManager.h"

#include <cstdlib>
#include <string>

namespace {

// A tools manager over a program folder of the run's own, without palettes and definitions.
CToolsManager& manager()
{
    static CToolsManager* made = [] {
        const std::string program = fuzz::program_folder();
        FILE* definitions = std::fopen((program + "/MISC/TOOL.DEF").c_str(), "wb");
        std::fputs("D920-TW002FR\n", definitions);
        std::fclose(definitions);
        return new CToolsManager;
    }();
    return *made;
}

std::string written(CToolsManager& m)
{
    char* text = nullptr;
    size_t length = 0;
    FILE* f = open_memstream(&text, &length);
    m.write_palettes(f);
    std::fclose(f);
    std::string out(text, length);
    std::free(text);
    return out;
}

short read(CToolsManager& m, std::string bytes)
{
    m.quit_palettes_fichier();
    m.init_palettes_fichier();
    FILE* f = fmemopen(bytes.empty() ? nullptr : &bytes[0], bytes.size(), "rb");
    if (!f) return 0;
    const short whole = m.read_palettes(f);
    std::fclose(f);
    return whole;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_headless_program();
    CToolsManager& m = manager();
    read(m, std::string(reinterpret_cast<const char*>(data), size));
    const std::string first = written(m);
    if (read(m, first) != 1) std::abort();  // the program's own file refused
    if (written(m) != first) std::abort();  // and not read back alike
    return 0;
}
