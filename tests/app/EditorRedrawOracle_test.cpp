// The score editor's "Édition" menu on a library score: blocks of measures chosen with the
// selection tool are copied, pasted, erased, transposed and spaced again through the menu. After
// every command the screen equals, pixel for pixel, the screen drawn afresh from the score the
// editor keeps, its page laid out again: what the editor shows is what it keeps, plays and saves.
#include "ShellFixture.h"

#include "app/MenuCommands.h"
#include "app/OpenDocument.h"
#include "editor/Editeur.h"
#include "midi/BlockCommands.h"
#include "midi/ScoreEditCommands.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "score/ToolNumbers.h"
#include "score/ToolsManager.h"
#include "support/RedrawOracle.h"
#include "support/MajorSecondUp.h"

#include <cstdint>
#include <string>
#include <vector>

namespace editor_redraw_oracle {
namespace {

class EditorRedrawOracle : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The program names its files in Windows-1252.
        const std::string path =
            std::string(std::getenv("BRINDLECOT_DATA")) + "/Biblioth\xE8que d'origine/Au clair de la lune.bcc";
        ASSERT_EQ(load_document(path.c_str(), DocumentShown::Editor), 1);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(pal, nullptr);
        // The block chosen is shown, as the selection tool shows it.
        pal->choisir_outil(tool::Selection);
        handle_waiting_messages(*wm);
    }
    // The pixels that differ between the screen as the command left it and the screen once the
    // editor has laid its page out afresh from the score and every window has drawn again. When
    // some differ, both screens are written as <name>_shown.png and <name>_afresh.png.
    size_t differs_from_page_laid_out_afresh(const std::string& name)
    {
        handle_waiting_messages(*wm);
        std::vector<uint32_t> shown = composed_screen(*wm);
        view->dirty_page_lin();
        invalidate_every_window(*wm);
        handle_waiting_messages(*wm);
        std::vector<uint32_t> afresh = composed_screen(*wm);
        size_t differing = 0;
        for (size_t i = 0; i < shown.size(); i++) differing += (shown[i] & 0xFFFFFF) != (afresh[i] & 0xFFFFFF);
        if (differing) {
            const std::string base = std::string(test_output_dir()) + "/" + name;
            write_screen_png(*wm, shown, base + "_shown.png");
            write_screen_png(*wm, afresh, base + "_afresh.png");
        }
        return differing;
    }
};

// "Transposer..." answered with a major second up.
short major_second_up(Document* d)
{
    type_major_second_up(d);
    return 1;
}

}  // namespace

TEST_F(EditorRedrawOracle, TheEditionMenuShowsTheScoreItKeeps)
{
    struct Row {
        const char* what;
        short first, last;  // the columns chosen on the first staff before the command, 0 for none
        int32_t command;
    };
    // The blocks of the first staff's columns read G, D7, G, G, G, D7, G, G.
    const Row rows[] = {
        {"measure 3 copied", 3, 3, CMD_COPIER_MESURES},
        {"measure 3 pasted over measure 4, whose chord is the same", 4, 4, CMD_COLLER_MESURES},
        {"measure 3 pasted again where the paste left the current measure", 0, 0, CMD_COLLER_MESURES},
        {"measure 2 copied", 2, 2, CMD_COPIER_MESURES},
        {"measure 2 pasted over measure 7, whose chord is another", 7, 7, CMD_COLLER_MESURES},
        {"measure 7 erased", 7, 7, CMD_EFFACER_MESURES},
        {"measures 6 and 7 transposed", 6, 7, CMD_TRANSPOSER},
        {"the score spaced again", 0, 0, CMD_JUSTIFIER},
    };
    const auto saved = dialogue_transposition;
    dialogue_transposition = major_second_up;
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        n++;
        if (r.first) view->nouvelle_selection_mesures(r.first, r.last, 1, 1, 1);
        menu_handler(r.command);
        const RedrawCheck repainted = check_redraw(*wm, "editor_redraw/repainted_" + std::to_string(n));
        EXPECT_EQ(repainted.differing, 0u) << "every window drawn again: " << repainted.describe();
        EXPECT_EQ(differs_from_page_laid_out_afresh("editor_redraw/afresh_" + std::to_string(n)), 0u)
            << "the page laid out afresh";
    }
    dialogue_transposition = saved;
}

}  // namespace editor_redraw_oracle
