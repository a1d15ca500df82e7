#include "audio/OfflineDrive.h"

#include "audio/SynthLoopback.h"
#include "framework/CApplication.h"
#include "framework/CTimer.h"
#include "midi/CMidi.h"
#include "platform/MidiClock.h"

#include <chrono>

namespace {

// Synthesizer frames from the start to the end of millisecond `ms`.
int64_t frames_until(int64_t ms)
{
    return ms * SynthLoopbackInput::kSynthRate / 1000;
}

void forget_controllers()
{
    if (application && application->midi) application->midi->forget_controllers();
}

}  // namespace

platform::MidiDrivenClock& OfflineDrive::clock()
{
    static platform::MidiDrivenClock driven;
    return driven;
}

OfflineDrive::OfflineDrive(SynthLoopbackInput* l, CTimer* t, void (*p)(), bool (*running)())
    : loopback(l), timer(t), pump(p), playing(running)
{}

OfflineDrive::~OfflineDrive()
{
    end();
}

void OfflineDrive::begin()
{
    if (active || !loopback) return;
    if (platform::midi_clock() != &clock()) {
        // From here on the MIDI layer reads the drivable clock; undriven it is the system's
        // clock, moved on by what earlier drives ran ahead.
        platform::set_midi_clock(&clock());
    }
    clock().drive();
    if (timer) timer->drive_from_outside();
    if (application && application->midi) application->midi->restart_steps();
    loopback->hold(true);
    // The synthesizer of the take starts with every controller at its default: the MIDI layer
    // sends each again, even one it sent before at the same value; and again when the take
    // ends, for the live synthesizer.
    forget_controllers();
    step = 0;
    play_end = -1;
    waits = 0;
    waited_s = 0;
    active = true;
}

int32_t OfflineDrive::advance(int32_t wall_budget_ms, int32_t music_ms)
{
    if (!active) return 0;
    using wall = std::chrono::steady_clock;
    const auto until = wall::now() + std::chrono::milliseconds(wall_budget_ms);
    int32_t done = 0;
    while (done < music_ms) {
        const int32_t frames = static_cast<int32_t>(frames_until(step + 1) - frames_until(step));
        if (loopback->room_frames() < frames) {
            const auto from = wall::now();
            const bool room = loopback->wait_for_room(frames, until);
            waits++;
            waited_s += std::chrono::duration<double>(wall::now() - from).count();
            if (!room) break;
        }
        if (timer) timer->tick_from_outside();
        const bool was_playing = play_end < 0 && playing && playing();
        if (pump && step % kPumpPeriodMs == 0) pump();
        const bool ended = was_playing && !playing();
        if (ended) play_end = step + 1;  // the music up to the end of this millisecond
        loopback->render_frames(frames);
        clock().advance_us(1000);
        step++;
        done++;
        if (ended || wall::now() >= until) break;
    }
    return done;
}

bool OfflineDrive::settle(int32_t wall_limit_ms)
{
    if (!active) return true;
    using wall = std::chrono::steady_clock;
    const auto from = wall::now();
    loopback->catch_up();  // the frames rendered lazily
    if (loopback->backlog_bytes() == 0) return true;
    const bool taken = loopback->wait_backlog_taken(from + std::chrono::milliseconds(wall_limit_ms));
    waits++;
    waited_s += std::chrono::duration<double>(wall::now() - from).count();
    return taken;
}

void OfflineDrive::end()
{
    if (!active) return;
    active = false;
    loopback->hold(false);
    forget_controllers();
    clock().release();
    if (timer) timer->resume_own_ticks();
}
