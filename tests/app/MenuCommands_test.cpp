// The menu commands: which items are enabled in each state of the program, the flags a library
// score opens with, saving from the menu, and commands dropped while a file opens.
#include "ShellFixture.h"

#include <algorithm>

#include "app/LibraryMenus.h"
#include "chords/CComposer.h"
#include "framework/CScript.h"
#include "editor/Editeur.h"
#include "framework/CWindow.h"
#include "score/ToolsManager.h"
#include "app/MenuCommands.h"
#include "app/OptionFiles.h"
#include "app/ViewBrindlecot.h"
#include "framework/CPrinter.h"
#include "midi/MidiExport.h"
#include "support/RedrawOracle.h"
#include "support/ScreenPicture.h"
#include "editor/ScorePrinting.h"
#include "platform/PdfInfo.h"

namespace {

using MenuCommands = ShellFixture;

TEST_F(MenuCommands, TheEnablingMatrix)
{
    const std::string path = write_score(home / "m.bcc");
    enum State { none, fresh, changed, a_composition };
    struct Row {
        int32_t id;
        bool enabled[4];  // no document, just opened, changed, a composition
    };
    const Row rows[] = {
        {104, {true, true, true, true}},   {105, {false, true, true, true}}, {106, {false, false, true, false}},
        {107, {false, false, true, true}}, {109, {false, true, true, true}}, {110, {true, true, true, true}},
        {111, {true, true, true, true}},   {115, {true, true, true, true}},  {301, {true, true, true, true}},
        {401, {true, true, true, true}},   {108, {true, true, true, true}},  {113, {false, true, true, true}},
        {402, {true, true, true, true}},
    };
    for (State s : {none, fresh, changed, a_composition}) {
        discard_document();
        variation = composition = named = modification = 0;
        if (s != none) {
            ASSERT_EQ(load_document(path.c_str()), 1);
        }
        if (s == changed) doc->modif = 1;
        if (s == a_composition) composition = 1;
        menu_enabler();
        for (const Row& r : rows) EXPECT_EQ(!grayed(r.id), r.enabled[s]) << r.id << " in state " << s;
        // The commands that do not act yet stay greyed whatever the state.
        for (const int32_t* id = menu_bar_items; *id; id++)
            if (!menu_command_known(*id)) {
                EXPECT_TRUE(grayed(*id)) << *id << " in state " << s;
            }
    }
}

// "Avec accompagnement automatique" switches the band's own clock of the open score: on, the
// band plays on measure after measure; off, it follows the finger. The item carries the switch's
// check mark and is greyed without a score that has an accompaniment.
TEST_F(MenuCommands, TheAccompanimentSwitchTurnsTheBandsOwnClockOffAndOnAgain)
{
    constexpr int32_t kAccompaniment = 304;
    const auto checked = [&] {
        platform::MenuHandle holder = 0;
        int32_t position = 0;
        EXPECT_TRUE(platform::find_menu_command(application->menu->hmenu, kAccompaniment, &holder, &position));
        return (platform::menu_item_flags(holder, position) & platform::MenuChecked) != 0;
    };
    discard_document();
    menu_enabler();
    EXPECT_TRUE(grayed(kAccompaniment)) << "no score";
    menu_handler(kAccompaniment);

    write_score(program + "/Biblioth\xC3\xA8que d'origine/Air.bcc");
    menu_handler(2001);
    Brindlecot* b = play_along_view();
    ASSERT_NE(b, nullptr);
    menu_enabler();
    EXPECT_FALSE(grayed(kAccompaniment));
    EXPECT_TRUE(checked());
    EXPECT_EQ(b->play.accomp_actif, 1);
    for (const short expected : {0, 1}) {
        menu_handler(kAccompaniment);
        EXPECT_EQ(b->play.accomp_actif, expected);
        EXPECT_EQ(checked(), expected == 1);
    }

    // A score whose play mode takes the accompaniment off has nothing to switch.
    b->accomp = 0;
    b->play.accomp_actif = 0;
    menu_enabler();
    EXPECT_TRUE(grayed(kAccompaniment)) << "no accompaniment";
    menu_handler(kAccompaniment);
    EXPECT_EQ(b->play.accomp_actif, 0);
}

TEST_F(MenuCommands, ALibraryScoreOpensWithTheFlagsOfItsLibraryAndIsRemembered)
{
    write_score(program + "/Biblioth\xC3\xA8que d'origine/Air.bcc");
    write_score(data + "/Mes variations/Air.bcc");
    write_score(data + "/Ma librairie/Air.bcc");
    write_score(data + "/Mes compositions/Air.bcc");
    struct Case {
        int32_t id;
        short variation, composition, named;
    };
    answer = kAnswerDontSave;
    for (const Case& c : {Case{2001, 1, 0, 0}, Case{3001, 1, 0, 1}, Case{4001, 1, 0, 1}, Case{5001, 0, 1, 1}}) {
        modification = 1;
        menu_handler(c.id);
        ASSERT_NE(doc, nullptr) << c.id;
        EXPECT_EQ(variation, c.variation) << c.id;
        EXPECT_EQ(composition, c.composition) << c.id;
        EXPECT_EQ(named, c.named) << c.id;
        EXPECT_EQ(modification, 0) << c.id;
        EXPECT_EQ(native_path(read_last_document()), doc_path()) << c.id;
    }
}

// The assistant open over a score: another score of the libraries closes it, a composition of
// the user's own opens with it.
TEST_F(MenuCommands, TheAssistantStaysForTheUsersCompositionsOnly)
{
    write_score(program + "/Biblioth\xC3\xA8que d'origine/Air.bcc");
    write_score(data + "/Mes variations/Air.bcc");
    write_score(data + "/Mes compositions/Air.bcc");
    answer = kAnswerDontSave;
    struct Case {
        int32_t id;
        bool open_after;
    };
    for (const Case& c : {Case{5001, true}, Case{2001, false}, Case{3001, false}, Case{5001, true}}) {
        menu_handler(5001);
        if (!compo_active) menu_handler(207);
        ASSERT_TRUE(compo_active) << c.id;
        menu_handler(c.id);
        ASSERT_NE(doc, nullptr) << c.id;
        EXPECT_EQ(compo_active != 0, c.open_after) << c.id;
        EXPECT_FALSE(canevas) << c.id;
    }
    // Without the assistant, nothing opens it.
    if (compo_active) menu_handler(207);
    menu_handler(5001);
    EXPECT_FALSE(compo_active);
}

// A score that a demonstration script opens takes the place of the one under the open
// assistant, which stays open over it: the score's window under the assistant, its current
// measure the new score's first. Closing the score from the menu closes the assistant too.
TEST_F(MenuCommands, TheAssistantStaysOpenOverTheScoreAScriptOpens)
{
    write_score(program + "/misc/Demos/Essai.bcc");
    answer = kAnswerDontSave;
    menu_handler(111);
    ASSERT_TRUE(compo_active);
    ASSERT_NE(composer, nullptr);
    ASSERT_TRUE(play_script_opening("Essai.bcc"));
    CScript& s = application->script;
    s.clear();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc_path().find("Essai.bcc"), std::string::npos) << "the script's score is open";
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(compo_active) << "the assistant stays";
    EXPECT_TRUE(composer->vis);
    EXPECT_EQ(composer->current_measure(), 1) << "its current measure is the new score's first";
    ASSERT_NE(view->get_win(), nullptr);
    EXPECT_FALSE(view->get_win()->is_zoomed()) << "the score's window stands under the assistant";
    EXPECT_EQ(view->get_win()->get_y(), composer->get_height());
    // "Fermer" closes both.
    menu_handler(105);
    EXPECT_EQ(doc, nullptr);
    EXPECT_FALSE(compo_active);
}

// The assistant's "Palette" button opens the score tools again once they were closed.
TEST_F(MenuCommands, TheAssistantsPaletteButtonOpensTheScoreTools)
{
    menu_handler(111);
    ASSERT_TRUE(compo_active);
    ASSERT_NE(pal, nullptr);
    ASSERT_NE(composer, nullptr);
    constexpr short kScoreTools = 16;
    pal->fermer_palette(kScoreTools);
    ASSERT_FALSE(pal->is_palette_open(kScoreTools));
    Event e;
    e.type = EvControl;
    e.item = CComposer::kPaletteButton;
    composer->handle(&e);
    EXPECT_TRUE(pal->is_palette_open(kScoreTools));
}

TEST_F(MenuCommands, SavingAnOriginalScoreAsksForANameAndNeverWritesTheLibrary)
{
    const std::string original = write_score(program + "/Biblioth\xC3\xA8que d'origine/Air.bcc");
    const std::string old = bytes(original);
    menu_handler(2001);
    ASSERT_NE(doc, nullptr);
    doc->modif = 1;
    doc->tempo = 90;
    chosen = data + "/Mes variations/Mon air";
    menu_handler(106);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(bytes(original), old);
    EXPECT_EQ(doc_path(), data + "/Mes variations/Mon air.bcc");
    EXPECT_EQ(named, 1);
    EXPECT_EQ(modification, 0);
    // Saved again, the file is written back without a question.
    doc->modif = 1;
    menu_handler(106);
    EXPECT_EQ(dialogs.size(), 1u);
    // Closed from the menu, it asks nothing more once saved.
    doc->modif = 0;
    menu_handler(105);
    EXPECT_EQ(doc, nullptr);
    EXPECT_TRUE(questions.empty());
}

// The dialog of "Importer un fichier MIDI..." lists every kind of file the import reads: a MIDI
// file under either of its names, one in its RIFF container, a karaoke file; and no other.
TEST_F(MenuCommands, TheMidiImportListsEveryFileItReads)
{
    menu_handler(104);  // cancelled
    ASSERT_EQ(dialogs.size(), 1u);
    const std::vector<std::string>& patterns = dialogs[0].patterns;
    const struct {
        const char* file;
        bool listed;
    } rows[] = {
        {"Chanson.mid", true},  {"CHANSON.MID", true},  {"Chanson.midi", true},
        {"CHANSON.MIDI", true}, {"Chanson.rmi", true},  {"Chanson.kar", true},
        {"Chanson.bcc", false}, {"Chanson.wav", false}, {"Chanson.mid.bak", false},
    };
    for (const auto& r : rows) {
        const bool listed = std::any_of(patterns.begin(), patterns.end(),
                                        [&](const std::string& p) { return platform::wildcard_match(p, r.file); });
        EXPECT_EQ(listed, r.listed) << r.file;
    }
}

TEST_F(MenuCommands, CommandsArriveWhileAFileOpensAreDropped)
{
    write_score(data + "/Mes variations/Air.bcc");
    file_opening = 1;
    menu_handler(3001);
    EXPECT_EQ(doc, nullptr);
    file_opening = 0;
    menu_handler(3001);
    EXPECT_NE(doc, nullptr);
    for (auto& b : boxes) ADD_FAILURE() << b;
}

TEST_F(MenuCommands, TheCompositionModelFollowsTheScreenWidth)
{
    const std::pair<short, const char*> cases[] = {
        {640, "Misc\\Compo-640x480.bcc"},  {799, "Misc\\Compo-640x480.bcc"},   {800, "Misc\\Compo-800x600.bcc"},
        {1023, "Misc\\Compo-800x600.bcc"}, {1024, "Misc\\Compo-1024x768.bcc"}, {1920, "Misc\\Compo-1024x768.bcc"},
    };
    for (const auto& c : cases) EXPECT_STREQ(composition_model(c.first), c.second) << c.first;
}

}  // namespace

namespace {

TEST_F(MenuCommands, ANewCompositionOpensTheModelOfTheScreenAsAnUnnamedComposition)
{
    ASSERT_TRUE(std::filesystem::exists(program + "/misc/Compo-1024x768.bcc"));
    const short width = SCREEN_WIDTH;
    SCREEN_WIDTH = 1024;
    for (int32_t id : {111, 115}) {
        variation = named = 1;
        menu_handler(id);
        ASSERT_NE(doc, nullptr) << id;
        EXPECT_NE(doc_path().find("Compo-1024x768.bcc"), std::string::npos) << "a screen 1024 pixels wide";
        EXPECT_STREQ(doc->nom->get(), "Nouvelle composition");
        EXPECT_EQ(composition, 1);
        EXPECT_EQ(variation, 0);
        EXPECT_EQ(named, 0);
        EXPECT_EQ(canevas, id == 115);
        EXPECT_TRUE(compo_active) << "the assistant opens on it";
        ASSERT_NE(composer, nullptr);
        EXPECT_TRUE(composer->vis);
    }
    // Saving it asks for a name in "Mes compositions"; the model stays as it was.
    const std::string model = bytes(program + "/misc/Compo-1024x768.bcc");
    doc->modif = 1;
    chosen = data + "/Mes compositions/Ma valse";
    menu_handler(106);
    EXPECT_TRUE(std::filesystem::exists(data + "/Mes compositions/Ma valse.bcc"));
    EXPECT_EQ(bytes(program + "/misc/Compo-1024x768.bcc"), model);
    SCREEN_WIDTH = width;
}

}  // namespace

namespace {

// "Exporter en MIDI..." asks for the kind of file, then for its name, and writes the open score
// as a Standard MIDI File of that kind: format 0 with one track (every staff, or the tempo map
// alone), or format 1 with a tempo track and a track a staff. Annuler in the kind's dialog
// writes nothing and asks for no name. "Mise en page..." shows the printer's page setup with or
// without a score.
short g_kind_answer = 0;  // the kind chosen in the dialog, 0 for Annuler
short g_kind_offered = 0;

TEST_F(MenuCommands, ExportAndPageSetupAct)
{
    menu_handler(108);
    const std::string path = write_score(home / "e.bcc");
    ASSERT_EQ(load_document(path.c_str()), 1);
    menu_handler(108);
    auto saved = dialogue_format_midi;
    dialogue_format_midi = [](short* kind) -> short {
        g_kind_offered = *kind;
        if (!g_kind_answer) return 0;
        *kind = g_kind_answer;
        return 1;
    };
    struct Case {
        short kind;
        const char* name;
        unsigned char format, tracks;
    } cases[] = {{1, "one", 0, 1}, {2, "tempo", 0, 1}, {3, "staves", 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_kind_answer = c.kind;
        chosen = home / c.name;
        menu_handler(113);
        const std::string written = bytes(home / (std::string(c.name) + ".mid"));
        ASSERT_GE(written.size(), 14u) << "the export was written with its extension";
        EXPECT_EQ(written.substr(0, 4), "MThd");
        EXPECT_EQ(written[9], c.format);
        EXPECT_EQ(written[11], c.tracks);
        // The tempo map holds no note: only the one-track file of every staff is bigger.
        if (c.kind == 2) {
            EXPECT_LT(written.size(), bytes(home / "one.mid").size());
        }
    }
    EXPECT_EQ(g_kind_offered, 2) << "the kind chosen last is offered again";
    g_kind_answer = 0;
    const size_t asked = dialogs.size();
    chosen = home / "cancelled";
    menu_handler(113);
    EXPECT_FALSE(std::filesystem::exists(home / "cancelled.mid")) << "Annuler writes nothing";
    EXPECT_EQ(dialogs.size(), asked) << "and asks for no file name";
    dialogue_format_midi = saved;
}

}  // namespace

namespace {

short g_page_setup_answer = 1;
// The page setup confirmed as offered, or cancelled.
short page_setup_as_offered(const std::vector<std::string>&, PageSetupChoice*)
{
    return g_page_setup_answer;
}
short page_setup_in_landscape(const std::vector<std::string>&, PageSetupChoice* choice)
{
    choice->landscape = 1;
    return 1;
}

// "Mise en page..." confirmed without a change leaves the page and the screen as they were, and
// the score unchanged (the printer's settings kept for the next print); cancelled, it changes
// nothing; a new orientation lays the page out again. Each row opens a new composition: the one
// after the landscape page is offered its own paper, not the landscape page of the score before
// (confirmed as offered, it turned landscape).
TEST_F(MenuCommands, PageSetupLaysThePageOutAgainOnlyWhenThePaperChanged)
{
    struct Case {
        const char* what;
        short (*dialog)(const std::vector<std::string>&, PageSetupChoice*);
        short answer;
        bool page_changed;
        bool settings_kept;
    };
    const Case cases[] = {
        {"OK without a change", page_setup_as_offered, 1, false, true},
        {"Annuler", page_setup_as_offered, 0, false, false},
        {"the landscape page", page_setup_in_landscape, 1, true, true},
        {"OK without a change on the next score", page_setup_as_offered, 1, false, true},
    };
    const PrinterDialogs saved = printer_dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answer = kAnswerDontSave;
        menu_handler(111);
        if (compo_active) menu_handler(207);
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(doc->sub_doc, nullptr);
        const Sub_document before = doc->sub_doc[doc->cur_sub_doc];
        doc->modif = 0;
        const std::string name = std::string("page_setup_") + (c.page_changed ? "changed" : "kept");
        ASSERT_TRUE(write_screen_picture(*wm, name + "_before.png"));
        const std::vector<uint32_t> shown = composed_screen(*wm);
        printer_dialogs.page_setup = c.dialog;
        g_page_setup_answer = c.answer;
        menu_handler(108);
        printer_dialogs = saved;
        const Sub_document& after = doc->sub_doc[doc->cur_sub_doc];
        EXPECT_EQ(after.printer_setup != nullptr, c.settings_kept);
        EXPECT_EQ(doc->modif != 0, c.page_changed) << "the score counts as changed";
        ASSERT_TRUE(write_screen_picture(*wm, name + "_after.png"));
        const std::vector<uint32_t> now = composed_screen(*wm);
        ASSERT_EQ(now.size(), shown.size());
        size_t differing = 0;
        for (size_t i = 0; i < now.size(); i++) differing += (now[i] & 0xFFFFFF) != (shown[i] & 0xFFFFFF);
        EXPECT_EQ(differing > 0, c.page_changed) << differing << " pixels differ";
        EXPECT_EQ(after.rmx != before.rmx || after.rmy != before.rmy, c.page_changed)
            << after.rmx << " x " << after.rmy << " for " << before.rmx << " x " << before.rmy;
    }
}

// The paper and orientation chosen in "Mise en page..." are the score's: saved with it, they are
// the ones its next print uses and the page setup offers once it is opened again. A score never
// set up prints on the default A4 portrait, as before.
PageSetupChoice g_paper;
short page_setup_on_paper(const std::vector<std::string>&, PageSetupChoice* choice)
{
    choice->paper_width = g_paper.paper_width;
    choice->paper_height = g_paper.paper_height;
    choice->landscape = g_paper.landscape;
    return 1;
}
PageSetupChoice g_offered;
short page_setup_seen(const std::vector<std::string>&, PageSetupChoice* choice)
{
    g_offered = *choice;
    return 0;
}

TEST_F(MenuCommands, TheScoresPaperIsPrintedOnAndOfferedAfterTheScoreIsReopened)
{
    struct Case {
        const char* what;
        bool set_up;
        short paper_width, paper_height, landscape;  // tenths of a millimetre, portrait
        double pdf_width, pdf_height;  // points
    };
    const Case cases[] = {
        {"Lettre paysage", true, 2159, 2794, 1, 792, 612},
        {"A5 paysage", true, 1480, 2100, 1, 595.28, 419.53},
        {"A3 portrait", true, 2970, 4200, 0, 841.89, 1190.55},
        {"never set up", false, 2100, 2970, 0, 595.28, 841.89},
    };
    constexpr double kWholeMillimetres = 72 / 25.4 + 1;  // a millimetre cut off, in whole points
    const char* cups = std::getenv("CUPS_SERVER");
    const std::string saved_cups = cups ? cups : "";
    ::setenv("CUPS_SERVER", (home / "no-cups-here").c_str(), 1);  // "PDF file" is the printer
    const PrinterDialogs saved = printer_dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answer = kAnswerDontSave;
        const std::string path = home / "papier.bcc";
        menu_handler(111);
        if (compo_active) menu_handler(207);
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(doc->mise_en_page_ok, 0);
        if (c.set_up) {
            g_paper.paper_width = c.paper_width;
            g_paper.paper_height = c.paper_height;
            g_paper.landscape = c.landscape;
            printer_dialogs.page_setup = page_setup_on_paper;
            menu_handler(108);
            printer_dialogs = saved;
        }
        ASSERT_EQ(save_to(doc, path), 1);
        ASSERT_EQ(fermer_document(true), 1);
        ASSERT_EQ(load_document(path.c_str()), 1);

        g_offered = PageSetupChoice{};
        printer_dialogs.page_setup = page_setup_seen;
        menu_handler(108);
        printer_dialogs = saved;
        EXPECT_EQ(g_offered.paper_width, c.paper_width) << "the page setup offers the score's paper";
        EXPECT_EQ(g_offered.paper_height, c.paper_height);
        EXPECT_EQ(g_offered.landscape, c.landscape);

        CPrinter printer;
        printer.output_file = home / "papier.pdf";
        ASSERT_GE(imprimer_partition_sur(&printer), 1);
        const std::string info = pdf_test::run("pdfinfo '" + printer.output_file + "'");
        const std::string size = pdf_test::info_field(info, "Page size");
        double width = 0, height = 0;
        ASSERT_EQ(std::sscanf(size.c_str(), "%lf x %lf", &width, &height), 2) << info;
        EXPECT_NEAR(width, c.pdf_width, 0.5) << info;
        EXPECT_NEAR(height, c.pdf_height, 0.5) << info;
        // The page printed is the one laid out on screen (in whole millimetres).
        const Sub_document& sd = doc->sub_doc[doc->cur_sub_doc];
        EXPECT_NEAR(sd.mx, c.pdf_width, kWholeMillimetres);
        EXPECT_NEAR(sd.my, c.pdf_height, kWholeMillimetres);
        ASSERT_EQ(fermer_document(true), 1);
    }
    if (cups)
        ::setenv("CUPS_SERVER", saved_cups.c_str(), 1);
    else
        ::unsetenv("CUPS_SERVER");
}

}  // namespace
