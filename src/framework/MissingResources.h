#pragma once
// Resources that could not be read, said once a run: a long job asks for its texts thousands
// of times, and a resource that is missing stays missing for the whole run. The application
// object keeps one record for the run (CApplication::missing_resources); the GUI thread only.

#include <cstdio>
#include <set>
#include <string>
#include <tuple>

class MissingResources {
public:
    // True the first time resource (`type`, `id`) of `file` is reported, false after.
    bool first_report(const std::string& file, short type, short id);
    // Says on `to` that string list `id` of `file` cannot be read, the first time only.
    void say_string_list(FILE* to, const std::string& file, short id);
    size_t reported() const { return said_.size(); }

private:
    std::set<std::tuple<std::string, short, short>> said_;
};

// The line said for string list `id` of `file` that cannot be read (with its line end).
std::string missing_string_list_line(const std::string& file, short id);
