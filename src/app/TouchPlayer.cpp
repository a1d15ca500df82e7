#include "app/TouchPlayer.h"

#include "score/Piste.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr unsigned char kNoteOn = 0x90, kNoteOff = 0x80, kControl = 0xB0, kPolyPressure = 0xA0;
constexpr unsigned char kProgramChange = 0xC0;
constexpr unsigned char kTempoMarker = 1, kHighlightMarker = 2;
constexpr unsigned char kSilent = 0x80;  // a held pitch that does not sound
constexpr unsigned char kVolumeControl = 7;
constexpr short kPitches = 128;
constexpr short kMetronomeLow = 67, kMetronomeHigh = 81;
constexpr short kLastData = 127;

bool is_midi(const MidiEvent& e)
{
    return e.buf[3] == 0xFF;
}
bool plays_note(const MidiEvent& e)
{
    return is_midi(e) && (e.buf[0] & 0xF0) == kNoteOn && e.buf[2] != 0;
}
bool ends_note(const MidiEvent& e)
{
    return is_midi(e) && ((e.buf[0] & 0xF0) == kNoteOff || ((e.buf[0] & 0xF0) == kNoteOn && e.buf[2] == 0));
}

// The per-pitch working tables of one track's pass (on the stack: the player allocates nothing).
struct PitchChanges {
    unsigned char v[kPitches] = {0};
    unsigned char f[kPitches] = {0};
    short h[kPitches] = {0};
    short b[kPitches] = {0};
    bool touched[kPitches] = {false};
    bool any = false;
    void set(short p, unsigned char velocity, unsigned char off, short id, short third)
    {
        v[p] = velocity;
        f[p] = off;
        h[p] = id;
        b[p] = third;
        touched[p] = any = true;
    }
};

// The highlight of the note-on at index k: the marker just before it, if any.
void marker_before(const Piste* t, short k, short* id, short* third)
{
    *id = *third = 0;
    if (k <= 1) return;
    const MidiEvent& m = t->event[k - 1];
    if ((m.buf[0] & 7) != kHighlightMarker || is_midi(m)) return;
    *id = (short)(((m.buf[1] & 0x7F) << 8) + m.buf[2]);
    *third = m.buf[3];
}

}  // namespace

int32_t TouchPlayer::column_start(short c) const
{
    return c >= 1 && c <= score_->measure_count() ? score_->columns[(size_t)c].start_time : 0;
}

int32_t TouchPlayer::column_stop(short c) const
{
    return c >= 1 && c <= score_->measure_count() ? column_start(c) + score_->columns[(size_t)c].length : 0;
}

void TouchPlayer::reset_touch(TouchShared& s)
{
    s.psol = 0;
    s.msol = 0;
    s.trsol = 0;
    s.tsol = 0;
    s.tacc = 0;
    s.next_start_acc = 0;
    s.next_stop_acc = 0;
    s.next_macc = 0;
    s.syscur = 0;
    s.cur_mode = kModeAccompanimentOff;
    s.macc = 0;
    s.start_acc = 0;
    s.stop_acc = 0;
}

void publish_touch(TouchShared& s, const TouchPlace& p)
{
    if (!p.found) {
        TouchPlayer::reset_touch(s);
        return;
    }
    s.depart_bouclage = p.msol;
    s.offset_bouclage = 0;
    s.cur_mode = p.cur_mode;
    s.trsol = p.trsol;
    s.tsol = p.tsol;
    s.psol = p.psol;
    s.msol = p.msol;
    s.nextsyscur = p.nextsyscur;
    if (p.syscur) s.syscur = p.syscur;
    if (!p.queue) return;
    if (p.next_saut_page) s.next_saut_page = 1;
    s.next_macc.store(p.next_macc, std::memory_order_release);
    s.next_start_acc.store(p.next_start_acc, std::memory_order_release);
    s.next_stop_acc.store(p.next_stop_acc, std::memory_order_release);
}

void TouchPlayer::reset_tracks()
{
    if (!score_) return;
    for (size_t i = 1; i < score_->tracks.size(); i++)
        if (Piste* t = score_->tracks[i].piste) {
            std::memset(t->tab, 0, sizeof t->tab);
            std::memset(t->mesi, 0, sizeof t->mesi);
            std::memset(t->noti, 0, sizeof t->noti);
            t->next = 0;
            t->arp_cur = 0;
        }
}

bool TouchPlayer::at_rest() const
{
    if (!score_ || !s_.jeu_bcot_actif) return true;
    return s_.touch == 0 && s_.macc == 0 && s_.next_start_acc == 0 && s_.next_stop_acc == 0 && !s_.jeu_auto &&
        !s_.automatic_starting && !s_.assistant_preview && !s_.appuyer && !s_.relever;
}

bool requests_waiting(const TouchShared& s, uint32_t indicator_seen)
{
    return s.indic_seq.load(std::memory_order_acquire) != indicator_seen || s.indic_erase || s.redraw ||
        s.syscur_column != 0 || s.page_turn || s.automatic_ended || s.mise_a_jour_accords_gamme;
}

bool player_moving(const TouchPlayer& player, const TouchShared& s, uint32_t indicator_seen)
{
    const bool rest = player.at_rest();  // first: see requests_waiting
    return !rest || requests_waiting(s, indicator_seen);
}

void TouchPlayer::work()
{
    if (!score_ || !s_.jeu_bcot_actif) return;
    const int32_t ms = io_.now_ms();
    if (ms > last_time_control_) {
        last_time_control_ = ms + kControlPeriodMs;
        io_.controls();
    }
    // Automatic play ends with the score's playback, also while the assistant plays its previews.
    if (s_.jeu_auto && !s_.automatic_starting && !io_.playback_running()) {
        io_.set_clock(0);
        s_.tacc = 0;
        s_.tracc = 0;
        s_.start_acc = 0;
        // The request before the end itself: whoever finds the player at rest then finds the
        // request too (requests_waiting).
        s_.automatic_ended.store(true, std::memory_order_release);
        s_.jeu_auto = 0;
        return;
    }
    if (s_.assistant_preview) {
        io_.assistant_play();
    } else {
        // The score's own playback (not the automatic play-along) has the clock.
        if (!s_.jeu_auto && io_.playback_running()) return;
        if (s_.jeu_auto) return;
        int32_t clock = io_.clock();
        if (clock < s_.stop_acc) {
            if (s_.macc == 0 && s_.next_macc != 0) take_queued(clock);
        } else {
            end_of_window(clock);
        }
        clock = io_.clock();
        s_.tacc = clock;
        s_.tracc = clock - s_.start_acc;
    }
    publish_indicator();
    jeu();
}

// The queued window, when one is, becomes the window (nothing playing yet).
void TouchPlayer::take_queued(int32_t)
{
    const int32_t stop = s_.next_stop_acc.exchange(0, std::memory_order_acq_rel);
    const int32_t start = s_.next_start_acc.exchange(0, std::memory_order_acq_rel);
    if (stop == 0 && start == 0) return;
    const short c = s_.next_macc;
    s_.start_acc = column_start(c);
    s_.stop_acc = column_stop(c);
    s_.macc = c;
    io_.set_clock(s_.start_acc);
    window_tempo(0, 0);
}

void TouchPlayer::window_tempo(short previous, int32_t previous_stop)
{
    const int32_t start = s_.start_acc;
    if (s_.macc == 0 || (previous != 0 && start == previous_stop)) return;
    // The events on the window's first tick are in force from it on.
    const std::optional<TrackTempo> tempo = tempo_at_jump(score_->tempos, start + 1, s_.score_tempo);
    if (tempo) io_.send(0, tempo->bytes.data(), (short)tempo->bytes.size());
}

void TouchPlayer::end_of_window(int32_t)
{
    const short N = score_->measure_count();
    const short previous = s_.macc;
    const int32_t previous_stop = s_.stop_acc;
    const int32_t stop = s_.next_stop_acc.exchange(0, std::memory_order_acq_rel);
    const int32_t start = s_.next_start_acc.exchange(0, std::memory_order_acq_rel);
    short macc = s_.macc;
    if (stop == 0 && start == 0) {
        if (macc == 0) return;  // nothing plays, nothing is queued
        const short loop = s_.bouclage;
        short next = macc;
        if (loop > 1 && macc > 0) {
            const short offset = s_.offset_bouclage;
            if (offset < loop - 1 && macc + 1 <= N) {
                s_.offset_bouclage = (short)(offset + 1);
                next = (short)(macc + 1);
            } else if (offset >= loop - 1) {
                s_.offset_bouclage = 0;
                next = (short)std::max(1, macc - loop + 1);
            }
            s_.syscur_column = next;
        }
        // Each step goes to the column's own start and length.
        s_.next_macc = next;
        s_.start_acc = column_start(next);
        s_.stop_acc = column_stop(next);
    } else {
        const short c = s_.next_macc;
        s_.start_acc = column_start(c);
        s_.stop_acc = column_stop(c);
        const short later = s_.nextsyscur.exchange(0);
        if (later) s_.syscur = later;
        s_.redraw = true;
        if (s_.next_saut_page.exchange(0)) {
            s_.page_turn.store(true, std::memory_order_release);
            s_.touch = 0;
        }
    }
    const short next = s_.next_macc;
    if (next == macc && next != 0 && next <= N && score_->columns[(size_t)next].bcot_mode == kModePlayOnce) {
        s_.indic_erase = true;
        s_.redraw = true;
        s_.touch = 0;
        reset_touch(s_);
    }
    s_.macc = s_.next_macc.load();
    macc = s_.macc;
    io_.set_clock(s_.start_acc);
    window_tempo(previous, previous_stop);
    if (s_.assistant_open && macc > 0 && s_.stop_acc > 0 && s_.start_acc >= 0) publish_chord();
}

void TouchPlayer::publish_chord()
{
    const std::vector<char>& chord = score_->columns[(size_t)s_.macc.load()].chord;
    if (chord.empty() || s_.mise_a_jour_accords_gamme.load(std::memory_order_acquire)) return;
    const size_t n = std::min(chord.size(), sizeof s_.accord_a_activer - 1);
    std::memcpy(s_.accord_a_activer, chord.data(), n);
    s_.accord_a_activer[n] = 0;
    s_.mise_a_jour_accords_gamme.store(true, std::memory_order_release);
}

void TouchPlayer::publish_indicator()
{
    const short sys = s_.syscur;
    if (!sys) return;
    if (s_.cur_mode == kModeAccompanimentOff || !s_.accomp_actif) {
        const int32_t trsol = s_.trsol;
        if (trsol == s_.last_trsol) return;
        s_.indic_ma = s_.msol.load();
        s_.indic_unit = std::max(0, trsol);
        s_.last_trsol = trsol;
    } else {
        s_.indic_ma = s_.macc.load();
        s_.indic_unit = std::max(0, s_.tracc.load());
    }
    s_.indic_sys = sys;
    s_.indic_seq.fetch_add(1, std::memory_order_release);
}

void TouchPlayer::release_soloists()
{
    for (size_t i = 1; i < score_->tracks.size(); i++) {
        const PlayerTrack& track = score_->tracks[i];
        Piste* t = track.piste;
        if (!track.soloist || !t) continue;
        for (short p = 0; p < kPitches; p++)
            if (t->tab[p] && !(t->tab[p] & kSilent)) {
                const unsigned char off[3] = {(unsigned char)(kNoteOff + track.channel - 1), (unsigned char)p, 0};
                io_.midi_out(track.port, off, 3);
            }
    }
}

void TouchPlayer::press_soloists()
{
    const unsigned char velocity = (unsigned char)std::clamp<short>(s_.cur_volsol, 0, kLastData);
    for (size_t i = 1; i < score_->tracks.size(); i++) {
        const PlayerTrack& track = score_->tracks[i];
        Piste* t = track.piste;
        if (!track.soloist || !t) continue;
        for (short p = 0; p < kPitches; p++)
            if (t->tab[p] && !(t->tab[p] & kSilent)) {
                const unsigned char on[3] = {(unsigned char)(kNoteOn + track.channel - 1), (unsigned char)p, velocity};
                io_.midi_out(track.port, on, 3);
            }
    }
}

void TouchPlayer::jeu()
{
    if (!score_) return;
    if (s_.relever.exchange(0) && s_.soliste_actif.exchange(0)) release_soloists();
    for (short i = 1; i < (short)score_->tracks.size(); i++) play_track(i);
    last_transpo_ = s_.transpo;
    if (s_.appuyer.exchange(0) && !s_.soliste_actif.exchange(1)) press_soloists();
}

namespace {

// Sends what a track's event other than a note asks for as the scan passes it (forward only);
// a band track's volume is kept in `band`, as the track holds it.
void send_other(PlayerIo& io, const MidiEvent& e, short track, short cur_volacc, BandVolumes& band)
{
    if (!is_midi(e)) {
        if (e.buf[0] == kTempoMarker) io.send(0, e.buf, 4);
        return;
    }
    const unsigned char status = e.buf[0] & 0xF0;
    if (status == kPolyPressure || status < kPolyPressure) return;
    unsigned char bytes[3] = {e.buf[0], e.buf[1], e.buf[2]};
    short tot = (status == kProgramChange || status == 0xD0) ? 2 : 3;
    if (status == kControl && e.buf[1] == kVolumeControl && track >= 2) {
        band.raw[e.buf[0] & 0x0F] = (short)std::min<int>(e.buf[2], kLastData);
        if (cur_volacc >= 0) bytes[2] = (unsigned char)band_volume_at_level(e.buf[2], cur_volacc);
    }
    io.midi_out(1, bytes, tot);
}

}  // namespace

namespace {

bool playable(short p)
{
    return p >= 0 && p < kPitches;
}

// A track played by groups (a strum, an arpeggio): the first time the soloist's tick enters a
// group, the whole group is sent at once, shifted to start now; leaving the group frees the track
// for the next one.
void play_group(PlayerIo& io, const TouchShared& s, Piste* t, unsigned char on_status, int32_t clock)
{
    const int32_t tsol = s.tsol;
    const short groups = std::min(t->arp_start.total(), t->arp_stop.total());
    auto time_of = [&](short index) { return index >= 1 && index <= t->tot ? t->event[index].time : 0; };
    if (t->arp_cur == 0) {
        for (short k = 1; k <= groups; k++) {
            const short first = t->arp_start.get(k), last = t->arp_stop.get(k);
            if (time_of(first) < tsol && tsol <= time_of(last)) {
                t->arp_cur = k;
                if (tsol > t->last_tsol)
                    for (short j = std::max<short>(first, 1); j <= last && j <= t->tot; j++) {
                        const MidiEvent& e = t->event[j];
                        if (!plays_note(e) && !ends_note(e)) continue;
                        const unsigned char bytes[3] = {on_status, e.buf[1],
                                                        plays_note(e) ? e.buf[2] : (unsigned char)0};
                        io.send(clock - time_of(first) + e.time, bytes, 3);
                    }
                break;
            }
        }
    } else if (tsol != t->last_tsol) {
        const short k = t->arp_cur;
        if (tsol < time_of(t->arp_start.get(k)) || tsol > time_of(t->arp_stop.get(k))) t->arp_cur = 0;
    }
    t->last_tsol = tsol;
}

// Where a track is to be brought: column (0: nowhere), tick and offset in the column (negative:
// from the column's start); `finger`: the place is the touch's, not the accompaniment clock's.
struct TrackPlace {
    short column = 0;
    int32_t tick = 0, offset = 0;
    bool finger = false;
};

// The soloist's place for a soloist; the accompaniment's for the others, which follow the soloist
// (and bring the accompaniment's place with them) where the accompaniment is off.
TrackPlace place_of(const PlayerScore& score, TouchShared& s, bool soloist)
{
    if (soloist) return {s.msol, s.tsol, s.trsol, true};
    const short msol = s.msol;
    TrackPlace at{s.macc, s.tacc, s.tracc, false};
    if (msol == 0) {
        at.column = 0;
    } else if (msol <= score.measure_count() &&
               (score.columns[(size_t)msol].bcot_mode == kModeAccompanimentOff || !s.accomp_actif)) {
        at = {msol, s.tsol, s.trsol, true};
        s.macc = at.column;
        s.tacc = at.tick;
        s.tracc = at.offset;
    }
    return at;
}

// The index of the first of events `first`.. of track t that comes after tick `passed` (0: none).
short first_event_after(const Piste* t, short first, int32_t passed)
{
    short k = first;
    while (k <= t->tot && t->event[k].time <= passed) k++;
    return k <= t->tot ? k : 0;
}

// The index of track i's first event at the place (0: none, or past the track's end). The search
// starts at the first column from the place's on that holds an event of the track, and from the
// track's cursor when that lies between there and the tick. A finger at or before its measure's
// first beat (its head, or short of its first note) has the events at the measure's start behind
// it: it sounds the measure's first notes, or nothing where the measure starts with a rest, never
// the notes of the measure before that last up to the bar line.
short target_event(const PlayerScore& score, short i, const Piste* t, const TrackPlace& at)
{
    const short N = score.measure_count();
    if (at.column < 1 || at.column > N) return 0;
    short first = 0;
    for (short c = at.column; c <= N && !first; c++) {
        const std::vector<short>& fe = score.columns[(size_t)c].first_event;
        if ((size_t)i < fe.size()) first = fe[(size_t)i];
    }
    if (first < 1 || first > t->tot) return 0;
    if (at.finger && at.offset <= 0) return first_event_after(t, first, score.columns[(size_t)at.column].start_time);
    if (at.offset < 0) return first;
    short k = first;
    if (t->next > first && t->next <= t->tot + 1 && t->event[t->next - 1].time < at.tick) k = t->next;
    while (k <= t->tot && t->event[k].time < at.tick) k++;
    return k <= t->tot ? k : 0;
}

// One track's pass in one period: the notes it sends, holds silent and highlights.
class TrackPass {
public:
    TrackPass(PlayerIo& io, TouchShared& s, const PlayerTrack& track, bool metronome, bool touched)
        : io_(io), s_(s), track_(track), t_(track.piste), metronome_(metronome), touched_(touched),
          sounds_(!track.soloist || touched), on_status_((unsigned char)(kNoteOn + track.channel - 1)),
          off_status_((unsigned char)(kNoteOff + track.channel - 1))
    {}

    // A new transposition moves the held notes by d semitones (whole octaves), in an order that
    // never writes over a pitch still to be moved.
    void move_held(short d)
    {
        if (d < 1)
            for (short p = 0; p < kPitches; p++) move_held(p, d);
        else
            for (short p = kPitches - 1; p >= 0; p--) move_held(p, d);
    }

    // The pitches that change from the track's next event to event e (0: the track's end).
    // Forward, the notes started and ended on the way (from the start when the track has no
    // position yet), sending the other events passed; backward, the notes to end and those held
    // at e to start again.
    PitchChanges changes_towards(short i, short next, short e, short shift, int32_t place)
    {
        PitchChanges c;
        auto pitch_of = [&](const MidiEvent& ev) { return (short)(ev.buf[1] + shift); };
        if (e == 0) {
            for (short p = 0; p < kPitches; p++)
                if (t_->tab[p]) c.set(p, 0, 1, 0, 0);
        } else if (next == 0 || next < e) {
            const bool chase = next == 0;
            for (short k = chase ? 1 : next; k < e && k <= t_->tot; k++) {
                const MidiEvent& ev = t_->event[k];
                if (plays_note(ev)) {
                    const short p = pitch_of(ev);
                    if (!playable(p)) continue;
                    short id, third;
                    marker_before(t_, k, &id, &third);
                    c.set(p, ev.buf[2], 0, id, third);
                } else if (ends_note(ev)) {
                    const short p = pitch_of(ev);
                    if (!playable(p)) continue;
                    c.set(p, 0, chase ? c.f[p] : 1, 0, 0);
                } else {
                    send_other(io_, ev, i, s_.cur_volacc, s_.band);
                }
            }
        } else {
            for (short k = (short)std::min<int>(next - 1, t_->tot); k >= e; k--) {
                const MidiEvent& ev = t_->event[k];
                if (plays_note(ev)) {
                    const short p = pitch_of(ev);
                    if (playable(p)) c.set(p, 0, 1, 0, 0);
                } else if (ends_note(ev)) {
                    const short p = pitch_of(ev);
                    if (!playable(p)) continue;
                    for (short j = (short)(k - 1); j >= 1; j--)
                        if (plays_note(t_->event[j]) && t_->event[j].buf[1] == ev.buf[1]) {
                            short id, third;
                            marker_before(t_, j, &id, &third);
                            c.set(p, t_->event[j].buf[2], 0, id, third);
                            break;
                        }
                }
            }
            // The program, controllers and bend of the place gone back to: those the events passed
            // back over had changed would sound on in the music before them.
            const ChannelSettings before = settings_before(t_, e, next, track_.opening);
            for (size_t kind = 0; kind < (size_t)kSettingKinds; kind++) {
                if (!before.given[kind]) continue;
                const std::array<unsigned char, 3>& m = before.message[kind];
                send_other(io_, MidiEvent{t_->event[e].time, {m[0], m[1], m[2], 0xFF}}, i, s_.cur_volacc, s_.band);
            }
        }
        // A jump to a place (a chase from the start, a way back): a note that ends at the place's
        // own tick does not sound again there, its end being the first thing played from there:
        // the last note of the measure before a window struck again at each of its loops.
        if (next == 0 || next > e) drop_notes_ending_at(e, place, shift, c);
        return c;
    }

    // Takes out of the changes the starts of the pitches whose notes end at the place, tick
    // `place`, where event e stands.
    void drop_notes_ending_at(short e, int32_t place, short shift, PitchChanges& c) const
    {
        if (e < 1 || e > t_->tot || t_->event[e].time != place) return;
        const int32_t here = place;
        for (short k = e; k <= t_->tot && t_->event[k].time == here; k++) {
            if (!ends_note(t_->event[k])) continue;
            const short p = (short)(t_->event[k].buf[1] + shift);
            if (playable(p) && c.touched[p] && c.v[p] && !c.f[p] && !t_->tab[p]) c.touched[p] = false;
        }
    }

    // At the same place: the touched soloist's silent notes are to sound again; an untouched
    // soloist's sounding notes go silent at once, kept to sound again when it is touched.
    PitchChanges wake_or_silence()
    {
        PitchChanges c;
        for (short p = 0; p < kPitches; p++) {
            if (!t_->tab[p]) continue;
            if (touched_ && (t_->tab[p] & kSilent)) {
                c.set(p, (unsigned char)(t_->tab[p] & 0x7F), 0, t_->mesi[p], t_->noti[p]);
                t_->tab[p] = 0;
            } else if (!touched_ && !(t_->tab[p] & kSilent)) {
                t_->tab[p] |= kSilent;
                out_note(p, 0, false);
                io_.highlight(false, t_->mesi[p], t_->noti[p]);
            }
        }
        return c;
    }

    // Ends the pitches held sounding, as if their note-offs had come; those held silent stay.
    void end_sounding()
    {
        for (short p : sounding_pitches(t_->tab)) {
            out_note(p, 0, false);
            if (track_.soloist) io_.highlight(false, t_->mesi[p], t_->noti[p]);
            t_->tab[p] = 0;
            t_->mesi[p] = t_->noti[p] = 0;
        }
    }

    // Sends and records the changes: a new note, a note struck again, a note ended.
    void apply(const PitchChanges& c)
    {
        for (short p = 0; p < kPitches; p++) {
            if (!c.touched[p]) continue;
            const unsigned char v = c.v[p];
            if (t_->tab[p] == 0 && v)
                start(p, c);
            else if (t_->tab[p] && !c.f[p] && v)
                strike_again(p, c);
            else if (t_->tab[p] && c.f[p])
                end(p);
        }
    }

private:
    void move_held(short p, short d)
    {
        const short q = (short)(p + d);
        if (!t_->tab[p] || !playable(q)) return;
        const bool sounding = !(t_->tab[p] & kSilent);
        if (sounding) {
            out_note(p, 0, false);
            io_.highlight(false, t_->mesi[p], t_->noti[p]);
        }
        t_->tab[q] = t_->tab[p];
        t_->mesi[q] = t_->mesi[p];
        t_->noti[q] = t_->noti[p];
        t_->tab[p] = 0;
        t_->mesi[p] = t_->noti[p] = 0;
        if (sounding) {
            out_note(q, soloist_velocity(t_->tab[q]), true);
            io_.highlight(true, t_->mesi[q], t_->noti[q]);
        }
    }

    void start(short p, const PitchChanges& c)
    {
        const unsigned char v = c.v[p];
        if (sounds_) {
            out_note(p, soloist_velocity(v), true);
            t_->tab[p] = v;
            if (track_.soloist) {
                io_.highlight(true, c.h[p], c.b[p]);
                s_.soliste_actif = 1;
            }
        } else {
            t_->tab[p] = (unsigned char)(v | kSilent);
        }
        t_->mesi[p] = c.h[p];
        t_->noti[p] = c.b[p];
    }

    void strike_again(short p, const PitchChanges& c)
    {
        out_note(p, 0, false);
        if (!sounds_) return;
        out_note(p, soloist_velocity(c.v[p]), true);
        t_->tab[p] = c.v[p];
        if (track_.soloist) {
            io_.highlight(false, t_->mesi[p], t_->noti[p]);
            io_.highlight(true, c.h[p], c.b[p]);
            s_.soliste_actif = 1;
        }
        t_->mesi[p] = c.h[p];
        t_->noti[p] = c.b[p];
    }

    void end(short p)
    {
        out_note(p, 0, false);
        t_->tab[p] = 0;
        if (track_.soloist) {
            io_.highlight(false, t_->mesi[p], t_->noti[p]);
            s_.soliste_actif = 1;
        }
        t_->mesi[p] = t_->noti[p] = 0;
    }

    // A note on or off on the track's port; the metronome staff's two pitches become the
    // metronome's keys, at the metronome's velocity.
    void out_note(short p, unsigned char velocity, bool on) const
    {
        short key = p;
        if (metronome_) {
            if (p == kMetronomeLow)
                key = s_.param21;
            else if (p == kMetronomeHigh)
                key = s_.param22;
            if (on) velocity = (unsigned char)std::clamp<short>(s_.metro_velo, 0, kLastData);
        }
        const unsigned char bytes[3] = {on ? on_status_ : off_status_,
                                        (unsigned char)std::clamp<short>(key, 0, kLastData),
                                        on ? velocity : (unsigned char)0};
        io_.midi_out(track_.port, bytes, 3);
    }

    // A soloist's notes at the soloist's volume when it is set (velocity 1 is left as it is).
    unsigned char soloist_velocity(unsigned char v) const
    {
        if (track_.soloist && s_.param19 && v != 1)
            return (unsigned char)std::clamp<short>(s_.cur_volsol, 0, kLastData);
        return v;
    }

    PlayerIo& io_;
    TouchShared& s_;
    const PlayerTrack& track_;
    Piste* t_;
    const bool metronome_, touched_, sounds_;
    const unsigned char on_status_, off_status_;
};

}  // namespace

short setting_kind(const MidiEvent& e)
{
    return channel_setting_kind({e.buf[0], e.buf[1], e.buf[2], e.buf[3]});
}

ChannelSettings settings_before(const Piste* t, short e, short next, const ChannelSettings& opening)
{
    ChannelSettings before;
    if (!t || e < 1 || e > t->tot) return before;
    const int32_t here = t->event[e].time;
    std::array<bool, kSettingKinds> undone{}, set_here{};
    for (short k = e; k < next && k <= t->tot; k++) {
        const short kind = setting_kind(t->event[k]);
        if (kind < 0) continue;
        undone[(size_t)kind] = true;
        if (t->event[k].time == here) set_here[(size_t)kind] = true;
    }
    for (short kind = 0; kind < kSettingKinds; kind++) {
        const size_t K = (size_t)kind;
        if (!undone[K] || set_here[K]) continue;
        for (short k = (short)(e - 1); k >= 1 && !before.given[K]; k--) {
            const MidiEvent& ev = t->event[k];
            if (setting_kind(ev) != kind) continue;
            before.message[K] = {ev.buf[0], ev.buf[1], ev.buf[2]};
            before.given[K] = true;
        }
        if (!before.given[K] && opening.given[K]) {
            before.message[K] = opening.message[K];
            before.given[K] = true;
        }
    }
    return before;
}

std::vector<short> sounding_pitches(const unsigned char* tab)
{
    std::vector<short> pitches;
    for (short p = 0; p < kPitches; p++)
        if (tab[p] && !(tab[p] & kSilent)) pitches.push_back(p);
    return pitches;
}

bool soloist_waits_for_finger(bool soloist, short next, bool finger_down)
{
    return soloist && next == 0 && !finger_down;
}

void TouchPlayer::end_held_notes()
{
    if (!score_) return;
    for (short i = 1; i < (short)score_->tracks.size(); i++) {
        const PlayerTrack& track = score_->tracks[(size_t)i];
        // A group track queues its notes whole, offs with them: it holds nothing.
        if (!track.piste || track.group_trigger) continue;
        const bool metronome = i == score_->portee_metronome && !score_->composition;
        TrackPass(io_, s_, track, metronome, false).end_sounding();
    }
}

void TouchPlayer::play_track(short i)
{
    const PlayerTrack& track = score_->tracks[(size_t)i];
    Piste* t = track.piste;
    if (!t) return;
    if (track.group_trigger) {
        play_group(io_, s_, t, (unsigned char)(kNoteOn + track.channel - 1), io_.clock());
        return;
    }
    const short next = t->next;
    // A soloist whose place was forgotten (its tracks reset while they changed) waits for the
    // finger: lifted, it strikes nothing again, nor sends the controllers on the way there.
    if (soloist_waits_for_finger(track.soloist, next, s_.touch != 0)) return;
    const TrackPlace at = place_of(*score_, s_, track.soloist);
    const short e = target_event(*score_, i, t, at);
    if (e == next && !track.soloist) return;

    const short shift = track.soloist ? (short)(12 * s_.transpo) : (short)0;
    const bool touched = track.soloist && i == s_.psol;
    const bool metronome = i == score_->portee_metronome && !score_->composition;
    TrackPass pass(io_, s_, track, metronome, touched);
    if (track.soloist && s_.transpo != last_transpo_) pass.move_held((short)(12 * (s_.transpo - last_transpo_)));

    const bool moved = e == 0 || e != next;
    const PitchChanges c = moved ? pass.changes_towards(i, next, e, shift, at.tick) : pass.wake_or_silence();
    // The position moves on even when only controllers were passed, so that they are not sent
    // again at the next period.
    t->next = e;
    if (!c.any) return;
    pass.apply(c);
}
