// Supervisor screens: the input is one screen, set as an area of a screen file, and read as the
// program reads a screen before it shows it: its window, its function, its items (drawings,
// pictures, buttons, pages of text). A screen read asks for a window no display exceeds, and
// every item's data is there to be shown; it is then drawn as its window shows it, on a panel of
// a headless window manager, once for each of its first pages of text, so that the drawings and
// the layout of every page's lines run over what was read.
#include "FuzzInput.h"

#include "framework/CStructFile.h"
#include "framework/CUserPanel.h"
#include "framework/CWindow.h"
#include "framework/Startup.h"
#include "framework/Supervis.h"
#include "platform/HeadlessBackend.h"
#include "platform/WindowManager.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

void put16(std::string& s, int v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, int32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, (v >> 16) & 0xFFFF);
}

// A structured file of one area: the screen.
std::string file_of(const std::string& screen)
{
    std::string f;
    put16(f, 0xD927);
    f.append(14, '\0');
    put16(f, 1);
    put16(f, 0);
    put32(f, 0);
    put32(f, 32);
    put32(f, static_cast<int32_t>(screen.size()));
    return f + screen;
}

// Every byte of a page of text is readable, up to the zero after it.
void read_text(const char* s)
{
    if (!s) return;
    volatile size_t length = std::strlen(s);
    (void)length;
}

// The panel a screen is drawn on: a window of the size of a small screen's, on a headless
// window manager made once (the screen's own size only decides what is clipped).
constexpr short kPanelWidth = 400, kPanelHeight = 300;
// The pages of a text item drawn, from the first: enough to reach every kind of page.
constexpr short kPagesDrawn = 4;

CUserPanel* panel()
{
    static CUserPanel* made = [] {
        static platform::WindowManager wm(std::make_unique<platform::HeadlessBackend>());
        if (!register_window_classes()) std::abort();
        CWindow* win = new CWindow(WinTopmost);
        win->set_dimension(kPanelWidth, kPanelHeight);
        CUserPanel* up = new CUserPanel(win);
        up->set_left_side(0, SidePixels, nullptr);
        up->set_top_side(0, SidePixels, nullptr);
        up->set_right_side(100, SidePercent, nullptr);
        up->set_bottom_side(100, SidePercent, nullptr);
        up->show();
        win->show();
        return up;
    }();
    return made;
}

// Draws the screen as its window shows it, each text item on each of its first pages.
void draw(Interaction& inter)
{
    CUserPanel* up = panel();
    up->data = &inter;
    for (short page = 1; page <= kPagesDrawn; page++) {
        bool more = false;
        for (short i = 1; i <= inter.tot_item; i++) {
            Item_sup& it = inter.item[i];
            if (it.type != 4 || !it.data) continue;
            Texte_sup* t = static_cast<Texte_sup*>(it.data);
            t->cur = static_cast<short>(page <= t->tot ? page : 1);
            more = more || page < t->tot;
        }
        draw_supervisor(up);
        if (!more) break;
    }
    up->data = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_headless_program();
    const std::string bytes = file_of(std::string(data, data + size));
    const std::string path =
        fuzz::write_input("ECRANS.SUP", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    CStructFile file;
    if (!file.open(path.c_str())) std::abort();  // the file made here is whole
    Interaction inter;
    if (!read_interaction(&file, 1, &inter)) return 0;
    if (!supervisor_window_fits(inter.w, inter.h)) std::abort();
    read_text(inter.fonction);
    for (short i = 1; i <= inter.tot_item; i++) {
        const Item_sup& it = inter.item[i];
        if (it.type == 3 && it.data) read_text(static_cast<const Button_sup*>(it.data)->fonction);
        if (it.type == 4 && it.data) {
            const Texte_sup* t = static_cast<const Texte_sup*>(it.data);
            for (short k = 1; k <= t->tot; k++) read_text(t->t[k].s);
        }
    }
    draw(inter);
    delete_interaction(&inter);
    return 0;
}
