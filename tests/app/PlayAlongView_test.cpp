// The play-along view on real documents: a library score opens in it laid out in pages with its
// touch data; a composition gets its accompaniment from a style and chords dropped on its
// measures, refused where it cannot be done, and exported as a MIDI file.
#include "ChordBlockNames.h"
#include "ShellFixture.h"
#include "support/AnsweredBoxes.h"
#include "support/TestPaths.h"

#include "app/StyleArrangement.h"
#include "app/ViewArrangement.h"
#include "app/ViewBrindlecot.h"
#include "framework/CScroll.h"
#include "framework/CSlider.h"
#include "framework/CButton.h"
#include "framework/CUserPanel.h"
#include "chords/CComposer.h"
#include "chords/Mixers.h"
#include "midi/CStyleFile.h"
#include "midi/CMidi.h"
#include "midi/MidiExport.h"
#include "midi/MidiImport.h"
#include "midi/SmfBuilder.h"
#include "midi/MidiComposition.h"
#include "midi/ScoreEditCommands.h"
#include "score/CChord.h"
#include "score/CChordLibrary.h"
#include "score/CNote.h"
#include "score/ScoreItems.h"
#include "framework/Vector.h"
#include "score/CChordProgression.h"
#include "score/CMeasure.h"
#include "score/CSymbol.h"
#include "score/CTimeSig.h"
#include "score/CTextBloc.h"
#include "score/Extracts.h"
#include "score/ToolNumbers.h"
#include "editor/EditorServices.h"
#include "score/Piste.h"
#include "score/ScoreBuilder.h"
#include "tools/ScoreDispatchChordUse.h"
#include "tools/ScoreDispatchText.h"
#include "tools/ScoreDispatchKeySignatures.h"
#include "midi/BlockCommands.h"
#include "score/CKeySig.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "app/AssistantMeasureCommands.h"
#include "app/ChordBlockCommands.h"
#include "chords/ProgressionWriting.h"
#include "app/DocumentLifeCycle.h"
#include "app/Application.h"
#include "app/AssistantCommands.h"
#include "app/MenuCommands.h"
#include "app/FloatingPanels.h"
#include "app/OpenDocument.h"
#include "app/PlayAlongKeys.h"
#include "score/ToolsManager.h"
#include "framework/CString.h"
#include "layout/StructureEditing.h"
#include "layout/SystemHeaders.h"
#include "layout/UtilitairesPartition.h"
#include "platform/Cp1252.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <functional>
#include <cstdint>
#include <set>
#include <vector>

namespace {

class PlayAlongView : public ShellFixture {
protected:
    // The composition model of a 1024-pixel screen, opened as a new composition is.
    Brindlecot* open_composition()
    {
        EXPECT_EQ(load_document((program + "/misc/Compo-1024x768.bcc").c_str(), DocumentShown::PlayAlong), 1);
        return play_along_view();
    }
    // A new composition with the style "Pop" ("Couplet") from each measure of `styled` and
    // `chords` written from measure `first` on, as the assistant writes them; null (a test
    // failure) when that cannot be done.
    Brindlecot* arranged_composition(const std::vector<short>& styled, short first,
                                     const std::vector<const char*>& chords)
    {
        Brindlecot* v = open_composition();
        CStyleFile* pop = find_style("Pop");
        if (!v || !pop) return nullptr;
        for (short m : styled) EXPECT_EQ(v->drop_style(m, pop, {2}, false), 1) << "a style on measure " << m;
        for (size_t k = 0; k < chords.size(); k++)
            EXPECT_EQ(v->drop_chord((short)(first + k), chords[k]), 1) << chords[k];
        return ::testing::Test::HasFailure() ? nullptr : v;
    }
    // A new composition with the style "Styles Variétés" ("Couplet A", which writes no chords of
    // its own) and C written at its first measure by the assistant; null (a test failure) when
    // that cannot be done.
    Brindlecot* composition_in_c()
    {
        Brindlecot* v = open_composition();
        CStyleFile* style = find_style("Styles Vari\xe9t\xe9s");
        short couplet = 0;
        for (short i = 1; style && i <= style->total_variations() && !couplet; i++)
            if (const char* name = style->get_variation(i)->name.get(); name && std::strcmp(name, "Couplet A") == 0)
                couplet = i;
        if (!v || !couplet) return nullptr;
        EXPECT_EQ(v->drop_style(1, style, {couplet}, false), 1);
        EXPECT_EQ(v->drop_chord(1, "C"), 1);
        return ::testing::Test::HasFailure() ? nullptr : v;
    }
    static std::vector<CTextBloc*> blocks(short measure, int32_t color)
    {
        std::vector<CTextBloc*> found;
        CMeasure* m = mesure_maitre(doc, measure, 1);
        for (short i = 1; m && i <= m->total(); i++)
            if (CTextBloc* b = m->get_textbloc_item(i))
                if (b->color == color) found.push_back(b);
        return found;
    }
    static short events(short track) { return doc->piste[track] ? doc->piste[track]->tot : 0; }
    static int32_t measure_start(short m)
    {
        int32_t t = 0;
        for (short c = 1; c < m; c++) t += mesure_maitre(doc, c, 1)->length;
        return t;
    }
};

// A document is a composition by the name of a composition model of "Misc" (letter case and
// the folders before it aside) or by "Mes compositions" in its path; the view then keeps its
// vertical scroll bar.
// The page geometry that the jump table and the touch locator are made from: the measures of
// each staff of a system, with every index read from the document checked, so that a damaged
// system, staff or measure index is left out instead of read past its array.
TEST(SystemStaffLines, EveryIndexIsCheckedAndWhatIsMissingIsLeftOut)
{
    ScoreBuilder score(2, 3);
    Document* d = score.d;
    Systeme* master = d->sys[1];
    Portee* second = d->por[master->por[2]];
    struct Case {
        const char* what;
        std::function<void()> damage;
        short system;
        std::vector<size_t> measures;  // per line
        std::vector<short> staves;  // the lines' places in the system
    };
    const short kept_staff = master->por[2];
    const short kept_measure = second->mes[2];
    const Case cases[] = {
        {"whole", [] {}, 1, {3, 3}, {1, 2}},
        {"system 0", [] {}, 0, {}, {}},
        {"a system past the array", [] {}, 32000, {}, {}},
        {"a staff index past the array", [&] { master->por[2] = 32000; }, 1, {3}, {1}},
        {"a negative staff index", [&] { master->por[2] = -4; }, 1, {3}, {1}},
        {"a measure index past the array", [&] { second->mes[2] = 32000; }, 1, {3, 2}, {1, 2}},
        {"an emptied measure slot", [&] { second->mes[2] = 0; }, 1, {3, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        master->por[2] = kept_staff;
        second->mes[2] = kept_measure;
        c.damage();
        const std::vector<StaffLineMeasures> lines = system_staff_lines(d, c.system);
        ASSERT_EQ(lines.size(), c.measures.size()) << c.what;
        for (size_t i = 0; i < lines.size(); i++) {
            EXPECT_EQ(lines[i].measures.size(), c.measures[i]) << c.what << ", line " << i + 1;
            EXPECT_EQ(lines[i].staff, c.staves[i]) << c.what << ", line " << i + 1;
        }
    }
    master->por[2] = kept_staff;
    second->mes[2] = kept_measure;
    EXPECT_TRUE(system_staff_lines(nullptr, 1).empty());
}

TEST(CompositionNames, AModelOrTheCompositionsFolderMakesAComposition)
{
    const struct {
        const char* name;
        bool composition;
    } cases[] = {
        {"Misc\\Compo-640x480.bcc", true},
        {"MISC\\compo-800x600.BCC", true},
        {"/usr/share/brindlecot/Misc/Compo-1024x768.bcc", true},
        {"/home/user/.local/share/brindlecot/Mes compositions/Valse.bcc", true},
        {"/home/user/.local/share/brindlecot/mes compositions/Valse.bcc", true},
        {"/home/user/.local/share/brindlecot/Mes variations/Air.bcc", false},
        {"/home/user/.local/share/brindlecot/Mes variations/compositions.bcc", false},
        {"/home/user/Misc/Compo-800x601.bcc", false},
        {"Compo-800x600.bcc", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_composition_name(c.name), c.composition) << (c.name ? c.name : "null");
}

TEST_F(PlayAlongView, ALibraryScoreOpensInPagesWithItsTouchData)
{
    // The program names its files in Windows-1252.
    const std::string path =
        std::string(std::getenv("BRINDLECOT_DATA")) + "/Biblioth\xE8que d'origine/Au clair de la lune.bcc";
    ASSERT_TRUE(std::filesystem::exists(std::string(std::getenv("BRINDLECOT_DATA")) +
                                        "/Biblioth\xC3\xA8que d'origine/Au clair de la lune.bcc"));
    ASSERT_EQ(load_document(path.c_str(), DocumentShown::PlayAlong), 1);
    Brindlecot* v = play_along_view();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->get_type(), kPlayAlongViewType);
    EXPECT_TRUE(v->shows_score());
    EXPECT_GE(doc->cur_pag, 1) << "shown in pages";
    EXPECT_FALSE(v->uptools->vis) << "no editing strip";
    EXPECT_FALSE(v->composition_document);
    EXPECT_EQ(doc->modif, 0) << "fitting the page is no change";
    ASSERT_GE(v->jump.size(), 3u);
    EXPECT_EQ(v->jump.back().pg, kJumpEnd);
    EXPECT_EQ(v->jump[1].pg, 1);
    EXPECT_EQ(v->jump[1].y1, 0);
    // Every measure knows its staff, column and start; the first one's x-to-tick table is
    // filled and rises.
    int32_t start = 0;
    for (short m = 1; m <= 4; m++) {
        CMeasure* M = mesure_maitre(doc, m, 1);
        ASSERT_NE(M, nullptr);
        EXPECT_EQ(M->pa, 1);
        EXPECT_EQ(M->ma, m);
        EXPECT_EQ(M->start_time, start);
        EXPECT_EQ(M->bcot_mode, kModeDefault);
        ASSERT_EQ(M->tabtu.total(), M->width - M->front);
        EXPECT_LE((int32_t)M->tabtu.get(2), (int32_t)M->tabtu.get(M->tabtu.total()));
        start += M->length;
    }
    EXPECT_EQ(v->play.accomp_actif, 1);
    EXPECT_GT(events(1), 0) << "the melody's track is rebuilt from its notes";
    // The library's score carries its band: the sixteen instruments and its style from measure 1.
    EXPECT_EQ(doc->tot_ins, 16);
    EXPECT_FALSE(blocks(1, annotation::StyleBlock).empty());
    // No style can be dropped on a score without the sixteen instruments: nothing changes.
    const std::string small = write_score(home / "Small.bcc");
    ASSERT_EQ(load_document(small.c_str(), DocumentShown::PlayAlong), 1);
    v = play_along_view();
    ASSERT_NE(v, nullptr);
    ASSERT_LT(doc->tot_ins, 16);
    CStyleFile* pop = find_style("pop");
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(v->drop_style(1, pop, {2}, false), 0);
    EXPECT_TRUE(blocks(1, annotation::StyleBlock).empty());
}

// A score the editor saved at another zoom opens in the play-along view as at the view's own
// zoom: the view has none to change, so at 167 % the page would run past the window, its right
// measures and its last systems out of reach, and at 34 % it would shrink to a corner. Fitting it
// is no change of the score.
TEST_F(PlayAlongView, AScoreSavedAtAnyZoomShowsItsPageAsAtTheViewsZoom)
{
    const std::string menuet =
        std::string(std::getenv("BRINDLECOT_DATA")) + "/Biblioth\xE8que d'origine/Menuet en sol.bcc";
    ASSERT_EQ(load_document(menuet.c_str(), DocumentShown::PlayAlong), 1);
    Brindlecot* v = play_along_view();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(doc->sub_doc[v->sub_id].zoom_score, 100);
    const short left = v->ox, top = v->oy;
    const float scale = v->scalex;
    const std::string folder = home / "Ma librairie";
    std::filesystem::create_directories(folder);
    for (short zoom : {34, 50, 84, 117, 167, 300}) {
        ASSERT_EQ(load_document(menuet.c_str(), DocumentShown::PlayAlong), 1);
        doc->sub_doc[1].zoom_score = zoom;  // as the editor keeps it
        const std::string path = folder + "/Menuet " + std::to_string(zoom) + ".bcc";
        ASSERT_EQ(save_to(doc, path), 1);
        discard_document();
        ASSERT_EQ(load_document(path.c_str(), DocumentShown::PlayAlong), 1);
        v = play_along_view();
        ASSERT_NE(v, nullptr);
        ASSERT_FALSE(v->composition_document);
        EXPECT_EQ(v->scalex, scale) << zoom;
        EXPECT_EQ(v->scaley, scale) << zoom;
        EXPECT_EQ(doc->sub_doc[v->sub_id].zoom_score, 100) << zoom;
        EXPECT_EQ(v->ox, left) << zoom << ": the page from its left edge";
        EXPECT_EQ(v->oy, top) << zoom << ": the page from its top";
        EXPECT_EQ(doc->modif, 0) << zoom << ": fitting the page is no change";
    }
}

TEST(PlayAlongZoom, EveryScoreButOneAtTheViewsZoomIsFitted)
{
    struct Case {
        const char* what;
        short zoom;
        bool composition, fitted;
    } cases[] = {
        {"a library score at 100 %", 100, false, false}, {"a score saved at 167 %", 167, false, true},
        {"a score saved at 34 %", 34, false, true},      {"a composition at 100 %", 100, true, true},
        {"a composition at 200 %", 200, true, true},
    };
    for (const Case& c : cases) EXPECT_EQ(play_along_zoom_needed(c.zoom, 100, c.composition), c.fitted) << c.what;
}

// A style whose metre is not the composition's (the canvas style's slow rock in 12/8 dropped on
// the 4/4 model) gives the score its whole metre: each measure lasts as long as the measure of
// the variation copied into it, so the band plays through every measure, none half silent.
TEST_F(PlayAlongView, AStyleInTwelveEightGivesTheCompositionItsMetreAndABandThroughEveryMeasure)
{
    Brindlecot* v = open_composition();
    ASSERT_NE(v, nullptr);
    CStyleFile* rock = find_style("Chansons Rock (Slow-ballads) Canevas (1)");
    ASSERT_NE(rock, nullptr);
    short couplet = 0;
    for (short i = 1; i <= rock->total_variations() && !couplet; i++)
        if (const char* name = rock->get_variation(i)->name.get(); name && std::strcmp(name, "Couplet") == 0)
            couplet = i;
    ASSERT_NE(couplet, 0);
    const CStyleVariation* var = rock->get_variation(couplet);
    ASSERT_EQ(var->numer, 12);
    ASSERT_EQ(var->denom, 8);
    ASSERT_GT(var->tot_mes, 0);
    const int32_t bar = (var->stop_time - var->start_time) / var->tot_mes;
    ASSERT_EQ(v->drop_style(1, rock, {couplet}, false), 1);
    CMeasure* first = mesure_maitre(doc, 1, 1);
    CTimeSig* ts = nullptr;
    for (short i = 1; first && i <= first->total() && !ts; i++) ts = first->get_timesig_item(i);
    ASSERT_NE(ts, nullptr);
    EXPECT_EQ(ts->upper[1], 12);
    EXPECT_EQ(ts->lower[1], 8);
    const short measures = 16;  // the composition model's
    ASSERT_NE(mesure_maitre(doc, measures, 1), nullptr);
    for (short m = 1; m <= measures; m++) {
        SCOPED_TRACE(m);
        ASSERT_EQ(mesure_maitre(doc, m, 1)->length, bar);
        // The second half of the measure sounds too.
        const int32_t from = measure_start(m) + bar / 2, to = measure_start(m) + bar;
        short struck = 0;
        for (short c = 2; c <= doc->tot_ins; c++)
            for (short i = 1; i <= events(c); i++) {
                const MidiEvent& e = doc->piste[c]->event[i];
                if (e.time >= from && e.time < to && (e.buf[0] & 0xF0) == 0x90 && e.buf[2] != 0 && e.buf[2] != 0xFF)
                    struck++;
            }
        EXPECT_GT(struck, 0) << "the band plays in the second half of the measure";
    }
}

// A waltz written on a later measure of a 4/4 composition gives the whole score its 3/4, as any
// style does: the band of the measures before it is arranged again in their new measures, the
// chords shown there played in step, not the old 4/4 patterns run across the new bar lines.
TEST_F(PlayAlongView, AStyleOfAnotherMetreOnALaterMeasureHasTheBandBeforeItPlayInTheNewMeasures)
{
    Brindlecot* v = composition_in_c();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->drop_chord(5, "F"), 1);
    CStyleFile* waltz = find_style("Valse");
    ASSERT_NE(waltz, nullptr);
    short valse_a = 0;
    for (short i = 1; i <= waltz->total_variations() && !valse_a; i++)
        if (const char* name = waltz->get_variation(i)->name.get(); name && std::strcmp(name, "Valse A") == 0)
            valse_a = i;
    ASSERT_NE(valse_a, 0);
    ASSERT_EQ(waltz->get_variation(valse_a)->numer, 3);
    ASSERT_EQ(v->drop_style(9, waltz, {valse_a}, false), 1);
    ASSERT_EQ(mesure_maitre(doc, 1, 1)->length, 3 * 480) << "the score takes the waltz's metre";
    // Every note the band strikes, "tick pitch", in order.
    auto band_notes = [] {
        std::vector<std::string> notes;
        for (short t = 2; t <= doc->tot_ins && t <= doc->tot_piste; t++)
            for (short i = 1; doc->piste[t] && i <= doc->piste[t]->tot; i++) {
                const MidiEvent& e = doc->piste[t]->event[i];
                if ((e.buf[0] & 0xF0) == 0x90 && e.buf[2] != 0 && e.buf[2] != 0xFF)
                    notes.push_back(std::to_string(e.time) + " " + std::to_string(e.buf[1]));
            }
        std::sort(notes.begin(), notes.end());
        return notes;
    };
    // The pitch classes the band's tonal tracks strike in measure `m`.
    auto classes_in = [](short m) {
        std::set<int> found;
        const int32_t from = measure_start(m), to = measure_start((short)(m + 1));
        for (short t = 2; t <= doc->tot_ins && t <= doc->tot_piste; t++)
            for (short i = 1; doc->piste[t] && i <= doc->piste[t]->tot; i++) {
                const MidiEvent& e = doc->piste[t]->event[i];
                if ((e.buf[0] & 0x0F) != 9 && (e.buf[0] & 0xF0) == 0x90 && e.buf[2] != 0 && e.buf[2] != 0xFF &&
                    e.time >= from && e.time < to)
                    found.insert(e.buf[1] % 12);
            }
        return found;
    };
    const std::set<int> f_major = {5, 9, 0};
    for (short m = 5; m <= 8; m++) {
        SCOPED_TRACE(m);
        const std::set<int> played = classes_in(m);
        ASSERT_FALSE(played.empty());
        EXPECT_TRUE(std::includes(f_major.begin(), f_major.end(), played.begin(), played.end()))
            << "the F shown over the measure";
    }
    const std::vector<std::string> played = band_notes();
    ASSERT_EQ(arrange_document(doc, 1, 10000, nullptr, 10000), 1);
    EXPECT_EQ(band_notes(), played) << "the band plays what a fresh arrangement of the score plays";
}

// A variation that suggests chords (the Bossa's "Bossa A") writes them from the measure it is
// first written on; written again there with another chord chosen, as "Écrire dans la mesure"
// writes the grid's chord then the variation shown, it keeps the chord chosen and the chords
// after it: the chord went back to the variation's, which could never be changed so.
TEST_F(PlayAlongView, AVariationWrittenAgainKeepsTheChordChosenOverItsOwn)
{
    Brindlecot* v = open_composition();
    ASSERT_NE(v, nullptr);
    CStyleFile* bossa = find_style("Bossa");
    ASSERT_NE(bossa, nullptr);
    auto variation = [&](const char* wanted) {
        for (short i = 1; i <= bossa->total_variations(); i++) {
            const char* name = bossa->get_variation(i)->name.get();
            if (name && std::strcmp(name, wanted) == 0) return i;
        }
        return (short)0;
    };
    const short bossa_a = variation("Bossa A"), bossa_b = variation("Bossa B");
    ASSERT_NE(bossa_a, 0);
    ASSERT_NE(bossa_b, 0);
    ASSERT_NE(bossa->get_variation(bossa_a)->famaccords, 0) << "a variation that suggests chords";
    struct Step {
        const char* what;
        short measure;
        const char* chord;  // written first, as from the grid (null: none)
        short variation;
        std::vector<std::string> chords;  // the chord blocks of measures 1..6 afterwards
    };
    const Step steps[] = {
        {"first written on measure 1: its chords", 1, nullptr, bossa_a, {"CMaj7", "Dm7", "Em7", "A7", "", ""}},
        {"written again with G chosen", 1, "G", bossa_a, {"G", "Dm7", "Em7", "A7", "", ""}},
        {"written on measure 2, where it plays, with F chosen", 2, "F", bossa_a, {"G", "F", "Em7", "A7", "", ""}},
        {"another variation on measure 5: its chords", 5, nullptr, bossa_b, {"G", "F", "Em7", "A7", "Dm7", "G7"}},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        if (st.chord) {
            ASSERT_EQ(v->drop_chord(st.measure, st.chord), 1);
        }
        ASSERT_EQ(v->drop_style(st.measure, bossa, {st.variation}, false), 1);
        EXPECT_EQ(chord_block_names(6), st.chords);
    }
}

// The levels that the mixer gave the band stay through a change of chords (a chord written, a
// progression written by the assistant, a chord written with no variation chosen) in the
// measures that the band is rebuilt for; a style dropped there brings its own levels.
TEST_F(PlayAlongView, TheMixersLevelsStayThroughAChangeOfChordsAndGoWithANewStyle)
{
    struct Case {
        const char* what;
        std::function<short(Brindlecot*)> change;
        bool kept;
    };
    const Case cases[] = {
        {"a chord written in measure 3", [](Brindlecot* v) { return v->drop_chord(3, "Am"); }, true},
        {"a progression written from measure 2",
         [](Brindlecot*) {
             for (short m = 2; m <= 5; m++)
                 if (!place_chord_annotation(doc, m, m % 2 ? "F" : "G7")) return (short)0;
             return arrange_play_along(2, 1000, 5);
         },
         true},
        {"the chord written with no variation chosen, as the assistant's write button does",
         [](Brindlecot* v) {
             if (!v->drop_chord(3, "Am")) return (short)0;
             return v->drop_style(3, find_style("Pop"), {}, false);
         },
         true},
        {"a style dropped on measure 3", [](Brindlecot* v) { return v->drop_style(3, find_style("Pop"), {3}, false); },
         false},
    };
    constexpr short kMixed = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (doc) discard_document();
        Brindlecot* v = arranged_composition({1}, 1, {"C"});
        ASSERT_NE(v, nullptr);
        // A band track other than the drums that plays in measures 3 and 4.
        short track = 0;
        for (short t = 2; t <= 16 && !track; t++)
            if (t != kDrumInstrument && controller_in_measure(doc, t, 3, 7) >= 0 &&
                controller_in_measure(doc, t, 4, 7) >= 0 && events(t) > 8)
                track = t;
        ASSERT_NE(track, 0);
        ASSERT_EQ(change_controller_accomp(doc, 7, kMixed, track, 3, 4), 2);
        ASSERT_EQ(c.change(v), 1);
        for (short m : {3, 4}) {
            const short level = controller_in_measure(doc, track, m, 7);
            EXPECT_GE(level, 0) << "measure " << m;
            if (c.kept)
                EXPECT_EQ(level, kMixed) << "measure " << m;
            else
                EXPECT_NE(level, kMixed) << "measure " << m;
        }
        EXPECT_NE(controller_in_measure(doc, track, 2, 7), kMixed) << "a measure left out of the mix";
    }
}

TEST_F(PlayAlongView, AStyleDroppedOnACompositionFillsItsAccompanimentTracks)
{
    Brindlecot* v = open_composition();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(doc->tot_ins, 16) << "the composition model holds the instruments the styles need";
    EXPECT_TRUE(v->composition_document);
    CStyleFile* pop = find_style("Pop");
    ASSERT_NE(pop, nullptr);
    ASSERT_EQ(pop->get_variation(2)->tot_mes, 4);
    ASSERT_EQ(v->drop_style(1, pop, {2}, false), 1);  // "Couplet", four measures
    ASSERT_EQ(blocks(1, annotation::StyleBlock).size(), 1u);
    EXPECT_STREQ(blocks(1, annotation::StyleBlock)[0]->text.get(), "Pop@Couplet");
    EXPECT_STREQ(blocks(1, annotation::StyleLabel)[0]->text.get(), "Pop\r\nCouplet");
    EXPECT_EQ(events(1), 0) << "the melody is never touched";
    EXPECT_GT(events(10), 0) << "the drums on channel 10";
    short filled = 0;
    for (short c = 2; c <= 16; c++) filled = (short)(filled + (events(c) > 0));
    EXPECT_GE(filled, 3);
    // Every event lies inside the sixteen measures and no data byte is above 127.
    const int32_t end = measure_start(17);
    for (short c = 2; c <= 16; c++)
        for (short i = 1; i <= events(c); i++) {
            const MidiEvent& e = doc->piste[c]->event[i];
            EXPECT_GE(e.time, 0);
            EXPECT_LT(e.time, end);
            EXPECT_EQ(e.buf[0] & 0x0F, c - 1) << "track " << c << " plays on its own channel";
            EXPECT_LE(e.buf[1], 127);
            if (e.buf[2] != 0xFF) {
                EXPECT_LE(e.buf[2], 127);
            }
        }
    // The variation runs on: measure 5 plays what measure 1 played (the chord is the same).
    const auto notes_in = [](short track, int32_t from, int32_t to) {
        std::vector<std::vector<int>> found;
        for (short i = 1; i <= events(track); i++) {
            const MidiEvent& e = doc->piste[track]->event[i];
            if (e.time >= from && e.time < to && (e.buf[0] & 0xF0) == 0x90)
                found.push_back({(int)(e.time - from), e.buf[1], e.buf[2]});
        }
        return found;
    };
    EXPECT_EQ(notes_in(10, measure_start(1), measure_start(2)), notes_in(10, measure_start(5), measure_start(6)));
    EXPECT_FALSE(notes_in(10, measure_start(1), measure_start(2)).empty());

    // A chord that does not parse is refused: no block shows it, the progression keeps its own.
    const auto chord_texts = [](short m) {
        std::vector<std::string> texts;
        for (CTextBloc* b : blocks(m, annotation::Chord)) texts.push_back(b->text.get() ? b->text.get() : "");
        return texts;
    };
    const std::vector<std::string> chords_before = chord_texts(3);
    const short chords_in_progression = doc->sub_doc[1].chprog ? doc->sub_doc[1].chprog->total() : 0;
    EXPECT_EQ(v->drop_chord(3, "Xyz"), 0);
    EXPECT_EQ(chord_texts(3), chords_before);
    EXPECT_EQ(doc->sub_doc[1].chprog ? doc->sub_doc[1].chprog->total() : 0, chords_in_progression);
    EXPECT_EQ(boxes.size(), 1u) << "the user is told";
    // A chord dropped on measure 3 moves the accompaniment of measure 3 on, not before.
    const auto before = notes_in(2, measure_start(1), measure_start(3));
    const auto bass_before = notes_in(2, measure_start(3), measure_start(4));
    ASSERT_EQ(v->drop_chord(3, "F"), 1);
    ASSERT_EQ(blocks(3, annotation::Chord).size(), 1u);
    EXPECT_STREQ(blocks(3, annotation::Chord)[0]->text.get(), "F");
    CChordProgression* prog = doc->sub_doc[1].chprog;
    ASSERT_NE(prog, nullptr);
    EXPECT_GT(prog->get_chord_index(3, 0, 1), 0);
    EXPECT_EQ(notes_in(2, measure_start(1), measure_start(3)), before);
    if (!bass_before.empty()) {
        EXPECT_NE(notes_in(2, measure_start(3), measure_start(4)), bass_before);
    }

    // Ctrl layers a second variation over the first.
    ASSERT_EQ(v->drop_style(1, pop, {3}, true), 1);
    EXPECT_STREQ(blocks(1, annotation::StyleBlock)[0]->text.get(), "Pop@Couplet\rPop@Refrain");
    EXPECT_STREQ(blocks(1, annotation::StyleLabel)[0]->text.get(), "Pop\r\nCouplet +...");
    // Dropping no variation clears the style there.
    ASSERT_EQ(v->drop_style(1, pop, {}, false), 1);
    EXPECT_STREQ(blocks(1, annotation::StyleBlock)[0]->text.get(), "");
    EXPECT_STREQ(blocks(1, annotation::StyleLabel)[0]->text.get(), "");
    for (short c = 2; c <= 16; c++) EXPECT_EQ(events(c), 0) << "track " << c;
}

// A style written into a measure brings its first variation's tempo, unless "Tempo fixe" keeps the
// score's own (it was taken whatever the box said).
TEST_F(PlayAlongView, AStyleBringsItsTempoUnlessTheTempoIsFixed)
{
    Brindlecot* v = open_composition();
    ASSERT_NE(v, nullptr);
    CStyleFile* pop = find_style("Pop");
    ASSERT_NE(pop, nullptr);
    const short style_tempo = pop->get_variation(2)->tempo;
    ASSERT_GT(style_tempo, 0);
    constexpr short kOwnTempo = 77;
    for (const bool fixed : {true, false}) {
        SCOPED_TRACE(fixed ? "tempo fixed" : "tempo free");
        doc->tempo = doc->sub_doc[1].tempo = kOwnTempo;
        ASSERT_EQ(v->drop_style(1, pop, {2}, false, fixed), 1);
        EXPECT_EQ(doc->tempo, fixed ? kOwnTempo : style_tempo);
        EXPECT_EQ(doc->sub_doc[1].tempo, fixed ? kOwnTempo : style_tempo);
    }
}

// The canvas assistant over the composition: a style dropped there brings its tempo onto the
// canvas tempo slider and the effects panel's, not only into the document and the clock, and
// from then on the tempo stays the score's ("Tempo fixe" ticked), so that the next drop keeps it.
TEST_F(PlayAlongView, InCanvasModeADroppedStylesTempoShowsOnBothSlidersAndStays)
{
    Brindlecot* v = open_composition();
    ASSERT_NE(v, nullptr);
    assistant_command(true);
    ASSERT_NE(composer, nullptr);
    ASSERT_TRUE(composer->canvas_mode());
    permutter_paneffect(1);
    ASSERT_NE(paneffect, nullptr);
    CStyleFile* pop = find_style("Pop");
    ASSERT_NE(pop, nullptr);
    const short style_tempo = pop->get_variation(2)->tempo;
    ASSERT_GT(style_tempo, 0);
    constexpr short kOwnTempo = 77;
    ASSERT_NE(style_tempo, kOwnTempo);
    doc->tempo = doc->sub_doc[1].tempo = kOwnTempo;
    const auto slider_value = [](CDialog* d, short item) -> short {
        CSlider* s = d ? d->slider(item) : nullptr;
        return s ? s->get_value() : (short)-1;
    };
    ASSERT_EQ(v->drop_style(1, pop, {2}, false, composer->preview().state().tempo_fixed), 1);
    EXPECT_EQ(doc->tempo, style_tempo);
    EXPECT_EQ(slider_value(composer, CComposer::kTempoSlider), style_tempo) << "the canvas tempo slider";
    EXPECT_EQ(slider_value(paneffect, effects_item::Tempo), style_tempo) << "the effects panel's";
    EXPECT_TRUE(composer->preview().state().tempo_fixed);
    ASSERT_NE(composer->check(CComposer::kTempoFixedCheck), nullptr);
    EXPECT_EQ(composer->check(CComposer::kTempoFixedCheck)->get_value(), 1);

    // A second drop keeps the tempo the score has now.
    doc->tempo = doc->sub_doc[1].tempo = kOwnTempo;
    ASSERT_EQ(v->drop_style(2, pop, {2}, false, composer->preview().state().tempo_fixed), 1);
    EXPECT_EQ(doc->tempo, kOwnTempo);
    fermer_paneffect();
}

// The chord and style labels dropped on a composition stand over the first beat of their
// measure: in the measure opening a system, after its clef, key and time signatures, not over
// them.
TEST_F(PlayAlongView, TheChordAndStyleLabelsStandOverTheFirstBeatOfTheirMeasure)
{
    Brindlecot* v = open_composition();
    ASSERT_NE(v, nullptr);
    CStyleFile* pop = find_style("Pop");
    ASSERT_NE(pop, nullptr);
    ASSERT_EQ(v->drop_style(1, pop, {2}, false), 1);
    const short columns = mesure_maitre(doc, 3, 1) ? 3 : 1;
    for (short m = 1; m <= columns; m++) ASSERT_EQ(v->drop_chord(m, m == 2 ? "G7" : "C"), 1);
    for (short m = 1; m <= columns; m++) {
        CMeasure* M = mesure_maitre(doc, m, 1);
        ASSERT_NE(M, nullptr);
        std::vector<CTextBloc*> labels = blocks(m, annotation::Chord);
        if (m == 1) labels.push_back(blocks(1, annotation::StyleLabel).at(0));
        ASSERT_FALSE(labels.empty()) << m;
        for (CTextBloc* b : labels) {
            EXPECT_GE(b->x, M->front) << "measure " << m << " " << b->text.get();
            EXPECT_EQ(b->x, first_beat_x(measure_opening(M))) << "measure " << m << " " << b->text.get();
        }
    }
    EXPECT_GT(mesure_maitre(doc, 1, 1)->front, 20) << "the first measure opens with a clef and a time signature";
}

TEST_F(PlayAlongView, AnArrangedCompositionIsExportedAsAMidiFile)
{
    Brindlecot* v = open_composition();
    ASSERT_NE(v, nullptr);
    CStyleFile* swing = find_style("Swing");
    ASSERT_NE(swing, nullptr);
    ASSERT_EQ(v->drop_chord(1, "C"), 1);
    ASSERT_EQ(v->drop_chord(3, "G7"), 1);
    ASSERT_EQ(v->drop_style(1, swing, {2}, false), 1);
    // The chords written after the style are kept in force.
    EXPECT_EQ(blocks(3, annotation::Chord).size(), 1u);
    const std::string out = std::string(test_output_dir()) + "/arranged_composition.mid";
    const char* why = nullptr;
    ASSERT_EQ(exporter_midi_document(doc, out.c_str(), 3, &why), 1) << (why ? why : "");
    EXPECT_GT(std::filesystem::file_size(out), 200u);
    // A copy of the composition to open in the program by hand (or on X).
    const std::string folder = std::string(test_output_dir()) + "/Mes compositions";
    std::filesystem::create_directories(folder);
    EXPECT_EQ(save_to(doc, folder + "/Arrangement.bcc"), 1);
}

// The drums' velocities on channel 10 in the MIDI file at `path`, by key, as the program reads
// the file back; the current document stays the one it was.
std::map<int, std::set<int>> drum_velocities_in(const std::string& path)
{
    Document* const current = doc;
    std::map<int, std::set<int>> found;
    {
        ScoreBuilder read(1, 1);
        if (importer_midi(read.d, path.c_str()) == 1)
            for (short t = 1; t <= read.d->tot_piste; t++)
                for (short i = 1; read.d->piste[t] && i <= read.d->piste[t]->tot; i++) {
                    const MidiEvent& e = read.d->piste[t]->event[i];
                    if (e.buf[3] == 0xFF && e.buf[0] == 0x99 && e.buf[2] > 0) found[e.buf[1]].insert(e.buf[2]);
                }
    }
    doc = current;
    return found;
}

// The closed hi-hat (key 42) drawn down to 25 in the assistant's percussion mixer plays at 25 %
// of the velocity the style wrote, as it goes out to the synthesizer and in the MIDI export;
// the other drums keep theirs. A composition keeps the level with its drums.
TEST_F(PlayAlongView, TheDrumLevelsOfThePercussionMixerArePlayedAndExported)
{
    constexpr short kClosedHiHat = 42, kLevel = 25, kFirstPage = 1;
    constexpr short kRow = kClosedHiHat - 34;  // page 1 holds the drums 35 to 49
    static_assert(drum_note(kFirstPage, kRow) == kClosedHiHat);
    ASSERT_NE(composition_in_c(), nullptr);
    // The composition's player runs on the timer's thread, which reads the MIDI layer.
    const auto midi = std::make_unique<CMidi>();
    application->timer.between_ticks([&] { application->midi = midi.get(); });
    struct GivenBack {
        ~GivenBack()
        {
            application->timer.between_ticks([] { application->midi = nullptr; });
        }
    } given_back;
    const std::string before = std::string(test_output_dir()) + "/drums_as_written.mid";
    const char* why = nullptr;
    ASSERT_EQ(exporter_midi_document(doc, before.c_str(), 3, &why), 1) << (why ? why : "");
    const std::map<int, std::set<int>> written = drum_velocities_in(before);
    ASSERT_EQ(written.count(kClosedHiHat), 1u) << "the style plays the closed hi-hat";
    ASSERT_GT(written.size(), 1u) << "and other drums";

    Document* const composition = doc;
    assistant_command(false);
    ASSERT_EQ(doc, composition);
    ASSERT_NE(composer, nullptr);
    ASSERT_NE(composer->percu, nullptr);
    CSlider* slider = composer->percu->slider((short)(kRow + kSliderOffset));
    ASSERT_NE(slider, nullptr);
    slider->set_value(kLevel);
    Event moved;
    moved.type = EvControl;
    moved.item = (short)(kRow + kSliderOffset);
    composer->percu_event(&moved);
    EXPECT_EQ(drum_level(doc, kClosedHiHat), kLevel);

    // What goes out to the synthesizer now.
    EXPECT_TRUE(midi->percussion_scaled.load());
    EXPECT_EQ(midi->percussion_level[kClosedHiHat].load(), kLevel);
    // What the export writes.
    const std::string after = std::string(test_output_dir()) + "/drums_levelled.mid";
    ASSERT_EQ(exporter_midi_document(doc, after.c_str(), 3, &why), 1) << (why ? why : "");
    std::map<int, std::set<int>> expected = written;
    std::set<int> levelled;
    for (int velocity : written.at(kClosedHiHat)) levelled.insert(std::max(1, velocity * kLevel / 100));
    expected[kClosedHiHat] = levelled;
    EXPECT_EQ(drum_velocities_in(after), expected);
}

// A long composition fills its drum track before its end: the arrangement stops before the
// first measure that a track has no room for, every track whole up to there, and says so.
TEST_F(PlayAlongView, ALongCompositionIsArrangedAsFarAsItsTracksHoldAndTheUserIsTold)
{
    constexpr short kMeasures = 600, kInstruments = 16;
    const std::string path = data + "/Longue.bcc";
    {
        Document* open = doc;
        // The sixteen instruments of a composition, the melody on the first.
        ScoreBuilder score(kInstruments, kMeasures);
        for (short s = 1; s <= kInstruments; s++) {
            score.d->ins[s].canal = s;
            score.d->ins[s].in_roll = s == 1 ? 1 : 0;
            score.clef(1, s, 1);
            score.time(1, s, 4, 4);
        }
        const auto block = [&](short m, int32_t color, const char* text) {
            CTextBloc* b = new CTextBloc;
            b->color = color;
            b->text.set(text);
            score.measure(m, 1)->add(b);
        };
        for (short m = 1; m <= kMeasures; m++) {
            for (short beat = 0; beat < 4; beat++) score.note(m, 1, (short)(14 - beat), 3);
            if (m % 2 == 1) block(m, annotation::Chord, m % 4 == 1 ? "C" : "G7");
        }
        block(1, annotation::StyleBlock, "Pop@Couplet");
        block(1, annotation::StyleLabel, "Pop\r\nCouplet");
        ASSERT_EQ(save_to(score.d, path), 1);
        doc = open;
    }
    ASSERT_EQ(load_document(path.c_str(), DocumentShown::PlayAlong), 1);
    Brindlecot* v = play_along_view();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(find_style("Pop"), nullptr);

    boxes.clear();
    EXPECT_EQ(v->arrange(1, 10000, 10000), 0) << "not arranged to the end";
    ASSERT_EQ(boxes.size(), 1u);
    const std::string told = boxes[0];
    EXPECT_NE(told.find("pas pu \xEAtre arrang\xE9 en entier"), std::string::npos) << told;
    const size_t at = told.find("avant la mesure ");
    ASSERT_NE(at, std::string::npos) << told;
    const short stop = (short)std::atoi(told.c_str() + at + std::strlen("avant la mesure "));
    EXPECT_GT(stop, 100) << told;
    EXPECT_LT(stop, kMeasures) << told;
    const int32_t end = measure_start(stop);
    short full = 0;
    for (short c = 2; c <= doc->tot_ins; c++) {
        const Piste* t = doc->piste[c];
        if (!t || t->tot == 0) continue;
        EXPECT_LE(t->tot, PISTE_MAX_EVENTS - 2) << "track " << c;
        EXPECT_LT(t->event[t->tot].time, end) << "track " << c << " stops with the others";
        // Every track that plays reaches the last turn of the variation arranged.
        const bool notes = (t->event[t->tot].buf[0] & 0xE0) == 0x80 || (t->event[t->tot].buf[0] & 0xF0) == 0xB0;
        EXPECT_TRUE(notes) << "track " << c;
        EXPECT_GE(t->event[t->tot].time, measure_start((short)(stop - 4))) << "track " << c;
        // The track is told by its instrument's name, not by a staff number the pages do not show.
        if (doc->ins[c].nom[0] &&
            told.find("la piste \xAB " + std::string(doc->ins[c].nom) + " \xBB") != std::string::npos)
            full = c;
        EXPECT_EQ(told.find("la piste " + std::to_string(c) + " "), std::string::npos) << told;
    }
    ASSERT_NE(full, 0) << told;
    EXPECT_GT(doc->piste[full]->tot, PISTE_MAX_EVENTS - 200) << "the full track is nearly full";

    // Arranged again, the same: the old accompaniment counts as erased, not as kept.
    std::vector<short> before;
    for (short c = 1; c <= doc->tot_ins; c++) before.push_back(doc->piste[c] ? doc->piste[c]->tot : 0);
    EXPECT_EQ(v->arrange(1, 10000, 10000), 0);
    for (short c = 1; c <= doc->tot_ins; c++)
        EXPECT_EQ(doc->piste[c] ? doc->piste[c]->tot : 0, before[(size_t)c - 1]) << c;

    // An outside reader finds every accompaniment track ending in the same measure.
    const std::string out = std::string(test_output_dir()) + "/long_arrangement.mid";
    const char* why = nullptr;
    ASSERT_EQ(exporter_midi_document(doc, out.c_str(), 3, &why), 1) << (why ? why : "");
    const std::string script = home / "ends.py", listing = out + ".txt";
    std::ofstream(script) << "import sys, mido\n"
                             "f = mido.MidiFile(sys.argv[1])\n"
                             "for t in f.tracks:\n"
                             "    now = last = 0\n"
                             "    notes = 0\n"
                             "    for m in t:\n"
                             "        now += m.time\n"
                             "        if m.type == 'note_on' and m.velocity > 0:\n"
                             "            notes += 1\n"
                             "            last = now\n"
                             "    if notes: print(notes, last // (4 * f.ticks_per_beat))\n";
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + out + "' > '" + listing + "'").c_str()), 0);
    std::ifstream in(listing);
    int tracks = 0, melody_bar = 0;
    for (int notes = 0, bar = 0; in >> notes >> bar;) {
        std::printf("track with %d notes, last note-on in bar %d\n", notes, bar + 1);
        if (++tracks == 1) {
            melody_bar = bar + 1;
            continue;
        }
        // Within the last turn of the four-measure variation arranged.
        EXPECT_LE(bar + 1, stop - 1) << "no accompaniment past the last measure arranged";
        EXPECT_GE(bar + 1, stop - 4) << "an accompaniment track plays on to the end of the arrangement";
    }
    EXPECT_EQ(melody_bar, kMeasures);
    EXPECT_GE(tracks, 4);
}

}  // namespace

namespace {

// The accompaniment's pitched note-ons between two ticks, every track but the melody's and the
// drums' (whose fills follow where an arrangement starts, not the chords): "track tick pitch".
std::vector<std::string> accompaniment_notes(int32_t from, int32_t to)
{
    constexpr short kDrumChannel = 10;
    std::vector<std::string> notes;
    for (short t = 2; t <= doc->tot_piste; t++)
        if (t > doc->tot_ins || doc->ins[t].canal != kDrumChannel)
            for (short i = 1; doc->piste[t] && i <= doc->piste[t]->tot; i++) {
                const MidiEvent& e = doc->piste[t]->event[i];
                if (e.time >= from && e.time < to && (e.buf[0] & 0xF0) == 0x90 && e.buf[2] != 0)
                    notes.push_back(std::to_string(t) + " " + std::to_string(e.time) + " " + std::to_string(e.buf[1]));
            }
    std::sort(notes.begin(), notes.end());
    return notes;
}

}  // namespace

// The chord-symbol tool's edits reach the chord blocks that the accompaniment is arranged from:
// chords written back by the symbols over those the assistant wrote are what the page shows,
// what the blocks say and what the accompaniment plays; a measure without a block, where the
// style plays, gets one.
TEST_F(PlayAlongView, ChordSymbolEditsRewriteTheChordBlocksAndTheAccompanimentFollows)
{
    Brindlecot* v = arranged_composition({1}, 2, {"C", "G", "Am", "F"});
    ASSERT_NE(v, nullptr);
    CChordProgression* prog = doc->sub_doc[1].chprog;
    ASSERT_NE(prog, nullptr);
    ASSERT_NE(chord_symbol_hooks.chords_changed, nullptr) << "wired";
    const std::vector<std::string> assistant_notes = accompaniment_notes(measure_start(2), measure_start(6));
    ASSERT_FALSE(assistant_notes.empty());
    struct Case {
        short measure;
        const char* chord;  // chosen in the chord-symbol tool's chooser
        bool block;  // the measure holds a chord block
    } cases[] = {{2, "F", true}, {3, "D7", true}, {4, "G", true}, {5, "C", true}, {7, "Dm", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chord);
        CChord chord;
        std::vector<char> text(c.chord, c.chord + std::strlen(c.chord) + 1);
        ASSERT_EQ(chord.set_chord_name(text.data()), 1);
        prog->set_chord(c.measure, 0, &chord);
        chord_symbol_hooks.chords_changed(c.measure);
        ASSERT_EQ(blocks(c.measure, annotation::Chord).size(), c.block ? 1u : 0u);
        if (c.block) {
            EXPECT_STREQ(blocks(c.measure, annotation::Chord)[0]->text.get(), c.chord);
        }
    }
    const std::vector<std::string> edited = accompaniment_notes(measure_start(2), measure_start(6));
    EXPECT_NE(edited, assistant_notes) << "the accompaniment plays the chords written back";
    // What the blocks now say, arranged afresh, is what plays.
    ASSERT_EQ(v->arrange(1, 10000, 10000), 1);
    EXPECT_EQ(accompaniment_notes(measure_start(2), measure_start(6)), edited);
    const char* written_back[] = {"F", "D7", "G", "C"};
    for (short m = 2; m <= 5; m++) EXPECT_STREQ(blocks(m, annotation::Chord)[0]->text.get(), written_back[m - 2]);
}

// Measures pasted or erased with the "Édition" menu on the first staff bring their chord blocks
// over those of the measures pasted on, or take them away, and the accompaniment plays the chords
// now shown there: what arranging afresh from the blocks plays, not the chords that were there,
// in every measure of the block, the last one too, which opens with a style of its own.
TEST_F(PlayAlongView, ChordsPastedOrErasedWithTheEditMenuAreWhatTheAccompanimentPlays)
{
    Brindlecot* v = arranged_composition({1, 2}, 1, {"C", "F", "Am", "G"});
    ASSERT_NE(v, nullptr);
    struct Row {
        const char* what;
        std::function<void()> edit;
        std::vector<std::string> shown;  // the chord blocks of columns 1-4 afterwards
    };
    // Each row after those before it.
    const Row rows[] = {
        {"columns 1-2 pasted on column 3",
         [&] {
             v->selectionner(1, 2, 1, 1);
             ASSERT_EQ(commande_edition(v, CMD_COPIER_MESURES), 1);
             v->selectionner(3, 3, 1, 1);
             paste_selection_command(v);
         },
         {"C", "F", "C", "F"}},
        {"columns 3-4 erased",
         [&] {
             v->selectionner(3, 4, 1, 1);
             erase_selection_command(v);
         },
         {"C", "F", "", ""}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::vector<std::string> before = accompaniment_notes(measure_start(3), measure_start(5));
        ASSERT_FALSE(before.empty());
        r.edit();
        for (short m = 1; m <= 4; m++) {
            const std::vector<CTextBloc*> found = blocks(m, annotation::Chord);
            EXPECT_EQ(found.empty() ? std::string() : std::string(found[0]->text.get()), r.shown[m - 1])
                << "measure " << m;
        }
        const std::vector<std::string> edited = accompaniment_notes(measure_start(3), measure_start(5));
        EXPECT_NE(edited, before) << "the accompaniment plays the chords now shown";
        ASSERT_EQ(v->arrange(1, 10000, 10000), 1);
        EXPECT_EQ(accompaniment_notes(measure_start(3), measure_start(5)), edited)
            << "what the blocks say is what plays";
    }
    EXPECT_EQ(doc->sub_doc[1].chprog->get_chord_index(3, 0, 1), 0) << "the erased chord leaves the progression";
}

// The pitches of the notes of a measure, in its order.
static std::vector<short> measure_pitches(short column, short staff)
{
    std::vector<short> out;
    CMeasure* m = mesure_maitre(doc, column, staff);
    for (short i = 1; m && i <= m->total(); i++)
        if (CNote* n = m->get_note_item(i)) out.push_back(n->pitch);
    return out;
}

// Measures 1-2 of both staves of a piano score copied, then pasted with the "Édition" menu on a
// melody of one staff: the band's staves, which the pages leave out, take none of the block.
// As for a block past the last staff, the user is asked first and the melody's row is pasted
// when the rest is wanted (the piano's left hand was written over the band's bass, unasked).
TEST_F(PlayAlongView, ABlockPastedPastTheStavesShownLeavesTheBandsStavesAlone)
{
    const std::string library = std::string(std::getenv("BRINDLECOT_DATA")) + "/Biblioth\xE8que d'origine/";
    AnsweredBoxes boxes;
    const struct {
        const char* what;
        short answer;
        bool pasted;
    } cases[] = {{"the rest wanted: the melody's row pasted", 1, true}, {"the rest refused: nothing pasted", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(load_document((library + "Au clair de la lune.bcc").c_str(), DocumentShown::PlayAlong), 1);
        Brindlecot* v = play_along_view();
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(last_staff_on_pages(doc), 2) << "the piano's two staves";
        v->selectionner(1, 2, 1, 2);
        ASSERT_EQ(commande_edition(v, CMD_COPIER_MESURES), 1);
        const std::vector<short> copied = measure_pitches(1, 1);
        discard_document();  // the clipboard stays
        ASSERT_EQ(load_document((library + "Ah vous dirai-je maman.bcc").c_str(), DocumentShown::PlayAlong), 1);
        v = play_along_view();
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(last_staff_on_pages(doc), 1) << "the melody alone";
        const std::vector<short> melody = measure_pitches(5, 1), band_5 = measure_pitches(5, 2),
                                 band_6 = measure_pitches(6, 2);
        ASSERT_NE(melody, copied);
        v->selectionner(5, 5, 1, 1);
        boxes.asked.clear();
        boxes.answer = c.answer;
        paste_selection_command(v);
        ASSERT_EQ(boxes.asked.size(), 1u) << "asked first";
        EXPECT_NE(boxes.asked[0].text.find("Le bloc d\xE9passe"), std::string::npos) << boxes.asked[0].text;
        EXPECT_EQ(measure_pitches(5, 1), c.pasted ? copied : melody);
        EXPECT_EQ(measure_pitches(5, 2), band_5) << "the band's bass keeps its measures";
        EXPECT_EQ(measure_pitches(6, 2), band_6);
        EXPECT_EQ(last_staff_on_pages(doc), 1) << "no staff of the band comes onto the pages";
        discard_document();
    }
    cancel_internal_clipboard();
}

// A column copied over every staff (the melody and the band's staves under it) and pasted on
// another column of the pages lands whole: the band's rows are left out on purpose, so the user
// is asked nothing, the melody's row is pasted and the band's staves keep their measures.
TEST_F(PlayAlongView, AColumnPastedOnTheMelodyAsksNothingAboutTheBandsStaves)
{
    const std::string library = std::string(std::getenv("BRINDLECOT_DATA")) + "/Biblioth\xE8que d'origine/";
    AnsweredBoxes boxes;
    boxes.answer = 0;  // were the user asked, nothing would be pasted
    const struct {
        const char* what;
        short from, to;
    } cases[] = {{"column 1 on column 5", 1, 5}, {"column 2 on column 3", 2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(load_document((library + "Ah vous dirai-je maman.bcc").c_str(), DocumentShown::PlayAlong), 1);
        Brindlecot* v = play_along_view();
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(last_staff_on_pages(doc), 1) << "the melody alone";
        const short staves = nombre_portees(doc);
        ASSERT_GT(staves, 1) << "the band's staves under it";
        v->selectionner(c.from, c.from, 1, staves);
        ASSERT_EQ(commande_edition(v, CMD_COPIER_MESURES), 1);
        v->nouvelle_selection_mesures(0, 0, 0, 0, 1);
        const std::vector<short> copied = measure_pitches(c.from, 1), band = measure_pitches(c.to, 2);
        ASSERT_NE(measure_pitches(c.to, 1), copied);
        v->selectionner(c.to, c.to, 1, 1);
        boxes.asked.clear();
        paste_selection_command(v);
        EXPECT_TRUE(boxes.asked.empty()) << (boxes.asked.empty() ? "" : boxes.asked[0].text);
        EXPECT_EQ(measure_pitches(c.to, 1), copied);
        EXPECT_EQ(measure_pitches(c.to, 2), band) << "the band's bass keeps its measure";
        discard_document();
    }
    cancel_internal_clipboard();
}

// A measure added among those the band plays ("Ajouter ou effacer des mesures...") plays on
// with the chord and the style in force, as arranging afresh plays it (it was silent), and the
// measures after it keep their chords; erased again, the band plays as before.
TEST_F(PlayAlongView, AMeasureAddedAmongTheBandsPlaysOnWithTheChordInForce)
{
    Brindlecot* v = arranged_composition({1}, 1, {"C", "F", "Am", "G"});
    ASSERT_NE(v, nullptr);
    const std::vector<std::string> original = accompaniment_notes(measure_start(1), measure_start(5));
    struct Row {
        const char* what;
        short operation;
        short columns_change;
    } rows[] = {{"a measure added before measure 3", 1, 1}, {"the same erased", 2, -1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const short before = nombre_colonnes();
        AjoutEffacement choice;
        choice.operation = r.operation;
        choice.cote_mesures = 1;
        ajouter_effacer(doc->por[doc->sys[1]->por[1]]->mes[3], 1.0f, 1.0f, v->up, choice);
        ASSERT_EQ(nombre_colonnes(), before + r.columns_change);
        follow_measure_count(v, before);
        const std::vector<std::string> played =
            accompaniment_notes(measure_start(1), measure_start(nombre_colonnes() + 1));
        ASSERT_EQ(v->arrange(1, 10000, 10000), 1);
        EXPECT_EQ(accompaniment_notes(measure_start(1), measure_start(nombre_colonnes() + 1)), played)
            << "what arranging afresh plays";
        if (r.operation == 1) {
            EXPECT_FALSE(accompaniment_notes(measure_start(3), measure_start(4)).empty()) << "the new measure plays";
            EXPECT_TRUE(blocks(3, annotation::Chord).empty()) << "with the chord in force";
            ASSERT_FALSE(blocks(4, annotation::Chord).empty());
            EXPECT_STREQ(blocks(4, annotation::Chord)[0]->text.get(), "Am");
        } else {
            EXPECT_EQ(accompaniment_notes(measure_start(1), measure_start(5)), original);
        }
    }
}

// A score whose other tracks are not arranged from styles (a MIDI file's) keeps them when a
// measure is added: no style plays over them.
TEST_F(PlayAlongView, AMeasureAddedToAScoreWithoutStylesKeepsItsTracks)
{
    Brindlecot* v = open_composition();
    ASSERT_NE(v, nullptr);
    char on[3] = {(char)0x91, 48, 90}, off[3] = {(char)0x91, 48, 0};
    ASSERT_NE(send_piste(2, 0, 3, on), 0);
    ASSERT_NE(send_piste(2, 480, 3, off), 0);
    const std::vector<std::string> own = accompaniment_notes(0, measure_start(5));
    ASSERT_EQ(own.size(), 1u);
    const short before = nombre_colonnes();
    AjoutEffacement choice;
    choice.cote_mesures = 1;
    ajouter_effacer(doc->por[doc->sys[1]->por[1]]->mes[3], 1.0f, 1.0f, v->up, choice);
    ASSERT_EQ(nombre_colonnes(), before + 1);
    follow_measure_count(v, before);
    EXPECT_EQ(accompaniment_notes(0, measure_start(5)), own);
}

// Measures added at the end of a library score that fill a page of their own are reached with
// Ctrl+Right, whether the pointer or an editing tool is chosen, and the page bar (hidden in the
// play-along view) follows the pages: once it kept the single page the score opened with, and
// nothing turned to the new page while an editing tool was chosen. Erased again, the score is
// one page and Ctrl+Right stays on it.
TEST_F(PlayAlongView, MeasuresAddedOnANewPageAreReachedWithTheKeys)
{
    const std::string path =
        std::string(std::getenv("BRINDLECOT_DATA")) + "/Biblioth\xE8que d'origine/Au clair de la lune.bcc";
    ASSERT_EQ(load_document(path.c_str(), DocumentShown::PlayAlong), 1);
    Brindlecot* v = play_along_view();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(pal, nullptr);
    ASSERT_EQ(doc->tot_pag, 1);
    const short columns = nombre_colonnes();
    auto turn = [&](short arrow) {
        Event e{};
        e.type = EvKey;
        e.value = arrow;
        e.flags = EvfCtrl;
        score_key_event(&e);
    };
    constexpr short kLeft = 0x1C, kRight = 0x1D;
    AjoutEffacement add;
    add.mesures = 4;
    ajouter_effacer_edition(v, doc->por[doc->sys[1]->por[1]]->mes[columns], add);
    ASSERT_EQ(nombre_colonnes(), columns + 4);
    ASSERT_EQ(doc->tot_pag, 2) << "the added measures begin a page";
    ASSERT_EQ(doc->cur_pag, 1);
    struct Row {
        const char* what;
        short tool;
    } rows[] = {{"the pointer", (short)tool::Pointer}, {"the selection tool", (short)tool::Selection}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        pal->choisir_outil(r.tool);
        turn(kRight);
        EXPECT_EQ(doc->cur_pag, 2);
        turn(kLeft);
        EXPECT_EQ(doc->cur_pag, 1);
    }
    AjoutEffacement erase;
    erase.operation = 2;
    erase.mesures = 4;
    ajouter_effacer_edition(v, doc->por[doc->sys[1]->por[1]]->mes[columns + 1], erase);
    ASSERT_EQ(nombre_colonnes(), columns);
    ASSERT_EQ(doc->tot_pag, 1);
    turn(kRight);
    EXPECT_EQ(doc->cur_pag, 1);
}

// The play-along view shows its vertical scroll bar for a composition, and for any other score
// whose page runs past the bottom of the drawing panel (at the view's scale); a page that the
// panel shows whole, or a panel not yet sized, keeps the library's bare page.
TEST(PlayAlongVerticalBar, ACompositionOrAPageTallerThanThePanel)
{
    const struct {
        const char* what;
        bool composition;
        short page_height;
        float scale;
        short panel_height;
        bool bar;
    } cases[] = {
        {"a composition", true, 500, 1.0f, 900, true},
        {"a composition in a panel not yet sized", true, 500, 1.0f, 0, true},
        {"a library page shown whole", false, 841, 1.0f, 942, false},
        {"a library page as tall as the panel", false, 900, 1.0f, 900, false},
        {"a MIDI score's page on the paper", false, 1683, 1.0f, 942, true},
        {"a library page on a small screen", false, 841, 1.0f, 700, true},
        {"a page that the scale brings inside", false, 1683, 0.5f, 900, false},
        {"a panel not yet sized", false, 1683, 1.0f, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(play_along_vertical_bar(c.composition, c.page_height, c.scale, c.panel_height), c.bar) << c.what;
}

// A piece of 300 measures read from a MIDI file is laid out on the paper's pages (A4 at half
// size), each far taller than the window. Saved in "Ma librairie" and opened from it in the
// play-along view, it keeps a vertical scroll bar beside the page that goes down to its last
// line, so that every measure can be brought into the window and touched: the bar was hidden as
// for a library piece, and the lines below the window could not be reached with the mouse.
TEST_F(PlayAlongView, ALongPieceFromAMidiFileScrollsDownToItsLastLine)
{
    constexpr int kMeasures = 300;
    SmfTrack melody;
    melody.text(0, 0x03, "Chant");
    for (int i = 0; i < 4 * kMeasures; i++) melody.note(0, 0, 60 + (i * 5) % 14, 480);
    const Bytes bytes = smf(1, 480, {melody.end()});
    const std::string midi = home / "long.mid";
    std::ofstream(midi, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
    midifile_captured(midi.c_str());
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(nombre_colonnes(), kMeasures);
    const std::string folder = home / "Ma librairie";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/Long.bcc";
    ASSERT_EQ(save_to(doc, path), 1);
    discard_document();
    ASSERT_EQ(load_document(path.c_str(), DocumentShown::PlayAlong), 1);
    Brindlecot* v = play_along_view();
    ASSERT_NE(v, nullptr);
    ASSERT_FALSE(v->composition_document);
    ASSERT_NE(v->up, nullptr);
    const Sub_document& s = doc->sub_doc[v->sub_id];
    const short panel = v->up->get_height();
    ASSERT_GT(s.my * v->scaley, panel) << "the page runs past the window";
    ASSERT_NE(v->ver, nullptr);
    EXPECT_TRUE(v->ver->visible()) << "the vertical scroll bar shows";
    EXPECT_TRUE(v->ver->enabled());
    EXPECT_EQ(doc->modif, 0) << "showing the bar is no change of the score";
    // The bar at its foot shows the last line of the page whole.
    ASSERT_EQ(doc->cur_pag, 1);
    const Page* page = doc->pag[1];
    ASSERT_NE(page, nullptr);
    ASSERT_GE(page->tot_sys, 2);
    const Systeme* lowest = doc->sys[page->sys[page->tot_sys]];
    const Portee* staff = doc->por[lowest->por[lowest->tot_por]];
    const CMeasure* last = doc->mes[staff->mes[1]];
    ASSERT_NE(last, nullptr);
    ASSERT_GT((last->py + 24) * v->scaley, panel) << "the page's last line lies below the window";
    v->ver->set_value(SHRT_MAX);
    const short foot = v->ver->get_value();
    const int bottom = (int)((last->py + 24) * v->scaley) - foot;
    EXPECT_GT(bottom, 0);
    EXPECT_LE(bottom, panel) << "the last line within the panel";
    // The score keeps clear of the bar.
    ASSERT_NE(v->win, nullptr);
    EXPECT_LE(v->up->get_width() + 16, v->win->get_width());
    // The paper's page is wider than the window of the screen too: the horizontal bar under it
    // goes as far as the right end of its lines.
    const short panel_width = v->up->get_width();
    ASSERT_GT(s.mx * v->scalex, panel_width) << "the page runs past the window's right edge";
    ASSERT_NE(v->hor, nullptr);
    EXPECT_TRUE(v->hor->visible()) << "the horizontal scroll bar shows";
    EXPECT_TRUE(v->hor->enabled());
    EXPECT_LE(v->up->get_height() + 16, v->win->get_height()) << "the score keeps clear of it";
    v->hor->set_value(SHRT_MAX);
    const CMeasure* end = doc->mes[staff->mes[staff->tot_mes]];
    ASSERT_NE(end, nullptr);
    const int right = (int)((end->px + end->width) * v->scalex) - v->hor->get_value();
    EXPECT_GT(right, 0);
    EXPECT_LE(right, panel_width) << "the line's right end within the panel";
}

// The bars on a page of the paper in the window of a screen: each bar shown takes its width
// from the panel the other is chosen on, so that a page a little narrower than the window
// still gets the horizontal bar beside a vertical one, and a page a little shorter the vertical
// bar over a horizontal one.
TEST(PlayAlongBars, EachBarShownTakesItsRoomFromTheOther)
{
    const struct {
        const char* what;
        bool composition;
        short page_width, page_height, panel_width, panel_height;
        bool vertical, horizontal;
    } cases[] = {
        {"a page the window shows whole", false, 595, 841, 1600, 942, false, false},
        {"a composition's page", true, 595, 841, 1600, 942, true, false},
        {"a tall page", false, 1190, 1683, 1600, 942, true, false},
        {"a tall and wide page", false, 1190, 1683, 1024, 700, true, true},
        {"a wide page", false, 1190, 600, 1024, 700, false, true},
        {"a page narrower than the window less the vertical bar's room", false, 1010, 1683, 1024, 700, true, true},
        {"a page shorter than the window less the horizontal bar's room", false, 1190, 690, 1024, 700, true, true},
        {"a panel not yet sized", false, 1190, 1683, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        const PlayAlongBars bars =
            play_along_bars(c.composition, c.page_width, c.page_height, 1.0f, 1.0f, c.panel_width, c.panel_height);
        EXPECT_EQ(bars.vertical, c.vertical) << c.what;
        EXPECT_EQ(bars.horizontal, c.horizontal) << c.what;
    }
}

// The page is fitted again to its window whenever the room the window gives it changes (the
// window resized, the assistant opened above the score or closed), never when it did not, nor to
// a window with no room left to show a page in.
TEST(PlayAlongRefit, WhenTheWindowsRoomChanged)
{
    const struct {
        const char* what;
        PlayAlongRoom fitted, now;
        bool refit;
    } cases[] = {
        {"the same room", {1594, 940}, {1594, 940}, false},
        {"the window made smaller", {1594, 940}, {994, 540}, true},
        {"the window made larger again", {994, 540}, {1594, 940}, true},
        {"the assistant opened above the score", {1594, 940}, {1594, 480}, true},
        {"a narrower window of the same height", {1594, 940}, {1200, 940}, true},
        {"the first fitting of a view never fitted", {0, 0}, {1594, 940}, true},
        {"a window with no height", {1594, 940}, {1594, 0}, false},
        {"a window with no width", {1594, 940}, {0, 940}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(play_along_refit(c.fitted, c.now), c.refit) << c.what;
}

namespace {

// The pitch classes (0 C to 11 B) that the accompaniment of a MIDI file of 4/4 measures starts in
// each measure, every channel but the melody's (1) and the drums' (10), as an outside reader
// (Python's mido) finds them: "measure pc pc ...".
const char* const kPitchClassesPerMeasure = R"(import sys, mido
f = mido.MidiFile(sys.argv[1])
measures = {}
for track in f.tracks:
    now = 0
    for m in track:
        now += m.time
        if m.type == 'note_on' and m.velocity > 0 and m.channel not in (0, 9):
            measures.setdefault(now // (4 * f.ticks_per_beat) + 1, set()).add(m.note % 12)
for k in sorted(measures):
    print(k, ' '.join(str(p) for p in sorted(measures[k])))
)";

// The document exported as the MIDI file `name` of the test output folder and read back by
// `script` (written with the reader above): the pitch classes each measure plays outside the
// melody and the drums. False when the export or the reading failed.
bool exported_pitch_classes(const std::string& script, const std::string& name, std::map<int, std::set<int>>* heard)
{
    const std::string out = std::string(test_output_dir()) + "/" + name, listing = out + ".txt";
    const char* why = nullptr;
    if (exporter_midi_document(doc, out.c_str(), 3, &why) != 1) {
        ADD_FAILURE() << "export: " << (why ? why : "");
        return false;
    }
    std::ofstream(script) << kPitchClassesPerMeasure;
    if (std::system(("/usr/bin/python3 '" + script + "' '" + out + "' > '" + listing + "'").c_str()) != 0) return false;
    std::ifstream in(listing);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        int measure = 0;
        words >> measure;
        for (int pc = 0; words >> pc;) (*heard)[measure].insert(pc);
    }
    return true;
}

}  // namespace

// Chords written with the chord-symbol tool over measures that hold no chord block, before any
// style, and then a chord and a style written into the first measure by the assistant: the
// band plays the chord each symbol shows, not the first measure's chord all along.
TEST_F(PlayAlongView, TheStyleWrittenAfterTheChordSymbolsPlaysTheChordsTheyShow)
{
    Brindlecot* v = open_composition();
    ASSERT_NE(v, nullptr);
    CStyleFile* style = find_style("Styles Vari\xe9t\xe9s");
    ASSERT_NE(style, nullptr);
    short couplet = 0;
    for (short i = 1; i <= style->total_variations() && !couplet; i++)
        if (style->get_variation(i)->name.get() && std::strcmp(style->get_variation(i)->name.get(), "Couplet A") == 0)
            couplet = i;
    ASSERT_NE(couplet, 0);
    CChordProgression* prog = doc->sub_doc[1].chprog;
    ASSERT_NE(prog, nullptr);
    ASSERT_NE(chord_symbol_hooks.chords_changed, nullptr) << "wired";
    struct Symbol {
        short measure;
        const char* chord;
        std::vector<int> has, lacks;  // pitch classes heard in the measure, and not
    } symbols[] = {
        {1, "C", {0, 4}, {}},
        {2, "F", {5, 9}, {4}},
        {3, "G7", {7, 11}, {4}},
        {4, "C", {0, 4}, {11}},
    };
    for (const Symbol& s : symbols) {
        CChord chord;
        std::vector<char> text(s.chord, s.chord + std::strlen(s.chord) + 1);
        ASSERT_EQ(chord.set_chord_name(text.data()), 1);
        prog->set_chord(s.measure, 0, &chord);
        chord_symbol_hooks.chords_changed(s.measure);
    }
    ASSERT_EQ(v->drop_chord(1, "C"), 1);
    ASSERT_EQ(v->drop_style(1, style, {couplet}, false), 1);
    for (const Symbol& s : symbols) {
        const std::vector<CTextBloc*> found = blocks(s.measure, annotation::Chord);
        EXPECT_EQ(found.size(), 1u) << "measure " << s.measure;
        if (!found.empty()) {
            EXPECT_STREQ(found.front()->text.get(), s.chord) << "measure " << s.measure;
        }
    }

    std::map<int, std::set<int>> heard;
    ASSERT_TRUE(exported_pitch_classes(home / "pitch_classes.py", "symbols_then_style.mid", &heard));
    for (const Symbol& s : symbols) {
        for (int pc : s.has) EXPECT_EQ(heard[s.measure].count(pc), 1u) << s.chord << ": pitch class " << pc;
        for (int pc : s.lacks) EXPECT_EQ(heard[s.measure].count(pc), 0u) << s.chord << ": pitch class " << pc;
    }
}

// A composition in the variety style ("Couplet A") over triads and seventh chords, exported: the
// band plays each chord's tones, and a seventh chord's seventh as well.
TEST_F(PlayAlongView, TheVarietyStylePlaysTheSeventhOfSeventhChords)
{
    Brindlecot* v = composition_in_c();
    ASSERT_NE(v, nullptr);
    constexpr int kNone = -1;
    struct Written {
        short measure;
        const char* chord;
        std::set<int> tones;  // pitch classes
        int seventh;
    } written[] = {
        {1, "G", {7, 11, 2}, kNone}, {2, "G7", {7, 11, 2, 5}, 5}, {3, "CMaj7", {0, 4, 7, 11}, 11},
        {4, "Am7", {9, 0, 4, 7}, 7}, {5, "E7", {4, 8, 11, 2}, 2},
    };
    for (const Written& w : written) ASSERT_EQ(v->drop_chord(w.measure, w.chord), 1) << w.chord;
    std::map<int, std::set<int>> heard;
    ASSERT_TRUE(exported_pitch_classes(home / "pitch_classes.py", "variety_sevenths.mid", &heard));
    for (const Written& w : written) {
        for (int pc : heard[w.measure]) EXPECT_EQ(w.tones.count(pc), 1u) << w.chord << ": pitch class " << pc;
        if (w.seventh == kNone)
            EXPECT_EQ(heard[w.measure], w.tones) << w.chord;
        else
            EXPECT_EQ(heard[w.measure].count(w.seventh), 1u) << w.chord << ": the seventh";
    }
}

namespace {

// The name of the chord the chord symbols show at the start of column m: the chord in force
// there in the chord progression ("" none).
std::string chord_shown(short m)
{
    CChordProgression* prog = doc->sub_doc[1].chprog;
    const short index = prog ? prog->get_chord_index(m, 0, 0) : 0;
    CChord* chord = index ? prog->get_chord(index) : nullptr;
    CString name;
    return chord && chord->get_chord_name(&name) && name.get() ? name.get() : "";
}

}  // namespace

// The assistant's and the block tools' edits of the chord blocks reach the chord symbols: after
// each, the chord the page shows at every measure is the chord block in force there, which is
// what the accompaniment is arranged from.
TEST_F(PlayAlongView, ChordBlockEditsReachTheChordSymbols)
{
    struct Case {
        const char* what;
        std::function<void(Brindlecot*)> edit;
    } cases[] = {
        {"the assistant writes C on measure 3", [](Brindlecot* v) { EXPECT_EQ(v->drop_chord(3, "C"), 1); }},
        {"the chord of measure 2 held two measures longer", [](Brindlecot* v) { hold_current_chord(v, 2, 2); }},
        {"the eraser takes the block of measure 4", [](Brindlecot*) { erase_chord_block_as_the_text_tool(4); }},
        {"the eraser takes the first block",
         [](Brindlecot*) {
             CMeasure* M = mesure_maitre(doc, 2, 1);
             for (short i = 1; i <= M->total(); i++)
                 if (CTextBloc* b = M->get_textbloc_item(i); b && b->color == annotation::Chord) {
                     M->remove(i);
                     delete b;
                     break;
                 }
             ASSERT_NE(text_tool_hooks.chord_block_erased, nullptr) << "wired";
             text_tool_hooks.chord_block_erased(2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (doc) discard_document();
        Brindlecot* v = open_composition();
        ASSERT_NE(v, nullptr);
        CStyleFile* pop = find_style("Pop");
        ASSERT_NE(pop, nullptr);
        ASSERT_EQ(v->drop_style(1, pop, {2}, false), 1);
        const char* written[] = {"F", "D7", "G", "C"};
        for (short m = 2; m <= 5; m++) ASSERT_EQ(v->drop_chord(m, written[m - 2]), 1);
        c.edit(v);
        const std::vector<std::string> played = accompaniment_notes(measure_start(2), measure_start(8));
        std::string block_in_force;
        for (short m = 1; m <= 7; m++) {
            if (!blocks(m, annotation::Chord).empty()) block_in_force = blocks(m, annotation::Chord).back()->text.get();
            EXPECT_EQ(chord_shown(m), block_in_force) << "measure " << m;
        }
        ASSERT_EQ(v->arrange(1, 10000, 10000), 1);
        EXPECT_EQ(accompaniment_notes(measure_start(2), measure_start(8)), played) << "arranged from the blocks";
    }
}

namespace {

// Every note-on of the tracks after the melody's, the drums' included: "track tick pitch".
std::vector<std::string> band_notes()
{
    std::vector<std::string> notes;
    for (short t = 2; t <= doc->tot_piste; t++)
        for (short i = 1; doc->piste[t] && i <= doc->piste[t]->tot; i++) {
            const MidiEvent& e = doc->piste[t]->event[i];
            if ((e.buf[0] & 0xF0) == 0x90 && e.buf[2] != 0)
                notes.push_back(std::to_string(t) + " " + std::to_string(e.time) + " " + std::to_string(e.buf[1]));
        }
    std::sort(notes.begin(), notes.end());
    return notes;
}

// A chord symbol of `name` over measure m at tick `offset` of it, written as the chord-symbol
// tool writes one: the chord into the progression, the symbol into the measure, the shell told.
void write_chord_symbol(short m, short offset, const char* name)
{
    CChord chord;
    std::vector<char> text(name, name + std::strlen(name) + 1);
    ASSERT_EQ(chord.set_chord_name(text.data()), 1) << name;
    doc->sub_doc[1].chprog->set_chord(m, offset, &chord);
    CMeasure* M = mesure_maitre(doc, m, 1);
    CChordUse* use = new CChordUse;
    use->offset = offset;
    use->y = -14;
    use->x = chord_symbol_x(M, offset, 10);
    M->add(use);
    ASSERT_NE(chord_symbol_hooks.chords_changed, nullptr) << "wired";
    chord_symbol_hooks.chords_changed(m);
}

// A key of `sharps` sharps put at the first measure of every staff to the end, the music
// transposed, as the key-signature tool does it and then tells the shell.
void change_key_transposing(short sharps)
{
    CKeySig key;
    key.value = sharps;
    key.clef = get_clef_start(1, 1);
    for (short i = 1; i <= sharps; i++) key.add_accidental((short)(6 * i), tab_clef_diese[key.clef][i], 4);
    const short last = appliquer_armure(key, 1, 1, kKeyToTheEnd, false, true, nullptr);
    ASSERT_NE(chord_symbol_hooks.music_transposed, nullptr) << "wired";
    chord_symbol_hooks.music_transposed(1, last);
}

// The first chord block of each column 1..n, "" for none.
std::vector<std::string> chord_blocks(short n)
{
    return chord_block_names(n);
}

std::vector<std::string> chords_shown(short n)
{
    std::vector<std::string> names;
    for (short m = 1; m <= n; m++) names.push_back(shown_chord_name(chord_shown(m)));
    return names;
}

}  // namespace

// A change of key that transposes the music takes a composition's chord blocks along with the
// chord symbols: the blocks, the measure that has only its block included, name the chords
// transposed; the band plays them, as arranging afresh from the blocks plays, its drums as the
// style has them, not moved with the key.
TEST_F(PlayAlongView, AChangeOfKeyThatTransposesTakesTheChordBlocksAndTheBandAlong)
{
    Brindlecot* v = composition_in_c();
    ASSERT_NE(v, nullptr);
    write_chord_symbol(2, 0, "F");
    write_chord_symbol(3, 0, "G");
    write_chord_symbol(4, 0, "Am");
    ASSERT_EQ(chord_blocks(4), (std::vector<std::string>{"C", "F", "G", "Am"}));
    change_key_transposing(2);
    EXPECT_EQ(chord_blocks(4), (std::vector<std::string>{"D", "G", "A", "B m"}));
    EXPECT_EQ(chords_shown(4), chord_blocks(4));
    const std::vector<std::string> played = band_notes();
    ASSERT_EQ(v->arrange(1, 10000, 10000), 1);
    EXPECT_EQ(band_notes(), played) << "the band, its drums too, plays what the blocks say";
}

// "Transposer..." of the "Édition" menu over measures whose chord blocks a change of key
// transposed: the blocks and the symbols move together, and the band plays what they show.
TEST_F(PlayAlongView, TransposingMeasuresAfterAChangeOfKeyKeepsTheBlocksWithTheSymbols)
{
    static const auto major_third_up = [](Document* d) -> short {
        d->valeur_intervalle = 3;
        d->type_intervalle = 5;
        d->sens_intervalle = 1;
        d->octave_intervalle = 6;  // the dialog's octave count holds 6 more
        return 1;
    };
    Brindlecot* v = composition_in_c();
    ASSERT_NE(v, nullptr);
    write_chord_symbol(2, 0, "F");
    write_chord_symbol(3, 0, "G");
    write_chord_symbol(4, 0, "Am");
    change_key_transposing(2);
    const auto saved = dialogue_transposition;
    dialogue_transposition = major_third_up;
    v->selectionner(1, 4, 1, 1);
    transpose_selection_command(v);
    dialogue_transposition = saved;
    EXPECT_EQ(chords_shown(4), (std::vector<std::string>{"F#", "B", "C#", "D# m"}));
    EXPECT_EQ(chord_blocks(4), chords_shown(4));
    const std::vector<std::string> played = band_notes();
    ASSERT_EQ(v->arrange(1, 10000, 10000), 1);
    EXPECT_EQ(band_notes(), played) << "the band plays what the blocks say";
}

// A chord symbol over beat 3 of measure 2 gets its block at measure 3, where the band starts
// it; moved to beat 1 of measure 2 with the chooser, or erased, it leaves no block behind at
// measure 3 (one would be saved and printed there).
TEST_F(PlayAlongView, AChordSymbolMovedToAnotherBeatOrErasedLeavesNoBlockBehind)
{
    constexpr short kThirdBeat = 960;
    struct Row {
        const char* what;
        std::function<void(CChordUse*)> edit;
        std::vector<std::string> blocks;
    } rows[] = {
        {"moved to beat 1 with the chooser",
         [](CChordUse* use) {
             const ChordServices kept = chord_services;
             chord_services.choose_chord = [](CChordLibrary*, short* offset, CChord*, short, short) -> short {
                 *offset = 0;
                 return 1;
             };
             last_ma = 2;
             EXPECT_EQ(edit_chord_use(use, doc->sub_doc[1].chprog, 0), 1);
             chord_services = kept;
         },
         {"C", "F", "", ""}},
        {"erased",
         [](CChordUse* use) {
             CMeasure* M = mesure_maitre(doc, 2, 1);
             for (short i = 1; i <= M->total(); i++)
                 if (M->get_chorduse_item(i) == use) M->remove(i);
             delete use;
             CChordProgression* prog = doc->sub_doc[1].chprog;
             prog->remove_chord(prog->get_chord_index(2, kThirdBeat, 1));
             chord_symbol_hooks.chords_changed(2);
         },
         {"C", "", "", ""}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        if (doc) discard_document();
        Brindlecot* v = composition_in_c();
        ASSERT_NE(v, nullptr);
        ASSERT_NE(chord_library, nullptr);
        write_chord_symbol(2, kThirdBeat, "F");
        ASSERT_EQ(chord_blocks(4), (std::vector<std::string>{"C", "", "F", ""}));
        CChordUse* use = nullptr;
        CMeasure* M = mesure_maitre(doc, 2, 1);
        for (short i = 1; i <= M->total() && !use; i++) use = M->get_chorduse_item(i);
        ASSERT_NE(use, nullptr);
        r.edit(use);
        EXPECT_EQ(chord_blocks(4), r.blocks);
        const std::vector<std::string> played = band_notes();
        ASSERT_EQ(v->arrange(1, 10000, 10000), 1);
        EXPECT_EQ(band_notes(), played) << "the band plays what the blocks say";
    }
}

// A composition opens scrolled so that its page's outer margin is out of sight, unless a text
// above its first system reaches higher: then that text shows whole.
TEST(CompositionScroll, TheHighestTextAboveTheFirstSystemShows)
{
    const struct {
        const char* what;
        short margin;
        std::vector<int32_t> tops;
        float scale;
        short oy;
    } cases[] = {
        {"nothing written above", 80, {}, 1.0f, 76},
        {"texts lower than the margin", 80, {120, 95}, 1.0f, 76},
        {"a label above the margin", 80, {120, 40}, 1.0f, 36},
        {"the highest of two", 80, {50, 30}, 1.0f, 26},
        {"at another zoom", 80, {40}, 1.5f, 56},
    };
    for (const auto& c : cases) EXPECT_EQ(composition_scroll_top(c.margin, c.tops, c.scale), c.oy) << c.what;
}

// Labels that rose over the chord symbols of a composition's first system bring the view that
// shows its page's top up with them; a view scrolled further down stays where it is.
TEST(CompositionScroll, ALabelRisenAboveTheViewsTopScrollsItUp)
{
    const struct {
        const char* what;
        short oy;
        std::vector<int32_t> tops;
        short scrolled;
    } cases[] = {
        {"at the top, a label risen above it", 76, {40}, 36}, {"at the top, the labels in sight", 76, {120}, 76},
        {"already scrolled up to a label", 36, {40}, 36},     {"a label risen higher still", 36, {20}, 16},
        {"scrolled down the page", 300, {20}, 300},
    };
    for (const auto& c : cases) EXPECT_EQ(scroll_top_for_labels(c.oy, 80, c.tops, 1.0f), c.scrolled) << c.what;
}

// Under the composition assistant the view scrolls to the system of the measure it works on
// when that system is cut by the panel's foot; a system in sight whole leaves it where it is.
TEST(AssistantScroll, TheCurrentSystemIsScrolledToOnlyWhenItIsCut)
{
    const struct {
        const char* what;
        short oy;
        int32_t top, bottom;
        float scale;
        short panel;
        short scrolled;
    } cases[] = {
        {"in sight under the title", 0, 100, 220, 1.0f, 400, 0},
        {"cut by the panel's foot", 0, 100, 220, 1.0f, 125, 96},
        {"below the panel", 0, 500, 620, 1.0f, 125, 496},
        {"above a view scrolled down", 600, 100, 220, 1.0f, 400, 96},
        {"taller than the panel", 0, 100, 400, 1.0f, 125, 96},
        {"at another zoom", 0, 100, 220, 1.5f, 125, 146},
        {"in sight whole at another zoom", 0, 100, 220, 1.5f, 400, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scroll_top_for_system(c.oy, c.top, c.bottom, c.scale, c.panel), c.scrolled) << c.what;
}

// A saved composition with its style label and chord blocks over the first staff opens with
// them on the screen, none cut by the panel's top.
TEST_F(PlayAlongView, ACompositionOpensWithTheLabelsOverItsFirstStaffInSight)
{
    Brindlecot* v = open_composition();
    ASSERT_NE(v, nullptr);
    CStyleFile* pop = find_style("Pop");
    ASSERT_NE(pop, nullptr);
    ASSERT_EQ(v->drop_style(1, pop, {2}, false), 1);
    ASSERT_EQ(v->drop_chord(1, "C"), 1);
    ASSERT_EQ(v->drop_chord(2, "G7"), 1);
    const std::string folder = home / "Mes compositions";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/Labels.bcc";
    ASSERT_EQ(save_to(doc, path), 1);
    discard_document();
    ASSERT_EQ(load_document(path.c_str(), DocumentShown::PlayAlong), 1);
    v = play_along_view();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->composition_document);
    int shown = 0;
    for (short m = 1; m <= 2; m++)
        for (int32_t color : {annotation::StyleLabel, annotation::Chord}) {
            const CMeasure* M = mesure_maitre(doc, m, 1);
            for (const CTextBloc* b : blocks(m, color)) {
                const int top = (int)((M->py + b->y) * v->scaley) - v->oy;
                EXPECT_GE(top, 0) << "measure " << m << ", " << b->text.get();
                shown++;
            }
        }
    EXPECT_EQ(shown, 3) << "the style label and the two chords";
}

namespace {

// A box on the page, in score units.
struct LabelBox {
    int32_t left, top, right, bottom;
    bool meets(const LabelBox& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

std::string describe(const LabelBox& b)
{
    return std::to_string(b.left) + "," + std::to_string(b.top) + "-" + std::to_string(b.right) + "," +
        std::to_string(b.bottom);
}

// What label b of measure m shows, as it is drawn: each line of its text at its font's size, the
// first baseline a size under its top, the lines its spacing apart, with the letters' descent.
LabelBox label_box(CMeasure* m, CTextBloc* b, CUserPanel* panel)
{
    panel->set_font(&b->font, 1.0f);
    const short size = b->font.get_size();
    std::string text = b->text.get() ? b->text.get() : "", line;
    int32_t widest = 0, lines = 0;
    text += '\n';
    for (char c : text) {
        if (c == '\r') continue;
        if (c != '\n') {
            line += c;
            continue;
        }
        widest = std::max<int32_t>(widest, panel->string_width(line.c_str()));
        lines++;
        line.clear();
    }
    const int32_t left = m->x + b->x, top = m->py + b->y;
    return {left, top, left + widest, top + size + (lines - 1) * size * b->interligne / 100 + size / 5};
}

// The chord symbol c of measure m at column `column`, as it is drawn with the chord in force there.
bool symbol_box(CMeasure* m, CChordUse* c, short column, LabelBox* box)
{
    CChordProgression* prog = doc->sub_doc[doc->cur_sub_doc].chprog;
    CChord* chord = prog ? prog->get_chord(prog->get_chord_index(column, c->offset, 0)) : nullptr;
    Vect_dessin* d = chord && chord_library ? chord_library->create_chord_symbol(chord) : nullptr;
    if (!d) return false;
    const int32_t left = m->x + c->x - d->ox, top = m->py + c->y - d->oy;
    *box = {left, top, left + d->x2 - d->x1, top + d->y2 - d->y1};
    delete_vect_dessin(d);
    return true;
}

// The music of a system's last staff: each measure's lines and the heads of its notes.
std::vector<LabelBox> lowest_staff_boxes(short system)
{
    std::vector<LabelBox> boxes;
    const std::vector<StaffLineMeasures> lines = system_staff_lines(doc, system);
    if (lines.empty()) return boxes;
    for (const CMeasure* shown : lines.back().measures) {
        CMeasure* m = const_cast<CMeasure*>(shown);  // read only: the lookups are not const
        boxes.push_back({m->x, m->py, m->x + m->width, m->py + 25});
        for (short i = 1; i <= m->total(); i++)
            if (CNote* n = m->get_note_item(i))
                boxes.push_back({m->x + n->x - 4, m->py + n->y - 4, m->x + n->x + 5, m->py + n->y + 4});
    }
    return boxes;
}

// Every meeting on the laid-out pages of a chord block or style label over a staff with a chord
// symbol of its system, with another label, or with the music of the system above it on the page;
// `seen` counts the labels.
std::vector<std::string> label_meetings(int* seen)
{
    std::vector<std::string> found;
    CUserPanel panel(nullptr);
    short column = 1;
    for (short p = 1; p <= doc->tot_pag; p++) {
        for (short k = 1; k <= doc->pag[p]->tot_sys; k++) {
            const short s = doc->pag[p]->sys[k];
            const std::vector<StaffLineMeasures> lines = system_staff_lines(doc, s);
            if (lines.empty()) continue;
            std::vector<std::pair<std::string, LabelBox>> labels, symbols;
            const std::vector<const CMeasure*>& first = lines.front().measures;
            for (size_t t = 0; t < first.size(); t++) {
                CMeasure* m = const_cast<CMeasure*>(first[t]);  // read only
                for (short i = 1; i <= m->total(); i++) {
                    if (CTextBloc* b = m->get_textbloc_item(i); b &&
                        (b->color == annotation::Chord || b->color == annotation::StyleLabel) && b->text.get() &&
                        b->text.get()[0])
                        labels.push_back({b->text.get(), label_box(m, b, &panel)});
                    LabelBox box;
                    if (CChordUse* c = m->get_chorduse_item(i); c && symbol_box(m, c, (short)(column + t), &box))
                        symbols.push_back({"a chord symbol", box});
                }
            }
            std::vector<std::pair<std::string, LabelBox>> above;
            if (k > 1)
                for (const LabelBox& b : lowest_staff_boxes(doc->pag[p]->sys[k - 1]))
                    above.push_back({"the system above", b});
            *seen += (int)labels.size();
            for (size_t i = 0; i < labels.size(); i++) {
                const auto& [text, box] = labels[i];
                for (size_t j = i + 1; j < labels.size(); j++)
                    if (box.meets(labels[j].second))
                        found.push_back("\"" + text + "\" meets \"" + labels[j].first + "\"");
                for (const auto* others : {&symbols, &above})
                    for (const auto& [what, o] : *others)
                        if (box.meets(o))
                            found.push_back("page " + std::to_string(p) + ", system " + std::to_string(k) + ": \"" +
                                            text + "\" at " + describe(box) + " meets " + what + " at " + describe(o));
            }
            column = (short)(column + first.size());
        }
    }
    return found;
}

}  // namespace

// The labels the program writes over a composition's first staff, the chord blocks and the style
// labels, after the user's chord symbols were put over the first beats: once written, whatever
// writes them, each stands clear of the chord symbols under it, of the other labels and of the
// system above it on the page, and those over the first system show under the panel's top. The
// pages are laid out again where labels are written.
TEST_F(PlayAlongView, WrittenLabelsStandClearOfTheChordSymbolsAndTheSystemAbove)
{
    struct Case {
        const char* what;
        std::function<void(Brindlecot*)> write;
    } cases[] = {
        {"the assistant writes a style and a chord on measures of two systems",
         [](Brindlecot* v) {
             CStyleFile* pop = find_style("Pop");
             ASSERT_NE(pop, nullptr);
             for (short m : {1, 5}) ASSERT_EQ(v->drop_style(m, pop, {2}, false), 1);
             const char* chords[] = {"F", "D7", "G", "C", "Am7", "Dm7", "G7", "C"};
             for (short m = 1; m <= 8; m++) ASSERT_EQ(v->drop_chord(m, chords[m - 1]), 1);
         }},
        {"the chord of measure 5 held over the next two",
         [](Brindlecot* v) {
             CStyleFile* pop = find_style("Pop");
             ASSERT_NE(pop, nullptr);
             ASSERT_EQ(v->drop_style(5, pop, {2}, false), 1);
             for (short m = 5; m <= 8; m++) ASSERT_EQ(v->drop_chord(m, "C"), 1);
             hold_current_chord(v, 5, 2);
         }},
        {"the chord symbols edited under the blocks",
         [](Brindlecot* v) {
             CStyleFile* pop = find_style("Pop");
             ASSERT_NE(pop, nullptr);
             ASSERT_EQ(v->drop_style(5, pop, {2}, false), 1);
             for (short m = 5; m <= 8; m++) ASSERT_EQ(v->drop_chord(m, "C"), 1);
             CChord chord;
             char name[] = "Bb7";
             ASSERT_EQ(chord.set_chord_name(name), 1);
             doc->sub_doc[1].chprog->set_chord(6, 0, &chord);
             ASSERT_NE(chord_symbol_hooks.chords_changed, nullptr) << "wired";
             chord_symbol_hooks.chords_changed(6);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (doc) discard_document();
        Brindlecot* v = open_composition();
        ASSERT_NE(v, nullptr);
        ASSERT_NE(chord_library, nullptr);
        ASSERT_TRUE(doc->mise_en_page_ok && doc->tot_pag >= 1) << "the composition shows its pages";
        ASSERT_GE(doc->pag[1]->tot_sys, 2) << "two systems on the first page";
        // The user's chord symbols over the first beat of measures 1 to 8, where the tool puts them.
        CChordProgression* prog = doc->sub_doc[1].chprog;
        ASSERT_NE(prog, nullptr);
        const char* users[] = {"F", "D7", "G", "C", "Am", "D7", "G7", "C"};
        for (short m = 1; m <= 8; m++) {
            CMeasure* M = mesure_maitre(doc, m, 1);
            ASSERT_NE(M, nullptr);
            CChord chord;
            std::vector<char> name(users[m - 1], users[m - 1] + std::strlen(users[m - 1]) + 1);
            ASSERT_EQ(chord.set_chord_name(name.data()), 1);
            prog->set_chord(m, 0, &chord);
            CChordUse* use = new CChordUse;
            use->offset = 0;
            use->y = -14;
            use->x = chord_symbol_x(M, 0, 10);
            M->add(use);
        }
        c.write(v);
        int seen = 0;
        for (const std::string& m : label_meetings(&seen)) ADD_FAILURE() << m;
        EXPECT_GE(seen, 3) << "the chord blocks and a style label";
        // Over the first system, which the view shows from the page's top, none is cut by the panel's top.
        for (short m = 1; m <= 4; m++)
            for (int32_t color : {annotation::StyleLabel, annotation::Chord})
                for (const CTextBloc* b : blocks(m, color)) {
                    const CMeasure* M = mesure_maitre(doc, m, 1);
                    EXPECT_GE((int)((M->py + b->y) * v->scaley) - v->oy, 0) << "measure " << m << ", " << b->text.get();
                }
    }
}

// A symbol written over a measure of the play-along view (the symbol tools call the hook): the
// chord's label rises over a tempo mark put under it, where it stood on the mark; a dynamic under
// the staff leaves it where it was.
TEST_F(PlayAlongView, AChordLabelRisesOverATempoMarkWrittenUnderIt)
{
    constexpr short kPiano = 2102;  // "p", under the staff
    const struct Case {
        const char* what;
        short symbol, y;
        bool rises;
    } cases[] = {{"a metronome mark over the staff", tool::TempoQuarter, -12, true},
                 {"a dynamic under the staff", kPiano, 36, false}};
    ASSERT_NE(editeur_hooks.symbol_written, nullptr) << "wired";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (doc) discard_document();
        Brindlecot* v = arranged_composition({1}, 2, {"D7"});
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(blocks(2, annotation::Chord).size(), 1u);
        const short before = blocks(2, annotation::Chord)[0]->y;
        CMeasure* M = mesure_maitre(doc, 2, 1);
        CSymbol* s = new CSymbol;
        s->tool_id = c.symbol;
        s->set_local_param(1, 12);
        s->set_local_param(2, c.y);
        M->add(s);
        editeur_hooks.symbol_written(v, 2);
        const short after = blocks(2, annotation::Chord)[0]->y;
        if (c.rises)
            EXPECT_LT(after, before) << "the label rose";
        else
            EXPECT_EQ(after, before);
    }
}

// A symbol written over a measure of the play-along view under a chord symbol of that measure
// (as the chord tool writes them): over a metronome mark, pressed away from the notes with its
// note value under the symbol, the symbol rises until it stands over the top of the note's stem;
// a dynamic under the staff leaves it where it was.
TEST_F(PlayAlongView, AChordSymbolRisesOverAMetronomeMarkWrittenUnderIt)
{
    constexpr short kPiano = 2102;  // "p", under the staff
    constexpr short kColumn = 2, kMarkX = 30, kMarkY = -12;
    // The top of the mark's note value: its head a unit under the mark's origin (2 + kMarkY from
    // the staff's top), its stem up 21 units from there.
    constexpr int32_t kStemTop = 2 + kMarkY + 1 - 21;
    const struct Case {
        const char* what;
        short symbol, y;
        bool rises;
    } cases[] = {{"a metronome mark over the staff", tool::TempoQuarter, kMarkY, true},
                 {"a dynamic under the staff", kPiano, 36, false}};
    ASSERT_NE(editeur_hooks.symbol_written, nullptr) << "wired";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (doc) discard_document();
        Brindlecot* v = open_composition();
        ASSERT_NE(v, nullptr);
        ASSERT_NE(chord_library, nullptr);
        CMeasure* M = mesure_maitre(doc, kColumn, 1);
        ASSERT_NE(M, nullptr);
        CChord g;
        char name[] = "G";
        g.set_chord_name(name);
        doc->sub_doc[doc->cur_sub_doc].chprog->set_chord(kColumn, 0, &g);
        CChordUse* u = new CChordUse;
        u->x = 20;
        u->y = -6;
        M->add(u);
        CSymbol* s = new CSymbol;
        s->tool_id = c.symbol;
        s->set_local_param(1, kMarkX);
        s->set_local_param(2, c.y);
        M->add(s);
        editeur_hooks.symbol_written(v, kColumn);
        LabelBox drawn{};
        ASSERT_TRUE(symbol_box(M, u, kColumn, &drawn));
        if (c.rises) {
            EXPECT_LE(drawn.bottom - M->py, kStemTop) << "the symbol at " << describe(drawn);
        } else {
            EXPECT_EQ(u->y, -6);
        }
    }
}

namespace {

// Styles written on the first measure of each of the first three systems, a chord on every
// measure: on every system the style label stands at one height over its first staff, and on
// those under another system of the page it stands nearer its own staff's top line than the
// lowest ink of the system above. The page as the view draws it is written for a person to see.
TEST_F(PlayAlongView, AStyleLabelStandsNearerItsOwnSystemThanTheSystemAbove)
{
    Brindlecot* v = open_composition();
    ASSERT_NE(v, nullptr);
    CStyleFile* pop = find_style("Pop");
    ASSERT_NE(pop, nullptr);
    ASSERT_TRUE(doc->mise_en_page_ok && doc->tot_pag >= 1);
    ASSERT_GE(doc->pag[1]->tot_sys, 3) << "three systems on the first page";
    short column = 1;
    std::vector<short> firsts;
    for (short k = 1; k <= 3; k++) {
        firsts.push_back(column);
        column = (short)(column + system_staff_lines(doc, doc->pag[1]->sys[k]).front().measures.size());
    }
    for (short m : firsts) ASSERT_EQ(v->drop_style(m, pop, {2}, false), 1);
    for (short m = 1; m < column; m++) ASSERT_EQ(v->drop_chord(m, "C"), 1);
    CUserPanel panel(nullptr);
    int checked = 0;
    std::set<int32_t> heights;
    for (short k = 1; k <= doc->pag[1]->tot_sys; k++) {
        const std::vector<StaffLineMeasures> lines = system_staff_lines(doc, doc->pag[1]->sys[k]);
        CMeasure* first = const_cast<CMeasure*>(lines.front().measures.front());  // read only
        for (short i = 1; i <= first->total(); i++) {
            CTextBloc* b = first->get_textbloc_item(i);
            if (!b || b->color != annotation::StyleLabel) continue;
            const LabelBox label = label_box(first, b, &panel);
            heights.insert(label.top - first->py);
            if (k == 1) continue;
            int32_t above = INT32_MIN;
            for (const LabelBox& o : lowest_staff_boxes(doc->pag[1]->sys[k - 1])) above = std::max(above, o.bottom);
            const int32_t own_top_line = first->py + 2;
            EXPECT_GT(label.top - above, own_top_line - label.bottom)
                << "system " << k << ": the label at " << describe(label) << ", the system above down to " << above
                << ", its own top line at " << own_top_line;
            checked++;
        }
    }
    EXPECT_EQ(checked, 2) << "the labels of the second and third systems";
    EXPECT_EQ(heights.size(), 1u) << "the labels stand at one height over their staves";
    ASSERT_NE(v->up, nullptr);
    Event paint;
    paint.type = EvPaint;
    v->up->event_handler(v->up, &paint);
    v->up->get_dc()->write_png(std::string(test_output_dir()) + "/composition_style_labels_of_three_systems.png");
}

// A composition made on a screen of the given size, saved among the user's compositions and
// opened again, as the menus do it.
class CompositionReopened : public ShellFixture, public ::testing::WithParamInterface<platform::Point> {
protected:
    CompositionReopened() { screen = GetParam(); }
};

// Opened again in the same window, a composition shows as it did when it was saved: on a screen
// where the page is narrower than half the window its left margin and the start of its staves
// stay in sight; where the page is wider its outer margins are scrolled away, both times.
TEST_P(CompositionReopened, ItShowsAsItDidWhenItWasSaved)
{
    menu_handler(111);  // Nouvelle composition libre
    close_assistant();
    Brindlecot* v = play_along_view();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->composition_document);
    const short fresh_x = v->ox, fresh_y = v->oy;
    const Sub_document& s = doc->sub_doc[v->sub_id];
    const bool page_fits = s.mx * v->scalex + 10 - v->up->get_width() / 2 < -10;
    EXPECT_EQ(fresh_x, page_fits ? -10 : (short)(s.me_g * v->scalex - 4)) << "the new composition";
    const std::string folder = home / "Mes compositions";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/Essai.bcc";
    ASSERT_EQ(save_to(doc, path), 1);
    discard_document();
    ASSERT_EQ(load_document(path.c_str(), DocumentShown::PlayAlong), 1);
    v = play_along_view();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->ox, fresh_x);
    EXPECT_EQ(v->oy, fresh_y);
    EXPECT_EQ(v->pox, fresh_x) << "the page view's own origin";
    EXPECT_EQ(v->poy, fresh_y);
    // The view's scroll bars agree with what it shows, so fitting them to the window again
    // leaves it in place.
    v->adjust_scroll();
    EXPECT_EQ(v->ox, fresh_x);
    EXPECT_EQ(v->oy, fresh_y);
    Event paint;
    paint.type = EvPaint;
    v->up->event_handler(v->up, &paint);
    v->up->get_dc()->write_png(std::string(test_output_dir()) + "/composition_reopened_" +
                               std::to_string(GetParam().x) + ".png");
}

INSTANTIATE_TEST_SUITE_P(Screens, CompositionReopened,
                         ::testing::Values(platform::Point{1024, 768}, platform::Point{1280, 1024}),
                         [](const ::testing::TestParamInfo<platform::Point>& p) {
                             return std::to_string(p.param.x) + "x" + std::to_string(p.param.y);
                         });

}  // namespace

namespace {

// The topmost row of dark ink from row `from` down in columns [left, right) of a picture, -1
// when none is dark.
int top_ink_row(platform::Surface* s, int from, int left, int right)
{
    for (int y = std::max(from, 0); y < s->height(); y++)
        for (int x = std::max(left, 0); x < std::min(right, s->width()); x++) {
            const uint32_t p = (uint32_t)s->pixel(x, y);
            if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 128) return y;
        }
    return -1;
}

}  // namespace

// A high note opening a composition, with a mark over it as its tools put one (a fermata, an
// accent, a trill, a dynamic, a tie rising to the next note): the composition opens scrolled so
// that the mark shows whole, clear of the panel's top, as the texts over its first system do.
TEST_F(PlayAlongView, AMarkOverAHighFirstNoteShowsWholeUnderThePanelsTop)
{
    constexpr short kFermata = 2205, kAccent = 2203, kTrill = 2206, kForte = 2105, kTie = -1, kNone = 0;
    const struct Case {
        const char* what;
        short y;  // the notes' height (2 the top line, 3 a step)
        short mark;
    } cases[] = {
        {"notes on the staff", 8, kNone},
        {"a fermata over a note of three ledger lines", -16, kFermata},
        {"an accent over a note of three ledger lines", -16, kAccent},
        {"a trill over a note of three ledger lines", -16, kTrill},
        {"a forte over a note of three ledger lines", -16, kForte},
        {"a tie over notes of four ledger lines", -22, kTie},
        {"a fermata over a note of five ledger lines", -28, kFermata},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Brindlecot* v = open_composition();
        ASSERT_NE(v, nullptr);
        CMeasure* m = mesure_maitre(doc, 1, 1);
        for (short i = m->total(); i >= 1; i--)
            if (CDataObject* o = m->get_item(i); object_as<CRest>(o) || object_as<CNote>(o)) {
                m->remove(i);
                delete o;
            }
        std::vector<CNote*> notes;
        for (short k = 0; k < 2; k++) {
            CNote* n = new CNote;
            n->y = c.y;
            n->rythm = 2;
            n->length = 960;
            n->start = (short)(960 * k);
            n->voice = 1;
            n->dir = 1;
            n->x = (short)(m->front + 10 + 40 * k);
            n->adjust();
            n->ajuster_hampe();
            m->add(n);
            notes.push_back(n);
        }
        if (c.mark == kTie) {
            notes[0]->flags |= 0x01;
        } else if (c.mark != kNone) {
            notes[0]->sid = 1;
            CSymbol* s = new CSymbol;
            s->tool_id = c.mark;
            s->note_id = 1;
            s->set_local_param(1, notes[0]->x);
            s->set_local_param(2, notes[0]->y);
            m->add(s);
        }
        v->justifier_et_dessiner(1, 1);
        v->auto_zoom_position();
        const short oy = v->oy;
        // The panel painted from higher up, where what it cuts off shows too: the first
        // measure's ink under the page's top edge, against the panel's top at its origin.
        constexpr short kHigher = 200;
        ASSERT_NE(v->up, nullptr);
        Event paint;
        paint.type = EvPaint;
        v->oy = v->poy = (short)(oy - kHigher);
        v->up->event_handler(v->up, &paint);
        platform::Surface* shown = v->up->get_dc();
        const int page_top = kHigher - oy;  // the row of the page's top edge
        const int left = (int)(m->x * v->scalex) - v->ox, right = (int)((m->x + m->width) * v->scalex) - v->ox;
        const int ink = top_ink_row(shown, page_top + 1, left + m->front, right);
        shown->draw_line(0, kHigher, shown->width(), kHigher);  // where the panel's top stands
        std::string name = c.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        shown->write_png(std::string(test_output_dir()) + "/composition_mark_" + name + ".png");
        v->oy = v->poy = oy;
        ASSERT_GE(ink, 0) << "the first measure draws its notes";
        EXPECT_GE(ink - kHigher, 2) << "the top of the first measure's ink, in the panel";
        discard_document();
    }
}

// A chord dropped on the first measure of a library piece arranges its band again: the band
// stays on the staves it played on, and no style track goes to a staff that plays its own
// notation (a left hand, whose track the view fills from its notes and never replays).
TEST_F(PlayAlongView, AChordDroppedOnALibraryPieceKeepsTheBandOffTheNotationStaves)
{
    const std::string folder = std::string(std::getenv("BRINDLECOT_DATA")) + "/Biblioth\xE8que d'origine";
    int notation_staves = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(std::getenv("BRINDLECOT_DATA")) +
                                                                 "/Biblioth\xC3\xA8que d'origine")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ASSERT_EQ(load_document((folder + "/" + platform::utf8_to_cp1252(name)).c_str(), DocumentShown::PlayAlong), 1);
        Brindlecot* v = play_along_view();
        ASSERT_NE(v, nullptr);
        std::map<short, int> before;
        std::set<short> band_before, band_after;
        for (short s = 1; s <= doc->tot_ins; s++) {
            before[s] = track_note_ons(s);
            if (!(doc->ins[s].in_roll & 1) && before[s]) band_before.insert(s);
        }
        ASSERT_EQ(v->drop_chord(1, "F"), 1);
        for (short s = 1; s <= doc->tot_ins; s++) {
            if (doc->ins[s].in_roll & 1) {
                notation_staves++;
                // The arrangement clears the span it writes again; the view fills the track
                // from the notation when it plays. Nothing of the band's is added.
                EXPECT_LE(track_note_ons(s), before[s]) << "notation staff " << s;
                EXPECT_STREQ(doc->ins[s].nom, "") << "notation staff " << s;
            } else if (track_note_ons(s)) {
                band_after.insert(s);
            }
        }
        EXPECT_EQ(band_after, band_before);
        doc->modif = 0;  // the next piece opens without asking to save this one
        modification = 0;
    }
    EXPECT_GE(notation_staves, 13);
}
