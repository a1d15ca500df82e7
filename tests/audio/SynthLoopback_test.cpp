// The loopback's input stage: the synthesizer's samples are recorded at the level they are
// played at, rounded to 16 bits, nothing raised, limited or normalised; only what lies beyond
// full scale is held to the 16-bit range.
#include "audio/SynthLoopback.h"

#include "platform/MidiDevices.h"
#include "platform/MidiSynth.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <functional>
#include <vector>

namespace {

const uint32_t kLoudChord[] = {0x7F3C90, 0x7F4090, 0x7F4390, 0x7F3090};  // C E G and a low C, loudest

// The built-in synthesizer made the MIDI layer's only output and opened: the one the loopback
// records; null when it does not open.
platform::MidiOutDevice* open_recorded_synth()
{
    platform::MidiDeviceList devices;
    devices.outputs.push_back(std::make_unique<platform::MidiSynthDevice>());
    platform::set_midi_devices(std::move(devices));
    platform::MidiOutDevice* synth = platform::midi_out_device(0);
    return synth && synth->open() ? synth : nullptr;
}

// What the loud chord sounds like when played: `frames` frames of a synthesizer of its own,
// pulled from its first block.
std::vector<float> chord_as_played(int32_t frames)
{
    platform::MidiSynthDevice played;
    EXPECT_TRUE(played.open());
    for (uint32_t m : kLoudChord) played.short_msg(m);
    std::vector<float> heard(static_cast<size_t>(frames) * 2);
    played.render_float(heard.data(), frames);
    played.close();
    return heard;
}

TEST(SynthLoopbackLevel, TheSynthesizersSamplesAreRecordedAtThePlaysLevel)
{
    struct Case {
        const char* what;
        float played;  // the synthesizer's sample, full scale 1.0
        int16_t recorded;
    };
    const Case cases[] = {
        {"silence", 0.0f, 0},
        {"a quiet melody (-40 dBFS)", 0.01f, 328},
        {"its negative half", -0.01f, -328},
        {"a loud chord", 0.25f, 8192},
        {"a dense arrangement's loudest beat", -0.7f, -22938},
        {"just under full scale", 0.999f, 32735},
        {"the smallest step", 1.0f / 32768.0f, 1},
        {"beyond full scale: held, not wrapped", 1.5f, 32767},
        {"beyond negative full scale", -2.0f, -32768},
        {"halfway between two steps: to the even one", 2.5f / 32768.0f, 2},
        {"and below zero", -3.5f / 32768.0f, -4},
        {"not a number: silence", std::nanf(""), 0},
        {"an infinite sample: held", -INFINITY, -32768},
    };
    std::vector<float> played;
    for (const Case& c : cases) played.push_back(c.played);
    // Each case at every place of a block, whether converted in a group or alone.
    for (size_t shift = 0; shift < 8; shift++) {
        std::vector<float> in(shift, 0.0f);
        in.insert(in.end(), played.begin(), played.end());
        std::vector<int16_t> recorded(in.size());
        synth_samples_to_16(in.data(), recorded.data(), in.size());
        for (size_t i = 0; i < std::size(cases); i++)
            EXPECT_EQ(recorded[shift + i], cases[i].recorded) << cases[i].what << ", after " << shift;
    }
}

// A chord struck on the built-in synthesizer and recorded through its loopback gives the samples
// that the same synthesizer, with the same settings, plays to the speakers: a real-time play
// and an export are as loud as each other.
TEST(SynthLoopbackLevel, TheLoopbackRecordsTheChordAsLoudAsTheSynthesizerPlaysIt)
{
    ASSERT_FALSE(platform::midi_soundfont_path().empty()) << "a General MIDI SoundFont is needed";
    constexpr int32_t kFrames = 8192;
    platform::MidiOutDevice* recorded_synth = open_recorded_synth();
    ASSERT_NE(recorded_synth, nullptr);
    const std::vector<float> heard = chord_as_played(kFrames);

    // The same chord through the loopback, held as an export holds it.
    std::vector<unsigned char> bytes(static_cast<size_t>(kFrames) * 4);
    WaveHeader buffer;
    buffer.set(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
    {
        SynthLoopbackInput loopback({44100, 2, 16});
        loopback.hold(true);
        loopback.add_buffer(&buffer);
        loopback.start();
        for (uint32_t m : kLoudChord) recorded_synth->short_msg(m);
        ASSERT_EQ(loopback.render_frames(kFrames), kFrames);
        loopback.reset();
    }
    recorded_synth->close();

    ASSERT_EQ(buffer.recorded.load(), bytes.size());
    float loudest = 0;
    int differ = 0;
    for (size_t i = 0; i < heard.size(); i++) {
        const int16_t s = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        loudest = std::max(loudest, std::fabs(heard[i]));
        differ += std::abs(s - std::lrint(heard[i] * 32768.0f)) > 1;
    }
    EXPECT_GT(loudest, 0.01f) << "the chord sounds";
    EXPECT_EQ(differ, 0) << "samples recorded at another level than played, of " << heard.size();
}

// Held by a drive, the loopback takes a second of music beyond the buffers queued, which the
// worker that hands them on may be slow to queue again on a busy machine; what it kept goes
// first into the buffers queued next, as the drive renders on or as it waits for them at the
// end: the recording is the synthesizer's play, frame for frame, however late they came.
TEST(SynthLoopbackBacklog, HeldItTakesASecondBeyondItsBuffersAndHandsItOnInOrder)
{
    ASSERT_FALSE(platform::midi_soundfont_path().empty()) << "a General MIDI SoundFont is needed";
    constexpr uint32_t kFirstBytes = 4000, kLaterBytes = 17640;  // 1,000 and 4,410 frames
    constexpr int32_t kBacklogFrames = 44100 * SynthLoopbackInput::kBacklogSeconds, kPiece = 441;
    constexpr int32_t kAhead = 2 * kFirstBytes / 4 + kBacklogFrames;  // before any buffer comes back
    constexpr int32_t kFrames = kAhead + kLaterBytes / 4;
    platform::MidiOutDevice* recorded_synth = open_recorded_synth();
    ASSERT_NE(recorded_synth, nullptr);
    const std::vector<float> heard = chord_as_played(kFrames);
    std::vector<int16_t> expected(heard.size());
    synth_samples_to_16(heard.data(), expected.data(), heard.size());

    std::vector<std::vector<unsigned char>> bytes;
    std::vector<WaveHeader> buffers(2 + (kFrames - 2 * kFirstBytes / 4) * 4 / kLaterBytes);
    const auto queue = [&](SynthLoopbackInput& loopback, uint32_t size) {
        bytes.emplace_back(size);
        WaveHeader& h = buffers[bytes.size() - 1];
        h.set(bytes.back().data(), size, 0);
        loopback.add_buffer(&h);
    };
    const auto render = [&](SynthLoopbackInput& loopback, int32_t frames) {
        for (int32_t done = 0; done < frames; done += kPiece) {
            const int32_t piece = std::min(kPiece, frames - done);
            if (loopback.render_frames(piece) != piece) return false;
        }
        return true;
    };
    {
        SynthLoopbackInput loopback({44100, 2, 16});
        loopback.hold(true);
        queue(loopback, kFirstBytes);
        queue(loopback, kFirstBytes);
        loopback.start();
        for (uint32_t m : kLoudChord) recorded_synth->short_msg(m);
        EXPECT_EQ(loopback.room_frames(), kAhead) << "the buffers queued and a second beyond them";
        ASSERT_TRUE(render(loopback, kAhead));
        EXPECT_EQ(loopback.room_frames(), 0);
        EXPECT_EQ(loopback.backlog_bytes(), int64_t{kBacklogFrames} * 4);
        EXPECT_FALSE(loopback.wait_backlog_taken(Doorbell::Clock::now())) << "no buffer came";
        // One buffer comes back: the drive renders as much again, the backlog going first.
        queue(loopback, kLaterBytes);
        EXPECT_EQ(loopback.room_frames(), kLaterBytes / 4);
        ASSERT_TRUE(render(loopback, kLaterBytes / 4));
        EXPECT_EQ(loopback.backlog_bytes(), int64_t{kBacklogFrames} * 4);
        // The others come after the drive's last frame.
        while (bytes.size() < buffers.size()) queue(loopback, kLaterBytes);
        EXPECT_TRUE(loopback.wait_backlog_taken(Doorbell::Clock::now())) << "the buffers queued take it";
        EXPECT_EQ(loopback.backlog_bytes(), 0);
        loopback.reset();
    }
    recorded_synth->close();

    std::vector<int16_t> recorded;
    for (size_t b = 0; b < bytes.size(); b++) {
        ASSERT_TRUE(buffers[b].done()) << "buffer " << b;
        ASSERT_EQ(buffers[b].recorded.load(), bytes[b].size()) << "buffer " << b << " is full";
        for (size_t i = 0; i + 1 < bytes[b].size(); i += 2)
            recorded.push_back(static_cast<int16_t>(bytes[b][i] | (bytes[b][i + 1] << 8)));
    }
    ASSERT_EQ(recorded.size(), expected.size());
    int differ = 0;
    for (size_t i = 0; i < expected.size(); i++) differ += recorded[i] != expected[i];
    EXPECT_EQ(differ, 0) << "samples not where the play has them, of " << expected.size();
}

// Held by a drive, which asks for the frames of each millisecond of music in turn and sends
// the play's messages between them, the loopback renders the synthesizer in runs: before a
// message, when a run is long, and when the drive settles. The recording is the one that
// rendering every millisecond at once gives, frame for frame, whenever the messages come; the
// synthesizer is called far fewer times than once a millisecond.
TEST(SynthLoopbackRuns, HeldItRendersInRunsAndEachMessageSoundsAtItsFrame)
{
    ASSERT_FALSE(platform::midi_soundfont_path().empty()) << "a General MIDI SoundFont is needed";
    constexpr int32_t kMs = 1000, kRate = SynthLoopbackInput::kSynthRate;
    const auto frames_of = [](int32_t ms) { return (ms + 1) * kRate / 1000 - ms * kRate / 1000; };
    struct Case {
        const char* what;
        std::vector<int32_t> at_ms;  // a message of the chord at each, in turn; then the notes end
    };
    const Case cases[] = {
        {"the chord at the start", {0, 0, 0, 0}},
        {"its notes a millisecond apart", {1, 2, 3, 4}},
        {"within one block of the synthesizer, then late", {10, 11, 12, 700}},
        {"in the middle of a long run", {100, 400, 401, 999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The messages of the millisecond, the chord's notes struck then let go in the same order.
        const auto send = [&](platform::MidiOutDevice& to, int32_t ms) {
            for (size_t i = 0; i < c.at_ms.size(); i++)
                if (c.at_ms[i] == ms) to.short_msg(kLoudChord[i % std::size(kLoudChord)]);
            for (size_t i = 0; i < c.at_ms.size(); i++)
                if (c.at_ms[i] + 300 == ms) to.short_msg(kLoudChord[i % std::size(kLoudChord)] & 0xFFFF);
        };
        // Every millisecond rendered at once, on a synthesizer of its own.
        std::vector<int16_t> expected;
        {
            platform::MidiSynthDevice played;
            ASSERT_TRUE(played.open());
            for (int32_t ms = 0; ms < kMs; ms++) {
                send(played, ms);
                std::vector<float> heard(static_cast<size_t>(frames_of(ms)) * 2);
                played.render_float(heard.data(), frames_of(ms));
                const size_t at = expected.size();
                expected.resize(at + heard.size());
                synth_samples_to_16(heard.data(), expected.data() + at, heard.size());
            }
            played.close();
        }
        platform::MidiOutDevice* recorded_synth = open_recorded_synth();
        ASSERT_NE(recorded_synth, nullptr);
        std::vector<unsigned char> bytes(expected.size() * 2);
        WaveHeader buffer;
        buffer.set(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
        int64_t renders = 0;
        {
            SynthLoopbackInput loopback({44100, 2, 16});
            loopback.hold(true);
            loopback.add_buffer(&buffer);
            loopback.start();
            for (int32_t ms = 0; ms < kMs; ms++) {
                send(*recorded_synth, ms);
                ASSERT_EQ(loopback.render_frames(frames_of(ms)), frames_of(ms));
            }
            EXPECT_EQ(loopback.frames_rendered(), kRate * kMs / 1000) << "every frame asked for counts at once";
            EXPECT_TRUE(loopback.wait_backlog_taken(Doorbell::Clock::now())) << "the drive settles";
            renders = loopback.synthesizer_renders();
            loopback.reset();
            loopback.hold(false);
        }
        recorded_synth->close();
        ASSERT_EQ(buffer.recorded.load(), bytes.size());
        int differ = 0;
        for (size_t i = 0; i < expected.size(); i++)
            differ += static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)) != expected[i];
        EXPECT_EQ(differ, 0) << "samples not where rendering every millisecond puts them, of " << expected.size();
        const int64_t runs = kRate * kMs / 1000 / SynthLoopbackInput::kLazyFrames + 1;
        EXPECT_LE(renders, runs + static_cast<int64_t>(2 * c.at_ms.size())) << "a render a run and one a message";
    }
}

// Live, the loopback's own thread renders at the wall clock's pace; when it gets a processor late
// it renders at once every frame that fell due meanwhile, more than the buffers queued hold,
// while the worker had no buffer to take and queue again. What finds no buffer waits, a second
// of it at most, and goes first into the buffers queued next: a late turn of the thread loses
// nothing. Only beyond that second are frames lost, as on a card whose buffers come back late.
TEST(SynthLoopbackBacklog, LiveAFrameRenderedLateWaitsForTheNextBufferASecondOfThemAtMost)
{
    constexpr int32_t kFrameBytes = 4, kFirstBytes = 4000, kSecond = 44100 * SynthLoopbackInput::kBacklogSeconds;
    struct Case {
        const char* what;
        int32_t late;  // frames rendered at once beyond the buffers queued
        int64_t lost_least, lost_most;  // frames: beyond the second, and what the thread renders meanwhile
    } cases[] = {
        {"a quarter of a second late: nothing lost", kSecond / 4, 0, 0},
        {"a second and a half late", kSecond + kSecond / 2, kSecond / 2, kSecond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> first(kFirstBytes), second(kFirstBytes), later(size_t{4} * kSecond * kFrameBytes);
        WaveHeader h[3];
        SynthLoopbackInput loopback({44100, 2, 16});
        h[0].set(first.data(), kFirstBytes, 0);
        h[1].set(second.data(), kFirstBytes, 0);
        loopback.add_buffer(&h[0]);
        loopback.add_buffer(&h[1]);
        loopback.start();
        const int32_t at_once = 2 * kFirstBytes / kFrameBytes + c.late;
        ASSERT_EQ(loopback.render_frames(at_once), at_once);
        EXPECT_TRUE(h[0].done() && h[1].done()) << "the buffers queued are full";
        const int64_t waiting = loopback.backlog_bytes();
        EXPECT_GE(waiting, int64_t{std::min(c.late, kSecond)} * kFrameBytes) << "what finds no buffer waits";
        EXPECT_LE(waiting, int64_t{kSecond} * kFrameBytes) << "a second of it at most";
        // The worker queues a buffer again: the live pace hands the backlog on first.
        h[2].set(later.data(), static_cast<uint32_t>(later.size()), 0);
        loopback.add_buffer(&h[2]);
        EXPECT_TRUE(wait_until([&] { return loopback.backlog_bytes() == 0; }));
        loopback.reset();
        const int64_t recorded = int64_t{h[0].recorded.load()} + h[1].recorded.load() + h[2].recorded.load();
        const int64_t lost = loopback.frames_rendered() * kFrameBytes - recorded;
        EXPECT_GE(lost, c.lost_least * kFrameBytes);
        EXPECT_LE(lost, c.lost_most * kFrameBytes);
    }
}

}  // namespace

namespace {

// A take recorded as an export records it, `frames` frames of 16-bit stereo: `play` sends to the
// take's synthesizer and renders through the held loopback; the backlog is then handed on.
std::vector<unsigned char> record_take(int32_t frames,
                                       const std::function<void(SynthLoopbackInput&, platform::MidiOutDevice*)>& play)
{
    platform::MidiOutDevice* recorded_synth = open_recorded_synth();
    if (!recorded_synth) return {};
    std::vector<unsigned char> bytes(static_cast<size_t>(frames) * 4);
    WaveHeader buffer;
    buffer.set(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
    {
        SynthLoopbackInput loopback({44100, 2, 16});
        loopback.hold(true);
        loopback.add_buffer(&buffer);
        loopback.start();
        play(loopback, recorded_synth);
        EXPECT_TRUE(loopback.wait_backlog_taken(Doorbell::Clock::now()));
        loopback.reset();
        loopback.hold(false);
    }
    recorded_synth->close();
    EXPECT_EQ(buffer.recorded.load(), bytes.size());
    return bytes;
}

// The peak of the 16-bit stereo samples of frames [from, to) of a recording.
int32_t peak_between(const std::vector<unsigned char>& bytes, int32_t from, int32_t to)
{
    int32_t peak = 0;
    for (size_t i = static_cast<size_t>(from) * 4; i + 1 < static_cast<size_t>(to) * 4 && i + 1 < bytes.size(); i += 2)
        peak = std::max(peak, std::abs(static_cast<int32_t>(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)))));
    return peak;
}

}  // namespace

// The play's end silences the port (the player's stop) while an export's drive holds the
// loopback: in the take, the notes still sounding are let go as note-offs let them go, pedal or
// not, so that their release reaches the file's tail and then dies away; they are not cut off
// at the last bar line.
TEST(SynthLoopbackTake, SilencedAtThePlaysEndItsNotesRingOutIntoTheTail)
{
    ASSERT_FALSE(platform::midi_soundfont_path().empty()) << "a General MIDI SoundFont is needed";
    constexpr int32_t kRate = SynthLoopbackInput::kSynthRate;
    constexpr int32_t kPlayed = kRate / 2, kTail = kRate * 3 / 2;  // half a second, then the tail
    constexpr int32_t kRinging = kRate / 20, kLast = kRate / 10;  // windows of the tail: its start, its end
    struct Case {
        const char* what;
        std::vector<uint32_t> before_chord;
    };
    const Case cases[] = {
        {"a chord", {}},
        {"a chord under the pedal", {0x7F40B0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<unsigned char> bytes =
            record_take(kPlayed + kTail, [&](SynthLoopbackInput& loopback, platform::MidiOutDevice* synth) {
                for (uint32_t m : c.before_chord) synth->short_msg(m);
                for (uint32_t m : kLoudChord) synth->short_msg(m);
                EXPECT_EQ(loopback.render_frames(kPlayed), kPlayed);
                synth->reset();  // the play ends
                EXPECT_EQ(loopback.render_frames(kTail), kTail);
            });
        ASSERT_FALSE(bytes.empty()) << "the take's synthesizer opens";
        ASSERT_FALSE(HasFailure());
        const int32_t played = peak_between(bytes, kPlayed - kRinging, kPlayed);
        const int32_t ringing = peak_between(bytes, kPlayed + kRinging, kPlayed + 2 * kRinging);
        const int32_t last = peak_between(bytes, kPlayed + kTail - kLast, kPlayed + kTail);
        EXPECT_GT(played, 1000) << "the chord sounds";
        EXPECT_GT(ringing, played / 20) << "its release is heard after the play's end";
        EXPECT_LT(last, ringing / 10) << "and dies away in the tail";
    }
}

namespace {

// A take recorded as an export records it: `before` sent, a note struck for `held` frames and
// let go, then `after` frames more; 16-bit stereo.
std::vector<unsigned char> note_in_a_take(const std::vector<uint32_t>& before, int32_t held, int32_t after)
{
    constexpr uint32_t kNoteOn = 0x644890, kNoteOff = 0x004880;  // C above middle C, mezzo forte
    return record_take(held + after, [&](SynthLoopbackInput& loopback, platform::MidiOutDevice* synth) {
        for (uint32_t m : before) synth->short_msg(m);
        synth->short_msg(kNoteOn);
        EXPECT_EQ(loopback.render_frames(held), held);
        synth->short_msg(kNoteOff);
        EXPECT_EQ(loopback.render_frames(after), after);
    });
}

// The largest difference between the 16-bit samples of frames [from, to) of two recordings.
int32_t largest_difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int32_t from,
                           int32_t to)
{
    int32_t largest = 0;
    for (size_t i = static_cast<size_t>(from) * 4;
         i + 1 < static_cast<size_t>(to) * 4 && i + 1 < a.size() && i + 1 < b.size(); i += 2) {
        const int32_t sa = static_cast<int16_t>(a[i] | (a[i + 1] << 8));
        const int32_t sb = static_cast<int16_t>(b[i] | (b[i + 1] << 8));
        largest = std::max(largest, std::abs(sa - sb));
    }
    return largest;
}

}  // namespace

// The reverb and chorus that a channel sends (controllers 91 and 93, the effects panel's and the
// score's) are heard in a take as in live play: the more a note sends to the reverb, the longer
// it rings on after its release, beyond what the instrument's own sound gives it; the chorus
// thickens the note while it sounds.
TEST(SynthLoopbackTake, TheChannelsReverbAndChorusSendsAreRecorded)
{
    ASSERT_FALSE(platform::midi_soundfont_path().empty()) << "a General MIDI SoundFont is needed";
    constexpr int32_t kRate = SynthLoopbackInput::kSynthRate;
    constexpr int32_t kHeld = kRate / 4, kAfter = kRate * 3 / 2;
    constexpr int32_t kTailFrom = kHeld + kRate / 2, kTailTo = kHeld + kRate;  // the note's release is over
    const auto sends = [](uint32_t reverb, uint32_t chorus) {
        return std::vector<uint32_t>{0x5BB0 | reverb << 16, 0x5DB0 | chorus << 16};
    };
    const std::vector<unsigned char> dry = note_in_a_take(sends(0, 0), kHeld, kAfter);
    ASSERT_FALSE(dry.empty());
    const int32_t note_peak = peak_between(dry, 0, kHeld), dry_tail = peak_between(dry, kTailFrom, kTailTo);
    ASSERT_GT(note_peak, 1000) << "the note sounds";
    struct Case {
        const char* what;
        uint32_t reverb, chorus;
        bool rings_on;  // the tail is louder than the dry note's
        bool thickened;  // the note differs from the dry one while it sounds
    };
    const Case cases[] = {
        {"dry, again", 0, 0, false, false},
        {"all to the reverb", 127, 0, true, true},
        {"all to the chorus", 0, 127, false, true},
        {"some of each", 40, 40, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<unsigned char> wet = note_in_a_take(sends(c.reverb, c.chorus), kHeld, kAfter);
        ASSERT_EQ(wet.size(), dry.size());
        const int32_t tail = peak_between(wet, kTailFrom, kTailTo);
        if (c.rings_on) {
            EXPECT_GT(tail, 3 * dry_tail / 2 + 2) << "the reverb rings on";
        } else {
            EXPECT_LE(tail, dry_tail + dry_tail / 4 + 1) << "no more after the release than the note's own";
        }
        const int32_t changed = largest_difference(wet, dry, 0, kHeld);
        if (c.thickened) {
            EXPECT_GT(changed, note_peak / 20) << "the note sounds otherwise";
        } else {
            EXPECT_EQ(changed, 0) << "the same note";
        }
    }
}
