#pragma once
// Breaking the current extract's master system into laid-out systems (lines) and the lines
// into pages, through two tables: the measures-per-system table (item s: the columns of line
// s) and the systems-per-page table (item p: the lines of page p). A system list is a block
// shaped like a page listing the new laid-out systems in score order; its caller frees it.

#include "score/Document.h"

#include <string>

class CArrayInt;
class CUndoManager;
class CUserPanel;

// The width before the first measure of a line that starts at column ma: the left margin and
// the widest instrument name (in full on the first line, abbreviated after) or bracket. With
// s non-zero only the instruments whose staff stands in laid-out system s count, their names
// measured at their staff size. A null panel is replaced by a scratch one.
short largeur_tete_ligne(CUserPanel* panel, short ma, short s);
// How far left of its staff the name of master staff p ends at least, to stand clear of the
// bracket or brace that groups the staff (the bracket's distance from the staff, its width and
// a gap); 0 when none groups it. A name placed nearer the staff is moved left by the difference.
short name_clearance(short p);

// The measures-per-system table: greedy over the columns, a line taking columns while they
// fit between the margins after the line head (names and brackets), or exactly `mes_par_por`
// columns when that is set. The first column of a line always joins it.
void calculer_tableau_messys(CUserPanel* panel, CArrayInt* tab);
// The lines of the columns from `first` to the last, broken as above, appended to `tab`.
void ajouter_lignes_depuis(CUserPanel* panel, short first, CArrayInt* tab);
// Breaks the lines of `tab` again from the line that holds column `column` to the end of the
// score, as above; the lines before it stay as they are.
void casser_depuis_colonne(CUserPanel* panel, short column, CArrayInt* tab);
// One new laid-out system per item of `tab` from item `first` on, holding slices of every
// master staff, its measures taking their instrument's vertical offset; the entries before
// `first` stay 0 (those lines are kept as they stand). Null when a slot or a record could not be
// had (nothing is then left behind).
Page* create_page_allsys(CArrayInt* tab, short first, CUndoManager* undo);
// The same for the items from `first` to `last` only; the entries after `last` stay 0 too.
Page* create_page_allsys(CArrayInt* tab, short first, short last, CUndoManager* undo);
// The height by which system s shrinks when its droppable staves go; with `apply` they go and
// the others move up. A system never loses all its staves.
short optimiser_systeme(short s, short apply, CUndoManager* undo);
// 1 when staff i of system s may be dropped: it holds no note and no rest other than a
// whole-measure rest, and its instrument is not marked to stay (`in_roll` bit 0x2).
short empty_staff(short s, short i);
// The systems-per-page table for the systems of `list` from entry `first` on, the first page
// of `first_page`. A negative systems-per-page setting counts as no limit. A page's first system
// stands under the texts at the head of the page.
void calculer_tableau_syspag(Page* list, CArrayInt* tab, short first, short first_page = 1);

// Whether what hangs under the last staff of a system (its verses, dynamics, texts) stays on
// the printable part of the paper once the system stands on its page: the system's top line at
// `used` + 24 (`used` the room the page has taken above it), its last staff's top line `height`
// - 24 under that, what it draws reaching `hangs` under that staff's top, and the paper's
// printable part ending at `paper_bottom`.
bool hangs_on_paper(int32_t used, int32_t height, int32_t hangs, int32_t paper_bottom);
// Frees the pages from `first_page` on with their systems and staves and builds them anew. A
// page text that counts the pages (below) follows the new count.
void create_all_pages(Page* list, CArrayInt* tab, short first_page);
// The text of a page-number block that counts the pages, as a MIDI file's composition writes
// it: "- $1 / N -", the page drawn in place of "$1", N the count.
std::string page_count_text(short pages);
// The count N of a text of that form; 0 for any other text (a user's own stays as written).
short counted_pages(const char* text);
// Reads the existing layout back into the two tables.
void recup_tableaux(CArrayInt* messys, CArrayInt* syspag);
// Frees system s of the document with its staves (slots emptied, counts lowered).
void liberer_systeme(short s);
// Frees a system list (not the systems it names).
void liberer_liste_systemes(Page* list);
