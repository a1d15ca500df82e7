#pragma once
// Arranging a document's accompaniment from the chords and styles written in its first staff,
// without a view: what the play-along view's arranging members do to the open document, also
// used by the tool that writes the program's own library.

#include <string>
#include <vector>

struct Document;

// Rebuilds the accompaniment tracks of measures first..last of `d` after a change of the
// annotations of measures first..`changed` (0: `first` alone): last held to the score's end,
// and cut before the first measure after them by which both a later chord and a later style
// have appeared. 1 on success, 0 when a style track found no channel or a track is full. The
// styles are those of the program folder's "Misc/Styles". `reached`, when given, receives the
// last measure the rebuild was bound to. With `styles_before` (the style text in force at each
// measure before the annotations changed, entries 1..N), the mixer's levels of the accompaniment
// tracks stay in each measure rebuilt that plays the same styles as before (only its chords
// changed), where the track keeps its instrument; without, the styles bring their own levels.
short arrange_document(Document* d, short first, short last, short* reached = nullptr, short changed = 0,
                       const std::vector<std::string>* styles_before = nullptr);
// The style text in force at each measure of `d`'s first staff (entries 1..N).
std::vector<std::string> document_styles(Document* d);
// Whether `d`'s band is arranged from styles: a style block with a style in it stands over its
// first staff (a score whose other tracks came otherwise, from a MIDI file, has none).
bool arranged_from_styles(Document* d);
// Whether `d`'s band is arranged again after "Transposer..." moved staves first_staff..
// last_staff and wrote `chord_blocks` chord blocks again (band_arranged_after_transposition): a
// staff past the instruments counts as played from its notation.
bool band_follows_transposition(Document* d, short first_staff, short last_staff, short chord_blocks);
// The column of `d`'s first staff whose chord block is in force over `column` (the column itself
// when it has one; 1 when no block stands before it): the band arranged again from there runs its
// patterns as it does arranged through the whole score.
short chord_block_in_force(Document* d, short column);
// The chord blocks of `d`'s first staff from column `from` on written again so that each names
// the chord the chord progression holds in force at its column's start: the last column changed
// (0: none), the first one in `first_changed`.
short chord_blocks_follow_progression(Document* d, short from, short* first_changed);
// Writes the chord block of `name` in measure `measure` of the first staff (the first one
// there, or a new one) and its entry in the chord progression; 0 when the name is not a chord.
short place_chord_annotation(Document* d, short measure, const char* name);
// Writes the style block and the style label of one variation of a style at `measure`.
short place_style_annotation(Document* d, short measure, const char* style, const char* variation);
