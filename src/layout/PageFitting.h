#pragma once
// Fitting a laid-out system to the page width, and placing the laid-out systems of a page down the page: stacked from the top margin (and the
// title reserve on page 1), `dist_syst` staff spaces apart, or spread over the whole usable
// height when the extract asks for it.

#include <cstdint>

class CUndoManager;
class CUserPanel;

// Where a line's last measure should end: at `right`, the right margin, for every line but
// the score's last, which, when its measures' own widths (ending at `natural_end`) fall short
// of the margin, is spread no further than the spacing of the lines before it would take it
// (`usual_end`), so that a few measures are not spread over the whole page.
int32_t line_end_wanted(int32_t natural_end, int32_t usual_end, int32_t right, bool last_line);

// Fits laid-out system s, whose first column is ma, to the width between the margins: the
// line head takes the instruments present, the headers are rebuilt, and the overflow is shared
// out among the measures in proportion to their natural widths (the last takes what the
// rounding leaves; the score's short last line as said above); every staff's measures are
// rescaled with their content and placed side by side. `even` gives every measure the same
// natural width. A null panel is replaced by a scratch one for measuring names. With undo,
// every measure is recorded before it changes.
void adjust_system_horizontally(short s, float scalex, float scaley, CUserPanel* panel, short ma, CUndoManager* undo,
                                short even);

// Places the systems of page p; keep_first (keep_last) leaves the first (last) system where
// it is. The first goes further down than the top margin asks where the texts at the head of
// the page, or the page's top above its printable part (the outer margin), would stand on what
// it draws, the texts over it included. With undo, every measure is recorded before it moves.
void adjust_page_vertically(short p, short keep_first, short keep_last, CUndoManager* undo);

// Whether a text at the head of page p (one of the page's blocks that begins above where its
// first system would stand) stands on something of that system, as after a text was put there.
bool page_texts_stand_on_first_system(short p, CUserPanel* panel);

// Whether, on page p, the texts or stems of a staff stand on the staff under it, in its system
// or the next one of the page, as after a verse line was moved down.
bool page_staves_stand_too_close(short p, CUserPanel* panel);

// Whether, on page p, a syllable stands on the music of its own staff, as one just typed under
// a low note may.
bool page_syllables_stand_on_music(short p, CUserPanel* panel);

// The first page, from the one showing column `first` to the one showing column `last` (of one
// of the staves first_staff..last_staff), where staves stand too close or syllables stand on
// their music, as after measures written there as a block brought their verses, chord symbols
// and dynamics or lower notes: the page to lay out again from; 0 when every such page stands
// clear, or the columns are on no page.
short first_crowded_page(short first, short last, short first_staff, short last_staff, CUserPanel* panel);

class CArrayInt;
class CUserPanel;

// Rebuilds the layout of the current extract from page p on, from a measures-per-system table
// covering the whole score and the current systems-per-page table: builds the systems, drops
// empty staves when the extract asks for it, fits every line from page p on to the width, and,
// with `new_pages`, breaks those lines into pages again (updating `syspag`); then places the
// systems of every page from p on. The lines of the pages before p are kept as they are.
void adapter_mep(CArrayInt* messys, CArrayInt* syspag, short p, float scalex, float scaley, CUserPanel* panel,
                 short new_pages, CUndoManager* undo, short even);

// The page on which column `column` stands, from a measures-per-system and a systems-per-page
// table: 0 when the tables hold no such column.
short page_of_column(const CArrayInt& messys, const CArrayInt& syspag, short column);

// Lays out the current extract again from the page holding column `column` on, as after the
// texts written over that column's measures changed (the labels an arrangement writes): each
// line's texts rise clear of what stands under them, its staves and the lines below move down
// as far as they ask, and those pages are broken again. Nothing happens while the extract is
// not laid out in pages.
void lay_out_again_from_column(short column, float scalex, float scaley, CUserPanel* panel);
