/*
 * Records user input as a list of timed events, keeps the clock for replaying them, and stores
 * them as text, one call-like record per event. While recording, record_event filters what comes
 * in and append_at stores it with the time since the event before. play and next then walk the
 * list with cur and work out when the current event is due. save and open go through
 * write_script_record and parse_script_record, which must agree on the order of fields. The field
 * delay serves both modes: the time of the last stored event while recording, the due time of the
 * current one while replaying.
 */
#include "framework/CScript.h"

#include "framework/CApplication.h"
#include "framework/CDialog.h"
#include "framework/CLabel.h"
#include "framework/CList.h"
#include "framework/CWindow.h"
#include "framework/ControlHandlers.h"
#include "framework/EventDispatch.h"
#include "framework/FileDialog.h"
#include "framework/LocalTime.h"
#include "framework/ProgramFiles.h"
#include "framework/Resedit.h"
#include "framework/UserInput.h"
#include "platform/FileSystem.h"
#include "platform/WindowManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The text that an open or com record carries is not counted in params; the writer and the parser
// handle it apart.
struct KindInfo {
    const char* keyword;
    short params;  // numeric parameters
};

// Kinds 1 to 26, in kind order.
const KindInfo kinds[ScriptKindCount + 1] = {
    {nullptr, 0},      {"menu", 1},      {"null", 0},        {"open", 0},   {"closeall", 0},    {"mdl", 5},
    {"mul", 5},        {"mdr", 5},       {"mur", 5},         {"dcl", 5},    {"move", 4},        {"tool", 2},
    {"key", 6},        {"com", 2},       {"ctrl", 5},        {"setpos", 3}, {"setsize", 3},     {"redraw", 0},
    {"cfgi", 1},       {"close", 1},     {"razwn", 0},       {"dnd", 4},    {"contextmenu", 1}, {"abs", 1},
    {"startscale", 0}, {"stopscale", 0}, {"scoreadjust", 0},
};

// The order in which a record's keyword is looked for.
const short lookup_order[ScriptKindCount] = {1,  22, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                             13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 24, 25, 26};

// Both marks are 12 characters long, the length at which open cuts the header. save writes the
// first one, open accepts either.
const char magic[] = "D899-TW001FR";
const char magic_mac[] = "D899-TM001FR";

void no_script_action() {}
short closed()
{
    return 1;
}
short not_opened(const char*)
{
    return 0;
}
void no_tool(short, short) {}

// Line n of the program's string table (list 78 of "MUSIC.RES" in "MISC").
std::string program_string(short n)
{
    CArrayString strings;
    if (!strings.load_strings("MISC", "MUSIC.RES", 78)) return {};
    CString* s = strings.get(n);
    return s && s->get() ? s->get() : "";
}

}  // namespace

// Gives each hook named here a function that does nothing or returns a fixed answer, so script
// code can call it without a null test. By default closing a document succeeds and opening one
// fails.
ScriptHooks default_script_hooks()
{
    ScriptHooks h{};
    h.stop_application = no_script_action;
    h.close_document = closed;
    h.open_document = not_opened;
    h.close_panels = no_script_action;
    h.choose_tool = no_tool;
    h.start_scale = no_script_action;
    h.stop_scale = no_script_action;
    h.score_adjust = no_script_action;
    h.clear_modified = no_script_action;
    return h;
}
ScriptHooks script_hooks = default_script_hooks();

// Null for a kind outside 1 to ScriptKindCount. save and write_script_record take null to mean
// that the event has no place in the file.
const char* script_keyword(short kind)
{
    return kind >= 1 && kind <= ScriptKindCount ? kinds[kind].keyword : nullptr;
}

short script_param_count(short kind)
{
    return kind >= 1 && kind <= ScriptKindCount ? kinds[kind].params : 0;
}

// Numbers are used up only while a script records or replays; otherwise the answer is 0 and the
// counter stays put. play and clear restart it at 1, so a replay finds its windows only if they
// ask for numbers in the same order as before.
short next_script_window_number()
{
    if (!application) return 0;
    CScript& s = application->script;
    if (!s.recording && !s.playing) return 0;
    return s.next_window_script_number++;
}

// The same name and the same taken ids give the same id again, so an id can be recorded and looked
// up later. The caller must add the result to taken before it asks for another.
int32_t script_window_id(const std::string& name, const std::vector<int32_t>& taken)
{
    // The name's slot: its FNV-1a hash over a range of slots far larger than the names there are.
    constexpr uint32_t kSlots = 1u << 20;
    uint32_t hash = 2166136261u;
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    // When every id of the slot is taken the search moves to the next slot, and from the last
    // slot, 1048575, back to 0.
    for (uint32_t slot = hash % kSlots;; slot = (slot + 1) % kSlots) {
        const int32_t first = kScriptIdBase + (int32_t)slot * kScriptIdsPerName;
        for (int32_t id = first; id < first + kScriptIdsPerName; id++)
            if (std::find(taken.begin(), taken.end(), id) == taken.end()) return id;
    }
}

CWindow* script_window(int32_t number)
{
    for (short i = 1; win_array && i <= win_array->total(); i++) {
        CWindow* w = (CWindow*)win_array->get(i);
        // One parameter carries two numberings: values from kScriptIdBase up are compared with
        // script_id, smaller ones with script_number. The first match in win_array wins.
        if ((number >= kScriptIdBase ? w->script_id : (int32_t)w->script_number) == number) return w;
    }
    return nullptr;
}

CScript::CScript()
{
    uid = 56;
}

CScript::~CScript()
{
    clear();
}

// Clears the pointer after the delete, so that it can be called again, or with no bubble on
// screen.
void CScript::delete_bubble()
{
    delete wincom;
    wincom = nullptr;
}

// Sets the time reference to now, so the first event's delay counts from this call. Events already
// in the list stay, and new ones go after them.
short CScript::record()
{
    recording = 1;
    left_out.pending = false;
    delay = get_time_pos();
    delete_bubble();
    last_te_id = 0;
    return 1;
}

ScriptEvent* CScript::append(short kind, int32_t p1, int32_t p2, int32_t p3, int32_t p4, int32_t p5, int32_t p6)
{
    return append_at(get_time_pos(), kind, p1, p2, p3, p4, p5, p6);
}

// Stores the time since the event before and makes this event the new reference: with delay at
// 5000, an event at 5120 stores 120 and leaves delay at 5120. Times must therefore come in rising
// order. The list holds the pointer as a number and clear deletes the event.
ScriptEvent* CScript::append_at(int32_t time, short kind, int32_t p1, int32_t p2, int32_t p3, int32_t p4, int32_t p5,
                                int32_t p6)
{
    auto* ev = new ScriptEvent;
    ev->type = kind;
    ev->delay = time - delay;
    const int32_t p[6] = {p1, p2, p3, p4, p5, p6};
    for (int i = 0; i < 6; i++) ev->param[i + 1] = p[i];
    events.add((intptr_t)ev);
    delay = time;
    return ev;
}

// Works in a fixed order: first any left-out move is dealt with, then the window and item are
// filled in, then the button state is updated, and last the event is stored or dropped.
void CScript::record_event(short kind, int32_t p1, int32_t p2, int32_t p3, int32_t p4, int32_t p5, int32_t p6)
{
    if (kind == ScriptMenu && p1 == 207) return;
    if (kind != ScriptMove && left_out.pending) {
        // The pointer's last place before this event, when its move was left out: replayed
        // without it, a slide would end short of where the button came up. A tool choice
        // stands for the gesture that made it, which it replaces.
        const int32_t* m = left_out.param;
        left_out.pending = false;
        // The move keeps its own time, so the total is unchanged: after an event at 1000, a move
        // left out at 1040 and a release at 1100 are stored with delays 40 and 60.
        if (kind != ScriptTool) append_at(left_out.time, ScriptMove, m[0], m[1], m[2], m[3], 0, 0);
    }
    // A first parameter of -1 stands for the window and item of the last stored event, which may
    // be the move just added above. The point is then converted to that item's coordinates; when
    // the window or item is not found it stays as given.
    if (total() > 0 && p1 == -1) {
        const ScriptEvent* last = get(total());
        p1 = last->param[1];
        p2 = last->param[2];
        CWindow* w = script_window(p1);
        if (CPanel* item = w ? w->find_child((short)p2) : nullptr) {
            short x = (short)p3, y = (short)p4;
            item->global_to_local(&x, &y);
            p3 = x;
            p4 = y;
        }
    }
    if (total() > 0 && kind == ScriptTool) delete (ScriptEvent*)events.remove(total());
    switch (kind) {
    case ScriptLeftDown: left_button = 1; break;
    case ScriptLeftUp: left_button = 0; break;
    case ScriptRightDown: right_button = 1; break;
    case ScriptRightUp: right_button = 0; break;
    default: break;
    }
    // Moves count only while a button is held, and then every second one is stored. Starting from
    // next_mouse_move 0, the first move of a drag is set aside in left_out, the second stored, the
    // third set aside. A stored move also cancels the one set aside before it, which it makes out
    // of date.
    if (kind == ScriptMove) {
        next_mouse_move = next_mouse_move ? 0 : 1;
        if (!left_button && !right_button) return;
        left_out.pending = next_mouse_move != 0;
        if (left_out.pending) {
            left_out.time = get_time_pos();
            left_out.param[0] = p1, left_out.param[1] = p2, left_out.param[2] = p3, left_out.param[3] = p4;
            return;
        }
    }
    append(kind, p1, p2, p3, p4, p5, p6);
    if (kind == ScriptMenu) append(ScriptNull, 0, 0, 0, 0, 0, 0);
}

// Ends recording and replay alike but keeps the events. The hook runs before playing is cleared,
// so during that call a replay still counts as running.
short CScript::stop()
{
    recording = 0;
    last_te_id = 0;
    script_hooks.stop_application();
    playing = 0;
    delete_bubble();
    return 1;
}

// Moves the time reference to now, so that time passed since the last recorded event does not
// enter the next one's delay.
void CScript::skip()
{
    delay = get_time_pos();
}

// Makes the first event current without carrying it out. With the clock at 10000 and a first delay
// of 250, depart becomes 10000 and time_position 10250. An empty script returns 0 and changes
// nothing.
short CScript::play()
{
    if (total() == 0) return 0;
    delete_bubble();
    left_button = right_button = 0;
    next_window_script_number = 1;
    TerminerAutoDemo = 0;
    cur = 1;
    const int32_t now = get_time_pos();
    delay = time_position = now + get(1)->delay;
    depart = now;
    start_x = get_mouse_x();
    start_y = get_mouse_y();
    playing = 1;
    step = 2;
    done = 0;
    last_te_id = 0;
    absolu = false;
    return 1;
}

// Moves to the following event, or stops the script after the last one. The pointer's place is
// taken again as the starting point for the new event.
void CScript::next()
{
    cur++;
    if (cur > total()) {
        stop();
        return;
    }
    const int32_t now = get_time_pos();
    const int32_t d = get(cur)->delay;
    delay = now + d;
    // With absolu set, the due time builds on the previous due time, so lateness does not add up.
    // An event due at 1000 but finished at 1030, followed by a delay of 200, gives 1200 here and
    // 1230 in the other branch.
    if (absolu) {
        depart = time_position;
        time_position += d;
    } else {
        time_position = now + d;
        depart = now;
    }
    start_x = get_mouse_x();
    start_y = get_mouse_y();
    done = 0;
}

// The events are deleted one by one first, because the list knows them only as numbers. filename
// and versions are kept.
void CScript::clear()
{
    for (short i = 1; i <= total(); i++) delete get(i);
    events.clear();
    left_out.pending = false;
    playing = recording = cur = 0;
    delay = 0;
    next_window_script_number = 1;
    delete_bubble();
    absolu = false;
}

// A quote or backslash gets a backslash before it, so a"b is written as "a\"b". Null gives a pair
// of quotes with nothing between.
std::string quoted_script_text(const char* text)
{
    // The reader takes the byte after a backslash as it is; line ends stay as they are.
    std::string out = "\"";
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '"' || *p == '\\') out += '\\';
        out += *p;
    }
    return out + "\"";
}

// Field 1 is the delay, field 2 the comment, and the kind's own values follow: a tool event with
// delay 120, no comment and values 3 and 4 becomes tool(120,"",3,4). A kind without a keyword
// writes nothing and still returns true, so that saving goes on.
bool write_script_record(FILE* f, const ScriptEvent* ev)
{
    const char* keyword = script_keyword(ev->type);
    if (!keyword) return true;
    std::string line = keyword;
    line += "(" + std::to_string(ev->delay) + "," + quoted_script_text(ev->comment.get());
    if (ev->type == ScriptOpen) {
        line += "," + quoted_script_text(ev->cs.get());
    } else {
        for (short i = 1; i <= script_param_count(ev->type); i++) line += "," + std::to_string(ev->param[i]);
        if (ev->type == ScriptComment) line += "," + quoted_script_text(ev->cs.get());
    }
    line += ")\n";
    return fwrite(line.data(), 1, line.size(), f) == line.size();
}

// A given path becomes the script's filename; with null the name already held is used. The
// header's count leaves out events without a keyword, to match the records really written.
short CScript::save(const char* path)
{
    if (path) filename.set(path);
    const std::string target = filename.get() ? filename.get() : "";
    if (target.empty()) return 0;
    // Whole or not at all, where a link leads: a failure on the way leaves the old file as it was.
    short written = 0;
    for (short i = 1; i <= total(); i++)
        if (script_keyword(get(i)->type)) written++;
    return platform::write_file_whole(target,
                                      [this, written](FILE* f) {
                                          bool ok = fprintf(f, "%s\n%d %d\n", magic, written, versions) > 0;
                                          for (short i = 1; ok && i <= total(); i++)
                                              ok = write_script_record(f, get(i));
                                          return ok;
                                      })
        ? 1
        : 0;
}

void parse_script_record(const char* record, ScriptEvent* ev)
{
    char* comment = extract_string_param(record, 2);
    ev->comment.set(comment);
    free(comment);
    ev->delay = extract_long_param(record, 1);
    // Zeroed first, so parameters that the kind does not have read as 0 and not as leftovers.
    for (int i = 1; i <= 8; i++) ev->param[i] = 0;
    ev->cs.set("");
    ev->type = ScriptUnknown;
    for (short kind : lookup_order) {
        const size_t n = strlen(kinds[kind].keyword);
        // The bracket must follow at once, otherwise "close" would also match a closeall record.
        if (strncmp(record, kinds[kind].keyword, n) == 0 && record[n] == '(') {
            ev->type = kind;
            break;
        }
    }
    if (ev->type == ScriptOpen) {
        char* file = extract_string_param(record, 3);
        ev->cs.set(file);
        free(file);
        return;
    }
    // Parameter i is field i + 2, after the delay and the comment.
    for (short i = 1; i <= script_param_count(ev->type); i++) ev->param[i] = extract_long_param(record, (short)(i + 2));
    if (ev->type == ScriptComment) {
        // Field 5, because the two numbers of a com record take fields 3 and 4.
        char* text = extract_string_param(record, 5);
        ev->cs.set(text);
        free(text);
    }
}

// Gathers lines until one ends with a closing bracket or the file ends. CR, LF and CR LF each
// count as one line end, and zero bytes are dropped.
std::string read_script_record_text(FILE* f)
{
    std::string record;
    for (;;) {
        int c;
        while ((c = fgetc(f)) != EOF && c != '\r' && c != '\n')
            if (c) record += static_cast<char>(c);
        std::string end(c == EOF ? 0 : 1, static_cast<char>(c));
        if (c == '\r') {
            // Looks one byte ahead to join CR LF into a single line end; any other byte is put
            // back for the next read.
            const int next = fgetc(f);
            if (next == '\n')
                end += '\n';
            else if (next != EOF)
                ungetc(next, f);
        }
        if (c == EOF || (!record.empty() && record.back() == ')')) return record;
        // The comment text of a `com` record may hold line breaks: they stay as the file has
        // them, and its next line follows. Blank lines before a record are passed over.
        if (!record.empty()) record += end;
    }
}

// Returns 0 when the file cannot be opened or its mark is wrong, and the script in memory is then
// untouched, since clear comes after those tests. With a null path the held filename is read.
short CScript::open(const char* path)
{
    const std::string source = path ? path : (filename.get() ? filename.get() : "");
    FILE* f = source.empty() ? nullptr : platform::open_file(source, "rb");
    if (!f) return 0;
    // Room for the mark and the byte after it, which is then overwritten by the closing zero. If
    // that byte was the CR of a CR LF, the LF left over is skipped by fscanf as white space.
    char head[13] = {};
    const size_t got = fread(head, 1, 13, f);
    head[12] = 0;
    if (got < 12 || (strcmp(head, magic) != 0 && strcmp(head, magic_mac) != 0)) {
        fclose(f);
        return 0;
    }
    clear();
    versions = 0;
    int count = 0, bits = 0;
    if (fscanf(f, "%d %d", &count, &bits) < 1) count = 0;
    versions = (short)bits;
    // The rest of the count line.
    int c;
    while ((c = fgetc(f)) != EOF && c != '\n') {}
    // A negative count loads no records, and a count above 32767 is cut to that.
    count = count < 0 ? 0 : (count > 32767 ? 32767 : count);
    for (int i = 0; i < count; i++) {
        // A count larger than the records the file holds ends with the file.
        if ((c = fgetc(f)) == EOF) break;
        ungetc(c, f);
        auto* ev = new ScriptEvent;
        // Added before it is parsed, so the list already owns the event while its fields are
        // filled in.
        events.add((intptr_t)ev);
        parse_script_record(read_script_record_text(f).c_str(), ev);
    }
    fclose(f);
    return 1;
}

short CScript::save_user()
{
    File_dialog_struct fd;
    fd.prompt.set(program_string(157).c_str());
    fd.ext[1].set(".DEM");
    if (!save_file_dialog(&fd, data_dir)) return 0;
    // A name typed without an extension gets ".DEM", so that the script is offered again.
    std::string path = fd.path.get() ? fd.path.get() : "";
    const size_t slash = path.find_last_of("/\\");
    // Only the part after the last slash is searched, so a dot in a folder name does not count:
    // my.dir\song gets the extension, my.dir\song.txt stays as it is.
    if (path.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) path += ".DEM";
    filename.set(path.c_str());
    return save();
}

// Lets the user pick a script and loads it without starting it. Returns 0 on cancel, on an empty
// choice or when loading fails.
short CScript::open_user()
{
    CDialog* dialog = new CDialog("Misc", "CLASSES.RES", 11, default_dialog_handler, 0);
    CList* list = dialog->list(1);
    // The program's demonstrations first, then the scripts the user recorded in the data folder.
    short shipped = 0;
    if (list) {
        CString folder;
        format_file_name(&folder, "MISC", "DEMOS", nullptr, nullptr);
        fill_list_with_files(list, folder.get(), ".DEM");
        shipped = list->total();
        if (data_dir && *data_dir) fill_list_with_files(list, data_dir, ".DEM");
        if (list->total() > 0) list->set_cur(1);
    }
    dialog->show();
    Event ev;
    short chosen = -1;  // -1 running, 0 cancelled, 1 confirmed
    while (chosen < 0 && dialog->run_modal(&ev)) {
        // A double click in the list counts the same as item 2, the confirming button; item 3
        // cancels.
        if ((ev.type == EvListDouble && ev.item == 1) || (ev.type == EvControl && ev.item == 2))
            chosen = 1;
        else if (ev.type == EvControl && ev.item == 3)
            chosen = 0;
    }
    if (chosen < 0) {
        // Closed by other means than its buttons: nothing was chosen, and nothing loaded.
        delete dialog;
        return 0;
    }
    CString name;
    const short entry = list ? list->get_cur() : 0;
    // The name is copied out before the dialog, and the list with it, is deleted.
    if (chosen == 0 || entry < 1 || !list->get_item(entry, &name)) {
        delete dialog;
        return 0;
    }
    delete dialog;
    name.add(".dem");
    CString path;
    // The position in the list tells the folder: with shipped at 3, entries 1 to 3 come from DEMOS
    // and entry 4 from the data folder. The two fills above must keep that order.
    if (entry <= shipped) {
        format_file_name(&path, "MISC", "DEMOS", name.get(), nullptr);
    } else {
        // Files are found whatever the case of their extension.
        path.set(data_dir);
        path.add("\\");
        path.add(name.get());
    }
    filename.set(path.get());
    if (!open()) return 0;
    platform::WindowManager* wm = platform::WindowManager::current();
    // Without a window manager 800 by 600 is assumed, which passes the test below. A smaller
    // screen brings a warning, but the script stays loaded and the result is 1.
    const platform::Point screen = wm ? wm->screen_size() : platform::Point{800, 600};
    if (screen.x < 799 || screen.y < 599) {
        const std::string s1 = program_string(141), s2 = program_string(142), s3 = program_string(143),
                          s4 = program_string(144);
        if (application) application->warning(s1.c_str(), s2.c_str(), s3.c_str(), s4.c_str());
    }
    return 1;
}

// Shows a text in a bubble window, one at a time. The text "top" just shows the present bubble
// again, and an empty text removes it. Replacing or removing a bubble is followed by a wait of one
// second.
void CScript::commentaire(short x, short y, const char* text)
{
    const std::string t = text ? text : "";
    if (t == "top") {
        if (wincom) wincom->show();
        return;
    }
    if (wincom) {
        delete_bubble();
        wait_ms(1000);
    }
    if (t.empty()) return;
    wincom = new CWindow(WinTool);
    wincom->script_id = 0;
    // The bubble hands back the number it drew on creation, so windows opened later get the
    // numbers they would have without it. With script_number and script_id both 0, script_window
    // does not find it under any nonzero number.
    if (wincom->script_number) {
        wincom->script_number = 0;
        next_window_script_number--;
    }
    // Red is in the lowest byte and blue in the third.
    constexpr int32_t yellow = 0x0000FFFF, blue = 0x00FF0000;
    auto* back = new CLabel(wincom, 0, 1);
    back->set_left_side(0, SidePixels, nullptr);
    back->set_top_side(0, SidePixels, nullptr);
    back->set_right_side(100, SidePercent, nullptr);
    back->set_bottom_side(100, SidePercent, nullptr);
    back->set_back_color(yellow);
    back->set_text_color(blue);
    back->set_font("Comic Sans MS", 22, 0);
    short w = 0, h = 0;
    // The text is measured on the background label, since the window's size depends on it. A text
    // of 200 by 40 gives a window of 230 by 75, which leaves room for the 10-pixel inset of the
    // second label.
    back->size_text_bloc(t.c_str(), 1, &w, &h);
    const short width = (short)(w + 30), height = (short)(h + 35);
    platform::WindowManager* wm = platform::WindowManager::current();
    const platform::Point screen = wm ? wm->screen_size() : platform::Point{800, 600};
    // Values -1 to -5 place the bubble at none, a quarter, half, three quarters or all of the free
    // room; others are taken as pixels. On a screen 800 wide, a bubble of 200 leaves 600, so -3
    // gives 300, the centre, and -5 gives 600, flush right.
    auto place = [](short v, int32_t room) -> short {
        switch (v) {
        case -1: return 0;
        case -2: return (short)(room / 4);
        case -3: return (short)(room / 2);
        case -4: return (short)(3 * room / 4);
        case -5: return (short)room;
        default: return v;
        }
    };
    // The vertical room is 30 pixels less than the screen allows, so -5 leaves that strip free
    // below the bubble.
    wincom->set_rect(place(x, screen.x - width), place(y, screen.y - 30 - height),
                     (short)(place(x, screen.x - width) + width), (short)(place(y, screen.y - 30 - height) + height));
    wincom->update_size();
    wincom->show();
    auto* label = new CLabel(wincom, 0, 1);
    label->set_left_side(10, SidePixels, nullptr);
    label->set_top_side(10, SidePixels, nullptr);
    label->set_right_side(-10, SidePixels, nullptr);
    label->set_bottom_side(-10, SidePixels, nullptr);
    label->set_back_color(yellow);
    label->set_text_color(blue);
    label->set_font("Comic Sans MS", 22, 0);
    label->set_text(t.c_str());
    label->update_size();
    label->show();
    wincom->show();
}
