#pragma once
// The standard wave input: a loopback of the built-in synthesizer. It delivers what the
// synthesizer plays (the sound of whatever the MIDI layer sends to it), converted to the
// format it was opened with, whole frames only, silence as 0 (16 bits) or 128 (8 bits).
//
// Two paces:
// - live (the default): a thread of its own renders the synthesizer at the pace of the wall
//   clock from `start` on, as a sound card would record it. That thread may itself get a
//   processor late on a busy machine, and then renders all the frames that fell due meanwhile
//   at once, more than the queued buffers hold, while the worker that queues them again had
//   nothing to take: what finds no buffer waits in a backlog of a second and goes first into
//   the buffers queued next. Only frames beyond that second are lost, as on a card whose
//   buffers come back a second late;
// - driven: while an offline drive holds it (`hold(true)`), nothing renders by itself; the
//   drive calls `render_frames` on its own thread, as fast as it likes, and renders only what
//   the queued buffers and a backlog of a second have room for, so nothing is lost and the
//   recording does not depend on how fast the machine is; the backlog goes into the buffers
//   as they are queued, in order, so that the drive renders on while the worker that takes
//   the buffers waits for a processor. What it records is a take of the synthesizer, made
//   afresh for the drive, so that two drives of one play record the same samples. The drive's
//   frames are rendered lazily, in runs of up to `kLazyFrames`: the synthesizer renders them
//   before it takes its next message (MidiSynth.h, `set_before_message`), when the run is
//   long enough, or when the drive settles; so a message sounds at the frame it would have had
//   with every run rendered at once, and the synthesizer renders many blocks a call instead of
//   one for each millisecond of music.
// The synthesizer is output device 0 of the MIDI layer (platform/MidiDevices.h); when that is
// not the built-in synthesizer the loopback records silence.

#include "audio/WaveDevices.h"

#include <mutex>
#include <thread>

// The loopback's input stage: the synthesizer's samples (full scale 1.0) as 16-bit samples,
// rounded, at the level they are played at (the synthesizer's own gain, platform/MidiSynth.h,
// is the one setting for live play and the loopback alike) and held to the 16-bit range; a
// sample that is not a number is silence.
void synth_samples_to_16(const float* in, int16_t* out, size_t count);

class SynthLoopbackInput : public WaveInDevice {
public:
    static constexpr int32_t kSynthRate = 44100;
    explicit SynthLoopbackInput(const PcmFormat& format);
    ~SynthLoopbackInput() override;

    bool add_buffer(WaveHeader* header) override;
    void start() override;
    void reset() override;

    // Holds the loopback for an offline drive (true) or gives it back to its own pace. Held, it
    // records a take of the built-in synthesizer (MidiSynth.h), which takes the messages sent
    // meanwhile: every drive starts from the same state of the synthesizer.
    void hold(bool held);
    // Renders `frames` frames of the synthesizer (at its own rate) into the queued buffers;
    // the frames rendered (0 before `start`). Any thread, one at a time with the live pace.
    // Held, the frames may be rendered later (see above); they count as rendered at once.
    int32_t render_frames(int32_t frames);
    // Renders the frames that a held loopback owes: called before the recording stops (the
    // drive's `settle` calls it through `wait_backlog_taken`).
    void catch_up();
    static constexpr int32_t kLazyFrames = 2048;
    // Renders of the synthesizer since `start`: how many calls the frames took.
    int64_t synthesizer_renders() const { return renders.load(std::memory_order_acquire); }
    // Synthesizer frames that the queued buffers (and, held, the backlog) can take now (none
    // before `start`).
    int64_t room_frames() const;
    // Waits until the queued buffers can take `frames` frames (buffers are queued back by the
    // wave layer's worker once it has taken what they hold), moving the frames owed and the
    // backlog into each buffer as it comes; false when `until` came first.
    bool wait_for_room(int64_t frames, Doorbell::Clock::time_point until);
    // Moves the backlog into the queued buffers as they come, and waits until it is all in them,
    // so that a recording stopped next keeps every frame rendered; false when `until` came
    // first. The drive's thread.
    bool wait_backlog_taken(Doorbell::Clock::time_point until);
    // Bytes rendered, in the recording's format, that no queued buffer has taken yet (the
    // frames owed included).
    int64_t backlog_bytes() const;
    static constexpr int32_t kBacklogSeconds = 1;
    // Synthesizer frames rendered since `start`.
    int64_t frames_rendered() const { return rendered.load(std::memory_order_acquire); }

private:
    void run();
    int32_t render_locked(int32_t frames);
    void synthesize(int32_t frames);  // renders and delivers `frames` frames, under lock
    void render_owed();  // under lock
    static void on_message(void* self);  // the synthesizer's hook while held
    // Hands bytes of the recording's format to the queued buffers, the backlog first (into a
    // buffer queued since it grew); what finds no buffer waits in the backlog, live as far as
    // its second reaches only (the rest is lost, as on a card). Under lock.
    void deliver(const unsigned char* bytes, int32_t count);
    void take_backlog();  // into the queued buffers, under lock
    void clear_backlog();  // under lock
    int64_t backlog_locked() const { return static_cast<int64_t>(backlog.size() - backlog_from); }

    const PcmFormat format;
    int32_t up = 1, down = 1;  // rate change from the synthesizer's to the format's
    WaveInQueue queue;
    mutable std::mutex render_lock;  // the renderer's state below
    std::vector<int16_t> pending;  // synthesizer frames not yet converted (a partial group)
    std::vector<float> rendered_float;  // the synthesizer's own samples of one render
    std::vector<unsigned char> converted;
    std::vector<unsigned char> backlog;  // bytes from `backlog_from` on wait for a buffer
    size_t backlog_from = 0;
    const int64_t backlog_limit;  // bytes: kBacklogSeconds of the recording's format
    int32_t left = 0, right = 0;  // the conversion's carry
    int32_t owed = 0;  // frames the drive asked for that are not rendered yet (held only)
    bool tapped = false;
    std::atomic<bool> running{false};
    std::atomic<bool> held{false};
    std::atomic<bool> quitting{false};
    std::atomic<int64_t> rendered{0};
    std::atomic<int64_t> renders{0};
    Doorbell pace_changed;  // rung by start, reset, hold and the end
    std::thread worker;
};
