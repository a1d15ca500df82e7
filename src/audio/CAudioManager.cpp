/*
 * Runs wave input and output through rings of buffers served by one worker thread. `open` corrects
 * the settings, allocates the buffers, opens the devices and starts `run`; `stop` raises the end
 * flag and joins. Requests travel as atomic flags followed by a ring of the bell, and `run` serves
 * them in a fixed order within a turn: playback, then recording, then the end. In each direction
 * one index follows the oldest buffer in flight and another the next buffer to queue.
 */
#include "audio/CAudioManager.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr short kAudioManagerKind = 70;

// The ring position after `p`, back to 1 after `total`.
short next_position(short p, short total)
{
    return p >= total ? 1 : static_cast<short>(p + 1);
}

// A real-time priority where the system grants one; otherwise the thread stays as it is.
void raise_priority(std::thread& t)
{
    sched_param param{};
    // The lowest real-time priority is enough to run ahead of threads under the normal policy.
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    pthread_setschedparam(t.native_handle(), SCHED_FIFO, &param);
}

}  // namespace

// The steps depend on their order: `total` is at least 2 before it bounds `in_flight`, so the
// range 1 to `total` - 1 is never empty. A ring of 1 buffer with 5 in flight becomes 2 with 1 in
// flight; a size of 15,001 with 4-byte frames becomes 15,000.
RingSettings correct_ring(RingSettings r, short frame_size)
{
    r.total = std::clamp<short>(r.total, 2, CAudioManager::kMaxBuffers);
    r.in_flight = std::clamp<short>(r.in_flight, 1, static_cast<short>(r.total - 1));
    r.size = std::clamp(r.size, CAudioManager::kSmallestBuffer, CAudioManager::kLargestBuffer);
    if (frame_size > 0) r.size -= r.size % static_cast<uint32_t>(frame_size);
    return r;
}

CAudioManager::CAudioManager()
{
    uid = kAudioManagerKind;
    init();
}

CAudioManager::~CAudioManager()
{
    stop();
}

void CAudioManager::init()
{
    inID = outID = WAVE_MAPPER_ID;
    outTotalBuffer = inTotalBuffer = 3;
    outBufferSize = inBufferSize = 15000;
    outConsecutiveBuffers = inConsecutiveBuffers = 2;
    sampleFrequency = 44100;
    sampleBits = 16;
    sampleMode = 2;
    frameSize = 4;
    stop_thread = false;
    playing = recording = ready = false;
    initPlaying = initRecording = quitPlaying = quitRecording = false;
}

void CAudioManager::free_buffers()
{
    // Swapping with an empty temporary gives the memory back; `clear` would keep the capacity.
    for (auto& b : outBuffer) std::vector<unsigned char>().swap(b);
    for (auto& b : inBuffer) std::vector<unsigned char>().swap(b);
}

bool CAudioManager::open()
{
    // A running worker reads the settings and buffers without a lock, so it has to end before they
    // are changed.
    if (thread.joinable()) stop();
    if (sampleMode != 1 && sampleMode != 2) sampleMode = 2;
    if (sampleBits != 8 && sampleBits != 16) sampleBits = 16;
    // Computed after the format is corrected and before the rings, whose sizes are rounded down to
    // whole frames of this size.
    frameSize = static_cast<short>(pcm_frame_size(format()));
    RingSettings out = correct_ring({outTotalBuffer, outBufferSize, outConsecutiveBuffers}, frameSize);
    RingSettings in = correct_ring({inTotalBuffer, inBufferSize, inConsecutiveBuffers}, frameSize);
    outTotalBuffer = out.total;
    outBufferSize = out.size;
    outConsecutiveBuffers = out.in_flight;
    inTotalBuffer = in.total;
    inBufferSize = in.size;
    inConsecutiveBuffers = in.in_flight;
    try {
        for (short i = 1; i <= outTotalBuffer; i++) outBuffer[i].assign(outBufferSize, 0);
        // Unsigned 8-bit samples are silent at 128, 16-bit ones at 0. Entry 0 stays empty, as ring
        // positions start at 1.
        for (short i = 1; i <= inTotalBuffer; i++) inBuffer[i].assign(inBufferSize, sampleBits == 8 ? 128 : 0);
    } catch (const std::bad_alloc&) {
        free_buffers();
        init();
        return false;
    }
    stop_thread = false;
    waveout = wave_devices().open_output(outID, format());
    wavein = wave_devices().open_input(inID, format());
    // Set before the thread exists because `run` clears it when it ends; set afterwards, it could
    // overwrite that.
    ready = true;
    try {
        thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        waveout.reset();
        wavein.reset();
        free_buffers();
        init();
        return false;
    }
    raise_priority(thread);
    return true;
}

bool CAudioManager::start_recording(RecordProc proc, void* client)
{
    if (!ready.load() || recording.load() || initRecording.load() || !wavein) return false;
    // Client and callback are stored before the release store of the request, so a worker that
    // sees the request also sees both.
    in_client.store(client);
    in_proc.store(proc);
    buffers_recorded.store(0);
    initRecording.store(true, std::memory_order_release);
    bell.ring();
    return true;
}

bool CAudioManager::stop_recording()
{
    quitRecording.store(true, std::memory_order_release);
    bell.ring();
    return true;
}

bool CAudioManager::wait_recording_stopped(int32_t timeout_ms)
{
    // One deadline for the whole wait: rings for other news wake the loop but do not extend it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // The ring count is read before the flags, so a change between the check and the wait ends
        // that wait at once.
        const uint64_t seen = bell.rings();
        if (!(recording.load() || initRecording.load() || quitRecording.load())) return true;
        // Without a worker nobody clears the requests, so `recording` alone decides.
        if (!thread.joinable()) return !recording.load();
        if (!bell.wait_after(seen, until)) return !(recording.load() || initRecording.load() || quitRecording.load());
    }
}

void CAudioManager::stop()
{
    if (playing.load()) quitPlaying = true;
    if (recording.load()) quitRecording = true;
    stop_thread.store(true, std::memory_order_release);
    bell.ring();
    // Does nothing when no worker exists. It must not be reached from a callback, since the worker
    // would then be joining itself.
    if (thread.joinable()) thread.join();
    stop_thread = false;
}

int CAudioManager::state_bits() const
{
    return (playing.load() ? 1 : 0) | (recording.load() ? 2 : 0) | (initPlaying.load() ? 4 : 0) |
        (initRecording.load() ? 8 : 0) | (quitPlaying.load() ? 16 : 0) | (quitRecording.load() ? 32 : 0);
}

void CAudioManager::run()
{
    WaveHeader out_hdr[kMaxBuffers + 1];
    WaveHeader in_hdr[kMaxBuffers + 1];
    short out_done = 1, out_fill = 1, in_done = 1, in_fill = 1;

    // Prepares a buffer without handing it to the device; the caller writes it. The callback's
    // count is held to the buffer's size, and without a callback the length is 0.
    auto queue_output = [&](short i) {
        out_hdr[i].set(outBuffer[i].data(), outBufferSize, i, &bell);
        const PlayProc proc = out_proc.load();
        int32_t n = proc ? proc(out_client.load(), reinterpret_cast<short*>(outBuffer[i].data()),
                                static_cast<int32_t>(outBufferSize))
                         : 0;
        out_hdr[i].length = static_cast<uint32_t>(std::clamp<int32_t>(n, 0, static_cast<int32_t>(outBufferSize)));
    };
    auto queue_input = [&](short i) {
        in_hdr[i].set(inBuffer[i].data(), inBufferSize, i, &bell);
        wavein->add_buffer(&in_hdr[i]);
    };
    // Passes on whole frames: 1,003 bytes in 4-byte frames give 1,000. A buffer with less than one
    // frame is neither handed over nor counted.
    auto hand_over = [&](short i) {
        const uint32_t bytes = in_hdr[i].recorded.load(std::memory_order_relaxed);
        const uint32_t whole = bytes - bytes % static_cast<uint32_t>(frameSize);
        const RecordProc proc = in_proc.load();
        if (proc && whole > 0) {
            proc(in_client.load(), reinterpret_cast<short*>(inBuffer[i].data()), static_cast<int32_t>(whole));
            buffers_recorded.fetch_add(1);
        }
    };

    // Every buffer a device finishes rings the bell, and so does every request: the worker
    // sleeps until then, and turns again at once while a buffer it reached is finished.
    for (;;) {
        // Taken before anything is looked at: news that comes meanwhile ends the wait below.
        const uint64_t seen = bell.rings();
        worker_turns.fetch_add(1, std::memory_order_relaxed);
        const int before = state_bits();
        // Playback
        if (initPlaying.exchange(false) && waveout) {
            for (short i = 1; i <= outConsecutiveBuffers; i++) queue_output(i);
            // The device is paused while the first buffers are written, so that playback begins
            // with all of them queued.
            waveout->pause();
            for (short i = 1; i <= outConsecutiveBuffers; i++) waveout->write(&out_hdr[i]);
            waveout->restart();
            playing = true;
            out_done = 1;
            out_fill = static_cast<short>(outConsecutiveBuffers + 1);
        }
        if (playing.load() && out_hdr[out_done].done()) {
            out_done = next_position(out_done, outTotalBuffer);
            queue_output(out_fill);
            waveout->write(&out_hdr[out_fill]);
            out_fill = next_position(out_fill, outTotalBuffer);
        }
        if (quitPlaying.exchange(false)) {
            if (waveout) {
                waveout->pause();
                waveout->reset();
            }
            playing = false;
            out_proc = nullptr;
        }
        // Recording
        if (initRecording.load(std::memory_order_acquire)) {
            if (wavein) {
                for (short i = 1; i <= inConsecutiveBuffers; i++) queue_input(i);
                wavein->start();
                in_done = 1;
                // With 3 buffers and 2 in flight, 1 and 2 are queued and 3 is next. When 1 is
                // finished it is handed over, 3 is queued, and the positions become 2 and 1. They
                // stay `inConsecutiveBuffers` apart, which is why fewer buffers than the ring
                // holds may be in flight.
                in_fill = static_cast<short>(inConsecutiveBuffers + 1);
                recording = true;
            }
            // Cleared after `recording` is set, so that `wait_recording_stopped` finds no moment
            // between the two with both flags down.
            initRecording = false;
        }
        if (recording.load() && in_hdr[in_done].done()) {
            hand_over(in_done);
            in_done = next_position(in_done, inTotalBuffer);
            queue_input(in_fill);
            in_fill = next_position(in_fill, inTotalBuffer);
        }
        if (quitRecording.load(std::memory_order_acquire)) {
            if (recording.load() && wavein) {
                // The buffers still queued, the partial last one included, in ring order.
                wavein->reset();
                // Starts at the oldest buffer in flight and visits as many as were queued, which
                // keeps the samples in the order they were recorded.
                for (short k = 0; k < inConsecutiveBuffers; k++) {
                    if (in_hdr[in_done].done()) hand_over(in_done);
                    in_done = next_position(in_done, inTotalBuffer);
                }
            }
            in_proc = nullptr;
            in_client = nullptr;
            recording = false;
            // Cleared last: once a waiter sees all the flags down, the callback has returned and
            // its pointers are gone.
            quitRecording = false;
        }
        if (stop_thread.load(std::memory_order_acquire)) break;
        if (state_bits() != before) bell.ring();  // for those waiting on the state
        // A turn serves at most one finished buffer in each direction; if the next is finished
        // too, the loop goes round without sleeping.
        const bool more = (playing.load() && out_hdr[out_done].done()) || (recording.load() && in_hdr[in_done].done());
        if (!more) bell.wait_after(seen);
    }
    // End: close both devices and free the rings.
    if (waveout) waveout->reset();
    waveout.reset();
    if (wavein) wavein->reset();
    wavein.reset();
    free_buffers();
    playing = recording = false;
    ready = false;
}
