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
    short columns_out = 0;  // its columns after the score's last column
    short staves_out = 0;  // its rows below the score's last staff
    bool whole() const { return columns_out == 0 && staves_out == 0; }
};

// A block of `block_columns` by `block_staves` pasted with its first measure at (`column`,
// `staff`) of a score of `columns` columns and `staves` staves.
PasteFit paste_fit(short block_columns, short block_staves, short column, short staff, short columns, short staves);

// The lines of the question asked before a paste that leaves part of its block out: what is
// left out, and whether the rest is pasted.
std::vector<std::string> partial_paste_question(const PasteFit& fit);

// True when the paste may go on: the whole block lands, or the user, asked, wants the rest
// pasted. False also when nothing of the block would land.
bool paste_what_fits(const PasteFit& fit);
