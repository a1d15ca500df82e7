#pragma once
// The offline drive of an audio export through the synthesizer's loopback: the program's play
// clock (the MIDI clock, the timer's tasks that the scheduler and the players run on, and the
// play manager's pump) is driven by the audio frames rendered instead of the wall clock, the
// way an offline renderer works. Each millisecond of music: the MIDI clock moves to it, the
// timer's tasks run once, the pump turns every 20 ms, and that millisecond's frames are asked
// of the loopback, which renders them in runs (before the synthesizer's next message, or a run
// of 2,048 frames at most), each message at the frame where rendering every millisecond at
// once would put it. So an export takes as long as rendering takes, not
// as long as the music, and the file holds the events at the sample positions a real-time
// play gives them (to within the millisecond the tasks run at). The loopback records a take of
// the synthesizer meanwhile (a synthesizer made afresh for the drive, SynthLoopback.h), so that
// every export of one play is the same, whatever was played before it.
//
// GUI thread only: begin, advance and end run there, and so do the timer's tasks meanwhile
// (the timer's own thread is stopped). The loopback's buffers come back through the audio
// worker; when none has room, and the loopback's backlog is full too, the drive waits until
// the worker queues one back (it is woken, it does not look again and again), so nothing is
// lost however fast it runs. Before the recording stops, `settle` renders the run under way
// and waits for the backlog to be taken.

#include <climits>
#include <cstdint>

class CTimer;
class SynthLoopbackInput;
namespace platform {
class MidiDrivenClock;
}

class OfflineDrive {
public:
    static constexpr int32_t kPumpPeriodMs = 20;

    // `pump` may be null; `timer` may be null (nothing ticks then). `playing` (may be null)
    // tells whether the play still runs: `advance` returns at the millisecond the play ends,
    // so that what follows (the tail) starts there whatever the wall clock did meanwhile.
    OfflineDrive(SynthLoopbackInput* loopback, CTimer* timer, void (*pump)(), bool (*playing)() = nullptr);
    ~OfflineDrive();  // ends the drive when it runs
    OfflineDrive(const OfflineDrive&) = delete;
    OfflineDrive& operator=(const OfflineDrive&) = delete;

    // Takes the clock, the timer and the loopback over.
    void begin();
    // Renders music for at most `wall_budget_ms` of the wall clock, and at most `music_ms` of
    // music, and no further than the millisecond at which the play ends; returns the
    // milliseconds of music rendered. Waits (within the budget) for the loopback's buffers
    // when they are full or not yet started.
    int32_t advance(int32_t wall_budget_ms, int32_t music_ms = INT32_MAX);
    // Waits (at most `wall_limit_ms`) until everything rendered is in the loopback's queued
    // buffers, which the recording hands on when it stops: called before it is stopped. False
    // when the limit came first.
    bool settle(int32_t wall_limit_ms);
    // Gives everything back: the clock goes on from where the music is, the timer ticks again.
    void end();
    bool running() const { return active; }
    // Milliseconds of music rendered since begin.
    int64_t music_ms() const { return step; }
    // The music, in milliseconds, up to the end of the one in which the play was found ended
    // (-1 while it runs).
    int64_t play_end_ms() const { return play_end; }
    // How often, and how long in all (wall clock), `advance` waited for the loopback's buffers
    // since begin: what the export lost to the worker that empties them.
    int64_t buffer_waits() const { return waits; }
    double buffer_wait_seconds() const { return waited_s; }

    // The MIDI clock that drives take over (installed for good by the first drive).
    static platform::MidiDrivenClock& clock();

private:
    SynthLoopbackInput* loopback;
    CTimer* timer;
    void (*pump)();
    bool (*playing)();
    bool active = false;
    int64_t step = 0;  // milliseconds of music rendered
    int64_t play_end = -1;  // the millisecond the play ended at
    int64_t waits = 0;
    double waited_s = 0;
};
