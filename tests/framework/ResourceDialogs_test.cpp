// Binary resource dialogs bound to the caller's variables, opened from the tests' resource file
// (one control of each kind) and from the program's "MUSIC.RES", and worked by injected input.
#include "support/OwnDialogResources.h"

#include <optional>
#include "DialogFixture.h"
#include "TestResources.h"

#include "framework/CBitmap.h"
#include "framework/CButton.h"
#include "framework/CLabel.h"
#include "framework/CList.h"
#include "framework/CScroll.h"
#include "framework/CSlider.h"
#include "framework/CTextedit.h"
#include "framework/Dial_res.h"
#include "framework/WindowLookup.h"
#include "platform/HeadlessBackend.h"
#include "platform/WindowManager.h"

using namespace platform;

namespace {

class ResourceDialogs : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        resources.emplace();
        for (int i = 0; i < 12; i++) table[i] = nullptr;
        table[2] = &ok;
        table[3] = &cancel;
        table[4] = &chords;
        table[5] = &mode;
        table[6] = &copies;
        table[7] = &h_slider;
        table[8] = &v_slider;
        table[9] = &h_scroll;
        table[10] = &v_scroll;
        table[11] = &instrument;
    }
    void TearDown() override
    {
        resources.reset();
        DialogFixture::TearDown();
    }
    std::optional<OwnDialogResources> resources;
    bool open()
    {
        return gdr->ouvrir(kTestResourceFolder, kTestResourceFile, kEveryControlBinaryDialog, table, 0) == 1;
    }
    CDialog* dialog() { return (CDialog*)table[1]; }
    // Works the dialog while input waits for it.
    void work()
    {
        Message m;
        for (int guard = 0; guard < 300; guard++) {
            CDialog* d = gdr->dial[1];
            if (!d || (d->store_events != 1 && !d->tabevt->total() && !wm->peek_message(m, false))) return;
            gdr->work(kEveryControlBinaryDialog);
        }
    }

    void* table[12];
    short ok = 0, cancel = 0, chords = 1, mode = 2, copies = -12, h_slider = 30, v_slider = 7, h_scroll = 20,
          v_scroll = 3, instrument = 2;
};

TEST_F(ResourceDialogs, ABoundNumberNeverReadsAsAnotherNumber)
{
    // Typed: a digit that would take the number past what the variable holds is refused with the
    // bell. Shown by the program (a text no key could make): held to the variable's range.
    struct Case {
        const char* typed;
        const char* set;  // set as the field's text instead of typing, when not null
        const char* shown;
        short copies;
        int bells;
    };
    const Case cases[] = {
        {"70000", nullptr, "7000", 7000, 1},      {"99999", nullptr, "9999", 9999, 1},
        {"32767", nullptr, "32767", 32767, 0},    {"32768", nullptr, "3276", 3276, 1},
        {"-32768", nullptr, "-32768", -32768, 0}, {"-99999", nullptr, "-9999", -9999, 1},
        {"123456", nullptr, "12345", 12345, 1},   {"12a", nullptr, "12a", 12, 0},
        {"", "70000", "70000", 32767, 0},         {"", "-4000000000", "-4000000000", -32768, 0},
    };
    ASSERT_TRUE(open());
    work();
    CDialog* d = dialog();
    CTextedit* field = d->te(10);
    ASSERT_NE(field, nullptr);
    auto& backend = static_cast<HeadlessBackend&>(wm->backend());
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "typed \"" << c.typed << "\", set " << (c.set ? c.set : "-"));
        copies = 0;
        if (c.set) {
            field->set_text(c.set);
        } else {
            wm->set_focus(field->hwnd);
            field->select_all();
            const int before = backend.bells();
            wm->inject_text(c.typed);
            work();
            EXPECT_EQ(backend.bells() - before, c.bells);
        }
        work();
        CString text;
        field->get_text(&text);
        EXPECT_STREQ(text.get(), c.shown);
        gdr->update_var();
        EXPECT_EQ(copies, c.copies);
    }
}

TEST_F(ResourceDialogs, EveryKindOfControlOpensWhereTheRecordPutsIt)
{
    ASSERT_TRUE(open());
    CDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(gdr->tot, 1);
    EXPECT_EQ(d->get_x(), (800 - 440) / 2) << "centred";
    EXPECT_EQ(d->get_y(), (600 - 360) / 2);
    EXPECT_EQ(d->get_width(), 440);
    struct Case {
        short id, uid, x, y, w, h;
    } cases[] = {
        {3, 11, 20, 20, 140, 20},  {4, 12, 20, 44, 140, 20},   {6, 9, 180, 40, 120, 100},  {8, 23, 20, 110, 140, 20},
        {9, 23, 320, 20, 24, 140}, {10, 14, 20, 150, 140, 20}, {11, 13, 20, 230, 280, 16}, {12, 13, 380, 60, 16, 120},
        {1, 8, 20, 280, 90, 26},   {2, 8, 130, 280, 90, 26},
    };
    for (const Case& c : cases) {
        CPanel* p = d->find_child(c.id);
        ASSERT_NE(p, nullptr) << c.id;
        EXPECT_EQ(p->uid, c.uid) << c.id;
        EXPECT_EQ(p->get_x(), c.x) << c.id;
        EXPECT_EQ(p->get_y(), c.y) << c.id;
        EXPECT_EQ(p->get_width(), c.w) << c.id;
        EXPECT_EQ(p->get_height(), c.h) << c.id;
    }
    EXPECT_EQ(d->popup(7)->get_x(), 180);
    EXPECT_EQ(d->popup(7)->get_y(), 167);
    // The unnamed ones: the list's caption, the static text, the line and the picture.
    int labels = 0, lines = 0, pictures = 0;
    for (short i = 1; i <= d->children.total(); i++) {
        CPanel* p = (CPanel*)d->children.get(i);
        if (p->uid == 20) labels++;
        if (p->uid == 21) {
            lines++;
            EXPECT_EQ(p->get_y(), 210);
            EXPECT_EQ(p->get_width(), 380);
            EXPECT_EQ(p->get_height(), 1);
        }
        if (p->uid == 22) {
            pictures++;
            EXPECT_EQ(p->get_x(), 360);
            EXPECT_EQ(p->get_width(), 20) << "the picture's own size";
        }
    }
    EXPECT_EQ(labels, 2);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(d->enter_item, 1);
    EXPECT_EQ(d->esc_item, 2) << "titled like the cancel text";
    EXPECT_EQ(d->first_focus, 10);
    EXPECT_EQ(d->list(6)->total(), 7);
    EXPECT_EQ(d->list(6)->get_cur(), 2);
}

TEST_F(ResourceDialogs, ControlsShowTheirVariables)
{
    ASSERT_TRUE(open());
    CDialog* d = dialog();
    EXPECT_EQ(d->check(3)->get_value(), 1);
    EXPECT_EQ(d->radio(4)->get_value(), 0);
    EXPECT_EQ(d->radio(5)->get_value(), 1);
    EXPECT_EQ(d->popup(7)->get_cur(), 2);
    EXPECT_EQ(d->slider(8)->get_value(), 30);
    EXPECT_EQ(d->slider(9)->get_value(), 7);
    EXPECT_EQ(d->scroll(11)->get_value(), 20);
    EXPECT_EQ(d->scroll(12)->get_value(), 3);
    CString text;
    d->te(10)->get_text(&text);
    EXPECT_STREQ(text.get(), "-12");
    work();
    snapshot("resource-dialog-every-control.png");
}

TEST_F(ResourceDialogs, UsingTheControlsWritesTheVariables)
{
    ASSERT_TRUE(open());
    work();
    CDialog* d = dialog();
    click(at(d->check(3), 5));
    click(at(d->radio(4), 5));
    work();
    EXPECT_EQ(chords, 0);
    EXPECT_EQ(mode, 1) << "the pressed button's value";
    EXPECT_EQ(d->radio(5)->get_value(), 0) << "the other button of group 1 is cleared";
    auto page_down = [&](CScroll* s) { click(at(s, s->get_width() - 20, s->get_height() - 20)); };
    page_down(d->scroll(11));
    work();
    EXPECT_EQ(h_scroll, 21) << "steps of one";
    // The numeric field: typed digits are read back by update_var.
    wm->set_focus(d->te(10)->hwnd);
    d->te(10)->select_all();
    wm->inject_text("42");
    work();
    gdr->update_var();
    EXPECT_EQ(copies, 42);
    d->te(10)->select_all();
    wm->inject_text("abc");
    work();
    gdr->update_var();
    EXPECT_EQ(copies, 42) << "letters leave the variable alone";
    d->te(10)->set_text("");
    work();
    click(at(d->button(1)));
    work();
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(gdr->fermer(kEveryControlBinaryDialog), 1);
    EXPECT_EQ(copies, 0) << "an empty field writes 0 when the dialog closes";
    EXPECT_EQ(gdr->tot, 0);
    EXPECT_EQ(gdr->fermer(kEveryControlBinaryDialog), 0);
}

TEST_F(ResourceDialogs, ArrowKeysMoveTheChoiceOfARadioGroup)
{
    ASSERT_TRUE(open());
    work();
    CDialog* d = dialog();
    d->set_focus(5);
    key(KeyUp);
    work();
    EXPECT_EQ(d->radio(4)->get_value(), 1) << "the button above is chosen";
    EXPECT_EQ(d->radio(5)->get_value(), 0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(wm->focus(), d->radio(4)->hwnd);
    key(KeyDown);
    work();
    EXPECT_EQ(d->radio(4)->get_value(), 0);
    EXPECT_EQ(d->radio(5)->get_value(), 1);
    EXPECT_EQ(mode, 2);
}

TEST_F(ResourceDialogs, AButtonMayCloseItsOwnDialog)
{
    ASSERT_TRUE(open());
    work();
    click(at(dialog()->button(13)));
    work();
    EXPECT_EQ(gdr->tot, 0);
    EXPECT_EQ(gdr->dial[1], nullptr);
    EXPECT_EQ(gdr->fermer(kEveryControlBinaryDialog), 0) << "already closed";
    EXPECT_TRUE(open()) << "and it opens again";
}

TEST_F(ResourceDialogs, OpeningFailsForAMissingOrAlreadyOpenDialog)
{
    EXPECT_EQ(gdr->ouvrir(kTestResourceFolder, kTestResourceFile, kEveryControlBinaryDialog + 1, table, 0), 0);
    ASSERT_TRUE(open());
    EXPECT_EQ(gdr->ouvrir(kTestResourceFolder, kTestResourceFile, kEveryControlBinaryDialog, table, 0), 0);
    EXPECT_EQ(gdr->tot, 1);
    gdr->work(555);  // not open: nothing
}

TEST_F(ResourceDialogs, ACopyDialogOfTheProgramTakesItsNumber)
{
    // Dialog 134 (copying measures): a numeric field with code 5 and OK / cancel flags.
    short copies_asked = 3, okay = 0, cancelled = 0;
    void* cells[4] = {nullptr, &okay, &cancelled, &copies_asked};
    ASSERT_EQ(gdr->ouvrir("MISC", "MUSIC.RES", 134, cells, 0), 1);
    CDialog* d = gdr->dial[1];
    EXPECT_EQ(d->help_reference, 380 * 65536 + 2);
    EXPECT_EQ(d->first_focus, 3);
    EXPECT_EQ(d->esc_item, 2);
    Message m;
    for (int i = 0; i < 50 && (d->store_events == 1 || wm->peek_message(m, false)); i++) gdr->work(134);
    key(KeyEscape);
    for (int i = 0; i < 50 && wm->peek_message(m, false); i++) gdr->work(134);
    EXPECT_EQ(cancelled, 1) << "Escape presses the cancel button";
    EXPECT_EQ(gdr->fermer(134), 1);
}

// The dialog that asks which kind of MIDI file to write: three radio buttons tied by one group
// number, the kind chosen last checked. Whatever the kind, the keyboard's focus opens on the
// checked button, and Tab and Shift+Tab reach the three as one stop that lands on it.
TEST_F(ResourceDialogs, TheFocusOpensAndLandsOnTheCheckedButtonOfLinkedRadioButtons)
{
    constexpr short kMidiKindDialog = 106;
    for (short kind : {1, 2, 3}) {
        SCOPED_TRACE(kind);
        short okay = 0, cancelled = 0, chosen = kind;
        void* cells[4] = {&okay, &cancelled, &chosen, nullptr};
        ASSERT_EQ(gdr->ouvrir("MISC", "MUSIC.RES", kMidiKindDialog, cells, 0), 1);
        CDialog* d = gdr->dial[1];
        const short checked = (short)(2 + kind);
        ASSERT_EQ(d->radio(checked)->get_value(), 1);
        Message m;
        auto work = [&] {
            for (int i = 0; i < 50 && (d->store_events == 1 || wm->peek_message(m, false)); i++)
                gdr->work(kMidiKindDialog);
        };
        auto focused = [&] { return get_cpan_from_handle(wm->focus())->item_id; };
        work();
        EXPECT_EQ(focused(), checked) << "the focus mark opens on the checked kind";
        key(KeyTab);
        work();
        EXPECT_EQ(focused(), 1) << "the three buttons are one stop: Tab goes on to OK";
        key(KeyTab, true);
        work();
        EXPECT_EQ(focused(), checked) << "Shift+Tab comes back to the checked kind";
        key(KeyTab, true);
        work();
        EXPECT_EQ(focused(), 2) << "and leaves the three for Annuler, before them";
        key(KeyTab);
        work();
        EXPECT_EQ(focused(), checked) << "Tab from Annuler comes round to the checked kind";
        EXPECT_EQ(gdr->fermer(kMidiKindDialog), 1);
    }
}

// Return presses the button the keyboard is on, the one its focus frame shows, else the
// dialog's default: a user who went to "Annuler" and confirms with Return is not answered OK.
TEST_F(ResourceDialogs, ReturnPressesTheButtonTheKeyboardIsOn)
{
    constexpr short kMidiKindDialog = 106;  // OK (1, the default), Annuler (2), three kinds
    const struct {
        const char* name;
        std::vector<std::pair<Key, bool>> keys;  // before Return, each with Shift or not
        short okay, cancelled;
    } cases[] = {
        {"on a kind", {}, 1, 0},
        {"Tab to OK", {{KeyTab, false}}, 1, 0},
        {"Shift+Tab to Annuler", {{KeyTab, true}}, 0, 1},
        {"Shift+Tab to Annuler, Tab round to a kind", {{KeyTab, true}, {KeyTab, false}}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        short okay = 0, cancelled = 0, chosen = 1;
        void* cells[4] = {&okay, &cancelled, &chosen, nullptr};
        ASSERT_EQ(gdr->ouvrir("MISC", "MUSIC.RES", kMidiKindDialog, cells, 0), 1);
        CDialog* d = gdr->dial[1];
        Message m;
        auto work = [&] {
            for (int i = 0; i < 50 && (d->store_events == 1 || wm->peek_message(m, false)); i++)
                gdr->work(kMidiKindDialog);
        };
        work();
        for (const auto& [k, shift] : c.keys) {
            key(k, shift);
            work();
        }
        key(KeyReturn);
        work();
        EXPECT_EQ(okay, c.okay);
        EXPECT_EQ(cancelled, c.cancelled);
        EXPECT_EQ(gdr->fermer(kMidiKindDialog), 1);
    }
}

TEST(ReturnItem, TheFocusedButtonElseTheDefault)
{
    const struct {
        short focused, default_item, item;
    } cases[] = {
        {2, 1, 2}, {1, 1, 1},  // the button the keyboard is on
        {0, 1, 1}, {0, 3, 3},  // the keyboard on no button: the default
        {0, 0, 0},  // a dialog without a default: nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(return_item(c.focused, c.default_item), c.item) << c.focused << ", default " << c.default_item;
}

// The program's dialogs with radio buttons, opened by a set of dialogs of their own: a pressed button checks itself, clears the other
// buttons of its group (whatever controls lie between them) and writes its value into the
// group's variable.
TEST_F(ResourceDialogs, ARadioButtonOfTheProgramsDialogsExcludesTheOthersOfItsGroup)
{
    const struct {
        short dialog, pressed;
        std::vector<short> cleared;
        short cell, value;
    } cases[] = {
        {105, 7, {5}, 4, 2},    {105, 5, {7}, 4, 1},  // Transposer: down, then up again
        {106, 4, {3, 5}, 2, 2}, {106, 5, {3, 4}, 2, 3},  // Exporter en MIDI
        {44, 9, {6, 7}, 6, 3},  {44, 7, {6, 9}, 6, 2},  // Chiffrage de la mesure
        {47, 6, {5}, 5, 2},     {47, 9, {8}, 7, 2},  // Nolet: side, then bracket
        {156, 4, {3}, 3, 2},  // Têtes de notes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "dialog " << c.dialog << ", button " << c.pressed);
        // Every cell holds a zero short or an empty text; cell 0 and the flags stay zero.
        alignas(short) char cells[24][64] = {};
        void* cell_table[25] = {};
        for (int i = 0; i < 24; i++) cell_table[i] = cells[i];
        *(short*)cells[c.cell] = c.value == 1 ? 2 : 1;  // another button of the group is checked
        // A set of dialogs of the caller's own, as the transposition opens, beside the shared one.
        Dial_res own;
        own.create();
        ASSERT_EQ(own.ouvrir("MISC", "MUSIC.RES", c.dialog, cell_table, 0), 1);
        CDialog* d = own.dial[1];
        Message m;
        auto run = [&] {
            for (int i = 0; i < 50 && (d->store_events == 1 || wm->peek_message(m, false)); i++) own.work(c.dialog);
        };
        run();
        ASSERT_NE(d->radio(c.pressed), nullptr);
        click(at(d->radio(c.pressed), 5));
        run();
        EXPECT_EQ(d->radio(c.pressed)->get_value(), 1);
        for (short other : c.cleared) EXPECT_EQ(d->radio(other)->get_value(), 0) << "button " << other;
        own.update_var();
        EXPECT_EQ(*(short*)cells[c.cell], c.value);
        EXPECT_EQ(own.fermer(c.dialog), 1);
    }
}

TEST(RadioStops, TheKeyboardLandsOnTheCheckedButtonOfTheSet)
{
    // Sets 3 (items 3, 4, 5: 5 checked), -1 (items 10, 20), 7 (item 7 alone, unchecked).
    const std::vector<RadioStop> buttons = {{3, 3, false},   {4, 3, false}, {5, 3, true},
                                            {10, -1, false}, {7, 7, false}, {20, -1, true}};
    const struct {
        short reached, lands;
    } cases[] = {
        {3, 5},  // the first of a set lands on its checked button
        {4, 5},  // so does any other
        {5, 5},  // the checked button itself
        {10, 20},  // a set need not be consecutive nor in child order
        {7, 7},  // nothing checked in the set: where it was reached
        {99, 99},  // not a radio button
    };
    for (const auto& c : cases) EXPECT_EQ(checked_in_set(buttons, c.reached), c.lands) << c.reached;
}

TEST(RadioStops, AFieldBetweenTheButtonsOfASetLiesInsideItsSpan)
{
    // Chains read round from the control Tab starts from; 7 marks the buttons of the set, 0 the
    // other controls.
    const struct {
        const char* what;
        std::vector<int32_t> chain;
        bool inside;
    } cases[] = {
        {"the field beside the middle button of three", {0, 7, 0, 0, 0, 0, 0, 0, 7, 7}, true},
        {"a check box before the set", {0, 7, 7, 0, 7, 0, 0, 0, 0, 0}, false},
        {"the control after the set", {0, 0, 0, 0, 0, 7, 7, 0, 7}, false},
        {"a field between two buttons, more controls around them", {0, 7, 0, 0, 0, 7}, true},
        {"as far from the set on both sides", {0, 7, 0, 7}, false},
        {"a set of one button", {0, 0, 7, 0}, false},
        {"no button of the set", {0, 3, 3, 0}, false},
        {"a chain of the control alone", {0}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(inside_radio_span(c.chain, 7), c.inside) << c.what;
}

}  // namespace
