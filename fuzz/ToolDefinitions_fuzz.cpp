// The tool definitions ("TOOL.DEF"): the input is read as the definitions file, every parameter
// of every definition asked for, and what was read written and read again alike.
#include "ProgramFolder.h"

#include "score/SymbolDefinitions.h"
#include "score/ToolsManager.h"

#include <cstdlib>
#include <string>

namespace {

std::string written(CToolsManager& m)
{
    return fuzz::written_text([&](FILE* f) { write_definitions(f, m.def, m.max_def); });
}

short read(CToolsManager& m, std::string bytes)
{
    m.quit_outils_fichier();
    FILE* f = fmemopen(bytes.empty() ? nullptr : &bytes[0], bytes.size(), "rb");
    if (!f) return 0;
    const short good = read_definitions(&m, f);
    std::fclose(f);
    return good;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_headless_program();
    CToolsManager& m = fuzz::empty_tools_manager();
    if (!read(m, std::string(reinterpret_cast<const char*>(data), size))) return 0;
    for (short i = 1; i <= m.max_def; i++)
        for (short n = 0; n <= 36; n++) get_global_param(m.def[i], n);
    const std::string first = written(m);
    if (!read(m, first)) std::abort();  // the program's own file refused
    if (written(m) != first) std::abort();  // and not read back alike
    return 0;
}
