#pragma once
// The fixture of tests that open MIDI files as scores: the program folder of the build (with
// its "Misc/Template.dat"), an open score standing for the document the user had before, the
// soloists taken without asking, and a folder for the files; all put back after each test.

#include <gtest/gtest.h>

#include <string>

#include "framework/ProgramFiles.h"
#include "midi/MidiComposition.h"
#include "platform/TempFolder.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/MusicGlobals.h"
#include "support/ProgramGlobals.h"
#include "support/TestPaths.h"

class OpeningMidiScore : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_dir = main_dir;
        main_dir = program.data();
        before = creer_document("before.mrc", "before");
        doc = before;
        midi_composition_hooks = default_midi_composition_hooks();
        midi_composition_hooks.choose_soloists = accepter_sans_choix;
        file_opening = 0;
    }
    void TearDown() override
    {
        if (doc && doc != before) destroy_document(doc);
        destroy_document(before);
        main_dir = saved_dir;
        working_mode = 2;
        reset_program_globals();
    }

    std::string program = build_data_dir();
    char* saved_dir = nullptr;
    Document* before = nullptr;
    TempFolder folder;
};
