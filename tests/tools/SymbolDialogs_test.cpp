// The parameter dialogs of a placed symbol: a metronome mark shows and takes its tempo in its
// own note value and never stores more than the range allows, each play type has its range and
// title, a controller without a title of its own shows its number, the full dialog stores only
// what changed, the instrument dialog lists the built-in synthesizer's groups and instruments.
// Each dialog is worked by injected clicks and written to a PNG.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/DialogScript.h"
#include "support/TestPaths.h"
#include "score/ScoreBuilder.h"
#include "framework/CButton.h"
#include "framework/CLabel.h"
#include "framework/CList.h"
#include "framework/CSlider.h"
#include "framework/CTextedit.h"
#include "framework/MessageBoxes.h"
#include "score/CSymbol.h"
#include "score/Document.h"
#include "score/MusicClasses.h"
#include "score/MusicGlobals.h"
#include "score/SymbolDefinitions.h"
#include "score/Synthe.h"
#include "score/ToolNumbers.h"
#include "tools/SymbolDialogs.h"

namespace {

// Checks the conversion, range and change-detection functions on plain values first, then works
// the real dialogs through a shared fixture. A dialog test builds a definition with one play rule,
// queues groups of steps together with a test for the dialog they belong to, and calls an edit
// function as the body. The steps copy what the dialog shows into locals, which are checked after
// the edit call has returned: the symbol when confirmed, null when cancelled. The fixture swaps
// the global string table and the message box responder and puts them back afterwards; the
// instrument tests also swap the global document.
TEST(SymbolValues, AMetronomeMarkShowsTheTempoInItsOwnNoteValue)
{
    // Tempos are stored in quarter notes per minute, whatever the mark shows. A dotted quarter
    // lasts 3/2 of a quarter, so a stored 120 shows as 80, and a typed 81 is stored as 81 * 3 / 2
    // = 121, the half dropped. An id that is not a tempo mark passes the number through unchanged.
    struct Case {
        const char* mark;
        // The two directions are checked separately: stored gives shown, typed gives back. They
        // are not exact inverses, as the last row shows: a stored 121 shows as 60 in half notes,
        // and 60 is stored as 120.
        short id, stored, shown, typed, back;
    } cases[] = {
        {"half note", tool::TempoHalf, 120, 60, 70, 140},
        {"dotted half note", tool::TempoDottedHalf, 120, 40, 40, 120},
        {"dotted quarter", tool::TempoDottedQuarter, 120, 80, 81, 121},
        {"eighth", tool::TempoEighth, 60, 120, 100, 50},
        {"dotted eighth", tool::TempoDottedEighth, 90, 120, 120, 90},
        {"sixteenth", tool::TempoSixteenth, 60, 240, 240, 60},
        {"dotted sixteenth", tool::TempoDottedSixteenth, 60, 160, 160, 60},
        {"quarter", tool::TempoQuarter, 96, 96, 97, 97},
        {"another symbol", 2300, 96, 96, 97, 97},
        {"odd tempo, half note: truncated", tool::TempoHalf, 121, 60, 60, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        EXPECT_EQ(metronome_shown(c.id, c.stored), c.shown);
        EXPECT_EQ(metronome_stored(c.id, c.typed), c.back);
    }
}

TEST(SymbolValues, EachPlayTypeHasItsRangeAndTitle)
{
    // The range depends on the type and, for types 1, 2 and 9, on the relative flag: type 1 goes
    // from 10..480 to -240..240. Type 7 keeps its limits either way. For type 3 the controller
    // number picks the title, and only number 64, the one here without its own title, turns the
    // number field on. Types 0, 11 and 12 are unknown and give zeros.
    struct Case {
        short type;
        bool relative;
        short controller;
        bool known;
        short min, max, title;
        bool controller_field, percent;
    } cases[] = {
        {1, false, 0, true, 10, 480, 185, false, false},     {1, true, 0, true, -240, 240, 185, false, false},
        {2, false, 0, true, 1, 127, 177, false, false},      {2, true, 0, true, -127, 127, 177, false, false},
        {3, false, 7, true, 0, 127, 186, false, false},      {3, false, 91, true, 0, 127, 178, false, false},
        {3, false, 10, true, 0, 127, 187, false, false},     {3, false, 1, true, 0, 127, 188, false, false},
        {3, false, 64, true, 0, 127, 179, true, false},      {4, false, 0, true, 0, 127, 181, false, false},
        {5, true, 0, true, -127, 127, 189, false, false},    {6, false, 0, true, 0, 127, 190, false, false},
        {7, false, 0, true, -8192, 8191, 191, false, false}, {7, true, 0, true, -8192, 8191, 191, false, false},
        {8, false, 0, true, -24, 24, 192, false, false},     {9, false, 0, true, 5, 200, 180, false, true},
        {9, true, 0, true, -100, 100, 180, false, true},     {10, false, 0, true, -480, 480, 182, false, false},
        {0, false, 0, false, 0, 0, 0, false, false},         {11, false, 0, false, 0, 0, 0, false, false},
        {12, false, 0, false, 0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        const ValueDialogSetup s = value_dialog_setup(c.type, c.relative, c.controller);
        SCOPED_TRACE(testing::Message() << "type " << c.type << " relative " << c.relative << " controller "
                                        << c.controller);
        EXPECT_EQ(s.known, c.known);
        EXPECT_EQ(s.min, c.min);
        EXPECT_EQ(s.max, c.max);
        EXPECT_EQ(s.title, c.title);
        EXPECT_EQ(s.controller_field, c.controller_field);
        EXPECT_EQ(s.percent_label, c.percent);
    }
}

TEST(SymbolValues, OnlyChangedParametersAreStored)
{
    // Parameters are numbered from 1 to 35, so the arrays have 36 entries and index 0 stays
    // unused.
    short before[36] = {}, after[36] = {};
    for (short n = 1; n <= 35; n++) before[n] = after[n] = (short)(n * 3);
    EXPECT_TRUE(changed_parameters(before, after).empty());
    // The old values were 6 and 105. A change to zero must be reported like any other, and
    // changing the last index proves that the comparison reaches the end of the array.
    after[2] = -4, after[35] = 0;
    // Each pair is the parameter number and its new value, in ascending order of number.
    const std::vector<std::pair<short, short>> want{{2, -4}, {35, 0}};
    EXPECT_EQ(changed_parameters(before, after), want);
}

// A definition with one play rule of type `type`: its value, second value and options.
struct RuleDefinition {
    RuleDefinition(short id, short type, short value, short second = 0, short options = 0)
    {
        def.id = id;
        def.type = 2;
        def.dw = def.dh = 100;
        def.options = 0x2000;
        // The definition points at the rule inside the same object. A copied RuleDefinition would
        // still point at the rule of the one it was copied from, so use it in place and keep it
        // alive while a dialog works on it.
        def.jeu = &jeu;
        jeu.type = type;
        jeu.param1 = value;
        jeu.param2 = second;
        jeu.options = options;
    }
    Definition def;
    Jeu jeu;
};

class SymbolDialogs : public DialogScript {
public:
    std::string folder_prefix() const override { return "symbol-dialogs"; }
    void SetUp() override
    {
        DialogScript::SetUp();
        // The string table is a global, so the previous pointer is kept and TearDown can delete
        // the test's own table without losing the old one.
        saved_strings = strings;
        strings = new CArrayString;
        strings->load_strings((std::string(build_data_dir()) + "/misc").c_str(), "MUSIC.RES", 78);
        // Every message box is answered with 1 and its text recorded, so a test can check what was
        // said, or that nothing was.
        set_message_box_responder([this](const MessageBoxRequest& r) -> short {
            told.push_back(r.text);
            return 1;
        });
    }
    void TearDown() override
    {
        // The responder holds a pointer to this fixture, so it is removed before the fixture goes
        // away.
        set_message_box_responder({});
        delete strings;
        strings = saved_strings;
        DialogScript::TearDown();
    }
    // The dialog holding these items.
    CDialog* value_dialog() { return find_dialog(3, 9, 10); }
    CDialog* full_dialog() { return find_dialog(11, 45, 2); }
    CDialog* instrument_dialog() { return find_dialog(1, 2, 6); }
    CSymbol* run(std::vector<Steps> groups, std::function<CDialog*()> dialog, std::function<CSymbol*()> body)
    {
        // Starts as a value that is neither null nor a symbol, so a body that never ran cannot
        // pass for a cancelled or a confirmed dialog.
        CSymbol* result = reinterpret_cast<CSymbol*>(-1);
        // The qualified name is needed because this class's own run hides the inherited one. The
        // body's result is read as soon as the call returns.
        DialogScript::run(
            std::move(groups), [dialog] { return dialog() != nullptr; }, [&] { result = body(); });
        return result;
    }
    Steps clicks(std::function<CPanel*()> target, int times)
    {
        Steps s;
        // The target is looked up when the step runs, since the dialog does not exist yet while
        // the list of steps is being built.
        for (int i = 0; i < times; i++) s.push_back([this, target] { click(target()); });
        return s;
    }

    CArrayString* saved_strings = nullptr;
    std::vector<std::string> told;
    // The test framework makes a new fixture for each test, so the symbol starts without local
    // values but keeps them between several runs inside one test.
    CSymbol sym;
};

}  // namespace

TEST_F(SymbolDialogs, AHalfNoteMarkShowsSixtyForOneHundredTwentyAndStoresTwiceWhatIsTyped)
{
    RuleDefinition mark(tool::TempoHalf, 1, 120);
    sym.tool_id = tool::TempoHalf;
    short shown = 0;
    std::string title;
    CSymbol* result = run(
        {{[&] {
             shown = value_dialog()->slider(3)->get_value();
             title = wm->title(value_dialog()->hwnd);
             snapshot(value_dialog(), "symbol_value_half_note.png");
         }},
         clicks([this] { return value_dialog()->button(10); }, 10),
         {[&] { click(value_dialog()->button(1)); }}},
        [this] { return value_dialog(); }, [&] { return edit_local_param(&sym, &mark.def, 1, 0); });
    EXPECT_EQ(shown, 60);
    EXPECT_EQ(title, "Tempo");
    EXPECT_EQ(result, &sym);
    // Ten clicks on button 10 raise the shown 60 to 70, and 70 half notes are 140 quarter notes.
    // Parameter 21 holds the play value.
    EXPECT_EQ(sym.get_local_param(&mark.def, 21), 140);
}

TEST_F(SymbolDialogs, AConvertedTempoIsKeptInItsRange)
{
    RuleDefinition mark(tool::TempoHalf, 1, 120);
    sym.tool_id = tool::TempoHalf;
    CSymbol* result = run(
        {{[&] { value_dialog()->slider(3)->set_value(480); }, [&] { click(value_dialog()->button(1)); }}},
        [this] { return value_dialog(); }, [&] { return edit_valeur(&sym, &mark.def); });
    EXPECT_EQ(result, &sym);
    // The limit applies after the conversion: 480 * 2 = 960 is cut to 480, the top of the range
    // for type 1.
    EXPECT_EQ(sym.get_local_param(&mark.def, 21), 480) << "480 in half notes is not stored as 960";
}

TEST_F(SymbolDialogs, AControllerWithoutATitleShowsItsNumberAndTakesANewOne)
{
    // The value is 127 and the second value, 64, is the controller number. Starting at the top of
    // the range leaves room for the one step down that button 9 makes.
    RuleDefinition pedal(2600, 3, 127, 64);
    bool field_shown = false;
    short shown = 0;
    CSymbol* result = run(
        {{[&] {
              CTextedit* t = value_dialog()->te(6);
              field_shown = t->visible() != 0;
              shown = t->get_integer();
              snapshot(value_dialog(), "symbol_value_controller.png");
              t->set_text("11");
          },
          [&] { click(value_dialog()->button(9)); }, [&] { click(value_dialog()->button(1)); }}},
        [this] { return value_dialog(); }, [&] { return edit_valeur(&sym, &pedal.def); });
    EXPECT_TRUE(field_shown);
    EXPECT_EQ(shown, 64);
    EXPECT_EQ(result, &sym);
    // Parameter 22 holds the second value, here the controller number typed into field 6.
    EXPECT_EQ(sym.get_local_param(&pedal.def, 22), 11);
    EXPECT_EQ(sym.get_local_param(&pedal.def, 21), 126);
    // A controller with a title of its own hides the field.
    RuleDefinition volume(2601, 3, 100, 7);
    // A fresh symbol, because the first one already carries local values and could not show that
    // cancelling stores nothing.
    CSymbol other;
    run(
        {{[&] {
            field_shown = value_dialog()->te(6)->visible() != 0;
            click(value_dialog()->button(2));
        }}},
        [this] { return value_dialog(); }, [&] { return edit_valeur(&other, &volume.def); });
    // The first run left this flag true, so false can only come from the step of the second run.
    EXPECT_FALSE(field_shown);
    EXPECT_EQ(other.param.total(), 0) << "cancelled: nothing stored";
}

TEST_F(SymbolDialogs, TheFullDialogStoresOnlyWhatChanged)
{
    RuleDefinition velocity(2602, 2, 80);
    // Field numbers in the full dialog are the parameter number plus 10: field 11 shows dx,
    // parameter 1, and field 31 shows the play value, parameter 21.
    velocity.def.dx = 5;
    short shown_x = 0, shown_value = 0;
    CSymbol* result = run(
        {{[&] {
              shown_x = full_dialog()->te(11)->get_integer();
              shown_value = full_dialog()->te(31)->get_integer();
              snapshot(full_dialog(), "symbol_all_parameters.png");
          },
          [&] { click(full_dialog()->button(1)); }}},
        [this] { return full_dialog(); }, [&] { return edit_local_param(&sym, &velocity.def, 1, 1); });
    EXPECT_EQ(shown_x, 5);
    EXPECT_EQ(shown_value, 80);
    EXPECT_EQ(result, &sym);
    EXPECT_EQ(sym.param.total(), 0) << "confirmed without a change: no local value";

    // The same symbol goes through all three runs, so the counts build on each other: none, then
    // one, then still one after the cancel.
    result = run(
        {{[&] { full_dialog()->te(12)->set_text("-7"); }, [&] { click(full_dialog()->button(1)); }}},
        [this] { return full_dialog(); }, [&] { return edit_all_parameters(&sym, &velocity.def); });
    EXPECT_EQ(result, &sym);
    // Stops the test here if the count differs, since the next lines read entry 1. The lists param
    // and value run in parallel and count from 1: field 12 became parameter 2 with the value -7.
    ASSERT_EQ(sym.param.total(), 1);
    EXPECT_EQ(sym.param.get(1), 2);
    EXPECT_EQ(sym.value.get(1), -7);

    result = run(
        {{[&] { full_dialog()->te(13)->set_text("300"); }, [&] { click(full_dialog()->button(2)); }}},
        [this] { return full_dialog(); }, [&] { return edit_all_parameters(&sym, &velocity.def); });
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(sym.param.total(), 1) << "cancelled: the width stays the definition's";
}

TEST_F(SymbolDialogs, AnUnknownPlayTypeOpensTheFullDialog)
{
    // Type 12 is one of those without a known range. The same last argument of 0 opens the value
    // dialog for type 1, so the full dialog appears here because of the type alone.
    RuleDefinition odd(2603, 12, 0);
    CSymbol* result = run(
        {{[&] { click(full_dialog()->button(2)); }}}, [this] { return full_dialog(); },
        [&] { return edit_local_param(&sym, &odd.def, 1, 0); });
    EXPECT_EQ(result, nullptr);
}

TEST_F(SymbolDialogs, TheInstrumentDialogListsTheSynthesizersGroupsAndInstruments)
{
    // Creates MISC as well as SYN; copying a file does not create missing folders, and both copies
    // below need theirs.
    std::filesystem::create_directories(folder + "/MISC/SYN");
    std::filesystem::copy_file(std::string(build_data_dir()) + "/misc/syn/GM-1.SYN", folder + "/MISC/SYN/GM-1.SYN");
    // Loading a synthesizer works in the program folder: the dialogs are read from there then.
    std::filesystem::copy_file(std::string(build_data_dir()) + "/misc/MUSIC.RES", folder + "/MISC/MUSIC.RES");
    ScoreBuilder score(1, 1);
    Document* saved_doc = doc;
    doc = score.d;
    std::snprintf(doc->ins[1].synthe, sizeof doc->ins[1].synthe, "%s", "GM-1");
    // This port is expected back as parameter 22 of the symbol once an instrument is chosen.
    doc->ins[1].port = 2;
    Synthe* syn = get_synthe("GM-1");
    ASSERT_NE(syn, nullptr);
    // The test clicks the second group, so there must be at least two.
    ASSERT_GT(syn->tot_groupe, 1);
    // The definition starts on the synthesizer's first instrument, which is why both lists are
    // expected to open on row 1.
    RuleDefinition instrument(kInstrumentSymbol, 4, syn->instr[1].num);
    short groups = 0, group = 0, instrument_row = 0;
    std::string first_name;
    CSymbol* result = nullptr;
    short second_group_first = 0;
    // Finds the first instrument belonging to the second group. Instruments count from 1, so 0
    // means none was found, and the loop stops at the first match.
    for (short k = 1; k <= syn->tot_instr && !second_group_first; k++)
        if (syn->instr[k].groupe == syn->groupe[2].num) second_group_first = k;
    ASSERT_NE(second_group_first, 0);
    // Gives a point inside row n, counted from 1: row 1 is at y = 5, and each further row adds one
    // row height. It takes no account of scrolling, so it fits only a list shown from its top.
    auto row = [this](CList* l, short n) {
        auto* lc = static_cast<platform::ListControl*>(platform::Control::of(l->hwnd));
        return std::pair<int32_t, int32_t>{10, 2 + lc->row_height() * (n - 1) + 3};
    };
    result = run(
        {{[&] {
              // The opening state is read before the click, because choosing group 2 replaces the
              // contents of the instrument list.
              CDialog* d = instrument_dialog();
              groups = d->list(1)->total();
              group = d->list(1)->get_cur();
              instrument_row = d->list(2)->get_cur();
              CString name;
              d->list(2)->get_item(instrument_row, &name);
              first_name = name.get();
              snapshot(d, "symbol_instrument.png");
              auto [x, y] = row(d->list(1), 2);
              click(d->list(1), x, y);
          },
          [&] {
              // Row 1 now means the first instrument of group 2. Two clicks on the same point make
              // the double click, so no button is pressed to confirm.
              auto [x, y] = row(instrument_dialog()->list(2), 1);
              click(instrument_dialog()->list(2), x, y);
              click(instrument_dialog()->list(2), x, y);
          }}},
        [this] { return instrument_dialog(); }, [&] { return edit_local_param(&sym, &instrument.def, 1, 0); });
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(groups, syn->tot_groupe);
    EXPECT_EQ(group, 1);
    EXPECT_EQ(instrument_row, 1);
    EXPECT_EQ(first_name, syn->instr[1].nom);
    EXPECT_EQ(result, &sym) << "a double click confirms";
    EXPECT_EQ(sym.get_local_param(&instrument.def, 21), syn->instr[second_group_first].num);
    EXPECT_EQ(sym.get_local_param(&instrument.def, 22), 2) << "the staff's port";
    doc = saved_doc;
}

TEST_F(SymbolDialogs, WithoutADocumentTheInstrumentDialogSaysSoAndCancels)
{
    Document* saved_doc = doc;
    doc = nullptr;
    RuleDefinition instrument(kInstrumentSymbol, 4, 1);
    // Called directly instead of through run, because no dialog is expected to open; the message
    // is answered by the fixture's responder.
    EXPECT_EQ(edit_instrument_symbol(&sym, &instrument.def, 1), nullptr);
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(sym.param.total(), 0);
    doc = saved_doc;
}
