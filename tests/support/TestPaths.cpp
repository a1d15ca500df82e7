#include "support/TestPaths.h"

#include <cstdlib>

// Written by the build with this tree's and this build's paths: the only test file whose object
// depends on where they stand.
#include "TestPathsOfThisBuild.h"

const char* build_data_dir()
{
    return kBuildDataDir;
}

const char* test_data_dir()
{
    return kTestDataDir;
}

const char* test_output_dir()
{
    // Runs of one test at once (a soak of that test alone) each write to a folder of their own.
    static const char* const own = std::getenv("BRINDLECOT_TEST_OUTPUT");
    return own && *own ? own : kTestOutputDir;
}

const char* test_resources_dir()
{
    return kTestResourcesDir;
}

const char* toolgen_program()
{
    return kToolgenProgram;
}

const char* tool_sources_dir()
{
    return kToolSourcesDir;
}

const char* resource_sources_dir()
{
    return kResourceSourcesDir;
}

const char* library_sources_dir()
{
    return kLibrarySourcesDir;
}
