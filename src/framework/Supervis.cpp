/*
 * Shows screens of pictures, buttons and paged texts read from the areas of the file `sup_file`,
 * and acts on the buttons the user chooses. call_sup opens a screen in a slot of `run`; a modal
 * one it steps itself until it closes, any other is stepped by run_sup. The event handler
 * supervisor_proc does not act on a choice: dispatch_supervisor leaves the item's number in the
 * slot's return_value, and the stepping loop carries out the button's action later, outside the
 * handler. Slots, items and text pages are numbered from 1, with 0 meaning none. A screen's window
 * and panel point at the Interaction held in its slot, so the slot must keep its address while
 * they exist.
 */
#include "framework/Supervis.h"

#include "framework/Bitmap.h"
#include "framework/CApplication.h"
#include "framework/CFont.h"
#include "framework/CRect.h"
#include "framework/CResFile.h"
#include "framework/CStructFile.h"
#include "framework/CUserPanel.h"
#include "framework/CWindow.h"
#include "framework/Colors.h"
#include "framework/DefaultHandlers.h"
#include "framework/Event.h"
#include "framework/MouseTracking.h"
#include "framework/ProgramFiles.h"
#include "framework/Startup.h"
#include "framework/SupervisorLanguage.h"
#include "framework/UserInput.h"
#include "framework/Vector.h"
#include "framework/VectorDrawing.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// File the screens are read from; while it is empty open_interaction opens nothing.
CString sup_file;
// Id last asked of call_sup, set even when the screen cannot be opened; a screen that replaces
// another through action 3 inside a wait does not change it.
short last_call_sup = 0;

namespace sup {
// Slots held by pointer, so that growing the vector does not move a Run_data that a window, a
// panel or a waiting call_sup refers to. Slot 0 is kept unused.
std::vector<std::unique_ptr<Run_data>> run;
// run_max is the highest slot number and run_tot the number of open slots. from_run_index names
// the slot opening the next screen: open_interaction copies it into `previous` and clears it.
short run_max = 0, run_tot = 0, from_run_index = 0;
}  // namespace sup

using namespace sup;

namespace {

constexpr int32_t kAreaLimit = 32767;  // offsets inside a screen's area are 16-bit
// Bytes of one index entry in area 1: the screen's id is in bytes 0 and 1, the number of its area
// in bytes 6 and 7.
constexpr int32_t kIndexEntry = 40;
// Longest line of text in characters, and the length at which justifying stops adding spaces.
constexpr int32_t kLineLimit = 499, kSpreadLimit = 399;
const char kMisc[] = "MISC", kClasses[] = "CLASSES.RES";

// While it is not 0, open_interaction makes each new screen modal.
short wait_depth = 0;  // waits of call_sup in progress
// Set by dispatch_supervisor so that run_sup does not close the slot, and free the button, in the
// middle of the press.
CUserPanel* tracking = nullptr;  // the panel whose button follows a press

// Reads little-endian fields from an area, never past its end; any shortfall marks it bad.
struct AreaReader {
    const unsigned char* p;
    int32_t n, pos = 0;
    bool ok = true;

    // A failure is kept: once `ok` is false each later read gives 0 or nothing, so a caller may
    // read a run of fields and test `ok` once at the end.
    bool has(int32_t k) { return ok && (ok = k >= 0 && pos + k <= n); }
    short w16()
    {
        if (!has(2)) return 0;
        const short v = (short)(p[pos] | (p[pos + 1] << 8));
        pos += 2;
        // The cast gives the sign: bytes 0x34 0x12 make 0x1234, and 0xFF 0xFF make -1.
        return v;
    }
    int32_t w32()
    {
        // The halves go through uint16_t because a negative low half would otherwise spread its
        // sign over the high one: 0xFFFF then 0x0001 must give 0x0001FFFF.
        const uint16_t lo = (uint16_t)w16(), hi = (uint16_t)w16();
        return (int32_t)((uint32_t)lo | ((uint32_t)hi << 16));
    }
    // A record of six 16-bit fields and a word that is not used (an item, a text page).
    void six_and_word(short& a, short& b, short& c, short& d, short& e, short& f)
    {
        // The list is walked from left to right, so the arguments must stand in file order. With
        // the word after them a record takes 6 * 2 + 4 = 16 bytes.
        for (short* field : {&a, &b, &c, &d, &e, &f}) *field = w16();
        w32();
    }
    void bytes(void* to, int32_t k)
    {
        if (!has(k)) return;
        std::memcpy(to, p + pos, (size_t)k);
        pos += k;
    }
    // A 16-bit length and that many bytes, returned zero-terminated; null for a length of 0.
    char* text()
    {
        // A length of 0 is a valid missing text and leaves `ok` alone; a negative length, or one
        // beyond the area, marks the area bad. The block comes from calloc, so its owner releases
        // it with std::free.
        const short len = w16();
        if (!ok || len == 0 || !has(len)) {
            if (len < 0) ok = false;
            return nullptr;
        }
        char* s = (char*)std::calloc((size_t)len + 1, 1);
        bytes(s, len);
        return s;
    }
    // Looks ahead at the width and height in bytes 2 to 5 of the header to find the block's size,
    // then reads header and pixels together. Both are raised to at least 8 and the width to a
    // multiple of 8, at half a byte a pixel: 10 by 5 counts as 16 by 8, that is 64 bytes after the
    // header. A block refused by its header has still been read past, so the fields after it
    // decode correctly.
    char* bitmap()
    {
        if (!has(6)) return nullptr;
        int32_t w = (short)(p[pos + 2] | (p[pos + 3] << 8)), h = (short)(p[pos + 4] | (p[pos + 5] << 8));
        w = std::max<int32_t>(w, 8);
        h = std::max<int32_t>(h, 8);
        w = (w + 7) / 8 * 8;
        const int64_t size = BITMAP_HEADER + (int64_t)w * h / 2;
        if (!has((int32_t)std::min<int64_t>(size, INT32_MAX))) return nullptr;
        char* block = (char*)std::calloc((size_t)size, 1);
        bytes(block, (int32_t)size);
        // The header's own width and height decide the drawing; they must fit the bytes read.
        if (bitmap_colors(block) != 16 || bitmap_width(block) > w || bitmap_height(block) > h) {
            block[0] = block[1] = 0;  // not a 16-colour block: drawn as nothing
        }
        return block;
    }
    Vect_dessin* drawing()
    {
        if (!ok) return nullptr;
        // `size` goes in as the bytes left and comes back as the bytes the drawing took, which is
        // what moves `pos` on.
        short size = (short)std::min<int32_t>(n - pos, kAreaLimit);
        if (size <= 0) {
            ok = false;
            return nullptr;
        }
        Vect_dessin* d = unflat_ptr_to_vect_dessin(p + pos, &size);
        if (!d || size <= 0) {
            delete_vect_dessin(d);
            ok = false;
            return nullptr;
        }
        pos += size;
        return d;
    }
};

// Releases what read_item_data made, by the same type number, so the type must not change while
// the item holds data. Strings go to std::free and structures to delete, as each was allocated.
void delete_item_data(Item_sup& it)
{
    switch (it.type) {
    case 1: delete_vect_dessin((Vect_dessin*)it.data); break;
    case 2: delete_bitmap((char*)it.data); break;
    case 3: {
        Button_sup* b = (Button_sup*)it.data;
        if (b) {
            delete_bitmap(b->bitmap);
            delete_vect_dessin(b->dessin);
            std::free(b->fonction);
        }
        delete b;
        break;
    }
    case 4: {
        Texte_sup* t = (Texte_sup*)it.data;
        if (t && t->t)
            for (short k = 1; k <= t->tot; k++) std::free(t->t[k].s);
        if (t) delete[] t->t;
        delete t;
        break;
    }
    default: break;
    }
    it.data = nullptr;
}

// Reads the part of an item that follows the fixed records. The order of the reads is the layout
// of the file; a type without a case here takes no bytes and gets no data.
bool read_item_data(AreaReader& r, Item_sup& it)
{
    switch (it.type) {
    case 1: it.data = r.drawing(); break;
    case 2: it.data = r.bitmap(); break;
    case 3: {
        Button_sup* b = new Button_sup;
        // Attached to the item before anything is read into it, so that after a failure
        // delete_interaction finds the half-read button and frees it.
        it.data = b;
        r.bytes(b->nom, 32);
        // The name is compared and drawn as a C string, so a field that fills all 32 bytes must
        // still end in a zero.
        b->nom[31] = 0;
        b->id = r.w16();
        // The flags stand ahead of the data they announce; the parts themselves follow later, in
        // the order bitmap, drawing, function.
        const int32_t has_bitmap = r.w32(), has_drawing = r.w32();
        b->act = r.w16();
        b->ref = r.w16();
        const int32_t has_function = r.w32();
        r.bytes(b->fichier, 10);
        b->fichier[9] = 0;
        if (has_bitmap) b->bitmap = r.bitmap();
        if (has_drawing) b->dessin = r.drawing();
        if (has_function) b->fonction = r.text();
        break;
    }
    case 4: {
        Texte_sup* t = new Texte_sup;
        it.data = t;
        const short tot = r.w16();
        // The stored page number does not last: open_interaction puts each text back on page 1.
        t->cur = r.w16();
        t->back_color = r.w16();
        t->bord = r.w16();
        r.w32();
        // Each page takes at least 18 bytes: a count the area cannot hold is refused before
        // anything is reserved for it.
        if (!r.ok || tot < 0 || (int64_t)tot * 18 > r.n - r.pos) return false;
        t->tot = tot;
        // One element more than there are pages, since pages are numbered from 1.
        t->t = new Texte_bloc[(size_t)tot + 1];
        for (short k = 1; k <= tot && r.ok; k++) {
            Texte_bloc& b = t->t[k];
            r.six_and_word(b.color, b.size, b.font, b.style, b.justi, b.maxi);
            b.s = r.text();
        }
        break;
    }
    default: break;
    }
    return r.ok;
}

// Finds the open screen a panel belongs to. close_slot clears `up` first, so a panel being
// destroyed no longer matches; after quit_sup there is no slot to search.
Run_data* slot_of(CUserPanel* up)
{
    for (short i = 1; i <= run_max && i < (short)run.size(); i++)
        if (run[i] && run[i]->in_use && run[i]->up == up) return run[i].get();
    return nullptr;
}

bool text_on(const Interaction& in, bool last)
{
    // Texts of a single page are passed over: they stand on their first and last page at once and
    // would make both paging buttons unavailable for good. With 3 pages and cur 3 the answer is
    // true for `last` and false for the first page.
    for (short i = 1; i <= in.tot_item; i++) {
        const Item_sup& it = in.item[i];
        const Texte_sup* t = it.type == 4 ? (const Texte_sup*)it.data : nullptr;
        if (t && t->tot > 1 && (last ? t->cur >= t->tot : t->cur <= 1)) return true;
    }
    return false;
}

// A paging button is unavailable while some text of several pages shows the page it cannot
// leave; an unavailable button is neither drawn nor chosen.
bool available(const Interaction& in, const Button_sup& b)
{
    if (b.act == 5) return !text_on(in, true);
    if (b.act == 6) return !text_on(in, false);
    return true;
}

const char* standard_picture(short id, short* w, short* h)
{
    // Picture numbers follow the button's id: id 4 uses resource 85. The sizes are written only
    // when the resource is long enough to hold them, so otherwise the caller's values stay.
    const short number = (short)(id + 81);
    const char* block = (const char*)read_res(kMisc, kClasses, 3, number);
    if (block && size_res(kMisc, kClasses, 3, number) >= 6) {
        *w = bitmap_width(block);
        *h = bitmap_height(block);
    }
    return block;
}

// Whether key `key` chooses the button.
bool key_chooses(const Button_sup& b, short key)
{
    switch (b.id) {
    case 1: {
        // Enter (13) or Escape (27) chooses a labelled button whose name equals string 2 or 3 of
        // the resource, so the match follows the resource's wording. Other keys are compared with
        // the first letter of the name.
        CString line;
        if ((key == 13 || key == 27) && gr_string(kMisc, kClasses, 65, key == 13 ? 2 : 3, &line) && line.get() &&
            std::strcmp(line.get(), b.nom) == 0)
            return true;
        // The range is tested before the cast: key 353 cut to a byte would be 97 and choose a
        // button beginning with "a".
        return b.nom[0] && key > 0 && key < 256 &&
            std::tolower((unsigned char)b.nom[0]) == std::tolower((unsigned char)key);
    }
    case 4:
    case 8: return key == 13;
    case 5: return key == 27;
    case 6: return key == 29 || key == 31 || key == 2;
    case 7: return key == 28 || key == 30 || key == 1;
    default: return false;
    }
}

// Only asks for the area to be repainted. A slot that was closed has no panel, hence the test.
void mark(CUserPanel* up, short x1, short y1, short x2, short y2)
{
    if (!up) return;
    CRect r;
    r.init(x1, y1, x2, y2);
    up->dirty_rect(&r);
}

void mark_button(Run_data& rd, short act)
{
    // Marks the first button with action `act` and stops there. The extra pixel takes in the right
    // and bottom edges.
    for (short i = 1; i <= rd.inter.tot_item; i++) {
        const Item_sup& it = rd.inter.item[i];
        if (it.type == 3 && it.data && ((Button_sup*)it.data)->act == act) {
            mark(rd.up, it.x, it.y, (short)(it.x + it.w + 1), (short)(it.y + it.h + 1));
            return;
        }
    }
}

// Turns the first text that can still move in the asked direction, and no other. Clearing
// return_value first makes one choice turn one page.
void turn_page(Run_data& rd, bool forward)
{
    rd.return_value = 0;
    for (short i = 1; i <= rd.inter.tot_item; i++) {
        Item_sup& it = rd.inter.item[i];
        Texte_sup* t = it.type == 4 ? (Texte_sup*)it.data : nullptr;
        if (!t || (forward ? t->cur >= t->tot : t->cur <= 1)) continue;
        t->cur = (short)(t->cur + (forward ? 1 : -1));
        const short x1 = (short)(it.x - 1), y1 = (short)(it.y - 1), x2 = (short)(it.x + it.w + 1);
        mark(rd.up, x1, y1, x2, (short)(it.y + it.h + 1));
        // The strip above the top right corner, where draw_supervisor writes the page counter.
        mark(rd.up, (short)(x2 - 50), (short)(y1 - 22), x2, y1);
        // A paging button is repainted only when the turn changes whether it is available. Of 3
        // pages, going from 1 to 2 brings back button 6 and going from 2 to 3 takes away button 5;
        // with 2 pages one turn does both.
        if (forward) {
            if (t->cur == t->tot) mark_button(rd, 5);
            if (t->cur == 2) mark_button(rd, 6);
        } else {
            if (t->cur == 1) mark_button(rd, 6);
            if (t->cur == t->tot - 1) mark_button(rd, 5);
        }
        return;
    }
}

// The button the user chose, or null when return_value is 0, out of range or names an item that is
// not a button. The pointer lives only until the slot is closed.
const Button_sup* chosen(const Run_data& rd)
{
    const short n = rd.return_value;
    if (n < 1 || n > rd.inter.tot_item || rd.inter.item[n].type != 3) return nullptr;
    return (const Button_sup*)rd.inter.item[n].data;
}

// Closes slot `k`; true when the screen that opened it is still open and modal.
bool close_slot(short k)
{
    Run_data& rd = *run[k];
    const short previous = rd.previous;
    CWindow* win = rd.win;
    // The slot lets go of the window and panel before the window is deleted, so that events during
    // the deletion do not find the slot. The Interaction is freed after the window, because the
    // window's and panel's `data` point at it.
    rd.win = nullptr;
    rd.up = nullptr;
    delete win;
    delete_interaction(&rd.inter);
    rd.in_use = 0;
    rd.return_value = 0;
    rd.previous = 0;
    run_tot--;
    // The number of a closed slot is used again, so no open screen may keep naming it as its
    // opener.
    for (short i = 1; i <= run_max; i++)
        if (run[i]->in_use && run[i]->previous == k) run[i]->previous = 0;
    return previous >= 1 && previous <= run_max && run[previous]->in_use && (run[previous]->inter.flag & kSupModal);
}

// Closes the slot and gives the value call_sup returns: -1 in place of `result` when the opener is
// itself an open modal screen.
short close_with(short k, short result)
{
    return close_slot(k) ? -1 : result;
}

// Steps 2 to 10 of showing a screen: the slot it opened in, or 0.
short open_interaction(short id)
{
    if (sup_file.length() == 0) return 0;
    // A screen that is already open is not opened a second time; call_sup then returns 0.
    for (short i = 1; i <= run_max; i++)
        if (run[i]->in_use && run[i]->id == id) return 0;
    set_main_dir();
    CStructFile f;
    File_info info{};
    if (!f.open(sup_file.get()) || !f.get_info(&info) || info.type != kSupFileType || info.version != 1) return 0;
    // Makes room for ten more when each slot is taken: run_max goes from 10 to 20 and the vector
    // to 21 elements. This leaves at least one free slot, without which the search for one below
    // would run off the end.
    if (run_tot >= run_max) {
        run_max = (short)(run_max + 10);
        while ((short)run.size() <= run_max) run.push_back(std::make_unique<Run_data>());
    }
    // Held by two limits, the number of areas and the length of the index: 12 areas and an index
    // of 400 bytes give min(7, 10) = 7 entries. A negative result simply skips the loop.
    const int32_t entries = std::min<int32_t>(f.get_tot_area() - 5, f.area_length(1) / kIndexEntry);
    short zone = 0;
    for (int32_t e = 0; e < entries && !zone; e++) {
        unsigned char entry[kIndexEntry];
        if (!f.read_area(1, e * kIndexEntry, kIndexEntry, entry)) break;
        if ((short)(entry[0] | (entry[1] << 8)) == id) zone = (short)(entry[6] | (entry[7] << 8));
    }
    if (!zone) return 0;
    short k = 1;
    while (run[k]->in_use) k++;
    Run_data& rd = *run[k];
    rd = Run_data();
    if (!read_interaction(&f, zone, &rd.inter)) return 0;
    // The slot counts as taken only once the screen has been read; a failed read returns earlier
    // and leaves it free, with run_tot unchanged.
    rd.in_use = 1;
    rd.id = id;
    rd.zone = zone;
    std::snprintf(rd.fichier, 99, "%s", sup_file.get());
    run_tot++;

    Interaction& in = rd.inter;
    CWindow* win = new CWindow(WinTopmost);
    win->name_for_scripts("supervisor " + std::to_string(id));
    // The height grows before the centring below uses it: a screen 300 high becomes 320, and on a
    // display 768 high it is placed at y = (768 - 320) / 2 = 224. Position modes other than 2 and
    // 3 keep the coordinates of the file.
    in.h = (short)(in.h + 20);
    if (in.pos_mode == 2 || in.pos_mode == 3) {
        in.x = (short)((SCREEN_WIDTH - in.w) / 2);
        in.y = (short)((SCREEN_HEIGHT - in.h) / 2);
    }
    win->set_position(in.x, in.y);
    win->set_dimension(in.w, in.h);
    win->event_handler = supervisor_proc;
    win->data = &in;
    CUserPanel* up = new CUserPanel(win);
    up->item_id = 1;
    up->data = &in;
    up->event_handler = supervisor_proc;
    up->set_left_side(0, SidePixels, nullptr);
    up->set_top_side(0, SidePixels, nullptr);
    up->set_right_side(100, SidePercent, nullptr);
    up->set_bottom_side(100, SidePercent, nullptr);
    // Stored before anything is shown, so that slot_of can match the panel as soon as it gets
    // events.
    rd.win = win;
    rd.up = up;
    rd.return_value = 0;
    rd.previous = from_run_index;
    for (short i = 1; i <= in.tot_item; i++)
        if (in.item[i].type == 4 && in.item[i].data) ((Texte_sup*)in.item[i].data)->cur = 1;
    // Used once: a screen opened later from elsewhere must not be tied to this opener.
    from_run_index = 0;
    // Overrides the file's flag, so that call_sup waits on the new screen too instead of returning
    // -1 at once.
    if (wait_depth) in.flag |= kSupModal;
    up->show();
    win->show();
    win->set_focus(1);
    return k;
}

// Tested by the waiting loop of call_sup and by the press loop of dispatch_supervisor, so that
// neither keeps the program from ending.
bool quitting()
{
    return !application || application->want_quit;
}

}  // namespace

// Starts with ten usable slots, 11 elements with the unused slot 0. Clearing `run` does not close
// windows, so screens still open have to be closed with quit_sup beforehand.
void init_sup()
{
    sup_file.set("");
    run.clear();
    run_max = 10;
    run_tot = 0;
    run.resize((size_t)run_max + 1);
    for (auto& r : run) r = std::make_unique<Run_data>();
    from_run_index = 0;
    wait_depth = 0;
}

// Closes each open screen through close_slot, which deletes its window and data, before the slots
// themselves go.
void quit_sup()
{
    for (short i = 1; i <= run_max && i < (short)run.size(); i++)
        if (run[i] && run[i]->in_use) close_slot(i);
    run.clear();
    run_max = run_tot = 0;
}

// Returns 0 when the screen could not be opened, -1 when it opened without being modal and run_sup
// will step it, else the value it closed with. The outer loop serves action 3, where one screen
// replaces another without deeper calls; action 4 calls this function again while the present
// screen stays open.
short call_sup(short id)
{
    last_call_sup = id;
    for (;;) {
        const short k = open_interaction(id);
        if (!k) return 0;
        if (!(run[k]->inter.flag & kSupModal)) return -1;
        // Raised after the screen is opened, so that it affects the screens opened during this
        // wait and not this one.
        wait_depth++;
        short next = 0;  // a screen that replaces this one
        short result = 0;
        for (;;) {
            if (application) application->idle();
            Run_data& rd = *run[k];
            if (!rd.in_use) break;  // closed under us (the supervisor quit)
            if (quitting()) {
                result = close_with(k, 0);
                break;
            }
            // The screen's own function runs at each pass, whether or not a button was chosen; a
            // result other than 0 closes the screen with that value.
            if (rd.inter.fonction) {
                const short r = executer_fonction(rd.inter.fonction);
                if (r) {
                    result = close_with(k, r);
                    break;
                }
            }
            const Button_sup* b = chosen(rd);
            if (!rd.return_value) continue;
            if (!b) {
                rd.return_value = 0;
                continue;
            }
            if (b->act == 2) {
                // `ref` is passed by value, so it has been copied before closing frees the button.
                result = close_with(k, b->ref);
                break;
            }
            if (b->act == 3) {
                // Read before close_slot, which frees the button `b` points at.
                next = b->ref;
                close_slot(k);
                break;
            }
            if (b->act == 4) {
                const short ref = b->ref;
                // Cleared before the inner wait; left set, the same choice would open the screen
                // again as soon as this loop resumed.
                rd.return_value = 0;
                from_run_index = k;
                call_sup(ref);  // modal, as every screen opened during a wait
                continue;
            }
            if (b->act == 5 || b->act == 6) {
                turn_page(rd, b->act == 5);
                continue;
            }
            if (b->act == 7) {
                // A result of 0 keeps the screen open, and the choice is cleared below like one
                // with an action not handled here.
                const short r = b->fonction ? executer_fonction(b->fonction) : 0;
                if (r) {
                    result = close_with(k, r);
                    break;
                }
            }
            rd.return_value = 0;
        }
        wait_depth--;
        if (!next) return result;
        id = next;  // at the first level the new screen is modal only when it says so
    }
}

// One step for the screens that are not modal. After closing or opening a screen it leaves the
// loop, since the slots have changed; the remaining ones wait for the next call. The return value
// is 1 in each case.
short run_sup()
{
    if (!run_tot) return 1;
    for (short k = 1; k <= run_max && k < (short)run.size(); k++) {
        Run_data& rd = *run[k];
        // A modal screen is stepped by the call that waits on it; a screen whose button
        // follows a press stays open until the press ends.
        if (!rd.in_use || (rd.inter.flag & kSupModal) || rd.up == tracking) continue;
        if (rd.inter.fonction) {
            const short r = executer_fonction(rd.inter.fonction);
            if (r) {
                close_slot(k);
                break;
            }
        }
        if (!rd.return_value) continue;
        const Button_sup* b = chosen(rd);
        if (!b) {
            rd.return_value = 0;
            continue;
        }
        // Copied out because `b` is gone once the slot is closed, and `ref` is still needed after
        // that.
        const short act = b->act, ref = b->ref;
        if (act == 2) {
            close_slot(k);
            break;
        }
        if (act == 3) {
            close_slot(k);
            // The closed slot must not become the opener of the screen that replaces it.
            from_run_index = 0;
            call_sup(ref);
            break;
        }
        if (act == 4) {
            rd.return_value = 0;
            from_run_index = k;
            call_sup(ref);
            break;
        }
        if (act == 5 || act == 6) {
            turn_page(rd, act == 5);
            continue;
        }
        if (act == 7) {
            const short r = b->fonction ? executer_fonction(b->fonction) : 0;
            if (r) {
                close_slot(k);
                break;
            }
        }
        rd.return_value = 0;
    }
    return 1;
}

// Fills `inter` from area `zone` and returns 1, or 0 when the area is missing, damaged or of a
// refused size. On success the caller owns the contents and frees them with delete_interaction.
short read_interaction(CStructFile* file, short zone, Interaction* inter)
{
    *inter = Interaction();
    const int32_t length = file ? file->area_length(zone) : 0;
    // The fixed part takes 15 * 2 + 2 * 4 = 38 bytes, so a shorter area cannot hold a screen.
    if (length < 38 || length > kAreaLimit) return 0;
    std::vector<unsigned char> area((size_t)length);
    if (!file->read_area(zone, 0, length, area.data())) return 0;
    AreaReader r{area.data(), length};
    short* fields[] = {&inter->version,    &inter->x,          &inter->y,           &inter->w,     &inter->h,
                       &inter->min_w,      &inter->min_h,      &inter->max_w,       &inter->max_h, &inter->pos_mode,
                       &inter->back_color, &inter->bord_color, &inter->titre_color, &inter->flag,  &inter->tot_item};
    for (short* f : fields) *f = r.w16();
    // A screen larger than any display is damage, not a window to allocate.
    if (!supervisor_window_fits(inter->w, inter->h)) return 0;
    const int32_t has_function = r.w32();
    r.w32();
    if (has_function) inter->fonction = r.text();
    const short tot = inter->tot_item;
    // Held at 0 until the array exists, so that the count does not promise items that are not
    // there.
    inter->tot_item = 0;
    // Each item record takes 16 bytes: a count the area cannot hold is refused at once.
    if (!r.ok || tot < 0 || (int64_t)tot * 16 > length - r.pos) {
        delete_interaction(inter);
        return 0;
    }
    inter->item = new Item_sup[(size_t)tot + 1];
    inter->tot_item = tot;
    // The fixed records of the items all come first and their data follow in the same order, hence
    // two loops: 3 items take 48 bytes before the first item's data. The first loop also supplies
    // the types the second depends on.
    for (short i = 1; i <= tot; i++) {
        Item_sup& it = inter->item[i];
        r.six_and_word(it.version, it.type, it.x, it.y, it.w, it.h);
    }
    for (short i = 1; i <= tot && r.ok; i++) read_item_data(r, inter->item[i]);
    if (!r.ok) {
        delete_interaction(inter);
        return 0;
    }
    return 1;
}

// Frees the contents but not `inter` itself, which lies inside a Run_data. The pointers and the
// count are reset, so a second call does nothing.
void delete_interaction(Interaction* inter)
{
    if (!inter) return;
    if (inter->item)
        for (short i = 1; i <= inter->tot_item; i++) delete_item_data(inter->item[i]);
    delete[] inter->item;
    std::free(inter->fonction);
    inter->item = nullptr;
    inter->fonction = nullptr;
    inter->tot_item = 0;
}

// Breaks a text into lines no wider than `width`, each with its place. The panel must already have
// the text's font, since widths are measured with it. Letters gather in `word`, which joins `line`
// at a space. '@' ends a line and '\n' is ignored; '\r' ends a line too, except in mode 4, where
// it counts as a space.
std::vector<SupLine> lay_out_texte_bloc_sup(CUserPanel* up, const char* text, int32_t length, short justi, short x,
                                            short y, short size, short width)
{
    std::vector<SupLine> lines;
    short baseline = (short)(y + size);
    const short space = up->string_width(" ");
    std::string line, word;
    auto emit = [&](bool at_end) {
        std::string s = line;
        if ((int32_t)s.size() > kLineLimit) s.resize(kLineLimit);
        // '@' is the line break in the source text, so a visible one is written as '$' and turned
        // back here, after the splitting.
        std::replace(s.begin(), s.end(), '$', '@');
        if (justi == 4) {
            if (!s.empty() && s.back() == ' ') s.pop_back();
            const int32_t free_space = width - up->string_width(s.c_str());
            // Only a nearly full line is stretched. With a width of 300, a text of 280 and a space
            // of 4, the 20 left are at most 100 and give 5 extra spaces; a line with more than a
            // third free stays as it is.
            if (!at_end && space > 0 && free_space <= width / 3 && free_space >= space) {
                int32_t n = free_space / space;
                // Without a space in the line nothing could be inserted, `n` would stay above 0
                // and the loop would not end.
                const bool has_space = s.find(' ') != std::string::npos;
                while (n > 0 && has_space && (int32_t)s.size() < kSpreadLimit) {
                    // Each pass widens each gap by one space until none are left: 5 spaces over 3
                    // gaps add 2, 2 and 1.
                    for (size_t i = 0; i < s.size() && n > 0 && (int32_t)s.size() < kSpreadLimit; i++) {
                        if (s[i] != ' ') continue;
                        s.insert(i, 1, ' ');
                        n--;
                        while (i < s.size() && s[i] == ' ') i++;  // past this run of spaces
                    }
                }
            }
        }
        // Measured again because the line may have been stretched. Mode 2 sets it to the right, 3
        // in the middle, and the others leave it at `x`.
        const short w = up->string_width(s.c_str());
        short at = x;
        if (justi == 2)
            at = (short)(x + width - w);
        else if (justi == 3)
            at = (short)(x + (width - w) / 2);
        lines.push_back({s, at, baseline});
        // Lines are six fifths of the size apart, in whole numbers: size 12 gives 14. The limit
        // keeps the sum within a short for very long texts.
        baseline = (short)std::clamp<int32_t>(baseline + size * 6 / 5, SHRT_MIN, SHRT_MAX);
        line.clear();
    };
    for (int32_t i = 0; i < length && text[i]; i++) {
        char c = text[i];
        if (c == '\n') continue;
        if (c == '\r' && justi == 4) c = ' ';
        if (c == '\r' || c == '@') {
            line += word;
            word.clear();
            emit(c == '@');
            continue;
        }
        // When the next character no longer fits, the finished line goes out and the word begun
        // moves to the next one. A single word wider than `width` has no line before it, so it is
        // not cut and runs over.
        if (up->string_width((line + word + c).c_str()) > width && !line.empty()) {
            emit(false);
            if (word.empty() && c == ' ') continue;  // the break takes the space
        }
        word += c;
        if (c == ' ') {
            line += word;
            word.clear();
        }
    }
    line += word;
    if (!line.empty()) emit(false);
    return lines;
}

void draw_texte_bloc_sup(CUserPanel* up, short font, short size, short style, const char* text, int32_t length,
                         short justi, short color, short x, short y, short width)
{
    if (!up || !text) return;
    // The font has to be set before the layout below, which measures with it.
    up->set_font(translate_font(font), size, style);
    up->set_color(translate_color(color));
    for (const SupLine& l : lay_out_texte_bloc_sup(up, text, length, justi, x, y, size, width)) {
        up->go_to(l.x, l.baseline);
        up->draw_string(l.text.c_str(), 0);
    }
}

void draw_supervisor(CUserPanel* up)
{
    const Interaction* in = up ? (const Interaction*)up->data : nullptr;
    if (!in) return;
    // The background goes first and the items follow in their order, so a later item covers an
    // earlier one.
    up->set_color(translate_color(in->back_color));
    up->fill_rect(0, 0, up->get_width(), up->get_height(), 0);
    for (short i = 1; i <= in->tot_item; i++) {
        Item_sup& it = in->item[i];
        const short x1 = it.x, y1 = it.y, x2 = (short)(it.x + it.w), y2 = (short)(it.y + it.h);
        if (!it.data) continue;
        if (it.type == 1) draw_dessin(up, (Vect_dessin*)it.data, it.x, it.y, 0, 1, 1);
        if (it.type == 2) draw_image_ptr(up, (const char*)it.data, it.x, it.y);
        if (it.type == 3) {
            const Button_sup& b = *(const Button_sup*)it.data;
            if (!available(*in, b)) continue;
            // The button's id decides its look: 1 is a raised box with the name, 2 its own
            // drawing, 3 its own bitmap, 4 and above a picture from the resources.
            if (b.id == 1) {
                up->set_color(0xC0C0C0);
                up->fill_rect(x1, y1, x2, y2, 0);
                up->set_color(0);
                up->draw_rect(x1, y1, x2, y2, 0);
                up->set_color(0xFFFFFF);
                up->draw_line(x1 + 1, y1 + 1, x2 - 2, y1 + 1, 0);
                up->draw_line(x1 + 2, y1 + 2, x2 - 3, y1 + 2, 0);
                up->draw_line(x1 + 1, y1 + 1, x1 + 1, y2 - 2, 0);
                up->draw_line(x1 + 2, y1 + 2, x1 + 2, y2 - 3, 0);
                up->set_color(0x808080);
                up->draw_line(x1 + 2, y2 - 3, x2 - 3, y2 - 3, 0);
                up->draw_line(x1 + 1, y2 - 2, x2 - 2, y2 - 2, 0);
                up->draw_line(x2 - 2, y1 + 1, x2 - 2, y2 - 2, 0);
                up->draw_line(x2 - 3, y1 + 2, x2 - 3, y2 - 3, 0);
                up->set_font("Arial", 12, 1);
                up->set_color(translate_color(5));
                // Centred by measured width; the baseline lies 4 below the middle to allow for the
                // height of the letters: edges at 100 and 120 give 114.
                up->go_to((short)((x1 + x2 - up->string_width(b.nom)) / 2), (short)((y1 + y2 + 8) / 2));
                up->draw_string(b.nom, 0);
            } else if (b.id == 2) {
                if (b.dessin) draw_dessin(up, b.dessin, it.x, it.y, 0, 1, 1);
            } else if (b.id == 3) {
                draw_image_ptr(up, b.bitmap, it.x, it.y);
            } else if (b.id >= 4) {
                // Also writes the picture's size into the item, so from the first painting on, the
                // area dispatch_supervisor tests for a press is that of the picture.
                if (standard_picture(b.id, &it.w, &it.h))
                    draw_image_res(up, kMisc, kClasses, (short)(b.id + 81), it.x, it.y);
            }
        }
        if (it.type == 4) {
            const Texte_sup& t = *(const Texte_sup*)it.data;
            if (t.cur < 1 || t.cur > t.tot || !t.t) continue;
            if (t.back_color != in->back_color) {
                up->set_color(translate_color(t.back_color));
                up->fill_rect(x1, y1, x2, y2, 0);
            }
            if (t.bord == -1 && t.tot > 1) {
                char counter[32];
                std::snprintf(counter, sizeof counter, "%hd / %hd", t.cur, t.tot);
                up->set_font("Times New Roman", 12, 0);
                up->set_color(0);
                up->go_to((short)(x2 - up->string_width(counter)), (short)(y1 - 5));
                up->draw_string(counter, 0);
            }
            // A border of -1 is a sunken frame, dark above and left and light below and right; any
            // other value but 0 is a colour number for a plain rectangle.
            if (t.bord == -1) {
                up->set_color(0x808080);
                up->draw_line(x1, y1, x2, y1, 0);
                up->draw_line(x1, y1, x1, y2, 0);
                up->set_color(0xFFFFFF);
                up->draw_line(x1, y2, x2, y2, 0);
                up->draw_line(x2, y1, x2, y2, 0);
            } else if (t.bord) {
                up->set_color(translate_color(t.bord));
                up->draw_rect(x1, y1, x2, y2, 0);
            }
            const Texte_bloc& page = t.t[t.cur];
            // The text keeps 10 pixels free on the left and 6 on the right: in a box 200 wide the
            // lines may take 184.
            if (page.s)
                draw_texte_bloc_sup(up, page.font, page.size, page.style, page.s, (int32_t)std::strlen(page.s),
                                    page.justi, page.color, (short)(x1 + 10), (short)(y1 + 6), (short)(x2 - x1 - 16));
        }
    }
}

// Handles a key or a left press on a screen; returns 1 when it is used up and 0 when
// supervisor_proc should pass it to the default handler.
short dispatch_supervisor(Event* e, CUserPanel* up)
{
    Run_data* rd = slot_of(up);
    if (!rd || !e) return 0;
    Interaction& in = rd->inter;
    // Gives null for an unavailable button as well, so one that is not drawn cannot be reached by
    // key or mouse.
    auto button = [&](short i) -> Button_sup* {
        Item_sup& it = in.item[i];
        Button_sup* b = it.type == 3 ? (Button_sup*)it.data : nullptr;
        return b && available(in, *b) ? b : nullptr;
    };
    if (e->type == EvKey) {
        for (short i = 1; i <= in.tot_item; i++) {
            Button_sup* b = button(i);
            if (!b || !key_chooses(*b, e->value)) continue;
            // Action 1 takes the key but reports no choice, so the screen does nothing.
            if (b->act != 1) rd->return_value = i;
            return 1;
        }
        return 0;
    }
    if (e->type != EvPress || !(e->flags & EvfLeft)) return 0;
    for (short i = 1; i <= in.tot_item; i++) {
        Button_sup* b = button(i);
        const Item_sup& it = in.item[i];
        CRect r;
        r.init(it.x, it.y, (short)(it.x + it.w), (short)(it.y + it.h));
        if (!b || !r.point_inside(e->x, e->y)) continue;
        // The button shows inverted while the pointer is over it, until the button is let go.
        up->fill_rect(r.x1, r.y1, r.x2, r.y2, 2);
        bool inside = true;
        tracking = up;
        while (get_mouse_left() && !quitting()) {
            application->idle();
            short x = get_mouse_x(), y = get_mouse_y();
            up->global_to_local(&x, &y);
            // Inverts again only when the pointer crosses the edge; a second inversion restores
            // the first, so `inside` must agree with what is on the screen.
            if ((r.point_inside(x, y) != 0) != inside) {
                inside = !inside;
                up->fill_rect(r.x1, r.y1, r.x2, r.y2, 2);
            }
        }
        tracking = nullptr;
        // Let go outside the button: the crossing has already restored its look, and nothing is
        // chosen.
        if (!inside) return 1;
        up->fill_rect(r.x1, r.y1, r.x2, r.y2, 2);
        if (b->act != 1) rd->return_value = i;
        return 1;
    }
    // Elsewhere the press moves the window.
    if (rd->win) {
        CRect w;
        w.init(rd->win->get_x(), rd->win->get_y(), (short)(rd->win->get_x() + rd->win->get_width()),
               (short)(rd->win->get_y() + rd->win->get_height()));
        // The window's rectangle is in screen coordinates, so the press is converted from the
        // panel's before both go to resize_rect.
        short mx = e->x, my = e->y;
        up->local_to_global(&mx, &my);
        resize_rect(&w, 1, 1, 1, 1, 0, 10000, 0, 10000, mx, my, 1);
        rd->win->set_position(w.x1, w.y1);
    }
    return 1;
}

short supervisor_proc(CPanel* panel, Event* e)
{
    // Both the window and its drawing panel use this handler, and only the panel (uid 7) may be
    // cast to CUserPanel; the window's events go straight to the default handler.
    if (panel && e && panel->uid == 7) {
        CUserPanel* up = (CUserPanel*)panel;
        if (e->type == EvPaint) {
            draw_supervisor(up);
            return 1;
        }
        if ((e->type == EvPress || e->type == EvKey) && dispatch_supervisor(e, up)) return 1;
    }
    return default_event_handler(panel, e);
}
