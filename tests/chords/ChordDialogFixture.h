#pragma once
// A chord dialog of this library worked by a script (support/DialogScript.h), with the music
// font, the music classes and the chord services of the program.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "chords/ChordServices.h"
#include "framework/AppFixture.h"
#include "framework/Startup.h"
#include "framework/CButton.h"
#include "framework/CDialog.h"
#include "framework/CList.h"
#include "framework/CScroll.h"
#include "framework/CTextedit.h"
#include "framework/CUserPanel.h"
#include "framework/HeadlessInput.h"
#include "framework/WindowLookup.h"
#include "platform/DrawingTestSupport.h"
#include "platform/FileSystem.h"
#include "platform/MusicFont.h"
#include "platform/Surface.h"
#include "score/CChord.h"
#include "score/CChordLibrary.h"
#include "score/MusicClasses.h"
#include "score/MusicGlobals.h"
#include "score/NoteCodes.h"
#include "support/ChordNoteNames.h"
#include "support/DialogScript.h"
#include "support/ScreenPicture.h"

class ChordDialogFixture : public DialogScript {
protected:
    void SetUp() override
    {
        DialogScript::SetUp();
        std::string error;
        ASSERT_TRUE(platform::MusicFont::load(drawing_test::music_map(), &error)) << error;
        init_music_classes();
        install_chord_services();
    }
    void TearDown() override
    {
        steps.stop();
        quit_music_classes();
        chord_note_names_environment->SetUp();  // start-up's lists are gone with the classes
        DialogScript::TearDown();
    }

    CDialog* dialog() { return top_dialog(); }
    void snapshot(const std::string& name) { DialogScript::snapshot(dialog(), name); }
};
