#pragma once
// The chord blocks and the band of a score shown in the score editor through the editor's own
// edits, as the play-along view keeps them: the red chord blocks of the first staff name the
// chords the band is arranged from, so a transposition or a new chord moves them, and a band
// arranged from styles is arranged again over them. Program's thread only.

class Editeur;

// The "Édition" menu's "Transposer..." in score editor `e`: when the measures moved are those of
// the first staff, their chord blocks take the same interval and a band arranged from styles is
// arranged again from the first of them, as it is over a block that took the band's staves along
// with the music (a column); a score without chord blocks there and without styles keeps its
// tracks.
void transpose_editor_selection_command(Editeur* e);
// The "Édition" menu's "Coller les mesures" in score editor `e`: when the measures pasted on the
// first staff change its chord blocks, a band arranged from styles is arranged again over them
// and plays the chords shown.
void paste_editor_selection_command(Editeur* e);
// The "Édition" menu's "Effacer les mesures" in score editor `e`: the chord blocks of the first
// staff go with the measures' contents, their chords leave the chord progression, and a band
// arranged from styles then plays the chord in force before them.
void erase_editor_selection_command(Editeur* e);
// The same, with the block's clefs, key and time signatures too when `all` is set: the selection
// tool's erasing.
void erase_editor_selection_block(Editeur* e, short all);
// A change of key transposed columns first..last of editor `e`'s score (the chord progression
// with them): the chord blocks follow the progression and a band arranged from styles is
// arranged again over them (its tracks moved with their staves).
void editor_follows_transposed_music(Editeur* e, short first, short last);
// The chord-symbol tool changed the chord progression of editor `e`'s score from `column` on:
// the chord blocks follow it, and when one changed, a band arranged from styles is arranged
// again from there.
void editor_follows_chord_symbols(Editeur* e, short column);

// The text tool erased the chord block of `column` in editor `e`'s score: the column's chord
// leaves the chord progression and a band arranged from styles plays the chord in force before.
void editor_follows_chord_block_erased(Editeur* e, short column);

// The hooks of the chord-symbol and text tools: the play-along view's own handling when it is open, else
// the score editor's (above).
void follow_transposed_music_in_view(short first, short last);
void follow_chord_symbols_in_view(short column);
void chord_block_erased_in_view(short column);
// The hook of the selection tool's erasing: the play-along view's own when `v` is it, else the
// score editor's (above).
void erase_block_in_view(Editeur* v, short all);
// The hook of the time-signature tool: the lengths of measures changed from `column` on, and a
// band arranged from styles is arranged again over the whole score (keeping its mix), each of
// its measures as long as the measure it plays in; a score without styles keeps its tracks.
void band_follows_measure_lengths(short column);
