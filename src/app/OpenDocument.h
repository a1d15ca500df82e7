#pragma once
// The shell's state of the one open document, in one object (`shell_document`). The program's
// modules read and write its fields through the names they have always used (`view`,
// `modification`...), which are references to the fields; new state of the open document is a
// new field here, not a new global.

class Editeur;

struct OpenDocument {
    // The view of the open document, null while no document is open.
    Editeur* view = nullptr;
    // 0 or 1: a variation of a library score (saved under "Mes variations"), a composition
    // (saved under "Mes compositions"), made from a MIDI file (saved under "Ma librairie"), has
    // a file of its own (saving writes it back without asking), changed by the user since it
    // was opened or saved.
    short variation = 0, composition = 0, from_midi = 0, named = 0, modification = 0;
    // The score tool palette is open (the view edits instead of playing); the composition
    // assistant is open, in canvas mode rather than free mode.
    short tools_active = 0, compo_active = 0;
    bool canevas = false;
    // The score changed since the view last rebuilt its play data.
    short to_be_transfered = 0;
};

// How the open document is saved, as its fields above say: its kind and whether it has a file
// of its own.
struct DocumentKind {
    short variation = 0, composition = 0, named = 0;
};
// Gives the open document that kind.
void set_document_kind(const DocumentKind& kind);

// The shell's open document.
extern OpenDocument shell_document;

// Its fields by the names the modules use.
extern Editeur*& view;
extern short &variation, &composition, &from_midi, &named, &modification;
extern short &tools_active, &compo_active;
extern bool& canevas;
extern short& to_be_transfered;
