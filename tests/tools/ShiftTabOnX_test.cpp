// Shift+Tab typed on the X keyboard (xdotool) in the program on a private X server: the step
// cursor goes back a measure. Two quarters are typed in the first measure of a new score, Tab
// takes the cursor to the second, where a quarter is typed; Shift+Tab takes it back to the first,
// where a third quarter goes. The score is saved and read back.
#include "ToolBench.h"

#include <cairo.h>

#include <filesystem>
#include <fstream>

#include "framework/XKeys.h"
#include "platform/TempFolder.h"
#include "platform/XClient.h"
#include "platform/XvfbServer.h"
#include "score/DocumentFileSupport.h"
#include "support/ProgramOnX.h"

namespace {

const std::string kOutput = BRINDLECOT_TEST_OUTPUT;
constexpr int kPaletteLeft = 704;

class ShiftTabOnX : public ToolBench, protected ProgramOnX {
protected:
    unsigned long window() const { return top_window().id; }
    void click(int x, int y) const { send_x_click(server.display(), window(), x, y); }
    std::string step_png() const override { return kOutput + "/shift_tab_step.png"; }
    // Keys typed with xdotool on the program's window, in order.
    void type(const std::string& keys) const
    {
        const std::string command = "DISPLAY=" + server.display() + " " + XvfbServer::find_program("xdotool") +
            " windowfocus --sync " + std::to_string(window()) + " key " + keys;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
};

// The notes of each of the first columns of the first staff of a saved score.
std::vector<size_t> notes_per_measure(const std::string& path, short columns)
{
    std::vector<size_t> counts;
    Document* d = load_from(path);
    if (!d) return counts;
    Portee* first = d->por[d->sys[1]->por[1]];
    for (short c = 1; c <= columns && c <= first->tot_mes; c++) {
        CMeasure* m = d->mes[first->mes[c]];
        size_t n = 0;
        for (short i = 1; i <= m->total(); i++) n += m->get_note_item(i) != nullptr;
        counts.push_back(n);
    }
    free_loaded(d);
    return counts;
}

}  // namespace

TEST_F(ShiftTabOnX, ShiftTabTakesTheStepCursorBackAMeasure)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    const std::string program_dir = program_folder();
    const pid_t pid = start_program_on_x(home, server.display(), program_dir, {});
    ASSERT_TRUE(wait_for([&] { return window() != 0 && !screen_bytes(step_png()).empty(); }));

    // "Fichier" > "Nouvelle composition libre..." (the fifth enabled item).
    ASSERT_TRUE(changes([&] { click(30, 32); }));
    ASSERT_TRUE(changes([&] {
        for (int i = 0; i < 5; i++) key("Down");
    }));
    key("Return");
    ASSERT_TRUE(wait_for([&] {
        cairo_surface_t* image = screenshot(server.display(), kOutput + "/shift_tab_xvfb_before.png");
        if (!image) return false;
        const ScreenStaff staff = first_screen_staff(image, kPaletteLeft - 10);
        cairo_surface_destroy(image);
        return staff.lines.size() == 5 && staff.bars.size() >= 3;
    })) << "an empty staff with its measures";

    ASSERT_TRUE(changes([&] { type("p 3 3 Tab 3 shift+Tab 3"); })) << "the notes are drawn";
    shot("shift_tab_xvfb.png");

    // "Enregistrer" asks for a name.
    const std::string saved = save_through_menu([&] { click(30, 32); }, "melo");
    ASSERT_FALSE(saved.empty()) << "the score is saved under its name";
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));

    EXPECT_EQ(notes_per_measure(saved, 2), (std::vector<size_t>{3, 1}))
        << "the third quarter went to the first measure, where Shift+Tab took the cursor";
}
