/*
 * Carries recorded sound from a device's own thread into the buffers a client queued, and supplies
 * the lists of devices that a client opens. A recording thread (the tone generator or an ALSA
 * capture) makes or reads a block and passes it to its `WaveInQueue`, which spreads it over the
 * waiting headers and marks each one done as it fills. `Doorbell` is the wake-up shared by these
 * parts: a thread notes the count, checks its condition, then waits for the count to move.
 * `wave_devices` chooses between an installed list and the machine's own, whose input 0 is the
 * synthesizer loopback.
 */
#include "audio/WaveDevices.h"

#include "audio/SynthLoopback.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>

// ---- Waking a waiting thread ----

void Doorbell::ring()
{
    {
        // The count is atomic, yet it changes under the lock: otherwise a ring could fall between
        // a waiter's test of the count and its going to sleep, and that waiter would sleep on.
        std::lock_guard<std::mutex> g(lock);
        count.fetch_add(1, std::memory_order_acq_rel);
    }
    rung.notify_all();
}

bool Doorbell::wait_after(uint64_t seen, Clock::time_point until)
{
    std::unique_lock<std::mutex> g(lock);
    // The result is the test itself, made once more at the deadline, so a ring that arrives just
    // as time runs out still gives true. A bell already past `seen` returns without sleeping.
    return rung.wait_until(g, until, [&] { return count.load(std::memory_order_acquire) != seen; });
}

// With no deadline, whatever should end this wait has to ring: a flag changed without a ring
// leaves the thread asleep.
void Doorbell::wait_after(uint64_t seen)
{
    std::unique_lock<std::mutex> g(lock);
    rung.wait(g, [&] { return count.load(std::memory_order_acquire) != seen; });
}

// ---- The queue of input buffers ----

void WaveInQueue::add(WaveHeader* header)
{
    {
        std::lock_guard<std::mutex> g(lock);
        queue.push_back(header);
    }
    // Rung once the buffer is in the queue and the lock is free, so a woken writer finds the new
    // room.
    added.ring();
}

int32_t WaveInQueue::fill(const unsigned char* data, int32_t bytes)
{
    std::lock_guard<std::mutex> g(lock);
    int32_t taken = 0;
    while (taken < bytes && !queue.empty()) {
        WaveHeader* h = queue.front();
        // The copy stops at the end of the oldest buffer or of the data, whichever is nearer. With
        // 6 of 8 bytes filled and 10 arriving, 2 complete this buffer and the next turn offers the
        // other 8 to the following one.
        const uint32_t n = std::min<uint32_t>(h->length - filled, static_cast<uint32_t>(bytes - taken));
        std::memcpy(h->data + filled, data + taken, n);
        filled += n;
        taken += static_cast<int32_t>(n);
        // `filled` belongs to the front buffer alone, so it returns to 0 whenever that buffer
        // leaves. A buffer of length 0 passes this test at once and is handed back empty instead
        // of stalling the loop.
        if (filled == h->length) {
            h->recorded.store(filled, std::memory_order_relaxed);
            h->mark_done();
            queue.erase(queue.begin());
            filled = 0;
        }
    }
    return taken;
}

void WaveInQueue::flush()
{
    std::lock_guard<std::mutex> g(lock);
    // Only the oldest buffer can be partly filled: it reports `filled`, and the zero set in the
    // loop makes the later ones report 0.
    for (WaveHeader* h : queue) {
        h->recorded.store(filled, std::memory_order_relaxed);
        h->mark_done();
        filled = 0;
    }
    queue.clear();
    filled = 0;
}

int64_t WaveInQueue::room() const
{
    std::lock_guard<std::mutex> g(lock);
    int64_t n = 0;
    for (const WaveHeader* h : queue) n += h->length;
    // Two buffers of 1000 bytes with 300 already in the first leave 1700. An empty queue gives 0,
    // since `filled` is 0 then.
    return n - filled;
}

size_t WaveInQueue::queued() const
{
    std::lock_guard<std::mutex> g(lock);
    return queue.size();
}

// ---- The tone generator of the tests ----

ToneTestInput::ToneTestInput(const PcmFormat& f, double frames_per_ms, std::atomic<int64_t>* frames_delivered)
    : format(f), pace(frames_per_ms), delivered(frames_delivered)
{
    // Started in the body, not in the initializer list, because `run` uses members declared after
    // `worker`, such as `next_frame`.
    worker = std::thread([this] { run(); });
}

ToneTestInput::~ToneTestInput()
{
    quitting.store(true);
    worker.join();
}

bool ToneTestInput::add_buffer(WaveHeader* header)
{
    queue.add(header);
    return true;
}

void ToneTestInput::start()
{
    running.store(true);
}

void ToneTestInput::reset()
{
    running.store(false);
    queue.flush();
}

void ToneTestInput::run()
{
    using clock = std::chrono::steady_clock;
    const int32_t frame = pcm_frame_size(format);
    auto since = clock::now();
    int64_t due_base = 0;
    bool was_running = false;
    std::vector<unsigned char> block;
    while (!quitting.load()) {
        // The thread polls, so `start`, `reset` and the destructor need only set a flag, without a
        // bell.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        const bool on = running.load();
        if (on && !was_running) {
            since = clock::now();
            // A restart measures time afresh but continues the frame counter, so the time spent
            // stopped makes no frames due.
            due_base = next_frame;
        }
        was_running = on;
        if (!on) continue;
        const double ms = std::chrono::duration<double, std::milli>(clock::now() - since).count();
        // Computed from the start time rather than summed turn by turn, so rounding does not build
        // up: 10 ms at 44.1 frames per ms makes 441 frames due.
        const int64_t due = due_base + static_cast<int64_t>(ms * pace);
        // Frames that are due but have no room are postponed, not skipped: `next_frame` advances
        // only by `count`, and the next turn asks for the rest.
        int64_t count = std::min<int64_t>(due - next_frame, queue.room() / frame);
        if (count <= 0) continue;
        block.assign(static_cast<size_t>(count * frame), 0);
        for (int64_t i = 0; i < count; i++) {
            const int64_t n = next_frame + i;
            unsigned char* p = block.data() + i * frame;
            for (int c = 0; c < format.channels; c++) {
                if (format.bits == 16) {
                    const uint16_t v = static_cast<uint16_t>(n & 0x7FFF);
                    // Low byte first: frame 0x1234 is stored as 0x34, 0x12. The counter wraps to 0
                    // at frame 32768.
                    p[c * 2] = static_cast<unsigned char>(v & 0xFF);
                    p[c * 2 + 1] = static_cast<unsigned char>(v >> 8);
                } else {
                    // The values run from 64 to 191, around the 8-bit silence of 128.
                    p[c] = static_cast<unsigned char>((n & 0x7F) + 64);
                }
            }
        }
        queue.fill(block.data(), static_cast<int32_t>(block.size()));
        next_frame += count;
        if (delivered) delivered->fetch_add(count);
    }
}

bool SilentOutput::write(WaveHeader* header)
{
    header->mark_done();
    return true;
}

TestWaveDevices::TestWaveDevices(short n, double frames_per_ms, uint32_t f) : inputs(n), pace(frames_per_ms), formats(f)
{}

bool TestWaveDevices::input_caps(short id, WaveDeviceCaps* caps)
{
    // The last test is for the standard device: -1 passes the first two even when the list has no
    // inputs.
    if (id < WAVE_MAPPER_ID || id >= inputs || inputs == 0) return false;
    caps->name = "G\xE9n\xE9rateur de test " + std::to_string(id < 0 ? 1 : id + 1);
    caps->formats = formats;
    return true;
}

bool TestWaveDevices::output_caps(short id, WaveDeviceCaps* caps)
{
    if (id < WAVE_MAPPER_ID || id >= 1) return false;
    caps->name = "Sortie muette";
    caps->formats = formats;
    return true;
}

std::unique_ptr<WaveInDevice> TestWaveDevices::open_input(short id, const PcmFormat& format)
{
    WaveDeviceCaps caps;
    // `input_caps` serves here as the check of `id`; what it fills in is dropped.
    if (!pcm_format_supported(format) || !input_caps(id, &caps)) return nullptr;
    inputs_opened.fetch_add(1);
    // The generator keeps a pointer to this counter, so the list must outlive the inputs it
    // opened.
    return std::make_unique<ToneTestInput>(format, pace, &frames_delivered);
}

std::unique_ptr<WaveOutDevice> TestWaveDevices::open_output(short id, const PcmFormat& format)
{
    WaveDeviceCaps caps;
    if (!pcm_format_supported(format) || !output_caps(id, &caps)) return nullptr;
    return std::make_unique<SilentOutput>();
}

// ---- ALSA capture ----

namespace {

// A capture device of ALSA, read on a thread of its own into the queued buffers.
class AlsaCaptureInput : public WaveInDevice {
public:
    // Takes over `pcm`: the destructor closes it, after the thread that reads from it has been
    // joined.
    AlsaCaptureInput(snd_pcm_t* pcm, const PcmFormat& f) : handle(pcm), format(f)
    {
        worker = std::thread([this] { run(); });
    }
    ~AlsaCaptureInput() override
    {
        quitting.store(true);
        started_or_ended.ring();
        worker.join();
        snd_pcm_close(handle);
    }
    bool add_buffer(WaveHeader* header) override
    {
        queue.add(header);
        return true;
    }
    void start() override
    {
        running.store(true);
        started_or_ended.ring();
    }
    void reset() override
    {
        // No ring is needed: a recording thread waits at most 10 ms for sound before it looks at
        // the flag again.
        running.store(false);
        queue.flush();
    }

private:
    void run()
    {
        const int32_t frame = pcm_frame_size(format);
        std::vector<unsigned char> block(static_cast<size_t>(frame) * 256);
        bool started = false;
        while (!quitting.load()) {
            // Read before `running`: a `start` that comes after the test has then already moved
            // the count, and the wait below returns at once.
            const uint64_t seen = started_or_ended.rings();
            if (!running.load()) {
                // Dropping discards sound captured but not yet read, so it cannot turn up in the
                // next recording.
                if (started) snd_pcm_drop(handle);
                started = false;
                // Stopped: asleep until started or ended.
                if (!quitting.load() && !running.load()) started_or_ended.wait_after(seen);
                continue;
            }
            if (!started) {
                // A dropped stream has to be prepared before ALSA will start it again.
                snd_pcm_prepare(handle);
                snd_pcm_start(handle);
                started = true;
            }
            if (snd_pcm_wait(handle, 10) <= 0) continue;
            // The handle is non-blocking, so this returns the frames at hand, at most the 256 that
            // `block` holds.
            snd_pcm_sframes_t got = snd_pcm_readi(handle, block.data(), 256);
            if (got < 0) {
                snd_pcm_recover(handle, static_cast<int>(got), 1);
                continue;
            }
            queue.fill(block.data(), static_cast<int32_t>(got * frame));
        }
    }

    snd_pcm_t* handle;
    PcmFormat format;
    WaveInQueue queue;
    std::atomic<bool> running{false};
    std::atomic<bool> quitting{false};
    Doorbell started_or_ended;
    std::thread worker;
};

std::vector<std::string> alsa_capture_names()
{
    std::vector<std::string> names;
    // -1 asks ALSA for the first card, and it sets -1 again after the last, which ends the loop.
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) names.push_back("hw:" + std::to_string(card));
    return names;
}

std::unique_ptr<WaveInDevice> open_alsa_capture(const std::string& name, const PcmFormat& f)
{
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0) return nullptr;
    const snd_pcm_format_t sample = f.bits == 16 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_U8;
    // The 1 lets ALSA resample; the last argument is the latency wanted in microseconds, 0.1 s, or
    // 4410 frames at 44100 Hz.
    if (snd_pcm_set_params(pcm, sample, SND_PCM_ACCESS_RW_INTERLEAVED, f.channels, f.rate, 1, 100000) < 0) {
        // No `AlsaCaptureInput` owns the handle yet, so it is closed here.
        snd_pcm_close(pcm);
        return nullptr;
    }
    return std::make_unique<AlsaCaptureInput>(pcm, f);
}

// The machine: the loopback of the built-in synthesizer as the standard input, the ALSA
// capture devices after it, and outputs that play nothing.
class MachineWaveDevices : public WaveDeviceSystem {
public:
    // The cards are listed once, so the device numbers stay fixed for the life of this object.
    MachineWaveDevices() : captures(alsa_capture_names()) {}
    short input_count() override { return static_cast<short>(1 + captures.size()); }
    short output_count() override { return 1; }
    bool input_caps(short id, WaveDeviceCaps* caps) override
    {
        if (id == WAVE_MAPPER_ID || id == 0) {
            caps->name = "Synth\xE9tiseur int\xE9gr\xE9 (boucle)";
        } else if (id > 0 && id < input_count()) {
            // Input 0 is the loopback, so the captures are shifted by one: id 2 is `captures[1]`.
            caps->name = "ALSA " + captures[static_cast<size_t>(id - 1)];
        } else {
            return false;
        }
        caps->formats = WAVE_FORMATS_ALL;
        return true;
    }
    bool output_caps(short id, WaveDeviceCaps* caps) override
    {
        if (id != WAVE_MAPPER_ID && id != 0) return false;
        caps->name = "Sortie audio du synth\xE9tiseur";
        caps->formats = WAVE_FORMATS_ALL;
        return true;
    }
    std::unique_ptr<WaveInDevice> open_input(short id, const PcmFormat& f) override
    {
        if (!pcm_format_supported(f)) return nullptr;
        if (id == WAVE_MAPPER_ID || id == 0) return std::make_unique<SynthLoopbackInput>(f);
        if (id > 0 && id < input_count()) return open_alsa_capture(captures[static_cast<size_t>(id - 1)], f);
        return nullptr;
    }
    std::unique_ptr<WaveOutDevice> open_output(short id, const PcmFormat& f) override
    {
        if (!pcm_format_supported(f) || (id != WAVE_MAPPER_ID && id != 0)) return nullptr;
        return std::make_unique<SilentOutput>();
    }

private:
    std::vector<std::string> captures;
};

std::atomic<WaveDeviceSystem*> installed{nullptr};

}  // namespace

WaveDeviceSystem& wave_devices()
{
    if (WaveDeviceSystem* s = installed.load()) return *s;
    // Built on the first call that finds no installed list, so a test that installs its own
    // beforehand does not make ALSA list its cards.
    static MachineWaveDevices machine;
    return machine;
}

void set_wave_devices(WaveDeviceSystem* system)
{
    installed.store(system);
}
