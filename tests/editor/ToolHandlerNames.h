#pragma once
// The score editor's tool handlers in the order of their table, for the tests that put stand-ins
// in it.

enum Name {
    tetes,
    enharmonie,
    voix,
    librairies,
    texte,
    chord_use,
    disposition,
    selection,
    paroles,
    symbole,
    mesure,
    clefs,
    liaison_tenue,
    temps,
    notes,
    inverser,
    silences,
    accord,
    point,
    hauteurs,
    alterations,
    bouger_alterations,
    armures,
    reprises,
    nolet,
    curseur,
    kHandlers
};
