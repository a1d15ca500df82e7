#include "audio/SynthLoopback.h"

#include "platform/MidiDevices.h"
#include "platform/MidiSynth.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

platform::MidiSynthDevice* built_in_synth()
{
    return dynamic_cast<platform::MidiSynthDevice*>(platform::midi_out_device(0));
}

// How often the live pace renders.
constexpr auto kLiveStep = std::chrono::milliseconds(2);

}  // namespace

void synth_samples_to_16(const float* in, int16_t* out, size_t count)
{
    size_t i = 0;
#if defined(__SSE2__)
    // Eight at a time: the same scaling, holding and rounding (to the nearest, ties to even, as
    // lrint rounds in the default mode), a sample that is not a number taken as silence.
    const __m128 scale = _mm_set1_ps(32768.0f), low = _mm_set1_ps(-32768.0f), high = _mm_set1_ps(32767.0f);
    const auto scaled = [&](const float* p) {
        const __m128 v = _mm_loadu_ps(p);
        const __m128 held = _mm_min_ps(_mm_max_ps(_mm_mul_ps(v, scale), low), high);
        return _mm_cvtps_epi32(_mm_and_ps(held, _mm_cmpord_ps(v, v)));
    };
    for (; i + 8 <= count; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(scaled(in + i), scaled(in + i + 4)));
#endif
    for (; i < count; i++)
        out[i] = std::isnan(in[i])
            ? int16_t(0)
            : static_cast<int16_t>(std::lrint(std::clamp(in[i] * 32768.0f, -32768.0f, 32767.0f)));
}

SynthLoopbackInput::SynthLoopbackInput(const PcmFormat& f)
    : format(f), backlog_limit(static_cast<int64_t>(pcm_frame_size(f)) * f.rate * kBacklogSeconds)
{
    if (f.rate < kSynthRate) down = kSynthRate / f.rate == 2 ? 2 : 4;
    if (f.rate > kSynthRate) up = f.rate / kSynthRate == 2 ? 2 : 4;
    worker = std::thread([this] { run(); });
}

SynthLoopbackInput::~SynthLoopbackInput()
{
    quitting.store(true);
    pace_changed.ring();
    worker.join();
    reset();
    hold(false);
}

bool SynthLoopbackInput::add_buffer(WaveHeader* header)
{
    queue.add(header);  // the drive's thread moves the backlog into it (see `deliver`)
    return true;
}

void SynthLoopbackInput::start()
{
    std::lock_guard<std::mutex> g(render_lock);
    if (!tapped) {
        if (platform::MidiSynthDevice* synth = built_in_synth()) synth->attach_tap();
        tapped = true;
    }
    // The recording starts on a block of the synthesizer: the same play records the same frames.
    if (platform::MidiSynthDevice* synth = built_in_synth()) synth->align_tap();
    rendered.store(0);
    renders.store(0);
    owed = 0;
    clear_backlog();
    running.store(true, std::memory_order_release);
    pace_changed.ring();
    queue.added.ring();  // the buffers queued before the start now take frames
}

void SynthLoopbackInput::reset()
{
    std::lock_guard<std::mutex> g(render_lock);
    running.store(false);
    if (tapped) {
        if (platform::MidiSynthDevice* synth = built_in_synth()) synth->detach_tap();
        tapped = false;
    }
    pending.clear();
    owed = 0;
    clear_backlog();
    queue.flush();
}

void SynthLoopbackInput::hold(bool on)
{
    // Held, the loopback records a take of the synthesizer (MidiSynth.h): a play from silence
    // and from the state of a synthesizer just made, whatever was played before.
    platform::MidiSynthDevice* synth = built_in_synth();
    if (on && !held.exchange(true, std::memory_order_acq_rel)) {
        if (synth) {
            synth->start_take();
            synth->set_before_message(&SynthLoopbackInput::on_message, this);
        }
    } else if (!on && held.load(std::memory_order_acquire)) {
        catch_up();  // into the take, before it ends
        held.store(false, std::memory_order_release);
        if (synth) {
            synth->set_before_message(nullptr, nullptr);
            synth->end_take();
        }
    }
    pace_changed.ring();
}

void SynthLoopbackInput::on_message(void* self)
{
    static_cast<SynthLoopbackInput*>(self)->catch_up();
}

void SynthLoopbackInput::catch_up()
{
    std::lock_guard<std::mutex> g(render_lock);
    render_owed();
}

void SynthLoopbackInput::render_owed()
{
    const int32_t frames = owed;
    owed = 0;
    if (frames > 0) synthesize(frames);
}

bool SynthLoopbackInput::wait_for_room(int64_t frames, Doorbell::Clock::time_point until)
{
    for (;;) {
        const uint64_t seen = queue.added.rings();
        if (room_frames() >= frames) return true;
        {
            // The frames owed and the backlog wait for room that only the buffers queued since
            // can give: they go into them now, or small buffers never make room enough for the
            // frames owed and the drive waits for ever.
            std::lock_guard<std::mutex> g(render_lock);
            render_owed();
            take_backlog();
        }
        if (room_frames() >= frames) return true;
        if (!queue.added.wait_after(seen, until)) return room_frames() >= frames;
    }
}

bool SynthLoopbackInput::wait_backlog_taken(Doorbell::Clock::time_point until)
{
    for (;;) {
        const uint64_t seen = queue.added.rings();
        {
            std::lock_guard<std::mutex> g(render_lock);
            render_owed();
            take_backlog();
            if (backlog_locked() == 0) return true;
        }
        if (!queue.added.wait_after(seen, until)) return backlog_bytes() == 0;
    }
}

int64_t SynthLoopbackInput::backlog_bytes() const
{
    std::lock_guard<std::mutex> g(render_lock);
    return backlog_locked() + int64_t{owed} * up / down * pcm_frame_size(format);
}

void SynthLoopbackInput::clear_backlog()
{
    backlog.clear();
    backlog_from = 0;
}

int64_t SynthLoopbackInput::room_frames() const
{
    // Before `start` nothing is recorded: a drive that rendered then would lose the music.
    if (!running.load(std::memory_order_acquire)) return 0;
    std::lock_guard<std::mutex> g(render_lock);
    const int64_t backlog_room = held.load(std::memory_order_acquire) ? backlog_limit - backlog_locked() : 0;
    const int64_t out_frames = (queue.room() + backlog_room) / pcm_frame_size(format);
    return out_frames * down / up - static_cast<int64_t>(pending.size() / 2) - owed;
}

void SynthLoopbackInput::deliver(const unsigned char* bytes, int32_t count)
{
    take_backlog();  // what waits goes first
    if (backlog_locked() == 0) {
        const int32_t taken = queue.fill(bytes, count);
        bytes += taken;
        count -= taken;
    }
    if (count <= 0) return;
    if (backlog_from > 0 && backlog_from * 2 >= backlog.size()) {
        backlog.erase(backlog.begin(), backlog.begin() + static_cast<long>(backlog_from));
        backlog_from = 0;
    }
    // Held, the drive renders no more than the backlog has room for; live, what lies beyond it
    // is lost.
    const int64_t kept =
        held.load(std::memory_order_acquire) ? count : std::clamp<int64_t>(backlog_limit - backlog_locked(), 0, count);
    backlog.insert(backlog.end(), bytes, bytes + kept);
}

void SynthLoopbackInput::take_backlog()
{
    const int64_t waiting = backlog_locked();
    if (waiting == 0) return;
    backlog_from += static_cast<size_t>(queue.fill(backlog.data() + backlog_from, static_cast<int32_t>(waiting)));
    if (backlog_from == backlog.size()) clear_backlog();
}

int32_t SynthLoopbackInput::render_frames(int32_t frames)
{
    std::lock_guard<std::mutex> g(render_lock);
    if (!held.load(std::memory_order_acquire)) return render_locked(frames);
    if (!running.load(std::memory_order_acquire) || frames <= 0) return 0;
    owed += frames;
    rendered.fetch_add(frames, std::memory_order_acq_rel);
    if (owed >= kLazyFrames) render_owed();
    return frames;
}

int32_t SynthLoopbackInput::render_locked(int32_t frames)
{
    if (!running.load(std::memory_order_acquire) || frames <= 0) return 0;
    synthesize(frames);
    rendered.fetch_add(frames, std::memory_order_acq_rel);
    return frames;
}

void SynthLoopbackInput::synthesize(int32_t frames)
{
    renders.fetch_add(1, std::memory_order_acq_rel);
    const size_t at = pending.size();
    pending.resize(at + static_cast<size_t>(frames) * 2);
    if (platform::MidiSynthDevice* synth = built_in_synth()) {
        rendered_float.resize(static_cast<size_t>(frames) * 2);
        synth->render_float(rendered_float.data(), frames);
        synth_samples_to_16(rendered_float.data(), pending.data() + at, rendered_float.size());
    } else {
        std::fill(pending.begin() + static_cast<long>(at), pending.end(), int16_t(0));
    }
    // Whole groups only, so that down-sampling keeps every fourth (or second) frame of the
    // whole recording, not of each call.
    const int32_t whole = static_cast<int32_t>(pending.size() / 2) / down * down;
    if (whole == 0) return;
    const PcmFormat synth_format{static_cast<uint32_t>(kSynthRate), 2, 16};
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(pending.data());
    if (format.rate == synth_format.rate && format.channels == 2 && format.bits == 16) {
        deliver(bytes, whole * 4);
    } else {
        converted.clear();
        const int32_t out = convert_pcm_block(bytes, whole * 4, synth_format, format, &left, &right, &converted);
        deliver(converted.data(), out * pcm_frame_size(format));
    }
    pending.erase(pending.begin(), pending.begin() + whole * 2);
}

void SynthLoopbackInput::run()
{
    using clock = std::chrono::steady_clock;
    auto since = clock::now();
    int64_t done = 0;
    bool was_live = false;
    while (!quitting.load()) {
        // Nothing to render while stopped or held: the thread sleeps until that changes.
        const uint64_t seen = pace_changed.rings();
        if (!running.load() || held.load(std::memory_order_acquire)) {
            was_live = false;
            if (!quitting.load()) pace_changed.wait_after(seen);
            continue;
        }
        std::this_thread::sleep_for(kLiveStep);
        std::lock_guard<std::mutex> g(render_lock);
        const bool live = running.load() && !held.load(std::memory_order_acquire);
        if (live && !was_live) {
            since = clock::now();
            done = 0;
        }
        was_live = live;
        if (!live) continue;
        const int64_t due =
            std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - since).count() * kSynthRate / 1000000;
        if (due > done) {
            render_locked(static_cast<int32_t>(due - done));
            done = due;
        }
    }
}
