// The font chooser and the font editing of CFont.
#include "framework/CFont.h"
#include "support/TestPaths.h"
#include "framework/FontChooser.h"

#include "platform/Font.h"
#include "platform/HeadlessBackend.h"
#include "platform/Surface.h"
#include "platform/WindowManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "TimerProbe.h"

using namespace platform;

namespace {

class FontEditing : public ::testing::Test {
protected:
    void TearDown() override { set_font_chooser_responder(nullptr); }
};

TEST_F(FontEditing, TheChooserStartsFromTheFontAndItsAnswerBecomesTheFont)
{
    CFont f;
    f.set("Times New Roman", 20, FontBold | FontUnderline, 0x0000FF);
    f.set_width(9);
    FontChoice asked;
    set_font_chooser_responder([&](FontChoice* c) {
        asked = *c;
        c->face = "Courier New";
        c->height = -14;
        c->weight = 600;  // anything above normal is bold
        c->italic = true;
        c->underline = false;
        c->strike_out = true;
        c->charset = FontChoice::symbol_charset;
        c->color = 0x00FF00;
        return true;
    });
    EXPECT_EQ(f.edit(), 1);
    EXPECT_EQ(asked.face, "Times New Roman");
    EXPECT_EQ(asked.height, -20);
    EXPECT_EQ(asked.weight, FontChoice::bold_weight);
    EXPECT_FALSE(asked.italic);
    EXPECT_TRUE(asked.underline);
    EXPECT_FALSE(asked.strike_out);
    EXPECT_EQ(asked.charset, 0);
    EXPECT_EQ(asked.color, 0x0000FF);

    EXPECT_STREQ(f.get_name(), "Courier New");
    EXPECT_EQ(f.get_size(), 14);
    EXPECT_EQ(f.get_style(), static_cast<short>(FontBold | FontItalic | FontStrikeOut | FontSymbolSet));
    EXPECT_EQ(f.get_color(), 0x00FF00);
    EXPECT_EQ(f.get_width(), 9);  // the chooser does not touch the width

    // A positive height (a cell height) is taken as a size all the same; normal weight is not bold.
    set_font_chooser_responder([](FontChoice* c) {
        c->height = 16;
        c->weight = FontChoice::normal_weight;
        c->charset = 0;
        return true;
    });
    EXPECT_EQ(edit_font(&f), 1);
    EXPECT_EQ(f.get_size(), 16);
    EXPECT_EQ(f.get_style(), FontItalic | FontStrikeOut);
}

TEST_F(FontEditing, CancellingLeavesTheFontAlone)
{
    CFont f;
    f.set_name("A face whose name is longer than the record's thirty-one characters");
    set_font_chooser_responder([](FontChoice* c) {
        EXPECT_EQ(c->face.size(), FontChoice::longest_face);
        c->face = "Arial";
        c->height = -40;
        return false;
    });
    EXPECT_EQ(edit_font(&f), 0);
    EXPECT_STREQ(f.get_name(), "A face whose name is longer than the record's thirty-one characters");
    EXPECT_EQ(f.get_size(), 12);
    EXPECT_EQ(edit_font(nullptr), 0);

    set_font_chooser_responder(nullptr);
    WindowManager wm(std::make_unique<HeadlessBackend>());
    EXPECT_EQ(f.edit(), 0);  // no display: nobody to ask
}

// The chooser window on a headless screen of 640 x 480, with clicks at points of its client area.
class FontChooserWindow : public ::testing::Test {
protected:
    WindowManager wm{std::make_unique<HeadlessBackend>(Point{640, 480})};
    const WindowId probe = create_probe_window(wm);
    const std::vector<std::string> faces = font_families();
    Point origin;  // the chooser's client area on the screen

    void click(int32_t x, int32_t y)
    {
        wm.inject_mouse_button(ButtonLeft, true, {origin.x + x, origin.y + y});
        wm.inject_mouse_button(ButtonLeft, false, {origin.x + x, origin.y + y});
    }

    // Runs the chooser on `choice`: `first` acts once it is shown, `then` at the next look
    // (which ends it); true when it was confirmed.
    bool run(FontChoice* choice, const std::function<void()>& first, const std::function<void()>& then)
    {
        g_on_timer = [&] {
            origin = wm.client_to_screen(wm.top_level_windows().front(), {0, 0});
            first();
            g_on_timer = then;
        };
        wm.set_timer(probe, 1, 50);  // the second look, once the first has clicked
        wm.set_timer(probe, 2, 20);
        const bool confirmed = run_font_chooser(choice);
        g_on_timer = nullptr;
        return confirmed;
    }
};

TEST_F(FontChooserWindow, ClicksPickSizeStyleAndColourAndArrowsTheFace)
{
    ASSERT_GE(faces.size(), 2u);
    FontChoice choice;
    choice.face = faces[0];
    const auto clicks = [&] {
        click(260, 28 + 9 * 16 + 5);  // size list, tenth line: 24
        click(305, 28 + 0 * 16 + 5);  // Bold
        click(305, 28 + 3 * 16 + 5);  // Strike-out
        click(302 + 1 * 16 + 5, 130 + 1 * 16 + 5);  // second row of colours, second square: colour 9
        wm.inject_key(KeyDown, true);  // the next face
    };
    const auto picture_and_return = [&] {
        std::vector<uint32_t> pixels(640 * 480);
        wm.compose({640, 480, 640 * 4, pixels.data()}, {0, 0, 640, 480});
        std::filesystem::create_directories(test_output_dir());
        Surface::over_pixels(pixels.data(), 640, 480, 640 * 4)
            ->write_png(std::string(test_output_dir()) + "/font_chooser.png");
        wm.inject_key(KeyReturn, true);
    };
    ASSERT_TRUE(run(&choice, clicks, picture_and_return));
    EXPECT_EQ(choice.face, faces[1]);
    EXPECT_EQ(choice.height, -24);
    EXPECT_EQ(choice.weight, FontChoice::bold_weight);
    EXPECT_FALSE(choice.italic);
    EXPECT_TRUE(choice.strike_out);
    EXPECT_EQ(choice.color, 0x0000FF);  // red, 0x00BBGGRR

    wm.inject_key(KeyEscape, true);
    FontChoice kept = choice;
    EXPECT_FALSE(run_font_chooser(&choice));
    EXPECT_EQ(choice.face, kept.face);
    EXPECT_EQ(choice.height, kept.height);
}

// The face list's scroll strip, 224 pixels high (14 lines) over 30 faces: arrows of 14 pixels at
// its ends, the thumb between.
TEST(FontChooser, TheScrollStripMovesTheFaceListByALineOrAPageAndKeepsItInTheFaces)
{
    struct Case {
        const char* what;
        int32_t first, y, expected;
    };
    const Case cases[] = {
        {"the down arrow", 0, 220, 1},
        {"the up arrow", 5, 3, 4},
        {"the up arrow at the top", 0, 3, 0},
        {"the down arrow at the end", 16, 220, 16},
        {"the track under the thumb", 0, 200, 14},
        {"the track under the thumb near the end", 10, 205, 16},
        {"the track over the thumb", 16, 20, 2},
        {"the thumb itself", 0, 20, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(face_list_first_after_click(c.first, 30, 14, 224, c.y), c.expected) << c.what;
    // Fewer faces than lines: the list stays at its first.
    EXPECT_EQ(face_list_first_after_click(0, 10, 14, 224, 220), 0);
}

// In the chooser window, a click on the strip's lower arrow shows the faces from the second on:
// a click on the first line then picks the second face.
TEST_F(FontChooserWindow, AClickOnTheStripsArrowScrollsTheFacesIntoReach)
{
    ASSERT_GT(faces.size(), 14u) << "the list scrolls once the faces are more than its 14 lines";
    FontChoice choice;
    choice.face = faces[0];
    const auto clicks = [&] {
        click(223, 28 + 14 * 16 - 5);  // the strip's lower arrow
        click(40, 28 + 5);  // the first line shown
    };
    ASSERT_TRUE(run(&choice, clicks, [&] { wm.inject_key(KeyReturn, true); }));
    EXPECT_EQ(choice.face, faces[1]);
}

}  // namespace
