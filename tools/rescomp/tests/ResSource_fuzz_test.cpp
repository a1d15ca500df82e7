// Bounded random-input test of the compiler: damaged copies of the real sources must compile
// or be refused with messages, never fault (the sanitizer build checks every access).

#include "ResSource.h"
#include "support/TestPaths.h"
#include "ResWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

namespace {

// Binary mode hands the compiler the bytes and line ends as they are stored. A file that cannot be
// opened gives an empty text.
std::string read_source(const char* name)
{
    std::ifstream in(std::string(resource_sources_dir()) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The sources must first compile undamaged. Then 1500 copies, 500 of each source, get one to six
// random edits. The fixed seed repeats the same edits on every run, so a failure can be
// reproduced.
TEST(ResSourceFuzz, DamagedSourcesCompileOrAreRefused)
{
    std::vector<std::string> sources;
    for (const char* name : {"CLASSES.RES.txt", "MUSIC.RES.txt", "Brindlecot.res.txt"})
        sources.push_back(read_source(name));
    for (const std::string& s : sources) {
        rescomp::Diagnostics diag{"source", {}};
        EXPECT_FALSE(rescomp::compile_source(s, diag).empty());
        EXPECT_TRUE(diag.errors.empty());
    }
    // Characters that the syntax uses, and bytes that make broken or misplaced UTF-8 when inserted
    // singly.
    const char specials[] = "@()\",\\\n\r-0x9#= \xC3\xA9\xFF";
    std::mt19937 rng(42);
    int refused = 0;
    for (int i = 0; i < 1500; ++i) {
        std::string s = sources[static_cast<size_t>(i) % sources.size()];
        for (int e = 0, edits = 1 + static_cast<int>(rng() % 6); e < edits; ++e) {
            // The position may be the end of the text, which suits an insertion; erasing and
            // overwriting check for it.
            size_t at = rng() % (s.size() + 1);
            switch (rng() % 4) {
            // The subtraction leaves out the closing zero of the literal.
            case 0: s.insert(at, 1, specials[rng() % (sizeof specials - 1)]); break;
            case 1:
                if (at < s.size()) s.erase(at, 1 + rng() % 20);
                break;
            case 2:
                if (at < s.size()) s[at] = static_cast<char>(rng());
                break;
            default: s.insert(at, s.substr(rng() % s.size(), rng() % 40)); break;
            }
        }
        rescomp::Diagnostics diag{"source", {}};
        std::vector<rescomp::Resource> res = rescomp::compile_source(s, diag);
        rescomp::build_resource_file(res, diag);
        refused += diag.errors.empty() ? 0 : 1;
    }
    // Guards against edits too mild to reach the error paths.
    EXPECT_GT(refused, 100);
}

}  // namespace
