#pragma once
// Where the test programs find the build's program folder, their own data and the folder they
// write to. The paths depend on where the tree and its build stand, so they are kept out of the
// tests' compile lines: one small file of each build holds them (support/TestPaths.cpp, with a
// header the build writes), and every other test file compiles the same in any clone.

#include <string>

// The program folder of the build tree (resources, palettes, the synthesizer's sounds).
const char* build_data_dir();
// The tests' own data in the source tree (tests/data).
const char* test_data_dir();
// The folder the tests write their screenshots and files to, beside the built program's folder
// (or the folder BRINDLECOT_TEST_OUTPUT names, which must exist).
const char* test_output_dir();
// The same folder, to which a test adds the names of the files it writes.
inline const std::string kOutput = test_output_dir();
// The tests' own compiled resource file's folder.
const char* test_resources_dir();
// The palette compiler the build made, and the shipped palettes' sources it reads.
const char* toolgen_program();
const char* tool_sources_dir();
// The resource compiler's text sources (data/resources).
const char* resource_sources_dir();
// The shipped scores' sources (data/library: origin/<Name>.txt becomes the library's <Name>.bcc).
const char* library_sources_dir();
