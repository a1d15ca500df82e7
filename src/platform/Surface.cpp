/*
 * Draws lines, shapes, text and pictures with cairo on one of four targets: the caller's pixel
 * memory, an image of its own, a recording, or the page of a context handed in. A drawing call
 * notes itself in the log, if there is one, and then either paints through render(), which also
 * does the inverting paint, or, where queues() allows it, holds its boxes, lines, glyphs or shapes
 * back. Everything held has one colour, so send_queued() may paint it kind by kind. It has to run
 * before the colour, the clip or the way of painting changes, or the drawing order would be lost.
 */
#include "platform/Surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <utility>
#include <vector>

namespace platform {

namespace {

const double kPi = 3.14159265358979323846;

// Accepts corners in either order: {9, 8, 2, 3} becomes {2, 3, 9, 8}. The code that follows takes
// left and top as the smaller values.
Box normalized(const Box& b)
{
    return {std::min(b.left, b.right), std::min(b.top, b.bottom), std::max(b.left, b.right), std::max(b.top, b.bottom)};
}

bool empty(const Box& b)
{
    return b.right <= b.left || b.bottom <= b.top;
}

// Intersects the two boxes and asks whether anything is left. Right and bottom lie outside a box,
// so boxes that only touch do not overlap: 0 to 10 and 10 to 20 leave 10 to 10, which is empty.
bool overlap(const Box& a, const Box& b)
{
    return !empty(
        {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)});
}

Box grown(const Box& b, int32_t by)
{
    return {b.left - by, b.top - by, b.right + by, b.bottom + by};
}

// Vertices name pixels, so one is added to the right and bottom to take the last pixel in. A line
// from (2, 3) to (5, 3) with margin 1 gives {2, 3, 6, 4}, grown to {1, 2, 7, 5}.
Box around(Vertex a, Vertex b, int32_t margin)
{
    return grown({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1}, margin);
}

// Starts from points[0], so there must be at least one point.
Box around(const Vertex* points, int32_t count, int32_t margin)
{
    Box b{points[0].x, points[0].y, points[0].x + 1, points[0].y + 1};
    for (int32_t i = 1; i < count; ++i) {
        b.left = std::min(b.left, points[i].x);
        b.top = std::min(b.top, points[i].y);
        b.right = std::max(b.right, points[i].x + 1);
        b.bottom = std::max(b.bottom, points[i].y + 1);
    }
    return grown(b, margin);
}

void rectangle_path(cairo_t* cr, const Box& b)
{
    cairo_rectangle(cr, b.left, b.top, b.right - b.left, b.bottom - b.top);
}

// Shape paths over a box given in doubles; rx and ry are the corner radii of rounded boxes.
void box_path(cairo_t* cr, double l, double t, double r, double b, double, double)
{
    cairo_rectangle(cr, l, t, r - l, b - t);
}

void ellipse_path(cairo_t* cr, double l, double t, double r, double b, double, double)
{
    double rx = (r - l) / 2, ry = (b - t) / 2;
    // A scale of zero cannot be inverted and would put the cairo context into an error state that
    // stops all later drawing, so a box without width or height becomes a plain rectangle path.
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, l, t, r - l, b - t);
        return;
    }
    // The ellipse is a unit circle under a scaled matrix. The path is not part of what
    // cairo_restore brings back, so it stays while the scale goes, and a later stroke has the same
    // pen width all round.
    cairo_save(cr);
    cairo_translate(cr, l + rx, t + ry);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_close_path(cr);
    cairo_restore(cr);
}

// Adds a quarter ellipse around (cx, cy). Angles grow clockwise on the screen because y points
// down: from -kPi / 2 to 0 runs from the top to the right, which is the top right corner.
void corner(cairo_t* cr, double cx, double cy, double rx, double ry, double from)
{
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, from, from + kPi / 2);
    cairo_restore(cr);
}

void round_box_path(cairo_t* cr, double l, double t, double r, double b, double rx, double ry)
{
    // Radii stop at half the box, or opposite corners would cross: in a box 10 wide, an rx of 8
    // becomes 5 and the two arcs meet in the middle.
    rx = std::min(rx, (r - l) / 2);
    ry = std::min(ry, (b - t) / 2);
    if (rx <= 0 || ry <= 0) {
        box_path(cr, l, t, r, b, 0, 0);
        return;
    }
    // Only the arcs are added here. cairo_arc joins its start to the current point with a straight
    // line, which makes the sides, so the corners must come in clockwise order.
    cairo_new_sub_path(cr);
    corner(cr, r - rx, t + ry, rx, ry, -kPi / 2);
    corner(cr, r - rx, b - ry, rx, ry, 0);
    corner(cr, l + rx, b - ry, rx, ry, kPi / 2);
    corner(cr, l + rx, t + ry, rx, ry, kPi);
    cairo_close_path(cr);
}

// 0x00BBGGRR <-> the native 0xAARRGGBB of the pixel memory.
uint32_t to_native(int32_t rgb)
{
    uint32_t c = static_cast<uint32_t>(rgb);
    // Swaps the red and blue bytes and sets the top byte to opaque: 0x00123456 becomes 0xFF563412.
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The reverse of to_native. The top byte is dropped, so the result lies between 0 and 0xFFFFFF.
int32_t from_native(uint32_t p)
{
    return static_cast<int32_t>(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));
}

void set_rgb(cairo_t* cr, int32_t rgb)
{
    cairo_set_source_rgb(cr, (rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, ((rgb >> 16) & 0xFF) / 255.0);
}

// Shapes are two-level and polygons filled alternately.
void prepare(cairo_t* cr)
{
    // Each new context of a Surface passes through here. Code that needs the winding rule for one
    // fill sets even-odd again afterwards, since the other fills count on it.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
}

// A closed shape's outline through the centres of its pixels: straight sides, or cubic Bezier
// curves through points[0] and points[3k] with the two points between as control points.
void shape_path(cairo_t* cr, const Vertex* points, int32_t count, bool curved)
{
    cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
    for (int32_t i = 1; i < count; ++i) {
        // A curve takes three points, two here and one through the loop's own step. Points left
        // over at the end add nothing: with six points, 1 to 3 make a curve and 4 and 5 are passed
        // over.
        if (curved && i + 2 < count) {
            cairo_curve_to(cr, points[i].x + 0.5, points[i].y + 0.5, points[i + 1].x + 0.5, points[i + 1].y + 0.5,
                           points[i + 2].x + 0.5, points[i + 2].y + 0.5);
            i += 2;
        } else if (!curved) {
            cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
        }
    }
    cairo_close_path(cr);
}

}  // namespace

// Opaque memory taken as ARGB stays opaque through every operation (as RGB its top byte would
// not be kept).
cairo_surface_t* Surface::wrap(uint32_t* pixels, int32_t width, int32_t height, int32_t stride)
{
    const cairo_format_t format = CAIRO_FORMAT_ARGB32;
    // The stride is in bytes and must hold a whole row as cairo aligns it, or creation is refused.
    // The surface draws straight into the caller's memory, which therefore has to outlive it.
    if (!pixels || width <= 0 || height <= 0 || stride < cairo_format_stride_for_width(format, width)) return nullptr;
    cairo_surface_t* target =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels), format, width, height, stride);
    // cairo reports failure through a surface in an error state, not a null pointer, so it is
    // tested by status and still has to be destroyed.
    if (cairo_surface_status(target) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(target);
        return nullptr;
    }
    return target;
}

std::unique_ptr<Surface> Surface::over_pixels(uint32_t* pixels, int32_t width, int32_t height, int32_t stride)
{
    cairo_surface_t* target = wrap(pixels, width, height, stride);
    if (!target) return nullptr;
    return std::unique_ptr<Surface>(new Surface(Kind::pixels, target, cairo_create(target), width, height));
}

// Moves a pixel surface to other memory, keeping members such as the pen and brush. The new target
// is made before the old one is let go, so on false the surface still draws where it did.
bool Surface::retarget(uint32_t* pixels, int32_t width, int32_t height, int32_t stride)
{
    if (kind_ != Kind::pixels) return false;
    cairo_surface_t* target = wrap(pixels, width, height, stride);
    if (!target) return false;
    cairo_destroy(cr_);
    cairo_surface_destroy(target_);
    target_ = target;
    cr_ = cairo_create(target);
    width_ = width;
    height_ = height;
    // The new context has cairo's defaults and no clip, so the drawing rules are set again and
    // clip_ goes back to the whole surface to agree with it.
    prepare(cr_);
    clip_ = {0, 0, width, height};
    return true;
}

std::unique_ptr<Surface> Surface::create_image(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0) return nullptr;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(target) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(target);
        return nullptr;
    }
    std::unique_ptr<Surface> s(new Surface(Kind::image, target, cairo_create(target), width, height));
    // A fresh cairo image is all zero, which is black in this format, so it is painted white
    // before it is handed out.
    s->fill({0, 0, width, height}, 0xFFFFFF);
    return s;
}

std::unique_ptr<Surface> Surface::create_recording(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0) return nullptr;
    cairo_rectangle_t extents{0, 0, double(width), double(height)};
    // Recorded with alpha so that places never drawn on stay transparent. copy() relies on this
    // when it lays a recording over what is already there.
    cairo_surface_t* target = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    return std::unique_ptr<Surface>(new Surface(Kind::recording, target, cairo_create(target), width, height));
}

std::unique_ptr<Surface> Surface::over_page(cairo_t* context, int32_t width, int32_t height, double pixels_per_point)
{
    // Takes references of its own to the target and the context, because the destructor releases
    // both whatever the kind of surface.
    cairo_surface_t* target = cairo_surface_reference(cairo_get_target(context));
    cairo_t* cr = cairo_reference(context);
    cairo_identity_matrix(cr);
    // Coordinates are pixels here too: with 4 pixels per point, one unit is a quarter of a point.
    // The matrix is reset first, so a scale set on the context earlier does not multiply with this
    // one.
    cairo_scale(cr, 1 / pixels_per_point, 1 / pixels_per_point);
    return std::unique_ptr<Surface>(new Surface(Kind::page, target, cr, width, height));
}

// Takes over the references to target and cr that it is given and releases them in the destructor.
Surface::Surface(Kind kind, cairo_surface_t* target, cairo_t* cr, int32_t width, int32_t height)
    : kind_(kind), target_(target), cr_(cr), width_(width), height_(height), clip_{0, 0, width, height}
{
    prepare(cr_);
}

Surface::~Surface()
{
    // Held items are painted through cr_, so they must go out before it is destroyed.
    send_queued();
    if (hatch_) cairo_pattern_destroy(hatch_);
    cairo_destroy(cr_);
    cairo_surface_destroy(target_);
}

// Runs `draw`, which builds and paints its own paths; in inverting paint what it paints becomes a
// two-level mask under which the destination is inverted (the difference from white).
template <class Draw> void Surface::render(const Box& bounds, Draw&& draw)
{
    // Whatever is held was drawn earlier and must lie underneath what is painted now.
    send_queued();
    if (paint_ == Paint::normal) {
        draw();
        return;
    }
    cairo_save(cr_);
    rectangle_path(cr_, bounds);
    cairo_clip(cr_);
    // The group collects coverage only, so a pixel touched by both the fill and the outline counts
    // once. Inverting for each of them directly would flip such a pixel twice and leave it
    // unchanged.
    cairo_push_group_with_content(cr_, CAIRO_CONTENT_ALPHA);
    draw();
    cairo_pattern_t* mask = cairo_pop_group(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
    // The difference from white inverts each colour channel: 0x30 becomes 0xFF - 0x30 = 0xCF.
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_mask(cr_, mask);
    cairo_pattern_destroy(mask);
    cairo_restore(cr_);
}

void Surface::set_source(int32_t rgb)
{
    set_rgb(cr_, rgb);
}

// Any brush that is not solid is taken as the hatch, so callers check for Kind::none first.
void Surface::set_brush_source()
{
    if (brush_.kind == Brush::Kind::solid) {
        set_source(brush_.color);
        return;
    }
    // The hatch pattern is kept between calls and made again only when the brush colour has
    // changed, as the colour is painted into its tile.
    if (!hatch_ || hatch_color_ != brush_.color) {
        if (hatch_) cairo_pattern_destroy(hatch_);
        cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
        cairo_t* t = cairo_create(tile);
        cairo_set_antialias(t, CAIRO_ANTIALIAS_NONE);
        set_rgb(t, brush_.color);
        cairo_rectangle(t, 0, 3, 8, 1);
        cairo_rectangle(t, 3, 0, 1, 8);
        cairo_set_fill_rule(t, CAIRO_FILL_RULE_WINDING);
        cairo_fill(t);
        cairo_destroy(t);
        hatch_ = cairo_pattern_create_for_surface(tile);
        // The pattern holds its own reference to the tile, so this one can go.
        cairo_surface_destroy(tile);
        cairo_pattern_set_extend(hatch_, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(hatch_, CAIRO_FILTER_NEAREST);
        hatch_color_ = brush_.color;
    }
    cairo_set_source(cr_, hatch_);
}

void Surface::set_clip(const Box& box)
{
    // What is held was drawn under the old clip and must be painted before it changes.
    send_queued();
    // clip_ repeats cairo's clip in our own terms: line_to uses it to skip lines out of view, and
    // set_pixel, which writes past cairo, has to obey it by itself. The new box replaces the old
    // clip and is not intersected with it.
    clip_ = normalized(box);
    cairo_reset_clip(cr_);
    rectangle_path(cr_, clip_);
    cairo_clip(cr_);
}

void Surface::reset_clip()
{
    send_queued();
    clip_ = {0, 0, width_, height_};
    cairo_reset_clip(cr_);
}

bool Surface::clip_touches(const Box& box) const
{
    return overlap(normalized(box), clip_);
}

namespace {

void apply_line_style(cairo_t* cr, const Pen& pen, bool round_caps, bool square_corners)
{
    // Width 0 is drawn as one unit, and the dash lengths below grow with the width: a dashed pen 2
    // wide draws 36 units and skips 12, a dotted one draws 6 and skips 6.
    int32_t w = std::max(1, pen.width);
    cairo_set_line_width(cr, w);
    cairo_set_line_join(cr,
                        round_caps           ? CAIRO_LINE_JOIN_ROUND
                            : square_corners ? CAIRO_LINE_JOIN_MITER
                                             : CAIRO_LINE_JOIN_BEVEL);
    cairo_set_line_cap(cr, round_caps ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    if (pen.style == Pen::Style::dash) {
        double dash[2] = {18.0 * w, 6.0 * w};
        cairo_set_dash(cr, dash, 2, 0);
    } else if (pen.style == Pen::Style::dot) {
        double dash[2] = {3.0 * w, 3.0 * w};
        cairo_set_dash(cr, dash, 2, 0);
    } else {
        // The dash stays in the context between strokes, so a solid pen has to clear the one
        // before it.
        cairo_set_dash(cr, nullptr, 0, 0);
    }
}

// The slanted solid lines of one pen held back on a printed page, kept with the page's drawing
// context (see line_to).
struct HeldLines {
    // From and to of each line in drawing order. All of them fit the one pen below, since line_to
    // sends the list before it adds a line of another colour or width.
    std::vector<std::pair<Vertex, Vertex>> lines;
    Pen pen;
};

// cairo tells user data apart by the address of the key, so its content does not matter but there
// must be just this one object.
const cairo_user_data_key_t kHeldLines{};

// Null until line_to has held a first line on this context. Surfaces over the same page context
// find the same list.
HeldLines* held_lines(cairo_t* cr)
{
    return static_cast<HeldLines*>(cairo_get_user_data(cr, &kHeldLines));
}

}  // namespace

void Surface::set_line_style(bool round_caps, bool square_corners)
{
    apply_line_style(cr_, pen_, round_caps, square_corners);
}

// A one-pixel solid line is set pixel by pixel (its last pixel left out); wider or broken lines,
// and slanted lines on printed pages, are stroked between the centres of their end pixels.
void Surface::line_path(Vertex from, Vertex to)
{
    if (pen_.width <= 1 && pen_.style == Pen::Style::solid &&
        (kind_ != Kind::page || from.x == to.x || from.y == to.y)) {
        int32_t dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
        int32_t sx = to.x > from.x ? 1 : -1, sy = to.y > from.y ? 1 : -1;
        if (dy == 0 && dx > 0) {
            // The box starts at the smaller end and leaves out the pixel at `to`. From x 2 to 6 it
            // covers 2 to 5; from 6 to 2 it starts at min(6, 3) = 3 and covers 3 to 6.
            cairo_rectangle(cr_, std::min(from.x, to.x + 1), from.y, dx, 1);
        } else if (dx == 0 && dy > 0) {
            cairo_rectangle(cr_, from.x, std::min(from.y, to.y + 1), 1, dy);
        } else {
            // Bresenham's steps: err decides after each pixel whether to go on in x, in y or in
            // both. From (0, 0) to (3, 1) it sets (0, 0), (1, 0) and (2, 1), then stops on the end
            // pixel without setting it. A line from a point to itself sets nothing.
            int32_t err = dx - dy, x = from.x, y = from.y;
            while (x != to.x || y != to.y) {
                cairo_rectangle(cr_, x, y, 1, 1);
                int32_t e2 = 2 * err;
                if (e2 > -dy) {
                    err -= dy;
                    x += sx;
                }
                if (e2 < dx) {
                    err += dx;
                    y += sy;
                }
            }
        }
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr_);
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
        return;
    }
    set_line_style(pen_.style == Pen::Style::solid && pen_.width > 1);
    cairo_move_to(cr_, from.x + 0.5, from.y + 0.5);
    cairo_line_to(cr_, to.x + 0.5, to.y + 0.5);
    cairo_stroke(cr_);
}

void Surface::line_to(int32_t x, int32_t y)
{
    Vertex from = pos_, to{x, y};
    // The position moves and the line is logged before the tests below, so a line that is out of
    // view or has no pen still sets where the next one starts.
    pos_ = to;
    log(DrawnOp::Kind::line, {from, to}, pen_.color);
    Box bounds = around(from, to, pen_.width);
    if (pen_.style == Pen::Style::none || !overlap(bounds, clip_) || !overlap(bounds, {0, 0, width_, height_}))
        return;  // nothing to see: not even the pixels of a long line are visited
    // True when exactly one coordinate stays the same. A line from a point to itself has both
    // equal and is left to render(), where line_path sets no pixel.
    const bool straight_pixel_line =
        pen_.width <= 1 && pen_.style == Pen::Style::solid && (from.x == to.x) != (from.y == to.y);
    if (queues() && straight_pixel_line && !continues_held_lines(from)) {
        // The pixels line_path sets.
        const int32_t dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
        // Same arithmetic as line_path, so held and direct lines cover the same pixels: (6, 4) to
        // (2, 4) gives dx = 4, left = 3 and the box {3, 4, 7, 5}.
        const int32_t left = std::min(from.x, to.x + 1), top = std::min(from.y, to.y + 1);
        queue_box(dy == 0 ? Box{left, from.y, left + dx, from.y + 1} : Box{from.x, top, from.x + 1, top + dy},
                  pen_.color);
        return;
    }
    if (queues() && pen_.style == Pen::Style::solid &&
        (pen_.width > 1 || (from.x != to.x && from.y != to.y) || straight_pixel_line)) {
        // Slanted lines of one pen drawn one after another (the short steps of a curve) go out
        // as one stroke, stroked as line_path strokes them, as boxes of one colour go out as one
        // fill; a straight step that goes on from where the held lines end goes with them, so
        // that a curve's steps stay one path. Boxes and lines are held together only while they
        // have one colour, which they then cover alike in whichever order they are drawn.
        HeldLines* held = held_lines(cr_);
        if (!held) {
            held = new HeldLines;
            // The context owns the list: cairo calls the deleter when the context is destroyed or
            // the key is given other data, so no Surface frees it.
            cairo_set_user_data(cr_, &kHeldLines, held, [](void* p) { delete static_cast<HeldLines*>(p); });
        }
        // One stroke has one width and one colour, so a change of either sends what is held. After
        // that the pen below can be stored without altering how earlier lines look.
        if (holds_other_color(pen_.color) || (!held->lines.empty() && held->pen.width != pen_.width)) send_queued();
        held->pen = pen_;
        held->lines.push_back({from, to});
        return;
    }
    render(bounds, [&] {
        set_source(pen_.color);
        line_path(from, to);
    });
}

// Looks only at the end of the last held line. A straight step after a gap, or with another pen,
// is therefore queued as a box and not joined to the curve.
bool Surface::continues_held_lines(Vertex from) const
{
    const HeldLines* held = held_lines(cr_);
    if (!held || held->lines.empty() || held->pen.color != pen_.color || held->pen.width != pen_.width) return false;
    const Vertex end = held->lines.back().second;
    return end.x == from.x && end.y == from.y;
}

void Surface::draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    move_to(x1, y1);
    // line_to leaves out the last pixel, so a vertical line is taken one further to include it:
    // (5, 2) to (5, 6) goes to (5, 7) and sets rows 2 to 6. With y1 equal to y2 this sets a single
    // pixel. Other directions keep the shorter end.
    if (x1 == x2)
        line_to(x2, y2 < y1 ? y2 - 1 : y2 + 1);
    else
        line_to(x2, y2);
    // The position ends at the point the caller named, not at the lengthened one.
    move_to(x2, y2);
}

// Strokes all segments as one path, so that corners are joined. Unlike line_to it neither uses nor
// moves the current position.
void Surface::polyline(const Vertex* points, int32_t count)
{
    if (count < 2 || pen_.style == Pen::Style::none) return;
    log(DrawnOp::Kind::curve, points, count, pen_.color);
    render(around(points, count, pen_.width), [&] {
        set_source(pen_.color);
        set_line_style(pen_.width > 1);
        cairo_move_to(cr_, points[0].x + 0.5, points[0].y + 0.5);
        for (int32_t i = 1; i < count; ++i) cairo_line_to(cr_, points[i].x + 0.5, points[i].y + 0.5);
        cairo_stroke(cr_);
    });
}

void Surface::bezier(const Vertex* points, int32_t count)
{
    if (count < 4 || pen_.style == Pen::Style::none) return;
    log(DrawnOp::Kind::curve, points, count, pen_.color);
    // A Bezier curve stays within the hull of its control points, so the box around all points,
    // widened by the pen, takes in the whole stroke.
    render(around(points, count, pen_.width), [&] {
        set_source(pen_.color);
        set_line_style(pen_.width > 1);
        cairo_move_to(cr_, points[0].x + 0.5, points[0].y + 0.5);
        // Each round uses three more points and starts where the last curve ended: 7 points make
        // two curves, and an eighth would be ignored.
        for (int32_t i = 1; i + 2 < count; i += 3)
            cairo_curve_to(cr_, points[i].x + 0.5, points[i].y + 0.5, points[i + 1].x + 0.5, points[i + 1].y + 0.5,
                           points[i + 2].x + 0.5, points[i + 2].y + 0.5);
        cairo_stroke(cr_);
    });
}

void Surface::arc(const Box& box, double start_degrees, double sweep_degrees)
{
    Box b = normalized(box);
    if (empty(b) || pen_.style == Pen::Style::none) return;
    render(grown(b, pen_.width), [&] {
        set_source(pen_.color);
        set_line_style(pen_.width > 1);
        // One is taken off so that the curve runs through the centres of the outermost pixels: a
        // box from 0 to 11 has radius 5 around 5.5 and reaches from 0.5 to 10.5.
        double rx = (b.right - b.left - 1) / 2.0, ry = (b.bottom - b.top - 1) / 2.0;
        cairo_save(cr_);
        cairo_translate(cr_, (b.left + b.right) / 2.0, (b.top + b.bottom) / 2.0);
        // A box one pixel wide has radius 0; the small minimum keeps the matrix invertible.
        cairo_scale(cr_, std::max(rx, 0.01), std::max(ry, 0.01));
        // Counter-clockwise on the screen is decreasing angles with y downwards.
        double from = -start_degrees * kPi / 180, to = -(start_degrees + sweep_degrees) * kPi / 180;
        cairo_new_sub_path(cr_);
        // The angles were negated above, so a positive sweep runs towards smaller ones: start 0
        // and sweep 90 go from 0 to -kPi / 2, from the right side up to the top.
        if (sweep_degrees >= 0)
            cairo_arc_negative(cr_, 0, 0, 1, from, to);
        else
            cairo_arc(cr_, 0, 0, 1, from, to);
        cairo_restore(cr_);
        cairo_stroke(cr_);
    });
}

// Fills the shape over the whole box with the brush, then strokes its outline with the pen
// inside the box, so that a one-pixel outline runs along the box's outermost pixels. A box filled
// with the colour of its solid outline, no thinner than the pen, is only filled: the outline
// would cover pixels the fill has coloured already (and a printed page would hold each such
// box twice).
void Surface::shape(const Box& box, void (*path)(cairo_t*, double, double, double, double, double, double), double rx,
                    double ry)
{
    Box b = normalized(box);
    if (empty(b)) return;
    const int32_t pen_width = std::max(1, pen_.width);
    // Only a plain box qualifies, because its fill covers everything the outline would. When the
    // pen is wider than the box, the stroke can reach past the fill and is still drawn.
    const bool outline_filled = path == box_path && brush_.kind == Brush::Kind::solid &&
        pen_.style == Pen::Style::solid && pen_.color == brush_.color && pen_width <= b.right - b.left &&
        pen_width <= b.bottom - b.top;
    log(path == ellipse_path ? DrawnOp::Kind::ellipse : DrawnOp::Kind::rectangle,
        {{b.left, b.top}, {b.right, b.bottom}}, brush_.kind != Brush::Kind::none ? brush_.color : pen_.color);
    if (outline_filled && queues()) {
        queue_box(b, brush_.color);
        return;
    }
    render(b, [&] {
        if (brush_.kind != Brush::Kind::none) {
            set_brush_source();
            path(cr_, b.left, b.top, b.right, b.bottom, rx, ry);
            cairo_fill(cr_);
        }
        if (pen_.style != Pen::Style::none && !outline_filled) {
            // The path moves in by half the pen so that the stroke ends at the box's edge: a pen 3
            // wide is centred 1.5 inside and covers 0 to 3. Corner radii shrink by the same amount
            // to stay parallel to the filled edge.
            double half = pen_width / 2.0;
            set_source(pen_.color);
            set_line_style(false, true);
            path(cr_, b.left + half, b.top + half, b.right - half, b.bottom - half, std::max(0.0, rx - half),
                 std::max(0.0, ry - half));
            cairo_stroke(cr_);
        }
    });
}

void Surface::rectangle(const Box& box)
{
    shape(box, box_path, 0, 0);
}

void Surface::round_rect(const Box& box, int32_t corner_width, int32_t corner_height)
{
    // The caller gives the full width and height of the corner ellipse; the path wants radii.
    shape(box, round_box_path, corner_width / 2.0, corner_height / 2.0);
}

void Surface::ellipse(const Box& box)
{
    shape(box, ellipse_path, 0, 0);
}

void Surface::polygon(const Vertex* points, int32_t count)
{
    if (count < 2) return;
    closed_shape(points, count, false);
}

void Surface::curved_polygon(const Vertex* points, int32_t count)
{
    // Four points are the least that make one curve: the start, two control points and the end.
    if (count < 4) return;
    closed_shape(points, count, true);
}

void Surface::closed_shape(const Vertex* points, int32_t count, bool curved)
{
    log(DrawnOp::Kind::polygon, points, count, brush_.kind != Brush::Kind::none ? brush_.color : pen_.color);
    const ShapePaint paint{brush_.kind != Brush::Kind::none, pen_.style != Pen::Style::none, std::max(1, pen_.width)};
    // A shape can be held only if a single colour paints all of it: a solid brush, a solid pen,
    // and the same colour in both when both are used. A hatch is painted at once.
    const bool one_colour = (!paint.filled || brush_.kind == Brush::Kind::solid) &&
        (!paint.outlined || pen_.style == Pen::Style::solid) &&
        (!paint.filled || !paint.outlined || brush_.color == pen_.color);
    if (queues() && one_colour) {
        hold_shape(points, count, curved, paint, paint.filled ? brush_.color : pen_.color);
        return;
    }
    render(around(points, count, pen_.width), [&] {
        // The outline is painted after the fill and lies over it; each needs the path built again,
        // because cairo_fill uses it up.
        if (paint.filled) {
            set_brush_source();
            shape_path(cr_, points, count, curved);
            cairo_fill(cr_);
        }
        if (paint.outlined) {
            set_source(pen_.color);
            set_line_style(pen_.width > 1);
            shape_path(cr_, points, count, curved);
            cairo_stroke(cr_);
        }
    });
}

void Surface::fill(const Box& box, int32_t rgb)
{
    // In inverting paint the colour has no meaning and the box is inverted instead.
    if (paint_ == Paint::invert) {
        invert(box);
        return;
    }
    Box b = normalized(box);
    log(DrawnOp::Kind::fill, {{b.left, b.top}, {b.right, b.bottom}}, rgb);
    if (queues()) {
        queue_box(b, rgb);
        return;
    }
    set_source(rgb);
    rectangle_path(cr_, b);
    cairo_fill(cr_);
}

void Surface::invert(const Box& box)
{
    Box b = normalized(box);
    log(DrawnOp::Kind::invert, {{b.left, b.top}, {b.right, b.bottom}}, 0xFFFFFF);
    send_queued();
    cairo_save(cr_);
    // Works directly on the target without a group, as a single rectangle cannot cover a pixel
    // twice. On opaque pixels a second call brings the first state back: 0x30, 0xCF, 0x30.
    cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(cr_, 1, 1, 1);
    rectangle_path(cr_, b);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

Surface::PlacedText Surface::place_text(const Font& font, int32_t x, int32_t y, const std::string& text,
                                        TextAlign align)
{
    PlacedText placed;
    placed.width = font.string_width(text);
    const int a = static_cast<int>(align);
    // The alignment's number holds two choices, so the order of the TextAlign values matters here:
    // the remainder by 3 picks left, centre or right, the quotient picks baseline, top or bottom.
    // Value 4 is 1 and 1: centred on x, with the baseline at y plus the ascent.
    placed.left = a % 3 == 0 ? x : a % 3 == 1 ? x - placed.width / 2 : x - placed.width;
    placed.baseline = a / 3 == 0 ? y : a / 3 == 1 ? y + font.ascent() : y - font.descent();
    int32_t pen = placed.left;
    for (char ch : text) {
        // The cast keeps bytes above 127 from becoming negative numbers.
        const FontGlyph& g = font.glyph(static_cast<unsigned char>(ch));
        // Glyphs are gathered by font face, since cairo shows glyphs of one scaled font at a time.
        // A character that is not drawn still moves the pen by its advance.
        if (g.drawn) placed.runs[g.face].push_back({g.index, pen + g.dx, placed.baseline + g.dy});
        pen += g.advance;
    }
    return placed;
}

Box Surface::ink_bounds(const Font& font, const PlacedText& placed, bool smooth)
{
    const int32_t left = placed.left, baseline = placed.baseline;
    // Begins with the box from ascent to descent and only ever widens it, so ink that leans over
    // the advance width or rises above the ascent is taken in too.
    Box bounds{left, baseline - font.ascent(), left + placed.width, baseline + font.descent() + 1};
    for (int f = 0; f < font.face_count(); ++f) {
        if (placed.runs[f].empty()) continue;
        cairo_text_extents_t e;
        cairo_scaled_font_glyph_extents(font.scaled(f, smooth), placed.runs[f].data(),
                                        static_cast<int>(placed.runs[f].size()), &e);
        // Extents are fractions of a pixel: they are rounded outwards and given one more pixel, so
        // that no edge of the ink is cut off.
        bounds.left = std::min(bounds.left, static_cast<int32_t>(std::floor(e.x_bearing)) + left - 1);
        bounds.top = std::min(bounds.top, static_cast<int32_t>(std::floor(e.y_bearing)) + baseline - 1);
        bounds.right = std::max(bounds.right, left + static_cast<int32_t>(std::ceil(e.x_bearing + e.width)) + 1);
        bounds.bottom = std::max(bounds.bottom, baseline + static_cast<int32_t>(std::ceil(e.y_bearing + e.height)) + 1);
    }
    return bounds;
}

Box Surface::text_reach(int32_t x, int32_t y, const std::string& text, TextAlign align) const
{
    // This method is const, so a missing font is replaced by the default for this call only, while
    // draw_text keeps the one it creates.
    const std::shared_ptr<const Font> font = font_ ? font_ : Font::create(FontSpec{});
    const bool smooth = paint_ == Paint::normal && !crisp_glyphs_;
    return ink_bounds(*font, place_text(*font, x, y, text, align), smooth);
}

int32_t Surface::draw_text(int32_t x, int32_t y, const std::string& text, TextAlign align)
{
    if (!font_) font_ = Font::create(FontSpec{});
    const Font& font = *font_;
    const PlacedText placed = place_text(font, x, y, text, align);
    const int32_t width = placed.width, left = placed.left, baseline = placed.baseline;
    const auto& runs = placed.runs;
    if (log_) {
        log(DrawnOp::Kind::text, {{left, baseline}}, text_color_);
        // log() has just added the entry, so back() is this text.
        log_->back().text = text;
        log_->back().font = font.spec().name;
        log_->back().font_size = font.spec().size;
    }

    bool smooth = paint_ == Paint::normal && !crisp_glyphs_;
    // Only an inverting paint needs the ink's reach: it inverts within it.
    const Box bounds = smooth ? Box{left, baseline - font.ascent(), left + width, baseline + font.descent() + 1}
                              : ink_bounds(font, placed, false);
    const int style = font.spec().style;
    // Underlines and strike-outs are rectangles painted together with their glyphs, which the held
    // runs have no place for, so such text goes through render().
    if (queues() && !(style & (kFontUnderline | kFontStrikeOut))) {
        if (holds_other_color(text_color_)) send_queued();
        held_glyph_color_ = text_color_;
        for (int f = 0; f < font.face_count(); ++f)
            if (!runs[f].empty()) hold_glyphs(font.scaled(f, smooth), runs[f]);
        return width;
    }
    render(bounds, [&] {
        set_source(text_color_);
        for (int f = 0; f < font.face_count(); ++f) {
            if (runs[f].empty()) continue;
            cairo_set_scaled_font(cr_, font.scaled(f, smooth));
            cairo_show_glyphs(cr_, runs[f].data(), static_cast<int>(runs[f].size()));
        }
        double thick = font.line_thickness();
        if (style & kFontUnderline) cairo_rectangle(cr_, left, baseline + font.underline_offset(), width, thick);
        if (style & kFontStrikeOut) cairo_rectangle(cr_, left, baseline + font.strike_offset(), width, thick);
        cairo_fill(cr_);
    });
    return width;
}

int32_t Surface::draw_text_in(const Box& box, int32_t x, int32_t y, const std::string& cp1252, TextAlign align)
{
    // Earlier items are sent before the clip is narrowed, or the box would cut them as well.
    // cairo_clip intersects with the clip in force, and clip_ is left as it was.
    send_queued();
    cairo_save(cr_);
    rectangle_path(cr_, normalized(box));
    cairo_clip(cr_);
    int32_t width = draw_text(x, y, cp1252, align);
    send_queued();  // the held glyphs inside the box
    cairo_restore(cr_);
    return width;
}

void Surface::draw_pixels(int32_t x, int32_t y, const int32_t* rgb, int32_t width, int32_t height)
{
    if (!rgb || width <= 0 || height <= 0) return;
    send_queued();
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS) {
        // cairo asks for a flush before its memory is written directly, and for mark_dirty
        // afterwards, so that it does not go on using cached contents.
        cairo_surface_flush(picture);
        unsigned char* data = cairo_image_surface_get_data(picture);
        int stride = cairo_image_surface_get_stride(picture);
        for (int32_t row = 0; row < height; ++row) {
            // Rows of the image are stride bytes apart, which may be more than the pixels need,
            // while the caller's rows follow one another without gaps.
            uint32_t* out = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(row) * stride);
            for (int32_t col = 0; col < width; ++col) out[col] = to_native(rgb[row * width + col]);
        }
        cairo_surface_mark_dirty(picture);
        cairo_save(cr_);
        cairo_set_source_surface(cr_, picture, x, y);
        // Where the context is scaled, as on a page, nearest keeps the picture's pixels as plain
        // squares without blending them.
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
        cairo_rectangle(cr_, x, y, width, height);
        cairo_fill(cr_);
        cairo_restore(cr_);
    }
    cairo_surface_destroy(picture);
}

uint32_t* Surface::pixel_address(int32_t x, int32_t y) const
{
    // Null for a surface without pixel memory and for points outside it; pixel() and set_pixel()
    // both rely on this as their range check.
    if (!has_pixels() || x < 0 || y < 0 || x >= width_ || y >= height_) return nullptr;
    unsigned char* data = cairo_image_surface_get_data(target_);
    int stride = cairo_image_surface_get_stride(target_);
    return reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride) + x;
}

int32_t Surface::pixel(int32_t x, int32_t y) const
{
    uint32_t* p = pixel_address(x, y);
    // -1 cannot be mistaken for a colour, as from_native gives no negative values.
    if (!p) return -1;
    cairo_surface_flush(target_);
    return from_native(*p);
}

void Surface::set_pixel(int32_t x, int32_t y, int32_t rgb)
{
    uint32_t* p = pixel_address(x, y);
    // The write below goes straight to memory, where cairo's clip has no effect, so the clip is
    // tested here.
    if (!p || x < clip_.left || x >= clip_.right || y < clip_.top || y >= clip_.bottom) return;
    cairo_surface_flush(target_);
    *p = to_native(rgb);
    cairo_surface_mark_dirty_rectangle(target_, x, y, 1, 1);
}

std::unique_ptr<Surface> Surface::snapshot(const Box& area) const
{
    // Expects left before right and top before bottom: create_image refuses a size of zero or
    // less, and the result is then null.
    std::unique_ptr<Surface> copy = create_image(area.right - area.left, area.bottom - area.top);
    if (copy) copy->copy(*this, area, 0, 0);
    return copy;
}

void Surface::copy(const Surface& source, const Box& from, int32_t x, int32_t y, CopyMode mode)
{
    Box area = normalized(from);
    if (empty(area) || source.kind_ == Kind::page) return;
    const Surface* src = &source;
    std::unique_ptr<Surface> taken;
    if (src == this) {  // a surface cannot be its own source: copy through a snapshot
        taken = snapshot(area);
        if (!taken) return;
        src = taken.get();
        area = {0, 0, area.right - area.left, area.bottom - area.top};
    }
    send_queued();
    cairo_surface_flush(src->target_);
    cairo_save(cr_);
    // Pixels replace what was there, but a recording is laid over it, so that its undrawn parts
    // leave the destination as it was.
    cairo_set_operator(cr_, src->kind_ == Kind::recording ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
    // The source is shifted so that area.left lands on x: with area.left 10 and x 3 its origin
    // lies at -7.
    cairo_set_source_surface(cr_, src->target_, x - area.left, y - area.top);
    cairo_rectangle(cr_, x, y, area.right - area.left, area.bottom - area.top);
    cairo_fill(cr_);
    cairo_restore(cr_);
    if (mode == CopyMode::inverted) invert({x, y, x + area.right - area.left, y + area.bottom - area.top});
}

bool Surface::write_png(const std::string& path) const
{
    if (has_pixels()) {
        flush();
        return cairo_surface_write_to_png(target_, path.c_str()) == CAIRO_STATUS_SUCCESS;
    }
    if (kind_ == Kind::page) return false;  // a printed page has no pixels to read back
    // A recording is first played onto a white image. That image has pixels, so the second call
    // ends in the first branch.
    std::unique_ptr<Surface> picture = snapshot({0, 0, width_, height_});
    return picture && picture->write_png(path);
}

void Surface::log(DrawnOp::Kind kind, std::initializer_list<Vertex> points, int32_t color)
{
    if (log_) log(kind, points.begin(), (int32_t)points.size(), color);
}

void Surface::log(DrawnOp::Kind kind, const Vertex* points, int32_t count, int32_t color)
{
    if (!log_) return;
    DrawnOp op;
    op.kind = kind;
    // The points are copied, so the caller's array need not outlive the call.
    op.points.assign(points, points + count);
    op.color = color;
    op.inverted = paint_ == Paint::invert;
    log_->push_back(std::move(op));
}

void Surface::flush() const
{
    // Held items are not on the target yet, so they are painted before cairo is told to finish its
    // own pending work.
    send_queued();
    cairo_surface_flush(target_);
}

// Asks all four kinds of held items. Each method that holds something calls this first and sends
// on true, which is what keeps everything held in one colour. Empty lists do not count, whatever
// colour they had last.
bool Surface::holds_other_color(int32_t rgb) const
{
    const HeldLines* held = held_lines(cr_);
    return (held && !held->lines.empty() && held->pen.color != rgb) || (!queued_.empty() && queued_color_ != rgb) ||
        (!held_glyphs_.empty() && held_glyph_color_ != rgb) || (!held_shapes_.empty() && held_shape_color_ != rgb);
}

void Surface::hold_shape(const Vertex* points, int32_t count, bool curved, const ShapePaint& paint, int32_t rgb)
{
    if (holds_other_color(rgb)) send_queued();
    held_shape_color_ = rgb;
    // A curve stays inside its control points; the outline reaches half its pen further.
    HeldShape shape{{points, points + count}, curved, false, paint, around(points, count, paint.pen_width)};
    if (!curved) {
        // Convex shapes are all stored going the same way round. Under the non-zero rule
        // overlapping ones then add up, 1 + 1 = 2, and stay filled; opposite ways would cancel to
        // 0 and leave a hole.
        const int turn = convex_turn(points, count);
        shape.convex = turn != 0;
        if (turn < 0) std::reverse(shape.points.begin(), shape.points.end());
    }
    held_shapes_.push_back(std::move(shape));
}

// Returns 1 or -1 for a convex outline, by the way it goes round, and 0 for any other, including
// fewer than three points or points all on one line.
int convex_turn(const Vertex* points, int32_t count)
{
    if (count < 3) return 0;
    int turn = 0, x_turns = 0, last_dx = 0;
    for (int32_t i = 0; i < count; ++i) {
        const Vertex& a = points[i];
        const Vertex& b = points[(i + 1) % count];
        const Vertex& c = points[(i + 2) % count];
        // The cross product's sign tells which way the path bends at b: (0, 0), (4, 0), (4, 4)
        // gives 4 * 4 - 0 * 0 = 16, a turn of 1. The products are taken in 64 bits, as those of
        // large coordinates would overflow 32.
        const int64_t cross = (int64_t)(b.x - a.x) * (c.y - b.y) - (int64_t)(b.y - a.y) * (c.x - b.x);
        const int sign = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        // Repeated points and points along a straight side give 0 and do not count as a bend.
        if (sign != 0) {
            if (turn != 0 && sign != turn) return 0;
            turn = sign;
        }
        // Going round once, the path turns back across the page twice at most.
        const int dx = b.x > a.x ? 1 : b.x < a.x ? -1 : 0;
        if (dx != 0) {
            if (last_dx != 0 && dx != last_dx) ++x_turns;
            last_dx = dx;
        }
    }
    const Vertex& first = points[0];
    const Vertex& second = points[1 % count];
    const int first_dx = second.x > first.x ? 1 : second.x < first.x ? -1 : 0;
    // The loop compares each edge with the one before it; this adds the step from the last edge
    // back to the first. A five-pointed star bends the same way at every point but goes round
    // twice, and its turns in x exceed two, so it is not taken as convex.
    if (first_dx != 0 && last_dx != 0 && first_dx != last_dx) ++x_turns;
    return x_turns <= 2 ? turn : 0;
}

std::vector<ShapePath> shape_paths(const std::vector<HeldShape>& shapes)
{
    std::vector<ShapePath> paths;
    for (size_t k = 0; k < shapes.size(); ++k) {
        const HeldShape& shape = shapes[k];
        // Shapes may share a path only with the same paint. A non-zero path takes any convex
        // shape, even an overlapping one. An even-odd path takes a shape whose bounds meet none of
        // its members', because a doubly covered area would come out empty.
        auto takes = [&](const ShapePath& path) {
            if (!(shapes[path.shapes.front()].paint == shape.paint)) return false;
            if (path.non_zero) return shape.convex;
            return std::none_of(path.shapes.begin(), path.shapes.end(),
                                [&](size_t other) { return overlap(shapes[other].bounds, shape.bounds); });
        };
        auto path = std::find_if(paths.begin(), paths.end(), takes);
        // The first shape decides the fill rule of a new path. Paths are tried in the order they
        // were made, so a shape joins the earliest one that takes it.
        if (path == paths.end()) path = paths.insert(paths.end(), {shape.convex, {}});
        path->shapes.push_back(k);
    }
    return paths;
}

void Surface::hold_glyphs(cairo_scaled_font_t* font, const std::vector<cairo_glyph_t>& glyphs)
{
    auto run = std::find_if(held_glyphs_.begin(), held_glyphs_.end(),
                            [&](const HeldGlyphs& held) { return held.font == font; });
    // The run keeps a reference to its font until send_queued has shown the glyphs and released
    // it, so the font may be dropped elsewhere in the meantime.
    if (run == held_glyphs_.end()) run = held_glyphs_.insert(run, {cairo_scaled_font_reference(font), {}});
    run->glyphs.insert(run->glyphs.end(), glyphs.begin(), glyphs.end());
}

// Removes glyphs that repeat the same index at exactly the same place and keeps the first of each
// in the original order. For A at 10, B at 20 and A at 10 on one line, the sorted order is 0, 2,
// 1, so number 2 is marked and A, B remain.
void drawn_once(std::vector<cairo_glyph_t>& glyphs)
{
    auto key = [&](size_t i) { return std::make_tuple(glyphs[i].y, glyphs[i].x, glyphs[i].index); };
    std::vector<size_t> order(glyphs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Stable, so among equal glyphs the one drawn first comes first and is the one that stays.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
    std::vector<bool> again(glyphs.size(), false);
    for (size_t k = 1; k < order.size(); ++k) again[order[k]] = key(order[k]) == key(order[k - 1]);
    size_t kept = 0;
    for (size_t i = 0; i < glyphs.size(); ++i)
        if (!again[i]) glyphs[kept++] = glyphs[i];
    glyphs.resize(kept);
}

namespace {

// A box at most this thick is sent as a stroke (see send_queued).
const int32_t kThinBox = 8;

// The stroke that draws a thin box: whether it runs down the page, and its width.
std::pair<bool, int32_t> thin_box_stroke(const Box& b)
{
    // A square counts as running across. A box 2 wide and 40 high gives {true, 2}, a stroke down
    // the page 2 wide.
    const bool down = b.right - b.left < b.bottom - b.top;
    return {down, down ? b.right - b.left : b.bottom - b.top};
}

}  // namespace

void Surface::queue_box(const Box& box, int32_t rgb)
{
    // Empty boxes end here, so the boxes sent later all have a width and height to stroke or fill.
    if (empty(box)) return;
    if (holds_other_color(rgb)) send_queued();
    queued_color_ = rgb;
    queued_.push_back(box);
}

std::vector<Box> joined_rows(std::vector<Box> boxes)
{
    auto key = [](const Box& b) { return std::make_tuple(b.top, b.bottom, b.left, b.right); };
    // Sorting by top and bottom first puts boxes of the same row next to each other, from left to
    // right, so one pass that looks only at the last result is enough.
    std::sort(boxes.begin(), boxes.end(), [&](const Box& a, const Box& b) { return key(a) < key(b); });
    std::vector<Box> joined;
    for (const Box& b : boxes) {
        if (!joined.empty()) {
            Box& last = joined.back();
            if (last.top == b.top && last.bottom == b.bottom && b.left <= last.right) {
                // Boxes that overlap or just touch become one: 0 to 10 and 10 to 14 give 0 to 14.
                // The larger right edge is kept because the next box may lie inside: 0 to 20 and 3
                // to 8 stay 0 to 20.
                last.right = std::max(last.right, b.right);
                continue;
            }
        }
        joined.push_back(b);
    }
    return joined;
}

// One path of every held box, filled by the non-zero rule: overlapping boxes stay filled; then
// one path of every held line, a line that starts where the one before it ended continuing it.
void Surface::send_queued() const
{
    if (!queued_.empty()) {
        set_rgb(cr_, queued_color_);
        // Thin boxes (staff lines, stems, bar lines) go out as strokes of their thickness, one
        // per thickness and direction, which a reader's rasteriser keeps solid however small
        // the page is shown; the others as one fill.
        const std::vector<Box> boxes = joined_rows(std::move(queued_));
        std::vector<const Box*> thin;
        bool thick = false;
        for (const Box& b : boxes) {
            if (std::min(b.right - b.left, b.bottom - b.top) <= kThinBox) {
                thin.push_back(&b);
            } else {
                rectangle_path(cr_, b);
                thick = true;
            }
        }
        if (thick) {
            // Boxes of different rows may still overlap, and even-odd would open holes there.
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
            cairo_fill(cr_);
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
        }
        // Brings strokes of equal direction and width together, so that each group can be stroked
        // as soon as the next box differs.
        std::sort(thin.begin(), thin.end(),
                  [](const Box* a, const Box* b) { return thin_box_stroke(*a) < thin_box_stroke(*b); });
        // Butt caps end the stroke exactly at the box's ends, and a dash left over from an earlier
        // pen would break it up.
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
        cairo_set_dash(cr_, nullptr, 0, 0);
        for (size_t i = 0; i < thin.size(); ++i) {
            const Box& b = *thin[i];
            const std::pair<bool, int32_t> stroke = thin_box_stroke(b);
            // The stroke runs along the middle of the box: one from x 10 to 13 is drawn at 11.5
            // with width 3 and covers 10 to 13 again.
            if (stroke.first)
                cairo_move_to(cr_, (b.left + b.right) / 2.0, b.top),
                    cairo_line_to(cr_, (b.left + b.right) / 2.0, b.bottom);
            else
                cairo_move_to(cr_, b.left, (b.top + b.bottom) / 2.0),
                    cairo_line_to(cr_, b.right, (b.top + b.bottom) / 2.0);
            if (i + 1 == thin.size() || thin_box_stroke(*thin[i + 1]) != stroke) {
                cairo_set_line_width(cr_, stroke.second);
                cairo_stroke(cr_);
            }
        }
        // The vector was moved from above, which leaves its content unspecified; clearing makes it
        // truly empty for the next box.
        queued_.clear();
    }
    if (!held_glyphs_.empty()) {
        set_rgb(cr_, held_glyph_color_);
        for (HeldGlyphs& run : held_glyphs_) {
            drawn_once(run.glyphs);
            cairo_set_scaled_font(cr_, run.font);
            cairo_show_glyphs(cr_, run.glyphs.data(), static_cast<int>(run.glyphs.size()));
            cairo_scaled_font_destroy(run.font);
        }
        held_glyphs_.clear();
    }
    send_held_shapes();
    HeldLines* held = held_lines(cr_);
    if (held && !held->lines.empty()) {
        set_rgb(cr_, held->pen.color);
        apply_line_style(cr_, held->pen, held->pen.width > 1, false);
        const Vertex* end = nullptr;
        for (const auto& line : held->lines) {
            // A new piece starts only where a line does not begin at the end of the one before it.
            // Lines that do continue are joined at the corner rather than capped.
            if (!end || end->x != line.first.x || end->y != line.first.y)
                cairo_move_to(cr_, line.first.x + 0.5, line.first.y + 0.5);
            cairo_line_to(cr_, line.second.x + 0.5, line.second.y + 0.5);
            end = &line.second;
        }
        cairo_stroke(cr_);
        // Only the lines go; the HeldLines object stays with the context for the next ones.
        held->lines.clear();
    }
}

// The held shapes, as few paths as can be, each filled alternately and then outlined as
// closed_shape paints a shape on its own.
void Surface::send_held_shapes() const
{
    if (held_shapes_.empty()) return;
    set_rgb(cr_, held_shape_color_);
    for (const ShapePath& group : shape_paths(held_shapes_)) {
        // shape_paths groups shapes of equal paint only, so the first one speaks for the whole
        // group.
        const ShapePaint& paint = held_shapes_[group.shapes.front()].paint;
        // Built by a function because it is needed twice: filling uses the path up before the
        // outline is stroked.
        auto path = [&] {
            for (size_t i : group.shapes) {
                const HeldShape& s = held_shapes_[i];
                shape_path(cr_, s.points.data(), (int32_t)s.points.size(), s.curved);
            }
        };
        if (paint.filled) {
            path();
            // Groups of convex shapes may overlap and need the winding rule, for which hold_shape
            // turned them all the same way.
            if (group.non_zero) cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
            cairo_fill(cr_);
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
        }
        if (paint.outlined) {
            apply_line_style(cr_, {held_shape_color_, paint.pen_width, Pen::Style::solid}, paint.pen_width > 1, false);
            path();
            cairo_stroke(cr_);
        }
    }
    held_shapes_.clear();
}

}  // namespace platform
