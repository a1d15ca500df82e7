#pragma once
// The note lists that chord names are read with, as a scope found them, put back when it ends,
// even when a failed assertion leaves the test early: for a test that installs lists of its own,
// or that runs the music classes' start and exit, whose exit takes the lists away. The next
// test reads chord names as the ones before it did.

#include "score/CChord.h"

class RestoredChordNoteNames {
public:
    RestoredChordNoteNames() : first_(chord_note_list(0)), second_(chord_note_list(1)) {}
    ~RestoredChordNoteNames() { set_chord_note_lists(first_, second_); }
    RestoredChordNoteNames(const RestoredChordNoteNames&) = delete;
    RestoredChordNoteNames& operator=(const RestoredChordNoteNames&) = delete;

private:
    CArrayString* first_;
    CArrayString* second_;
};
