/*
 * Runs a modal pixel editor on a 16-colour bitmap. edit_bitmap opens the window, resets the shared
 * state and loops until bitmap_handler sets close_bitmap_var. The handler sends paint events to
 * draw_bitmap and offers other events to dispatch_bitmap, which changes the tool or a colour, or
 * paints grid cells and follows the drag until the buttons are up. Painting writes straight into
 * the caller's block, so changes stay however the window is closed. The tool, both colours and the
 * close flag are shared variables, which allows one editor at a time.
 */
#include "framework/BitmapEditor.h"

#include "framework/Bitmap.h"
#include "framework/CApplication.h"
#include "framework/CResFile.h"
#include "framework/CUserPanel.h"
#include "framework/CWindow.h"
#include "framework/Colors.h"
#include "framework/DefaultHandlers.h"
#include "framework/EditorWindow.h"
#include "framework/Event.h"
#include "framework/Startup.h"
#include "framework/UserInput.h"

#include <algorithm>

namespace bitmap_editor {
short cur_col = 0;
short bak_col = 15;
short cur_outil = 1;
short close_bitmap_var = 0;
CUserPanel* surface = nullptr;

short grid_top(short height)
{
    // The actual-size picture starts at y = 10, so height + 20 leaves 10 pixels below it; the
    // minimum of 50 clears the tool and palette strip. Height 16 gives 50, height 64 gives 84.
    return static_cast<short>(std::max(height + 20, 50));
}
}  // namespace bitmap_editor

using namespace bitmap_editor;

namespace {

char* block_of(CUserPanel* up)
{
    return static_cast<char*>(up->data);
}

void fill(CUserPanel* up, short colour, short x1, short y1, short x2, short y2, short mode = 0)
{
    up->set_color(translate_color(colour));
    up->fill_rect(x1, y1, x2, y2, mode);
}

void draw_swatches(CUserPanel* up)
{
    // The second colour fills the whole swatch first, then the current colour is laid over its
    // middle, so this order matters.
    fill(up, bak_col, 21, 0, 60, 39);
    fill(up, bitmap_editor::cur_col, 30, 10, 50, 30);
    up->set_color(0);
    up->draw_rect(30, 10, 50, 30, 0);
}

void invert_tool(CUserPanel* up, short tool)
{
    if (tool == 1)
        up->fill_rect(0, 0, 20, 20, 3);
    else
        up->fill_rect(0, 21, 20, 39, 3);
}

// The grid cell under (x, y): column and grid row (0 the top row); false outside the grid.
bool cell_at(const char* block, short x, short y, short* column, short* row)
{
    const short w = bitmap_width(block), h = bitmap_height(block), g = grid_top(h);
    // The bounds are tested before dividing, because integer division rounds towards zero: x = 5
    // would otherwise land in column 0. Inside the grid, x = 37 gives column 2.
    if (x < 10 || y < g || x >= 10 + 10 * w || y >= g + 10 * h) return false;
    *column = static_cast<short>((x - 10) / 10);
    *row = static_cast<short>((y - g) / 10);
    return true;
}

short cell_colour(const char* block, short column, short row)
{
    // The grid counts rows from the top and the block from the bottom: with a height of 8, grid
    // row 0 is stored row 7.
    return get_bitmap_pixel(block, column, static_cast<short>(bitmap_height(block) - 1 - row));
}

void paint_cell(CUserPanel* up, char* block, short column, short row, short colour)
{
    const short g = grid_top(bitmap_height(block));
    // The cell is filled from one pixel past its left and top grid lines, so those stay visible.
    // Screen and block are changed together here, which keeps them in agreement without a full
    // repaint.
    fill(up, colour, static_cast<short>(11 + 10 * column), static_cast<short>(g + 10 * row + 1),
         static_cast<short>(20 + 10 * column), static_cast<short>(g + 10 * row + 10));
    set_bitmap_pixel(block, column, static_cast<short>(bitmap_height(block) - 1 - row), colour);
}

// The palette colour under (x, y), or -1.
short palette_at(short x, short y)
{
    for (short i = 0; i < 8; i++) {
        // Each colour is 20 pixels wide, 0 to 7 above and 8 to 15 below: (105, 30) falls in i = 2
        // of the lower row and gives 10.
        if (x >= 61 + 20 * i && x <= 80 + 20 * i && y >= 1 && y <= 20) return i;
        if (x >= 61 + 20 * i && x <= 80 + 20 * i && y >= 21 && y <= 40) return static_cast<short>(i + 8);
    }
    return -1;
}

// The pointer in the surface's coordinates.
void pointer(CUserPanel* up, short* x, short* y)
{
    *x = get_mouse_x();
    *y = get_mouse_y();
    up->global_to_local(x, y);
}

bool held()
{
    return get_mouse_left() || get_mouse_right();
}

void idle_step()
{
    // The drag loop does not return to the event loop, so the application gets its idle turn from
    // here.
    if (application) application->idle();
}

}  // namespace

void draw_bitmap(CUserPanel* up)
{
    char* block = block_of(up);
    if (!block) return;
    const short w = bitmap_width(block), h = bitmap_height(block), g = grid_top(h);
    draw_image_res(up, "MISC", "MUSIC.RES", 21, 0, 0);
    draw_image_res(up, "MISC", "MUSIC.RES", 65, 0, 20);
    up->set_color(0);
    up->draw_line(0, 20, 20, 20, 0);
    up->draw_line(20, 0, 20, 39, 0);
    for (short i = 0; i < 8; i++) {
        fill(up, i, static_cast<short>(61 + 20 * i), 0, static_cast<short>(80 + 20 * i), 20);
        fill(up, static_cast<short>(i + 8), static_cast<short>(61 + 20 * i), 21, static_cast<short>(80 + 20 * i), 40);
    }
    up->set_color(0);
    up->draw_line(60, 20, 220, 20, 0);
    for (short i = 0; i < 8; i++)
        up->draw_line(static_cast<short>(60 + 20 * i), 0, static_cast<short>(60 + 20 * i), 39, 0);
    up->draw_rect(-1, -1, 220, 40, 0);
    draw_swatches(up);
    // The highlight is laid over the tool pictures, so they must have been drawn before it.
    invert_tool(up, bitmap_editor::cur_outil);
    draw_image_ptr(up, block, 230, 10);
    up->set_color(0);
    // One line more than there are rows, to close the grid at the bottom; the columns below work
    // the same way.
    for (short j = 0; j <= h; j++)
        up->draw_line(10, static_cast<short>(g + 10 * j), static_cast<short>(10 + 10 * w),
                      static_cast<short>(g + 10 * j), 0);
    for (short i = 0; i <= w; i++)
        up->draw_line(static_cast<short>(10 + 10 * i), g, static_cast<short>(10 + 10 * i),
                      static_cast<short>(g + 10 * h), 0);
    for (short r = 0; r < h; r++)
        for (short c = 0; c < w; c++)
            fill(up, cell_colour(block, c, r), static_cast<short>(11 + 10 * c), static_cast<short>(g + 10 * r + 1),
                 static_cast<short>(20 + 10 * c), static_cast<short>(g + 10 * r + 10));
}

short dispatch_bitmap(Event* e, CUserPanel* up)
{
    char* block = up ? block_of(up) : nullptr;
    if (!block || e->type != EvPress || !(e->flags & (EvfLeft | EvfRight))) return 0;
    // Shift with the left button stands in for the right button, in the palette as well as in the
    // grid.
    const bool second = (e->flags & EvfRight) || (e->flags & EvfShift);
    const short x = e->x, y = e->y;
    // The tools.
    if (x >= 0 && x <= 20 && y >= 0 && y <= 40) {
        const short tool = y <= 20 ? 1 : 2;
        if (tool != bitmap_editor::cur_outil) {
            // With only two tools, inverting both takes the highlight off the old one and puts it
            // on the new one.
            invert_tool(up, 1);
            invert_tool(up, 2);
            bitmap_editor::cur_outil = tool;
        }
        return 1;
    }
    // The palette.
    const short k = palette_at(x, y);
    if (k >= 0) {
        if (second && k != bak_col) {
            bak_col = k;
            draw_swatches(up);
            return 1;
        }
        if (k != bitmap_editor::cur_col) {
            bitmap_editor::cur_col = k;
            // The second colour has not changed, so only the inner part of the swatch is redrawn.
            fill(up, bitmap_editor::cur_col, 30, 10, 50, 30);
            up->set_color(0);
            up->draw_rect(30, 10, 50, 30, 0);
            return 1;
        }
        return 0;
    }
    // The grid.
    short c0, r0;
    if (!cell_at(block, x, y, &c0, &r0)) return 0;
    // The colour is chosen once, at the press, and kept for the whole drag. With colours 0 and 15,
    // a left press on a cell of colour 0 paints 15, and on a cell of another colour paints 0.
    const short colour =
        second || cell_colour(block, c0, r0) == bitmap_editor::cur_col ? bak_col : bitmap_editor::cur_col;
    paint_cell(up, block, c0, r0, colour);
    draw_image_ptr(up, block, 230, 10);
    short last_c = c0, last_r = r0, far_c = c0, far_r = r0;
    while (held()) {
        idle_step();
        if (!held()) break;  // where the pointer goes once the button is up does not count
        short px, py, c, r;
        pointer(up, &px, &py);
        if (!cell_at(block, px, py, &c, &r)) continue;
        if (bitmap_editor::cur_outil == 1) {
            // Nothing is redrawn while the pointer rests in the same cell.
            if (c == last_c && r == last_r) continue;
            last_c = c, last_r = r;
            paint_cell(up, block, c, r, colour);
        } else {
            // The other tool fills a rectangle that starts at the pressed cell and only grows,
            // right and down. From (2, 3), reaching (5, 4) fills columns 2 to 5 of rows 3 and 4;
            // going back to (3, 3) changes nothing, and (1, 6) then extends it to row 6.
            if ((c == c0 && r == r0) || (c <= far_c && r <= far_r)) continue;
            far_c = std::max(far_c, c);
            far_r = std::max(far_r, r);
            for (short rr = r0; rr <= far_r; rr++)
                for (short cc = c0; cc <= far_c; cc++) paint_cell(up, block, cc, rr, colour);
        }
        draw_image_ptr(up, block, 230, 10);
    }
    return 1;
}

short bitmap_handler(CPanel* pan, Event* e)
{
    // The handler serves both the window and the drawing surface inside it; for an event of the
    // window, the surface is looked up as child 1 below.
    const bool is_surface = !pan->is_window();
    if (e->type == EvPaint && is_surface) {
        draw_bitmap(static_cast<CUserPanel*>(pan));
        return 1;
    }
    if ((e->type == EvKey && (e->value == 3 || e->value == 13)) || e->type == EvClose) {
        // Only the flag is set: the window is still handling this event, and edit_bitmap deletes
        // it after its loop.
        close_bitmap_var = 1;
        return 1;
    }
    CUserPanel* up = is_surface ? static_cast<CUserPanel*>(pan) : static_cast<CUserPanel*>(pan->find_child(1));
    if (dispatch_bitmap(e, up)) return 1;
    return default_event_handler(pan, e);
}

// Edits the block in place and returns 1 once the window is closed. The block must not be null,
// since its size is read at once.
short edit_bitmap(char* block)
{
    const short bw = bitmap_width(block), bh = bitmap_height(block);
    // Wide enough for the grid or for the actual-size picture at x = 230, whichever needs more: a
    // width of 16 gives max(210, 276) = 276, a width of 32 gives max(370, 292) = 370.
    const short width = static_cast<short>(std::max(10 * bw + 50, bw + 260));
    const short height = static_cast<short>(10 * bh + 100);
    CUserPanel* up = open_editor_window(width, height, 3, kPixelEditorHelpReference, block, bitmap_handler);
    CWindow* window = static_cast<CWindow*>(up->parent);
    // The flag is still 1 after an earlier session, and without this reset the loop would end
    // before showing anything.
    close_bitmap_var = 0;
    bitmap_editor::cur_col = 0;
    bak_col = 15;
    bitmap_editor::cur_outil = 1;
    bitmap_editor::surface = up;
    while (!close_bitmap_var) window->run_modal();
    // Cleared before the window goes, so that the shared pointer does not outlast the editing
    // session.
    bitmap_editor::surface = nullptr;
    delete window;
    return 1;
}
