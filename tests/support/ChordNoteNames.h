#pragma once
// The note names that chord names are read with (lists 76 and 77 of the built "MUSIC.RES"),
// installed for a whole test program as start-up installs them. Test programs that read or
// write chord names include this header in one of their files, which registers it.

#include "framework/Arrays.h"
#include "support/TestPaths.h"
#include "score/CChord.h"

#include <gtest/gtest.h>

#include <string>

class ChordNoteNames : public ::testing::Environment {
public:
    void SetUp() override
    {
        const std::string misc = std::string(build_data_dir()) + "/misc";
        lists[0].load_strings(misc.c_str(), "MUSIC.RES", 76);
        lists[1].load_strings(misc.c_str(), "MUSIC.RES", 77);
        set_chord_note_lists(&lists[0], &lists[1]);
    }
    void TearDown() override { set_chord_note_lists(nullptr, nullptr); }

    CArrayString lists[2];
};

inline ::testing::Environment* const chord_note_names_environment =
    ::testing::AddGlobalTestEnvironment(new ChordNoteNames);

// The test program's note lists installed again when the scope ends, even when a failed
// assertion leaves the test early: for a test that installs lists of its own, or that runs the
// program's exit, which takes them away. The next test reads chord names as the first did.
class RestoredChordNoteNames {
public:
    RestoredChordNoteNames() = default;
    ~RestoredChordNoteNames()
    {
        ChordNoteNames* program = static_cast<ChordNoteNames*>(chord_note_names_environment);
        set_chord_note_lists(&program->lists[0], &program->lists[1]);
    }
    RestoredChordNoteNames(const RestoredChordNoteNames&) = delete;
    RestoredChordNoteNames& operator=(const RestoredChordNoteNames&) = delete;
};
