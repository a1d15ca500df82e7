#pragma once
// Curves: a short list of points from which a smooth arc is drawn, point 1 being one end,
// point 2 the apex and point 3 the other end. The arc is two quadratic halves meeting at the
// apex with a tangent parallel to the chord; it is drawn `epaisseur_courbe` times, the apex
// moving one pixel outwards each time. On a printed page the band those passes cover is drawn
// as one filled shape of curves instead.
//
// Text form: "courbe(tot" then ",x,y" per point and ")" with a carriage return.

#include "framework/Vector.h"

#include <cstdint>
#include <cstdio>
#include <vector>

class CUserPanel;

// `tot` points numbered from 1 (slot 0 unused), in one allocation made by create_courbe.
struct Courbe {
    short tot;
    Vect_point p[];
};

extern float facteur_courbure;  // the apex tangent's length relative to the chord
extern short epaisseur_courbe;  // passes, that is the arc's thickness in pixels
// The quadratic weights of tot_tab_courbe + 1 steps from 0 to 1 (tot_tab_courbe 0: none yet).
extern float* ta;
extern float* tb;
extern float* tc;
extern short tot_tab_courbe;

// A curve of n points at (0, 0) (no points for n below 0); freed with delete_courbe.
Courbe* create_courbe(short n);
Courbe* dupliquer_courbe(Courbe* c);
void delete_courbe(Courbe* c);
short write_texte_courbe(FILE* f, Courbe* c);
// Reads one curve; a count that does not read, or is negative, gives no points, and values
// that do not read leave their points at (0, 0). Null only when memory runs out.
Courbe* read_texte_courbe(FILE* f);
void calculer_courbe_precise(short n);
// The arc's ends, apex and apex tangent (half of it each way) in drawing coordinates, and the
// way the apex moves pass after pass (1 down, -1 up).
struct CurveFrame {
    int32_t ax = 0, ay = 0, mx = 0, my = 0, bx = 0, by = 0, kx = 0, ky = 0, outwards = 1;
};
// Of a curve of at least three points moved by (x, y).
CurveFrame curve_frame(const Courbe& c, short x, short y);
// The outline of the band that `passes` passes of the arc cover, as x, y pairs for
// CUserPanel::fill_curved_poly: from one end along the first pass to the apex, back to the
// other end, then along the last pass to the apex and back to the first end.
std::vector<int32_t> curve_band_outline(const CurveFrame& f, short passes);
// Draws in black the arc of the curve's first three points moved by (x, y); a curve of fewer
// points draws nothing.
void draw_courbe(CUserPanel* panel, Courbe* c, short x, short y, short mode);
