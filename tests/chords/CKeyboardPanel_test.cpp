// The on-screen piano: the key unit and the scroll to the leftmost key, every key's areas, the
// key under a point as presses and drags find it, the messages a drag sends its parent, keys
// shown sounding without a message, and a picture of a coloured keyboard with a key held.
#include "chords/CKeyboardPanel.h"
#include "support/PanelColours.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/AppFixture.h"

namespace {

TEST(KeyboardGeometry, TheKeyUnitFollowsTheHeightUnlessGiven)
{
    struct Case {
        short note_width, height, unit;
    };
    const Case cases[] = {{0, 150, 10}, {0, 29, 2}, {0, 30, 2}, {0, 44, 2},
                          {0, 45, 3},   {0, 0, 2},  {8, 80, 8}, {12, 20, 12}};
    for (const Case& c : cases)
        EXPECT_EQ(keyboard_unit(c.note_width, c.height), c.unit) << c.note_width << " " << c.height;
}

TEST(KeyboardGeometry, TheLeftKeyScrollsItsOctaveLeft)
{
    struct Case {
        short left_note, unit, deltax;
    };
    const Case cases[] = {
        {60, 10, 0},  // a C stands at its octave's start
        {64, 10, 60},  // E: C 2 + C# 1 + D 2 + D# 1 units
        {53, 8, 72},  // F: the E adds 3 units
        {61, 10, 20}, {71, 1, 18},  // B: every advance of the octave but its own
        {0, 10, 0},   {127, 10, 120},  // G of the top octave
    };
    for (const Case& c : cases) EXPECT_EQ(keyboard_left_offset(c.left_note, c.unit), c.deltax) << c.left_note;
}

TEST(KeyboardGeometry, EveryKeyHasItsAreas)
{
    // Height 150: unit 10, lower band 60 pixels (y 90 to 149); octave of C4 unscrolled.
    struct Case {
        short n, count;
        KeyArea upper, lower;
    };
    const Case cases[] = {
        {60, 2, {1, 1, 20, 90}, {1, 90, 30, 149}},  // C: upper part up to its black neighbour
        {61, 1, {21, 1, 39, 89}, {}},  // C#: 2 units, inside its outline
        {62, 2, {40, 1, 50, 90}, {31, 90, 60, 149}},  // D: between two black keys
        {63, 1, {51, 1, 69, 89}, {}},
        {64, 2, {70, 1, 90, 90}, {61, 90, 90, 149}},  // E: up to the F
        {65, 2, {91, 1, 110, 90}, {91, 90, 120, 149}},  // F
        {67, 2, {130, 1, 140, 90}, {121, 90, 150, 149}},  // G
        {69, 2, {160, 1, 170, 90}, {151, 90, 180, 149}},  // A
        {70, 1, {171, 1, 189, 89}, {}},
        {71, 2, {190, 1, 210, 90}, {181, 90, 210, 149}},  // B
        {72, 2, {211, 1, 230, 90}, {211, 90, 240, 149}},  // the next C, 21 units on
        {59, 0, {}, {}},  // below the first note: no area
    };
    for (const Case& c : cases) {
        const KeyAreas a = key_areas(c.n, 60, 0, 10, 150);
        ASSERT_EQ(a.count, c.count) << c.n;
        const KeyArea* want[] = {&c.upper, &c.lower};
        for (short i = 0; i < a.count; i++) {
            EXPECT_EQ(a.area[i].left, want[i]->left) << c.n << " area " << i;
            EXPECT_EQ(a.area[i].top, want[i]->top) << c.n << " area " << i;
            EXPECT_EQ(a.area[i].right, want[i]->right) << c.n << " area " << i;
            EXPECT_EQ(a.area[i].bottom, want[i]->bottom) << c.n << " area " << i;
        }
    }
    // Scrolled by deltax: E at the left edge when the keyboard starts at E.
    EXPECT_EQ(key_origin(64, 60, 60, 10), 0);
    EXPECT_EQ(key_origin(60, 60, 60, 10), -60);
}

class PianoPanel : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        window = new CWindow(WinNormal);
        wm->set_window_rect(window->hwnd, {0, 0, 500, 300});
        window->show();
        parent = new CUserPanel(window);
        parent->set_rect(0, 0, 480, 200);
        parent->event_handler = record;
        parent->data = this;
        parent->show();
        piano = new CKeyboardPanel(parent);
        piano->set_rect(0, 0, kWidth, kHeight);
        piano->show();
    }
    void TearDown() override
    {
        delete window;
        AppFixture::TearDown();
    }
    static short record(CPanel* p, Event* e)
    {
        if (e->type == CKeyboardPanel::kKeyPressed || e->type == CKeyboardPanel::kKeyReleased)
            static_cast<PianoPanel*>(p->data)->sent.push_back({e->type, e->value, e->x, e->y, e->item});
        return 1;
    }
    void mouse(short type, short x, short y)
    {
        Event e;
        e.type = type;
        e.x = x;
        e.y = y;
        e.flags = EvfLeft;
        EXPECT_EQ(CKeyboardPanel::keyboard_handler(piano, &e), 1);
    }
    void save(const char* name) { piano->get_dc()->write_png(std::string(test_output_dir()) + "/" + name); }

    struct Sent {
        short type, value, x, y, item;
        bool operator==(const Sent& o) const
        {
            return type == o.type && value == o.value && x == o.x && y == o.y && item == o.item;
        }
    };
    static constexpr short kWidth = 400, kHeight = 150;
    CWindow* window = nullptr;
    CUserPanel* parent = nullptr;
    CKeyboardPanel* piano = nullptr;
    std::vector<Sent> sent;
};

TEST_F(PianoPanel, StartsAtMiddleCWithNaturalColours)
{
    EXPECT_EQ(piano->uid, CKeyboardPanel::kClassKind);
    EXPECT_EQ(piano->first_note, 60);
    EXPECT_EQ(piano->left_note, 60);
    EXPECT_EQ(piano->note_width, 0);
    EXPECT_EQ(piano->deltax, 0);
    for (short n = 0; n < 128; n++) {
        EXPECT_EQ(piano->get_note_color(n), is_black_key(n) ? kBlack : kWhite) << n;
        EXPECT_FALSE(piano->is_pressed(n)) << n;
    }
    piano->set_note_color(61, kGreen);
    EXPECT_EQ(piano->get_note_color(61), kGreen);
    piano->set_note_color(61, CKeyboardPanel::kDefaultColour);
    EXPECT_EQ(piano->get_note_color(61), kBlack);
    piano->set_left_note(64);
    EXPECT_EQ(piano->first_note, 60);
    EXPECT_EQ(piano->deltax, 60);  // 6w at height 150
    piano->set_note_width(4);
    EXPECT_EQ(piano->deltax, 24);
}

TEST_F(PianoPanel, APointFindsTheKeyUnderIt)
{
    struct Case {
        short left_note, x, y, key;
    };
    const Case cases[] = {
        {60, 5, 10, 60},  // C's upper part
        {60, 25, 10, 61},  // the black key, never its white neighbours
        {60, 25, 120, 60},  // below the black key: C's lower part
        {60, 35, 120, 62},  {60, 45, 10, 62},  // D between its two black keys
        {60, 20, 10, 0},  // the black key's outline
        {60, 0, 120, 0},  // C's left edge
        {60, 5, 0, 0},  // the top edge
        {60, 5, 149, 0},  // the bottom edge
        {60, 215, 120, 72},  // the next octave
        {60, 399, 120, 83},  // the last column inside the panel: B5
        {60, 400, 120, 0},  // at the panel's width
        {64, 15, 10, 64},  // E at the left edge when it is the leftmost key
        {64, 5, 10, 0},  // D# lies left of the leftmost key: not tested
        {64, 5, 120, 64},
    };
    for (const Case& c : cases) {
        piano->set_left_note(c.left_note);
        EXPECT_EQ(piano->key_at(c.x, c.y), c.key) << c.left_note << " at " << c.x << "," << c.y;
    }
}

TEST_F(PianoPanel, ADragReleasesEachKeyBeforeItPressesTheNext)
{
    mouse(EvMove, 5, 10);  // no button held: nothing
    EXPECT_TRUE(sent.empty());
    mouse(EvPress, 5, 10);
    mouse(EvMove, 8, 40);  // same key
    mouse(EvMove, 25, 10);  // onto C#
    mouse(EvMove, 45, 10);  // onto D
    mouse(EvMove, 20, 10);  // off every key (an outline)
    mouse(EvMove, 45, 10);  // back on D
    mouse(EvMove, 450, 10);  // beyond the panel's width
    mouse(EvRelease, 450, 10);
    const std::vector<Sent> want = {{200, 60, 0, 0, 5}, {201, 60, 0, 0, 5}, {200, 61, 0, 0, 5}, {201, 61, 0, 0, 5},
                                    {200, 62, 0, 0, 5}, {201, 62, 0, 0, 5}, {200, 62, 0, 0, 5}, {201, 62, 0, 0, 5}};
    EXPECT_EQ(sent, want);
    EXPECT_EQ(piano->cur_note, 0);
    EXPECT_EQ(piano->note_down, 0);
    // A release while a key is held releases it.
    sent.clear();
    mouse(EvPress, 215, 120);
    mouse(EvRelease, 215, 120);
    EXPECT_EQ(sent, (std::vector<Sent>{{200, 72, 0, 0, 5}, {201, 72, 0, 0, 5}}));
    // Key 0 can never be reported: 0 means no key.
    sent.clear();
    piano->set_left_note(0);
    mouse(EvPress, 5, 10);
    mouse(EvMove, 25, 10);
    mouse(EvRelease, 25, 10);
    EXPECT_EQ(sent, (std::vector<Sent>{{200, 1, 0, 0, 5}, {201, 1, 0, 0, 5}}));
    // Presses outside every key send nothing.
    sent.clear();
    mouse(EvPress, 20, 10);
    mouse(EvRelease, 20, 10);
    EXPECT_TRUE(sent.empty());
}

TEST_F(PianoPanel, NoteOnShowsTheKeyRedAndSendsNothing)
{
    piano->draw();
    EXPECT_EQ(piano->get_pixel(10, 40), kWhite);
    EXPECT_EQ(piano->get_pixel(30, 40), kBlack);
    piano->note_on(60);
    piano->note_on(61);
    EXPECT_EQ(piano->get_pixel(10, 40), kRed);  // upper part
    EXPECT_EQ(piano->get_pixel(10, 120), kRed);  // lower part
    EXPECT_EQ(piano->get_pixel(30, 40), kRed);
    EXPECT_EQ(piano->get_pixel(0, 120), kBlack);  // its edge stays black
    EXPECT_EQ(piano->get_pixel(45, 40), kWhite);  // D untouched
    EXPECT_TRUE(sent.empty());
    // note_off brings back the key's own colour, whatever it has become meanwhile.
    piano->set_note_color(60, kGreen);
    piano->note_off(60);
    piano->note_off(61);
    EXPECT_EQ(piano->get_pixel(10, 40), kGreen);
    EXPECT_EQ(piano->get_pixel(30, 40), kBlack);
    EXPECT_FALSE(piano->is_pressed(60));
    EXPECT_TRUE(sent.empty());
}

TEST_F(PianoPanel, APictureOfAScaleWithAKeyHeld)
{
    // The assistant's setting: keys from F3, unit 8, the C major scale green, E held.
    piano->set_rect(0, 0, 400, 80);
    piano->set_left_note(53);
    piano->set_note_width(8);
    for (short n = 53; n < 128; n++)
        if (!is_black_key(n)) piano->set_note_color(n, kGreen);
    Event paint;
    paint.type = EvPaint;
    CKeyboardPanel::keyboard_handler(piano, &paint);
    piano->note_on(64);
    save("on_screen_piano.png");
    EXPECT_EQ(piano->get_pixel(1, 60), kGreen);  // F3's lower part, at the left edge
    EXPECT_EQ(piano->get_pixel(168 - 72 + 4, 60), kGreen);  // C4, an octave from C3
    EXPECT_EQ(piano->get_pixel(168 - 72 + 6 * 8 + 4, 60), kRed);  // E4 held
    EXPECT_EQ(piano->get_pixel(168 - 72 + 2 * 8 + 4, 10), kBlack);  // C#4
}

}  // namespace
