/*
 * Stores curves, reads and writes them as text, and draws the arc given by their first three
 * points. draw_courbe takes the geometry from curve_frame, then either fills the outline from
 * curve_band_outline on a page or draws line segments weighted by ta, tb and tc. Those tables are
 * shared by all curves and hold the weights for tot_tab_courbe steps, so draw_courbe rebuilds them
 * only when it needs another step count.
 */
#include "framework/Courbe.h"

#include "framework/CUserPanel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

float facteur_courbure = 0.3f;
short epaisseur_courbe = 1;
float* ta = nullptr;
float* tb = nullptr;
float* tc = nullptr;
short tot_tab_courbe = 0;

namespace {

size_t courbe_size(short n)
{
    // Slot 0 is allocated though unused, so three points take four slots.
    return offsetof(Courbe, p) + sizeof(Vect_point) * (static_cast<size_t>(n) + 1);
}

}  // namespace

Courbe* create_courbe(short n)
{
    if (n < 0) n = 0;
    // The zeroed memory is what puts new points at (0, 0); read_texte_courbe relies on it for the
    // points it does not reach.
    Courbe* c = static_cast<Courbe*>(std::calloc(1, courbe_size(n)));
    if (c) c->tot = n;
    return c;
}

Courbe* dupliquer_courbe(Courbe* c)
{
    if (!c) return nullptr;
    Courbe* copy = create_courbe(c->tot);
    if (copy) std::memcpy(copy->p, c->p, sizeof(Vect_point) * (static_cast<size_t>(c->tot) + 1));
    return copy;
}

void delete_courbe(Courbe* c)
{
    std::free(c);
}

short write_texte_courbe(FILE* f, Courbe* c)
{
    std::fprintf(f, "courbe(%hd", c->tot);
    for (short i = 1; i <= c->tot; i++) std::fprintf(f, ",%hd,%hd", c->p[i].x, c->p[i].y);
    std::fputs(")\r", f);
    return 0;
}

Courbe* read_texte_courbe(FILE* f)
{
    short n = 0;
    if (std::fscanf(f, "courbe(%hd", &n) != 1 || n < 0) n = 0;
    Courbe* c = create_courbe(n);
    if (!c) return nullptr;
    bool reading = true;
    for (short i = 1; i <= n && reading; i++) {
        short x = 0, y = 0;
        if (std::fscanf(f, ",%hd,%hd", &x, &y) != 2) reading = false;
        c->p[i].x = x, c->p[i].y = y;
        // A half-read pair is dropped whole: courbe(2,1,2,3) leaves point 2 at (0, 0), not at (3,
        // 0).
        if (!reading) c->p[i].x = c->p[i].y = 0;
    }
    // The carriage return in the format matches any run of white space, even none, so a newline
    // after the parenthesis is consumed as well.
    std::fscanf(f, ")\r");
    return c;
}

void calculer_courbe_precise(short n)
{
    delete[] ta;
    delete[] tb;
    delete[] tc;
    ta = new float[n + 1];
    tb = new float[n + 1];
    tc = new float[n + 1];
    tot_tab_courbe = n;
    // n must be at least 1. For n = 2 the middle step has t = 0.5 and weights 0.25, 0.5 and 0.25.
    const float step = 1.0f / n;
    for (short i = 0; i <= n; i++) {
        const float t = i * step;
        ta[i] = (1 - t) * (1 - t);
        tb[i] = t * 2 * (1 - t);
        tc[i] = t * t;
    }
}

namespace {

// A quadratic half from (ex, ey) to (tx, ty) pulled by (cx, cy), as the three points after its
// start of the cubic curve that traces it, appended to `out`.
void append_quadratic_as_cubic(std::vector<int32_t>& out, int32_t ex, int32_t ey, int32_t cx, int32_t cy, int32_t tx,
                               int32_t ty)
{
    // A cubic traces a quadratic when its control points lie two thirds of the way from each end
    // to the quadratic's one: from 0 towards 30 gives 20.
    auto third = [](int32_t from, int32_t to) {
        return static_cast<int32_t>(std::lround(from + (to - from) * 2.0 / 3));
    };
    out.insert(out.end(), {third(ex, cx), third(ey, cy), third(tx, cx), third(ty, cy), tx, ty});
}

// The same half run backwards, from its apex to its end.
void append_quadratic_backwards(std::vector<int32_t>& out, int32_t ex, int32_t ey, int32_t cx, int32_t cy, int32_t tx,
                                int32_t ty)
{
    append_quadratic_as_cubic(out, tx, ty, cx, cy, ex, ey);
}

void append_straight(std::vector<int32_t>& out, int32_t fx, int32_t fy, int32_t tx, int32_t ty)
{
    // Control points placed on the two ends make the cubic a straight line, so the outline keeps
    // three points per segment.
    out.insert(out.end(), {fx, fy, tx, ty, tx, ty});
}

}  // namespace

CurveFrame curve_frame(const Courbe& c, short x, short y)
{
    CurveFrame f;
    f.ax = c.p[1].x + x, f.ay = c.p[1].y + y;
    f.mx = c.p[2].x + x, f.my = c.p[2].y + y;
    f.bx = c.p[3].x + x, f.by = c.p[3].y + y;
    f.outwards = f.my > (f.ay + f.by) / 2 ? 1 : -1;
    // A chord 100 wide gives kx = 30 at the default factor of 0.3.
    f.kx = static_cast<int32_t>((f.bx - f.ax) * facteur_courbure);
    f.ky = static_cast<int32_t>((f.by - f.ay) * facteur_courbure);
    return f;
}

std::vector<int32_t> curve_band_outline(const CurveFrame& f, short passes)
{
    const int32_t first = f.my, last = f.my + (std::max<short>(passes, 1) - 1) * f.outwards;
    // One start point and six segments of three points make 19 points; each segment starts where
    // the previous one ended, so their order matters.
    std::vector<int32_t> out{f.ax, f.ay};
    append_quadratic_as_cubic(out, f.ax, f.ay, f.mx - f.kx, first - f.ky, f.mx + 1, first);
    append_straight(out, f.mx + 1, first, f.mx, first);
    append_quadratic_backwards(out, f.bx, f.by, f.mx + f.kx, first + f.ky, f.mx, first);
    append_quadratic_as_cubic(out, f.bx, f.by, f.mx + f.kx, last + f.ky, f.mx, last);
    append_straight(out, f.mx, last, f.mx + 1, last);
    append_quadratic_backwards(out, f.ax, f.ay, f.mx - f.kx, last - f.ky, f.mx + 1, last);
    return out;
}

void draw_courbe(CUserPanel* panel, Courbe* c, short x, short y, short mode)
{
    if (!c || c->tot < 3) return;
    const CurveFrame f = curve_frame(*c, x, y);
    panel->set_color(0);
    platform::Surface* surface = panel->get_dc();
    if (surface && surface->kind() == platform::Surface::Kind::page && mode == 0) {
        // On paper the passes make one band: it goes out as one curved shape instead of a
        // polyline per pass.
        const std::vector<int32_t> outline = curve_band_outline(f, epaisseur_courbe);
        panel->fill_curved_poly(static_cast<short>(outline.size() / 2), outline.data(), mode);
        return;
    }
    const int32_t ax = f.ax, ay = f.ay, bx = f.bx, by = f.by, kx = f.kx, ky = f.ky;
    int32_t mx = f.mx, my = f.my;
    const int32_t d =
        static_cast<int32_t>(std::sqrt(static_cast<double>((by - ay) * (by - ay) + (bx - ax) * (bx - ax))));
    // One step per three pixels of chord: 100 pixels give 33 steps. The cap keeps the count within
    // a short, and the minimum of 1 avoids a division by zero in calculer_courbe_precise.
    short n = static_cast<short>(d / 3 > 32000 ? 32000 : d / 3);
    if (n < 1) n = 1;
    if (n != tot_tab_courbe) calculer_courbe_precise(n);
    // One half: from the end (ex, ey) towards the apex point (tx, ty), pulled by (cx, cy).
    auto half = [&](int32_t ex, int32_t ey, int32_t cx, int32_t cy, int32_t tx, int32_t ty) {
        short px = static_cast<short>(ex), py = static_cast<short>(ey);
        for (short i = 1; i <= n; i++) {
            const short qx = static_cast<short>(ex * ta[i] + cx * tb[i] + tx * tc[i]);
            const short qy = static_cast<short>(ey * ta[i] + cy * tb[i] + ty * tc[i]);
            panel->draw_line(px, py, qx, qy, mode);
            px = qx, py = qy;
        }
    };
    for (short pass = 1; pass <= epaisseur_courbe; pass++) {
        half(ax, ay, mx - kx, my - ky, mx + 1, my);
        half(bx, by, mx + kx, my + ky, mx, my);
        // Only the apex moves, so the passes share both ends and spread furthest apart at the
        // apex.
        my += f.outwards;
    }
}
