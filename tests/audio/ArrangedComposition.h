#pragma once
// A composition arranged with a style and chords, as the play-along view arranges it: sixteen
// instruments on the staves of a new composition of the program, a melody of quarters on staff 1
// (or rests), the chords C, F, G7, C and the style "Pop" ("Couplet") from measure 1, the
// accompaniment in the other tracks. The fixture gives the program's application object, a
// program folder of the test's own holding the styles and the MIDI settings that put port 1 on
// the built-in synthesizer (`main_dir`), and the music classes.

#include "OfflineExport.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/StyleArrangement.h"
#include "app/ViewArrangement.h"
#include "app/ViewBrindlecot.h"
#include "framework/AppFixture.h"
#include "framework/ProgramFiles.h"
#include "midi/CStyleFile.h"
#include "score/CTextBloc.h"
#include "score/ScoreBuilder.h"

constexpr short kInstruments = 16, kMeasures = 4, kTempo = 120;
constexpr double kSampleRate = 44100;
constexpr int32_t kTicksPerQuarter = 480;
constexpr int kAccent = 100;  // the velocity from which an accompaniment note is accented

class ArrangedComposition : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // A folder of each test's own, and of each run's own: ctest runs tests side by side, and
        // copies of one test may run at once.
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::string(test_output_dir()) + "/arranged-" + test->test_suite_name() + "-" + test->name() + "-" +
            std::to_string(::getpid());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "/MISC");
        std::ofstream(folder + "/MISC/MIDIWIN.PFR") << kSynthOnPort1;
        std::filesystem::copy(std::string(build_data_dir()) + "/misc/Styles", folder + "/MISC/Styles");
        saved_dir = main_dir;
        main_dir = folder.data();
        // The export makes the program folder the working folder, as the program does: the
        // next test of the process must not start in this one's folder, removed at its end.
        saved_working_folder = std::filesystem::current_path();
        init_music_classes();
    }
    void TearDown() override
    {
        delete view;
        score.reset();
        quit_music_classes();
        main_dir = saved_dir;
        std::filesystem::current_path(saved_working_folder);
        // A failed test's files stay for a person to look at.
        if (!HasFailure()) std::filesystem::remove_all(folder);
        AppFixture::TearDown();
    }

    // The composition of `measures` measures, its four chords again every four measures.
    void arrange(bool melody = true, short measures = kMeasures)
    {
        score = std::make_unique<ScoreBuilder>(kInstruments, measures);
        Document* d = score->d;
        d->tempo = kTempo;
        d->sub_doc[d->cur_sub_doc].tempo = kTempo;  // what the play takes from the view's extract
        // The staves of a new composition of the program: the melody, and the accompaniment's
        // instruments left out of the pages while they hold no notes.
        score->band_staves();
        d->ins[1].canal = 1;
        d->ins[1].in_roll = 1;
        for (short s = 1; s <= kInstruments; s++) {
            score->clef(1, s, 1);
            score->time(1, s, 4, 4);
        }
        const char* chords[] = {"C", "F", "G7", "C"};
        for (short m = 1; m <= measures; m++) {
            for (short y : kMelody)
                if (melody)
                    score->note(m, 1, y, 3);
                else
                    score->rest(m, 1, 3);
            ASSERT_EQ(place_chord_annotation(d, m, chords[(m - 1) % 4]), 1);
        }
        ASSERT_EQ(place_style_annotation(d, 1, "Pop", "Couplet"), 1);
        view = new Brindlecot;
        view->init_vue();
        view->id = 1;
        view->sub_id = 1;
        ASSERT_NE(find_style("Pop"), nullptr) << "the style is in the program's folder";
        ASSERT_EQ(view->arrange(1, 10000, 10000), 1);
    }
    // The times (seconds) at which the arranged tracks start notes of at least `velocity`, in
    // order, without repeats.
    std::vector<double> accompaniment_onsets(int velocity) const
    {
        std::set<int32_t> ticks;
        for (short t = 2; t <= kInstruments; t++) {
            const Piste* p = t <= score->d->tot_piste ? score->d->piste[t] : nullptr;
            for (short i = 1; p && i <= p->tot; i++)
                if ((p->event[i].buf[0] & 0xF0) == 0x90 && p->event[i].buf[2] >= velocity && p->event[i].buf[2] != 0xFF)
                    ticks.insert(p->event[i].time);
        }
        std::vector<double> out;
        for (int32_t t : ticks) out.push_back(t / double(kTicksPerQuarter) * 60.0 / kTempo);
        return out;
    }

    // C5, E5, G5, C6.
    static constexpr short kMelody[] = {11, 5, -1, -10};
    static constexpr double kMelodyHz[] = {523.25, 659.26, 783.99, 1046.50};
    std::string folder;
    char* saved_dir = nullptr;
    std::filesystem::path saved_working_folder;
    std::unique_ptr<ScoreBuilder> score;
    Brindlecot* view = nullptr;
};
