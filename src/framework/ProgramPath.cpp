/*
 * Builds a shared-data path, rereading the environment at each call; an empty variable counts as
 * unset.
 */
#include "framework/ProgramPath.h"

#include <cstdlib>

void program_path(CString* out, const char* folder, const char* file)
{
    const char* dir = std::getenv("BRINDLECOT_DATA");
    out->set(dir && *dir ? dir : ".");
    out->add("\\");
    out->add(folder);
    if (file) {
        out->add("\\");
        out->add(file);
    }
}
