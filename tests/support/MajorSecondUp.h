#pragma once
// What a stand-in for the "Transposer..." dialog types before it answers: a major second up.

#include "score/Document.h"

inline void type_major_second_up(Document* d)
{
    d->valeur_intervalle = 2;
    d->type_intervalle = 4;
    d->sens_intervalle = 1;
    d->octave_intervalle = 6;  // the dialog's octave count holds 6 more
}
