#pragma once
// The measure tool arranges the measures' layout with the mouse. A press grabs, the first found
// in the order of the page (systems, staves, measures; within a measure in this order):
//
// - a measure number: dragging it moves where the staff's numbering instrument draws its numbers
//   (`num_dx`, `num_dy`); with Shift the numbers of the system's other numbered staves follow;
// - an instrument's name beside a staff's first measure: dragging it moves the name (`x_nom`,
//   `y_nom`, or instrument 1's `x_nom` when the names share one place); with Shift, or with a
//   shared place, the system's other names follow across;
// - the bar line, the last 10 units of a measure over its own staff: dragging it makes that
//   measure column wider or narrower in every instrument. The following measures of the system
//   move with it, or, in the page view of an extract that keeps the width of its systems, the
//   next measure gives or takes the width. The contents of the measure are spread to the new
//   width unless Ctrl was held at the press.
//
// The labels' boxes and the offsets they store, the bounds of the bar-line drag and the change
// of the columns are free functions over plain data. GUI thread only, inside the router.

#include <vector>

class CUndoManager;
class Editeur;
struct Event;

// The column whose bar line is dragged, as the bounds need it (document units unless said).
struct BarLineColumn {
    float scalex = 1.0f;
    bool page = false;  // the page view (else the linear view)
    bool adjust = false;  // the extract keeps the width of its systems
    short k = 1, n = 1;  // the measure's place on its staff line, and the line's count
    short x = 0, width = 0, front = 0;
    short next_width = 0, next_front = 0;  // of the measure after it on the line (k < n)
    std::vector<short> widths_after;  // of every measure after it on the line
    short page_width = 0;  // the extract's page width
};
// The smallest and largest width of the column in pixels. A measure keeps its head part and 20
// units; in the linear view it may reach 32000 pixels; in the page view the line may reach 3
// units past the page's width, or, when the next measure gives the width, the next measure keeps
// its head part and 20 units. When the largest falls below the smallest the largest wins.
struct BarLineBounds {
    short smallest = 0, largest = 0;
};
BarLineBounds bornes_barre(const BarLineColumn& c);

// Widens column k of the staff line whose first column is c0 (n columns) by d pixels in every
// instrument of the master system: the measure itself (its contents spread from `old_px` to
// `new_px` wide unless `keep_places`), the measures after it moved (or, with `take_from_next`,
// the next one narrowed by as much and the rest left in place), and its neighbours' ties marked
// checked. Every measure changed is recorded in `undo` (may be null).
void elargir_colonne(short c0, short k, short n, short d, short old_px, short new_px, float scalex, bool keep_places,
                     bool page, bool take_from_next, CUndoManager* undo);

// A label's box in panel pixels, borders included.
struct LabelArea {
    short left = 0, top = 0, right = 0, bottom = 0;
    bool holds(short x, short y) const { return left <= x && x <= right && top <= y && y <= bottom; }
};
// The box of a measure number whose text (`width` pixels wide, font `size` pixels) stands at view
// place (lx, ly), on a panel scrolled by (ox, oy): from its place rightwards and upwards.
LabelArea boite_numero(short lx, short ly, short width, short size, short ox, short oy);
// The box of an instrument name at view place (nx, ny): ending at its place when the names share
// a place (`position_nom` 1), centred on it (3), else starting at it.
LabelArea boite_nom(short nx, short ny, short width, short size, short position_nom, short ox, short oy);

// What a label at view place (lx, ly) stores, from its measure's view origin (X, Y) at zoom
// (scalex, scaley) on a staff of scale ss, truncated: a number its `num_dx` (rightwards) and
// `num_dy`, a name its `x_nom` (leftwards) and `y_nom`; vertical offsets at staff size 100 %.
struct LabelOffsets {
    short dx = 0, dy = 0;
};
LabelOffsets decalage_numero(short lx, short ly, short X, short Y, float scalex, float scaley, float ss);
LabelOffsets decalage_nom(short nx, short ny, short X, short Y, float scalex, float scaley, float ss);

// The tool's handler (router table field `mesure`).
short dispatch_editeur_mesure(Editeur* v, Event* e);
