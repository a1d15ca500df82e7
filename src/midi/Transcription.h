#pragma once

#include <cstdint>
#include <vector>
// Transcription of a measure: the MIDI events that a staff's track holds for one measure become
// notes, chords, rests, ties across the bar lines, triplets and lyrics in that staff's measure
// and, when the document splits the hands, in the measures of the staves just above and below.
// The working list is collected and shaped in TranscriptionList.h; here it is written out with a
// clef, the note spelling of the key and the document's preferences, and the accidentals that the
// key and the earlier notes of the measure call for.
//
// The track must be related to its measures (`maj_rel_piste_mesures`). Callers record the
// touched measures for undo before the call.

class CMeasure;
class CUserPanel;
class TranscriptionRun;

// The fourth byte of a lyric event (0 in a track) once a transcribed note sings its syllable:
// the notation holds it from then on, so that cleaning the track of its transcribed notes takes
// that event with them and keeps the syllables that no note sings.
constexpr unsigned char kSungLyric = 0xFE;

// A syllable that a note of a measure sang before its notation was transcribed again: the
// note's start in the measure, its pitch, and the id that joins it to its syllable.
struct SungSyllable {
    int32_t start;
    short pitch;
    short lid;
};
// A note the transcription wrote: its start, its pitch, and whether it was given one of those
// syllables already.
struct WrittenNote {
    int32_t start;
    short pitch;
    bool sings;
};
// Which of the notes written sings again a syllable that was sung at `start` on `pitch`: the
// note of that time and pitch, else the first of that time, that was given none yet; -1 when
// none is written at that time.
int singer_of_syllable(const std::vector<WrittenNote>& notes, int32_t start, short pitch);

// Transcribes column m of staff p. `scalex` and `scaley` take no part; with `up`, the current
// voice of the score editor showing the document is the voice of the new notes. With `run`
// (TranscriptionList.h), the columns of a staff transcribed one after the other carry what
// each finds from the one before instead of looking back along the staff.
void transcrire_une_mesure(short m, short p, float scalex, float scaley, CUserPanel* up,
                           TranscriptionRun* run = nullptr);

// The notes of measure `m` play as they are written: the start and the length that a take
// recorded for them are forgotten (their velocity stays). Null: nothing.
void jouer_comme_ecrit(CMeasure* m);

// The last column of the run of columns, from column `from` up to `last`, in which a staff's
// track plays nothing: `events[c]` counts the track's events in column c (index 0 unused). A
// column is silent when neither it nor the column before holds an event (a note played just
// before a bar line goes to the next measure) and, for the run's first, when no note of the
// column before is `tied_in`; the columns after a silent one have nothing tied into them.
// `from` - 1 when column `from` is not silent.
short silent_run_end(const std::vector<short>& events, short from, short last, bool tied_in);

// Transcribes columns first..last of staff p, a run that silent_run_end finds silent, column by
// column as transcrire_une_mesure does but without looking for notes in the track: each
// measure gets the rests alone. False, with nothing written, where the columns must go one by
// one (a hand split, which writes the track's notes to the staves around).
bool transcrire_mesures_muettes(short first, short last, short p, CUserPanel* up, TranscriptionRun& run);

// The spelling of the twelve pitch classes counted from a key's tonic: diatonic step from the
// tonic (0 to 6) and alteration against the tonic's major scale. Each transcription fills its
// own from the document's preference bits for the key's mode; the shared default stays as it is.
struct Orthographe {
    short deg[12];
    short acc[12];
};
Orthographe orthographe_pour(short preferences, short mode);

// How a note is spelled: its step from the key's tonic (0 to 6) and its alteration against the
// tonic's major scale.
struct NoteSpelling {
    short s;
    short a;
};

// The spelling of sounding pitch `P` in the key of `K` sharps (flats below 0) by the table `o`,
// or by the Note On's spelling hint `hint` (0xFF none; a hint below the key's base step is not
// used). Without a hint, a degree that the table would write with a double sharp or a double
// flat is written on the neighbouring line with one sign or none.
NoteSpelling spell_pitch(short P, short K, const Orthographe& o, short hint);

// The line that spelling `sp` of pitch `P` in the key of `K` writes it on, counted in diatonic
// steps from the C of MIDI octave 0 (middle C is 35).
short spelled_line(short P, short K, NoteSpelling sp);
// The semitones from the natural note of that line to the pitch: -2 a double flat ... 2 a double
// sharp.
short written_alteration(short P, short K, NoteSpelling sp);

// Spells the pitches of a chord so that no two of them that sound differently stand on one line,
// where a reader would take them for one note and a tie could not tell them apart: a note that
// shares its line with another pitch moves to the next line its accidental points to (a sharp
// up, a flat down) when that line holds no other pitch. A natural keeps its line, and so does
// a note that is `kept` (one tied from a note before it, whose line the tie follows).
void keep_chord_lines_apart(const std::vector<short>& pitches, short K, std::vector<NoteSpelling>& spellings,
                            const std::vector<bool>& kept);
