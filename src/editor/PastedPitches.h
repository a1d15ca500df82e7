#pragma once
// The notes of a pasted measure sound what they sounded where they were copied from: a block
// copied under one key signature and pasted under another keeps its pitches, the notes that the
// new key would change taking an accidental of their own.

// The accidental (the codes of `CNote::alt`: 1 double flat, 2 flat, 3 natural, 4 sharp,
// 5 double sharp) that makes a note whose line sounds `natural` without any accidental sound
// `wanted`; 0 when none reaches it (more than two semitones away).
short accidental_for_pitch(short wanted, short natural);

class CMeasure;
// The measure at column `column` of staff `staff`, pasted from the clipboard's `copied` (whose
// notes, in the same order, hold the pitches they sounded where they were copied): each of its
// notes that now sounds another pitch, but for the continuation of a tie, which sounds the pitch
// its tie began with, is given the accidental that brings its copied pitch back. Nothing is
// changed when the copied measure's pitches were not up to date. Returns the number of notes
// given an accidental.
short keep_copied_pitches(short column, short staff, CMeasure* copied);
