// The play-along's speed. From a touch to its melody note: touches written by this thread as the
// touch input writes them, the player run by a 5 ms timer thread, the note-on leaving the MIDI
// layer to a device that stamps when it arrives (so that this thread's own wake-ups do not
// count); the median, p99 and max delay with the load average, and, at p99, how much of it the
// touch waited for the timer's period and how much the period took to send the note. Once with
// the touch waiting for the next period, once with the touch waking the timer as the program
// does. And the cost of one player period on a 600-measure composition of 16 tracks.
#include "app/TouchLocator.h"
#include "app/TouchPlayer.h"
#include "framework/CApplication.h"
#include "framework/ProgramFiles.h"
#include "midi/CMidi.h"
#include "platform/MidiClock.h"
#include "platform/MidiDevices.h"
#include "platform/PeriodicTimer.h"
#include "score/Piste.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using steady = std::chrono::steady_clock;

double load_average()
{
    double one = 0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &one) != 1) one = 0;
        std::fclose(f);
    }
    return one;
}

struct PisteDeleter {
    void operator()(Piste* p) const { detruire_piste(p); }
};
using TrackPtr = std::unique_ptr<Piste, PisteDeleter>;

// Columns of 4/4 and, per track, `per_measure` notes a measure (channel = track), with their
// first events.
void make_score(PlayerScore* score, std::vector<TrackPtr>* tracks, short columns, short count, short per_measure)
{
    score->columns.assign((size_t)columns + 1, PlayerColumn{});
    score->tracks.assign((size_t)count + 1, PlayerTrack{});
    for (short c = 1; c <= columns; c++) {
        score->columns[(size_t)c].start_time = (c - 1) * 1920;
        score->columns[(size_t)c].length = 1920;
        score->columns[(size_t)c].first_event.assign((size_t)count + 1, 0);
    }
    for (short i = 1; i <= count; i++) {
        TrackPtr t(creer_piste(PISTE_MAX_EVENTS));
        short k = 0;
        const int32_t step = 1920 / per_measure;
        for (short c = 1; c <= columns && k + 2 * per_measure <= PISTE_MAX_EVENTS; c++) {
            score->columns[(size_t)c].first_event[(size_t)i] = (short)(k + 1);
            for (short n = 0; n < per_measure; n++) {
                const int32_t at = (c - 1) * 1920 + n * step;
                const unsigned char pitch = (unsigned char)(36 + (c * 7 + n * 5 + i) % 60);
                t->event[++k] = {at, {(unsigned char)(0x90 + (i - 1) % 16), pitch, 80, 0xFF}};
                t->event[++k] = {at + step - 10, {(unsigned char)(0x80 + (i - 1) % 16), pitch, 0, 0xFF}};
            }
        }
        t->tot = k;
        score->tracks[(size_t)i] = PlayerTrack{t.get(), (short)((i - 1) % 16 + 1), 1, i == 1, false};
        tracks->push_back(std::move(t));
    }
}

// ---- From a touch to its note ----

class BenchClock : public platform::MidiClock {
public:
    steady::time_point start = steady::now();
    int32_t now_ms() const override
    {
        return (int32_t)std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - start).count();
    }
    int64_t now_us() const override
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(steady::now() - start).count();
    }
};

// The device at the end of the MIDI layer: when each soloist note-on arrived.
class ArrivalDevice : public platform::MidiOutDevice {
public:
    explicit ArrivalDevice(const BenchClock& c) : clock(c) {}
    const char* name() const override
    {
        return "Arriv\xE9"
               "es";
    }
    short technology() const override { return platform::MIDI_TECH_PORT; }
    int short_msg(uint32_t msg) override
    {
        if ((msg & 0xFF) == 0x90 && ((msg >> 16) & 0x7F) > 0) {
            last_pitch = (int)((msg >> 8) & 0x7F);
            arrived_us.store(clock.now_us(), std::memory_order_relaxed);
            arrivals.fetch_add(1, std::memory_order_release);
        }
        return 0;
    }
    int long_msg(const unsigned char*, int) override { return 0; }
    void reset() override {}
    const BenchClock& clock;
    std::atomic<int> last_pitch{0};
    std::atomic<int> arrivals{0};
    std::atomic<int64_t> arrived_us{0};  // when the last note-on arrived, by the device itself
};

// The player's output straight to the MIDI layer, as the program's.
class LayerIo : public PlayerIo {
public:
    explicit LayerIo(CMidi& m) : midi(m) {}
    int32_t clock() override { return midi.time_unit.load(); }
    void set_clock(int32_t tick) override { midi.time_unit = tick; }
    int32_t now_ms() override { return (int32_t)(steady::now().time_since_epoch().count() / 1000000); }
    void midi_out(short port, const unsigned char* bytes, short tot) override
    {
        midi.midi_out(tot, (char*)bytes, port);
    }
    void send(int32_t when, const unsigned char* bytes, short tot) override
    {
        midi.send(1, when, tot, (char*)bytes, 0);
    }
    void highlight(bool, short, short) override {}
    void controls() override {}
    bool playback_running() override { return false; }
    void assistant_play() override {}
    CMidi& midi;
};

// What a touch waits for, in microseconds: the timer's next period to start, the player to
// send its note once the period started, and the two together.
struct TouchDelays {
    std::vector<double> wait_ms, play_ms, total_ms;
};

double percentile(std::vector<double> v, int p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * (size_t)p / 100)];
}

// state.range(0): 1 when the touch wakes the timer at once, as the program's touch input does;
// 0 when it waits for the timer's period.
void BM_TouchToNoteOn(benchmark::State& state)
{
    const bool wake = state.range(0) != 0;
    BenchClock clock;
    platform::set_midi_clock(&clock);
    auto device = std::make_unique<ArrivalDevice>(clock);
    ArrivalDevice* dev = device.get();
    platform::MidiDeviceList list;
    list.outputs.push_back(std::move(device));
    platform::set_midi_devices(std::move(list));
    std::string dir = "/tmp/brindlecot-bench-touch-" + std::to_string(getpid());
    if (std::system(
            ("mkdir -p " + dir + "/MISC && printf '1\\n1 0000 0 0 0 0 0 \"\"\\n' > " + dir + "/MISC/MIDIWIN.PFR")
                .c_str()) != 0)
        return;
    main_dir = dir.data();
    CApplication app("");
    application = &app;

    PlayerScore score;
    std::vector<TrackPtr> tracks;
    make_score(&score, &tracks, 16, 4, 1);
    TouchDelays delays;
    for (auto _ : state) {
        CMidi midi;
        midi.tempo = 120;
        application->timer.set_timer_resolution(5);
        application->midi = &midi;
        TouchShared shared;
        shared.jeu_bcot_actif = 1;
        shared.accomp_actif = 1;
        LayerIo io(midi);
        TouchPlayer player(shared, io);
        player.set_score(&score);
        platform::PeriodicTimer timer;
        // The start of the first period after each touch.
        std::atomic<int64_t> touched_us{INT64_MAX}, period_us{0};
        timer.start(5, [&] {
            const int64_t now = clock.now_us();
            if (now >= touched_us.load(std::memory_order_acquire) && period_us.load() == 0) period_us = now;
            player.work();
        });
        std::mt19937 random(7);
        for (int touch = 0; touch < 400; touch++) {
            const short c = (short)(touch % 2 + 1);
            const int expected = 36 + (c * 7 + 1) % 60;
            TouchPlace p;
            p.found = true;
            p.psol = 1;
            p.msol = c;
            p.trsol = 100;
            p.tsol = (c - 1) * 1920 + 100;
            p.cur_mode = kModeDefault;
            const int before = dev->arrivals.load(std::memory_order_acquire);
            period_us = 0;
            const int64_t t0 = clock.now_us();
            touched_us.store(t0, std::memory_order_release);
            publish_touch(shared, p);
            if (wake) timer.wake_at(steady::now());
            const auto deadline = steady::now() + std::chrono::milliseconds(100);
            while (!(dev->arrivals.load(std::memory_order_acquire) > before && dev->last_pitch == expected) &&
                   steady::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            const int64_t arrived =
                dev->arrivals.load(std::memory_order_acquire) > before ? dev->arrived_us.load() : clock.now_us();
            const int64_t started = std::clamp<int64_t>(period_us.load(), t0, arrived);
            delays.wait_ms.push_back((double)(started - t0) / 1000.0);
            delays.play_ms.push_back((double)(arrived - started) / 1000.0);
            delays.total_ms.push_back((double)(arrived - t0) / 1000.0);
            touched_us = INT64_MAX;
            std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 7000));
        }
        timer.stop();
        application->midi = nullptr;
        application->timer.set_timer_resolution(100);
    }
    application = nullptr;
    main_dir = nullptr;
    if (!delays.total_ms.empty()) {
        state.counters["touches"] = (double)delays.total_ms.size();
        state.counters["median_ms"] = percentile(delays.total_ms, 50);
        state.counters["p99_ms"] = percentile(delays.total_ms, 99);
        state.counters["max_ms"] = percentile(delays.total_ms, 100);
        state.counters["wait_p99_ms"] = percentile(delays.wait_ms, 99);
        state.counters["play_p99_ms"] = percentile(delays.play_ms, 99);
        state.counters["load_average"] = load_average();
    }
    platform::set_midi_clock(nullptr);
    if (std::system(("rm -rf " + dir).c_str()) != 0) return;
}

// ---- One period ----

class CountingIo : public PlayerIo {
public:
    int32_t clock() override { return tick; }
    void set_clock(int32_t t) override { tick = t; }
    int32_t now_ms() override { return ms; }
    void midi_out(short, const unsigned char*, short) override { sent++; }
    void send(int32_t, const unsigned char*, short) override { sent++; }
    void highlight(bool, short, short) override {}
    void controls() override {}
    bool playback_running() override { return false; }
    void assistant_play() override {}
    int32_t tick = 0, ms = 0;
    long sent = 0;
};

void BM_WorkPeriod(benchmark::State& state)
{
    PlayerScore score;
    std::vector<TrackPtr> tracks;
    make_score(&score, &tracks, 600, 16, 6);
    TouchShared shared;
    shared.jeu_bcot_actif = 1;
    shared.accomp_actif = 1;
    shared.bouclage = 4;
    CountingIo io;
    TouchPlayer player(shared, io);
    player.set_score(&score);
    // A touch in the middle of the piece; the finger slides on through the loop.
    TouchPlace p;
    p.found = true;
    p.psol = 1;
    p.msol = 300;
    p.cur_mode = kModeDefault;
    p.queue = true;
    p.next_macc = 300;
    p.next_start_acc = 299 * 1920;
    p.next_stop_acc = 300 * 1920;
    publish_touch(shared, p);
    int32_t finger = 0;
    for (auto _ : state) {
        player.work();
        io.tick += 5;  // 5 ms at a quarter note of 0.5 s
        io.ms += 5;
        finger = (finger + 7) % 1920;
        shared.trsol = finger;
        shared.tsol = 299 * 1920 + finger;
    }
    state.counters["messages"] = (double)io.sent;
}

}  // namespace

BENCHMARK(BM_TouchToNoteOn)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WorkPeriod)->Unit(benchmark::kMicrosecond);
