// The options file ("Options.txt": favourite instruments, play options, the floating panels'
// places): what is read is written as a text that reads again alike.
#include "FuzzInput.h"

#include "app/OptionFiles.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_headless_program();
    parse_options_text(std::string(reinterpret_cast<const char*>(data), size));
    const std::string written = options_text();
    if (!parse_options_text(written)) std::abort();  // the program's own text refused
    if (options_text() != written) std::abort();  // what was written does not read back alike
    return 0;
}
