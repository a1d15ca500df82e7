// The assistant's measure commands on a composition's chord blocks: a chord held longer moves
// the later chords on (the progression with them), and a transposition rewrites the chord
// blocks of its measures by the interval chosen; the hold command runs through its dialog.
#include "ShellFixture.h"

#include "app/AssistantCommands.h"
#include "app/AssistantMeasureCommands.h"
#include "app/DocumentLifeCycle.h"
#include "app/MenuCommands.h"
#include "app/OpenDocument.h"
#include "midi/ScoreEditCommands.h"
#include "app/StyleArrangement.h"
#include "app/ViewBrindlecot.h"
#include "chords/CComposer.h"
#include "framework/CDialog.h"
#include "framework/CButton.h"
#include "framework/CTextedit.h"
#include "framework/CString.h"
#include "framework/HeadlessInput.h"
#include "framework/WindowLookup.h"
#include "midi/BlockCommands.h"
#include "layout/DrawingServices.h"
#include "layout/UtilitairesPartition.h"
#include "score/CChordProgression.h"
#include "score/CKeySig.h"
#include "score/CMeasure.h"
#include "score/CTextBloc.h"
#include "support/DialogSteps.h"
#include "support/MajorSecondUp.h"

#include <string>
#include <vector>

namespace {

class AssistantMeasureCommands : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(open_composition());
    }
    // The composition model with chords in columns 1, 2, 3, 5 and 6, in the play-along view.
    void open_composition()
    {
        if (doc) discard_document();
        ASSERT_EQ(load_document((program + "/misc/Compo-1024x768.bcc").c_str(), DocumentShown::PlayAlong), 1);
        v = play_along_view();
        ASSERT_NE(v, nullptr);
        // Chords in columns 1, 2, 3, 5 and 6.
        for (const auto& [m, name] :
             std::vector<std::pair<short, const char*>>{{1, "C"}, {2, "F"}, {3, "G"}, {5, "Am"}, {6, "Dm"}})
            ASSERT_EQ(v->drop_chord(m, name), 1) << name;
        last = 0;
        while (mesure_maitre(doc, (short)(last + 1), 1)) last++;
        ASSERT_GE(last, 8);
    }
    // The chord block of each column 1..8 ("" for none).
    static std::vector<std::string> chords()
    {
        std::vector<std::string> out;
        for (short m = 1; m <= 8; m++) {
            std::string name;
            CMeasure* M = mesure_maitre(doc, m, 1);
            for (short i = 1; M && i <= M->total(); i++)
                if (CTextBloc* b = M->get_textbloc_item(i))
                    if (b->color == annotation::Chord && name.empty()) name = b->text.get();
            out.push_back(name);
        }
        return out;
    }
    // The chord that the progression holds at the start of each column 1..8.
    static std::vector<std::string> progression()
    {
        std::vector<std::string> out;
        CChordProgression* prog = doc->sub_doc[1].chprog;
        for (short m = 1; m <= 8; m++) {
            const short i = prog ? prog->get_chord_index(m, 0, 1) : 0;
            out.push_back(i > 0 ? prog->get_chord(i)->chord_name.get() : "");
        }
        return out;
    }
    Brindlecot* v = nullptr;
    short last = 0;
};

TEST_F(AssistantMeasureCommands, HoldingAChordMovesTheLaterChordsOn)
{
    ASSERT_EQ(chords(), (std::vector<std::string>{"C", "F", "G", "", "Am", "Dm", "", ""}));
    hold_current_chord(v, 2, 2);
    const std::vector<std::string> expected = {"C", "F", "", "", "G", "", "Am", "Dm"};
    EXPECT_EQ(chords(), expected);
    EXPECT_EQ(progression(), expected) << "the progression follows the blocks";
    hold_current_chord(v, 7, 0);
    EXPECT_EQ(chords(), expected) << "nothing held";
}

TEST_F(AssistantMeasureCommands, TransposingRewritesTheChordBlocksOfTheSpan)
{
    struct Row {
        short value, type, direction, octaves;
        short first, last;
        std::vector<std::string> expected;  // after this row and those before it
    };
    for (const Row& r : {Row{2, 4, 1, 0, 1, 3, {"D", "G", "A", "", "Am", "Dm", "", ""}},  // a major second up
                         Row{3, 3, 2, 0, 5, 6, {"D", "G", "A", "", "F# m", "B m", "", ""}},  // a minor third down
                         Row{8, 5, 1, 1, 1, 8, {"D", "G", "A", "", "F# m", "B m", "", ""}},  // two octaves
                         Row{2, 4, 2, 0, 2, 2, {"D", "F", "A", "", "F# m", "B m", "", ""}}}) {  // one measure down
        doc->valeur_intervalle = r.value;
        doc->type_intervalle = r.type;
        doc->sens_intervalle = r.direction;
        doc->octave_intervalle = r.octaves;
        transpose_chord_blocks(v, r.first, r.last);
        EXPECT_EQ(chords(), r.expected) << r.value << "/" << r.type << " " << r.first << ".." << r.last;
    }
}

// By degrees (« Par degrés (altérations gardées) ») the chord blocks move along the key in force
// over their columns, as the notes do: in C major a third up turns A m into C m and D m into
// F m (not C# m and F# m); with one sharp added, a second down turns C m into B m (the key's
// B) and F m, whose F is natural against the key, into E m (not Bb m and Eb m).
TEST_F(AssistantMeasureCommands, TransposingByDegreesMovesTheChordBlocksAlongTheKey)
{
    struct Row {
        short sharps;  // a key of that many sharps put at the start first
        short value, direction;
        std::vector<std::string> expected;  // after this row and those before it
    };
    for (const Row& r : {Row{0, 3, 1, {"E", "A", "B", "", "C m", "F m", "", ""}},
                         Row{1, 2, 2, {"D", "G", "A", "", "B m", "E m", "", ""}}}) {
        if (r.sharps) {
            CKeySig* k = new CKeySig;
            k->value = r.sharps;
            k->clef = get_clef_start(1, 1);
            for (short i = 1; i <= r.sharps; i++) k->add_accidental((short)(6 * i), tab_clef_diese[k->clef][i], 4);
            mesure_maitre(doc, 1, 1)->add(k);
        }
        doc->valeur_intervalle = r.value;
        doc->type_intervalle = 1;
        doc->sens_intervalle = r.direction;
        doc->octave_intervalle = 0;
        transpose_chord_blocks(v, 1, 6);
        EXPECT_EQ(chords(), r.expected) << r.sharps << " sharps, " << r.value << (r.direction == 2 ? " down" : " up");
    }
}

// The "Édition" menu's "Transposer..." on measures of the first staff takes their chord blocks
// along (the accompaniment is arranged on them), as the assistant's transposition does; measures
// of another staff, or a cancelled dialog, leave the chords as they were.
TEST_F(AssistantMeasureCommands, TheEditMenusTranspositionTakesTheChordBlocksOfTheFirstStaffAlong)
{
    struct Row {
        const char* what;
        short first, last, staff;  // the selection; staff 0: nothing selected (the whole score)
        short answer;  // the dialog: 1 OK (a major second up), 0 cancelled
        std::vector<std::string> expected;
    };
    static short answer = 0;
    const auto stand_in = [](Document* d) -> short {
        type_major_second_up(d);
        return answer;
    };
    const auto saved = dialogue_transposition;
    dialogue_transposition = stand_in;
    const std::vector<std::string> before = {"C", "F", "G", "", "Am", "Dm", "", ""};
    ASSERT_EQ(chords(), before);
    // Each row after those before it.
    for (const Row& r :
         {Row{"the dialog cancelled", 1, 3, 1, 0, before}, Row{"columns 1-3 of the second staff", 1, 3, 2, 1, before},
          Row{"columns 1-3 of the first staff", 1, 3, 1, 1, {"D", "G", "A", "", "Am", "Dm", "", ""}},
          Row{"nothing selected", 0, 0, 0, 1, {"E", "A", "B", "", "B m", "E m", "", ""}}}) {
        answer = r.answer;
        v->selectionner(r.first, r.last, r.staff, r.staff);
        transpose_selection_command(v);
        EXPECT_EQ(chords(), r.expected) << r.what;
    }
    dialogue_transposition = saved;
}

// Command 752 through its dialog: 2 typed in its field and OK.
TEST_F(AssistantMeasureCommands, TheHoldCommandAsksHowManyMeasures)
{
    assistant_command(false);
    ASSERT_TRUE(compo_active);
    ASSERT_NE(composer, nullptr);
    composer->set_cur_mes(2);
    // The hold dialog: the one window with its number field.
    auto dialog = [&]() -> CDialog* {
        for (platform::WindowId w : wm->top_level_windows())
            if (CDialog* d = dynamic_cast<CDialog*>(get_cpan_from_handle(w)))
                if (d != composer && d->te(hold_dialog::Measures)) return d;
        return nullptr;
    };
    DialogSteps steps;
    steps.start(*wm,
                {[&] {
                     CTextedit* t = dialog()->te(hold_dialog::Measures);
                     CString s;
                     t->get_text(&s);
                     EXPECT_STREQ(s.get(), "1") << "the field starts at one measure";
                     t->set_text("2");
                 },
                 [&] {
                     CPanel* ok = dialog()->find_child(hold_dialog::Ok);
                     ASSERT_NE(ok, nullptr);
                     inject_click(*wm, wm->client_to_screen(ok->hwnd, {10, 10}));
                 }},
                [&] { return dialog() != nullptr; });
    EXPECT_EQ(assistant_measure_command(v, measure_command::HoldChord), 1);
    steps.stop();
    EXPECT_TRUE(steps.all_ran());
    EXPECT_EQ(chords(), (std::vector<std::string>{"C", "F", "", "", "G", "", "Am", "Dm"}));
    close_assistant();
}

// "Ajouter ou effacer des mesures..." in the play-along view, on a composition whose band is not
// arranged from styles: once the view plays again each measure is touched as the column it now
// stands in, from that column's time. The play data stayed those of the measures before: the
// measure added could not be touched, and those after it played as the columns they had been.
TEST_F(AssistantMeasureCommands, MeasuresAddedOrErasedAreTouchedAsTheColumnsTheyNowStandIn)
{
    ASSERT_NE(app_hooks.periodic_task, nullptr);
    constexpr short kMeasuresDialogOk = 18, kAddRadio = 1, kEraseRadio = 2;
    // The measures dialog: the one window with its add and erase buttons.
    auto dialog = [&]() -> CDialog* {
        for (platform::WindowId w : wm->top_level_windows())
            if (CDialog* d = dynamic_cast<CDialog*>(get_cpan_from_handle(w)))
                if (d->radio(kAddRadio) && d->radio(kEraseRadio)) return d;
        return nullptr;
    };
    const struct {
        const char* what;
        short radio;
        short change;
    } rows[] = {{"a measure added", kAddRadio, 1}, {"a measure erased", kEraseRadio, -1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        app_hooks.periodic_task();  // the play data of the score as it stands
        ASSERT_EQ(to_be_transfered, 0);
        const short before = nombre_colonnes();
        DialogSteps steps;
        steps.start(*wm,
                    {[&] {
                         for (short radio : {kAddRadio, kEraseRadio})
                             dialog()->radio(radio)->set_value(radio == r.radio ? 1 : 0);
                     },
                     [&] {
                         CPanel* ok = dialog()->find_child(kMeasuresDialogOk);
                         ASSERT_NE(ok, nullptr);
                         inject_click(*wm, wm->client_to_screen(ok->hwnd, {10, 10}));
                     }},
                    [&] { return dialog() != nullptr; });
        menu_handler(CMD_AJOUTER_EFFACER);
        steps.stop();
        EXPECT_TRUE(steps.all_ran());
        ASSERT_EQ(nombre_colonnes(), before + r.change);
        app_hooks.periodic_task();
        int32_t start = 0;
        for (short c = 1; c <= nombre_colonnes(); c++) {
            const CMeasure* m = mesure_maitre(doc, c, 1);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->ma, c) << "column " << c;
            EXPECT_EQ(m->start_time, start) << "column " << c;
            start += m->length;
        }
    }
}

// "Ajouter ou effacer des mesures..." under the assistant: its current measure, framed in the
// view, stays the measure it framed, wherever the columns added or erased put it, and
// "Écrire dans la mesure" writes into that measure; when that measure went, the measure now at
// its place is current, its chord the grid's. The frame followed the measure while the writing
// went by its old number, into another measure.
TEST_F(AssistantMeasureCommands, TheAssistantsMeasureStaysTheMeasureFramedWhenMeasuresAreAddedOrErased)
{
    constexpr short kMeasuresDialogOk = 18, kAddRadio = 1, kEraseRadio = 2, kCountField = 4;
    auto dialog = [&]() -> CDialog* {
        for (platform::WindowId w : wm->top_level_windows())
            if (CDialog* d = dynamic_cast<CDialog*>(get_cpan_from_handle(w)))
                if (d->radio(kAddRadio) && d->radio(kEraseRadio)) return d;
        return nullptr;
    };
    const struct {
        const char* what;
        short radio, count, next_to;  // the dialog's operation and count, the measure it works at
        short current;  // the assistant's measure afterwards
        std::vector<std::string> chords;  // columns 1..8 once "Écrire dans la mesure" wrote
    } rows[] = {
        {"two measures added after the first", kAddRadio, 2, 1, 7, {"C", "", "", "F", "G", "", "Am", "Dm"}},
        {"the first two measures erased", kEraseRadio, 2, 1, 3, {"G", "", "Am", "Dm", "", "", "", ""}},
        {"the measure framed erased", kEraseRadio, 1, 5, 5, {"C", "F", "G", "", "Dm", "", "", ""}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_NO_FATAL_FAILURE(open_composition());
        assistant_command(false);
        ASSERT_TRUE(compo_active);
        ASSERT_NE(composer, nullptr);
        composer->set_cur_mes(5);  // the measure of "Am"
        // The dialog works at the step cursor's measure.
        doc->curseur = 1;
        doc->curseur_ma = r.next_to;
        doc->curseur_pa = 1;
        DialogSteps steps;
        steps.start(*wm,
                    {[&] {
                         for (short radio : {kAddRadio, kEraseRadio})
                             dialog()->radio(radio)->set_value(radio == r.radio ? 1 : 0);
                         dialog()->te(kCountField)->set_integer(r.count);
                     },
                     [&] {
                         CPanel* ok = dialog()->find_child(kMeasuresDialogOk);
                         ASSERT_NE(ok, nullptr);
                         inject_click(*wm, wm->client_to_screen(ok->hwnd, {10, 10}));
                     }},
                    [&] { return dialog() != nullptr; });
        menu_handler(CMD_AJOUTER_EFFACER);
        steps.stop();
        EXPECT_TRUE(steps.all_ran());
        EXPECT_EQ(composer->current_measure(), r.current);
        ASSERT_NE(composer_marks, nullptr);
        EXPECT_EQ(composer_marks->cur_meas, mesure_maitre(doc, r.current, 1)) << "the measure framed";
        Event e;
        e.type = EvControl;
        e.item = CComposer::kWriteButton;
        composer->handle(&e);
        EXPECT_EQ(chords(), r.chords) << "written into the measure framed, its own chord";
        doc->curseur = 0;
        close_assistant();
    }
}

// "Ajouter ou effacer des mesures..." and "Coller les mesures" under the assistant, nothing
// selected: they work at the measure the assistant frames, not at the document's first measure
// (which took the measure added after it, or the block pasted over its own music).
TEST_F(AssistantMeasureCommands, TheEditionMenuWorksAtTheMeasureTheAssistantFrames)
{
    constexpr short kMeasuresDialogOk = 18, kAddRadio = 1, kEraseRadio = 2;
    auto dialog = [&]() -> CDialog* {
        for (platform::WindowId w : wm->top_level_windows())
            if (CDialog* d = dynamic_cast<CDialog*>(get_cpan_from_handle(w)))
                if (d->radio(kAddRadio) && d->radio(kEraseRadio)) return d;
        return nullptr;
    };
    const struct {
        const char* what;
        int32_t command;
        std::vector<std::string> chords;  // columns 1..8 afterwards
    } rows[] = {
        {"a measure added after the measure framed", CMD_AJOUTER_EFFACER, {"C", "F", "G", "", "Am", "", "Dm", ""}},
        {"the measure of \"F\" pasted on the measure framed",
         CMD_COLLER_MESURES,
         {"C", "F", "G", "", "F", "Dm", "", ""}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_NO_FATAL_FAILURE(open_composition());
        // The measure of "F" in the clipboard, the selection gone.
        v->selectionner(2, 2, 1, 1);
        commande_edition(v, CMD_COPIER_MESURES);
        v->nouvelle_selection_mesures(0, 0, 0, 0, 1);
        assistant_command(false);
        ASSERT_TRUE(compo_active);
        ASSERT_NE(composer, nullptr);
        composer->set_cur_mes(5);  // the measure of "Am"
        doc->cur_mes = 1;
        DialogSteps steps;
        steps.start(*wm, {[&] {
            CPanel* ok = dialog()->find_child(kMeasuresDialogOk);
            ASSERT_NE(ok, nullptr);
            inject_click(*wm, wm->client_to_screen(ok->hwnd, {10, 10}));
        }},
                    [&] { return dialog() != nullptr; });
        menu_handler(r.command);
        steps.stop();
        EXPECT_EQ(steps.all_ran(), r.command == CMD_AJOUTER_EFFACER) << "the dialog of the measures only";
        EXPECT_EQ(chords(), r.chords);
        close_assistant();
    }
}

}  // namespace
