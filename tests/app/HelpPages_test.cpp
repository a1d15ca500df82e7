// The help pages that come with the program: every help reference of the program (the help
// command's index, each dialog's topic, the score editor's and the play-along view's windows,
// the palettes and their picture and drawing editors) opens a page of the program's folder that
// holds the reference's anchor, and the pages link only to pages and pictures that are there.
// F1 in a dialog, or over a window, opens the part of the guide that explains that place.
#include "ShellFixture.h"

#include "app/DocumentLifeCycle.h"
#include "app/ViewBrindlecot.h"
#include "editor/Editeur.h"
#include "editor/PaletteWindows.h"
#include "framework/BitmapEditor.h"
#include "framework/Dial_res.h"
#include "framework/VectorEditor.h"

#include <set>

namespace {

struct HelpReference {
    std::string what;
    int32_t reference;
};

std::vector<HelpReference> program_help_references()
{
    std::vector<HelpReference> references = {
        {"the help command", kDefaultHelpReference},      {"the score editor", kEditorHelpReference},
        {"the play-along view", kPlayAlongHelpReference}, {"the palettes", kPaletteHelpReference},
        {"the pixel editor", kPixelEditorHelpReference},  {"the drawing editor", kDrawingEditorHelpReference},
    };
    for (const HelpTopic& t : dialog_help_topics())
        references.push_back({"dialog " + std::to_string(t.dialog), t.page * 65536 + t.anchor});
    return references;
}

// The files that a page's links and pictures name ("href" and "src", without their anchors).
std::vector<std::string> linked_files(const std::string& page)
{
    std::vector<std::string> files;
    for (const char* attribute : {" href=\"", " src=\""})
        for (size_t at = page.find(attribute); at != std::string::npos; at = page.find(attribute, at + 1)) {
            const size_t from = at + std::strlen(attribute);
            const std::string target = page.substr(from, page.find('"', from) - from);
            if (!target.empty() && target[0] != '#') files.push_back(target.substr(0, target.find('#')));
        }
    return files;
}

class HelpPages : public ShellFixture {
protected:
    // What the help shows for `reference`: the part of its page from the reference's anchor to
    // the end of the section that holds it (the whole page without an anchor).
    std::string shown_part(int32_t reference)
    {
        read_help_language();
        std::vector<std::string> opened;
        set_help_viewer([&](const std::string& address) {
            opened.push_back(address);
            return true;
        });
        application->help(reference);
        if (opened.size() != 1) return "";
        const size_t hash = opened[0].find('#');
        std::string file;
        if (!platform::resolve_path(opened[0].substr(0, hash), &file)) return "";
        const std::string page = bytes(file);
        if (hash == std::string::npos) return page;
        const size_t from = page.find("id=\"" + opened[0].substr(hash + 1) + "\"");
        if (from == std::string::npos) return "";
        return page.substr(from, page.find("</section>", from) - from);
    }
    void TearDown() override
    {
        set_help_viewer(nullptr);
        ShellFixture::TearDown();
    }
    // The program's help folder, as the program names it.
    std::string help_folder()
    {
        read_help_language();
        std::string folder;
        EXPECT_TRUE(platform::resolve_path(program + "\\Misc\\Help" + application->language_code.get(), &folder));
        return folder;
    }
};

TEST_F(HelpPages, EveryReferenceOpensAShippedPageAtItsAnchor)
{
    read_help_language();
    std::vector<std::string> opened;
    set_help_viewer([&](const std::string& address) {
        opened.push_back(address);
        return true;
    });
    for (const HelpReference& r : program_help_references()) {
        SCOPED_TRACE(r.what);
        opened.clear();
        application->help(r.reference);
        ASSERT_EQ(opened.size(), 1u);
        const std::string& address = opened[0];
        const size_t hash = address.find('#');
        std::string file;
        ASSERT_TRUE(platform::resolve_path(address.substr(0, hash), &file)) << address;
        const std::string page = bytes(file);
        ASSERT_NE(page.find("</html>"), std::string::npos) << "no page " << file;
        const short anchor = (short)(r.reference & 0xFFFF);
        ASSERT_EQ(hash != std::string::npos, anchor != 0) << address;
        if (anchor) {
            const std::string id = "id=\"" + address.substr(hash + 1) + "\"";
            EXPECT_NE(page.find(id), std::string::npos) << file << " has no " << id;
        }
    }
    EXPECT_TRUE(boxes.empty()) << "the help says nothing is missing";
}

TEST_F(HelpPages, ThePagesLinkOnlyToFilesBesideThem)
{
    const std::string folder = help_folder();
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".HTM") continue;
        pages++;
        const std::string page = bytes(entry.path().string());
        for (const std::string& file : linked_files(page))
            EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + file))
                << entry.path().filename() << " links to " << file;
    }
    // The index and a page for every page number the program refers to.
    std::set<int32_t> numbers;
    for (const HelpReference& r : program_help_references()) numbers.insert(r.reference >> 16);
    EXPECT_GE(pages, (int)numbers.size());
    const std::string index = bytes(folder + "/001.HTM");
    for (int32_t n : numbers) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d.HTM", (int)n);
        if (n != 1) {
            EXPECT_NE(index.find(std::string("href=\"") + name), std::string::npos) << "the index links " << name;
        }
    }
}

// Each dialog described in text opens the section of the guide that explains what it is for.
TEST_F(HelpPages, EachTextDialogOpensTheSectionThatExplainsIt)
{
    struct Case {
        const char* file;
        short number;
        const char* what;
        const char* shown;  // a text of the section the help shows
    };
    const Case cases[] = {
        {"Brindlecot.res", 10, "Ouvrir un fichier MIDI", "<h2>Files</h2>"},
        {"Brindlecot.res", 8, "Param\xC3\xA8tres", "\"Param\xC3\xA8tres...\""},
        {"Brindlecot.res", 22, "Touches \xC3\xA9quivalentes", "<h2>Keys that play notes</h2>"},
        {"Brindlecot.res", 13, "Aide \xC3\xA0 la composition libre", "<strong>The composition assistant.</strong>"},
        {"Brindlecot.res", 30, "Aide \xC3\xA0 la composition canevas", "<strong>The composition assistant.</strong>"},
        {"Brindlecot.res", 14, "Mixage de l'accompagnement", "<strong>The composition assistant.</strong>"},
        {"Brindlecot.res", 18, "Maintenir cet accord", "<strong>The composition assistant.</strong>"},
        {"Brindlecot.res", 3, "Instruments favoris", "\"Instruments favoris...\""},
        {"Brindlecot.res", 5, "Volumes et transposition", "<strong>The floating panels.</strong>"},
        {"Brindlecot.res", 6, "Effets", "<strong>The floating panels.</strong>"},
        {"Brindlecot.res", 7, "Instruments", "<strong>The floating panels.</strong>"},
        {"CLASSES.RES", 12, "Mise en page", "\"Mise en page...\""},
        {"CLASSES.RES", 13, "Imprimer", "\"Imprimer...\""},
        {"COMPOSER.RES", 17, "Accord", "chord dialog"},
        {"MUSIC.RES", 25, "Ajouter ou effacer des mesures", "\"Ajouter ou effacer des mesures...\""},
        {"MUSIC.RES", 14, "Mise en page", "\"Mise en page...\""},
        {"MUSIC.RES", 11, "Armure", "\"Armure\""},
        {"MUSIC.RES", 13, "Bloc de texte", "\"Bloc de texte\""},
        {"MUSIC.RES", 30, "Configuration MIDI", "\"Configuration MIDI...\""},
        {"MUSIC.RES", 35, "Configuration audio", "\"Configuration audio...\""},
        {"MUSIC.RES", 34, "Exporter en AUDIO", "\"Exporter en AUDIO...\""},
        {"MUSIC.RES", 21, "Propri\xC3\xA9t\xC3\xA9s de l'outil", "<strong>The palettes.</strong>"},
        {"MUSIC.RES", 15, "Disposition des mesures", "\"Ajouter ou effacer des mesures...\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.number) + " " + c.what);
        CDialog dialog("MISC", c.file, c.number, default_dialog_handler, 0);
        ASSERT_EQ(dialog.id_dial, c.number) << "the dialog is there";
        ASSERT_NE(dialog.help_reference, 0) << "the dialog has its own page";
        EXPECT_NE(shown_part(dialog.help_reference).find(c.shown), std::string::npos);
    }
}

// F1 in a dialog opens the page of the window under the pointer when the dialog has none: the
// play-along view, the score editor and the palettes each open their own part of the guide.
TEST_F(HelpPages, EachWindowOpensTheSectionThatExplainsIt)
{
    const std::string score =
        std::string(std::getenv("BRINDLECOT_DATA")) + "/Biblioth\xE8que d'origine/Au clair de la lune.bcc";
    ASSERT_EQ(load_document(score.c_str(), DocumentShown::PlayAlong), 1);
    Brindlecot* view = play_along_view();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->win, nullptr);
    ASSERT_NE(pal, nullptr);
    ASSERT_EQ(pal->ouvrir_palette(5), 1);
    CWindow* palette = nullptr;
    for (short s = 1; s <= PALETTE_WINDOW_SLOTS; s++)
        if (pal->tid[s] == 5) palette = pal->win[s];
    ASSERT_NE(palette, nullptr);
    struct Case {
        const char* what;
        int32_t reference;
        const char* shown;
    };
    const Case cases[] = {
        {"the play-along view", view->win->help_reference, "<strong>The play-along view.</strong>"},
        {"a palette", palette->help_reference, "<strong>The palettes.</strong>"},
        {"the score editor", kEditorHelpReference, "<strong>The score editor.</strong>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.reference, 0);
        EXPECT_NE(shown_part(c.reference).find(c.shown), std::string::npos);
    }
}

}  // namespace
