#pragma once
// The "Édition" menu of the score editor: the commands on blocks of measures, carried out on
// the editor's selection. Copy, paste and erase go through the measure block clipboard; adding
// and erasing measures or staves asks in its dialog; transposing asks for the interval; the
// transcription, the regeneration of the tracks and the justification run over the selection,
// or over the whole score when nothing is selected. Each command that changes the score is one
// undo level of the editor's extract.

#include <cstdint>

class Editeur;

constexpr int32_t CMD_COPIER_MESURES = 601;
constexpr int32_t CMD_COLLER_MESURES = 602;
constexpr int32_t CMD_EFFACER_MESURES = 603;
constexpr int32_t CMD_AJOUTER_EFFACER = 604;
constexpr int32_t CMD_TRANSPOSER = 605;
constexpr int32_t CMD_TRANSCRIRE = 606;
constexpr int32_t CMD_REGENERER_PISTES = 607;
constexpr int32_t CMD_JUSTIFIER = 608;

// Undo operation numbers of the commands that open their own level here.
constexpr short UNDO_OP_TRANSPOSER = 0x4B;
constexpr short UNDO_OP_TRANSCRIRE = 0x4C;
constexpr short UNDO_OP_REGENERER = 0x4D;
constexpr short UNDO_OP_JUSTIFIER = 0x4E;

// Where the commands that work next to a measure ("Coller les mesures", "Ajouter ou effacer des
// mesures...") find it, as plain numbers: 0 stands for none.
struct EditPlaceFacts {
    short selection_column = 0, selection_staff = 0;  // the selection's first measure
    bool selection_shown = false;  // drawn: the selection tool is current
    bool step_entry = false;  // the step cursor is on
    short cursor_column = 0, cursor_staff = 0;  // the step cursor's measure
    short framed_column = 0;  // the measure the composition assistant frames
    short document_column = 1;  // the document's current measure
    short columns = 1, staves = 1;  // of the score
};
// The column and staff (1-based) such a command works at.
struct EditPlace {
    short column = 1, staff = 1;
    bool operator==(const EditPlace& o) const { return column == o.column && staff == o.staff; }
};
// While step entry is on, the step cursor's measure on its staff (a selection is not shown
// then); else the first measure of the selection shown; else the measure the assistant frames,
// on the first staff; else the first measure of the selection kept from the selection tool;
// else the document's current measure on the first staff. Held within the score's columns and
// staves.
EditPlace edit_place(const EditPlaceFacts& f);

// Carries out menu command `id` on editor `e`: 1 when `id` is one of the commands above (done,
// or nothing to do without an editor or a document), 0 otherwise.
short commande_edition(Editeur* e, int32_t id);
// The contents of editor `e`'s block erased (with `all`, its clefs, key and time signatures too),
// one undo level, the play-along's player paused meanwhile: "Effacer les mesures" and the
// selection tool's erasing.
void effacer_edition(Editeur* e, short all);

struct AjoutEffacement;
// Adds or erases the measures or staves of `choice` next to measure `measure` (a document
// measure index) in editor `e`'s score, as the "Ajouter ou effacer des mesures..." dialog asks,
// and shows the result: the selection goes, the pages are drawn again and the scroll bars follow
// the new pages (the page bar reaches a page the added measures began).
void ajouter_effacer_edition(Editeur* e, short measure, const AjoutEffacement& choice);

// The measures a transposition moved: columns `first`..`last` of staves `first_staff`..
// `last_staff`.
struct TransposedBlock {
    short first = 0, last = 0, first_staff = 0, last_staff = 0;
};
// The "Transposer..." command of editor `e`: its selection (the whole score when nothing is
// selected) transposed by the interval asked in the dialog, one undo level. True when the dialog
// was confirmed and the measures moved; `moved` then tells which.
bool transposer_edition(Editeur* e, TransposedBlock* moved);
// The measures a paste wrote over, in the same terms.
using PastedBlock = TransposedBlock;
// The "Coller les mesures" command of editor `e`: the clipboard pasted at the selection's first
// measure (else at the current measure of the first staff), one undo level. A block that does
// not land whole (past the last measure or the last staff) is pasted only when the user, asked,
// wants the rest. True when the clipboard held a block and it was pasted; `pasted` then tells the
// columns and staves it wrote over. With `last_staff` (not 0) the block's rows after that staff
// are past the last staff.
bool coller_edition(Editeur* e, PastedBlock* pasted, short last_staff = 0);
// Whether the clipboard's block, pasted `copies` times side by side from column `column` of the
// current score, may be pasted there for its metre: each of its measures lasts no longer than the
// measure it lands on (whose metre it takes), or the user, asked, wants them pasted all the same.
bool clipboard_metres_fit(short column, short copies);
