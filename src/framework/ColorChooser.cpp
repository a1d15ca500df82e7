/*
 * Shows a palette window and hands back the colour picked in it. edit_color works on a copy of the
 * caller's colour and asks the responder if one is set, otherwise run_color_chooser opens a
 * ColourChooser. Drawing and clicking share one layout, so square_at must stay the inverse of the
 * positions draw computes. Squares are numbered 0 to 63, and picked holds the current colour until
 * run ends.
 */
#include "framework/ColorChooser.h"

#include "framework/ModalWindow.h"
#include "framework/Startup.h"

#include "platform/Surface.h"
#include "platform/WindowManager.h"

#include <memory>

namespace {

ColorChooserResponder g_colour_responder;

constexpr int32_t kCell = 24;  // a colour square and its gap
constexpr int32_t kColumns = 8;
constexpr int32_t kBasicRows = 6;
constexpr int32_t kColourMargin = 10;
// With these sizes the custom rows start at 10 + 6 * 24 + 24 = 178 and the preview at 238, in a
// client area of 212 by 278.
constexpr int32_t kCustomTop = kColourMargin + kBasicRows * kCell + 24;
constexpr int32_t kColourPreviewTop = kCustomTop + 2 * kCell + 12;
constexpr int32_t kColourClientWidth = 2 * kColourMargin + kColumns * kCell;
constexpr int32_t kColourClientHeight = kColourPreviewTop + 40;
const char kColourChooserClass[] = "#ColorChooser";

constexpr int32_t colour_rgb(int32_t r, int32_t g, int32_t b)
{
    return r | (g << 8) | (b << 16);
}

// The basic colours: six rows of eight, from light to dark.
int32_t basic_colour(int32_t i)
{
    static const int32_t levels[] = {255, 192, 128, 64};
    // Red, green and blue shares of each column, in halves.
    static const int32_t hues[kColumns][3] = {{2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 2, 2},
                                              {0, 0, 2}, {2, 0, 2}, {2, 1, 0}, {1, 0, 2}};
    const int32_t row = i / kColumns, column = i % kColumns;
    const int32_t* h = hues[column];
    // Column 7 gives 255 - 252 = 3, so the greys stay within a byte.
    if (row == 0) return colour_rgb(255 - 36 * column, 255 - 36 * column, 255 - 36 * column);  // greys
    if (row == 1) return colour_rgb(160 + 95 * h[0] / 2, 160 + 95 * h[1] / 2, 160 + 95 * h[2] / 2);  // pale
    // i must stay below 48: rows 2 to 5 map to the four levels, and row 6 would read past them.
    const int32_t level = levels[row - 2];
    return colour_rgb(h[0] * level / 2, h[1] * level / 2, h[2] * level / 2);
}

struct ColourChooser : ChooserWindow {
    int32_t* custom_colours = nullptr;
    int32_t picked = 0;

    // The colour square under a client point: 0 to 47 basic, 48 to 63 custom, -1 none.
    static int32_t square_at(int32_t x, int32_t y)
    {
        const int32_t column = (x - kColourMargin) / kCell;
        // x itself is tested because division truncates towards zero: x = 5 gives (5 - 10) / 24 =
        // 0, which would pass for column 0.
        if (x < kColourMargin || column >= kColumns) return -1;
        if (y >= kColourMargin && y < kColourMargin + kBasicRows * kCell)
            return (y - kColourMargin) / kCell * kColumns + column;
        // The point (60, 200) is in column 2 of the first custom row, which gives 48 + 0 * 8 + 2 =
        // 50.
        if (y >= kCustomTop && y < kCustomTop + 2 * kCell) return 48 + (y - kCustomTop) / kCell * kColumns + column;
        return -1;
    }

    int32_t colour_of(int32_t square) const { return square < 48 ? basic_colour(square) : custom_colours[square - 48]; }

    // A click on a square picks its colour; with Shift, on a custom square, it keeps the picked
    // colour there instead.
    bool click(int32_t x, int32_t y, int32_t modifiers) override
    {
        const int32_t square = square_at(x, y);
        if (square < 0) return false;
        if (square >= 48 && (modifiers & platform::ModShift))
            custom_colours[square - 48] = picked;
        else
            picked = colour_of(square);
        return true;
    }

    void draw(platform::Surface& surface, int32_t width, int32_t height) const override
    {
        platform::Surface* s = &surface;
        s->fill({0, 0, width, height}, 0xF0F0F0);
        for (int32_t i = 0; i < 64; ++i) {
            const int32_t top =
                i < 48 ? kColourMargin + i / kColumns * kCell : kCustomTop + (i - 48) / kColumns * kCell;
            const int32_t left = kColourMargin + i % kColumns * kCell;
            // The match is by colour, not by square, so each square holding the picked colour gets
            // the black frame.
            const bool current = colour_of(i) == picked;
            s->fill({left, top, left + kCell - 4, top + kCell - 4}, current ? 0 : 0x808080);
            s->fill({left + 1, top + 1, left + kCell - 5, top + kCell - 5}, colour_of(i));
        }
        s->set_text_color(0x404040);
        // The literal is split because a hex escape takes every hex digit after it, and the
        // following e is one.
        s->draw_text(kColourMargin, kCustomTop - 8,
                     "Couleurs personnalis\xE9"
                     "es");
        s->fill({kColourMargin, kColourPreviewTop, kColourClientWidth - kColourMargin, kColourPreviewTop + 28}, 0);
        s->fill(
            {kColourMargin + 1, kColourPreviewTop + 1, kColourClientWidth - kColourMargin - 1, kColourPreviewTop + 27},
            picked);
    }
};

}  // namespace

void set_color_chooser_responder(ColorChooserResponder responder)
{
    g_colour_responder = std::move(responder);
}

short edit_color(int32_t* color)
{
    if (!color) return 0;
    // The copy keeps *color unchanged on cancel, even when the responder has written to its
    // argument.
    int32_t chosen = *color;
    bool confirmed = false;
    if (g_colour_responder) {
        confirmed = g_colour_responder(&chosen, custom);
    } else {
        platform::WindowManager* wm = platform::WindowManager::current();
        confirmed = wm && !wm->backend().virtual_clock() && run_color_chooser(&chosen, custom);
    }
    if (!confirmed) return 0;
    *color = chosen;
    return 1;
}

bool run_color_chooser(int32_t* colour, int32_t* custom_colours)
{
    ColourChooser chooser;
    // Shift clicks write straight into this array, so they last even when the chooser is
    // cancelled; it needs sixteen entries.
    chooser.custom_colours = custom_colours;
    chooser.picked = *colour;
    if (!chooser.run(kColourChooserClass, "Couleur", kColourClientWidth, kColourClientHeight)) return false;
    *colour = chooser.picked;
    return true;
}
