/*
 * Turns script events into list lines and editable parameter text, and applies dialog input back
 * to the script. The modal loop passes dialog events to a dispatcher, which changes the script in
 * memory and then rewrites the affected list lines, or refills the list when a whole script is
 * replaced. Script and list share one 1-based numbering, with 0 meaning no selection, so an
 * insertion, removal or move has to reach both at the same position.
 */
#include "framework/ScriptEditor.h"

#include "framework/CButton.h"
#include "framework/CDialog.h"
#include "framework/CList.h"
#include "framework/CScript.h"
#include "framework/CTextedit.h"
#include "framework/ControlHandlers.h"
#include "platform/TypedNumber.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr size_t kLine = 1000;

const char* text_of(const CString& s)
{
    return s.get() ? s.get() : "";
}

// Indexed by item number minus 21, so item 21 is bit 8 and item 24 is bit 1; a versions value of
// 10 ticks items 21 and 23.
constexpr short kVersionBits[4] = {8, 4, 2, 1};  // items 21 to 24

}  // namespace

// The delay is held in milliseconds and shown in seconds, so 1500 reads as 1.5. The event's
// comment, when it has one, follows the call text behind a row of plus signs.
void event_title(char* out, const ScriptEvent* ev, size_t size)
{
    if (!out || size == 0) return;
    const double t = ev->delay / 1000.0;
    std::string suffix;
    if (ev->comment.length() > 0) suffix = std::string("++++++++++++++++ ") + text_of(ev->comment);
    const char* sfx = suffix.c_str();
    const int32_t* p = ev->param;
    switch (ev->type) {
    case 1: snprintf(out, size, "%03.1f - menu(id=%d) %s", t, (int)p[1], sfx); break;
    case 2: snprintf(out, size, "%03.1f - null() %s", t, sfx); break;
    case 3: snprintf(out, size, "%03.1f - open(%s) %s", t, text_of(ev->cs), sfx); break;
    case 4: snprintf(out, size, "%03.1f - closeall() %s", t, sfx); break;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
        snprintf(out, size, "%03.1f - %s(win=%d,item=%d,X=%d,Y=%d,flags=%d) %s", t, script_keyword(ev->type), (int)p[1],
                 (int)p[2], (int)p[3], (int)p[4], (int)p[5], sfx);
        break;
    case 10:
        snprintf(out, size, "%03.1f - move(win=%d,item=%d,X=%d,Y=%d) %s", t, (int)p[1], (int)p[2], (int)p[3], (int)p[4],
                 sfx);
        break;
    case 11: snprintf(out, size, "%03.1f - tool(win=%d,tool=%d)  %s", t, (int)p[1], (int)p[2], sfx); break;
    case 12:
        snprintf(out, size, "%03.1f - key(win=%d,item=%d,char=%d,X=%d,Y=%d,flags=%d)  %s", t, (int)p[1], (int)p[2],
                 (int)p[3], (int)p[4], (int)p[5], (int)p[6], sfx);
        break;
    case 13:
        snprintf(out, size, "%03.1f - com(X=%d,Y=%d,Texte=\"%s\")  %s", t, (int)p[1], (int)p[2], text_of(ev->cs), sfx);
        break;
    case 14:
        snprintf(out, size, "%03.1f - ctrl(win=%d,item=%d,value=%d,X=%d,Y=%d)  %s", t, (int)p[1], (int)p[2], (int)p[3],
                 (int)p[4], (int)p[5], sfx);
        break;
    case 15:
    case 16:
        snprintf(out, size, "%03.1f - %s(win=%d,X=%d,Y=%d)  %s", t, script_keyword(ev->type), (int)p[1], (int)p[2],
                 (int)p[3], sfx);
        break;
    case 17:
    case 20:
    case 24:
    case 25:
    case 26: snprintf(out, size, "%03.1f - %s()  %s", t, script_keyword(ev->type), sfx); break;
    case 18: snprintf(out, size, "%03.1f - cfgi(config=%d)  %s", t, (int)p[1], sfx); break;
    case 19: snprintf(out, size, "%03.1f - close(win=%d)  %s", t, (int)p[1], sfx); break;
    case 21:
        snprintf(out, size, "%03.1f - dnd(win=%d,item=%d,X=%d,Y=%d) %s", t, (int)p[1], (int)p[2], (int)p[3], (int)p[4],
                 sfx);
        break;
    case 22: snprintf(out, size, "%03.1f - contextmenu(id=%d) %s", t, (int)p[1], sfx); break;
    case 23: snprintf(out, size, "%03.1f - abs(mode=%d)  %s", t, (int)p[1], sfx); break;
    default: snprintf(out, size, "%03.1f - ?() %s", t, sfx); break;
    }
}

void event_params(char* out, const ScriptEvent* ev, size_t size)
{
    if (!out || size == 0) return;
    std::string text;
    if (ev->type == ScriptOpen) {
        text = text_of(ev->cs);
    } else {
        const short n = script_param_count(ev->type);
        for (short i = 1; i <= n; i++) {
            if (i > 1) text += ",";
            text += std::to_string(ev->param[i]);
        }
        // params_event finds the text again by the first line feed, so the numbers have to stay
        // together on the first line.
        if (ev->type == ScriptComment) text += std::string("\r\n") + text_of(ev->cs);
    }
    snprintf(out, size, "%s", text.c_str());
}

void params_event(const char* text, ScriptEvent* ev)
{
    // Clearing first keeps old values from surviving when the new text holds fewer numbers.
    for (int i = 1; i <= 8; i++) ev->param[i] = 0;
    ev->cs.set("");
    if (!text) text = "";
    if (ev->type == ScriptOpen) {
        ev->cs.set(text);
        return;
    }
    const char* p = text;
    for (short i = 1; i <= script_param_count(ev->type); i++) {
        const char* end = p;
        const std::optional<int64_t> v = platform::number_at(p, {INT32_MIN, INT32_MAX}, &end);
        // Reading ends at the first place without a number: for a kind with several parameters,
        // "12,x" sets parameter 1 to 12 and leaves the others 0.
        if (!v) break;
        ev->param[i] = static_cast<int32_t>(*v);
        p = end;
        if (*p == ',') p++;
    }
    if (ev->type == ScriptComment) {
        // Everything after the first line feed is the text, later line breaks included; without a
        // line feed the text becomes empty.
        const char* lf = strchr(text, '\n');
        ev->cs.set(lf ? lf + 1 : "");
    }
}

// Rounding down to a step and then adding one lands on a multiple: 300 gives 400, 4000 gives 4200,
// and 4200 gives 5000.
int32_t script_delay_longer(int32_t delay)
{
    return delay <= 4000 ? delay / 200 * 200 + 200 : delay / 1000 * 1000 + 1000;
}

// A delay of exactly 4000 already uses the small step: 5000 gives 4000, then 3800.
int32_t script_delay_shorter(int32_t delay)
{
    return delay > 4000 ? (delay - 1000) / 1000 * 1000 : (delay - 200) / 200 * 200;
}

ScriptEditor::ScriptEditor(CScript* s, CDialog* d) : script(s), dialog(d)
{
    fill();
}

// Checks the list's current line against the script's total, so a result other than 0 can be
// passed to script->get.
short ScriptEditor::selected()
{
    CList* list = dialog->list(3);
    const short n = list ? list->get_cur() : 0;
    return n >= 1 && n <= script->total() ? n : 0;
}

void ScriptEditor::fill()
{
    if (CList* list = dialog->list(3)) {
        list->clear();
        char line[kLine];
        for (short i = 1; i <= script->total(); i++) {
            event_title(line, script->get(i), sizeof line);
            list->add(line);
        }
    }
    for (short k = 0; k < 4; k++)
        if (CCheck* box = dialog->check((short)(21 + k))) box->set_value((script->versions & kVersionBits[k]) ? 1 : 0);
}

// Without a selection the controls keep what they showed before.
void ScriptEditor::show_selected()
{
    const short i = selected();
    if (!i) return;
    const ScriptEvent* ev = script->get(i);
    if (CPopup* kind = dialog->popup(5)) kind->set_cur(ev->type);
    if (CTextedit* comment = dialog->te(16)) comment->set_text(text_of(ev->comment));
    char params[kLine];
    event_params(params, ev, sizeof params);
    if (CTextedit* te = dialog->te(13)) te->set_text(params);
}

// To be called after an event is changed in place: the line is formatted anew from the event, so
// the list agrees with the script.
void ScriptEditor::rewrite(short i)
{
    CList* list = dialog->list(3);
    if (!list || i < 1) return;
    char line[kLine];
    event_title(line, script->get(i), sizeof line);
    list->set_item(line, i);
}

// Stores the pointer itself, not a copy, so the event has to be heap-allocated and outlive the
// call; item 12 later deletes it. Callers pass a position from 1 to one past the last event.
void ScriptEditor::insert_event(ScriptEvent* ev, short at)
{
    script->events.insert((intptr_t)ev, at);
    char line[kLine];
    event_title(line, ev, sizeof line);
    if (CList* list = dialog->list(3)) list->insert(line, at);
}

// Swaps the two stored pointers, then rewrites both lines. The selection moves to b, so repeated
// moves carry the same event along.
void ScriptEditor::exchange(short a, short b)
{
    const intptr_t ea = script->events.get(a);
    script->events.set(script->events.get(b), a);
    script->events.set(ea, b);
    rewrite(a);
    rewrite(b);
    dialog->list(3)->set_cur(b);
}

void ScriptEditor::save_as()
{
    script->save_user();
}

short ScriptEditor::act(const Event& ev)
{
    const short i = selected();
    CList* list = dialog->list(3);
    switch (ev.item) {
    case 3:
        if (ev.type == EvControl) show_selected();
        break;
    case 5:
        if (i) {
            // Changes the kind alone. The stored parameters and text stay as they were and are
            // shown in the new kind's layout until the parameter text is edited.
            script->get(i)->type = dialog->popup(5)->get_cur();
            rewrite(i);
        }
        break;
    case 6:
    case 7:
        if (i) {
            ScriptEvent* e = script->get(i);
            e->delay = ev.item == 6 ? script_delay_longer(e->delay) : script_delay_shorter(e->delay);
            rewrite(i);
        }
        break;
    case 8:
        if (i > 1) exchange(i, (short)(i - 1));
        break;
    case 9:
        if (i && i < script->total()) exchange(i, (short)(i + 1));
        break;
    case 10: {
        CScript* other = new CScript;
        if (other->open_user()) {
            short at = i;
            // Raising the position before each insertion keeps the other file's order: with event
            // 2 selected, three events land at 3, 4 and 5. Without a selection they start at 1.
            for (short k = 1; k <= other->total(); k++) insert_event(other->get(k), ++at);
            other->events.clear();  // the events now belong to this script
            if (list && at > 0) list->set_cur(at);
            show_selected();
        }
        delete other;
        break;
    }
    case 11: {
        auto* e = new ScriptEvent;
        e->type = ScriptComment;
        e->delay = 200;
        e->param[1] = -3;
        e->param[2] = -5;
        // The new bubble goes right after the selected event, or first when nothing is selected.
        insert_event(e, (short)(i + 1));
        if (list) list->set_cur((short)(i + 1));
        show_selected();
        break;
    }
    case 12:
        if (i) {
            delete (ScriptEvent*)script->events.remove(i);
            list->remove(i);
            // The total is read after the removal. The following event now has the same number and
            // becomes selected; removing the last of 3 selects 2, and removing the sole event
            // gives 0.
            const short now = i <= script->total() ? i : script->total();
            list->set_cur(now);
            show_selected();
        }
        break;
    case 13:
        if (i) {
            CString text;
            dialog->te(13)->get_text(&text);
            params_event(text_of(text), script->get(i));
            rewrite(i);
        }
        break;
    case 16:
        if (i) {
            CString text;
            dialog->te(16)->get_text(&text);
            script->get(i)->comment.set(text_of(text));
            rewrite(i);
        }
        break;
    case 17: save_as(); break;
    case 18:
    case 1:
        // A script without a file name goes through save_as instead. Items 18 and 1 share this
        // step, but item 1 then ends the dialog.
        if (script->filename.length() > 0)
            script->save();
        else
            save_as();
        if (ev.item == 1) return 1;
        break;
    case 19:
        if (script->open_user()) fill();
        break;
    case 20:
        script->clear();
        // The script is empty now whether the template is read or not: so is the list.
        script->open("Misc\\Demos\\modele.med");
        fill();
        break;
    case 21:
    case 22:
    case 23:
    case 24: {
        const short bit = kVersionBits[ev.item - 21];
        CCheck* box = dialog->check(ev.item);
        if (box && box->get_value())
            script->versions = (short)(script->versions | bit);
        else
            script->versions = (short)(script->versions & ~bit);
        break;
    }
    case 2: return 0;
    default: break;
    }
    // A negative result keeps the loop in CScript::edit running; 0 or 1 ends it.
    return -1;
}

short CScript::edit()
{
    CDialog* dialog = new CDialog("MISC", "CLASSES.RES", 10, default_dialog_handler, 0);
    // The constructor fills the list and version boxes, so they are ready before the dialog is
    // shown.
    ScriptEditor editor(this, dialog);
    dialog->show();
    Event ev;
    // Stays 1 when run_modal ends the loop itself, without a result from the editor.
    short result = 1;
    while (dialog->run_modal(&ev)) {
        if (ev.type != EvControl && ev.type != EvListDouble && ev.type != EvTextChanged) continue;
        const short r = editor.act(ev);
        if (r >= 0) {
            result = r;
            break;
        }
    }
    delete dialog;
    return result;
}
