// The tool palettes ("TOOL.PAL"): the input is read as the palette file; what was read is
// written, and the program's own file must then read whole.
#include "ProgramFolder.h"

#include "score/ToolsManager.h"

#include <cstdlib>
#include <string>

namespace {

std::string written(CToolsManager& m)
{
    return fuzz::written_text([&](FILE* f) { m.write_palettes(f); });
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
    CToolsManager& m = fuzz::empty_tools_manager();
    read(m, std::string(reinterpret_cast<const char*>(data), size));
    const std::string first = written(m);
    if (read(m, first) != 1) std::abort();  // the program's own file refused
    if (written(m) != first) std::abort();  // and not read back alike
    return 0;
}
