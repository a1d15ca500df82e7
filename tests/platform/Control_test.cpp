// The native controls on their own: what the user's input does to them and what they tell
// their parent window.
#include "platform/Control.h"
#include "platform/Cp1252.h"
#include "platform/HeadlessBackend.h"
#include "platform/WheelScroll.h"
#include "platform/WindowManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace platform;

namespace {

std::vector<Message> g_told;  // what the controls told their parent

intptr_t parent_proc(WindowId window, Message& m)
{
    if (m.kind == MessageKind::Command || m.kind == MessageKind::User) g_told.push_back(m);
    return default_window_proc(window, m);
}

class Controls : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_told.clear();
        wm = std::make_unique<WindowManager>(std::make_unique<HeadlessBackend>(Point{800, 600}));
        wm->register_class({"Parent", parent_proc, 0, 0xF0F0F0, Cursor::Arrow});
        WindowOptions o;
        o.class_name = "Parent";
        o.style = StyleVisible;
        o.rect = {0, 0, 400, 300};
        parent = wm->create_window(o);
        wm->activate_window(parent);
    }
    template <class T> T* make(ControlKind kind, uint32_t flags, Rect r, int32_t id = 7)
    {
        const WindowId w = Control::create(kind, parent, id, flags, r);
        wm->show_window(w, true);
        return static_cast<T*>(Control::of(w));
    }
    void run()
    {
        Message m;
        for (int i = 0; i < 500 && wm->peek_message(m, true); i++) {
            wm->translate_message(m);
            wm->dispatch_message(m);
        }
    }
    void click(WindowId w, int32_t x, int32_t y)
    {
        const Point p = wm->client_to_screen(w, {x, y});
        wm->inject_mouse_move(p);
        wm->inject_mouse_button(ButtonLeft, true, p);
        wm->inject_mouse_button(ButtonLeft, false, p);
        run();
    }
    std::unique_ptr<WindowManager> wm;
    WindowId parent = 0;
};

TEST_F(Controls, ButtonsClickOnlyWhenReleasedOverThem)
{
    auto* push = make<ButtonControl>(ControlKind::Button, 0, {10, 10, 90, 32});
    click(push->window(), 5, 5);
    ASSERT_EQ(g_told.size(), 1u);
    EXPECT_EQ(g_told[0].id, 7);
    EXPECT_EQ(g_told[0].param2, 0);
    EXPECT_EQ(g_told[0].param1, (intptr_t)push->window());
    g_told.clear();
    const Point in = wm->client_to_screen(push->window(), {5, 5});
    wm->inject_mouse_button(ButtonLeft, true, in);
    wm->inject_mouse_button(ButtonLeft, false, {in.x + 200, in.y});
    run();
    EXPECT_TRUE(g_told.empty()) << "released elsewhere: no click";
    auto* check = make<ButtonControl>(ControlKind::Button, CtlCheckBox, {10, 40, 90, 60}, 8);
    auto* radio = make<ButtonControl>(ControlKind::Button, CtlRadio, {10, 70, 90, 90}, 9);
    click(check->window(), 5, 5);
    click(radio->window(), 5, 5);
    click(radio->window(), 5, 5);
    EXPECT_EQ(check->check(), 1);
    EXPECT_EQ(radio->check(), 1) << "a radio button only checks itself";
    wm->set_focus(check->window());
    wm->inject_text(" ");
    run();
    EXPECT_EQ(check->check(), 0) << "the space bar clicks the focused button";
    wm->enable_window(check->window(), false);
    g_told.clear();
    click(check->window(), 5, 5);
    EXPECT_TRUE(g_told.empty()) << "a disabled button takes no click";
}

TEST_F(Controls, EditFieldsTypeWithinTheirLimitAndModes)
{
    auto* edit = make<EditControl>(ControlKind::Edit, CtlAutoHScroll | CtlUpperCase, {10, 10, 200, 30});
    edit->set_limit(5);
    wm->set_focus(edit->window());
    wm->inject_text("ab");
    run();
    Message accented;
    accented.kind = MessageKind::Character;
    accented.character = 0xE9;
    wm->send_message(edit->window(), accented);
    wm->inject_text("cdef");
    run();
    EXPECT_EQ(edit->text(),
              "AB\xc9"
              "CD")
        << "capitals, five at most";
    size_t changes = 0;
    for (const Message& m : g_told) changes += m.param2 == 0x300;
    EXPECT_EQ(changes, 5u);
    wm->inject_key(KeyHome, true);
    wm->inject_key(KeyShift, true);
    wm->inject_key(KeyRight, true);
    wm->inject_key(KeyRight, true);
    wm->inject_key(KeyShift, false);
    run();
    EXPECT_EQ(edit->selection_start(), 0);
    EXPECT_EQ(edit->selection_end(), 2);
    wm->inject_text("z");
    run();
    EXPECT_EQ(edit->text(),
              "Z\xc9"
              "CD")
        << "the selection is replaced";
    edit->set_read_only(true);
    wm->inject_text("y");
    wm->inject_key(KeyDelete, true);
    run();
    EXPECT_EQ(edit->text(),
              "Z\xc9"
              "CD")
        << "read-only";

    auto* lines = make<EditControl>(ControlKind::Edit, CtlMultiLine, {10, 40, 200, 100}, 8);
    wm->set_focus(lines->window());
    wm->inject_text("do\rre");
    run();
    EXPECT_EQ(lines->text(), "do\r\nre");
    wm->inject_key(KeyBackspace, true);
    wm->inject_key(KeyBackspace, true);
    wm->inject_key(KeyBackspace, true);
    run();
    EXPECT_EQ(lines->text(), "do") << "a line break goes as one";
}

// A key whose character the field cannot hold (one the code page lacks, or one past the field's
// limit) is refused with the bell, so that the user knows it was not taken; a key the field
// takes, or one that replaces a selection at the limit, rings nothing.
TEST_F(Controls, EditFieldsRingTheBellForTheCharactersTheyRefuse)
{
    const int32_t kNone = -100;  // no key: only the selection
    struct Case {
        const char* start;
        int32_t limit;
        bool select_all;
        int32_t character;  // a Windows-1252 byte, or kUnstorableCharacter
        const char* text;
        int bells;
    };
    for (const Case& c : {
             Case{"Air ", 0, false, kUnstorableCharacter, "Air ", 1},  // a Japanese letter, a note sign
             Case{"Air ", 0, false, 'x', "Air x", 0},
             Case{"abcde", 5, false, 'f', "abcde", 1},
             Case{"abcd", 5, false, 'e', "abcde", 0},
             Case{"abcde", 5, true, 'z', "z", 0},
             Case{"abcde", 5, true, kNone, "abcde", 0},
         }) {
        auto* edit = make<EditControl>(ControlKind::Edit, CtlAutoHScroll, {10, 10, 200, 30});
        edit->set_limit(c.limit);
        edit->set_text(c.start);
        if (c.select_all) edit->set_selection(0, -1);
        wm->set_focus(edit->window());
        auto& backend = static_cast<HeadlessBackend&>(wm->backend());
        const int before = backend.bells();
        if (c.character == kUnstorableCharacter) {
            const Key key = static_cast<Key>(KeyA + 9);  // where the display put the unknown letter
            wm->inject_key(key, true, kUnstorableCharacter);
            wm->inject_key(key, false, kUnstorableCharacter);
        } else if (c.character != kNone) {
            wm->inject_text(std::string(1, (char)c.character));
        }
        run();
        EXPECT_EQ(edit->text(), c.text) << c.start << " + " << c.character;
        EXPECT_EQ(backend.bells() - before, c.bells) << c.start << " + " << c.character;
        wm->destroy_window(edit->window());
    }
}

// A field that takes digits only refuses every other printable character with the bell, and
// takes digits and the keys that are no characters (Backspace) as any field does.
TEST_F(Controls, AFieldOfDigitsRefusesLettersSpacesAndSigns)
{
    struct Case {
        const char* typed;
        bool digits_only;
        const char* text;
        int bells;
    };
    for (const Case& c : {
             Case{"12", true, "12", 0},
             Case{"a", true, "", 1},
             Case{"1 2", true, "12", 1},
             Case{"-3", true, "3", 1},
             Case{"4b5", true, "45", 1},
             Case{"4b5", false, "4b5", 0},
         }) {
        auto* edit = make<EditControl>(ControlKind::Edit, CtlAutoHScroll, {10, 10, 200, 30});
        edit->set_digits_only(c.digits_only);
        wm->set_focus(edit->window());
        auto& backend = static_cast<HeadlessBackend&>(wm->backend());
        const int before = backend.bells();
        wm->inject_text(c.typed);
        run();
        EXPECT_EQ(edit->text(), c.text) << c.typed;
        EXPECT_EQ(backend.bells() - before, c.bells) << c.typed;
        wm->destroy_window(edit->window());
    }
    for (int32_t character = 0; character < 256; character++)
        EXPECT_EQ(edit_refuses_non_digit(character, true),
                  character >= 32 && character != 127 && (character < '0' || character > '9'))
            << character;
}

TEST_F(Controls, CtrlASelectsTheWholeTextAndTypingReplacesIt)
{
    // A with the modifiers held, then "x" typed, in a field holding a name with the caret at its
    // end; a multi-line field selects its every line.
    struct Case {
        std::vector<Key> held;
        uint32_t flags;
        const char* typed_over;
    };
    const Case cases[] = {
        {{KeyControl}, CtlAutoHScroll, "x"},
        {{KeyControl}, CtlMultiLine, "x"},
        {{KeyControl, KeyShift}, CtlAutoHScroll, "do\r\nrex"},
        {{KeyControl, KeyAlt}, CtlAutoHScroll, "do\r\nrex"},
        {{}, CtlAutoHScroll, "do\r\nreax"},
    };
    int32_t id = 20;
    for (const Case& c : cases) {
        auto* edit = make<EditControl>(ControlKind::Edit, c.flags, {10, 10, 200, 60}, id++);
        edit->set_text("do\r\nre");
        wm->set_focus(edit->window());
        for (Key k : c.held) wm->inject_key(k, true);
        wm->inject_key(KeyA, true);
        wm->inject_key(KeyA, false);
        for (Key k : c.held) wm->inject_key(k, false);
        wm->inject_text("x");
        run();
        EXPECT_EQ(edit->text(), c.typed_over) << c.held.size() << " keys held, flags " << c.flags;
    }
}

TEST_F(Controls, MultiLineFieldsWrapLongLinesBeforeAWord)
{
    auto* wrapped = make<EditControl>(ControlKind::Edit, CtlMultiLine, {10, 10, 110, 110});
    const int32_t room = 100 - 6;
    std::string words;
    while (wrapped->font().string_width(words + "do re ") <= room) words += "do re ";
    wrapped->set_text(words + "mi fa\r\nsol");
    // The caret goes up from the last line: to the second line of the first paragraph.
    wm->set_focus(wrapped->window());
    wm->inject_key(KeyHome, true);
    wm->inject_key(KeyUp, true);
    wm->inject_key(KeyHome, true);
    run();
    EXPECT_EQ(wrapped->caret(), (int32_t)words.size()) << "the second line starts at \"mi\"";
    auto* scrolled = make<EditControl>(ControlKind::Edit, CtlMultiLine | CtlAutoHScroll, {10, 120, 110, 220}, 8);
    scrolled->set_text(words + "mi fa\r\nsol");
    wm->set_focus(scrolled->window());
    wm->inject_key(KeyUp, true);
    wm->inject_key(KeyHome, true);
    run();
    EXPECT_EQ(scrolled->caret(), 0) << "without wrapping the first paragraph is one line";
}

TEST_F(Controls, ListsSelectByClickAndKeys)
{
    auto* list = make<ListControl>(ControlKind::List, 0, {10, 10, 150, 100});
    for (const char* s : {"Do", "Ré", "Mi"}) list->insert(s, -1);
    EXPECT_EQ(list->insert("Si", 0), 0);
    EXPECT_EQ(list->item(0), "Si");
    EXPECT_EQ(list->selection(), -1);
    click(list->window(), 5, 2 + list->row_height() + 2);
    EXPECT_EQ(list->selection(), 1);
    ASSERT_EQ(g_told.size(), 1u);
    EXPECT_EQ(g_told[0].param2, 1);
    wm->inject_key(KeyDown, true);
    run();
    EXPECT_EQ(list->selection(), 2);
    g_told.clear();
    const Point p = wm->client_to_screen(list->window(), {5, 4});
    wm->inject_mouse_button(ButtonLeft, true, p);
    wm->inject_mouse_button(ButtonLeft, false, p);
    wm->inject_mouse_button(ButtonLeft, true, p);
    wm->inject_mouse_button(ButtonLeft, false, p);
    run();
    ASSERT_EQ(g_told.size(), 2u);
    EXPECT_EQ(g_told[1].param2, 2) << "double click";
    EXPECT_FALSE(list->remove(9));
    EXPECT_EQ(list->item(9), "");
}

TEST_F(Controls, ALongListScrollsWithItsBar)
{
    auto* list = make<ListControl>(ControlKind::List, 0, {10, 10, 150, 110});
    for (int i = 0; i < 30; i++) list->insert("Mesure " + std::to_string(i + 1), -1);
    const int32_t rows = (100 - 4) / list->row_height();
    click(list->window(), 140 - 4, 100 - 6);  // the down arrow
    EXPECT_EQ(list->top(), 1);
    click(list->window(), 140 - 4, 60);  // the trough below the thumb
    EXPECT_EQ(list->top(), 1 + rows);
    click(list->window(), 140 - 4, 6);  // the up arrow
    EXPECT_EQ(list->top(), rows);
    EXPECT_TRUE(g_told.empty()) << "scrolling selects nothing";
    for (int i = 0; i < 10; i++) click(list->window(), 140 - 4, 80);
    EXPECT_EQ(list->top(), 30 - rows) << "the last page stays full";
}

// A focused list box marks its chosen row with light dots that show on the row's dark ground,
// along the entries only: the scroll bar beside them is drawn the same with or without focus.
TEST_F(Controls, AFocusedListMarksItsChosenRowBesideItsScrollBar)
{
    auto* list = make<ListControl>(ControlKind::List, 0, {10, 10, 150, 110});
    for (int i = 0; i < 30; i++) list->insert("Mesure " + std::to_string(i + 1), -1);
    list->select(2);
    const int32_t row_top = 2 + 2 * list->row_height();
    int32_t width = 0;
    // The list's pixels (0xRRGGBB), row after row, drawn with or without the focus.
    auto look = [&](bool focused) {
        wm->set_focus(focused ? list->window() : parent);
        list->redraw();
        run();
        const PixelBuffer p = wm->pixels(list->window());
        width = p.width;
        std::vector<uint32_t> copy;
        for (int32_t y = 0; y < p.height; y++)
            for (int32_t x = 0; x < p.width; x++) copy.push_back(p.row(y)[x] & 0xFFFFFF);
        return copy;
    };
    const std::vector<uint32_t> plain = look(false), focused = look(true);
    ASSERT_EQ(width, 140);
    int32_t bar_changed = 0, dots_on_row = 0;
    for (int32_t y = row_top; y < row_top + list->row_height(); y++)
        for (int32_t x = 2; x < width - 2; x++) {
            const size_t at = (size_t)(y * width + x);
            const bool differs = plain[at] != focused[at];
            if (x >= width - 2 - 16)
                bar_changed += differs;
            else
                dots_on_row += differs && focused[at] == 0xFFFFFF;
        }
    EXPECT_EQ(bar_changed, 0) << "the focus mark stays off the scroll bar";
    EXPECT_GT(dots_on_row, 40) << "the mark shows on the chosen row";
}

TEST(ListFocusRow, TheChosenRowAmongTheEntriesInView)
{
    const Box rows{2, 2, 122, 98};  // 96 pixels: six rows of 16 in view
    struct Case {
        int32_t index, top;
        Box mark;
    };
    const Case cases[] = {
        {0, 0, {2, 2, 122, 18}},  // the first row
        {3, 1, {2, 34, 122, 50}},  // counted from the first row in view
        {5, 0, {2, 82, 122, 98}},  // the last row in view
        {6, 0, {}},  // below the view
        {1, 2, {}},  // above it
        {-1, 0, {}},  // nothing chosen
    };
    for (const Case& c : cases) EXPECT_EQ(list_focus_row(rows, c.index, c.top, 16), c.mark) << c.index << " " << c.top;
    EXPECT_EQ(list_focus_row({2, 2, 122, 90}, 5, 0, 16), (Box{2, 82, 122, 90})) << "a row cut by the bottom";
}

// A disabled drop-down list shows its choice and its arrow in grey, as a disabled button its
// title: nothing of it stays black.
TEST_F(Controls, ADisabledDropDownListDrawsItsChoiceGrey)
{
    auto* combo = make<ComboControl>(ControlKind::Combo, 0, {10, 10, 200, 10 + ComboControl::kBoxHeight});
    for (const char* s : {"Noires", "Croches"}) combo->insert(s, -1);
    combo->select(0);
    // Inside the frame: the pixels black or nearly, and those of the choice's text (left of
    // the arrow) that are not the box's plain colour.
    auto inks = [&](int32_t* black, int32_t* text) {
        run();
        const PixelBuffer p = wm->pixels(combo->window());
        ASSERT_GT(p.width, 40);
        const uint32_t plain = p.row(p.height / 2)[2];
        *black = *text = 0;
        for (int32_t y = 2; y < p.height - 2; y++)
            for (int32_t x = 2; x < p.width - 2; x++) {
                const uint32_t c = p.row(y)[x];
                const uint32_t brightest = std::max({(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF});
                *black += brightest < 0x40;
                *text += x < p.width - 20 && c != plain;
            }
    };
    int32_t black = 0, text = 0;
    inks(&black, &text);
    EXPECT_GT(black, 20) << "the choice and the arrow in black";
    wm->enable_window(combo->window(), false);
    combo->redraw();
    inks(&black, &text);
    EXPECT_EQ(black, 0) << "nothing black";
    EXPECT_GT(text, 20) << "the choice still shows";
}

// An opened drop-down list shows all its entries without a scroll bar when they fit in the
// height it may take, and a scroll bar only when they do not.
TEST_F(Controls, ADropDownListShowsAScrollBarOnlyWhenItsEntriesDoNotFit)
{
    struct Case {
        int32_t entries;
        int32_t drop_height;
        bool bar;
    };
    const Case cases[] = {{1, 200, false}, {3, 200, false}, {8, 400, false}, {30, 200, true}, {5, 80, true}};
    for (const Case& c : cases) {
        auto* combo = make<ComboControl>(ControlKind::Combo, 0, {10, 10, 200, 10 + ComboControl::kBoxHeight});
        combo->set_drop_height(c.drop_height);
        for (int32_t i = 0; i < c.entries; i++) combo->insert("Entrée " + std::to_string(i + 1), -1);
        combo->open_list();
        ASSERT_TRUE(combo->dropped());
        run();
        const PixelBuffer p = wm->pixels(combo->drop_window());
        ASSERT_GT(p.height, 4);
        // Where a bar would be: a few pixels in from the right, half way down, in the white of
        // the entries when there is none.
        const uint32_t under_bar = p.row(p.height / 2)[p.width - 6] & 0xFFFFFF;
        EXPECT_EQ(under_bar != 0xFFFFFF, c.bar) << c.entries << " entries in " << c.drop_height;
        if (!c.bar) {
            EXPECT_GE(p.height - 2, c.entries * combo->row_height()) << "every entry shows whole";
        }
        combo->close_list();
        wm->destroy_window(combo->window());
    }
}

// An opening drop-down list shows its choice, whatever its place among the entries: the chosen
// row's dark ground is in view.
TEST_F(Controls, ADropDownListOpensOnItsChoice)
{
    for (int32_t chosen : {0, 12, 29}) {
        auto* combo = make<ComboControl>(ControlKind::Combo, 0, {10, 10, 200, 10 + ComboControl::kBoxHeight});
        combo->set_drop_height(150);
        for (int32_t i = 0; i < 30; i++) combo->insert("Entrée " + std::to_string(i + 1), -1);
        combo->select(chosen);
        combo->open_list();
        ASSERT_TRUE(combo->dropped());
        run();
        const PixelBuffer p = wm->pixels(combo->drop_window());
        int32_t chosen_ground = 0;
        // A column right of the entries' texts and left of the scroll bar.
        for (int32_t y = 0; y < p.height; y++) chosen_ground += (p.row(y)[p.width - 30] & 0xFFFFFF) == 0x000080;
        EXPECT_GE(chosen_ground, combo->row_height() - 1) << "entry " << chosen << " shows chosen";
        combo->close_list();
        wm->destroy_window(combo->window());
    }
}

// From the keyboard, Alt+Down, Alt+Up and F4 open a drop-down list to show its entries, and close
// it again, the choice left as it was; Down alone still chooses the next entry.
TEST_F(Controls, AltDownAltUpAndF4OpenAndCloseADropDownListWithoutChoosing)
{
    struct Press {
        Key key;
        Key held;
    };
    const struct {
        const char* name;
        std::vector<Press> presses;
        bool dropped;
        int32_t selection;
    } cases[] = {
        {"Alt+Down opens", {{KeyDown, KeyAlt}}, true, 1},
        {"Alt+Up opens", {{KeyUp, KeyAlt}}, true, 1},
        {"F4 opens", {{function_key(4), KeyNone}}, true, 1},
        {"Alt+Down twice closes", {{KeyDown, KeyAlt}, {KeyDown, KeyAlt}}, false, 1},
        {"F4, Down, F4: the next entry",
         {{function_key(4), KeyNone}, {KeyDown, KeyNone}, {function_key(4), KeyNone}},
         false,
         2},
        {"Down alone chooses", {{KeyDown, KeyNone}}, false, 2},
        {"Ctrl+Down is no toggle", {{KeyDown, KeyControl}}, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* combo = make<ComboControl>(ControlKind::Combo, 0, {10, 10, 200, 10 + ComboControl::kBoxHeight});
        for (const char* s : {"A4", "Lettre", "A3", "A5"}) combo->insert(s, -1);
        combo->select(1);
        wm->set_focus(combo->window());
        for (const Press& p : c.presses) {
            if (p.held != KeyNone) wm->inject_key(p.held, true);
            wm->inject_key(p.key, true);
            wm->inject_key(p.key, false);
            if (p.held != KeyNone) wm->inject_key(p.held, false);
            run();
        }
        EXPECT_EQ(combo->dropped(), c.dropped);
        EXPECT_EQ(combo->selection(), c.selection);
        combo->close_list();
        wm->destroy_window(combo->window());
    }
}

// Up and Down pressed while a drop-down list is open move the choice shown in the list too, and
// keep it in view.
TEST_F(Controls, AnOpenDropDownListFollowsTheChoiceMadeWithTheKeys)
{
    auto* combo = make<ComboControl>(ControlKind::Combo, 0, {10, 10, 200, 10 + ComboControl::kBoxHeight});
    combo->set_drop_height(150);
    for (int32_t i = 0; i < 30; i++)
        combo->insert("Entr\xE9"
                      "e " +
                          std::to_string(i + 1),
                      -1);
    combo->select(0);
    wm->set_focus(combo->window());
    combo->open_list();
    run();
    // The rows of the list whose column right of the texts shows the chosen ground.
    auto chosen_rows = [&] {
        const PixelBuffer p = wm->pixels(combo->drop_window());
        std::vector<int32_t> rows;
        for (int32_t y = 1; y + 1 < p.height; y++)
            if ((p.row(y)[p.width - 30] & 0xFFFFFF) == 0x000080) rows.push_back((y - 1) / combo->row_height());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        return rows;
    };
    ASSERT_EQ(chosen_rows(), std::vector<int32_t>{0});
    for (int i = 0; i < 2; i++) wm->inject_key(KeyDown, true), wm->inject_key(KeyDown, false);
    run();
    EXPECT_EQ(combo->selection(), 2);
    EXPECT_EQ(chosen_rows(), std::vector<int32_t>{2}) << "the list shows the third entry chosen";
    for (int i = 0; i < 20; i++) wm->inject_key(KeyDown, true), wm->inject_key(KeyDown, false);
    run();
    EXPECT_EQ(combo->selection(), 22);
    EXPECT_LE(combo->top(), 22);
    EXPECT_EQ(chosen_rows(), std::vector<int32_t>{22 - combo->top()}) << "scrolled to keep the choice in view";
    ASSERT_TRUE(combo->dropped());
    combo->close_list();
}

TEST(DropDownTop, TheChoiceOnTheFirstRowOrTheLastPage)
{
    struct Case {
        int32_t chosen, rows, entries, top;
    };
    const Case cases[] = {
        {0, 10, 30, 0},  // the first entry
        {12, 10, 30, 12},  // on the first row
        {25, 10, 30, 20},  // the last page stays full
        {29, 10, 30, 20},  // the last entry
        {-1, 10, 30, 0},  // no choice: from the top
        {3, 10, 5, 0},  // every entry fits
        {5, 0, 8, 5},  // at least one row
    };
    for (const Case& c : cases)
        EXPECT_EQ(drop_down_top(c.chosen, c.rows, c.entries), c.top)
            << c.chosen << " chosen, " << c.rows << " rows, " << c.entries << " entries";
}

TEST(DropDownRows, AsManyAsFitInTheListsExtentAndOnTheScreenAtLeastOne)
{
    struct Case {
        int32_t entries, asked, room, rows;
    };
    const Case cases[] = {
        {3, 200, 500, 3},  // all fit
        {30, 200, 500, 13},  // the list's extent
        {30, 600, 150, 10},  // the screen's bottom
        {30, 600, 5, 1},  // no room: one row still
        {0, 200, 500, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drop_down_rows(c.entries, c.asked, c.room, 15), c.rows)
            << c.entries << " entries, " << c.asked << " asked, " << c.room << " room";
}

TEST_F(Controls, ADropDownListNearTheScreensBottomStaysOnTheScreen)
{
    auto* combo = make<ComboControl>(ControlKind::Combo, 0, {10, 250, 200, 250 + ComboControl::kBoxHeight});
    combo->set_drop_height(600);
    for (int32_t i = 0; i < 60; i++) combo->insert("Ligne " + std::to_string(i + 1), -1);
    combo->open_list();
    ASSERT_TRUE(combo->dropped());
    run();
    const Rect list = wm->screen_window_rect(combo->drop_window());
    EXPECT_LE(list.bottom, wm->screen_size().y) << "the list ends on the screen";
    EXPECT_GE(list.height(), combo->row_height()) << "it shows entries";
    combo->close_list();
}

TEST_F(Controls, ScrollBarsAskTheirParentAndDragTheThumb)
{
    auto* bar = make<ScrollControl>(ControlKind::Scroll, CtlHorizontal, {10, 10, 210, 26});
    bar->set_range(0, 100);
    bar->set_position(150);
    EXPECT_EQ(bar->position(), 100) << "kept inside the range";
    bar->set_position(0);
    const int32_t thumb = bar->thumb_start() + bar->thumb_length() / 2;
    const Point from = wm->client_to_screen(bar->window(), {thumb, 8});
    wm->inject_mouse_move(from);
    wm->inject_mouse_button(ButtonLeft, true, from);
    wm->inject_mouse_move({from.x + 400, from.y});
    wm->inject_mouse_button(ButtonLeft, false, {from.x + 400, from.y});
    run();
    EXPECT_EQ(bar->position(), 100);
    std::vector<intptr_t> requests;
    for (const Message& m : g_told) requests.push_back(m.param2);
    EXPECT_EQ(requests, (std::vector<intptr_t>{5, 4, 8}));
    EXPECT_EQ(g_told[0].id, 0x114);
    EXPECT_EQ(g_told[1].x, 100);
}

// A turn of the wheel over a window scrolls what a user sees scrolling there: the bar of the
// window it stands in (the nearest of two, along the side turned), asked a line a notch as its
// arrow asks; a list its own rows. Over a window that a modal one holds off, nothing moves.
TEST_F(Controls, TheWheelScrollsTheBarOfTheWindowUnderThePointerAndTheRowsOfAList)
{
    wm->register_class({"Panel", default_window_proc, 0, 0xFFFFFF, Cursor::Arrow});
    WindowOptions o;
    o.class_name = "Panel";
    o.parent = parent;
    o.style = StyleChild | StyleVisible;
    o.rect = {0, 0, 150, 280};
    const WindowId panel = wm->create_window(o);
    auto* upper = make<ScrollControl>(ControlKind::Scroll, 0, {160, 0, 176, 120}, 11);
    auto* lower = make<ScrollControl>(ControlKind::Scroll, 0, {160, 130, 176, 280}, 12);
    auto* across = make<ScrollControl>(ControlKind::Scroll, CtlHorizontal, {0, 282, 150, 298}, 13);
    for (ScrollControl* bar : {upper, lower, across}) bar->set_range(0, 100);
    auto* list = make<ListControl>(ControlKind::List, 0, {200, 10, 380, 110}, 14);
    for (int i = 0; i < 30; i++) list->insert("Entrée " + std::to_string(i), -1);
    WindowOptions d;
    d.class_name = "Panel";
    d.style = StyleVisible | StyleCaption;
    d.rect = {500, 300, 700, 400};
    const WindowId dialog = wm->create_window(d);
    wm->show_window(dialog, false);

    struct Case {
        const char* name;
        WindowId over;
        Point at;  // client point of `over`
        int32_t notches;
        bool sideways;
        bool modal;
        std::vector<intptr_t> told;  // the bar's window ids and requests, in turn
        int32_t list_top;
    };
    const intptr_t kUpper = 11, kLower = 12, kAcross = 13, kDown = 1, kUp = 0, kEnd = 8;
    const Case cases[] = {
        {"down over the panel, beside the upper bar",
         panel,
         {100, 40},
         1,
         false,
         false,
         {kUpper, kDown, kUpper, kEnd},
         0},
        {"up twice beside the lower bar",
         panel,
         {100, 200},
         -2,
         false,
         false,
         {kLower, kUp, kLower, kUp, kLower, kEnd},
         0},
        {"sideways: the bar along the bottom", panel, {100, 200}, 1, true, false, {kAcross, kDown, kAcross, kEnd}, 0},
        {"over the bar itself", upper->window(), {8, 60}, 1, false, false, {kUpper, kDown, kUpper, kEnd}, 0},
        {"over the list: three rows a notch", list->window(), {50, 50}, 2, false, false, {}, 6},
        {"over the list, up past its first row", list->window(), {50, 50}, -5, false, false, {}, 0},
        {"behind a modal window", panel, {100, 40}, 1, false, true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_told.clear();
        if (c.modal) {
            wm->show_window(dialog, true);
            wm->begin_modal(dialog);
        }
        wm->inject_wheel(c.notches, c.sideways, wm->client_to_screen(c.over, c.at));
        run();
        std::vector<intptr_t> told;
        for (const Message& m : g_told)
            if (m.kind == MessageKind::User) {
                told.push_back(m.id == (c.sideways ? 0x114 : 0x115) ? wm->child_id((WindowId)m.param1) : -1);
                told.push_back(m.param2);
            }
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(list->top(), c.list_top);
        if (c.modal) {
            wm->end_modal(dialog);
            wm->show_window(dialog, false);
        }
    }
}

// The X buttons of the wheel, and the bar a turn goes to.
TEST(WheelScroll, ButtonsTurnTheWheelAndTheNearestBarTakesTheTurn)
{
    const struct {
        uint32_t button;
        bool shift;
        int32_t notches;
        bool sideways;
    } buttons[] = {{1, false, 0, false}, {3, false, 0, false}, {4, false, -1, false},
                   {5, false, 1, false}, {4, true, -1, true},  {5, true, 1, true},
                   {6, false, -1, true}, {7, false, 1, true},  {8, false, 0, false}};
    for (const auto& b : buttons) {
        SCOPED_TRACE("button " + std::to_string(b.button) + (b.shift ? " with Shift" : ""));
        const WheelTurn turn = wheel_turn(b.button, b.shift);
        EXPECT_EQ(turn.notches, b.notches);
        EXPECT_EQ(turn.sideways, b.sideways);
    }
    const std::vector<Rect> bars = {{160, 0, 176, 120}, {160, 130, 176, 280}};
    const struct {
        Point at;
        int32_t bar;
    } points[] = {{{100, 40}, 0}, {{100, 200}, 1}, {{168, 123}, 0}, {{168, 60}, 0}, {{300, 279}, 1}, {{170, 500}, 1}};
    for (const auto& p : points) {
        SCOPED_TRACE("at " + std::to_string(p.at.x) + ", " + std::to_string(p.at.y));
        EXPECT_EQ(nearest_bar(bars, p.at), p.bar);
    }
    EXPECT_EQ(nearest_bar({}, {0, 0}), -1) << "no bar";
}

}  // namespace
