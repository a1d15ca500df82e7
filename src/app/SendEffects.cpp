/*
 * Turns the play-along sliders, the tablet's pressure and the touch height into MIDI messages for
 * the instruments. The `maj_` functions scale a slider with the touch and leave the result in a
 * `next_` field of `LiveControls`; a later pass takes what is pending, compares it with the `cur_`
 * value last sent and builds messages for the soloists or the band. The targets come from a
 * snapshot of the document, made on the spot by `maj_controls` or passed between threads by
 * `LiveHandOver` for `live_pass`. Transposition sends nothing and goes straight to `transpo`,
 * while instrument changes go out at once through `envoyer_patch`.
 */
#include "app/SendEffects.h"

#include "app/OpenDocument.h"
#include "app/OptionFiles.h"
#include "app/Parametres.h"
#include "framework/CApplication.h"
#include "framework/TabletManager.h"
#include "midi/CMidi.h"
#include "midi/Synthe.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "score/CMeasure.h"
#include "score/Piste.h"

#include <algorithm>
#include <cstring>
#include <utility>

// The height of the touch as a percentage, read by `source_now` whenever a value is computed.
std::atomic<short> hpor{100};

namespace {

constexpr short kVolumeController = 7, kModulation = 1, kReverb = 91, kChorus = 93, kPortamentoSwitch = 65,
                kPortamentoTime = 5;
constexpr short kMaxData = 127;
constexpr unsigned char kReplayedMessage = 0xFF;  // byte 3 of a track's MIDI message (others are the program's own)
constexpr unsigned char kControlChange = 0xB0;
constexpr short kMaxPortamento = 64;
constexpr int kBankMessageBytes = 24;  // the most a definition's bank selection holds
constexpr short kMaxTransposition = 2;  // octaves
// Lies outside the data range 0 to 127, so it cannot be mistaken for a volume, not even for 0.
constexpr short kVolumeNeverSet = 255;
constexpr short kDefaultVolume = 100;  // what a device plays at before any volume is sent
constexpr short kBendCentre = 8192;
// The most messages a pass sends to one instrument: one per value, two for the portamento.
constexpr size_t kMessagesPerInstrument = 8;
// A bend no pass sends, which makes the next pass send the bend of the moment.
constexpr short kBendNeverSent = -32768;

// A MIDI data byte must keep its high bit clear, or the receiver would take it for a status byte;
// hence the clamp on both sides.
unsigned char data_byte(int v)
{
    return (unsigned char)std::clamp(v, 0, (int)kMaxData);
}

bool soloist(const LiveInstrument& ins)
{
    return ins.soloist;
}

LiveMessage control_change(const LiveInstrument& ins, short controller, int value)
{
    LiveMessage m{};
    m.port = ins.port;
    m.tot = 3;
    // Channels count from 1 in the instruments and from 0 in the message: channel 10 gives 0xB9.
    m.bytes[0] = (unsigned char)(0xB0 + ((ins.canal - 1) & 0x0F));
    m.bytes[1] = (unsigned char)controller;
    m.bytes[2] = data_byte(value);
    return m;
}

// The soloist instruments a value goes to: only the staff touched when the parameters make the
// touch drive that value and a staff is touched, else every soloist instrument.
template <class Build> void to_soloists(const LiveTargets& t, short target, Build build, std::vector<LiveMessage>* out)
{
    // A touched staff gets the value even if it is not a soloist. A `psol` of 0 or beyond the
    // count means no staff is touched, and the soloist test decides instead.
    const bool touched_only =
        t.psol > 0 && t.psol <= t.count && (t.pressure_drives == target || t.height_drives == target);
    for (short i = 1; i <= t.count; i++) {
        if (touched_only ? i != t.psol : !soloist(t.ins[i])) continue;
        build(t.ins[i], out);
    }
}

// The value from the slider when pressure drives it: the slider gives the floor, the pressure
// rises from it to the ceiling.
short pressed_from_floor(short slider, short pressure, short ceiling)
{
    // Slider 50 with ceiling 127 gives a floor of 63; pressure 50 adds half of the remaining 64,
    // which makes 95. Pressure 0 leaves the floor, pressure 100 reaches the ceiling.
    const int base = slider * ceiling / 100;
    return (short)(pressure * (ceiling - base) / 100 + base);
}

// Bounds the top only. Negative values pass through, which the downward transpositions need.
short at_most(int v, short ceiling)
{
    return (short)std::min(v, (int)ceiling);
}

}  // namespace

short echelle_pression(short pres, short min, short max)
{
    // An empty or reversed range gives 0 and keeps the division below from dividing by zero.
    if (max <= min) return 0;
    int v = (int)(pres * 100.0 / 1000.0);
    v = std::clamp(v, (int)min, (int)max);
    // Stretches the part between `min` and `max` to 0 to 100: a raw 500 is 50 percent, and with
    // limits 20 and 70 it becomes 30 * 100 / 50 = 60.
    return (short)((short)((v - min) * 100) / (max - min));
}

short echelle_pression(short pres)
{
    return echelle_pression(pres, param[parameter::PressureMin], param[parameter::PressureMax]);
}

// Pressure adds to the slider, whereas height takes away from it: slider 80 at height 50 gives 80
// * 50 * 127 / 10000 = 50. An automatic change ignores the touch and follows the slider alone.
// Pressure wins if both are set to drive the volume.
short soloist_volume_value(const LiveSource& s)
{
    int v;
    if (s.pressure_drives == drives::SoloistVolume && !s.automatic)
        v = pressed_from_floor(s.slider, s.pressure, kMaxData);
    else if (s.height_drives == drives::SoloistVolume && !s.automatic)
        v = s.slider * s.height * kMaxData / 10000;
    else
        v = s.slider * kMaxData / 100;
    return at_most(v, kMaxData);
}

// A negative slider counts as 0, since `maj_volume_soliste` stores the result in an unsigned byte.
short kept_soloist_volume(short slider)
{
    return at_most(std::max(slider, (short)0) * kMaxData / 100, kMaxData);
}

// The level is a percentage, not a MIDI value; `accompaniment_level_messages` turns it into
// volumes. Pressure fills the gap above the slider, so slider 40 and pressure 50 give 70, while
// height replaces the slider altogether.
short accompaniment_level_value(const LiveSource& s)
{
    int v;
    if (s.pressure_drives == drives::AccompanimentLevel)
        v = s.pressure * (100 - s.slider) / 100 + s.slider;
    else if (s.height_drives == drives::AccompanimentLevel)
        v = s.height;
    else
        v = s.slider;
    return at_most(v, 100);
}

// A controller that the pressure, the height or else the slider drives, scaled to its ceiling.
static short driven_value(const LiveSource& s, decltype(s.pressure_drives) drive, int ceiling)
{
    int v;
    if (s.pressure_drives == drive)
        v = pressed_from_floor(s.slider, s.pressure, ceiling);
    else if (s.height_drives == drive)
        v = s.height * ceiling / 100;
    else
        v = s.slider * ceiling / 100;
    return at_most(v, ceiling);
}

short vibrato_value(const LiveSource& s)
{
    return driven_value(s, drives::Vibrato, kMaxData);
}

short portamento_value(const LiveSource& s)
{
    return driven_value(s, drives::Portamento, kMaxPortamento);
}

short reverb_value(short slider)
{
    return at_most(slider * kMaxData / 100, kMaxData);
}
short chorus_value(short slider)
{
    return at_most(slider * kMaxData / 100, kMaxData);
}

short transposition_value(const LiveSource& s)
{
    int v;
    if (s.pressure_drives == drives::Transposition) {
        // Pressure only raises the slider's octave: below 40 it adds nothing, from 40 one octave,
        // from 80 two. The sum is then held to the ceiling, so a slider already at 2 stays there.
        v = (int)(s.pressure * 2.5) / 100 + s.slider;
    } else if (s.height_drives == drives::Transposition) {
        const short h = s.height;
        // The middle band, 30 to 69, leaves the pitch as written; the octaves lie above and below
        // it, and the outermost ones need a height near the edge.
        v = h >= 97 ? 2 : h >= 70 ? 1 : h >= 30 ? 0 : h >= 2 ? -1 : -2;
    } else {
        v = s.slider;
    }
    return at_most(v, kMaxTransposition);
}

namespace {

LiveSource source_now(short slider, bool automatic)
{
    LiveSource s;
    s.slider = slider;
    // The pressure and height are those of the moment of the call, so a value stays as computed
    // until its `maj_` function runs again.
    s.pressure = echelle_pression(get_tablet_pressure());
    s.height = hpor;
    s.pressure_drives = param[parameter::PressureDrives];
    s.height_drives = param[parameter::HeightDrives];
    s.automatic = automatic;
    return s;
}

}  // namespace

void maj_volume_soliste(LiveControls* c, short slider, bool automatic)
{
    if (!c) return;
    const short v = soloist_volume_value(source_now(slider, automatic));
    c->next_volsol = v;
    // The first instrument keeps the level set, not the one of this touch.
    if (doc && doc->ins && doc->tot_ins >= 1)
        doc->ins[1].effet[kVolumeController] = (unsigned char)kept_soloist_volume(slider);
}

void maj_volume_accomp(LiveControls* c, short slider)
{
    if (c) c->next_volacc = accompaniment_level_value(source_now(slider, false));
}

void maj_vibrato(LiveControls* c, short slider)
{
    if (c) c->next_vibrato = vibrato_value(source_now(slider, false));
}

void maj_porta(LiveControls* c, short slider)
{
    if (c) c->next_porta = portamento_value(source_now(slider, false));
}

void maj_reverb(LiveControls* c, short slider)
{
    if (c) c->next_revsol = reverb_value(slider);
}

void maj_chorus(LiveControls* c, short slider)
{
    if (c) c->next_chorus = chorus_value(slider);
}

void maj_transpo(short slider)
{
    transpo = transposition_value(source_now(slider, false));
}

LiveInstrument live_instrument(const Ins& ins)
{
    LiveInstrument i;
    i.port = ins.port;
    i.canal = ins.canal;
    i.soloist = (ins.in_roll & 1) != 0;
    i.volume = ins.effet[kVolumeController];
    return i;
}

// Walks back from event `last` to event 1, so the first match is the latest volume change at that
// point. Messages whose byte 3 is not 0xFF are passed over, as are values above 127. Without a
// match, or without events, the answer is `own`.
unsigned char volume_in_force(const MidiEvent* events, int32_t last, unsigned char own)
{
    for (int32_t k = last; events && k >= 1; k--) {
        const unsigned char* b = events[k].buf;
        if (b[3] == kReplayedMessage && (b[0] & 0xF0) == kControlChange && b[1] == kVolumeController &&
            b[2] <= kMaxData)
            return b[2];
    }
    return own;
}

// Returns -1 when the staff has no track or no volume message applies, so that a real volume of 0
// stays distinct from none.
short band_track_volume(const Document* d, short staff, short column)
{
    if (!d || !d->ins || staff < 1 || staff > d->tot_ins) return -1;
    const Piste* track = staff <= d->tot_piste && d->piste ? d->piste[staff] : nullptr;
    if (!track) return -1;
    // The last event of the column, or of the nearest column before it that holds any.
    for (short c = column; c >= 1; c--) {
        const short id = mesure_maitre_id(d, c, staff);
        const CMeasure* m = id ? d->mes[id] : nullptr;
        if (!m || m->tot_event < 1) continue;
        // A measure starting at event 10 with 4 events ends at 13; the cap at `track->tot` keeps
        // the search inside the track's events.
        const int32_t last = std::min<int32_t>((int32_t)m->first_event + m->tot_event - 1, track->tot);
        if (last < 1) continue;
        // One search is enough, because `volume_in_force` goes on past the start of the measure to
        // the start of the track. Earlier columns need no visit of their own.
        const unsigned char v = volume_in_force(track->event, last, kVolumeNeverSet);
        return v == kVolumeNeverSet ? (short)-1 : (short)v;
    }
    return -1;
}

unsigned char band_volume(const Document* d, short staff, short column)
{
    if (!d || !d->ins || staff < 1 || staff > d->tot_ins) return kVolumeNeverSet;
    const short from_track = band_track_volume(d, staff, column);
    return from_track >= 0 ? (unsigned char)from_track : d->ins[staff].effet[kVolumeController];
}

LiveSnapshot live_snapshot(const Document* d, short portee_metronome, short column)
{
    LiveSnapshot s;
    const short count = d && d->ins ? std::max<short>(std::min(d->tot_piste, d->tot_ins), 0) : (short)0;
    // Entry 0 stays unused so that indexes match the staff numbers, which count from 1.
    s.ins.resize((size_t)count + 1);
    for (short i = 1; i <= count; i++) {
        LiveInstrument& ins = s.ins[(size_t)i];
        ins = live_instrument(d->ins[i]);
        // Only band instruments take their volume from the track, and only with a column above 0;
        // a column of 0 leaves each instrument's own setting. `band_track` records which source
        // was used, since the level scales the two differently.
        const short from_track = !ins.soloist && column > 0 ? band_track_volume(d, i, column) : (short)-1;
        if (from_track >= 0) {
            ins.volume = (unsigned char)from_track;
            ins.band_track = true;
        }
    }
    s.pressure_drives = param[parameter::PressureDrives];
    s.height_drives = param[parameter::HeightDrives];
    s.portee_metronome = portee_metronome;
    s.metro_velo = metro_velo;
    // Reserved here so that the pass filling `out` need not allocate memory while the music plays.
    s.out.reserve(kMessagesPerInstrument * (size_t)count);
    return s;
}

LiveTargets live_targets(const LiveSnapshot& s, short psol)
{
    LiveTargets t;
    // Borrows the snapshot's array instead of copying it: the snapshot must outlive the targets,
    // and its `ins` must not be resized meanwhile.
    t.ins = s.ins.data();
    t.count = (short)(s.ins.empty() ? 0 : s.ins.size() - 1);
    t.psol = psol;
    t.pressure_drives = s.pressure_drives;
    t.height_drives = s.height_drives;
    t.portee_metronome = s.portee_metronome;
    t.metro_velo = s.metro_velo;
    return t;
}

void LiveHandOver::publish(const LiveSnapshot& s)
{
    // Unchanged targets end here, before the lock. `published_` holds its own copy for this test
    // because `take` swaps `pending_` away.
    if (s.same_targets(published_)) return;
    published_ = s;
    std::lock_guard<std::mutex> hold(lock_);
    pending_ = s;  // frees what the timer thread gave back
    // Copying a vector does not carry its spare capacity over, so the room for messages is
    // reserved again, here and not in the pass.
    pending_.out.reserve(kMessagesPerInstrument * pending_.ins.size());
    fresh_.store(true, std::memory_order_release);
}

LiveSnapshot& LiveHandOver::take()
{
    // Never waits: if the publisher holds the lock, the pass goes on with its current snapshot,
    // and `fresh_` stays set so that a later call tries again. The swap copies nothing and hands
    // the old snapshot back for `publish` to overwrite.
    if (fresh_.load(std::memory_order_acquire) && lock_.try_lock()) {
        std::swap(current_, pending_);
        fresh_.store(false, std::memory_order_relaxed);
        lock_.unlock();
    }
    return current_;
}

void soloist_volume_messages(const LiveTargets& t, short v, std::vector<LiveMessage>* out)
{
    to_soloists(
        t, drives::SoloistVolume,
        [v](const LiveInstrument& ins, std::vector<LiveMessage>* o) {
            o->push_back(control_change(ins, kVolumeController, v));
        },
        out);
}

// Level 50 leaves the track's volume as it is and 100 doubles it up to the limit: a raw 80 gives
// 120 at level 75 and 127 at level 100.
short band_volume_at_level(short raw, short level)
{
    return (short)std::clamp(level * raw * 2 / 100, 0, (int)kMaxData);
}

bool mixer_value_heard(const MixerChange& c, unsigned char* heard)
{
    if (c.macc < 1 || c.macc < c.first || c.macc > c.last) return false;
    // Only the volume is scaled by the level, and a negative level means no scaling at all.
    const short value = c.controller == kMixerVolume && c.level >= 0 ? band_volume_at_level(c.value, c.level) : c.value;
    *heard = data_byte(value);
    return true;
}

void accompaniment_level_messages(const LiveTargets& t, short level, std::vector<LiveMessage>* out)
{
    for (short i = 1; i <= t.count; i++) {
        const LiveInstrument& ins = t.ins[i];
        if (soloist(ins)) continue;
        // The volume the band's own track gives the channel, as the player replayed it or as the
        // track holds it at the column in play: the level scales it as the replay will.
        short from_track = t.band && ins.port == 1 && ins.canal >= 1 && ins.canal <= BandVolumes::kChannels
            ? t.band->raw[ins.canal - 1].load()
            : (short)-1;
        // The replayed volume comes first; the snapshot's value serves until the player has
        // replayed one, and for channels that `band` does not cover.
        if (from_track < 0 && ins.band_track) from_track = ins.volume;
        const int base = ins.volume == kVolumeNeverSet ? kDefaultVolume : std::min((int)ins.volume, (int)kMaxData);
        // Without a track volume, level 50 gives the instrument's own volume, with one slope down
        // to 0 and another up to 127. For a base of 100, level 25 gives 50 and level 75 gives 25 *
        // 27 / 50 + 100 = 113. Doubling instead would reach the limit early on loud instruments.
        int v = from_track >= 0 ? band_volume_at_level(from_track, level)
            : level <= 50       ? level * base / 50
                                : (level - 50) * (kMaxData - base) / 50 + base;
        v = std::clamp(v, 0, (int)kMaxData);
        // The floor comes after the scaling, so lowering the band never takes the metronome's
        // staff below `metro_velo`.
        if (i == t.portee_metronome && v < t.metro_velo) v = t.metro_velo;
        out->push_back(control_change(ins, kVolumeController, v));
    }
}

void vibrato_messages(const LiveTargets& t, short v, std::vector<LiveMessage>* out)
{
    // Uses only part of the modulation range: the full 127 becomes a depth of 88.
    const int depth = (int)(v * 0.7);
    to_soloists(
        t, drives::Vibrato,
        [depth](const LiveInstrument& ins, std::vector<LiveMessage>* o) {
            o->push_back(control_change(ins, kModulation, depth));
        },
        out);
}

// Goes to every soloist whichever staff is touched, as neither pressure nor height can drive the
// reverb; the chorus does the same.
void reverb_messages(const LiveTargets& t, short v, std::vector<LiveMessage>* out)
{
    for (short i = 1; i <= t.count; i++)
        if (soloist(t.ins[i])) out->push_back(control_change(t.ins[i], kReverb, v));
}

void chorus_messages(const LiveTargets& t, short v, std::vector<LiveMessage>* out)
{
    for (short i = 1; i <= t.count; i++)
        if (soloist(t.ins[i])) out->push_back(control_change(t.ins[i], kChorus, v));
}

void portamento_messages(const LiveTargets& t, short p, std::vector<LiveMessage>* out)
{
    to_soloists(
        t, drives::Portamento,
        [p](const LiveInstrument& ins, std::vector<LiveMessage>* o) {
            // A time of 0 switches the glide off; any other value switches it on at full, and the
            // time follows in its own message.
            o->push_back(control_change(ins, kPortamentoSwitch, p == 0 ? 0 : kMaxData));
            o->push_back(control_change(ins, kPortamentoTime, p));
        },
        out);
}

short pitchbend_word(short percent)
{
    // Maps the percentage around the centre and keeps the word within 14 bits: 0 gives 8192 and 50
    // gives 4095 + 8192 = 12287.
    const int w = std::clamp((int)(percent * 81.91), -kBendCentre, kBendCentre - 1);
    return (short)(w + kBendCentre);
}

void pitchbend_messages(const LiveTargets& t, short b, std::vector<LiveMessage>* out)
{
    const short w = pitchbend_word(b);
    to_soloists(
        t, drives::PitchBend,
        [w](const LiveInstrument& ins, std::vector<LiveMessage>* o) {
            LiveMessage m{};
            m.port = ins.port;
            m.tot = 3;
            m.bytes[0] = (unsigned char)(0xE0 + ((ins.canal - 1) & 0x0F));
            // The word travels as two 7-bit halves, low half first: 12287 becomes 127 and 95.
            m.bytes[1] = (unsigned char)(w & 0x7F);
            m.bytes[2] = (unsigned char)((w >> 7) & 0x7F);
            o->push_back(m);
        },
        out);
}

bool take_pending(std::atomic<short>& next, std::atomic<short>& cur, short* value)
{
    // The exchange reads and clears in one step, so a value stored by another thread is either
    // taken now or left whole for the next pass.
    const short n = next.exchange(-1);
    if (n < 0) return false;
    const short c = cur;
    // A value within the dead band is used up without being sent. `cur` keeps the last value sent,
    // so a slow drift still goes out once its total leaves the band. A `cur` of -1 means nothing
    // has been sent, and then any pending value passes.
    if (c != -1 && n <= c + kLiveDeadBand && n >= c - kLiveDeadBand) return false;
    cur = n;
    *value = n;
    return true;
}

void send_all_again(LiveControls& c)
{
    // Only raises a flag; the next pass does the work itself, before it takes any pending value.
    c.all_again = true;
}

namespace {

// What was last sent becomes pending again, unless a newer value already waits.
void pending_again(std::atomic<short>& next, std::atomic<short>& cur)
{
    const short sent = cur.exchange(-1);
    short nothing = -1;
    // The exchange succeeds only while `next` is still -1, so a newer value is not overwritten.
    // With `cur` back at -1 the dead band cannot hold the value back either.
    if (sent >= 0) next.compare_exchange_strong(nothing, sent);
}

}  // namespace

std::vector<LiveMessage> live_controller_messages(LiveControls& c, const LiveTargets& t, bool (*restyle)(short))
{
    std::vector<LiveMessage> out;
    live_controller_messages(c, t, restyle, &out);
    return out;
}

void live_controller_messages(LiveControls& c, const LiveTargets& t, bool (*restyle)(short),
                              std::vector<LiveMessage>* messages)
{
    std::vector<LiveMessage>& out = *messages;
    // Empties the list but keeps its memory, which lets `live_pass` reuse one buffer from pass to
    // pass.
    out.clear();
    if (c.all_again.exchange(false)) {
        for (auto pair :
             {std::make_pair(&c.next_volsol, &c.cur_volsol), std::make_pair(&c.next_volacc, &c.cur_volacc),
              std::make_pair(&c.next_vibrato, &c.cur_vibrato), std::make_pair(&c.next_revsol, &c.cur_revsol),
              std::make_pair(&c.next_chorus, &c.cur_chorus), std::make_pair(&c.next_porta, &c.cur_porta)})
            pending_again(*pair.first, *pair.second);
        c.cur_pitchbend = kBendNeverSent;
    }
    short v = 0;
    if (take_pending(c.next_volsol, c.cur_volsol, &v)) soloist_volume_messages(t, v, &out);
    if (take_pending(c.next_volacc, c.cur_volacc, &v)) {
        // The assistant's style, when one plays, takes the level at twice its percentage.
        if (!restyle || !restyle((short)(v * 2))) accompaniment_level_messages(t, v, &out);
    }
    if (take_pending(c.next_vibrato, c.cur_vibrato, &v)) vibrato_messages(t, v, &out);
    if (take_pending(c.next_revsol, c.cur_revsol, &v)) reverb_messages(t, v, &out);
    if (take_pending(c.next_chorus, c.cur_chorus, &v)) chorus_messages(t, v, &out);
    if (take_pending(c.next_porta, c.cur_porta, &v)) portamento_messages(t, v, &out);
    // The pitch bend follows every change, without a dead band.
    const short bend = c.next_pitchbend;
    if (bend != c.cur_pitchbend) {
        c.cur_pitchbend = bend;
        pitchbend_messages(t, bend, &out);
    }
}

void send_live_messages(const std::vector<LiveMessage>& messages)
{
    if (!application || !application->midi) return;
    for (const LiveMessage& m : messages) {
        char bytes[3] = {(char)m.bytes[0], (char)m.bytes[1], (char)m.bytes[2]};
        application->midi->midi_out(m.tot, bytes, m.port);
    }
}

// Reads the document afresh on each call, so it needs no hand-over. `s` must stay alive until the
// messages are built, because `t` points into it.
void maj_controls(LiveControls& c, short psol, short portee_metronome, short column, const BandVolumes* band)
{
    const LiveSnapshot s = live_snapshot(doc, portee_metronome, column);
    LiveTargets t = live_targets(s, psol);
    t.band = band;
    send_live_messages(live_controller_messages(c, t, nullptr));
}

// Works from the snapshot handed over instead of reading `doc`, and builds its messages in that
// snapshot's own buffer.
void live_pass(LiveControls& c, LiveHandOver& targets, short psol, const BandVolumes* band)
{
    LiveSnapshot& s = targets.take();
    LiveTargets t = live_targets(s, psol);
    t.band = band;
    live_controller_messages(c, t, nullptr, &s.out);
    send_live_messages(s.out);
}

std::vector<std::vector<unsigned char>> patch_messages(Synthe* syn, short patch, short canal)
{
    std::vector<std::vector<unsigned char>> out;
    if (!syn) return out;
    // Bank 0 stands when no instrument has this patch number, and the first bank is used when none
    // has the id found.
    short bank = 0;
    for (short i = 1; i <= syn->tot_instr; i++)
        if (syn->instr[i].num == patch) {
            bank = syn->instr[i].bank;
            break;
        }
    short index = 1;
    for (short i = 1; i <= syn->tot_banque; i++)
        if (syn->banque[i].id == bank) {
            index = i;
            break;
        }
    char selection[kBankMessageBytes];
    const short n = envoyer_message_banque(syn, index, 1, canal, selection);
    const auto* b = reinterpret_cast<const unsigned char*>(selection);
    // An exclusive message must stay in one piece. Anything else is cut into messages of three
    // bytes, so 6 bytes give two.
    if (n > 0 && b[0] == 0xF0) {
        out.emplace_back(b, b + n);
    } else {
        for (short i = 0; i < n; i += 3) out.emplace_back(b + i, b + std::min<short>(n, (short)(i + 3)));
    }
    // The program change comes last because a synthesizer applies a bank selection at the next
    // program change. Patches count from 1, so patch 1 is sent as 0.
    out.push_back({(unsigned char)(0xC0 + ((canal - 1) & 0x0F)), (unsigned char)data_byte(patch - 1)});
    return out;
}

void envoyer_patch(short patch, short chan)
{
    if (!application || !application->midi) return;
    Synthe* syn = get_synthe(application->midi->midi_prefs.synthe[1]);
    if (!syn) return;
    const auto send_to = [&](short canal) {
        for (std::vector<unsigned char>& m : patch_messages(syn, patch, canal)) {
            char* bytes = reinterpret_cast<char*>(m.data());
            if (m[0] == 0xF0)
                application->midi->midi_exclusif_out((short)m.size(), bytes, 1, application->midi->time_unit);
            else
                application->midi->midi_out((short)m.size(), bytes, 1);
        }
    };
    // `chan` counts from 0 while `patch_messages` expects channels from 1. A negative `chan` means
    // every soloist instrument of the document, each on its own channel.
    if (chan >= 0) {
        send_to((short)(chan + 1));
        return;
    }
    const short count = doc && doc->ins ? std::min(doc->tot_piste, doc->tot_ins) : 0;
    for (short i = 1; i <= count; i++)
        if (doc->ins[i].in_roll & 1) send_to(doc->ins[i].canal);
}
