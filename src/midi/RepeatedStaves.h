#pragma once
// Staves whose track repeats their notation. A staff sounds its notation and, unless it is a
// part played from its notation (bit 0 of its instrument's `in_roll`: the track is then made
// from the notes and plays none of them), its track too. Library scores once put the notes of
// their second staff (a left hand or a bass line) into that staff's track as well, so the
// variations saved from them sound every note of that staff twice. Such a staff becomes, as it
// opens, the part played from its notation that the library scores now hold: its track keeps
// what is not a note, and the notation alone sounds.

#include <cstdint>
#include <vector>

struct Document;
struct Ins;
struct Piste;

// A note as it sounds: the tick where it begins, from the start of the score, and its key.
struct SoundedNote {
    int32_t time;
    unsigned char key;
};

// The notes that track `t` begins (Note Ons with a velocity), in the track's order.
std::vector<SoundedNote> notes_begun_by_track(const Piste* t);
// The notes that the notation of staff p of the open document begins, as it plays them (a tied
// continuation begins none); the staff's measures are first made ready to play.
std::vector<SoundedNote> notes_begun_by_notation(short p);
// Whether a track begins exactly the notes its staff's notation begins, each at the same tick
// and key, whatever their order, and the notation begins at least one.
bool track_repeats_notation(std::vector<SoundedNote> notation, std::vector<SoundedNote> track);
// Whether an instrument sounds its track beside its notation: neither a part played from its
// notation nor percussion, whose keys are mapped.
bool sounds_track_and_notation(const Ins& ins);

// Makes every staff of the open document `d` (the current extract's) whose track repeats its
// notation a part played from its notation, played by Start with the band as the library's
// second staves are (`in_roll` bits 0 and 1, colour 0), and takes its notes out of its track.
// Returns the staves changed.
short play_repeated_staves_from_notation(Document* d);
