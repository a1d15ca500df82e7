/*
 * Words the complaint about an unreadable string list and writes it once per file and id, however
 * often it is asked.
 */
#include "framework/MissingResources.h"

namespace {

// The resource type of string lists (CResFile.h).
constexpr short kStringList = 10;

}  // namespace

bool MissingResources::first_report(const std::string& file, short type, short id)
{
    // The set refuses a triple it already holds, so second is false on a repeat.
    return said_.emplace(file, type, id).second;
}

void MissingResources::say_string_list(FILE* to, const std::string& file, short id)
{
    if (!first_report(file, kStringList, id)) return;
    std::fputs(missing_string_list_line(file, id).c_str(), to);
}

std::string missing_string_list_line(const std::string& file, short id)
{
    return "brindlecot: text list " + std::to_string(id) + " of \"" + file + "\" cannot be read\n";
}
