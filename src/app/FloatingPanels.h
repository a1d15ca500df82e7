#pragma once
// The floating control panels of the play-along: the volumes panel (soloist volume,
// accompaniment level, transposition), the effects panel (Start/Stop of automatic play,
// vibrato, reverb, chorus, portamento, metronome level, tempo, and the zoom the assistant sets)
// and the instruments panel (category and instrument of the soloists, and the favourite
// instruments on the function keys). They are dialogs 5, 6 and 7 of "Brindlecot.res", opened
// from "Fenêtres" and closed with their close box; their corners and whether they show are kept
// in "Options.txt". A panel exists from its first showing until the document closes.
//
// The rules the panels follow (who plays at Start, the volumes Start gives, the metronome's
// level, the zoom steps, the favourites' labels) are the small functions below over plain data.
//
// Threads: the program's thread only. Start and Stop change fields that the play-along task
// reads on the timer thread (the view's atomics and the instruments' `play` flags).

#include "app/SendEffects.h"

#include <cstdint>
#include <string>
#include <vector>

class Brindlecot;
class CDialog;
class CPanel;
struct Event;
struct Ins;

extern CDialog* panvol;
extern CDialog* paneffect;
extern CDialog* paninstru;
// The MIDI clock when automatic play last started.
extern int32_t delta_unit;

constexpr short kVolumesPanel = 5, kEffectsPanel = 6, kInstrumentsPanel = 7;  // of "Brindlecot.res"
namespace volumes_item {
constexpr short Soloist = 4, Accompaniment = 5, Transposition = 6;
}
namespace effects_item {
constexpr short StartStop = 7, Zoom = 9, ZoomDown = 10, ZoomUp = 11, Vibrato = 12, Reverb = 13, Chorus = 14,
                Portamento = 15, Metronome = 16, Tempo = 17;
}
namespace instruments_item {
constexpr short Category = 1, Instrument = 2, Favourites = 3;
}
// The menu items checked while a panel shows.
constexpr short kVolumesCommand = 201, kEffectsCommand = 202, kInstrumentsCommand = 203;

// ---- Rules ----

// What automatic play plays: the play-along's Start, under the soloist's own playing, or the
// whole score, as an audio export records it (nobody can play along with an export).
enum class StartScope { PlayAlong, WholeScore };
// Which soloist instruments play at Start (entries 1..count of `plays`, 1 plays, 0 muted; the
// other instruments keep their flag) and the first measure played. For the play-along, nothing
// touched (`macc` 0) plays the soloists of colour 0 from measure 1, and a touch plays only the
// touched staff `psol`, from the touched measure; the whole score plays every soloist from
// measure 1.
struct StartPlan {
    std::vector<short> plays;  // entries 1..count
    short first_measure = 1;
};
StartPlan start_plan(const Ins* ins, short count, short macc, short psol, StartScope scope);
// Whether Start first stops the score's own play (Space): automatic play then starts afresh from
// its first measure instead of going on from where that play had come. A recording is left to
// its own end.
bool start_stops_score_play(bool playing, bool recording);
// The position (0-100) a volume or effect slider takes for an instrument's controller value
// (0-127; 255 never set gives 0): the position whose value x 127 / 100 is that controller value
// when one is, so that a level set, kept with the score and shown again stays where it was set.
short slider_of_controller(unsigned char value);
// The volume an instrument of volume `remembered` (controller 7; 255 never set, which stays so)
// plays with at Start for a panel slider at `slider` (50 keeps it), within 0..127.
short start_volume(unsigned char remembered, short slider);
// The metronome level message for the metronome slider (0-100), the volumes panel's
// accompaniment slider (0-100) and the instruments 1..count: 0xB9, 7, the larger of the
// metronome velocity and the first channel-10 instrument's level, within 0..127.
LiveMessage metronome_level_message(short metronome_slider, short accompaniment_slider, const Ins* ins, short count);
// The metronome velocity for the metronome slider: slider x 127 / 100, within 0..127.
short metronome_velocity(short slider);
// One step of the zoom buttons from popup entry `entry` of the zoom table (past its last entry:
// "Autre") at zoom `zoom`: the entry selected, 0 when there is none.
short zoom_step(short entry, short zoom, bool up);
// The favourites panel's lines: "F1 = name" to "F8 = name" for the series, then the last line.
std::vector<std::string> favourite_lines(const short* favourites, short series, const char* (*name)(short));
// A slider stepped by `step`, kept within min..max.
short stepped(short value, short step, short min, short max);

// ---- The panels ----

void permutter_panvol(short visi);
void permutter_paneffect(short visi);
void permutter_paninstru(short visi);
// Keeps the panel's corner, deletes it; the open flag stays for the next document.
void fermer_panvol();
void fermer_paneffect();
void fermer_paninstru();
// The three panels of a document that opens (those left open) and closes.
void ouvrir_panneaux();
void fermer_panneaux();

short panvol_dispatch(CPanel* panel, Event* e);
short paneffect_dispatch(CPanel* panel, Event* e);
short paninstru_dispatch(CPanel* panel, Event* e);

// The soloist's category and instrument popups of the instruments panel and, in canvas mode,
// their twins in the assistant, filled for `patch`; a choice made in one pair (`category` 1
// when the category changed) sends the patch and the other pair follows.
void fill_instru_panneau(short patch);
void change_instru_panneau(short category, short from_assistant);
// The soloists play instrument `patch` (`cur_patch`), chosen on the panel or by a function key:
// its bank and program go to every soloist, and they take it again after each play of the score.
void give_soloists(short patch);
// A play of the score has ended and left the soloists with the score's own set-up: they take the
// instrument they were given again at once, in either view, and every controller value the
// panels sent goes out again at the next controller pass, made now (only in the play-along view).
void soloists_take_panels_again();
// The canvas assistant's tempo slider: the effects panel's slider, the clock and the document
// (marked changed) take the tempo.
void set_tempo_from_assistant(short tempo);
// The canvas assistant's volume sliders: the volume panel's slider `item` (soloist or
// accompaniment) takes the value and the play follows.
void set_volume_from_assistant(short item, short percent);
void set_accompaniment_volume_from_assistant(short percent);
void set_soloist_volume_from_assistant(short percent);
// The volumes panel's accompaniment and soloist levels, or the levels it opens with when it is
// not shown.
short accompaniment_volume();
short soloist_volume();
// The accompaniment level at which a play replays the band's volumes: -1 while the volumes
// panel is not open.
short accompaniment_volume_of_panel();
// The port layer takes that level for the band's volumes already queued by a play, which go out
// at the level of the moment they fall due (called as the level changes and at each turn).
void follow_accompaniment_level();
// The clock and the effects panel's tempo slider take `tempo` (nothing for 0 or less); the
// document keeps its own.
void show_tempo(short tempo);
// The instruments panel (and the canvas assistant's twins) filled for the soloists' patch of
// the moment; a category chosen in the assistant's popup.
void fill_instruments_of_current_patch();
void change_instrument_from_assistant(short category);
void fill_label_favoris();
// The instruments panel, the canvas assistant's twins and the favourites' names made again from
// the synthesizer definition of output 1, which the MIDI configuration may have changed.
void instruments_follow_synthesizer();

// The Start/Stop item of the effects panel, as a click on it (nothing without the panel).
void start_stop_automatic();
// Stops automatic play as the Stop of the effects panel does (nothing while it does not run).
void stop_automatic_play();
// Starts automatic play of the whole score (StartScope::WholeScore), as the Start of the
// effects panel does otherwise; nothing without the panel or while automatic play runs.
void start_whole_score_automatic();
// Automatic play has come to the end of the piece by itself (the player has reset its own
// fields): the button offers Start again, every staff plays again (as after Stop), the timer
// goes back to its touch-play period and the tablet takes the score again.
void automatic_play_ended(Brindlecot* v);
// Steps a slider of a panel and runs its item (nothing without the panel).
void step_panel_slider(CDialog* panel, short item, short step);
// A slider's value, or `otherwise` without the panel.
short panel_slider(CDialog* panel, short item, short otherwise);
