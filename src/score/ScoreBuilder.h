#pragma once
// Builds a score in memory in a few lines, for tests, benchmarks and the tool that writes the
// program's own library:
//
//     ScoreBuilder score(2, 4);          // 2 staves x 4 measures of 4/4, one extract, doc set
//     score.clef(1, 2, 2);               // bass clef at the start of staff 2
//     score.key(1, 1, -2);               // two flats on staff 1
//     score.time(1, 1, 3, 4);            // 3/4 from measure 1 on, staff 1
//     score.note(1, 1, 26);              // a quarter note on the bottom line, voice 1
//     score.rest(1, 1, 2);               // then a half rest
//     score.chord(2, 1, {26, 20, 14});   // a quarter chord in measure 2
//     score.triplet(2, 1, {14, 11, 8});  // three eighths in the time of two, with their bracket
//     score.lyric(2, 1, some_note, "la"); // a syllable under a note, verse 1
//     score.add_extract(1, 4);           // a second extract of one staff
//
// Heights are score units (y 2 the top line, 14 the middle line, 26 the bottom line, 3 per
// step); values are value codes (1 whole, 2 half, 3 quarter, 4 eighth); clefs are clef codes
// (1 treble, 2 bass). Every measure is 150 wide, its notes beginning at x 10.
//
// Measures are addressed by column and staff of the current extract's master system. Notes
// and rests are appended to their measure at the end of their voice: each gets its start, its
// length, an x that grows with time, a snapped head, a stem, and the pitch that the clef and
// key signature in force give it. The builder owns the document and destroys it, unless
// `take` hands it over.

#include <initializer_list>
#include <vector>

#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/Extracts.h"
#include "score/MusicGlobals.h"
#include "score/Piste.h"
#include "score/Signatures.h"
#include "score/StructureSlots.h"
#include "framework/CUndoManager.h"

class ScoreBuilder {
public:
    ScoreBuilder(short staves, short columns);
    ~ScoreBuilder();
    ScoreBuilder(const ScoreBuilder&) = delete;
    ScoreBuilder& operator=(const ScoreBuilder&) = delete;

    // Hands the document over to the caller; the builder no longer destroys it.
    Document* take();
    // Adds an extract of its own staves and measures; returns its number. The extract that
    // was current stays current.
    short add_extract(short staves, short columns);

    CMeasure* measure(short column, short staff);
    CClef* clef(short column, short staff, short id);
    // A standard key signature (sharps > 0, flats < 0) placed for the clef in force.
    CKeySig* key(short column, short staff, short value);
    // A time signature; this measure and the later ones of the staff take its length.
    CTimeSig* time(short column, short staff, short upper, short lower);
    CNote* note(short column, short staff, short y, short rythm = 3, short voice = 1);
    CRest* rest(short column, short staff, short rythm = 3, short voice = 1);
    // Notes of one chord (one shared chord id), all at the same start.
    std::vector<CNote*> chord(short column, short staff, std::initializer_list<short> ys, short rythm = 3,
                              short voice = 1);
    // Three notes of one value in the time of two, marked by a new tuplet with its bracket.
    std::vector<CNote*> triplet(short column, short staff, std::initializer_list<short> ys, short rythm = 4,
                                short voice = 1);
    // A syllable of `verse` (1 to 8) under a note of the measure.
    CLyrics* lyric(short column, short staff, CNote* note, const char* text, short verse = 1);
    // The staves of a composition with an accompaniment, as the program's new compositions
    // hold them: staff 1 the melody, the others the instruments that styles are arranged into,
    // each on the channel of its number (10 the drums), none of them named or played by the
    // user; the systems of the pages leave out the staves that hold no notes. Clefs and times
    // are left to the caller.
    void band_staves();

    Document* d;

private:
    void build_extract(short staves, short columns);
    int32_t voice_time(CMeasure* m, short voice);
    short x_for_time(CMeasure* m, int32_t start);
    short pitch_of(short column, short staff, short y);
    // The last item of class T at or before `column` on `staff`, searching back along the staff.
    template <class T> T* in_force(short column, short staff);
    CNote* place_note(short column, short staff, short y, short rythm, short voice, int32_t start);
    short next_cid = 1;
};
