#pragma once
// The MIDI port layer: four output and four input ports, eight timed queues of messages
// stamped in ticks (480 per quarter note), the scheduler that sends them when due, the tick
// clock with its tempo progressions, the input filter and thru, and the port settings.
//
// Queues: node n (1 to 4) is the output queue of port n; node n + 4 receives what input port n
// delivers. Three threads send (the GUI, the timer and the MIDI input); each queue is guarded
// by a lock that senders only try: a sender that finds it taken writes to the queue's backlog
// ring, which the next sender or the scheduler moves into the queue, so no sender ever waits.
//
// Fields and threads: the scheduler (`run`, on the timer thread) and the input callback (on the
// MIDI-input thread) read the fields below while the program's thread may change them. A field
// changed while they run is atomic; the others (the ports, the input filter, the settings) are
// set by `midi_init` and `midi_dispatch_init` before the timer task and the input start, and
// changed only between `midi_dispatch_quit` and `midi_dispatch_init`, while neither runs.

#include "framework/CObject.h"
#include "platform/PiMutex.h"

#include <atomic>
#include <cstdint>
#include <mutex>

struct Document;
namespace platform {
class MidiOutDevice;
class MidiInDevice;
}  // namespace platform

// The drums of a score of 16 instruments whose tenth is a percussion one follow a level for
// each key, in percent of the velocity written: entry key of the tenth's `map`, which the
// assistant's percussion mixer sets (the program gives such scores 100 everywhere). Whether
// `d` is such a score:
bool drum_levels_apply(const Document* d);
// A drum note-on's velocity `velocity` played at `level` percent: within 1..127.
unsigned char drum_velocity(unsigned level, unsigned char velocity);
// The velocity a note-on of channel 10 with key `key` and velocity `velocity` (above 0) plays
// at in `d`: at the key's level where the levels apply, else as written.
unsigned char drum_velocity_of(const Document* d, unsigned char key, unsigned char velocity);
// Gives the drums of a score of sixteen tracks whose tenth instrument plays on the drum channel
// (10) and has no percussion map yet their levels: 100 for every key. Whether it gave them.
bool give_drums_their_levels(Document* d);
// Whether the map of staff `staff` of `d` holds the drums' levels rather than keys: the drums of
// a score whose drums follow levels.
bool map_holds_drum_levels(const Document* d, short staff);
// The key that a note written at `pitch` (0 to 127) sounds on staff `staff` of `d`: on a
// percussion staff the entry of its key map (an entry above 127 names no key: the pitch then),
// but the drums whose map holds their levels sound the pitch written; on any other staff, the
// pitch.
unsigned char percussion_key(const Document* d, short staff, short pitch);

// A band track's volume (controller 7) that a play queues: an internal message that goes out as
// that volume at the accompaniment level in force when it falls due, so that a level changed
// while the band plays holds for what was queued before the change. Bytes: the kind, the control
// change's status byte (its channel), the volume the track gives, the level it was queued at.
constexpr unsigned char kBandVolumeKind = 6;
// The volume `raw` that a band track gives, played at accompaniment level `level` (0 to 100):
// 50 keeps it, 100 doubles it, within 0..127.
unsigned char band_volume_at(unsigned char raw, short level);
// The internal message for the volume `raw` of the control change `status` queued at `level`.
void band_volume_message(unsigned char status, unsigned char raw, short level, unsigned char out[4]);
// Whether the four bytes `message` are a band volume; then `out` is the control change it goes
// out as at `level_now` (-1: the level it was queued at).
bool band_volume_control(const unsigned char message[4], short level_now, unsigned char out[3]);

// A short MIDI message as the drivers take and deliver it: status in the lowest byte.
union Midi_union {
    uint32_t dword;
    unsigned char byte[4];
};

// One queued message. A length of 4 marks an internal message, which never reaches a port.
struct Midi_msg {
    short next;  // slot of the next message in time order; 0 = none
    short prev;  // slot of the previous one; 0 = none
    int32_t when;  // due time in ticks
    short tot;  // 1 to 3 for MIDI, 4 internal; 0 marks a free slot
    unsigned char buf[4];
};

constexpr short MIDI_NODE_SLOTS = 2000;
constexpr short MIDI_BACKLOG_SLOTS = 1000;

struct Midi_node {
    Midi_msg* msg = nullptr;  // slots 1 to 2,000; null outside the queues' life
    short tot_msg = 0;
    platform::PiMutex ready;  // held for the span of an insertion or removal (the busy flag);
        // the timer waits for it, lending the holder its priority
    short last = 1;  // slot filled most recently
    short next_out = 0;  // head of the time-ordered list; 0 = empty
    // Nodes that receive echoed copies; read by senders without the lock.
    std::atomic<short> echo_1{0}, echo_2{0}, echo_3{0}, echo_4{0};
    std::mutex backlog;  // guards the ring below for its few instructions
    std::atomic<short> tot_send_backlog{0};
    short next_in_send_backlog = 1;
    short next_out_send_backlog = 1;
    Midi_msg* msg_backlog = nullptr;  // slots 1 to 1,000; only when, tot and buf are used
    unsigned char buf_wait[4] = {0};  // a message the driver refused, to offer again
    short tot_wait = 0;
};

// Which kinds of input pass (non-zero = passes).
struct Filtre_midi {
    short canal[16];
    short notes;
    short after_touch_poly;
    short after_touch_channel;
    short control;  // controllers 0 to 121
    short patch;
    short pitch_bend;
    short sys_com;
    short sys_real;
    short sys_ex;  // kept with the settings only
    short chan_mode;  // controllers 122 to 127
};

// The port settings, entries 1 to 4 for the ports.
struct Midi_prefs {
    short cur_port;
    short port[5];  // output device number + 1; 0 = no output
    short adresse[5];
    short par1[5];  // input device number + 1; 0 = no input
    short echo[5];  // output port the input is echoed to; 0 = none
    short par3[5], par4[5], par5[5];
    char synthe[5][10];
};

using MidiOutHandle = platform::MidiOutDevice*;
using MidiInHandle = platform::MidiInDevice*;

// The clock's tempo in hundredths of a quarter note a minute: the whole `tempo` and, while it
// is still the whole tempo `fine` was given with, the hundredths `fine` keeps (see `fine_tempo`).
constexpr int32_t clock_hundredths(short tempo, int32_t fine)
{
    const int32_t whole = tempo;
    const int32_t fine_byte = fine & 0xFF;
    const bool counted = fine != 0 && (fine >> 8) == whole && fine_byte >= 1 && fine_byte <= 100;
    const int32_t hundredths = 100 * whole + (counted ? fine_byte - 51 : 0);
    return hundredths > 0 ? hundredths : 100 * whole;
}

class CMidi : public CObject {
public:
    CMidi();
    ~CMidi() override;

    // Queues.
    void send(short node, int32_t when, short tot, char* buf, short echo);
    void receive(short node, int32_t* when, short* tot, char* buf);
    void flush_midi_node(short node, int32_t time);
    // Immediate output.
    // The short message of `tot` bytes (1 to 3; those missing are 0) sent at once on `port`.
    short midi_out(short tot, char* buf, short port);
    void midi_exclusif_out(short len, char* data, short port, int32_t time);
    void reset_midi_out(short port, short mode);
    // Forgets the controller values sent, so that each goes out again even where unchanged: for
    // an output set back to its first state (a synthesizer made afresh).
    void forget_controllers();

    // Scheduler, clock and tempo.
    void run();
    // The tick of this moment, between the clock's 5 ms steps (input is stamped with it). While
    // the timer rests `time_unit` is the tick of the scheduler's last pass; this one runs on:
    // what is queued from now on counts from it.
    int32_t current_tick();
    // The same with its fraction of a tick.
    double exact_tick();
    void midi_dispatch_init();
    // The clock's 5 ms steps start again from this moment, the tick's fraction from 0: an
    // offline renderer that takes the clock over calls it (the scheduler stopped), so that a
    // play started then falls on the same steps whenever the renderer began.
    void restart_steps();
    void midi_dispatch_quit();
    void reset_progression_tempo(int32_t time);
    short get_valeur_tempo(int32_t time);
    void ajouter_progression_tempo(int32_t start, int32_t end, short ts, short te);
    // A tempo that lasts: `tempo` from `start` on, in place of whatever course the curve had
    // after it (the tempo a held change was to give back later, the rest of a ramp), until a
    // later change.
    void set_tempo_from(int32_t start, short tempo);

    // Input.
    short echo(Midi_union data, short tot, short port);

    // Ports and settings.
    void midi_init(short read);
    void midi_quit(short write);
    void auto_config();
    // Writes the settings file "MIDIWIN.PFR" whole or not at all (where a link leads, the link
    // kept); false, the file as it was, when it cannot be written (a full disk, a file the user
    // made read-only).
    bool write_prefs();

    // Set while the scheduler and the input are stopped (see above).
    Filtre_midi filtre;
    MidiInHandle midi_in_handle[5];
    MidiOutHandle midi_out_handle[5];
    MidiOutHandle midi_echo_handle[5];
    Midi_prefs midi_prefs;
    // The channel each input channel is passed on with; the editor changes it while input comes.
    std::atomic<unsigned char> tab_midi_thru[16];
    Midi_node midi_node[11];
    char* buf;
    std::atomic<int32_t> time_unit;
    std::atomic<short> time_unit_status;
    // The share of a tick the clock has counted beyond `time_unit`, in 1/2500 tick; also read by
    // the timer thread to plan its next pass.
    std::atomic<int32_t> var_tempo;
    std::atomic<int32_t> old_time_pos;  // also read by the input thread to stamp its messages
    int32_t last_time_unit;
    std::atomic<short> tempo;
    // The hundredths of a beat that a tempo event gave beside its whole tempo (a MIDI file's
    // 127.66): the whole tempo times 256 plus the event's fine byte (51 plus the hundredths, -50
    // to 49), 0 when none. The clock counts them only while `tempo` is still that whole tempo, so
    // that any other change of tempo drops them.
    std::atomic<int32_t> fine_tempo{0};
    // The tempo the clock runs at, in hundredths of a quarter note a minute.
    int32_t tempo_hundredths() const { return clock_hundredths(tempo.load(), fine_tempo.load()); }
    short tab_tot;
    short tab_tempo[11];
    int32_t tab_unit[11];
    std::atomic<short> tempo_type;
    short tempo_count, tempo_plus, tempo_limite, tempo_sens, tempo_step;
    std::atomic<short> external_sync;
    // The receiver of the internal messages that come due (markers, sync notices) and a filter
    // of the input, called on the timer and input threads; changed while they run. A caller
    // loads one once and calls what it loaded.
    std::atomic<void (*)(char* msg, short arg)> midi_special_treatment;
    std::atomic<short (*)(Midi_union* data, short tot)> midi_input_filter;
    std::atomic<short> lastctrl[16][128];
    // The tick at which the scheduler plans its next pass; a message queued for an earlier tick
    // asks for a pass at once. `queued_count` counts the messages queued for the outputs, so
    // that a plan made while one was being queued is made again.
    std::atomic<int32_t> next_pass_tick{0};
    std::atomic<uint32_t> queued_count{0};
    // The last pass found nothing queued for the outputs and nothing that moves with the clock
    // (a tempo progression, an outside clock): the scheduler has nothing to do until a message
    // is queued, and a message queued for any tick asks for a pass (`send`). Timer thread.
    std::atomic<bool> idle_after_pass{false};
    // Whether the play manager plays: the timer keeps its pace meanwhile (the play position
    // follows its clock). Written by the manager's play switch on the program's thread, read by
    // the timer's question `midi_idle` on its thread.
    std::atomic<bool> player_playing{false};
    // The level of each key of the percussion channel (10), in percent of its velocity; read by
    // the scheduler as it sends.
    std::atomic<unsigned char> percussion_level[128];
    // Whether those levels apply (`drum_levels_apply`). Both are written by the program's thread
    // as a play starts and as the percussion mixer moves (`follow_percussion`: the levels are
    // the score's drum levels), read as messages go out on any thread, which never read the
    // document itself: the program may be reading another one meanwhile.
    std::atomic<bool> percussion_scaled{false};
    void follow_percussion(const Document* d);
    // The accompaniment level (0 to 100) at which the queued band volumes go out
    // (`band_volume_control`), -1 for each the level it was queued at. Written by the program's
    // thread as the level changes, read by the scheduler as it sends.
    std::atomic<short> band_level{-1};

private:
    struct Queued {
        int32_t when;
        short tot;
        unsigned char buf[4];
    };
    void send_echoes(Midi_node& n, int32_t when, short tot, char* bytes);
    void queue_message(Midi_node& n, int32_t when, short tot, char* bytes, short echo);
    bool push_backlog(Midi_node& n, const Queued& m);
    bool pop_backlog(Midi_node& n, Queued& m);
    void insert(Midi_node& n, const Queued& m);
    void empty_node(Midi_node& n, bool keep_note_offs);
    void drain_backlog(Midi_node& n, int max);
    void progression_step();
    // The tick of the clock at `now` (ms), inside the current 5 ms step; `units` its share of
    // the step in 1/12,500,000 tick.
    int32_t tick_in_step(int32_t now, int64_t* units);
    // Asks the timer for a pass when the next queued output message falls due; true when no
    // message waits at all.
    bool plan_next_pass(int32_t due, int64_t step_units, int32_t now);
    short curve_tempo(int32_t time);
    // `ajouter_progression_tempo` with the list's lock held.
    void add_progression(int32_t start, int32_t end, short ts, short te);
    void start_segment();
    void remove_breakpoint(short i);
    void insert_breakpoint(short i, int32_t tick, short tempo);
    void append_breakpoint(int32_t tick, short tempo);
    void read_prefs();
    void open_ports();

    std::mutex progression;  // held while the breakpoint list changes; the scheduler only tries it
};

// The timer task: one scheduler pass of the MIDI layer whose dispatch was started last (and is
// still running).
void run_midi();
// Its question to the timer: true when the scheduler's last pass left nothing to do and no play
// or recording runs (they need the clock to move), so that the timer may rest.
bool midi_idle();
// The input callback that every open input port delivers to.
void midiInCallback(MidiInHandle handle, unsigned message, uintptr_t instance, uint32_t data, uint32_t time);
// Set when a message longer than one byte arrives (playback waiting for the first key polls it).
extern std::atomic<short> wait_keyboard_flag;
