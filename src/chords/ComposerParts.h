#pragma once
// What the files of the assistant's window share: its dialogs' and items' numbers, colours,
// texts and the places of its panels, the MIDI output it sends at once, and the notes and
// panels of its melody staves (the draft's and the theme's).

#include <array>
#include <cctype>
#include <cstdint>
#include <vector>

#include "chords/ScaleStaff.h"

#include "framework/CApplication.h"
#include "midi/CMidi.h"

class CMeasure;
class CNote;
class CUserPanel;

namespace composer_parts {

// The palette that the assistant's "Palette" button opens: the score tools.
constexpr short kAssistantPalette = 16;

// The two canvas styles without a number, never listed.
const char* const kUnlistedStyles[] = {"Chansons Rock (Slow-ballads) Canevas",
                                       "Chansons Rock (Slow-ballads) Canevas - Suite"};
constexpr int32_t kWhite = 0xFFFFFF;
// The theme staff's and the draft's pop-up menu: its one command takes a theme from the bank.
constexpr short kProposeThemeCommand = 1;
const char* const kProposeThemeText = "Proposer un th\xe8me...";
// The progressions' file in "Misc", their dialog, and its items.
const char* const kProgressionsFile = "Progressions.dat";
constexpr short kProgressionDialog = 17;
enum ProgressionItem : short {
    kProgressionOk = 1,
    kProgressionCancel = 2,
    kProgressionList = 3,
    kProgressionListen = 5
};
// The style's restart waits this long after a progression is written.
constexpr int32_t kRestartWaitMs = 250;
// The colours of a measure's chord block and style block.
constexpr int32_t kChordBlock = 0x0000FF;
// The rhythm code of a note played into the draft.
constexpr short kDraftQuarter = 3;
// The mixers' dialogs and items.
constexpr short kMixerDialog = 14, kPercussionDialog = 20;
constexpr short kMixerControllerPopup = 31, kMixerRuler = 32, kMixerRulerScroll = 33;
constexpr short kRulerHeader = 24, kRulerColumn = 20, kRulerRow = 16;
constexpr short kRulerShownWithoutScroll = 20;
// The key that makes the score's step cursor enter a note (the quarter's digit); the cursor
// takes the prepared note instead of its own.
constexpr short kCursorNoteKey = 0x33;
constexpr short kBackspace = 8, kLeftArrow = 0x1C, kRightArrow = 0x1D;
constexpr int32_t kStyleBlock = 0xFFFFFF;
constexpr int32_t kBlack = 0x000000;
constexpr int32_t kBlue = 0xFF0000;
constexpr int32_t kRed = 0x0000FF;
constexpr int32_t kPaleBlue = 0xFFC0C0;
constexpr int32_t kPaleRed = 0xC0C0FF;
// The scale staff's measure in its panel and the note labels' base line; the draft's measure.
constexpr short kScaleX = 5, kScaleY = 37;
constexpr short kLabelY = 65;
constexpr short kDraftWidth = 540;
constexpr short kScaleVelocityTop = 127, kScaleVelocityBottom = 64;
// The on-screen piano's place in the window.
constexpr short kPianoX = 486, kPianoY = 124, kPianoW = 505, kPianoH = 80;
constexpr short kPianoHiddenX = 2486;
constexpr short kPianoLeftKey = 53, kPianoKeyUnit = 8;

// Whether two texts are equal but for the case of their letters.
inline bool equal_ignoring_case(const char* a, const char* b)
{
    for (; *a && *b; a++, b++)
        if (std::tolower((unsigned char)*a) != std::tolower((unsigned char)*b)) return false;
    return *a == *b;
}

// Sends a MIDI message of `n` bytes at once.
inline void send_now(const unsigned char* bytes, short n)
{
    if (application && application->midi) application->midi->midi_out(n, (char*)const_cast<unsigned char*>(bytes), 1);
}

// No cursor on a melody staff's panel.
constexpr short kNoCursor = -1;

// A new note of the melody staves: `pitch` of rhythm code `code`, spelled for `key` and the
// scale's pitch classes `classes`.
CNote* new_melody_note(short pitch, short code, short key, const std::array<short, 12>& classes);
// Fills the measure `m` of a melody staff (the draft's or the theme's; its notes and rests taken
// away first, its clef kept) shown in panel `p` with the elements of `pitches` and `codes` (a
// rest's pitch -1) from index `first` on: as many as show whole on the staff and inside the
// panel (at most `most`) in one row, each note spelled for `key` and coloured by `classes`, its
// accidental beside its head. Returns their places in the row.
std::vector<RowPlace> fill_melody_measure(CMeasure* m, CUserPanel* p, const std::vector<short>& pitches,
                                          const std::vector<short>& codes, short first, short most, short key,
                                          const std::array<short, 12>& classes);

// A melody staff's panel (the draft's or the theme's): white, framed in black, its title at the
// top left, a blue cursor at `cursor_x` (unless kNoCursor), then the measure in its voices'
// colours.
void draw_melody_panel(CUserPanel* p, CMeasure* m, const char* title, short cursor_x);
// Draws one measure of the assistant's own (the scale, a melody) in `p` in its own colours,
// leaving the colour of notes, the measure being drawn and the panel's origin as they were.
void draw_measure_in_panel(CUserPanel* p, CMeasure* m);

}  // namespace composer_parts
