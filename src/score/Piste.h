#pragma once
// MIDI tracks: per staff, a list of time-stamped messages in time order (480 ticks per quarter
// note). A message of 1 to 3 bytes fills its unused bytes with 0xFF, so every MIDI message has
// 0xFF as its fourth byte; an event whose fourth byte is not 0xFF is internal (first byte 1: a
// tempo change, bytes 2 and 3 high byte first; 2 and 3: lyrics and score-following markers).
//
// The track and its events are one block: a track that grows moves, and its owner takes the
// new address.

#include "framework/Arrays.h"

#include <cstdint>

struct MidiEvent {
    int32_t time;  // ticks from the start of the score
    unsigned char buf[4];
};

// Whether `e` is an internal tempo change.
inline bool is_tempo_event(const MidiEvent& e)
{
    return e.buf[3] != 0xFF && e.buf[0] == 1;
}

// The fourth byte of a tempo change that the notation's tempo marks wrote into a track: beyond
// the hundredths a tempo read from a file carries (1 to 100), so read as a whole tempo. A track
// made again from the notation drops these and keeps the tempo changes it holds of its own.
constexpr unsigned char kTempoFromNotation = 0xFE;
inline bool is_tempo_from_notation(const MidiEvent& e)
{
    return is_tempo_event(e) && e.buf[3] == kTempoFromNotation;
}

// The controllers that a staff played from its notation (a soloist's) still takes from its
// track, which its notation cannot hold: the volume, the expression and the sustain pedal.
constexpr unsigned char kVolumeControllerNumber = 7, kExpressionControllerNumber = 11, kSustainPedalNumber = 64;
inline bool is_controller_beside_notation(unsigned char status, unsigned char controller)
{
    return (status & 0xF0) == 0xB0 &&
        (controller == kVolumeControllerNumber || controller == kExpressionControllerNumber ||
         controller == kSustainPedalNumber);
}
inline bool plays_beside_notation(const MidiEvent& e)
{
    return e.buf[3] == 0xFF && is_controller_beside_notation(e.buf[0], e.buf[1]);
}

constexpr short PISTE_NEW_ROOM = 1000;  // room of a new track
constexpr short PISTE_MAX_EVENTS = 7997;  // a track never holds more

struct Piste {
    short tot;  // number of events
    short max;  // room
    short next;  // position kept by the track's users
    unsigned char tab[128];  // working tables and values of the track's users
    short mesi[128];
    short noti[128];
    CArrayInt arp_start;
    CArrayInt arp_stop;
    short arp_cur;
    int32_t last_tsol;
    short full_told;  // 1 once the user was told that the track refuses events
    MidiEvent event[1];  // entries 1 to max (the block extends past the declared size)
};

// Whether `e` strikes a note (a note-on of non-zero velocity).
inline bool begins_note(const MidiEvent& e)
{
    return e.buf[3] == 0xFF && (e.buf[0] & 0xF0) == 0x90 && e.buf[2] != 0;
}
// Whether track `t` strikes a note (none without a track).
inline bool track_begins_a_note(const Piste* t)
{
    for (short i = 1; t && i <= t->tot; i++)
        if (begins_note(t->event[i])) return true;
    return false;
}

// A new empty track with room for max events (held to 1 to 7,997).
Piste* creer_piste(short max);
void detruire_piste(Piste* piste);

Piste* inserer_dans_piste(int32_t time, short length, char* bytes, Piste* piste);
short send_piste(short track, int32_t time, short length, char* bytes);
// How many more events `send_piste` takes on that track before it is full (0 without a track).
short send_piste_room(short track);
// Tells the user, once for the track, that it is full and refuses what follows.
void tell_track_full(short track);
short is_note_on(MidiEvent* event, short pitch);
short is_note_off(MidiEvent* event, short pitch);
void effacer_piste_entre(short track, short first, short last, short notes, short others);
void nettoyer_piste_notes(short track, short first, short last);
void supprimer_piste_entre(short track, short first, short last);
void trier_piste(short track);
// Links the track's events to its staff's measures; returns the staff's measure count.
short maj_rel_piste_mesures(short track);
