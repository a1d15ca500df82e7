#include "score/DrawingHold.h"

#include "score/DocumentServices.h"
#include "score/MusicClasses.h"
#include "score/MusicSettings.h"

namespace {

// A paint was refused since the first hold began. Read and written on the GUI thread only, as
// the flag itself.
bool paint_refused = false;

}  // namespace

HoldEnd end_of_hold(short previous, bool refused)
{
    const bool last = previous == 0;
    return {previous, last && refused};
}

void note_refused_paint()
{
    if (editeur_non_affichable) paint_refused = true;
}

DrawingHold::DrawingHold() : previous_(editeur_non_affichable)
{
    editeur_non_affichable = 1;
}

DrawingHold::~DrawingHold()
{
    const HoldEnd end = end_of_hold(previous_, paint_refused);
    editeur_non_affichable = end.flag;
    if (end.flag) return;
    paint_refused = false;
    if (!end.repaint) return;
    for (View* v : vue)
        if (v) document_view_hooks.repaint(v);
}
