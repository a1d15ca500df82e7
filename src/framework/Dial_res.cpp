#include "framework/Dial_res.h"

#include "framework/CBitmap.h"
#include "framework/CButton.h"
#include "framework/CDialog.h"
#include "framework/CLabel.h"
#include "framework/CList.h"
#include "framework/CResFile.h"
#include "framework/CScroll.h"
#include "framework/CSlider.h"
#include "framework/CTextedit.h"
#include "framework/ControlHandlers.h"
#include "framework/DefaultHandlers.h"
#include "framework/Startup.h"
#include "platform/TypedNumber.h"
#include "platform/WindowManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

Dial_res* gdr = nullptr;
Tab_str_16 tab_str_16[kBoundNumberFields + 1];

namespace {

constexpr short kNumberBuffer = 16;

// A dialog record read safely: words outside the record read as 0.
struct Record {
    const unsigned char* bytes;
    int32_t size;

    short word(int32_t at) const
    {
        if (at < 0 || at + 2 > size) return 0;
        return (short)(bytes[at] | (bytes[at + 1] << 8));
    }
    // A text of at most `room` bytes from `at`, stopping at its zero or the record's end.
    std::string text(int32_t at, int32_t room) const
    {
        std::string s;
        for (int32_t i = at; i >= 0 && i < size && i < at + room && bytes[i]; i++) s += (char)bytes[i];
        return s;
    }
};

// Where an item's pairs begin (bytes from the item's start) for its kind.
int32_t pairs_offset(const Record& r, int32_t item, short kind)
{
    auto area = [&](int32_t at) { return at + r.word(item + at) / 2 * 2; };
    switch (kind) {
    case 1:
    case 2:
    case 3:
    case 9: return area(18);
    case 4:
    case 5:
    case 6:
    case 7:
    case 13:
    case 14: return area(26);
    case 8: return area(24);
    case 12: return 20;
    default: return 16;
    }
}

// The value of the item's first pair with that code; false when there is none.
bool get_item_par(const Record& r, int32_t item, short code, short* out)
{
    const short kind = r.word(item + 2);
    const int32_t at = item + pairs_offset(r, item, kind);
    const short count = r.word(item + 14);
    for (short k = 0; k < count && at + 4 * k + 4 <= r.size; k++)
        if (r.word(at + 4 * k) == code) {
            *out = r.word(at + 4 * k + 2);
            return true;
        }
    return false;
}

// The byte offsets of the record's items, as far as they lie inside it.
std::vector<int32_t> item_offsets(const Record& r)
{
    std::vector<int32_t> items;
    int32_t at = 20 + r.word(20) + 4 * r.word(16);
    for (short k = 0; k < r.word(14); k++) {
        const short size = r.word(at);
        if (at < 20 || at + 18 > r.size || size < 16) break;
        items.push_back(at);
        at += size;
    }
    return items;
}

constexpr HelpTopic kHelpTopics[] = {
    {44, 350, 1},  {47, 70, 1},   {56, 80, 3},   {57, 80, 4},   {58, 630, 1},  {60, 630, 2},  {61, 630, 3},
    {96, 300, 1},  {98, 430, 1},  {99, 430, 2},  {101, 430, 3}, {104, 440, 2}, {105, 460, 1}, {106, 560, 1},
    {109, 80, 2},  {118, 320, 2}, {119, 520, 1}, {123, 680, 2}, {125, 690, 1}, {126, 690, 3}, {127, 690, 4},
    {128, 640, 1}, {129, 700, 2}, {130, 630, 4}, {131, 630, 5}, {132, 410, 3}, {133, 410, 2}, {134, 380, 2},
    {138, 550, 1}, {141, 570, 1}, {142, 580, 1}, {143, 600, 3}, {144, 580, 2}, {145, 590, 1}, {146, 590, 2},
    {147, 610, 1}, {148, 620, 1}, {155, 250, 2}, {156, 220, 3}, {160, 630, 6}, {162, 600, 2},
};

// Writes a bound numeric field back into its variable: empty text 0, a number its value (held
// to the variable's range), anything else leaves the variable alone.
void write_back(Tab_str_16& e)
{
    if (e.te) e.te->copy_to_buffer();
    if (!e.p || !e.pi) return;
    if (!e.p[0])
        *e.pi = 0;
    else if (const std::optional<short> v = platform::typed_short(e.p))
        *e.pi = *v;
}

void add_strings(CListBase* list, short count, short number)
{
    for (short i = 1; i <= count; i++) {
        CString s;
        if (!gr_string("MISC", "MUSIC.RES", number, i, &s)) return;
        list->add(s.get());
    }
}

// The set of resource dialogs that built the control's dialog, and the dialog's slot in it;
// {null, 0} for a control of another dialog.
struct OwnedSlot {
    Dial_res* set = nullptr;
    short slot = 0;
};
OwnedSlot slot_of_control(CPanel* control)
{
    if (!control || !control->parent || control->parent->uid != kDialogUid) return {};
    Dial_res* set = ((CDialog*)control->parent)->resource_set;
    if (!set) return {};
    for (short s = 1; s <= Dial_res::kSlots; s++)
        if (set->res[s] && set->dial[s] == control->parent) return {set, s};
    return {};
}

int32_t item_of(const Record& r, short id)
{
    for (int32_t at : item_offsets(r))
        if (r.word(at + 12) == id) return at;
    return -1;
}

// Doomed dialogs: closed from inside one of their own actions, deleted when the step ends.
std::vector<CDialog*>& doomed()
{
    static std::vector<CDialog*> list;
    return list;
}

// ---- Building a dialog from its record ----

// The dialog's flags: centred across the screen, down it.
constexpr short kCentredAcross = 0x20, kCentredDown = 0x40;
// An item's flags: the default button, shown, enabled, checked.
constexpr short kItemDefault = 1, kItemShown = 2, kItemEnabled = 4, kItemChecked = 8;
// A static text's flag in place of "shown": the text is centred.
constexpr short kLabelCentred = 2;

// The help topic of dialog `number` (page * 65536 + anchor); 0 for a dialog without one.
int32_t help_topic_of(short number)
{
    int32_t topic = 0;
    for (const HelpTopic& t : kHelpTopics)
        if (t.dialog == number) topic = t.page * 65536 + t.anchor;
    return topic;
}

// A side of the dialog's rectangle, from `lo` to `hi`, moved to the middle of a screen `screen`
// long, its length kept.
void centre_span(short& lo, short& hi, short screen)
{
    const short length = (short)(hi - lo);
    lo = (short)((screen - length) / 2);
    hi = (short)(lo + length);
}

// The dialog's help topic, title, place and size: the record's rectangle, centred across the
// screen and down it as its flags say.
void place_frame(const Record& r, CDialog* d)
{
    if (const int32_t topic = help_topic_of(r.word(12))) d->help_reference = topic;
    short left = r.word(4), top = r.word(6), right = r.word(8), bottom = r.word(10);
    const short flags = r.word(2);
    if (flags & kCentredAcross) centre_span(left, right, SCREEN_WIDTH);
    if (flags & kCentredDown) centre_span(top, bottom, SCREEN_HEIGHT);
    d->set_title(r.text(22, r.word(20) - 2).c_str());
    d->set_position(left, top);
    d->set_dimension((short)(right - left), (short)(bottom - top));
}

// What the items of one dialog share while it is built: its record, the dialog, the caller's
// table, the file its pictures come from, the title of the cancel button, and the text fields
// that may take the first focus.
struct DialogBuild {
    Record r;
    CDialog* d;
    void** table;
    const std::string& file;
    const std::string& section;
    CString cancel_title{};
    short focus_field = 0, first_field = 0;
};

// The dialog's own first pair of code 1 names the table's cell that receives the dialog.
void hand_over_dialog(const DialogBuild& b)
{
    const int32_t pairs = 20 + b.r.word(20);
    for (short k = 0; k < b.r.word(16); k++)
        if (b.r.word(pairs + 4 * k) == 1) {
            if (b.table) b.table[b.r.word(pairs + 4 * k + 2)] = b.d;
            break;
        }
}

// One item being built: its header (rectangle, number, flags, title) and the value of the last
// pair found, through which it binds its control to the caller's table.
struct ItemBuild {
    ItemBuild(DialogBuild& dialog, int32_t item)
        : b(dialog), at(item), x1(dialog.r.word(item + 4)), y1(dialog.r.word(item + 6)), x2(dialog.r.word(item + 8)),
          y2(dialog.r.word(item + 10)), id(dialog.r.word(item + 12)), f(dialog.r.word(item + 16)),
          title(dialog.r.text(item + 20, dialog.r.word(item + 18) - 2))
    {}
    // A word of the item, `offset` bytes from its start.
    short word(int32_t offset) const { return b.r.word(at + offset); }
    // Whether the item has a pair of that code; its value is then `v`.
    bool par(short code) { return get_item_par(b.r, at, code, &v); }
    // The table's cell `value` (a null table or index gives null).
    void* cell(short value) const { return b.table && value >= 0 ? b.table[value] : nullptr; }
    // Pair 1: the table's cell that receives the control.
    void receive(CPanel* c)
    {
        if (par(1) && b.table) b.table[v] = c;
    }
    // The flags show the control and leave it enabled.
    void by_flags(CPanel* c) const
    {
        if (f & kItemShown) c->show();
        if (!(f & kItemEnabled)) c->disable();
    }
    // Pair 2: the caller's function the control runs when used.
    void action(CPanel* c)
    {
        if (par(2) && cell(v)) c->set_execute_proc((ExecuteProc)cell(v));
    }

    DialogBuild& b;
    const int32_t at;
    const short x1, y1, x2, y2, id, f;
    const std::string title;
    short v = 0;
};

// The controls' rectangles in the record stand 20 pixels lower than in the dialog.
constexpr short kRecordDrop = 20;

// A push button: its flag makes it the default one (Enter), the cancel title the Escape one; the
// dialog's actions (pairs 6 to 10 and 2) run autre_dial_proc; pair 4 binds its flag.
void build_button(ItemBuild& i)
{
    CButton* b = new CButton(i.b.d, i.id);
    b->set_rect(i.x1, (short)(i.y1 - kRecordDrop), i.x2, (short)(i.y2 - kRecordDrop));
    if (i.f & kItemDefault) {
        b->set_default(1);
        i.b.d->enter_item = i.id;
    }
    if (i.b.cancel_title.length() && strcasecmp(i.title.c_str(), i.b.cancel_title.get()) == 0) {
        b->set_escape(1);
        i.b.d->esc_item = i.id;
    }
    b->set_title(i.title.c_str());
    i.by_flags(b);
    for (short code : {6, 7, 8, 9, 10, 2})
        if (i.par(code)) b->set_execute_proc(autre_dial_proc);
    i.receive(b);
    if (i.par(4)) b->set_var_ptr((short*)i.cell(i.v));
}

// A check box, checked by its flag; pair 3 binds its variable.
void build_check(ItemBuild& i)
{
    CCheck* c = new CCheck(i.b.d, i.id);
    c->set_title(i.title.c_str());
    c->set_rect(i.x1, (short)(i.y1 - kRecordDrop), i.x2, i.y1);
    c->set_value(i.f & kItemChecked ? 1 : 0);
    i.by_flags(c);
    i.action(c);
    i.receive(c);
    if (i.par(3)) c->set_var_ptr((short*)i.cell(i.v));
}

// A radio button, checked by its flag; pair 4 puts it in a group that group_choice keeps to one
// choice, pair 3 binds its variable and pair 5 is the value that checks it.
void build_radio(ItemBuild& i)
{
    CRadio* b = new CRadio(i.b.d, i.id, 1);
    b->set_title(i.title.c_str());
    b->set_rect(i.x1, (short)(i.y1 - kRecordDrop), i.x2, i.y1);
    i.by_flags(b);
    b->set_value(i.f & kItemChecked ? 1 : 0);
    i.action(b);
    if (i.par(4) && i.v) {
        b->set_execute_proc(group_choice);
        b->linked = i.v;
    }
    i.receive(b);
    if (i.par(3)) {
        short* variable = (short*)i.cell(i.v);
        b->set_var_ptr(variable);
        if (variable && i.par(5)) b->set_value(*variable == i.v ? 1 : 0);
    }
}

// A list under its caption, filled with the strings the item names; pairs 2 and 3 are the
// caller's functions for a click and a double click.
void build_list(ItemBuild& i)
{
    CLabel* caption = new CLabel(i.b.d, 0, 0);
    caption->set_rect(i.x1, (short)(i.y1 - kRecordDrop), i.x2, i.y1);
    caption->set_text(i.b.r.text(i.at + 28, i.word(26) - 2).c_str());
    CList* l = new CList(i.b.d, i.id);
    l->set_rect(i.x1, i.y1, i.x2, (short)(i.y2 - kRecordDrop));
    if (i.f & kItemShown) caption->show(), l->show();
    if (!(i.f & kItemEnabled)) l->disable();
    if (i.par(2) && i.cell(i.v)) l->set_c_proc((ClickProc)i.cell(i.v));
    if (i.par(3) && i.cell(i.v)) l->set_dc_proc((ClickProc)i.cell(i.v));
    i.receive(l);
    add_strings(l, i.word(18), i.word(22));
    l->set_cur(i.word(24));
}

// The pop-up list's place above the item's line.
constexpr short kPopupDrop = 23;

// A pop-up list, filled with the strings the item names when it names some; pair 3 binds its
// variable.
void build_popup(ItemBuild& i)
{
    CPopup* p = new CPopup(i.b.d, i.id);
    p->set_position(i.x1, (short)(i.y1 - kPopupDrop));
    p->set_dimension((short)(i.x2 - i.x1), (short)(SCREEN_HEIGHT / 2));
    if (i.word(22)) {
        p->clear();
        add_strings(p, i.word(18), i.word(22));
        p->set_cur(i.word(24));
    }
    if (i.par(3)) p->set_var_ptr((short*)i.cell(i.v));
    i.by_flags(p);
    i.action(p);
    i.receive(p);
}

// A slider or scroll bar (`Bar`), across or down, with the item's range and value; pair 3 binds
// its variable.
template <class Bar, short kHorizontal> void build_bar(ItemBuild& i)
{
    Bar* c = new Bar(i.b.d, i.id, kHorizontal);
    c->set_rect(i.x1, (short)(i.y1 - kRecordDrop), i.x2, (short)(i.y2 - kRecordDrop));
    i.by_flags(c);
    c->set_min_max(i.word(18), i.word(20));
    c->set_value(i.word(24));
    i.action(c);
    i.receive(c);
    if (i.par(3)) c->set_var_ptr((short*)i.cell(i.v));
}

// Pair 5 binds the text field to a `short` of the table (a free entry of tab_str_16 holds the
// number's text); the field's text is then that number.
void bind_number(ItemBuild& i, CTextedit* t, short max, std::string& text)
{
    short entry = 1;
    while (entry <= kBoundNumberFields && tab_str_16[entry].id) entry++;
    if (entry > kBoundNumberFields || !i.cell(i.v)) return;
    Tab_str_16& e = tab_str_16[entry];
    e.id = i.b.r.word(12);
    e.p = (char*)std::calloc(kNumberBuffer, 1);
    e.pi = (short*)i.cell(i.v);
    e.te = t;
    std::snprintf(e.p, kNumberBuffer, "%hd", *e.pi);
    // The buffer holds 15 characters and its terminator.
    if (max <= 0 || max >= kNumberBuffer) t->set_max_char(kNumberBuffer - 1);
    t->set_string_ptr(e.p, kNumberBuffer);
    t->refuse_numbers_past_short();
    text = e.p;
}

// A text field of one line or more, at most the item's count of characters: pair 3 binds it to
// the caller's buffer, pair 5 to a number; pair 4 gives it the first focus, which otherwise goes
// to the dialog's first field.
void build_text_field(ItemBuild& i)
{
    const short lines = i.word(18), max = i.word(20);
    CTextedit* t = new CTextedit(i.b.d, i.id, lines >= 2 ? 1 : 0, 0, 0);
    t->set_rect(i.x1, (short)(i.y1 - kRecordDrop), i.x2, lines >= 2 ? (short)(i.y2 - kRecordDrop) : i.y1);
    t->set_max_char(max);
    std::string text = "          ";
    if (i.par(3) && i.cell(i.v)) {
        char* buffer = (char*)i.cell(i.v);
        t->set_string_ptr(buffer);
        text = buffer;
    }
    if (i.par(5)) bind_number(i, t, max, text);
    t->set_text(text.c_str());
    i.by_flags(t);
    i.action(t);
    i.receive(t);
    t->set_selection(0, 0);
    if (!i.b.first_field) i.b.first_field = i.id;
    if (i.par(4)) i.b.focus_field = i.id;
}

// A static text, always shown: centred in its rectangle when its flag says so, otherwise
// left-justified and as wide as its words.
void build_label(ItemBuild& i)
{
    CLabel* l = new CLabel(i.b.d, 0, (i.f & kLabelCentred) ? 0 : 1);
    l->set_rect(i.x1, (short)(i.y1 - kRecordDrop), i.x2, (short)(i.y2 - kRecordDrop));
    l->set_text(i.title.c_str());
    l->auto_resize();
    l->show();
}

// A line one pixel across: down when its ends stand one above the other, across otherwise.
void build_line(ItemBuild& i)
{
    CFrame* line = new CFrame(i.b.d, i.id, 7);
    line->set_position(i.x1, (short)(i.y1 - kRecordDrop));
    if (i.x1 == i.x2)
        line->set_dimension(1, (short)(i.y2 - i.y1));
    else
        line->set_dimension((short)(i.x2 - i.x1), 1);
    line->show();
}

// An item that builds nothing.
void build_nothing(ItemBuild&) {}

// A picture of the dialog's own file, at its own size.
void build_picture(ItemBuild& i)
{
    CBitmap* b =
        new CBitmap(i.b.d, 0, i.word(18), i.b.file.c_str(), i.b.section.empty() ? nullptr : i.b.section.c_str());
    b->set_position(i.x1, (short)(i.y1 - kRecordDrop));
    b->show();
}

using ItemBuilder = void (*)(ItemBuild&);
struct ItemKind {
    short kind;
    ItemBuilder build;
};
// What builds each kind of item.
constexpr ItemKind kItemKinds[] = {
    {1, build_button},
    {2, build_check},
    {3, build_radio},
    {4, build_list},
    {5, build_popup},
    {6, build_bar<CSlider, 1>},
    {7, build_bar<CSlider, 0>},
    {8, build_text_field},
    {9, build_label},
    {10, build_line},
    {11, build_nothing},
    {12, build_picture},
    {13, build_bar<CScroll, 1>},
    {14, build_bar<CScroll, 0>},
};

// What builds an item of that kind; null for a kind no dialog has.
ItemBuilder builder_of(short kind)
{
    for (const ItemKind& k : kItemKinds)
        if (k.kind == kind) return k.build;
    return nullptr;
}

// The control the keyboard opens on: the field pair 4 names, else the first field, else the
// first numbered control.
void set_first_focus(CDialog* d, short focus_field, short first_field)
{
    d->first_focus = focus_field ? focus_field : first_field;
    for (short i = 1; i <= d->children.total() && !d->first_focus; i++) {
        CPanel* c = (CPanel*)d->children.get(i);
        if (c->item_id) d->first_focus = c->item_id;
    }
}

// Each control without a next one in keyboard order gets the one its place gives.
void link_tab_order(CDialog* d)
{
    for (short i = 1; i <= d->children.total(); i++) {
        CPanel* c = (CPanel*)d->children.get(i);
        if (!c->next_item) c->next_item = find_next_control_tab(d, c);
    }
}

}  // namespace

std::vector<HelpTopic> dialog_help_topics()
{
    return std::vector<HelpTopic>(std::begin(kHelpTopics), std::end(kHelpTopics));
}

void Dial_res::create()
{
    for (short s = 1; s <= kSlots; s++) {
        res[s] = nullptr;
        ppp[s] = nullptr;
        dial[s] = nullptr;
    }
    for (Tab_str_16& e : tab_str_16) e = Tab_str_16{};
    tot = 0;
}

void Dial_res::destroy()
{
    for (short s = 1; s <= kSlots; s++)
        if (res[s]) release(s);
    tot = 0;
}

short Dial_res::slot_of(short number) const
{
    for (short s = 1; s <= kSlots; s++)
        if (res[s] && Record{res[s], res_size[s]}.word(12) == number) return s;
    return 0;
}

short Dial_res::ouvrir(const char* section, const char* file, short number, void** table, short close_box)
{
    if (platform::WindowManager* wm = platform::WindowManager::current()) wm->release_capture();
    if (tot >= kSlots || slot_of(number)) return 0;
    short slot = 1;
    while (slot <= kSlots && res[slot]) slot++;
    if (slot > kSlots) return 0;
    unsigned char* record = (unsigned char*)read_res(section, file, 2, number);
    if (!record) return 0;
    update_var();
    res[slot] = record;
    res_size[slot] = size_res(section, file, 2, number);
    ppp[slot] = table;
    section_of[slot] = section ? section : "";
    file_of[slot] = file ? file : "";
    if (res_size[slot] >= 14) {
        record[12] = (unsigned char)(number & 0xFF);
        record[13] = (unsigned char)((number >> 8) & 0xFF);
    }
    dial[slot] =
        new CDialog(nullptr, nullptr, number, default_dialog_handler, close_box ? (short)WinSysMenu : (short)0);
    dial[slot]->resource_set = this;
    if (!build(slot)) {
        release(slot);  // an item of unknown kind: nothing half-built stays
        return 0;
    }
    tot++;
    return 1;
}

// Builds the dialog of `slot` from its record: its frame, the cell that receives it, each item by
// its kind, then the first focus and the keyboard order; false at an item of unknown kind.
bool Dial_res::build(short slot)
{
    DialogBuild b{{res[slot], res_size[slot]}, dial[slot], ppp[slot], file_of[slot], section_of[slot]};
    place_frame(b.r, b.d);
    hand_over_dialog(b);
    gr_string("MISC", "MUSIC.RES", 65, 13, &b.cancel_title);
    for (int32_t at : item_offsets(b.r)) {
        const ItemBuilder builder = builder_of(b.r.word(at + 2));
        if (!builder) return false;
        ItemBuild item(b, at);
        builder(item);
    }
    set_first_focus(b.d, b.focus_field, b.first_field);
    link_tab_order(b.d);
    return true;
}

void Dial_res::work(short number)
{
    const short slot = slot_of(number);
    if (!slot) return;
    CDialog* d = dial[slot];
    const short outer = working;
    working = slot;
    Event ev;
    if (d->run_modal(&ev)) default_event_handler(d, &ev);
    working = outer;
    if (working) return;  // an outer step still uses its dialog
    for (CDialog* gone : doomed()) delete gone;
    doomed().clear();
}

void Dial_res::update_var()
{
    for (short i = 1; i <= kBoundNumberFields; i++)
        if (tab_str_16[i].id) write_back(tab_str_16[i]);
}

short Dial_res::fermer(short number)
{
    const short slot = slot_of(number);
    if (!slot) return 0;
    release(slot);
    tot--;
    return 1;
}

void Dial_res::release(short slot)
{
    const short number = Record{res[slot], res_size[slot]}.word(12);
    for (short i = 1; i <= kBoundNumberFields; i++) {
        Tab_str_16& e = tab_str_16[i];
        if (e.id != number || !e.id) continue;
        write_back(e);
        std::free(e.p);
        e = Tab_str_16{};
    }
    std::free(res[slot]);
    res[slot] = nullptr;
    res_size[slot] = 0;
    ppp[slot] = nullptr;
    CDialog* d = dial[slot];
    dial[slot] = nullptr;
    if (!d) return;
    d->resource_set = nullptr;
    if (working) {
        d->hide();
        doomed().push_back(d);
    } else {
        delete d;
    }
}

short autre_dial_proc(CPanel* button)
{
    const auto [set, slot] = slot_of_control(button);
    if (!slot) return 0;
    const Record r{set->res[slot], set->res_size[slot]};
    const int32_t item = item_of(r, button->item_id);
    if (item < 0) return 0;
    void** table = set->ppp[slot];
    short v;
    if (get_item_par(r, item, 2, &v) && table && table[v]) ((short (*)(CPanel*))table[v])(nullptr);
    const short number = r.word(12);
    const bool closes = get_item_par(r, item, 3, &v);
    short other = 0;
    const bool opens = get_item_par(r, item, 6, &other);
    if (closes) set->fermer(number);  // the record is gone from here on
    if (opens && set->ouvrir("MISC", "MARCAWIN.RES", other, table, 0)) set->work(other);
    return 0;
}

short group_choice(CPanel* radio)
{
    const auto [set, slot] = slot_of_control(radio);
    if (!slot) return 0;
    const Record r{set->res[slot], set->res_size[slot]};
    const int32_t item = item_of(r, radio->item_id);
    short group, value, variable;
    if (item < 0 || !get_item_par(r, item, 4, &group) || !get_item_par(r, item, 5, &value) ||
        !get_item_par(r, item, 3, &variable))
        return 0;
    CDialog* d = set->dial[slot];
    void** table = set->ppp[slot];
    for (int32_t other : item_offsets(r)) {
        short g;
        CRadio* b = d->radio(r.word(other + 12));
        if (b && b != radio && get_item_par(r, other, 4, &g) && g == group) b->set_value(0);
    }
    if (table && table[variable]) *(short*)table[variable] = value;
    short action;
    if (get_item_par(r, item, 2, &action) && table && table[action]) ((short (*)(CPanel*))table[action])(radio);
    return 0;
}
