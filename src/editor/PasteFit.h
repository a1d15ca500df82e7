#pragma once
// How much of a block of measures a paste lands on the score. A paste writes only over measures
// that exist: the block's columns after the score's last column and its rows below the last
// staff are left out. Before such a paste the user is told what would be left out and chooses
// whether the rest is pasted, so that no measure of the block is dropped unseen.

#include <string>
#include <vector>

struct PasteFit {
    short columns = 0;  // the block's columns that land on the score
    short staves = 0;  // the block's rows that land on the score
    int columns_out = 0;  // its columns after the score's last column
    short staves_out = 0;  // its rows below the score's last staff
    bool whole() const { return columns_out == 0 && staves_out == 0; }
};

// A block of `block_columns` by `block_staves` pasted with its first measure at (`column`,
// `staff`) of a score of `columns` columns and `staves` staves. The block may be wider than a
// score can be: many copies of a block dragged side by side.
PasteFit paste_fit(int block_columns, short block_staves, short column, short staff, short columns, short staves);

// The rows of a block of `block_rows` that a paste finds staves for. In a view whose pages leave
// the band's staves out (`band_left_out`), the block's last rows, after its first `music_rows`
// (the last of them copied from a staff played from its notes), are the band's: they are left
// out on purpose, the band's staves playing on as they did, so the user is not asked about them.
// 0 `music_rows` (not known) counts every row.
short rows_to_place(short block_rows, short music_rows, bool band_left_out);

// The lines of the question asked before a paste that leaves part of its block out: what is
// left out, and whether the rest is pasted.
std::vector<std::string> partial_paste_question(const PasteFit& fit);

// True when the paste may go on: the whole block lands, or the user, asked, wants the rest
// pasted. False also when nothing of the block would land.
bool paste_what_fits(const PasteFit& fit);

// A metre: its number of beats and the beat's value in ticks (480 a quarter note).
struct Metre {
    short beats = 4, beat = 480;
    int32_t length() const { return (int32_t)beats * beat; }
};
// The first of the block's measures that lasts longer than the measure it lands on, whose metre
// it does not take: a 4/4 measure pasted on a 3/4 one shows four beats in a measure of three, and
// its last beat plays over the next measure's first. `copied` and `landing` are the metres of
// the block's columns and of the columns they land on, side by side (the block's columns past the
// score left out). Its index in them, or -1 when every copied measure fits its place.
int first_longer_measure(const std::vector<Metre>& copied, const std::vector<Metre>& landing);
// The lines of the question asked before such a paste: the two metres, and whether to paste.
std::vector<std::string> longer_measures_question(const Metre& copied, const Metre& landing);
// True when the paste may go on: every copied measure fits its place, or the user, asked, wants
// the block pasted all the same.
bool paste_longer_measures(const std::vector<Metre>& copied, const std::vector<Metre>& landing);
