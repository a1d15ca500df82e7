#pragma once
// Measure justification: lays out one column of measures of the master system. It brings the
// treated measures' notation up to date (voices, MIDI values, stem directions, beams), spaces
// their notes and rests on one time grid shared by every voice and staff, sets the width of
// every measure of the column and moves what hangs on the notes (clefs, tuplets, chords,
// symbols, text blocks, lyrics, chord symbols, the step-entry cursor).

#include <vector>

#include "layout/UtilitairesPartition.h"

class CKeySig;
class CTimeSig;
class CUndoManager;
class CUserPanel;
struct Document;

// Justifications of consecutive columns in score order (the whole score, a block of columns)
// carry what is in force from one column to the next: the clef and key signature at the start
// of a column on a staff come from the staff's column before, stepped over once it is
// justified, instead of a look back along the staff to its start, so the work grows with the
// measures asked about. A staff asked about at a column out of order, or of another score,
// looks back once and goes on from there; the result is that of justifying the columns one by
// one without the run.
class ColumnRun {
public:
    // What is in force at the start of column m on master staff p.
    short clef_at(short m, short p);
    CKeySig* key_at(short m, short p);
    // Column m is justified: what it ends with may be taken for the start of column m + 1.
    void justified(short m);

private:
    struct Staff {
        EnVigueur in_force;  // at the column the staff was last asked about
        long seen = -1;  // the justifications counted then
    };
    EnVigueur& at(short m, short p);
    Document* document_ = nullptr;
    short justified_ = 0;  // the last column justified; 0 none
    long justifications_ = 0;
    std::vector<Staff> staves_;  // [p]
};

// Column m (along staff 1 of the master system) with the measure of staff p as reference: its
// header width and content width drive the column. `all` non-zero treats every staff, else staff
// p only. `wid` non-zero makes the width follow the content (times the document's `fact_just`),
// zero spreads the content over the present width; with `all` zero on a system of several
// staves the width stays. `scalex`, `scaley` and `up` go to the beam layout, `up` also measures
// lyrics (a measuring panel stands in when it is null). With `undo`, every treated measure is
// recorded before it changes. With `run`, what is in force at the column's start comes from it
// and it moves on to the next column.
void justifier_mesure(short m, short p, short all, short wid, float scalex, float scaley, CUserPanel* up,
                      CUndoManager* undo, ColumnRun* run = nullptr);
