// Demonstration scripts: the input is read as a script; every event read is there to be played.
#include "FuzzInput.h"

#include "framework/CScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_headless_program();
    CScript script;
    if (script.open(fuzz::write_input("input.dem", data, size).c_str()) != 1) return 0;
    for (short i = 1; i <= script.total(); i++)
        if (!script.get(i)) std::abort();  // an event counted but missing
    return 0;
}
