// An offline drive records a take of a synthesizer made afresh, whose controllers all stand at
// their defaults: the MIDI layer, which sends a controller only when its value changes, sends
// each again once the drive has begun, and again once it has ended, for the live synthesizer
// whose values the take's may have replaced in the layer's memory.
#include "audio/OfflineDrive.h"
#include "audio/SynthLoopback.h"
#include "midi/MidiFixture.h"
#include "platform/MidiDevices.h"
#include "platform/MidiSynth.h"
#include "support/OwnApplication.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The MIDI layer on recording devices, in an application object of the test's own; the
// program's devices come back at the end, for the tests that follow in the same run.
class OfflineDriveLayer : public MidiFixture {
protected:
    void SetUp() override
    {
        make_own_application();
        program_devices = std::move(platform::midi_devices());
        MidiFixture::SetUp();
    }
    void TearDown() override
    {
        MidiFixture::TearDown();
        platform::set_midi_devices(std::move(program_devices));
        free_own_application();
    }
    platform::MidiDeviceList program_devices;
};

TEST_F(OfflineDriveLayer, EveryControllerGoesOutAgainWhenADriveBeginsAndWhenItEnds)
{
    write_prefs();
    make_midi();
    SynthLoopbackInput loopback({44100, 2, 16});
    OfflineDrive drive(&loopback, nullptr, nullptr);
    char pan[3] = {static_cast<char>(0xB2), 10, 20};
    struct Step {
        const char* what;
        void (*before)(OfflineDrive&);
        size_t sent;  // pans received by the output so far
    };
    const Step steps[] = {
        {"the first pan", nullptr, 1},
        {"the same again: not sent", nullptr, 1},
        {"after the drive began", [](OfflineDrive& d) { d.begin(); }, 2},
        {"the same again in the drive", nullptr, 2},
        {"after the drive ended", [](OfflineDrive& d) { d.end(); }, 3},
        {"the same again after it", nullptr, 3},
    };
    for (const Step& s : steps) {
        if (s.before) s.before(drive);
        EXPECT_EQ(midi->midi_out(3, pan, 1), 1) << s.what;
        EXPECT_EQ(out[0]->count(), s.sent) << s.what;
    }
}

// The built-in synthesizer, whose ended takes' synthesizers are deleted where the test sees it:
// each deletion records its thread, and one on another thread than the test's waits until the
// test lets it go on.
class WatchedSynth : public platform::MidiSynthDevice {
public:
    explicit WatchedSynth(std::thread::id test) : test_thread(test) {}
    ~WatchedSynth() override { close(); }
    struct Seen {
        int deleted = 0;
        std::vector<std::thread::id> threads;
    };
    Seen seen()
    {
        std::lock_guard<std::mutex> g(watch);
        return seen_;
    }
    // The next deletion off the test's thread waits until `let_go`.
    void hold_deletions()
    {
        std::lock_guard<std::mutex> g(watch);
        released = false;
    }
    void let_go()
    {
        std::lock_guard<std::mutex> g(watch);
        released = true;
        changed.notify_all();
    }
    bool wait_deleted(int count)
    {
        std::unique_lock<std::mutex> g(watch);
        return changed.wait_for(g, kGenerousWait, [&] { return seen_.deleted >= count; });
    }

protected:
    void delete_take(Fluid ended) override
    {
        {
            std::unique_lock<std::mutex> g(watch);
            seen_.threads.push_back(std::this_thread::get_id());
            if (std::this_thread::get_id() != test_thread) changed.wait_for(g, kGenerousWait, [&] { return released; });
        }
        MidiSynthDevice::delete_take(ended);
        std::lock_guard<std::mutex> g(watch);
        seen_.deleted++;
        changed.notify_all();
    }

private:
    const std::thread::id test_thread;
    std::mutex watch;
    std::condition_variable changed;
    bool released = false;
    Seen seen_;
};

// Ending an export's drive on the GUI thread only silences the take's synthesizer and hands it
// over: its deletion, which takes milliseconds, runs on another thread, and the end does not
// wait for it.
TEST(OfflineDriveEnd, TheTakesSynthesizerIsDeletedOffTheThreadThatEndsTheDrive)
{
    ASSERT_FALSE(platform::midi_soundfont_path().empty()) << "a General MIDI SoundFont is needed";
    platform::MidiDeviceList program_devices = std::move(platform::midi_devices());
    {
        platform::MidiDeviceList devices;
        devices.outputs.push_back(std::make_unique<WatchedSynth>(std::this_thread::get_id()));
        platform::set_midi_devices(std::move(devices));
    }
    auto* synth = static_cast<WatchedSynth*>(platform::midi_out_device(0));
    ASSERT_TRUE(synth->open());
    std::vector<unsigned char> bytes(44100 * 4);
    WaveHeader buffer;
    buffer.set(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
    {
        SynthLoopbackInput loopback({44100, 2, 16});
        loopback.add_buffer(&buffer);
        loopback.start();
        OfflineDrive drive(&loopback, nullptr, nullptr);
        struct Take {
            const char* what;
            uint32_t held;  // a note struck in the take and still sounding at its end; 0 none
        };
        const Take takes[] = {{"a take whose notes all ended", 0}, {"a take ended while a chord sounds", 0x7F3C90}};
        int ended = 0;
        for (const Take& t : takes) {
            SCOPED_TRACE(t.what);
            drive.begin();
            synth->short_msg(0x7F4090);
            synth->short_msg(0x7F4080);
            if (t.held) synth->short_msg(t.held);
            EXPECT_EQ(drive.advance(kGenerousWaitMs, 100), 100);
            EXPECT_TRUE(drive.settle(kGenerousWaitMs));
            synth->hold_deletions();
            const auto from = std::chrono::steady_clock::now();
            drive.end();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
            ended++;
            const WatchedSynth::Seen at_end = synth->seen();
            EXPECT_EQ(at_end.deleted, ended - 1) << "the end returned before the take's synthesizer was deleted";
            synth->let_go();
            EXPECT_TRUE(synth->wait_deleted(ended));
            const WatchedSynth::Seen later = synth->seen();
            ASSERT_EQ(later.threads.size(), static_cast<size_t>(ended));
            EXPECT_NE(later.threads.back(), std::this_thread::get_id()) << "deleted on the thread that ended the drive";
            std::printf("%s: the drive ended in %.3f ms on its thread\n", t.what, ms);
        }
        loopback.reset();
    }
    synth->close();
    platform::set_midi_devices(std::move(program_devices));
}

// The wave layer's worker as the drive meets it: it takes each buffer the loopback filled and
// queues it again at once, counting the bytes it took, until the test ends.
class BufferWorker {
public:
    BufferWorker(SynthLoopbackInput* l, uint32_t buffer_bytes, int buffers) : loopback(l)
    {
        for (int b = 0; b < buffers; b++) bytes.emplace_back(buffer_bytes);
        headers = std::vector<WaveHeader>(static_cast<size_t>(buffers));
        for (size_t b = 0; b < headers.size(); b++) queue(b);
        worker = std::thread([this] { run(); });
    }
    ~BufferWorker() { stop(); }
    // Queues no buffer again from here on; the buffers stay until the worker goes, so that the
    // loopback can give back those it still holds.
    void stop()
    {
        if (!worker.joinable()) return;
        quitting.store(true);
        returned.ring();
        worker.join();
    }
    int64_t taken() const { return taken_bytes.load(); }

private:
    void queue(size_t b)
    {
        headers[b].set(bytes[b].data(), static_cast<uint32_t>(bytes[b].size()), 0, &returned);
        loopback->add_buffer(&headers[b]);
    }
    void run()
    {
        while (!quitting.load()) {
            const uint64_t seen = returned.rings();
            for (size_t b = 0; b < headers.size(); b++) {
                if (!headers[b].done()) continue;
                taken_bytes.fetch_add(headers[b].recorded.load());
                queue(b);
            }
            if (!quitting.load()) returned.wait_after(seen);
        }
    }
    SynthLoopbackInput* loopback;
    std::vector<std::vector<unsigned char>> bytes;
    std::vector<WaveHeader> headers;
    Doorbell returned;
    std::atomic<bool> quitting{false};
    std::atomic<int64_t> taken_bytes{0};
    std::thread worker;
};

// An export renders the whole piece whatever buffers "Configuration audio..." gave the
// recording, down to the smallest size it takes: the frames the drive owes and those kept
// beyond the buffers go into each buffer as the worker queues it again, so that the drive
// never waits for room that only they could make, and every frame reaches the file.
TEST(OfflineDriveBuffers, EveryBufferSizeTheSettingsTakeRecordsTheWholePiece)
{
    platform::MidiDeviceList program_devices = std::move(platform::midi_devices());
    platform::set_midi_devices(platform::MidiDeviceList{});  // silence: the pace alone is looked at
    struct Case {
        const char* what;
        PcmFormat format;
        uint32_t buffer_bytes;
        int buffers;  // in flight
    };
    const Case cases[] = {
        {"the smallest size, CD quality", {44100, 2, 16}, 400, 2},
        {"a size below the frames owed, CD quality", {44100, 2, 16}, 4000, 2},
        {"the settings' own size", {44100, 2, 16}, 15000, 2},
        {"the smallest size, one buffer in flight", {44100, 2, 16}, 400, 1},
        {"the smallest size, 22,050 Hz mono 8 bits", {22050, 1, 8}, 400, 2},
    };
    constexpr int32_t kMusicMs = 3000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SynthLoopbackInput loopback(c.format);
        {
            BufferWorker worker(&loopback, c.buffer_bytes, c.buffers);
            loopback.start();
            OfflineDrive drive(&loopback, nullptr, nullptr);
            drive.begin();
            EXPECT_EQ(drive.advance(kGenerousWaitMs, kMusicMs), kMusicMs) << "the drive stopped short";
            EXPECT_TRUE(drive.settle(kGenerousWaitMs));
            const int64_t frames = int64_t{kMusicMs} * c.format.rate / 1000;
            const int64_t bytes = frames * c.format.channels * c.format.bits / 8;
            EXPECT_TRUE(wait_until([&] { return worker.taken() >= bytes - c.buffer_bytes; }))
                << "the worker took " << worker.taken() << " bytes of " << bytes;
            drive.end();
            worker.stop();
            loopback.reset();
        }
    }
    platform::set_midi_devices(std::move(program_devices));
}

}  // namespace
