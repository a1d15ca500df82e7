/*
 * Turns a dialog's resource text into a window with its controls. The constructor reads the text
 * and checks its first word, then build walks the records one by one, creating a child for each
 * control, and afterwards fills in the opening focus, the keyboard chain and the final size. When
 * the text is absent or is not a dialog, only missing_description is set and no control is made.
 * The typed look-ups at the end find children by item number and check their kind before casting.
 */
#include "framework/CDialog.h"

#include "framework/CApplication.h"
#include "framework/CBitmap.h"
#include "framework/CButton.h"
#include "framework/CList.h"
#include "framework/CResFile.h"
#include "framework/CScroll.h"
#include "framework/CSlider.h"
#include "framework/CTextedit.h"
#include "framework/Resedit.h"
#include "framework/Startup.h"
#include "platform/WindowManager.h"

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <string>
#include <memory>

using namespace platform;

// Each axis grows on its own, and only for an item that passes the size reached so far. With a
// client width of 100 and a margin of 6, an item ending at 110 gives 116; a next one ending at 114
// then fits and changes nothing.
platform::Point fitted_client_size(platform::Point client, const std::vector<platform::Rect>& items, int32_t margin)
{
    platform::Point size = client;
    for (const platform::Rect& r : items) {
        if (r.empty()) continue;
        if (r.right > size.x) size.x = r.right + margin;
        if (r.bottom > size.y) size.y = r.bottom + margin;
    }
    return size;
}

std::string missing_dialog_text(const char* file, short number)
{
    // \xEA is a single byte, the circumflexed e of Windows-1252, and \r separates the two lines of
    // the message.
    return "Le dialogue " + std::to_string(number) + " du fichier " + (file ? file : "") +
        " est introuvable.\rL'installation de Brindle-Cot est peut-\xEAtre incorrecte.";
}

bool is_focusable_kind(short uid)
{
    // Kinds 9 to 12 are the list, pop-up list, check box and radio button, as in the look-ups
    // below. Scroll bars (13) and sliders (23) are left out, so build does not pick them for the
    // opening focus.
    return uid == kButtonUid || uid == 9 || uid == 10 || uid == 11 || uid == 12 || uid == kTexteditUid;
}

namespace {

// A dialog's name in scripts: its resource file (whatever the case it is written in) and number.
std::string dialog_script_name(const char* file, short number)
{
    std::string name = "dialog ";
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // accented letters have where char is signed.
    for (const char* c = file ? file : ""; *c; ++c) name += (char)std::tolower((unsigned char)*c);
    return name + " " + std::to_string(number);
}

}  // namespace

CDialog::CDialog(const char* folder, const char* file, short number, EventHandler handler, short window_style)
    : CWindow((short)(WinDialog | window_style)), id_dial(number)
{
    uid = kDialogUid;
    name_for_scripts(dialog_script_name(file, number));
    if (WindowManager* wm = WindowManager::current()) wm->release_capture();
    if (application) application->set_cursor_wait();
    event_handler = handler;
    // Made before the early returns below, so the destructor finds a valid pointer whichever way
    // construction ends.
    tabevt = new CArrayElem((short)sizeof(Event));
    if (!file) return;
    dsp = (char*)read_res(folder, file, 11, number);
    // Only an absent resource clears the number; a resource that is there but does not begin with
    // "dialog" keeps it, and both set missing_description.
    if (!dsp) id_dial = 0;
    if (!dsp || std::strncmp(dsp, "dialog", 6) != 0) {
        missing_description = missing_dialog_text(file, number);
        return;
    }
    build(dsp);
}

CDialog::~CDialog()
{
    std::free(dsp);
    dsp = nullptr;
    delete tabevt;
    tabevt = nullptr;
}

namespace {

// A text parameter, freed when it goes.
struct Text {
    // Owns the string that extract_string_param returns. Copying is ruled out because two copies
    // would free the same string.
    Text(const char* record, short n) : s(extract_string_param(record, n)) {}
    ~Text() { std::free(s); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    char* s;
};

short centred(short position, short size, short screen)
{
    // Only -1 asks for centring: a size of 300 on a screen of 800 gives 250. Other negative
    // positions are kept as they are.
    return position == -1 ? (short)((screen - size) / 2) : position;
}

void place(CPanel* c, short w, short h, short x, short y)
{
    c->set_dimension(w, h);
    c->set_position(x, y);
}

void show_enable(CPanel* c, short visible, short enabled)
{
    // Acts only to show or to disable; a control that is not to be visible is left in the state it
    // was created in.
    if (visible) c->show();
    if (!enabled) c->disable();
}

// The record's keyword, from the table of control kinds; -1 for a line that builds nothing.
int keyword(const char* line)
{
    // The place in this table is the case number in build, so the two must change together. Only
    // the start of the line is compared, so "te" also takes longer words that begin with it, and
    // an "items" line matches nothing.
    static const char* const keywords[] = {"button", "list",  "popup", "check",  "radio",    "te",       "scroll",
                                           "slider", "label", "frame", "bitmap", "progress", "userpane", "colorchoice"};
    for (int k = 0; k < (int)(sizeof keywords / sizeof *keywords); k++)
        if (std::strncmp(line, keywords[k], std::strlen(keywords[k])) == 0) return k;
    return -1;
}

}  // namespace

void CDialog::build(const char* text)
{
    auto p = [&](const char* r, short n) { return extract_integer_param(r, n); };
    const short w = p(text, 1), h = p(text, 2);
    set_dimension(w, h);
    set_position(centred(p(text, 3), w, SCREEN_WIDTH), centred(p(text, 4), h, SCREEN_HEIGHT));
    {
        Text title(text, 5);
        set_title(title.s);
    }
    // The page goes in the upper 16 bits and the anchor is added as a signed number: page 2 with
    // anchor 5 gives 131077. Shifting as unsigned keeps a negative page from overflowing.
    help_reference = (int32_t)((uint32_t)p(text, 6) << 16) + (short)p(text, 7);

    const char* r = next_object(text);
    while (r) {
        // Found before the record is handled, because `items` may move it on past the line of
        // entries.
        const char* next = next_object(r);
        // The fifth parameter is the item number except in a bitmap record, where it is the
        // visible flag and the item is the third.
        const short id = p(r, 5);
        // The entries of a list, pop-up list or radio group are on the line after it, which is
        // taken whatever it holds; on the last line there are none.
        auto items = [&](short n, auto add) {
            // A count of 0 takes no line, so the line that follows is read as a record of its own.
            if (n == 0) return;
            if (next && std::strncmp(next, "items", 5) == 0)
                for (short k = 1; k <= n; k++) {
                    Text entry(next, k);
                    add(k, entry.s);
                }
            if (next) next = next_object(next);
        };
        switch (keyword(r)) {
        case 0: {
            CButton* b = new CButton(this, id);
            place(b, p(r, 1), p(r, 2), p(r, 3), p(r, 4));
            Text title(r, 6);
            b->set_title(title.s);
            b->set_default(p(r, 7));
            // When several buttons carry the flag, the last one read gives the dialog its item;
            // the same goes for the cancel item below.
            if (p(r, 7)) enter_item = id;
            b->set_escape(p(r, 11));
            if (p(r, 11)) esc_item = id;
            show_enable(b, p(r, 8), p(r, 9));
            b->next_item = p(r, 10);
            break;
        }
        case 1: {
            CList* l = new CList(this, id);
            place(l, p(r, 1), p(r, 2), p(r, 3), p(r, 4));
            items(p(r, 6), [&](short, const char* s) { l->add(s); });
            show_enable(l, p(r, 7), p(r, 8));
            l->next_item = p(r, 9);
            break;
        }
        case 2: {
            CPopup* l = new CPopup(this, id);
            // The record's height is not used: a pop-up list gets half the screen height.
            place(l, p(r, 1), (short)(SCREEN_HEIGHT / 2), p(r, 3), p(r, 4));
            items(p(r, 6), [&](short, const char* s) { l->add(s); });
            show_enable(l, p(r, 7), p(r, 8));
            // Comes after the entries are added, so that the one to select is already there.
            l->set_cur(p(r, 9));
            l->next_item = p(r, 10);
            break;
        }
        case 3: {
            CCheck* c = new CCheck(this, id);
            Text title(r, 6);
            // set_title sets the width to the text's plus 15, and place then makes it the text's
            // plus 22, so the order matters: a text of 50 ends at 72, not 65.
            c->set_title(title.s);
            place(c, (short)(control_text_width(title.s) + 22), p(r, 2), p(r, 3), p(r, 4));
            c->set_value(p(r, 7));
            show_enable(c, p(r, 8), p(r, 9));
            c->next_item = p(r, 10);
            break;
        }
        case 4:
            // One record makes the whole group. First item 30, count 3, selected 2, step 20 and y
            // 40 give items 30, 31 and 32 at y 40, 60 and 80, with 31 checked and 30 as the head.
            // They all share the same next item.
            items(p(r, 6), [&](short k, const char* title) {
                CRadio* b = new CRadio(this, (short)(id + k - 1), k == 1 ? 1 : 0);
                b->set_title(title);
                place(b, (short)(control_text_width(title) + 22), 20, p(r, 3), (short)(p(r, 4) + (k - 1) * p(r, 2)));
                b->set_value(k == p(r, 7) ? 1 : 0);
                show_enable(b, p(r, 8), p(r, 9));
                b->next_item = p(r, 10);
            });
            break;
        case 5: {
            CTextedit* t = new CTextedit(this, id, p(r, 6), p(r, 11), 0);
            place(t, p(r, 1), p(r, 2), p(r, 3), p(r, 4));
            t->set_max_char(p(r, 7));
            show_enable(t, p(r, 8), p(r, 9));
            t->next_item = p(r, 10);
            // The first text field takes the opening focus even when other controls come before it
            // in the text.
            if (!first_focus) {
                first_focus = id;
                t->select_all();
            }
            break;
        }
        case 6: {
            CScroll* s = new CScroll(this, id, p(r, 6));
            place(s, p(r, 1), p(r, 2), p(r, 3), p(r, 4));
            s->set_min_max(p(r, 7), p(r, 8));
            s->set_steps(p(r, 10), p(r, 11));
            s->set_value(p(r, 9));
            show_enable(s, p(r, 12), p(r, 13));
            break;
        }
        case 7: {
            CSlider* s = new CSlider(this, id, p(r, 6));
            place(s, p(r, 1), p(r, 2), p(r, 3), p(r, 4));
            s->set_min_max(p(r, 7), p(r, 8));
            s->set_value(p(r, 9));
            if (p(r, 10)) s->show();
            // The qualified name calls CUserPanel's disable, whatever CSlider declares under that
            // name.
            if (!p(r, 11)) s->CUserPanel::disable();
            break;
        }
        case 8: {
            CLabel* l = new CLabel(this, id, p(r, 7));
            place(l, p(r, 1), p(r, 2), p(r, 3), p(r, 4));
            Text t(r, 6);
            l->set_text(t.s);
            if (p(r, 8)) l->show();
            break;
        }
        case 9: {
            CFrame* f = new CFrame(this, id, p(r, 7));
            place(f, p(r, 1), p(r, 2), p(r, 3), p(r, 4));
            Text t(r, 6);
            f->set_text(t.s);
            if (p(r, 8)) f->show();
            break;
        }
        case 10: {
            CBitmap* b = new CBitmap(this, p(r, 3), p(r, 4));
            b->set_position(p(r, 1), p(r, 2));
            if (p(r, 5)) b->show();
            break;
        }
        case 11: {
            CProgress* g = new CProgress(this, id);
            place(g, p(r, 1), p(r, 2), p(r, 3), p(r, 4));
            if (p(r, 6)) g->show();
            break;
        }
        case 12: {
            CUserPanel* u = new CUserPanel(this);
            // The constructor takes no item number, so it is set here for find_child to go by.
            u->item_id = id;
            place(u, p(r, 1), p(r, 2), p(r, 3), p(r, 4));
            if (p(r, 6)) u->show();
            break;
        }
        case 13: {
            CColorChoice* c = new CColorChoice(this, id);
            place(c, p(r, 1), p(r, 2), p(r, 3), p(r, 4));
            if (p(r, 6)) c->show();
            break;
        }
        default: break;
        }
        r = next;
    }
    // Without a text field, the first child of a focusable kind in creation order is taken,
    // whether or not it is shown or enabled; item 1 stands when there is none.
    if (!first_focus) {
        first_focus = 1;
        for (short i = 1; i <= children.total(); i++) {
            CPanel* c = (CPanel*)children.get(i);
            if (is_focusable_kind(c->uid)) {
                first_focus = c->item_id;
                break;
            }
        }
    }
    // A next item of 0 means the record gave none. This waits until all the controls exist and are
    // placed, since the search depends on their positions.
    for (short i = 1; i <= children.total(); i++) {
        CPanel* c = (CPanel*)children.get(i);
        if (c->next_item == 0) c->next_item = find_next_control_tab(this, c);
    }
    fit_items(p(text, 3) == -1, p(text, 4) == -1);
}

void CDialog::fit_items(bool centre_x, bool centre_y)
{
    WindowManager* wm = WindowManager::current();
    // Without a live window there is no client area to measure, and the size from the description
    // stays.
    if (!wm || !hwnd || !wm->exists(hwnd)) return;
    std::vector<platform::Rect> items;
    for (short i = 1; i <= children.total(); i++) {
        CPanel* c = (CPanel*)children.get(i);
        const short x = c->get_x(), y = c->get_y();
        items.push_back({x, y, x + c->get_width(), y + c->get_height()});
    }
    const platform::Rect client = wm->client_rect(hwnd);
    const platform::Point size = fitted_client_size({client.width(), client.height()}, items, kItemMargin);
    if (size.x == client.width() && size.y == client.height()) return;
    // The growth is measured on the client area and added to the outer size, which keeps the
    // borders: a client width of 200 in a window of 206, needing 216, gives 222.
    const short w = (short)(get_width() + size.x - client.width()),
                h = (short)(get_height() + size.y - client.height());
    set_dimension(w, h);
    // An axis the description centres is centred again for the new size; the other keeps its
    // position.
    set_position(centre_x ? centred(-1, w, SCREEN_WIDTH) : get_x(), centre_y ? centred(-1, h, SCREEN_HEIGHT) : get_y());
}

CPanel* CDialog::child_of_kind(short id, short kind)
{
    CPanel* c = find_child(id);
    // An item of another kind counts as absent, which is what makes the casts in the look-ups
    // below valid. Their numbers must match the uid each class sets in its constructor.
    return c && c->uid == kind ? c : nullptr;
}

CUserPanel* CDialog::up(short id)
{
    return (CUserPanel*)child_of_kind(id, 7);
}
CButton* CDialog::button(short id)
{
    return (CButton*)child_of_kind(id, 8);
}
CList* CDialog::list(short id)
{
    return (CList*)child_of_kind(id, 9);
}
CPopup* CDialog::popup(short id)
{
    return (CPopup*)child_of_kind(id, 10);
}
CCheck* CDialog::check(short id)
{
    return (CCheck*)child_of_kind(id, 11);
}
// The group walks of CRadio rely on null here to find where a run of buttons ends.
CRadio* CDialog::radio(short id)
{
    return (CRadio*)child_of_kind(id, 12);
}
CScroll* CDialog::scroll(short id)
{
    return (CScroll*)child_of_kind(id, 13);
}
CTextedit* CDialog::te(short id)
{
    return (CTextedit*)child_of_kind(id, 14);
}
CLabel* CDialog::label(short id)
{
    return (CLabel*)child_of_kind(id, 20);
}
CFrame* CDialog::frame(short id)
{
    return (CFrame*)child_of_kind(id, 21);
}
CSlider* CDialog::slider(short id)
{
    return (CSlider*)child_of_kind(id, 23);
}
CProgress* CDialog::progress(short id)
{
    return (CProgress*)child_of_kind(id, 25);
}
