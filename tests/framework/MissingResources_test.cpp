// Resources that cannot be read are said once a run, each of them, however often they are asked
// for.
#include "framework/MissingResources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(MissingResources, EachIsReportedTheFirstTimeOnly)
{
    struct Report {
        const char* file;
        short type, id;
        bool first;
    };
    const Report reports[] = {
        {"MUSIC.RES", 10, 65, true},   {"MUSIC.RES", 10, 65, false},  // the same list again
        {"MUSIC.RES", 10, 66, true},  // another list of the file
        {"MUSIC.RES", 3, 65, true},  // a picture of the same number
        {"CLASSES.RES", 10, 65, true},  // the same list of another file
        {"MUSIC.RES", 10, 66, false},  {"MUSIC.RES", 10, 65, false}, {"CLASSES.RES", 10, 65, false},
    };
    MissingResources missing;
    for (const Report& r : reports) {
        SCOPED_TRACE(std::string(r.file) + " " + std::to_string(r.type) + " " + std::to_string(r.id));
        EXPECT_EQ(missing.first_report(r.file, r.type, r.id), r.first);
    }
    EXPECT_EQ(missing.reported(), 4u);
}

// What reaches the standard error for lists asked for line after line, measure after measure.
TEST(MissingResources, AStringListAskedForThousandsOfTimesIsSaidOnce)
{
    FILE* said = std::tmpfile();
    ASSERT_NE(said, nullptr);
    MissingResources missing;
    for (int measure = 1; measure <= 2000; measure++) {
        missing.say_string_list(said, "MUSIC.RES", 65);
        missing.say_string_list(said, "MUSIC.RES", 66);
    }
    std::rewind(said);
    std::string text;
    for (int c = std::fgetc(said); c != EOF; c = std::fgetc(said)) text += static_cast<char>(c);
    std::fclose(said);
    EXPECT_EQ(text, missing_string_list_line("MUSIC.RES", 65) + missing_string_list_line("MUSIC.RES", 66));
    EXPECT_EQ(missing_string_list_line("MUSIC.RES", 65), "brindlecot: text list 65 of \"MUSIC.RES\" cannot be read\n");
}

}  // namespace
