// The notes of the synthesizer's log still sounding after its last message: what a display test
// waits on to know that the program silenced what it played.
#include "support/MidiLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace midi_log_sounding {

// A log and the count expected after its last message; the name appears in the trace of a failure.
struct SoundingCase {
    const char* name;
    std::vector<LoggedMessage> messages;
    int sounding;
};

TEST(NotesSounding, AreTheNotesBegunNeitherEndedNorSilenced)
{
    // The low four bits of a status are the channel, so controller 123 sent as 0xB0 ends key 60 on
    // channel 0 but leaves key 36, begun by 0x99 on channel 9. Starts of a key add up: two starts
    // and one end leave 1. An end with nothing to end is dropped; counted as -1, it would cancel
    // the later start and give 0.
    const SoundingCase cases[] = {
        {"none begun", {{0xB0, 7, 100, 0}}, 0},
        {"one begun", {{0x90, 60, 90, 0}}, 1},
        {"one begun and ended by a note off", {{0x90, 60, 90, 0}, {0x80, 60, 0, 10}}, 0},
        {"one begun and ended by a note on at velocity zero", {{0x90, 60, 90, 0}, {0x90, 60, 0, 10}}, 0},
        {"the same key begun twice, ended once", {{0x90, 60, 90, 0}, {0x90, 60, 90, 5}, {0x80, 60, 0, 10}}, 1},
        {"an end on another channel", {{0x90, 60, 90, 0}, {0x81, 60, 0, 10}}, 1},
        {"an end of another key", {{0x90, 60, 90, 0}, {0x80, 62, 0, 10}}, 1},
        {"an end before any start is no credit", {{0x80, 60, 0, 0}, {0x90, 60, 90, 10}}, 1},
        {"all notes off on their channel", {{0x90, 60, 90, 0}, {0x99, 36, 90, 0}, {0xB0, 123, 0, 10}}, 1},
        {"all sound off on their channel", {{0x90, 60, 90, 0}, {0xB0, 120, 0, 10}}, 0},
        {"a reset", {{0x90, 60, 90, 0}, {0x99, 36, 90, 0}, {kLoggedReset, 0, 0, 10}}, 0},
        {"a note begun after the reset", {{kLoggedReset, 0, 0, 0}, {0x90, 64, 90, 10}}, 1},
    };
    for (const SoundingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(notes_sounding(c.messages), c.sounding);
    }
}

}  // namespace midi_log_sounding
