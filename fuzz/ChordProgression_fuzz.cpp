// A score's chord progression record (what follows "chprog(" in a document): read, written and
// read again to the same text.
#include "FuzzInput.h"

#include "score/CChordProgression.h"

#include <cstdlib>
#include <string>

namespace {

std::string written(CChordProgression& progression)
{
    return fuzz::written_text([&](FILE* f) { progression.write(f); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_headless_program();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    FILE* f = fmemopen(bytes.empty() ? nullptr : &bytes[0], bytes.size(), "rb");
    if (!f) return 0;
    CChordProgression progression;
    progression.read(f);
    std::fclose(f);
    const std::string first = written(progression);
    // The record without its tag, as the document reader hands it on.
    std::string again = first.substr(first.find('(') + 1);
    f = fmemopen(&again[0], again.size(), "rb");
    CChordProgression back;
    back.read(f);
    std::fclose(f);
    if (written(back) != first) std::abort();  // what was written does not read back alike
    return 0;
}
