#include "app/PlayAlongKeys.h"

#include "app/OpenDocument.h"
#include "app/AssistantCommands.h"
#include "app/FavouriteInstruments.h"
#include "app/FloatingPanels.h"
#include "app/Parametres.h"
#include "app/ViewBrindlecot.h"
#include "app/ViewMode.h"
#include "chords/CComposer.h"
#include "score/ToolsManager.h"
#include "framework/CApplication.h"
#include "framework/CDialog.h"
#include "framework/CMenu.h"
#include "framework/TabletManager.h"
#include "midi/CMidi.h"
#include "midi/Synthe.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "score/Synthe.h"
#include "score/ToolNumbers.h"
#include "platform/WindowManager.h"
#include "framework/CWindow.h"

namespace {

constexpr short kDelete = 4, kBackspace = 8, kEnter = 13, kEscape = 27;
constexpr short kKeyReleased = 1000;  // added to a character: joue_equivalent_clavier's release
constexpr short kLeft = 0x1C, kRight = 0x1D, kUp = 0x1E, kDown = 0x1F, kPageUp = 1, kPageDown = 2;
constexpr short kF1 = 0xF1, kF8 = 0xF8, kF9 = 0xF9, kF10 = 0xFA, kF11 = 0xFB, kF12 = 0xFC;
constexpr short kToolPaletteCommand = 206;
constexpr short kToolPalette = 16;
constexpr short kShortcuts = 12;

// Parameters 1-12, in order: what each key moves and by how much.
constexpr Shortcut kShortcutTable[kShortcuts + 1] = {
    {ShortcutTarget::SoloistVolume, 0},
    {ShortcutTarget::SoloistVolume, -10},
    {ShortcutTarget::SoloistVolume, +10},
    {ShortcutTarget::AccompanimentVolume, -5},
    {ShortcutTarget::AccompanimentVolume, +5},
    {ShortcutTarget::Vibrato, -10},
    {ShortcutTarget::Vibrato, +10},
    {ShortcutTarget::Transposition, -1},
    {ShortcutTarget::Transposition, +1},
    {ShortcutTarget::Portamento, -10},
    {ShortcutTarget::Portamento, +10},
    {ShortcutTarget::StartStop, 0},
    {ShortcutTarget::TouchPlay, 0},
};

// A key typed into a dialog that is not one of the floating panels belongs to that dialog.
bool in_foreign_dialog(CPanel* panel)
{
    CPanel* top = panel;
    while (top && top->parent) top = top->parent;
    if (!top || top->uid != 16) return false;
    return top != panvol && top != paneffect && top != paninstru && top != composer;
}

// The volumes, effects or instruments panel that `panel` is or lies in; null for any other.
CDialog* floating_panel_of(CPanel* panel)
{
    CPanel* top = panel;
    while (top && top->parent) top = top->parent;
    for (CDialog* floating : {panvol, paneffect, paninstru})
        if (top && top == floating) return floating;
    return nullptr;
}

// Whether `panel` is, or lies in, the window of an open palette.
bool is_palette_window(CPanel* panel)
{
    CPanel* top = panel;
    while (top && top->parent) top = top->parent;
    for (short s = 1; top && pal && s <= PALETTE_WINDOW_SLOTS; s++)
        if (pal->tid[s] && pal->win[s] == top) return true;
    return false;
}

// The score's window for a key that another window hands on, the event's point moved into it
// (where the pointer is); null without a score.
CPanel* score_for_key(Event* e)
{
    Brindlecot* v = play_along_view();
    CWindow* score = v ? v->get_win() : nullptr;
    if (!score || !score->event_handler) return nullptr;
    if (platform::WindowManager* wm = platform::WindowManager::current(); wm && score->hwnd) {
        const platform::Point p = wm->screen_to_client(score->hwnd, wm->cursor_position());
        e->x = (short)p.x;
        e->y = (short)p.y;
    }
    return score;
}

// Keys reach the play-along while the score's window, one of the floating panels, the assistant
// or the frame has the keyboard; a key for another window (a file dialog, a palette) is that
// window's.
bool keyboard_is_ours()
{
    platform::WindowManager* wm = platform::WindowManager::current();
    if (!wm || !application) return true;
    const platform::WindowId focused = wm->focus() ? wm->top_level(wm->focus()) : wm->active_window();
    if (!focused || focused == wm->top_level(application->hwnd)) return true;
    Brindlecot* v = play_along_view();
    const CWindow* ours[] = {v ? v->get_win() : nullptr, panvol, paneffect, paninstru, composer};
    for (const CWindow* w : ours)
        if (w && w->hwnd && wm->top_level(w->hwnd) == focused) return true;
    return false;
}

// The view edits the score: the score palette opened to edit, or an editing tool taken from
// the palettes shown (app/ViewMode.h).
bool editing_score()
{
    return !view_plays();
}

bool assistant_visible()
{
    return composer && composer->vis;
}

// F9: every soloist gets its own bank and program back.
void own_instruments()
{
    if (!doc || !doc->ins || !application || !application->midi) return;
    Synthe* syn = port1_synthe();
    for (short i = 1; syn && i <= doc->tot_piste && i <= doc->tot_ins; i++) {
        const Ins& in = doc->ins[i];
        if (!(in.in_roll & 1)) continue;
        envoyer_banque_instrument(syn, in, trouver_index_banque(syn, in.bank), 1, nullptr);
        char program[2] = {(char)(0xC0 + ((in.canal - 1) & 0x0F)), (char)((in.patch - 1) & 0x7F)};
        application->midi->midi_out(2, program, 1);
    }
    cur_patch = soloist_shown_patch(doc->ins, doc->tot_ins, cur_patch);
    fill_instru_panneau(cur_patch);
    if (view) view->soloist_patch = 0;
}

void show_page(short page)
{
    Brindlecot* v = play_along_view();
    if (!doc || !v) return;
    doc->cur_pag = page;
    if (doc->sub_doc) doc->sub_doc[v->sub_id].cur_pag = page;
    v->show_top_of_page();
    v->pag_ok = 0;
    v->indic_edit = 0;
    if (v->up) v->up->dirty();
}

// Parameter 12: the view back to touch play, or the tablet stopped.
void touch_play_key()
{
    Brindlecot* v = play_along_view();
    if (tablet_ok()) {
        if (v) v->cancel_play();
        quit_tablet();
        application->set_cursor_arrow();
        return;
    }
    if (!v) return;
    if (tools_active) {
        tools_active = 0;
        if (application->menu) application->menu->set_check_state(kToolPaletteCommand, 0);
        if (pal) pal->fermer_palette(kToolPalette);
    }
    if (v->play.jeu_auto) start_stop_automatic();
    if (to_be_transfered) {
        to_be_transfered = 0;
        v->transfert();
    }
    v->posx = -32000;
    if (!param[parameter::MouseInsteadOfTablet] && init_tablet()) {
        set_tablet_dispatch_panel(v->up);
        application->set_cursor_finger();
    }
}

void run_shortcut(short entry)
{
    const Shortcut s = shortcut_of_entry(entry);
    switch (s.target) {
    case ShortcutTarget::SoloistVolume: step_panel_slider(panvol, volumes_item::Soloist, s.step); break;
    case ShortcutTarget::AccompanimentVolume: step_panel_slider(panvol, volumes_item::Accompaniment, s.step); break;
    case ShortcutTarget::Vibrato: step_panel_slider(paneffect, effects_item::Vibrato, s.step); break;
    case ShortcutTarget::Transposition: step_panel_slider(panvol, volumes_item::Transposition, s.step); break;
    case ShortcutTarget::Portamento: step_panel_slider(paneffect, effects_item::Portamento, s.step); break;
    case ShortcutTarget::StartStop: start_stop_automatic(); break;
    case ShortcutTarget::TouchPlay: touch_play_key(); break;
    }
}

void carry_out(const KeyCommand& c)
{
    switch (c.action) {
    case KeyAction::Favourite:
        fill_instru_panneau(patch_favoris[c.value]);
        give_soloists(patch_favoris[c.value]);
        break;
    case KeyAction::OwnInstruments: own_instruments(); break;
    case KeyAction::Series:
        serie_favoris = c.value;
        fill_label_favoris();
        break;
    case KeyAction::Page: show_page(c.value); break;
    case KeyAction::StopAutomatic: start_stop_automatic(); break;
    case KeyAction::CancelTouch:
        if (Brindlecot* v = play_along_view()) v->cancel_play();
        break;
    case KeyAction::Controls:
        for (short e = 1; e <= kShortcuts; e++)
            if (c.entries & (1u << e)) run_shortcut(e);
        break;
    default: break;
    }
}

}  // namespace

short key_number(short code)
{
    switch (code) {
    case ' ': return keycode::Space;
    case kLeft: return keycode::Left;
    case kRight: return keycode::Right;
    case kUp: return keycode::Up;
    case kDown: return keycode::Down;
    case kPageUp: return keycode::PageUp;
    case kPageDown: return keycode::PageDown;
    case '+': return keycode::Plus;
    case '-': return keycode::Minus;
    case '*': return keycode::Times;
    case '/': return keycode::Divide;
    case kEscape: return keycode::Escape;
    case kEnter: return keycode::Enter;
    default: break;
    }
    if (code >= '0' && code <= '9') return (short)(keycode::Digit0 + code - '0');
    if (code >= 'A' && code <= 'Z') return (short)(keycode::LetterA + code - 'A');
    if (code >= 'a' && code <= 'z') return (short)(keycode::LetterA + code - 'a');
    return keycode::None;
}

bool window_key(short code)
{
    switch (code) {
    case ' ':
    case kEnter:
    case kLeft:
    case kRight:
    case kUp:
    case kDown:
    case kPageUp:
    case kPageDown: return true;
    default: return false;
    }
}

Shortcut shortcut_of_entry(short entry)
{
    return entry >= 1 && entry <= kShortcuts ? kShortcutTable[entry] : kShortcutTable[0];
}

KeyCommand play_along_key(short code, const KeyState& s)
{
    KeyCommand c;
    if (!s.view) return c;
    if (code >= kF1 && code <= kF12) {
        if (code <= kF8) {
            c.action = KeyAction::Favourite;
            c.value = favourite_of_key((short)(code - kF1 + 1), s.series);
        } else if (code == kF9) {
            c.action = KeyAction::OwnInstruments;
        } else if (code == kF10) {
            c.action = KeyAction::Nothing;
        } else {
            c.action = KeyAction::Series;
            c.value = code == kF11 ? 1 : 2;
        }
        return c;
    }
    c.assistant_first = true;
    const bool stop_key = code == kDelete || code == kBackspace;
    // What sounds is stopped whatever the view does; silent, the editor has the other keys.
    if (s.editing && !(stop_key && s.sounding)) return c;
    if (s.pages > 1 && code >= '0' && code <= '9') {
        const short d = (short)(code - '0');
        if (d == 0) {
            c.action = KeyAction::Page;
            c.value = s.page >= s.pages ? (short)1 : (short)(s.page + 1);
            return c;
        }
        if (d <= s.pages) {
            c.action = KeyAction::Page;
            c.value = d;
            return c;
        }
    }
    if (!s.playing && window_key(code)) return c;
    if (stop_key) {
        c.action = s.auto_playing ? KeyAction::StopAutomatic : KeyAction::CancelTouch;
        return c;
    }
    const short number = key_number(code);
    if (number == keycode::None) return c;
    for (short e = 1; e <= kShortcuts; e++)
        if (s.keys[e] == number) c.entries = (uint16_t)(c.entries | (1u << e));
    if (c.entries) c.action = KeyAction::Controls;
    return c;
}

KeyState current_key_state()
{
    KeyState s;
    Brindlecot* v = play_along_view();
    s.view = doc && v;
    s.editing = editing_score() || (doc && doc->curseur);
    s.auto_playing = v && v->play.jeu_auto;
    s.sounding = s.auto_playing || (v && v->play.macc != 0);
    s.playing =
        s.auto_playing || (v && v->play.macc != 0) || tablet_ok() || (pal && pal->get_tool() == (short)tool::TouchPlay);
    s.pages = doc ? doc->tot_pag : (short)0;
    s.page = doc ? doc->cur_pag : (short)0;
    s.series = serie_favoris;
    for (short e = 1; e <= kShortcuts; e++) s.keys[e] = param[e];
    return s;
}

bool panel_key_goes_to_score(short kind)
{
    constexpr short kKeyControls[] = {8, 9, 10, 11, 12, 14};
    for (short k : kKeyControls)
        if (kind == k) return false;
    return true;
}

PanelKeyRoute panel_key_route(short kind, short type, short value, short default_button)
{
    if (value == kEnter) {
        if (type == EvKey && default_button) return PanelKeyRoute::DefaultButton;
        return panel_key_goes_to_score(kind) ? PanelKeyRoute::Nowhere : PanelKeyRoute::Panel;
    }
    return panel_key_goes_to_score(kind) ? PanelKeyRoute::Score : PanelKeyRoute::Panel;
}

void keys_stay_where_pressed(CPanel* panel, const Event* e)
{
    if (!panel || !panel->hwnd || e->type != EvPress || !floating_panel_of(panel)) return;
    if (!panel_key_goes_to_score(panel->uid)) return;  // a control that takes keys takes them itself
    platform::WindowManager* wm = platform::WindowManager::current();
    if (!wm || !wm->focus() || wm->focus() == panel->hwnd) return;
    if (wm->top_level(wm->focus()) == wm->top_level(panel->hwnd)) wm->set_focus(panel->hwnd);
}

CPanel* key_receiver(CPanel* panel, Event* e)
{
    if (!panel || (e->type != EvKey && e->type != EvKeyDown && e->type != EvKeyUp)) return panel;
    CDialog* floating = floating_panel_of(panel);
    if (!floating) return panel;
    switch (panel_key_route(panel->uid, e->type, e->value, floating->enter_item)) {
    case PanelKeyRoute::Panel: return panel;
    case PanelKeyRoute::Nowhere: return nullptr;
    case PanelKeyRoute::DefaultButton:
        e->type = EvControl;
        e->item = floating->enter_item;
        e->value = 0;
        return floating;
    case PanelKeyRoute::Score: break;
    }
    CPanel* score = score_for_key(e);
    return score ? score : panel;
}

namespace {

// A letter typed beyond ASCII, whose code may be a function key's (ô and F4).
bool typed_beyond_ascii(const Event& e)
{
    return (e.flags & EvfCharacter) && e.value >= 0x80;
}

// A key event for the play-along, once it is known to be the play-along's to look at: -1 when
// it is not a play-along key, else whether it was consumed.
short play_along_key_action(Event* e)
{
    if (e->type == EvKeyDown || e->type == EvKeyUp) {
        if (!assistant_visible()) return -1;
        // The character as typed, 0 to 255: a letter beyond ASCII comes signed, and its release
        // (the character + 1000) would read as the press of another character.
        const short typed = (short)(unsigned char)e->value;
        joue_equivalent_clavier((short)(e->type == EvKeyUp ? typed + kKeyReleased : typed));
        return 1;
    }
    // A letter typed beyond ASCII is no play-along key, though its code may be a function key's
    // (ô and F4): it goes on to the score, a lyric or a text.
    if (typed_beyond_ascii(*e)) return -1;
    const KeyCommand c = play_along_key(e->value, current_key_state());
    if (c.action == KeyAction::PassOn) return -1;
    if (c.assistant_first && c.action != KeyAction::Page && assistant_keys(e)) return 1;
    carry_out(c);
    return 1;
}

}  // namespace

bool key_note_release_reaches(bool assistant_shown, bool keyboard_ours)
{
    return assistant_shown && keyboard_ours;
}

void release_unreachable_key_note()
{
    if (playing_note && !key_note_release_reaches(assistant_visible(), keyboard_is_ours())) release_equivalent_note();
}

short play_along_key_event(CPanel* panel, Event* e)
{
    if (e->type != EvKey && e->type != EvKeyDown && e->type != EvKeyUp) return -1;
    if (in_foreign_dialog(panel) || !play_along_view() || !keyboard_is_ours()) return -1;
    return play_along_key_action(e);
}

bool palette_leaves_key(CPanel* panel, const Event* e)
{
    if (e->type != EvKey && e->type != EvKeyDown && e->type != EvKeyUp) return false;
    if (!is_palette_window(panel)) return false;
    if (e->value == ' ' || e->value == kEnter) return false;
    return e->value == kDelete || e->value == kBackspace || !pal->tool_of_key(e->value);
}

short score_key_event(Event* e)
{
    if (play_along_view()) {
        const short key = play_along_key_action(e);
        if (key >= 0) return key;
    }
    CPanel* score = score_for_key(e);
    return score && score->event_handler ? score->event_handler(score, e) : 0;
}
