// Dialogs described in text, driven by injected input: every control kind, the first step,
// Return and Escape, Tab order, and a picture of the dialog.
#include "DialogFixture.h"
#include "TestResources.h"

#include "framework/CBitmap.h"
#include "framework/CButton.h"
#include "framework/CLabel.h"
#include "framework/CList.h"
#include "framework/CScroll.h"
#include "framework/CSlider.h"
#include "framework/CTextedit.h"
#include "framework/ControlHandlers.h"
#include "framework/ColorChooser.h"
#include "framework/DefaultHandlers.h"
#include "framework/MessageBoxes.h"
#include "framework/WindowLookup.h"
#include "platform/Control.h"
#include "platform/HeadlessBackend.h"
#include "platform/WindowManager.h"

#include <cstring>
#include <vector>

using namespace platform;

namespace {

// Builds one dialog holding many kinds of control from a test resource, feeds it injected mouse
// and keyboard input, and checks what the controls and the dialog make of it. Input is only queued
// or delivered by the injecting calls; a test then runs steps(d) or work() and looks at the
// returned events, the bound variables, the focus and d->result. The fixture's closed flag tells
// that the dialog has ended, and a test that goes on after that deletes the dialog, clears the
// flag and puts a new one in d. A few plain tests at the side call the key and Tab order functions
// directly, without the shared dialog.
class Dialogs : public DialogFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the dialog is made and torn down after it is deleted,
        // so the dialog lives wholly within the base's lifetime.
        DialogFixture::SetUp();
        d = new CDialog(kTestResourceFolder, kTestResourceFile, kEveryControlDialog, default_dialog_handler, 0);
        // A failed ASSERT in SetUp makes the framework skip the test body, so no test runs on a
        // dialog that did not load. TearDown still runs and deletes what is there.
        ASSERT_EQ(d->id_dial, kEveryControlDialog);
        steps(d);  // the first step shows it
    }
    void TearDown() override
    {
        // Tests that replace the dialog must leave the new one in d, since this is the only delete
        // for the last dialog made.
        delete d;
        DialogFixture::TearDown();
    }
    // The events of the steps, each also handed to the default event handler as owners do.
    std::vector<Event> work()
    {
        // The handler gets a pointer to the stored event, so the list returned holds the events as
        // they stand after default handling. Tests that need only the dialog's own part call
        // steps(d) directly.
        std::vector<Event> events = steps(d);
        for (Event& e : events) default_event_handler(d, &e);
        return events;
    }
    CDialog* d = nullptr;
};

TEST_F(Dialogs, EveryControlIsBuiltWhereTheDescriptionPutsIt)
{
    // The dialog is centred: 460 by 340 on a screen of 800 by 600 puts its corner at 170, 130.
    EXPECT_EQ(d->get_x(), (800 - 460) / 2);
    EXPECT_EQ(d->get_y(), (600 - 340) / 2);
    struct Case {
        // Positions are relative to the dialog. A width of -1 means that the width is not
        // compared, because it depends on the measured text.
        short id, uid, x, y, w, h;
    } cases[] = {
        {1, 12, 22, 30, -1, 20},      {2, 12, 22, 56, -1, 20},    {3, 12, 22, 82, -1, 20},    {5, 9, 220, 40, 200, 96},
        {7, 14, 220, 140, 200, 22},   {8, 13, 220, 172, 200, 16}, {9, 23, 10, 174, 190, 34},  {10, 20, 10, 216, 80, 18},
        {11, 25, 220, 200, 200, 14},  {13, 7, 130, 240, 80, 40},  {14, 44, 220, 230, 40, 24}, {20, 21, 10, 8, 190, 120},
        {1000, 8, 220, 276, 100, 26}, {12, 22, 100, 214, 16, 16},
    };
    for (const Case& c : cases) {
        CPanel* p = d->find_child(c.id);
        // The ASSERT stops the test at a missing control, before the checks below would read
        // through a null pointer.
        ASSERT_NE(p, nullptr) << c.id;
        EXPECT_EQ(p->uid, c.uid) << c.id;
        EXPECT_EQ(p->get_x(), c.x) << c.id;
        EXPECT_EQ(p->get_y(), c.y) << c.id;
        if (c.w >= 0) {
            EXPECT_EQ(p->get_width(), c.w) << c.id;
        }
        EXPECT_EQ(p->get_height(), c.h) << c.id;
    }
    // This is one of the widths left out of the table: the check box is as wide as its caption
    // plus 22 pixels.
    EXPECT_EQ(d->check(4)->get_width(), control_text_width("Avec accords") + 22);
    EXPECT_EQ(d->radio(2)->get_group_value(), 2);
    EXPECT_EQ(d->list(5)->total(), 4);
    EXPECT_EQ(d->popup(6)->get_cur(), 2);
    EXPECT_EQ(d->scroll(8)->get_value(), 40);
    EXPECT_EQ(d->slider(9)->get_value(), 64);
    EXPECT_EQ(d->enter_item, 1000);
    EXPECT_EQ(d->esc_item, 1001);
    // The typed lookups return null when the item exists but is of another kind, so a wrong id
    // shows up here and not as a bad cast.
    EXPECT_EQ(d->check(7), nullptr) << "item 7 is a text field";
}

TEST_F(Dialogs, TheFirstStepShowsTheDialogAndSelectsTheFirstTextField)
{
    EXPECT_TRUE(wm->is_visible(d->hwnd));
    EXPECT_EQ(d->first_focus, 7);
    EXPECT_EQ(wm->focus(), d->te(7)->hwnd);
    // Selecting everything in a text of three characters must give the range 0 to 3, the end being
    // one past the last character.
    d->te(7)->set_text("abc");
    d->te(7)->select_all();
    auto* edit = static_cast<EditControl*>(Control::of(d->te(7)->hwnd));
    EXPECT_EQ(edit->selection_start(), 0);
    EXPECT_EQ(edit->selection_end(), 3);
}

TEST_F(Dialogs, AClickOnABoundCheckBoxFlipsItsVariable)
{
    short with_chords = 1;
    // Binding makes the box show the variable at once, so it reads 1 before any click. The first
    // click then takes the variable from 1 to 0 and the second back to 1.
    d->check(4)->set_var_ptr(&with_chords);
    EXPECT_EQ(d->check(4)->get_value(), 1);
    click(at(d->check(4), 5));
    std::vector<Event> events = work();
    // The click yields a single event; a second notification for the same click would fail here.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EvControl);
    EXPECT_EQ(events[0].item, 4);
    EXPECT_EQ(with_chords, 0);
    click(at(d->check(4), 5));
    work();
    EXPECT_EQ(with_chords, 1);
}

TEST_F(Dialogs, RadioClicksAndArrowsMoveTheGroupsChoice)
{
    click(at(d->radio(3), 5));
    std::vector<Event> events = work();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].item, 3);
    // The group's value can be asked of any of its buttons: button 1 answers 3 although button 3
    // was the one clicked.
    EXPECT_EQ(d->radio(1)->get_group_value(), 3);
    EXPECT_EQ(d->radio(2)->get_value(), 0) << "the group unchecks the others";
    // The arrow goes to the button that has the focus, which the click has just given to button 3.
    // It moves both the choice and the focus to button 2.
    key(KeyUp);
    events = work();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].item, 2);
    EXPECT_EQ(d->radio(1)->get_group_value(), 2);
    EXPECT_EQ(wm->focus(), d->radio(2)->hwnd);
}

TEST_F(Dialogs, UpAtTheHeadOfAGroupChoosesTheButtonAboveInTheGroupBefore)
{
    CRadio* r[4];
    for (short i = 0; i < 4; i++) {
        // The last argument is 1 for the first button of a group, so items 40 and 41 form one
        // group and 42 and 43 the next. They stand in one column, 24 pixels apart.
        r[i] = new CRadio(d, (short)(40 + i), i % 2 == 0 ? 1 : 0);
        r[i]->set_rect(300, (short)(20 + 24 * i), 400, (short)(40 + 24 * i));
        r[i]->show();
    }
    // Group values count from 1 within each group, so both groups start with their first button
    // chosen, items 40 and 42.
    r[0]->set_group_value(1);
    r[2]->set_group_value(1);
    // The focus starts on the head of the second group, so Up has to leave that group and land on
    // item 41, the second button of the first group, whose value becomes 2.
    d->set_focus(42);
    key(KeyUp);
    std::vector<Event> events = work();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].item, 41);
    EXPECT_EQ(wm->focus(), r[1]->hwnd);
    EXPECT_EQ(r[0]->get_group_value(), 2) << "the focused button is the chosen one";
    EXPECT_EQ(r[2]->get_group_value(), 1) << "the group below keeps its choice";
}

TEST_F(Dialogs, ListAndPopUpChoicesNotify)
{
    int clicks = 0;
    static int* counter = nullptr;
    counter = &clicks;
    // The callback captures nothing, so it reaches the local count through the static pointer. The
    // pointer is set afresh above because the static outlives the test's locals.
    d->list(5)->set_c_proc([] { (*counter)++; });
    CList* list = d->list(5);
    auto* l = static_cast<ListControl*>(Control::of(list->hwnd));
    // The click goes past 2 pixels of edge and two full rows, then 3 pixels into the next, which
    // is the third row. Entries count from 1, so the list reports 3, and Down then moves it to 4,
    // its last entry.
    click(at(list, 10, 2 + l->row_height() * 2 + 3));
    std::vector<Event> events = work();
    ASSERT_EQ(types(events), std::vector<short>{EvControl});
    EXPECT_EQ(events[0].item, 5);
    EXPECT_EQ(list->get_cur(), 3);
    EXPECT_EQ(clicks, 1);
    key(KeyDown);
    work();
    EXPECT_EQ(list->get_cur(), 4);

    short instrument = 1;
    CPopup* popup = d->popup(6);
    popup->set_var_ptr(&instrument);
    // Binding replaces the entry chosen by the description, 2, with the variable's 1.
    EXPECT_EQ(popup->get_cur(), 1);
    click(at(popup));
    work();
    auto* combo = static_cast<ComboControl*>(Control::of(popup->hwnd));
    ASSERT_TRUE(combo->dropped());
    // The open list is a window of its own, so the point is converted from that window and not
    // from the pop-up control. One pixel of edge, two rows and 3 pixels more reach the third
    // entry.
    click(wm->client_to_screen(combo->drop_window(), {10, 1 + combo->row_height() * 2 + 3}));
    events = work();
    ASSERT_EQ(types(events), std::vector<short>{EvControl});
    EXPECT_EQ(events[0].item, 6);
    EXPECT_EQ(instrument, 3);
    EXPECT_FALSE(combo->dropped());
}

TEST_F(Dialogs, ASliderDragMapsToItsRange)
{
    short velocity = 0;
    CSlider* s = d->slider(9);
    s->set_var_ptr(&velocity);
    EXPECT_EQ(velocity, 0) << "binding shows the variable, it does not change it";
    EXPECT_EQ(s->get_value(), 0);
    // Horizontal, 190 x 34: the value box is 51 wide, so 130 pixels of knob travel.
    const short k = (short)(34 * 1.5), travel = (short)(190 - k - 9);
    // The drag starts at the left end of the track, goes to the middle, then far outside the
    // control. The button stays down throughout, so the slider keeps following the mouse and holds
    // the value at its maximum of 127.
    wm->inject_mouse_move(at(s, 1, 17));
    wm->inject_mouse_button(ButtonLeft, true, at(s, 1, 17));
    wm->inject_mouse_move(at(s, 1 + travel / 2, 17));
    wm->inject_mouse_move(at(s, 400, 17));
    std::vector<Event> events = work();
    EXPECT_EQ(velocity, 127);
    wm->inject_mouse_move(at(s, 1 + travel / 2, 17));
    work();
    // The expected value uses the same whole-number division as the travel: 127 * 66 / 130 is 64
    // with the fraction dropped.
    EXPECT_EQ(velocity, 127 * (1 + travel / 2) / travel);
    wm->inject_mouse_button(ButtonLeft, false, at(s, 1 + travel / 2, 17));
    events = work();
    ASSERT_FALSE(events.empty());
    // The release has its own event, which must come last, after any change of value.
    EXPECT_EQ(events.back().type, EvSliderReleased);
    // Ctrl+click: no value.
    wm->inject_key(KeyControl, true);
    // Control has to be down during the whole click, and is let go before the events are looked
    // at. The special value must reach the bound variable as well as the slider.
    click(at(s, 20, 17));
    wm->inject_key(KeyControl, false);
    work();
    EXPECT_EQ(s->get_value(), kNoValue);
    EXPECT_EQ(velocity, kNoValue);
    // Setting a number past the range is held to the maximum, and it also takes the slider out of
    // the state without a value.
    s->set_value(500);
    EXPECT_EQ(s->get_value(), 127);
}

TEST_F(Dialogs, AVerticalSliderReachesBothEnds)
{
    CSlider* s = new CSlider(d, 30, 0);
    s->set_rect(300, 20, 324, 147);  // 127 high
    s->show();
    s->set_min_max(0, 100);
    // The top of a vertical slider is its maximum: pulling from the bottom up to y 5 gives 100,
    // and y 200, below the control's 127 pixels, gives 0.
    wm->inject_mouse_move(at(s, 12, 126));
    wm->inject_mouse_button(ButtonLeft, true, at(s, 12, 126));
    wm->inject_mouse_move(at(s, 12, 5));
    work();
    EXPECT_EQ(s->get_value(), 100);
    wm->inject_mouse_move(at(s, 12, 200));
    work();
    EXPECT_EQ(s->get_value(), 0);
    wm->inject_mouse_button(ButtonLeft, false, at(s, 12, 200));
    work();
    // A maximum below the minimum is raised to it, so 10 and 5 become 10 and 10 and the range is
    // never reversed.
    s->set_min_max(10, 5);
    short lo, hi;
    s->get_min_max(&lo, &hi);
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 10);
}

TEST_F(Dialogs, SlidersWithNoRoomToTravelStayAtTheirMinimum)
{
    // For the horizontal case the value box is 20 * 1.5 = 30 wide, and 39 - 30 - 9 leaves 0 pixels
    // of travel. A position cannot be turned into a value by dividing by that travel, so the
    // minimum is the answer expected.
    struct Case {
        short hor, w, h, x, y;
    } cases[] = {
        {0, 24, 27, 12, 10},  // vertical: the track is no longer than the knob
        {1, 39, 20, 0, 10},  // horizontal: the value box takes the rest
    };
    for (const Case& c : cases) {
        CSlider* s = new CSlider(d, 30, c.hor);
        s->set_rect(300, 20, (short)(300 + c.w), (short)(20 + c.h));
        s->show();
        s->set_min_max(-100, 100);
        // The value asked for is away from the minimum, so the -100 read after the press is not
        // simply the number set here.
        s->set_value(50);
        wm->inject_mouse_move(at(s, c.x, c.y));
        wm->inject_mouse_button(ButtonLeft, true, at(s, c.x, c.y));
        wm->inject_mouse_button(ButtonLeft, false, at(s, c.x, c.y));
        work();
        EXPECT_EQ(s->get_value(), -100) << "horizontal " << c.hor;
        // The slider is removed in each round so that the next one can take the same id and place.
        delete s;
    }
}

TEST_F(Dialogs, AClickInTheTroughPagesTheScrollBar)
{
    short tempo = 50;
    CScroll* bar = d->scroll(8);
    bar->set_var_ptr(&tempo);
    auto* c = static_cast<ScrollControl*>(Control::of(bar->hwnd));
    // The point lies 5 pixels beyond the end of the thumb, which is found from the control because
    // its place depends on the value. One page adds 10, taking the variable from 50 to 60, and the
    // arrow takes off 1.
    click(at(bar, c->thumb_start() + c->thumb_length() + 5, 8));
    std::vector<Event> events = work();
    // The order matters to owners: the kind of movement comes first, then the notice that the
    // value changed, then the end of the scrolling.
    EXPECT_EQ(types(events), (std::vector<short>{EvScrollPageDown, EvControl, EvScrollEnd}));
    EXPECT_EQ(tempo, 60);
    click(at(bar, 3, 8));  // the left arrow
    events = work();
    EXPECT_EQ(types(events), (std::vector<short>{EvScrollLineUp, EvControl, EvScrollEnd}));
    EXPECT_EQ(tempo, 59);
}

TEST_F(Dialogs, TypingChangesTheBoundBufferOncePerCharacter)
{
    char name[8] = "";
    CTextedit* t = d->te(7);
    t->set_max_char(7);
    // The buffer's full size is passed, so its 8 bytes hold the field's 7 characters and the
    // terminating zero.
    t->set_string_ptr(name, sizeof name);
    t->set_text("");
    // This step uses up what clearing the text may have queued, so the count below covers only the
    // typed characters.
    work();
    wm->inject_text("Do re");
    std::vector<Event> events = work();
    EXPECT_EQ(types(events), std::vector<short>(5, EvTextChanged));
    EXPECT_STREQ(name, "Do re");
    // Five characters are already there, so only m and i fit and the rest is dropped.
    wm->inject_text("mifa");  // the field takes 7 characters
    work();
    EXPECT_STREQ(name, "Do remi");
    key(KeyBackspace);
    work();
    EXPECT_STREQ(name, "Do rem");
    // A text set by the program longer than the buffer is cut in the copy.
    t->set_text("Do re mi fa sol");
    work();
    // The copy keeps 7 characters, the spaces included, and ends with a zero inside the buffer.
    EXPECT_STREQ(name, "Do re m");
}

TEST_F(Dialogs, NumbersInTextFields)
{
    CTextedit* t = d->te(7);
    t->set_integer(-12);
    EXPECT_EQ(t->get_integer(), -12);
    t->set_text("abc");
    // Text that is no number reads as 0, so a caller cannot tell it from a typed zero by the
    // number alone.
    EXPECT_EQ(t->get_integer(), 0);
    t->set_long(123456);
    EXPECT_EQ(t->get_long(), 123456);
    t->set_text("70000");
    EXPECT_EQ(t->get_integer(), 32767) << "held to 16 bits";
    t->set_text("-99999999999");
    EXPECT_EQ(t->get_long(), INT32_MIN) << "held to 32 bits";
}

TEST_F(Dialogs, AFieldShowingANumberRefusesADigitPastItsRange)
{
    // A field the program filled with set_integer takes 16-bit numbers, with set_long 32-bit
    // ones: the digit that would pass them is refused with the bell, never read as another number.
    struct Case {
        // This picks set_long or set_integer for the case, and with it the range the field
        // accepts.
        bool long_number;
        const char* typed;
        const char* shown;
        int32_t read;
        int bells;
    };
    // For 327689, the digits up to 3276 are taken; 8 would make 32768 and is refused, and 9 would
    // then make 32769 and is refused too, which gives two bells. In the eleven nines the tenth and
    // eleventh each fail in the same way. A letter does not count as passing the range, so 12x
    // stays and reads as 12.
    const Case cases[] = {
        {false, "70000", "7000", 7000, 1},
        {false, "99999", "9999", 9999, 1},
        {false, "-40000", "-4000", -4000, 1},
        {false, "32767", "32767", 32767, 0},
        {false, "327689", "3276", 3276, 2},
        {false, "12x", "12x", 12, 0},
        {true, "99999999999", "999999999", 999999999, 2},
        {true, "2147483647", "2147483647", INT32_MAX, 0},
    };
    CTextedit* t = d->te(7);
    auto& backend = static_cast<HeadlessBackend&>(wm->backend());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        if (c.long_number)
            t->set_long(0);
        else
            t->set_integer(0);
        wm->set_focus(t->hwnd);
        // The 0 is selected so that the first character typed replaces it and the field shows just
        // the case's text.
        t->select_all();
        work();
        // The backend's count runs on from case to case, so each case compares it with the number
        // before its typing.
        const int before = backend.bells();
        wm->inject_text(c.typed);
        work();
        EXPECT_EQ(backend.bells() - before, c.bells);
        CString text;
        t->get_text(&text);
        EXPECT_STREQ(text.get(), c.shown);
        EXPECT_EQ(c.long_number ? t->get_long() : (int32_t)t->get_integer(), c.read);
    }
}

TEST_F(Dialogs, ReturnAndEscapeEndTheDialogWithTheirButtons)
{
    key(KeyReturn);
    steps(d);
    EXPECT_TRUE(closed);
    EXPECT_EQ(d->result, 1000);
    delete d;
    // The flag still tells of the first dialog's end and must be cleared, or the check after
    // Escape would pass without the second dialog closing.
    closed = false;
    d = new CDialog(kTestResourceFolder, kTestResourceFile, kEveryControlDialog, default_dialog_handler, 0);
    steps(d);
    key(KeyEscape);
    steps(d);
    EXPECT_TRUE(closed);
    EXPECT_EQ(d->result, 1001);
}

// Ctrl+M and Ctrl+[ type the codes of Return and Escape, but they are the keys of menu commands:
// while a dialog runs they press neither of its buttons, and Return still does afterwards.
TEST_F(Dialogs, MenuKeysTypingReturnOrEscapeLeaveTheDialogOpen)
{
    for (Key chord : {static_cast<Key>(KeyA + 'M' - 'A'), KeyLeftBracket}) {
        SCOPED_TRACE(chord);
        wm->inject_key(KeyControl, true);
        // For the bracket the character is given outright as Escape's, while M passes
        // kLayoutCharacter in its place.
        wm->inject_key(chord, true, chord == KeyLeftBracket ? KeyEscape : WindowManager::kLayoutCharacter);
        wm->inject_key(chord, false);
        wm->inject_key(KeyControl, false);
        work();
        EXPECT_FALSE(closed);
        // A result of 0 means that no button has ended the dialog; this is checked in both rounds
        // on the same dialog.
        EXPECT_EQ(d->result, 0);
    }
    key(KeyReturn);
    work();
    EXPECT_TRUE(closed);
    EXPECT_EQ(d->result, 1000);
}

// Alt+F4, which closes the window in front on the desktop, ends the dialog as Escape does, by its
// cancel button; F4 alone or with another key held leaves it open.
TEST_F(Dialogs, AltF4EndsTheDialogAsEscapeDoes)
{
    // The case that closes must stay last, because the dialog is not rebuilt between the rounds
    // and the earlier cases expect it open with a result of 0.
    const struct {
        std::vector<Key> held;
        bool closes;
    } cases[] = {
        {{}, false},
        {{KeyControl}, false},
        {{KeyAlt, KeyShift}, false},
        {{KeyAlt}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held.size());
        // The held keys go down before F4 and come up after it. The step runs only when they are
        // all up, so the answer must rest on the modifiers at the moment F4 was pressed.
        for (Key k : c.held) wm->inject_key(k, true);
        wm->inject_key(function_key(4), true);
        wm->inject_key(function_key(4), false);
        for (Key k : c.held) wm->inject_key(k, false);
        work();
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(d->result, c.closes ? 1001 : 0);
    }
}

TEST(DialogClosingKeys, OnlyAltF4ClosesADialog)
{
    // Alt must be the only modifier: Alt with Shift or Control does not close, and neither does
    // Alt with another key.
    const struct {
        int32_t key, modifiers;
        bool closes;
    } cases[] = {
        {function_key(4), ModAlt, true},
        {function_key(4), 0, false},
        {function_key(4), ModAlt | ModShift, false},
        {function_key(4), ModAlt | ModControl, false},
        {function_key(3), ModAlt, false},
        {KeyEscape, ModAlt, false},
    };
    for (const auto& c : cases) EXPECT_EQ(closes_dialog(c.key, c.modifiers), c.closes) << c.key << " " << c.modifiers;
}

TEST(DialogCharacters, OnlyReturnAndEscapeThemselvesPressTheButtons)
{
    // In ASCII, Control with M gives the same code as Return, so the character alone cannot
    // decide. The modifiers do: Control makes it a menu key, while Shift by itself changes
    // nothing.
    const struct {
        int32_t character, modifiers;
        DialogCharacter does;
    } cases[] = {
        {KeyReturn, 0, DialogCharacter::Default},
        {KeyReturn, ModShift, DialogCharacter::Default},
        {KeyEscape, 0, DialogCharacter::Cancel},
        {KeyReturn, ModControl, DialogCharacter::MenuKey},  // Ctrl+M
        {KeyEscape, ModControl, DialogCharacter::MenuKey},  // Ctrl+[
        {KeyReturn, ModControl | ModShift, DialogCharacter::MenuKey},
        {3, ModControl, DialogCharacter::Other},  // Ctrl+C
        {'m', 0, DialogCharacter::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dialog_character(c.character, c.modifiers), c.does) << c.character << " " << c.modifiers;
}

// Return and Escape pressed while a drop-down list is open close the list only, the entry shown
// chosen; pressed again, they end the dialog with its buttons.
TEST_F(Dialogs, ReturnAndEscapeCloseAnOpenDropDownListBeforeTheDialog)
{
    const struct {
        Key key;
        short result;
    } cases[] = {{KeyEscape, 1001}, {KeyReturn, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The first case uses the dialog from SetUp. The next finds it ended and builds a new one,
        // whose pop-up list again starts at entry 2.
        if (closed) {
            delete d;
            closed = false;
            d = new CDialog(kTestResourceFolder, kTestResourceFile, kEveryControlDialog, default_dialog_handler, 0);
            steps(d);
        }
        CPopup* popup = d->popup(6);
        click(at(popup));
        work();
        auto* combo = static_cast<ComboControl*>(Control::of(popup->hwnd));
        ASSERT_TRUE(combo->dropped());
        // Down moves from entry 2 to 3. Both keys must keep that 3, so Escape closes the list
        // without going back to the earlier choice.
        key(KeyDown);  // the entry below is shown chosen
        key(c.key);
        std::vector<Event> events = work();
        EXPECT_FALSE(combo->dropped()) << "the list closes";
        EXPECT_FALSE(closed) << "the dialog stays";
        EXPECT_EQ(d->result, 0);
        EXPECT_EQ(popup->get_cur(), 3) << "the entry shown is the choice";
        key(c.key);
        work();
        EXPECT_TRUE(closed) << "the key pressed again ends the dialog";
        EXPECT_EQ(d->result, c.result);
    }
}

TEST_F(Dialogs, TabWalksTheOrderAndSkipsDisabledControls)
{
    // Reading order from the text field: OK, Cancel, then from the top: the check box, the
    // radio group (its checked button, one stop), the pop-up list, the text field.
    std::vector<short> order;
    // The first round records where the focus starts, and each of the other six presses Tab once.
    // The last Tab comes back to item 7, which shows that the order is a closed ring.
    for (int i = 0; i < 7; i++) {
        if (i) {
            key(KeyTab);
            steps(d);
        }
        order.push_back(get_cpan_from_handle(wm->focus())->item_id);
    }
    EXPECT_EQ(order, (std::vector<short>{7, 1000, 1001, 4, 2, 6, 7}));
    d->button(1000)->disable();
    key(KeyTab);
    steps(d);
    EXPECT_EQ(get_cpan_from_handle(wm->focus())->item_id, 1001) << "the disabled OK is skipped";
    // With the second argument true, Tab walks backwards: from 1001 it passes the disabled 1000
    // and reaches the text field.
    key(KeyTab, true);
    steps(d);
    EXPECT_EQ(get_cpan_from_handle(wm->focus())->item_id, 7);
    // A chain of disabled controls that never reaches an enabled one: the focus stays.
    for (short id : {1000, 1001, 2, 4, 5, 6}) d->find_child(id)->disable();
    // The other two radio buttons are disabled as well, since the group would otherwise still hold
    // enabled buttons.
    d->find_child(1)->disable();
    d->find_child(3)->disable();
    key(KeyTab);
    steps(d);
    EXPECT_EQ(get_cpan_from_handle(wm->focus())->item_id, 7);
}

TEST_F(Dialogs, TabPassesOverControlsThatWereNeverShown)
{
    // An optional button the owner has not shown, enabled, between the text field and OK.
    CButton* hidden = new CButton(d, 50);
    hidden->set_rect(220, 250, 300, 270);
    // The button is linked in by hand between items 7 and 1000, so the walk does meet it in its
    // chain.
    d->te(7)->next_item = 50;
    hidden->next_item = 1000;
    // The button is enabled, so if Tab passes it the reason must be that it is not shown.
    ASSERT_TRUE(hidden->en);
    key(KeyTab);
    steps(d);
    EXPECT_EQ(get_cpan_from_handle(wm->focus())->item_id, 1000);
    key(KeyTab, true);
    steps(d);
    EXPECT_EQ(get_cpan_from_handle(wm->focus())->item_id, 7);
}

TEST_F(Dialogs, ReturnInAMultiLineFieldGoesToTheDefaultButton)
{
    CTextedit* notes = new CTextedit(d, 40, 1, 1, 0);
    notes->set_rect(300, 20, 440, 60);
    notes->show();
    // The new field must have the focus, or the text and the Return would go to the field chosen
    // when the dialog opened.
    wm->set_focus(notes->hwnd);
    wm->inject_text("la");
    key(KeyReturn);
    steps(d);
    EXPECT_TRUE(closed);
    EXPECT_EQ(d->result, 1000);
    CString text;
    // The text can still be read because ending the dialog only records its result; the object and
    // its controls last until d is deleted.
    notes->get_text(&text);
    EXPECT_STREQ(text.get(), "la") << "the field never sees the Return";
}

TEST_F(Dialogs, F1OpensTheDialogsHelpPage)
{
    std::vector<std::string> opened;
    set_help_viewer([&](const std::string& address) {
        opened.push_back(address);
        return true;
    });
    // The upper 16 bits hold the page and the lower 16 the place on it, so 70 and 1 become 070.HTM
    // and L001, each padded to three digits.
    d->help_reference = 70 * 65536 + 1;
    key(KeyF1);
    std::vector<Event> events = steps(d);
    // The viewer holds a reference to the local list, so it is taken away before the test returns.
    set_help_viewer(nullptr);
    EXPECT_TRUE(events.empty()) << "the step hands back the empty event";
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("070.HTM#L001"), std::string::npos) << opened[0];
}

TEST_F(Dialogs, TheColourSwatchOpensTheChooser)
{
    // The responder answers in place of a user: it writes the chosen colour and returns true to
    // accept it. It is removed after the step so that later tests do not get its answer.
    set_color_chooser_responder([](int32_t* colour, int32_t*) {
        *colour = 0x00FF00;
        return true;
    });
    CColorChoice* swatch = (CColorChoice*)d->find_child(14);
    click(at(swatch));
    steps(d);
    set_color_chooser_responder(nullptr);
    EXPECT_EQ(swatch->value, 0x00FF00);
}

TEST_F(Dialogs, RawInputGoesFirstToAFilteringDialog)
{
    static std::vector<Event> seen;
    // The list is static because the handler below captures nothing, and it is cleared because it
    // would keep its events if the test ran again in the same process.
    seen.clear();
    d->filter = 1;
    d->event_handler = [](CPanel* p, Event* e) -> short {
        if (e->type == EvPress || e->type == EvKey) {
            seen.push_back(*e);
            // Returning 1 marks the event as used, so the press and the character go no further;
            // other events take the default path.
            return 1;
        }
        return default_dialog_handler(p, e);
    };
    short with_chords = 0;
    d->check(4)->set_var_ptr(&with_chords);
    click(at(d->check(4), 5, 5));
    wm->inject_text("x");
    work();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, EvPress);
    // The press was made over the check box but arrives in the dialog's coordinates, so the check
    // box's own offset is added to the 5.
    EXPECT_EQ(seen[0].x, d->check(4)->get_x() + 5) << "in the dialog's client area";
    EXPECT_EQ(seen[1].value, 'x');
    EXPECT_EQ(with_chords, 0) << "the check box never saw the click";
}

// A press that a dialog's own handler leaves alone goes on to the control under it, which
// keeps the mouse until the release: the button is pushed and the check box ticked whether or
// not the dialog filters its input first.
TEST_F(Dialogs, ControlsTakeTheClicksTheDialogLeavesThem)
{
    for (short filtering : {0, 1}) {
        // Each round starts from a new dialog, because the round before ended its dialog with the
        // OK button.
        delete d;
        closed = false;
        d = new CDialog(kTestResourceFolder, kTestResourceFile, kEveryControlDialog, default_dialog_handler, 0);
        steps(d);
        d->filter = filtering;
        d->event_handler = [](CPanel* p, Event* e) -> short {
            // Returning 0 leaves the mouse event unhandled, which lets it go on to the control.
            if (e->type == EvPress || e->type == EvRelease || e->type == EvMove) return 0;
            return default_dialog_handler(p, e);
        };
        short with_chords = 0;
        d->check(4)->set_var_ptr(&with_chords);
        click(at(d->check(4), 5, 5));
        work();
        EXPECT_EQ(with_chords, 1) << "filter " << filtering;
        click(at(d->button(1000)));
        work();
        EXPECT_TRUE(closed) << "filter " << filtering;
        EXPECT_EQ(d->result, 1000) << "filter " << filtering;
        // A capture left behind would keep sending mouse input to a window that has finished with
        // it.
        EXPECT_EQ(wm->capture(), 0u) << "filter " << filtering;
    }
}

TEST_F(Dialogs, AQuitEndsTheStepAndStaysForTheProgramsLoop)
{
    wm->post_quit(3);
    Event ev;
    // The modal step returns 0 instead of waiting on, although no button was pressed.
    EXPECT_EQ(d->run_modal(&ev), 0);
    Message m;
    EXPECT_FALSE(wm->get_message(m)) << "the quit message is still there";
    // The quit message carries its exit code on to the outer loop, where get_message returns false
    // and the code 3 is found in id.
    EXPECT_EQ(m.id, 3);
}

TEST(DialogOrder, TwoRowsOfTwoButtons)
{
    // find_next_control_tab needs no window: panels without one keep their sides.
    CDialog d(nullptr, nullptr, 0, default_dialog_handler, 0);
    // The fourth button stands 8 pixels lower than the third but overlaps it in height, 58 to 80
    // against 50 to 72, and still follows it in the order.
    const short pos[4][2] = {{10, 10}, {120, 10}, {10, 50}, {120, 58}};
    for (short i = 0; i < 4; i++) {
        CButton* b = new CButton(&d, (short)(i + 1));
        b->set_rect(pos[i][0], pos[i][1], (short)(pos[i][0] + 80), (short)(pos[i][1] + 22));
    }
    std::vector<short> chain;
    // Each call gives only the next control, so asking for all four shows the whole ring,
    // including the way from the last button back to the first.
    for (short i = 1; i <= 4; i++) chain.push_back(find_next_control_tab(&d, d.find_child(i)));
    EXPECT_EQ(chain, (std::vector<short>{2, 3, 4, 1}));
}

TEST_F(Dialogs, APictureOfEveryKindOfControl)
{
    d->progress(11)->set_value(65);
    d->te(7)->set_text("Sonate en Do");
    ((CColorChoice*)d->find_child(14))->value = 0x0000C0;
    // The value was written straight into the field, so the swatch has to be marked for drawing or
    // the picture could show the old colour.
    d->find_child(14)->dirty();
    d->list(5)->set_cur(2);
    snapshot("dialog-every-control.png");
    // The progress bar: 65 % of 200 pixels in red, the rest white.
    const Point bar = at(d->progress(11), 0, 0);
    const Point size = wm->screen_size();
    std::vector<uint32_t> px((size_t)size.x * size.y);
    // The stride is in bytes, four to a pixel, and the whole screen is composed so that screen
    // coordinates can index the buffer directly.
    wm->compose({size.x, size.y, size.x * 4, px.data()}, {0, 0, size.x, size.y});
    // The bar's corner is already in screen coordinates, and the mask drops the top byte so that
    // only the colour is compared.
    auto pixel = [&](int32_t x, int32_t y) { return px[(size_t)(bar.y + y) * size.x + bar.x + x] & 0xFFFFFF; };
    EXPECT_EQ(pixel(60, 7), 0xFF0000u);
    // 65 % of 200 is 130 pixels, so column 129 is the last red one; 131 is already white. Row 7 is
    // the middle of the bar's 14.
    EXPECT_EQ(pixel(129, 7), 0xFF0000u);
    EXPECT_EQ(pixel(131, 7), 0xFFFFFFu);
    EXPECT_EQ(pixel(0, 7), 0u) << "outline";
}

}  // namespace
