// The title bars read off a screenshot, and the decision a display test waits on after a step
// that opens a dialog: a title bar drawn active that was not there, and the frame's drawn inactive.
// The pop-up menus read off a screenshot, and the decision a step that opens a menu waits on: a
// menu drawn whole that was not there, the same in two shots in a row; the same for the list a
// drop-down box opens. The item of a menu that the keyboard lit, the dialog gone after a step that
// closes it, and a check box's tick.
#include "support/ScreenShot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kActive = platform::kActiveTitleBarColour;
constexpr uint32_t kInactive = platform::kInactiveTitleBarColour;
constexpr uint32_t kFace = platform::kMenuFaceColour;
constexpr uint32_t kBorder = platform::kThinBorderColour;
constexpr uint32_t kInk = 0x000000;
constexpr uint32_t kTitleText = 0xFFFFFF;
constexpr uint32_t kListGround = platform::kListFaceColour;
constexpr uint32_t kChosen = 0x000080;
constexpr uint32_t kScroller = 0xE0E0E0;
// A whole bar is 18 rows deep; the partly drawn bars that the cases expect to be refused stop
// after 6 or 7 rows.
constexpr int kBarHeight = 18;

// A rectangle of one colour painted on a screen.
struct Paint {
    // Top left corner and size in pixels. A width or height of zero paints nothing, which the
    // palette cells use to leave out their middle picture.
    int x, y, width, height;
    uint32_t colour;
};

// A screen of 240 x 160 pixels of the desktop's grey, with `paints` painted in order.
ScreenShot screen(const std::vector<Paint>& paints)
{
    ScreenShot s;
    s.width = 240;
    s.height = 160;
    // Whatever no paint covers keeps this colour. The ink and red counts further down are taken
    // over bare desktop, so their expected zeros hold as long as this grey counts as neither.
    s.rgb.assign((size_t)s.width * s.height, 0x506070);
    // Later paints cover earlier ones, so the order of a list is the stacking order of its
    // windows. Painting is cut at the right and bottom edges but not at the left and top, so x and
    // y must not be negative.
    for (const Paint& p : paints)
        for (int y = p.y; y < p.y + p.height && y < s.height; y++)
            for (int x = p.x; x < p.x + p.width && x < s.width; x++) s.rgb[(size_t)y * s.width + x] = p.colour;
    return s;
}

// A window with a title bar of `bar` colour at (x, y): the bar, its title's letters as short
// strokes of text colour starting `title` pixels in, then the window's face.
std::vector<Paint> window(int x, int y, int width, uint32_t bar, int title = 6)
{
    // The face goes 40 rows below the bar, so a window takes 58 rows in all: one at y = 50 covers
    // rows 50 to 107 and hides what was painted there before.
    std::vector<Paint> w{{x, y, width, kBarHeight, bar}, {x, y + kBarHeight, width, 40, kFace}};
    // Letters are 4 wide with gaps of 3, so rows 4 to 13 of the bar are broken into short pieces
    // of its colour while the rows above and below run unbroken. With `title` 0 the first letter
    // sits on the bar's left edge.
    for (int letter = 0; letter < 4; letter++) w.push_back({x + title + letter * 7, y + 4, 4, 10, kTitleText});
    return w;
}

// Joins two pictures with `b` drawn over `a`. The left side is taken by value, so a chain such as
// frame + dialog + field leaves the shared constants unchanged.
std::vector<Paint> operator+(std::vector<Paint> a, const std::vector<Paint>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Other constants in this file are built from these two. Variables at namespace scope are
// initialised from the top of a file down, so these must stay above their users. Both frames have
// the same outline, so painting one over the other changes nothing but the bar's colour.
const std::vector<Paint> kFrameActive = window(2, 2, 236, kActive);
const std::vector<Paint> kFrameInactive = window(2, 2, 236, kInactive);

struct BarsCase {
    const char* name;
    std::vector<Paint> paints;
    // Left, top and right of each bar expected, in the order found; right is one past the last
    // column, so the frame at x = 2 and 236 wide gives 238.
    std::vector<TitleBar> active;
};

TEST(ActiveTitleBars, AreRunsOfTheActiveColourWideAndDeepEnough)
{
    // Several cases break up the run of bar colour. With the title at its first pixel, rows 54 to
    // 63 start with letters at x = 60 to 63, yet the left must still be 60. In the case with the
    // uneven letter, row 54 has a gap of 8 pixels where the rows below have one of 3, and one bar
    // must still be found. Bars 30 pixels wide, or 6 or 7 rows deep, are refused.
    const BarsCase cases[] = {
        {"the frame's, its title across", kFrameActive, {{2, 2, 238}}},
        {"the frame's inactive and a dialog's", kFrameInactive + window(60, 50, 120, kActive), {{60, 50, 180}}},
        {"a document's in the frame's", kFrameActive + window(10, 30, 150, kActive), {{2, 2, 238}, {10, 30, 160}}},
        {"a dialog's with its title from its first pixel",
         kFrameInactive + window(60, 50, 120, kActive, 0),
         {{60, 50, 180}}},
        {"a dialog's over the left of another",
         window(10, 50, 100, kInactive) + window(0, 50, 40, kFace) + window(40, 50, 80, kActive),
         {{40, 50, 120}}},
        {"a dialog's whose letter is wider at its top than below",
         kFrameInactive + window(60, 50, 120, kActive) +
             std::vector<Paint>{{100, 54, 8, 1, kTitleText}, {100, 55, 3, 8, kTitleText}},
         {{60, 50, 180}}},
        {"none", kFrameInactive, {}},
        {"a strip too narrow for a title bar",
         kFrameInactive + std::vector<Paint>{{60, 50, 30, kBarHeight, kActive}},
         {}},
        {"a band too shallow for a title bar", kFrameInactive + std::vector<Paint>{{60, 50, 120, 6, kActive}}, {}},
        {"a title bar drawn down to half its depth",
         kFrameInactive + std::vector<Paint>{{60, 50, 120, 7, kActive}},
         {}},
    };
    for (const BarsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TitleBar> found = active_title_bars(screen(c.paints));
        // An assertion that ends the test here, since the loop below indexes both vectors by the
        // same count.
        ASSERT_EQ(found.size(), c.active.size());
        for (size_t i = 0; i < found.size(); i++) {
            EXPECT_EQ(found[i].left, c.active[i].left);
            EXPECT_EQ(found[i].top, c.active[i].top);
            EXPECT_EQ(found[i].right, c.active[i].right);
        }
    }
}

struct CameUpCase {
    const char* name;
    // The shot taken before the step and the one taken after it; the tests for dialogs and for
    // windows of either bar colour share this type.
    std::vector<Paint> before, after;
    bool came_up;
};

TEST(DialogCameUp, WhenANewTitleBarIsActiveAndTheFramesIsNot)
{
    const std::vector<Paint> dialog = window(60, 50, 120, kActive);
    const std::vector<Paint> document = window(10, 30, 150, kActive);
    // The second dialog that stands where the first stood has the same bar, 60 to 180 at row 50,
    // and differs in its title alone, moved from 6 to 20 pixels in. It must count as new, so place
    // and size are not enough to tell. The changed field lies at row 80, below the bar's last row
    // of 67, and must not count. A new active bar is also refused while the frame's is still
    // active.
    const CameUpCase cases[] = {
        {"a dialog over the frame", kFrameActive, kFrameActive + kFrameInactive + dialog, true},
        {"a dialog over a document", kFrameActive + document, kFrameInactive + window(10, 30, 150, kInactive) + dialog,
         true},
        {"a second dialog in place of the first", kFrameInactive + dialog,
         kFrameInactive + window(30, 70, 160, kActive), true},
        {"a second dialog of another title where the first stood", kFrameInactive + dialog,
         kFrameInactive + window(60, 50, 120, kActive, 20), true},
        {"a menu opened over the frame", kFrameActive, kFrameActive + std::vector<Paint>{{10, 22, 80, 60, kFace}},
         false},
        {"the dialog's title bar drawn, the frame's not yet", kFrameActive, kFrameActive + dialog, false},
        {"the frame drawn inactive, the dialog not yet", kFrameActive, kFrameInactive, false},
        {"the dialog drawn down to half its title bar", kFrameActive,
         kFrameInactive + std::vector<Paint>{{60, 50, 120, 7, kActive}}, false},
        {"the same dialog still up", kFrameInactive + dialog, kFrameInactive + dialog, false},
        {"the same dialog with a field changed", kFrameInactive + dialog,
         kFrameInactive + dialog + std::vector<Paint>{{70, 80, 30, 10, kTitleText}}, false},
        {"a dialog gone, the frame active again", kFrameInactive + dialog, kFrameActive, false},
    };
    for (const CameUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dialog_came_up(screen(c.before), screen(c.after)), c.came_up);
    }
}

// A menu at (x, y) whose rows are `rows`: 'e' an enabled item, 'g' a greyed one, '-' a separator;
// the row `lit` (counted among all rows) lit across the face with its name in the face's colour.
std::vector<Paint> menu_of(int x, int y, int width, const std::string& rows, int lit = -1)
{
    // Border of one row above and below, a margin inside each, then the rows. The boxes expected
    // below need 20 rows an item and a margin of 2: four items give 2 + 4 + 80 = 86, so a menu at
    // y = 40 ends at 126.
    int height = 2 + 2 * kMenuMargin;
    for (char r : rows) height += r == '-' ? kMenuSeparatorHeight : kMenuItemHeight;
    // The border is a full rectangle with the face laid over it one pixel in, which leaves a
    // closed line one pixel wide all round.
    std::vector<Paint> m{{x, y, width, height, kBorder}, {x + 1, y + 1, width - 2, height - 2, kFace}};
    int top = y + 1 + kMenuMargin;
    for (int i = 0; i < (int)rows.size(); i++) {
        if (rows[(size_t)i] == '-') {
            // The line stops 5 pixels short of either side, so it does not touch the border.
            m.push_back({x + 5, top + kMenuSeparatorHeight / 2, width - 10, 1, kMenuSeparatorColour});
            top += kMenuSeparatorHeight;
            // A separator uses up an index without drawing a name, so in "e-ee" the last item is
            // row 3. A `lit` that names a separator lights nothing.
            continue;
        }
        // The lit strip goes down before the name, which would otherwise be painted over, and
        // spans the face from border to border without touching either.
        if (i == lit) m.push_back({x + 1, top, width - 2, kMenuItemHeight, kMenuLitColour});
        // Being lit wins over being greyed: the name then takes the face's colour whatever its
        // letter in `rows`.
        const uint32_t ink = i == lit ? kFace : rows[(size_t)i] == 'g' ? 0x909090 : 0x202020;
        m.push_back({x + 18, top + 6, 24, 8, ink});
        top += kMenuItemHeight;
    }
    return m;
}

// A menu at (x, y), border included, of `items` enabled items, the item `lit` lit.
std::vector<Paint> menu(int x, int y, int width, int items, int lit = -1)
{
    // With no separators or greyed items, `lit` counts the same among all rows as among enabled
    // ones.
    return menu_of(x, y, width, std::string((size_t)items, 'e'), lit);
}

// The bar's "Fichier" lit, as it is at once when its title is clicked.
const std::vector<Paint> kTitleLit{{4, 21, 40, 18, kMenuLitColour}};

struct MenusCase {
    const char* name;
    std::vector<Paint> paints;
    // The boxes expected as left, top, right and bottom, the last two one past the border. The
    // whole vectors are compared, so their order counts too: a menu comes before its sub-menu.
    std::vector<MenuBox> menus;
};

TEST(OpenMenus, AreFramesClosedAllRoundOverAFaceWithNamesWritten)
{
    // The menu at x = 4 is 90 wide, so its right border is column 93, and a sub-menu at x = 93 is
    // drawn over that very column: both must still be found. The menu at the bottom starts at row
    // 74 and ends at 160, the last row of the screen included. A width of 62 is accepted and one
    // of 50 refused. The menu with no items written has the size of a true one of four, so its
    // outline alone must not pass.
    const MenusCase cases[] = {
        {"a menu under the bar", kFrameActive + menu(4, 40, 90, 4), {{4, 40, 94, 126}}},
        {"with an item lit", kFrameActive + menu(4, 40, 90, 4, 0), {{4, 40, 94, 126}}},
        {"its sub-menu beside it, on its right border",
         kFrameActive + menu(4, 40, 90, 4, 1) + menu(93, 62, 80, 3),
         {{4, 40, 94, 126}, {93, 62, 173, 128}}},
        {"its sub-menu beside it, shorter than it",
         kFrameActive + menu(4, 40, 90, 4, 0) + menu(93, 42, 80, 2),
         {{4, 40, 94, 126}, {93, 42, 173, 88}}},
        {"a menu over a window whose top border goes on along the menu's",
         kFrameActive + std::vector<Paint>{{4, 40, 236, 1, kBorder}} + menu(4, 40, 90, 4),
         {{4, 40, 94, 126}}},
        {"a menu against the screen's left and bottom edges", kFrameActive + menu(0, 74, 90, 4), {{0, 74, 90, 160}}},
        {"a menu of one item", kFrameActive + menu(4, 40, 62, 1), {{4, 40, 66, 66}}},
        {"none", kFrameActive, {}},
        {"a menu shown before its items are written",
         kFrameActive + std::vector<Paint>{{4, 40, 90, 86, kBorder}, {5, 41, 88, 84, kFace}},
         {}},
        {"a menu drawn down to half its depth", kFrameActive + menu(4, 40, 90, 4) + window(0, 80, 240, kInactive), {}},
        {"a menu whose right side is not drawn yet",
         kFrameActive + menu(4, 40, 90, 4) + window(60, 30, 180, kActive),
         {}},
        {"a dialog: its border around a title bar",
         kFrameInactive + std::vector<Paint>{{59, 49, 122, 60, kBorder}} + window(60, 50, 120, kActive),
         {}},
        {"a box too narrow for a menu", kFrameActive + menu(4, 40, 50, 2), {}},
    };
    for (const MenusCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(open_menus(screen(c.paints)), c.menus);
    }
}

struct MenuUpCase {
    const char* name;
    // `before` is the shot from before the step; `last` and `now` are the two latest, in that
    // order. The list test reuses this type.
    std::vector<Paint> before, last, now;
    bool up;
};

TEST(MenuCameUp, WhenANewMenuIsDrawnWholeTheSameInTwoShots)
{
    const std::vector<Paint> file = menu(4, 40, 90, 4);
    const std::vector<Paint> edit = menu(60, 40, 100, 3);
    // A new menu must stand in both `last` and `now` with the same pixels: lit in one and unlit in
    // the other is still changing. It must also be new by its place, since a menu that stood in
    // `before` and has merely lit another item is the old one. The menu that replaces another is
    // found at 60 to 160 where the first ran from 4 to 94.
    const MenuUpCase cases[] = {
        {"the menu of a title clicked", kFrameActive, kFrameActive + kTitleLit + file, kFrameActive + kTitleLit + file,
         true},
        {"the next title's menu in place of the first", kFrameActive + file, kFrameActive + edit, kFrameActive + edit,
         true},
        {"a sub-menu beside the menu", kFrameActive + menu(4, 40, 90, 4, 1),
         kFrameActive + menu(4, 40, 90, 4, 1) + menu(93, 62, 80, 3),
         kFrameActive + menu(4, 40, 90, 4, 1) + menu(93, 62, 80, 3), true},
        {"the title lit, its menu not shown yet", kFrameActive, kFrameActive + kTitleLit, kFrameActive + kTitleLit,
         false},
        {"the menu shown before its items are written", kFrameActive, kFrameActive + kTitleLit,
         kFrameActive + kTitleLit + std::vector<Paint>{{4, 40, 90, 86, kBorder}, {5, 41, 88, 84, kFace}}, false},
        {"the menu in the latest shot only", kFrameActive, kFrameActive + kTitleLit, kFrameActive + kTitleLit + file,
         false},
        {"the menu still changing between the last two shots", kFrameActive, kFrameActive + menu(4, 40, 90, 4, 0),
         kFrameActive + file, false},
        {"the menu that was up already, another item lit", kFrameActive + file, kFrameActive + menu(4, 40, 90, 4, 2),
         kFrameActive + menu(4, 40, 90, 4, 2), false},
        {"a dialog in place of the menu", kFrameActive + file, kFrameInactive + window(60, 50, 120, kActive),
         kFrameInactive + window(60, 50, 120, kActive), false},
    };
    for (const MenuUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(menu_came_up(screen(c.before), screen(c.last), screen(c.now)), c.up);
    }
}

// A drop-down list open at (x, y), border included, `rows` entries deep of `row` pixels: its
// border, its white ground, a name written in each entry, the entry `chosen` on its dark ground
// across the list, and a scroll bar down its right side when asked.
std::vector<Paint> drop_list(int x, int y, int width, int rows, int chosen, bool scroller = false, int row = 16)
{
    // Border, margin and entries, as for a menu. The expected boxes need a margin of 1, so four
    // entries of 16 give 2 + 2 + 64 = 68, and a list at y = 60 ends at 128.
    const int height = 2 + 2 * kListMargin + rows * row;
    std::vector<Paint> l{{x, y, width, height, kBorder}, {x + 1, y + 1, width - 2, height - 2, kListGround}};
    for (int i = 0; i < rows; i++) {
        const int top = y + 1 + kListMargin + i * row;
        // Starts two pixels in and ends two short, which leaves a column of the white ground
        // between the dark strip and the border on both sides.
        if (i == chosen) l.push_back({x + 2, top, width - 4, row, kChosen});
        l.push_back({x + 4, top + 4, 24, 7, i == chosen ? kListGround : kInk});
    }
    // Drawn last, so it covers the right end of the chosen strip. In a list at x = 60 and 100 wide
    // it takes columns 142 to 157, leaving 158 white and 159 to the border.
    if (scroller) l.push_back({x + width - 2 - 16, y + 2, 16, rows * row, kScroller});
    return l;
}

// A dialog over the inactive frame with a drop-down box at (60, 40), 100 x 20: white, sunken.
const std::vector<Paint> kDialogWithBox = kFrameInactive + window(20, 20, 200, kActive) +
    std::vector<Paint>{{60, 40, 100, 20, kListGround}, {60, 40, 100, 1, 0x808080}, {60, 40, 1, 20, 0x808080}};
// The box with the focus: its text on the dark ground.
const std::vector<Paint> kBoxFocused = kDialogWithBox + std::vector<Paint>{{62, 42, 80, 16, kChosen}};

TEST(OpenLists, AreFramesClosedAllRoundOverAWhiteGroundWithEntriesWritten)
{
    // The least sizes are tested at their edge: a list kListLeast wide is found and one 2 narrower
    // is not, and a single entry of kListRowLeast must give a box kListShallowest deep. The
    // focused box has dark edges at its top and left alone, so it is no closed frame. The dark
    // strip over rows 61 and 62 removes the white margin under the top border, and that is enough
    // to refuse the list.
    const MenusCase cases[] = {
        {"a list under its box", kDialogWithBox + drop_list(60, 60, 100, 4, 0), {{60, 60, 160, 128}}},
        {"its choice further down", kDialogWithBox + drop_list(60, 60, 100, 4, 2), {{60, 60, 160, 128}}},
        {"with a scroll bar", kDialogWithBox + drop_list(60, 60, 100, 4, 1, true), {{60, 60, 160, 128}}},
        {"a list of one entry",
         kDialogWithBox + drop_list(60, 60, 100, 1, 0, false, kListRowLeast),
         {{60, 60, 160, 60 + kListShallowest}}},
        {"a narrow list", kDialogWithBox + drop_list(60, 60, kListLeast, 3, -1), {{60, 60, 100, 112}}},
        {"none", kDialogWithBox, {}},
        {"the box alone, with the focus", kBoxFocused, {}},
        {"a list shown before its entries are written",
         kDialogWithBox + std::vector<Paint>{{60, 60, 100, 68, kBorder}, {61, 61, 98, 66, kListGround}},
         {}},
        {"a list drawn down to half its depth",
         kDialogWithBox + drop_list(60, 60, 100, 4, 0) + window(0, 100, 240, kInactive),
         {}},
        {"entries drawn up to the border, no ground above them",
         kDialogWithBox + drop_list(60, 60, 100, 4, -1) + std::vector<Paint>{{61, 61, 98, 2, kChosen}},
         {}},
        {"a menu is no list", kFrameActive + menu(4, 40, 90, 4), {}},
        {"a box too narrow for a list", kDialogWithBox + drop_list(60, 60, kListLeast - 2, 3, 0), {}},
    };
    for (const MenusCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(open_lists(screen(c.paints)), c.menus);
    }
}

// The counterpart of the menu case in the test above: a list also has a closed border with names
// inside, so the ground's colour has to keep the two kinds apart.
TEST(OpenMenus, ShowNoOpenList)
{
    EXPECT_TRUE(open_menus(screen(kDialogWithBox + drop_list(60, 60, 100, 4, 0))).empty());
}

TEST(ListCameUp, WhenANewListIsDrawnWholeTheSameInTwoShots)
{
    const std::vector<Paint> open = kBoxFocused + drop_list(60, 60, 100, 4, 0);
    // The list box at (165, 70) is drawn just as an open list is, and it stands in all three shots
    // of its case. The answer has to come from the list that `before` lacked, not from there being
    // one. Moving the choice from one entry to another keeps the box in place, so that list is not
    // new.
    const MenuUpCase cases[] = {
        {"the list of a box clicked", kDialogWithBox, open, open, true},
        {"the list over a list box of the dialog, which was there before",
         kDialogWithBox + drop_list(165, 70, 50, 2, 0), open + drop_list(165, 70, 50, 2, 0),
         open + drop_list(165, 70, 50, 2, 0), true},
        {"the box drawn with the focus, its list not shown yet", kDialogWithBox, kBoxFocused, kBoxFocused, false},
        {"the list shown before its entries are written", kDialogWithBox, kBoxFocused,
         kBoxFocused + std::vector<Paint>{{60, 60, 100, 68, kBorder}, {61, 61, 98, 66, kListGround}}, false},
        {"the list in the latest shot only", kDialogWithBox, kBoxFocused, open, false},
        {"the list still changing between the last two shots", kDialogWithBox,
         kBoxFocused + drop_list(60, 60, 100, 4, 1), open, false},
        {"the list that was open already, another entry chosen", open, kBoxFocused + drop_list(60, 60, 100, 4, 1),
         kBoxFocused + drop_list(60, 60, 100, 4, 1), false},
        {"a menu in place of the list", kDialogWithBox, kDialogWithBox + menu(60, 60, 90, 3),
         kDialogWithBox + menu(60, 60, 90, 3), false},
    };
    for (const MenuUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list_came_up(screen(c.before), screen(c.last), screen(c.now)), c.up);
    }
}

struct ListWentCase {
    const char* name;
    // `open` is the earlier shot, in which the thing watched should be up, and `now` the later
    // one. The menu and dialog tests use it in the same way.
    std::vector<Paint> open, now;
    bool went;
};

TEST(ListWent, WhenTheOpenListIsNoLongerDrawn)
{
    const std::vector<Paint> listbox = drop_list(165, 70, 50, 2, 0);
    const std::vector<Paint> open = kBoxFocused + drop_list(60, 60, 100, 4, 0);
    // In the last case the open list, rows 60 to 127, covers the top of a list box that starts at
    // row 110. Once it closes, that box is whole again, so both shots show one whole list;
    // counting lists would miss the change, while comparing places finds it. A wiped list has lost
    // its border and counts as gone even before the dialog is drawn again. When no list was open,
    // none can have gone.
    const ListWentCase cases[] = {
        {"an entry clicked: the list gone, the dialog drawn again", open, kDialogWithBox, true},
        {"beside a list box of the dialog, which stays", open + listbox, kDialogWithBox + listbox, true},
        {"the list wiped, what it covered not drawn again yet", open,
         kBoxFocused + std::vector<Paint>{{61, 61, 98, 66, kListGround}}, true},
        {"the list still open", open, open, false},
        {"another entry chosen in the open list", open, kBoxFocused + drop_list(60, 60, 100, 4, 1), false},
        {"the list scrolled", kBoxFocused + drop_list(60, 60, 100, 4, 0, true),
         kBoxFocused + drop_list(60, 60, 100, 4, 2, true), false},
        {"no list was open", kDialogWithBox, kDialogWithBox, false},
        {"the list gone, a list box it covered drawn whole again",
         kBoxFocused + drop_list(40, 110, 180, 2, -1) + drop_list(60, 60, 100, 4, 0),
         kDialogWithBox + drop_list(40, 110, 180, 2, -1), true},
    };
    for (const ListWentCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list_went(screen(c.open), screen(c.now)), c.went);
    }
}

TEST(MenuWent, WhenTheOpenMenuIsNoLongerDrawn)
{
    const std::vector<Paint> file = menu(4, 40, 90, 4, 1);
    // Closing the sub-menu counts although its parent stays up, so it is the deepest menu that is
    // watched. Lighting another item changes pixels inside the same box and does not count, and
    // neither does a list that closes.
    const ListWentCase cases[] = {
        {"an item chosen: the menu gone, the frame drawn again", kFrameActive + file, kFrameActive, true},
        {"the menu gone, a dialog come up", kFrameActive + file, kFrameInactive + window(60, 50, 120, kActive), true},
        {"the sub-menu closed, its menu still open", kFrameActive + file + menu(93, 62, 80, 3), kFrameActive + file,
         true},
        {"the menu still open", kFrameActive + file, kFrameActive + file, false},
        {"another item lit", kFrameActive + file, kFrameActive + menu(4, 40, 90, 4, 2), false},
        {"no menu was open", kFrameActive, kFrameActive, false},
        {"a list closed is no menu closed", kDialogWithBox + drop_list(60, 60, 100, 4, 0), kDialogWithBox, false},
    };
    for (const ListWentCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(menu_went(screen(c.open), screen(c.now)), c.went);
    }
}

TEST(WindowCameUp, WhenTheScreenShowsATitleBarWhereThereWasNone)
{
    const std::vector<Paint> panel = window(20, 90, 120, kActive);
    // Unlike the dialog's test, a bar of either colour counts and the frame may stay active. What
    // matters is the place: a bar that merely changes colour where it stood is not new. The panel
    // over the palette is the hard case, for its bar, rows 90 to 107, runs into the palette's from
    // row 100 in the same colour, and must still be seen as a bar of its own.
    const CameUpCase cases[] = {
        {"a panel over the frame, taking the keyboard", kFrameActive, kFrameInactive + panel, true},
        {"a panel that leaves the keyboard to the frame", kFrameActive, kFrameActive + window(20, 90, 120, kInactive),
         true},
        {"a second panel beside the first", kFrameInactive + panel,
         kFrameInactive + window(20, 90, 120, kInactive) + window(150, 60, 80, kActive), true},
        {"a panel over the title bar of a palette", kFrameActive + window(150, 100, 80, kInactive),
         kFrameActive + window(150, 100, 80, kInactive) + window(130, 90, 100, kInactive), true},
        {"the frame drawn inactive, the panel not yet", kFrameActive, kFrameInactive, false},
        {"the panel drawn down to half its title bar", kFrameActive,
         kFrameInactive + std::vector<Paint>{{20, 90, 120, 7, kActive}}, false},
        {"the same panel, its title bar drawn inactive", kFrameInactive + panel,
         kFrameActive + window(20, 90, 120, kInactive), false},
        {"a menu opened", kFrameActive, kFrameActive + menu(4, 40, 90, 4), false},
    };
    for (const CameUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(window_came_up(screen(c.before), screen(c.after)), c.came_up);
    }
}

struct LitCase {
    const char* name;
    std::vector<Paint> paints;
    // `lit` is the expected index from 0 among the enabled items, or -1 when none is lit;
    // `enabled` is how many the menu holds in all.
    int lit, enabled;
};

TEST(LitMenuItem, CountsTheEnabledItemsAboveTheLitOne)
{
    // The number given to menu_of counts all rows while the expected one counts enabled items. In
    // "e-ee" row 3 is lit: rows 0 and 2 are enabled above it and the separator is skipped, giving
    // 2. In "gg-ee" row 4 has one enabled item above it, giving 1.
    const LitCase cases[] = {
        {"none lit", kFrameActive + menu_of(4, 30, 90, "eee"), -1, 3},
        {"the first", kFrameActive + menu_of(4, 30, 90, "eee", 0), 0, 3},
        {"the third", kFrameActive + menu_of(4, 30, 90, "eee", 2), 2, 3},
        {"past a separator", kFrameActive + menu_of(4, 30, 90, "e-ee", 3), 2, 3},
        {"past two separators", kFrameActive + menu_of(4, 10, 90, "e-e-e", 4), 2, 3},
        {"past a greyed item", kFrameActive + menu_of(4, 30, 90, "ege", 2), 1, 2},
        {"the last, under greyed items and a separator", kFrameActive + menu_of(4, 10, 90, "gg-ee", 4), 1, 2},
    };
    for (const LitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenShot s = screen(c.paints);
        const std::vector<MenuBox> menus = open_menus(s);
        // Must end the test on failure, since menus[0] is read next.
        ASSERT_EQ(menus.size(), 1u);
        EXPECT_EQ(lit_menu_item(s, menus[0]), c.lit);
        EXPECT_EQ(menu_items(s, menus[0]).enabled, c.enabled);
    }
}

TEST(MenuItemLit, InTheDeepestMenuDrawnWhole)
{
    // Row 3 of "ee-e" is enabled item 2. With a sub-menu open on the menu's right border, the
    // sub-menu's lit item decides and the parent's is ignored. The box at x = 150 is apart from
    // the menu, which ends at 94, so it must not be taken for a sub-menu.
    const std::vector<Paint> file = menu_of(4, 30, 90, "ee-e", 3);
    EXPECT_TRUE(menu_item_lit(screen(kFrameActive + file), 2));
    EXPECT_FALSE(menu_item_lit(screen(kFrameActive + file), 1)) << "another item lit";
    EXPECT_TRUE(menu_item_lit(screen(kFrameActive + file + menu_of(93, 60, 80, "eee", 1)), 1)) << "in its sub-menu";
    EXPECT_FALSE(menu_item_lit(screen(kFrameActive + file + menu_of(93, 60, 80, "eee", 0)), 2))
        << "lit in the menu, not in its sub-menu";
    EXPECT_TRUE(menu_item_lit(screen(kFrameActive + file + menu_of(150, 60, 80, "eee")), 2))
        << "a window drawn as a menu is, right of the menu, nothing lit in it";
    EXPECT_FALSE(menu_item_lit(screen(kFrameActive + file + window(60, 40, 180, kActive)), 2))
        << "a menu not drawn whole";
    EXPECT_FALSE(menu_item_lit(screen(kFrameActive), 0)) << "no menu";
}

TEST(MenuItemLitFromLast, CountsTheEnabledItemsBelowTheLitOne)
{
    // The same count taken from the bottom. In "e-ege" row 2 has a greyed item and an enabled one
    // below it, so it is 1 from the last; row 0 has the enabled rows 2 and 4 below it, so it is 2.
    EXPECT_TRUE(menu_item_lit_from_last(screen(kFrameActive + menu_of(4, 10, 90, "e-ege", 4)), 0)) << "the last";
    EXPECT_TRUE(menu_item_lit_from_last(screen(kFrameActive + menu_of(4, 10, 90, "e-ege", 2)), 1))
        << "above the last, past a greyed item";
    EXPECT_FALSE(menu_item_lit_from_last(screen(kFrameActive + menu_of(4, 10, 90, "e-ege", 2)), 2));
    EXPECT_TRUE(menu_item_lit_from_last(screen(kFrameActive + menu_of(4, 10, 90, "e-ege", 0)), 2))
        << "the first, past a separator";
    EXPECT_FALSE(menu_item_lit_from_last(screen(kFrameActive + menu_of(4, 10, 90, "e-ege")), 0)) << "none lit";
}

// Judged from a single shot, so it says that a dialog is up, not that it is new. Both halves are
// needed: an active bar somewhere, and the frame's drawn inactive.
TEST(DialogUp, WhenTheFrameIsDrawnInactiveUnderAnActiveTitleBar)
{
    const std::vector<Paint> dialog = window(60, 50, 120, kActive);
    struct Case {
        const char* name;
        std::vector<Paint> screen;
        bool up;
    } cases[] = {
        {"a dialog over the inactive frame", kFrameInactive + dialog, true},
        {"the frame active, the dialog's title bar not drawn yet", kFrameActive, false},
        {"the frame active over a window drawn active", kFrameActive + dialog, false},
        {"the frame inactive, no title bar drawn active", kFrameInactive + window(60, 50, 120, kInactive), false},
    };
    for (const Case& c : cases) EXPECT_EQ(dialog_up(screen(c.screen)), c.up) << c.name;
}

TEST(DialogWent, WhenItsTitleBarIsNoLongerDrawn)
{
    const std::vector<Paint> dialog = window(60, 50, 120, kActive);
    const std::vector<Paint> message = window(90, 70, 100, kActive);
    // The bar is looked for where it stood, in either colour. The message starts at row 70, below
    // the dialog's bar of rows 50 to 67, so that bar stays whole, now inactive, and the dialog is
    // still up. A new active bar elsewhere does not keep the old dialog alive.
    const ListWentCase cases[] = {
        {"closed, the frame active again", kFrameInactive + dialog, kFrameActive, true},
        {"closed, the window under it given the keyboard", kFrameInactive + window(10, 30, 200, kInactive) + dialog,
         kFrameInactive + window(10, 30, 200, kActive), true},
        {"closed, another dialog opened elsewhere", kFrameInactive + dialog,
         kFrameInactive + window(20, 90, 150, kActive), true},
        {"still up", kFrameInactive + dialog, kFrameInactive + dialog, false},
        {"still up, a field drawn again", kFrameInactive + dialog,
         kFrameInactive + dialog + std::vector<Paint>{{70, 80, 30, 10, kTitleText}}, false},
        {"a message over it, its title bar drawn inactive", kFrameInactive + dialog,
         kFrameInactive + window(60, 50, 120, kInactive) + message, false},
        {"no dialog was up", kFrameActive, kFrameActive, false},
    };
    for (const ListWentCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dialog_went(screen(c.open), screen(c.now)), c.went);
    }
}

// A check box of the dialog whose white square's top left corner is at (x, y), 13 pixels across
// inside a grey bevel, its tick drawn when `ticked`.
std::vector<Paint> check_box(int x, int y, bool ticked)
{
    std::vector<Paint> b{{x - 1, y - 1, 15, 15, 0x808080}, {x, y, 13, 13, 0xFFFFFF}};
    // Seven blocks of 2 x 2 climb from (3, 9) to (9, 3) inside the square, a diagonal that keeps
    // clear of the bevel.
    if (ticked)
        for (int k = 0; k < 7; k++) b.push_back({x + 3 + k, y + 9 - k, 2, 2, 0x000000});
    return b;
}

// The point (36, 76) lies on the tick itself, but (34, 74) is white even when the box is ticked,
// so reading one pixel would fail. The search must also stop at the square: it ends at column 42,
// and the label's ink starts at 48.
TEST(TickedAt, WhenInkCrossesTheSquareAroundThePoint)
{
    struct Case {
        const char* name;
        std::vector<Paint> paints;
        int x, y;
        bool ticked;
    } cases[] = {
        {"ticked, at its middle", kDialogWithBox + check_box(30, 70, true), 36, 76, true},
        {"ticked, near its corner", kDialogWithBox + check_box(30, 70, true), 34, 74, true},
        {"not ticked", kDialogWithBox + check_box(30, 70, false), 36, 76, false},
        {"not ticked, its label's ink beside it",
         kDialogWithBox + check_box(30, 70, false) + std::vector<Paint>{{48, 72, 30, 8, kInk}}, 36, 76, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ticked_at(screen(c.paints), c.x, c.y), c.ticked);
    }
}

// How a cell's picture reaches out: kept in its middle, a stroke into its top left corner, or
// strokes round the middle through all four corners (a picture that fills its cell).
enum class Reach { middle, one_corner, every_corner };

// A palette's cell 24 pixels across around (x, y): white with a dark picture of `picture` pixels
// across in its middle, or inverted when `chosen`, and strokes of the picture reaching out as
// `reach` says.
std::vector<Paint> cell(int x, int y, bool chosen, int picture = 10, Reach reach = Reach::middle)
{
    // Choosing a cell swaps ground and picture, so a chosen cell is mostly dark with a light
    // picture.
    const uint32_t ground = chosen ? 0x000000 : 0xFFFFFF, ink = chosen ? 0xFFFFFF : 0x000000;
    // Inside the grey edge are 22 x 22 = 484 pixels. The usual picture takes 100 of them and the
    // large one 144, both well under half.
    std::vector<Paint> c{{x - 12, y - 12, 24, 24, 0x808080},
                         {x - 11, y - 11, 22, 22, ground},
                         {x - picture / 2, y - picture / 2, picture, picture, ink}};
    if (reach == Reach::one_corner) c.push_back({x - 10, y - 10, 12, 4, ink});
    // The strokes are 2 wide and 17 long, starting 8 before the middle, so they cross at all four
    // corners. They cover 4 x 34 less the 16 pixels where they cross, 120 in all, which leaves a
    // chosen cell 364 dark pixels of 484.
    if (reach == Reach::every_corner)
        for (const int k : {-8, 6}) {
            c.push_back({x - 8, y + k, 17, 2, ink});  // across the top and the bottom
            c.push_back({x + k, y - 8, 2, 17, ink});  // down the left and the right
        }
    return c;
}

// Neither the middle nor the corners can be relied on alone: a picture may cover either one with
// the opposite colour. The cases with a picture of 0 leave the middle as ground and ink the
// corners.
TEST(CellChosen, WhenMoreThanHalfOfItIsDarkWhereverItsPictureReaches)
{
    struct Case {
        const char* name;
        std::vector<Paint> paints;
        bool chosen;
    } cases[] = {
        {"chosen", kFrameActive + cell(60, 60, true), true},
        {"chosen, its picture across a corner", kFrameActive + cell(60, 60, true, 10, Reach::one_corner), true},
        {"chosen, its picture through every corner", kFrameActive + cell(60, 60, true, 0, Reach::every_corner), true},
        {"not chosen", kFrameActive + cell(60, 60, false), false},
        {"not chosen, a large dark picture", kFrameActive + cell(60, 60, false, 12), false},
        {"not chosen, its picture into a corner", kFrameActive + cell(60, 60, false, 10, Reach::one_corner), false},
        {"not chosen, its picture through every corner", kFrameActive + cell(60, 60, false, 0, Reach::every_corner),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cell_chosen(screen(c.paints), 60, 60), c.chosen);
    }
}

// A palette at (x, y), 60 pixels across: its border of three rows, its title bar of `bar` colour
// with a letter of its title, the line under the bar and its first cell, drawn chosen or not.
std::vector<Paint> palette(int x, int y, uint32_t bar, bool first_chosen)
{
    // With y = 40 the bar takes rows 43 to 57, the line row 58, and the inside starts at 40 + 3 +
    // 15 + 1 = 59.
    constexpr int kBorder3 = 3, kBar = 15;
    return std::vector<Paint>{{x, y, 60, 60, 0x404040},
                              {x + kBorder3, y + kBorder3, 54, kBar, bar},
                              {x + 10, y + kBorder3 + 3, 5, 8, kTitleText},
                              {x + kBorder3, y + kBorder3 + kBar + 1, 54, 40, 0xFFFFFF}} +
        cell(x + kBorder3 + 12, y + kBorder3 + kBar + 1 + 12, first_chosen);
}

// Column 104 is one pixel into the first cell, whose left edge is column 103, and left of the
// title's letter at 110, so it crosses bar, line and cell. Column 170 is right of the palette,
// which ends at 159, and gives -1.
TEST(InsideTopUnderTitle, IsTheRowPastTheTitleBarAndItsLine)
{
    struct Case {
        const char* name;
        std::vector<Paint> paints;
        int x;
        int inside;
    } cases[] = {
        // The first cell drawn chosen is as dark as the bar: its top is still the inside's.
        {"inactive bar, first cell chosen", kFrameActive + palette(100, 40, kInactive, true), 104, 59},
        {"inactive bar, first cell not chosen", kFrameActive + palette(100, 40, kInactive, false), 104, 59},
        {"active bar", kFrameInactive + palette(100, 40, kActive, true), 104, 59},
        {"no title bar in the column", kFrameActive + palette(100, 40, kInactive, true), 170, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inside_top_under_title(screen(c.paints), c.x, 40), c.inside);
    }
}

TEST(InkedColumns, AreTheColumnsOfTheBoxThatHoldDarkInk)
{
    // Left, top, right and bottom. A stroke that starts at column 60 counts for nothing, so the
    // right side is one past the last column read.
    const ScreenArea box{20, 100, 60, 110};
    struct Case {
        // In the letters' case the columns are 4 + 4 + 1 = 9. The stroke across the edge covers
        // columns 18 to 27, of which 20 to 27 are inside, giving 8 however many rows it fills.
        const char* name;
        std::vector<Paint> paints;
        int columns;
    } cases[] = {
        {"nothing written", {}, 0},
        {"a caret", {{30, 100, 1, 10, kInk}}, 1},
        {"two letters and a caret beside them",
         {{22, 103, 4, 6, kInk}, {27, 103, 4, 6, kInk}, {33, 100, 1, 10, kInk}},
         9},
        {"a letter's smoothed edge is ink, a grey is none", {{40, 104, 3, 3, 0x505050}, {44, 104, 3, 3, 0x909090}}, 3},
        {"outside the box", {{10, 100, 8, 10, kInk}, {60, 100, 8, 10, kInk}, {30, 111, 8, 4, kInk}}, 0},
        {"across it, a column counted once", {{18, 95, 10, 20, kInk}}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inked_columns(screen(kFrameActive + c.paints), box), c.columns);
    }
}

// Both screens hold the same frame, so the added marks are the whole difference. The head fills
// columns 30 to 33 and its stem column 34, on partly different rows, yet they touch and make one
// run; columns 31 and 40 have a gap between them and make two.
TEST(ChangedColumns, AreWhereTwoScreensDifferInTheRowsAndRunsAreTheirNeighbourGroups)
{
    const ScreenShot before = screen(kFrameActive);
    struct Case {
        const char* name;
        std::vector<Paint> drawn;
        std::vector<int> columns;
        size_t runs;
    } cases[] = {
        {"nothing drawn", {}, {}, 0},
        {"a head and its stem side by side", {{30, 100, 4, 3, kInk}, {34, 90, 1, 12, kInk}}, {30, 31, 32, 33, 34}, 1},
        {"two notes", {{30, 100, 2, 3, kInk}, {40, 104, 2, 3, kInk}}, {30, 31, 40, 41}, 2},
        {"above the rows, and right of the limit", {{50, 80, 4, 5, kInk}, {120, 100, 4, 4, kInk}}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> columns = changed_columns(before, screen(kFrameActive + c.drawn), 88, 120, 100);
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(column_runs(columns), c.runs);
    }
}

TEST(RedInk, IsCountedFromTheRowAsked)
{
    // Four marks in different reds, each starting on a lower row than the one before, so the
    // starting row picks which are counted. The first has 5 x 4 = 20 pixels and the second 3 x 3 =
    // 9; from row 110 the first falls out, and by row 150 all have ended.
    const ScreenShot s = screen(kFrameActive +
                                std::vector<Paint>{{10, 100, 5, 4, 0xFF3F3F},
                                                   {30, 120, 3, 3, 0xFF0000},
                                                   {50, 130, 4, 4, 0xB01818},
                                                   {70, 140, 4, 4, 0xFF8080}});
    EXPECT_EQ(red_ink_from(s, 0), 20 + 9) << "a label's red and its smoothed edge; not a dark red, nor a pink";
    EXPECT_EQ(red_ink_from(s, 110), 9);
    EXPECT_EQ(red_ink_from(s, 150), 0);
    EXPECT_EQ(played_note_pixels(s), 9) << "the pure red of the note played, not a label's smoothed edge";
}

}  // namespace
