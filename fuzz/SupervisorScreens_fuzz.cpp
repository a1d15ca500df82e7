// Supervisor screens: the input is one screen, set as an area of a screen file, and read as the
// program reads a screen before it shows it: its window, its function, its items (drawings,
// pictures, buttons, pages of text). A screen read asks for a window no display exceeds, and
// every item's data is there to be shown.
#include "FuzzInput.h"

#include "framework/CStructFile.h"
#include "framework/Supervis.h"

#include <cstdlib>
#include <cstring>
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
    delete_interaction(&inter);
    return 0;
}
