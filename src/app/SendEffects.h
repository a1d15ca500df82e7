#pragma once
// Live controller output of the play-along: the soloist's and the accompaniment's sound shaped
// while the user plays.
//
// A slider, the pen pressure, the height of the touch inside the measure, a key or a joystick
// button gives a value; a `maj_` function turns it into a pending value of the play-along view
// (`LiveControls`, a `next_` field); `maj_controls` sends every pending value that moved far
// enough from the last one sent (a `cur_` field) as MIDI messages and forgets the pending one.
// Which source drives what is chosen by parameters 15 (pen pressure) and 16 (touch height).
//
// Every data byte that leaves here is held to 0..127.
//
// Threads: the `maj_` functions run on the program's thread (panels, keys, tablet and mouse);
// `live_pass` on the timer thread inside the play-along task, `maj_controls` on the program's
// thread after a change of the touch height. The pending and sent values are atomics. The timer
// thread never reads the document or the settings: the program's thread copies what the pass
// needs of them (`LiveSnapshot`) and hands the copy over (`LiveHandOver`); the pass allocates
// nothing.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

struct Synthe;

struct Ins;
struct Document;
struct MidiEvent;

// The volume (controller 7) that the band's own tracks last gave each channel of port 1 in the
// play-along, as a track holds it, before the accompaniment level scales it; -1 none yet.
// Written by the player as it replays the tracks, read by the live controllers' pass.
struct BandVolumes {
    static constexpr short kChannels = 16;
    BandVolumes() { clear(); }
    void clear()
    {
        for (std::atomic<short>& v : raw) v = -1;
    }
    std::atomic<short> raw[kChannels];
};
// The volume a band track's own volume `raw` plays at under the accompaniment level (0-100):
// 50 keeps it, 100 doubles it, within 0-127; as the player replays the track's volumes.
short band_volume_at_level(short raw, short level);

// A controller that the assistant's mixer set over measures first..last of a band track while
// the play-along plays column `macc` (0: none) at accompaniment level `level` (0-100, -1 none
// sent yet).
struct MixerChange {
    short macc = 0, first = 0, last = 0;
    short controller = 0, value = 0;
    short level = -1;
};
constexpr short kMixerVolume = 7;  // the volume controller
// Whether the band hears the change at once: the column played lies in first..last. `heard` is
// the value it then sends: a volume at the accompaniment level, as the player replays the band's
// own (`band_volume_at_level`), any other controller as set; within 0..127.
bool mixer_value_heard(const MixerChange& c, unsigned char* heard);

// The pending (`next_`, -1 nothing pending) and last sent (`cur_`, -1 nothing sent yet) values
// of the play-along view. The view starts with every value -1 but `next_pitchbend`, 0, so the
// first pass sends the centred pitch bend.
struct LiveControls {
    std::atomic<short> next_volsol{-1}, cur_volsol{-1};  // soloist volume, 0-127
    std::atomic<short> next_volacc{-1}, cur_volacc{-1};  // accompaniment level, 0-100
    std::atomic<short> next_vibrato{-1}, cur_vibrato{-1};  // soloist modulation, 0-127
    std::atomic<short> next_revsol{-1}, cur_revsol{-1};  // soloist reverb, 0-127
    std::atomic<short> next_chorus{-1}, cur_chorus{-1};  // soloist chorus, 0-127
    std::atomic<short> next_porta{-1}, cur_porta{-1};  // soloist portamento time, 0-64
    std::atomic<short> next_pitchbend{0}, cur_pitchbend{-1};  // percent of the full bend, signed
    // The next pass sends every value sent so far again (see `send_all_again`).
    std::atomic<bool> all_again{false};
};

// The outputs lost what was sent (a play of the score set its instruments up anew): the next
// pass sends again each value last sent, or the newer value waiting in its place, whatever the
// dead band; values never sent stay so.
void send_all_again(LiveControls& c);

// A pending value goes out when nothing was sent yet or when it differs from the last one sent
// by more than this.
constexpr short kLiveDeadBand = 3;

// ---- Values: the sources turned into pending values (all divisions integer) ----

// The pen pressure (thousandths) in percent of the pressure window min..max (parameters 13 and
// 14): 0 up to min, rising to 100 at max; 0 when the window is empty or reversed.
short echelle_pression(short pres, short min, short max);
// The same with the window of the parameters.
short echelle_pression(short pres);

// What drives one value at a moment: the slider's value (0-100; octaves, a small signed
// number, for the transposition slider), the pressure in percent, the touch height in percent,
// the targets of parameters 15 and 16, and whether automatic play runs.
struct LiveSource {
    short slider = 0;
    short pressure = 0;
    short height = 0;
    short pressure_drives = 1;
    short height_drives = 2;
    bool automatic = false;
};
short soloist_volume_value(const LiveSource& s);  // 0-127
// The soloist volume the first instrument keeps as its own (saved with the score, exported,
// shown again by the volumes panel): the level the slider sets. The touch height and the pen
// pressure shape only what is heard at the moment; kept, they would lower the level at each play.
short kept_soloist_volume(short slider);  // 0-127
short accompaniment_level_value(const LiveSource& s);  // 0-100
short vibrato_value(const LiveSource& s);  // 0-127
short portamento_value(const LiveSource& s);  // 0-64
short reverb_value(short slider);  // 0-127
short chorus_value(short slider);  // 0-127
// The transposition in octaves, at most +2 (the player moves the soloist by whole octaves).
short transposition_value(const LiveSource& s);

// The `maj_` functions: the pending value from the slider named (its value given) and the live
// source of the moment (pen pressure, `hpor`, parameters 15 and 16). Nothing without `controls`.
void maj_volume_soliste(LiveControls* controls, short slider, bool automatic);
void maj_volume_accomp(LiveControls* controls, short slider);
void maj_vibrato(LiveControls* controls, short slider);
void maj_porta(LiveControls* controls, short slider);
void maj_reverb(LiveControls* controls, short slider);
void maj_chorus(LiveControls* controls, short slider);
// `transpo` (octaves) from the transposition slider.
void maj_transpo(short slider);

// The touch height inside the measure in percent (100 at its top), set by the touch locator.
extern std::atomic<short> hpor;

// ---- Messages ----

struct LiveMessage {
    short port;
    short tot;  // 2 or 3 bytes
    unsigned char bytes[3];
    bool operator==(const LiveMessage& o) const
    {
        return port == o.port && tot == o.tot && bytes[0] == o.bytes[0] && bytes[1] == o.bytes[1] &&
            (tot < 3 || bytes[2] == o.bytes[2]);
    }
};

// What the messages need of one instrument record.
struct LiveInstrument {
    short port = 1;
    short canal = 1;
    bool soloist = false;  // bit 0 of `in_roll`
    unsigned char volume = 255;  // `effet` 7, 255 never set
    bool band_track = false;  // `volume` is the one the band's track gives at the column in play
    bool operator==(const LiveInstrument& o) const
    {
        return port == o.port && canal == o.canal && soloist == o.soloist && volume == o.volume &&
            band_track == o.band_track;
    }
};
LiveInstrument live_instrument(const Ins& ins);

// Whom the messages go to: the instruments 1..count, the staff touched (`psol`, 0 none),
// parameters 15 and 16, the metronome's instrument and its floor.
struct LiveTargets {
    const LiveInstrument* ins = nullptr;  // entries 1..count
    short count = 0;
    short psol = 0;
    short pressure_drives = 1;
    short height_drives = 2;
    short portee_metronome = 0;
    short metro_velo = 0;
    // The volumes the band's tracks gave (null: none known).
    const BandVolumes* band = nullptr;
};
// What a pass reads besides the pending values, copied on the program's thread: the open
// document's instruments 1..min(tracks, instruments) (entry 0 unused), parameters 15 and 16,
// the metronome's staff and its floor (`metro_velo`); `out` is room for one pass's messages.
struct LiveSnapshot {
    std::vector<LiveInstrument> ins;
    short pressure_drives = 1;
    short height_drives = 2;
    short portee_metronome = 0;
    short metro_velo = 0;
    std::vector<LiveMessage> out;
    // The same targets (the room for messages aside).
    bool same_targets(const LiveSnapshot& o) const
    {
        return ins == o.ins && pressure_drives == o.pressure_drives && height_drives == o.height_drives &&
            portee_metronome == o.portee_metronome && metro_velo == o.metro_velo;
    }
};
// The volume (controller 7) that replaying events 1..`last` of a track (entry 0 unused) leaves
// its channel at: the value of the last volume controller among them, `own` when none sets one.
unsigned char volume_in_force(const MidiEvent* events, int32_t last, unsigned char own);
// The volume of staff `staff`'s instrument while column `column` plays: what its track's events
// up to the end of that column leave its channel at (a band sets its channels' volumes in its
// patterns), else the instrument's own; its own too for column 0.
unsigned char band_volume(const Document* d, short staff, short column);
// The volume that staff `staff`'s track gives its channel up to the end of column `column` (or
// the nearest column before it that holds events); -1 when it sets none.
short band_track_volume(const Document* d, short staff, short column);
// The snapshot of the open document, the parameters and `metro_velo`, with room for the most
// messages one pass sends (program's thread). With a column in play (`column`, 0 none), each
// accompaniment instrument's volume is the one its track gives it there (`band_volume`), so that
// the accompaniment level scales what the band plays.
LiveSnapshot live_snapshot(const Document* d, short portee_metronome, short column = 0);
// The targets of a snapshot for the staff touched.
LiveTargets live_targets(const LiveSnapshot& s, short psol);

// Hands snapshots from the program's thread to the timer thread. `publish` (program's thread)
// leaves a copy under a lock; `take` (timer thread) swaps it in when the lock is free and a new
// one waits, else keeps the one it has: it never waits, never allocates, and the storage it
// gives back is freed by the next `publish`, on the program's thread. The snapshot `take`
// returns belongs to the timer thread until its next `take`.
class LiveHandOver {
public:
    // Publishes `s` unless it has the same targets as the last one published.
    void publish(const LiveSnapshot& s);
    LiveSnapshot& take();

private:
    std::mutex lock_;
    std::atomic<bool> fresh_{false};
    LiveSnapshot pending_;  // under `lock_`
    LiveSnapshot current_;  // the timer thread's
    LiveSnapshot published_;  // the program's thread's
};

void soloist_volume_messages(const LiveTargets& t, short v, std::vector<LiveMessage>* out);
// Level 0-100: 50 keeps each accompaniment instrument's own volume (`effet` 7; 100 when it was
// never set), 0 silences it, 100 gives 127; an instrument whose band track gives its channel a
// volume (as the player replayed it on port 1, else as the snapshot read it at the column in
// play) takes that one as the replay will scale it (`band_volume_at_level`); the metronome's
// instrument never goes below `metro_velo`.
void accompaniment_level_messages(const LiveTargets& t, short level, std::vector<LiveMessage>* out);
void vibrato_messages(const LiveTargets& t, short v, std::vector<LiveMessage>* out);  // CC1, v x 0.7
void reverb_messages(const LiveTargets& t, short v, std::vector<LiveMessage>* out);  // CC91
void chorus_messages(const LiveTargets& t, short v, std::vector<LiveMessage>* out);  // CC93
void portamento_messages(const LiveTargets& t, short p, std::vector<LiveMessage>* out);  // CC65 then CC5
void pitchbend_messages(const LiveTargets& t, short b, std::vector<LiveMessage>* out);
// The 14-bit pitch-bend word for a bend in percent (8192 the centre).
short pitchbend_word(short percent);

// Takes a pending value: true (and its value) when it is to be sent; the pending value is
// forgotten in both cases.
bool take_pending(std::atomic<short>& next, std::atomic<short>& cur, short* value);

// What one pass sends, in order: soloist volume, accompaniment level, vibrato, reverb, chorus,
// portamento, pitch bend. `restyle` (may be null) re-sends the composition assistant's style at
// a volume percentage and is true when it did: then the accompaniment level sends nothing else.
std::vector<LiveMessage> live_controller_messages(LiveControls& c, const LiveTargets& t,
                                                  bool (*restyle)(short percent));
// The same into `out` (cleared first; it grows only beyond its capacity).
void live_controller_messages(LiveControls& c, const LiveTargets& t, bool (*restyle)(short percent),
                              std::vector<LiveMessage>* out);

// ---- Sending ----

// One pass over the play-along view's pending values, sent to the MIDI outputs, on the program's
// thread: the targets of the open document, its band's volumes those of column `column` (0 none)
// or, where the play-along's player replayed them, those of `band`.
void maj_controls(LiveControls& c, short psol, short portee_metronome, short column, const BandVolumes* band = nullptr);
// The same on the timer thread, to the targets of the latest snapshot handed over.
void live_pass(LiveControls& c, LiveHandOver& targets, short psol, const BandVolumes* band = nullptr);
// What gives MIDI channel `canal` (1-16) instrument number `patch` of `syn`: the selection of the
// bank of the definition's first instrument of that number (none when the definition lists no
// such bank or instrument: then its first bank), then the two-byte program change. Each entry is
// one message; a bank selected by a system-exclusive message is one entry starting with 0xF0.
std::vector<std::vector<unsigned char>> patch_messages(Synthe* syn, short patch, short canal);
// The program change of `patch` (1-based) with its bank select, on port 1: `chan` -1 to every
// soloist instrument, else to the 0-based channel `chan`. Nothing without a synthesizer
// definition for output 1.
void envoyer_patch(short patch, short chan);
// Sends the messages to the MIDI outputs (nothing without the MIDI layer).
void send_live_messages(const std::vector<LiveMessage>& messages);
