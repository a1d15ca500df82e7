#pragma once
// The working list of a measure's transcription: the notes that a staff's track plays in one
// measure, collected from their Note On and Note Off events, then snapped to a rhythmic grid,
// grouped into chords, completed with rests, searched for triplets and cut into values that can
// be written as one head (plain, or dotted on a beat), tied where a note had to be cut.
// Transcription.h turns the finished list into score objects.
//
// Times are ticks of 480 per quarter note from the start of the measure.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "layout/UtilitairesPartition.h"

class CKeySig;
class CNote;
struct Document;
struct Piste;

// Kind bits of an entry.
constexpr short TR_TIE_OUT = 1;  // goes on past the end of the measure
constexpr short TR_TRIPLET = 2;  // member of a triplet
constexpr short TR_REST = 4;  // a rest made by the transcription
constexpr short TR_TIE_IN = 8;  // tied from the note before

constexpr short TR_MAX_ENTRIES = 200;
constexpr short TR_MAX_TIES_IN = 50;
constexpr short TR_MAX_TRIPLETS = 16;

struct EntreeTranscription {
    short s = 0;  // start as played (may be slightly negative)
    short d = 0;  // length as played
    short sq = 0;  // start on the grid
    short dq = 0;  // length on the grid
    short i = 0;  // > 0 the track index of the Note On; < 0 minus the tie-in position; 0 a rest
    short divers = 0;  // kind bits TR_*
    short acid = 0;  // chord id, 0 none
    short pid = 0;  // track index of the note's first lyric event, 0 none
};

struct Triolet {
    short first, last;  // entries of the list (0-based)
};

struct ListeTranscription {
    std::vector<EntreeTranscription> e;  // at most TR_MAX_ENTRIES
    std::vector<Triolet> triolets;  // at most TR_MAX_TRIPLETS
    std::vector<CNote*> tenues;  // notes of the previous measure tied into this one
    CMeasure* tenues_from = nullptr;  // the measure that holds them
    short L = 1920;  // measure length
    short beat = 480;  // beat length
    short G = 3;  // grid level
    short g = 480;  // grid, 3840 >> G
    short t = 320;  // triplet grid, 2 g / 3
    short notes = 0;  // notes collected, before any rest
    // Whether a note that the grid puts on the measure's closing bar line goes to the next
    // measure (its Note On is listed in `carried`) instead of a grid step before the bar line.
    bool carry = false;
    std::vector<short> carried;
    int32_t pitch_sum = 0;

    // Inserts (false when the list is full) or removes entry `at`, moving the triplets that
    // point at or after it.
    bool inserer(std::size_t at, const EntreeTranscription& x);
    void retirer(std::size_t at);
    bool in_chord(std::size_t a, std::size_t b) const { return e[a].acid != 0 && e[a].acid == e[b].acid; }
    // The first and the last entry of the chord that entry k belongs to (k itself without one).
    std::size_t chord_first(std::size_t k) const;
    std::size_t chord_last(std::size_t k) const;
};

// The rest below half a beat of the measure being transcribed; shorter gaps are closed.
extern short MINRESTVALUE;

// The written pitch of played pitch `fm` on staff `p`: on a percussion staff the first pitch that
// the instrument's map plays as `fm`, else (or when nothing maps to it, or on the drums whose map
// holds their levels) `fm` itself.
short get_map_inverse(short fm, short p);

// The grid level of a measure (the grid is 3840 >> level ticks) from the errors of its notes
// against the grids of levels `first`, `first` + 1 and on (the sum of the distances of their
// starts and ends to each grid, the last one 0 or at the finest level asked for): the coarsest
// level that no finer one betters by 8 % of a beat or more, but one that fits exactly.
short grid_level(short first, const std::vector<int32_t>& errors, short beat);

// Rounds time `s` to the grid `qu`, with the triplet points of `qut` when `tri` is set.
short quantifier_valeur(short s, short qu, short qut, short tri);

// Collection tolerance of the document's finest grid: 7680 halved min_quantification + 1 times.
short tolerance_collecte(Document* d);

// Where each Note On of the track stops sounding as written (by event index; 0 for a note never
// released): at its Note Off `partner`, or where its channel strikes the same pitch again later,
// when that comes first. One staff cannot show a pitch sounding twice.
std::vector<short> note_ends(const Piste* t, const std::vector<short>& partner);

// The Note On of pitch `pitch` that the measure before held over the bar line at tick `S`: one
// begun before the bar by more than half the tolerance `Q0` (and not among the `carried` notes
// written after it), whose end (`ends`, from note_ends) comes more than half the tolerance after
// the bar; the latest begun of them, or 0. `before` is the last event of the track before the bar.
short note_held_over(const Piste* t, const std::vector<short>& ends, short before, int32_t S, short pitch, short Q0,
                     const std::set<short>& carried);

// What the transcription of the columns of one staff, one after the other, carries from one
// column to the next, so that each column costs its own work only: the column starts in the
// staff's track, the note partners of the track and the clefs and keys in force. While a run
// lasts, the staves' measure lengths, the clefs and keys of the columns it has passed and the
// track do not change (a transcription writes notes, rests and clefs of the column at hand).
class TranscriptionRun {
public:
    // The tick at which column m of master staff p begins in its track: the lengths of the
    // staff's measures before it.
    int32_t start_of(short m, short p);
    // The Note Off that ends each Note On of the track (by event index; 0 for none).
    const std::vector<short>& partners(const Piste* track);
    // Where each Note On of the track stops sounding as written (note_ends).
    const std::vector<short>& ends(const Piste* track);
    // The clef at the start of column m of master staff p.
    short clef_at(short m, short p);
    // The key signature at the start of column m of master staff p, or null.
    CKeySig* key_at(short m, short p);

    // For a measure in which the track plays nothing (an empty list), the grid and the rests
    // that quantifier_liste and triolets_et_durees give it, and true; false for another. Such
    // a measure gets the rests of every other of its length and beat: a long part continued on
    // other staves leaves most measures of each staff so, and their list is made once a run.
    bool silent_measure(ListeTranscription& l);

    // The last column the run transcribes: up to the one before it, a note that the grid
    // puts on a measure's closing bar line is written in the next measure.
    short carry_until = 0;
    std::set<short> carried;  // their Note Ons, by event index

private:
    std::map<short, std::vector<int32_t>> starts_;  // by staff: [c] the start of column c
    const Piste* partners_of_ = nullptr;
    std::vector<short> partners_;
    std::vector<short> ends_;
    std::map<short, EnVigueur> clefs_, keys_;  // by staff
    struct SilentMeasure {
        std::vector<EntreeTranscription> e;
        std::vector<Triolet> triolets;
        short G, g, t;
    };
    std::map<std::pair<short, short>, SilentMeasure> silent_;  // by measure length and beat
};

// Collects into `l` the notes of column m of staff p that pass `pass` (1 above the upper split,
// 2 the rest, 3 below the lower split) takes; `target` is the staff that receives them. With
// `run`, the column's start and the note partners come from it.
void collecter_notes(ListeTranscription& l, short m, short p, short target, short pass,
                     TranscriptionRun* run = nullptr);

// Chooses the grid and snaps the list to it, makes chords, removes overlaps, closes small gaps
// and fills larger ones with rests.
void quantifier_liste(ListeTranscription& l);

// Recognises triplets (when the document asks), repairs the starts outside triplets, merges
// zero-length notes into chords, and cuts every length into writable values and rests.
void triolets_et_durees(ListeTranscription& l);
