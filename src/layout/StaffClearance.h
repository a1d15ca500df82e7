#pragma once
// Keeping what is written beside a staff clear of the staff next to it. Syllables, texts and
// chord symbols hang above or below their own staff; where one of them would stand on the notes,
// stems, beams or lines of the staff above or below it in the same system, or of the nearest
// staff of the system before or after it on the page, the lower staff moves down just enough
// to clear them; so it does where the stems or beams of the one reach into the music of the
// other. Staves whose neighbours leave room stay where their settings put them.
//
// Heights are score units from each staff's top (`py`); x is measured from the page.

#include <array>
#include <cstdint>
#include <vector>

class CMeasure;
class CTextBloc;
class CUserPanel;

// Whether a text block is kept far above every page (the hidden data a composition keeps with
// its style choices): it is never seen and takes no room.
bool off_the_page(const CTextBloc* b);
// Whether a text block takes room over or under its staff: not when kept off the page, nor when
// it is a style label left empty (a measure where the composition assistant wrote no variation),
// which shows nothing.
bool takes_room(const CTextBloc* b);

// The distance between the tops of an upper staff (its measures `upper`) and a lower one
// (`lower`) that keeps the texts of either clear of the other's notes, stems, beams, lines and
// texts, and the stems and beams of either clear of the other's music: `present` when
// nothing of the one overlaps the other at that distance, else the smallest distance that
// leaves a small gap. `panel` measures the syllables (a scratch one when
// null).
short clear_distance(const std::vector<CMeasure*>& upper, const std::vector<CMeasure*>& lower, short present,
                     CUserPanel* panel);

// Raises each text block above a staff that would stand on one of the staff's chord symbols,
// note heads, stems or beams, symbols reaching over the staff (a tempo mark), or on a block
// under it, until it clears them all, a small gap between, the lowest block first; texts that
// meet nothing keep their place.
void lift_texts_over_chord_symbols(const std::vector<CMeasure*>& staff);

// How far (right positive) a stretch `w` long that starts at `left` moves to lie whole between
// `low` and `high`: back from `high`, then on to `low` (a stretch longer than the room starts
// at `low`); 0 when it lies there already.
int32_t shift_within(int32_t left, int32_t w, int32_t low, int32_t high);
// Brings each text block of a staff's measures (its measures in a system being laid out) whole
// across the printable width of the current extract's paper (inside its outer margins), moved as
// little as it takes: a text that its measure, gone to the end of a system, carried past the
// paper's edge, where the print cut it. Blocks kept off the page and the composition's chord
// and style labels keep their place; without paper nothing moves.
void keep_texts_across_the_page(const std::vector<CMeasure*>& staff);

// Raises each chord symbol above a staff (the staff's measures from column first_column on)
// that would stand on one of the staff's own note heads, stems, beams or flags until it clears
// them, a small gap between; a symbol that meets nothing keeps its place. The symbol is measured
// as it is drawn, with the chord of its column.
void lift_chord_symbols_over_music(const std::vector<CMeasure*>& staff, short first_column);

// Moves each chord symbol above a staff (the staff's measures from column first_column on) that
// would stand on a bar line coming down from the staff above it clear of that line: after the
// line at the start of its measure, before the one at its end. The line opening the system
// always comes down; the others when `joined`. A symbol that meets no bar line keeps its place.
void keep_chord_symbols_off_bar_lines(const std::vector<CMeasure*>& staff, short first_column, bool joined);

// Moves each syllable under a staff (the staff's measures in system order) that would stand on
// a bar line running down from the staff to the next one clear of that line: after the line at
// the start of its measure, before the one at its end. The line opening the system always runs
// down; the others when `joined`. A syllable that meets no bar line keeps its place. `panel`
// measures the syllables.
void keep_syllables_off_bar_lines(const std::vector<CMeasure*>& staff, bool joined, CUserPanel* panel);

// Lowers the syllables under a staff (the staff's measures in a system), every verse by one
// distance so that each line stays level, until none stands on a note head, ledger line, stem
// or beam of the staff, a small gap between; where none meets one, nothing moves.
void lower_syllables_under_music(const std::vector<CMeasure*>& staff, CUserPanel* panel);
// One measure of a staff of a system being laid out, as its verse lines are levelled: the staff
// of the layout standing before that held it (0 when none did), whether it holds syllables, and
// the height of each of its verse lines (its first syllable's).
struct MeasureVerses {
    static constexpr short kVerses = 8;
    short before;
    bool sung;
    std::array<short, kVerses> y;
};

// How far each verse line of each measure's syllables moves (score units, down positive) so
// that the measures that came from other systems take the verse lines of the measures that
// stood together before: those of the staff before that brings the most measures with syllables
// (of two as many, the one whose first such measure comes first), each line at the height most
// of them give it. Those measures keep theirs, and so do all when none came from elsewhere.
std::vector<std::array<short, MeasureVerses::kVerses>> verse_line_moves(const std::vector<MeasureVerses>& staff);

// Levels the verse lines of a staff (its measures in a system being laid out) as
// verse_line_moves gives, the staff before of each measure read from the pages standing.
void level_verse_lines_of_moved_measures(const std::vector<CMeasure*>& staff);

// The distance, in score units, by which lower_syllables_under_music lowers the syllables
// under that staff: 0 when none stands on its music.
int32_t syllable_drop_under_music(const std::vector<CMeasure*>& staff, CUserPanel* panel);

// Whether the measures of a staff hold rests, clefs, key and time signatures alone: nothing
// there hangs beside the staff or reaches out of it, and the clearance moves none of it.
bool rests_and_signs_only(const std::vector<CMeasure*>& staff);

// Moves the chord symbols of every staff of laid-out system s, whose first column is
// first_column (0 unknown: the symbols stay), clear of the bar lines coming down from the staff
// above and raises them clear of their staff's music, its syllables clear of the bar lines
// running down to the next staff (first_column known) and of their staff's music, and its text
// blocks clear of its chord symbols, then moves the staves of the system down, each as far as
// its texts or those of the staff above it ask (clear_distance), the staves under it following.
void clear_staves_of_system(short s, CUserPanel* panel, short first_column);

// The distance between the tops of the last staff of a system (its measures `upper`) and the
// first staff of the next (`lower`): clear_distance's, or more where the texts hanging under the
// one (syllables, dynamics, blocks) and those standing over the other (chord symbols,
// articulations, blocks) would read as one row: then the lowest of the first ends a clear gap
// above the highest of the others, wherever along the staves each stands. Where the rows
// already stand that far apart, or one staff has none, clear_distance's distance stands; and
// never less than what keeps each text block over the other nearer its own staff than the one
// (distance_reading_with_own_staff), nor than what leaves the same clear gap between the
// lowest verse line under the one (however far it went down clear of its notes) and the top of
// the other's music, its lines, notes, stems and beams.
short clear_system_distance(const std::vector<CMeasure*>& upper, const std::vector<CMeasure*>& lower, short present,
                            CUserPanel* panel);

// A text's height over its staff: its top and bottom in score units from the staff's top.
struct TextSpan {
    int32_t top, bottom;
};

// The distance between the tops of the last staff of a system, whose ink reaches down to
// `upper_lowest` (from its top), and the first staff of the next, over which the text blocks
// `blocks` stand, that leaves each block standing wholly over the lower staff nearer to it
// than to the system above: the white above the block at least the white between it and the
// staff's top line, and a small gap more. 0 when no block stands wholly over the staff.
int32_t distance_reading_with_own_staff(int32_t upper_lowest, const std::vector<TextSpan>& blocks);

// The distance between the last staff of laid-out system `upper` and the first staff of
// `lower`, from `present` on, as clear_system_distance gives it.
short clear_systems(short upper, short lower, short present, CUserPanel* panel);

// Whether a text of laid-out system s (a syllable, a chord symbol, a block) or a stem stands on
// the staff under it, or, its last staff, on the first staff of system `next` (0 none), as
// after a verse was moved down: where clear_distance would move a staff.
bool staves_stand_too_close(short s, short next, CUserPanel* panel);

// Whether a syllable under a staff of laid-out system s stands on that staff's own note heads,
// ledger lines, stems or beams, as one just typed under a low note may: where the layout would
// lower the verse line.
bool syllables_stand_on_music(short s, CUserPanel* panel);

// The lowest point of what measure m draws between x `left` and `right` (from the page): its
// lines, its note heads with their ledger lines, stems and beams; in score units from its
// staff's top, INT32_MIN when it draws nothing there.
int32_t lowest_ink_between(CMeasure* m, int32_t left, int32_t right);

// The top of what a staff (its measures in a system) draws, in score units from its top line as
// the drawing places it (the staff's `py`), each thing measured where the drawing puts it: the
// top line, or higher the note heads with their ledger lines, stems, beams, ties arching over
// the notes, the symbols written on the notes or over the staff (articulations, ornaments,
// dynamics, slurs), chord symbols, syllables and text blocks (those kept off the page aside).
// `panel` measures the syllables (a scratch one when null).
int32_t highest_drawn(const std::vector<CMeasure*>& staff, CUserPanel* panel);

// The bottom of what a staff (its measures in a system) draws, measured as highest_drawn
// measures its top: the bottom line, or lower the note heads with their ledger lines, stems,
// beams, the symbols written under the staff (dynamics, hairpins), chord symbols, syllables and
// text blocks (those kept off the page aside).
int32_t lowest_drawn(const std::vector<CMeasure*>& staff, CUserPanel* panel);

// lowest_drawn of the last staff of laid-out system s: how far under that staff's top what it
// draws reaches (its bottom line at least).
int32_t lowest_drawn_under_system(short s, CUserPanel* panel);

// The frame of a text of the page, in page units.
struct PageTextFrame {
    int32_t left, top, right, bottom;
};

// Whether page block t is drawn on page `page`: a block of one page on its page, a block from a
// page on onward on that page and every later one.
bool page_block_drawn_on(const CTextBloc* t, short page);

// The frames of the page blocks drawn on page `page` that begin above y `line` (the texts at
// the head of the page: title, origin, header), leaving out blocks kept off the page.
std::vector<PageTextFrame> page_texts_above(short page, int32_t line);

// The part of a page above its printable part (above `printable_top`, the outer top margin), as
// a frame across the whole width: what the first system of the page draws stays under it.
PageTextFrame above_printable_page(int32_t printable_top);

// How much further down laid-out system s, were it moved down by `shift` first, must go so that
// none of its lines, notes, stems, beams and texts stands on one of `texts`: 0 when none meets
// one, else what brings everything of the system under every text it stands beside, a small gap
// between. `panel` measures the syllables (a scratch one when null).
short room_under_page_texts(short s, short shift, const std::vector<PageTextFrame>& texts, CUserPanel* panel);
