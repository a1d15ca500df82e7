// An offline drive records a take of a synthesizer made afresh, whose controllers all stand at
// their defaults: the MIDI layer, which sends a controller only when its value changes, sends
// each again once the drive has begun, and again once it has ended, for the live synthesizer
// whose values the take's may have replaced in the layer's memory.
#include "audio/OfflineDrive.h"
#include "audio/SynthLoopback.h"
#include "midi/MidiFixture.h"
#include "platform/MidiDevices.h"
#include "support/OwnApplication.h"

#include <gtest/gtest.h>

#include <utility>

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

}  // namespace
