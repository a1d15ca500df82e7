// Every dialog described in the program's resource files, built at the program's fonts: each of
// its items lies inside it, and its picture is written for a person to look at.
#include "DialogFixture.h"

#include "framework/CResFile.h"
#include "framework/ControlHandlers.h"
#include "platform/WindowManager.h"

#include <filesystem>
#include <string>

using namespace platform;

namespace {

constexpr short kTextDialog = 11;
constexpr short kHighestNumber = 999;

struct ResourceFile {
    const char* name;
    const char* picture_prefix;
};

const ResourceFile kFiles[] = {
    {"MUSIC.RES", "music"},
    {"CLASSES.RES", "classes"},
    {"COMPOSER.RES", "composer"},
    {"Brindlecot.res", "brindlecot"},
};

using EveryDialog = DialogFixture;

TEST_F(EveryDialog, ItemsFitInsideTheirDialogAndEachPictureIsWritten)
{
    std::filesystem::create_directories(std::string(BRINDLECOT_TEST_OUTPUT) + "/dialogs");
    int built = 0;
    for (const ResourceFile& f : kFiles)
        for (short id = 1; id <= kHighestNumber; id++) {
            if (size_res("MISC", f.name, kTextDialog, id) <= 0) continue;
            CDialog* d = new CDialog("MISC", f.name, id, default_dialog_handler, 0);
            ASSERT_EQ(d->id_dial, id) << f.name << " " << id;
            steps(d);  // the first step shows it
            built++;
            const Rect client = wm->client_rect(d->hwnd);
            for (short i = 1; i <= d->children.total(); i++) {
                CPanel* c = (CPanel*)d->children.get(i);
                const Rect r{c->get_x(), c->get_y(), c->get_x() + c->get_width(), c->get_y() + c->get_height()};
                EXPECT_LE(r.right, client.right) << f.name << " dialog " << id << " item " << c->item_id;
                EXPECT_LE(r.bottom, client.bottom) << f.name << " dialog " << id << " item " << c->item_id;
            }
            snapshot("dialogs/" + std::string(f.picture_prefix) + "_" + std::to_string(id) + ".png");
            delete d;
            pump();
        }
    EXPECT_GE(built, 40) << "the program's dialogs were found";
}

// The client size grows only past an item that sticks out, by the margin.
TEST(DialogFit, TheClientGrowsOnlyPastAnItemThatSticksOut)
{
    struct Case {
        std::vector<Rect> items;
        Point expected;
    };
    const Case cases[] = {
        {{}, {300, 200}},
        {{{10, 10, 290, 190}}, {300, 200}},
        {{{10, 10, 300, 200}}, {300, 200}},
        {{{250, 356, 350, 382}}, {356, 388}},
        {{{10, 180, 100, 210}, {200, 10, 320, 30}}, {326, 216}},
        {{{10, 10, 10, 400}}, {300, 200}},  // an empty item takes no room
    };
    for (const Case& c : cases) {
        const Point got = fitted_client_size({300, 200}, c.items, 6);
        EXPECT_EQ(got.x, c.expected.x) << c.items.size();
        EXPECT_EQ(got.y, c.expected.y) << c.items.size();
    }
}

}  // namespace
