#pragma once
// Holding the editor's drawing off while the tables it draws from are rebuilt (a layout, a
// change of the score's structure, a print run). A hold raises `editeur_non_affichable` for its
// scope and gives the flag back the value it found, so that holds nest: a layout made during a
// print run leaves the print run's hold in force. A view that was asked to paint meanwhile
// refused; when the last hold lets go, the open views are asked to paint again, once.

class DrawingHold {
public:
    DrawingHold();
    ~DrawingHold();
    DrawingHold(const DrawingHold&) = delete;
    DrawingHold& operator=(const DrawingHold&) = delete;

private:
    short previous_;
};

// What a hold ending decides, from the flag's value when it began and whether a paint was
// refused while drawing was held.
struct HoldEnd {
    short flag;  // the flag's value from now on
    bool repaint;  // the views paint again
};
HoldEnd end_of_hold(short previous, bool paint_refused);

// A view notes a paint it refused because drawing was held.
void note_refused_paint();
