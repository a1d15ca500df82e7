#pragma once
// Favourite instruments and the instrument chooser.
//
// Sixteen favourite soloist instruments, two series of eight, are called up by F1-F8 during
// play and named by the instruments panel. "Instruments favoris..." (dialog 3 of
// "Brindlecot.res") edits them: each of its sixteen buttons opens the instrument chooser (dialog
// 7 of "MUSIC.RES"), which picks an instrument of the port-1 synthesizer definition by its group.
// Instruments are known by their number (`Instrument::num`). OK saves the options file; Cancel
// puts back the sixteen favourites as they were when the dialog opened.
//
// The chooser's rules (which group and instrument it starts on, what a group change shows, what
// it returns) are the small functions below over the definition's lists.
//
// Threads: the program's thread only (modal dialogs).

#include <vector>

class CDialog;
struct Synthe;

// The favourites, entries 1-16 (1-8 series 1 on F1-F8, 9-16 series 2).
extern short patch_favoris[17];
// The favourite series on F1-F8: 1, or 2 for favourites 9-16. Not saved.
extern short serie_favoris;
// The soloist instrument shown in the instruments panel.
extern short cur_patch;

struct Ins;
// The instrument the panel shows once a score opens or takes its own instruments back: that of
// its first soloist (bit 0 of `in_roll`) among the records `ins` 1 to `count`, else that of its
// first record; `shown` stays when it has none.
short soloist_shown_patch(const Ins* ins, short count, short shown);

constexpr short kFavourites = 16;
constexpr short kFavouritesDialog = 3;  // of "Brindlecot.res"
constexpr short kInstrumentChooser = 7;  // of "MUSIC.RES"
namespace favourites_item {
constexpr short Ok = 1, Cancel = 2, FirstFavourite = 4;  // favourite k on item k + 3
}
namespace chooser_item {
constexpr short Groups = 1, Instruments = 2, All = 5, Ok = 6, Cancel = 7;
}
// The button of favourite k (1-16).
constexpr short favourite_button(short k)
{
    return (short)(k + favourites_item::FirstFavourite - 1);
}

// What the chooser shows: the selected entry of the group list (1-based, 0 none), the current
// group number, the definition's indexes of the instruments listed and the selected entry of
// the instrument list (1-based, 0 none).
struct ChooserState {
    short group_entry = 0;
    short group = 0;
    std::vector<short> shown;
    short instrument_entry = 0;
};
// The chooser opened on instrument number `patch`: its first instrument of that number gives the
// group (0 when none); the group of that number is selected, else the first (whose number then
// becomes the group); the instrument `patch` is selected, else the first entry.
ChooserState chooser_start(const Synthe* syn, short patch);
// A change of selection in the group list to entry `entry`: its instruments, the first selected.
void chooser_group_changed(const Synthe* syn, short entry, ChooserState* s);
// The instrument number chosen: that of the selected entry of the instrument list, else `patch`.
short chooser_choice(const Synthe* syn, const ChooserState& s, short patch);

// The name of the first instrument of `syn` numbered `patch`, or "" (the definition's text).
const char* get_instrument_name(short patch, const Synthe* syn);
// The port-1 synthesizer definition, or null.
Synthe* port1_synthe();

// Runs the chooser from instrument `patch`: the number chosen, or `patch` when cancelled.
short choisir_instrument(short patch, Synthe* syn);
// Runs the favourites dialog (nothing without a port-1 synthesizer definition).
void choisir_instruments_favoris();

// The favourites dialog's steps: opened on dialog `d` (its buttons titled, the favourites kept
// for Cancel), then one item used: OK saves the options file and redraws the panel's
// favourites, Cancel puts back the favourites of the opening (both end the dialog: 1); a
// favourite's button runs `choose` from its instrument and retitles it (0, the dialog stays).
struct FavouritesSession {
    Synthe* syn = nullptr;
    short on_opening[kFavourites + 1] = {};
    short (*choose)(short patch, Synthe* syn) = choisir_instrument;
};
FavouritesSession open_favourites(CDialog* d, Synthe* syn);
short favourites_dialog_item(CDialog* d, short item, const FavouritesSession& s);
// Favourite of function key n (1-8) in the current series.
short favourite_of_key(short n, short series);
