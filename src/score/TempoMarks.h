#pragma once
// The tempo marks: symbols that draw a note value followed by "= " and the tempo in that value.
// The symbol stores the tempo in quarter notes per minute (its local parameter 21); a mark of a
// half note holding 120 shows "= 60". The drawing and the symbol's value dialog both convert
// through this table.

struct TempoMark {
    short id;  // the symbol definition (tool::Tempo...)
    short rythm;  // the note shown: its value code (3 a quarter) and dot
    short dot;
    double factor;  // quarter notes in the note shown
};

// The mark of symbol definition `id`, or null when that symbol is not a tempo mark.
const TempoMark* tempo_mark_of(short id);

// The tempo shown from the tempo stored, truncated toward zero.
int tempo_shown(const TempoMark& mark, int stored);

// The tempo stored from the tempo shown, truncated toward zero and held to a short.
short tempo_stored(const TempoMark& mark, int shown);
