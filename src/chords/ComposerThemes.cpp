// The assistant's theme: its window or canvas items, the theme taken from the bank, shown
// and played. Members of `CComposer` (chords/CComposer.h).
#include "chords/CComposer.h"

#include <cstdio>

#include "chords/ComposerParts.h"
#include "framework/CButton.h"
#include "framework/CList.h"
#include "framework/CScroll.h"
#include "framework/CString.h"
#include "framework/ControlHandlers.h"
#include "framework/DefaultHandlers.h"
#include "framework/ProgramFiles.h"
#include "framework/UserFiles.h"
#include "platform/FileSystem.h"
#include "score/CMeasure.h"
#include "score/ScoreItems.h"

using namespace composer_parts;

// ---- Theme window and theme bank ----

short CComposer::last_choice_banque = 1;

namespace {

// The theme window (dialog 24) and its items; the bank (dialog 23) and its items.
constexpr short kThemeDialog = 24, kBankDialog = 23;
// These numbers have to match the items of the dialogs in the resource file, and the panel, button
// and scroll are fetched by them.
enum ThemeItem : short { kThemePlay = 2, kThemePanel = 3, kThemeScroll = 4 };
// The radio buttons must keep consecutive numbers, 5 to 8, because `ProposerThemeMIDI` tests them
// as a range.
enum BankItem : short { kBankOk = 1, kBankCancel = 2, kBankList = 3, kBankFirstRadio = 5, kBankLastRadio = 8 };
// The theme staff's measure in its panel, wide in the free mode's window.
constexpr short kThemeFreeWidth = 770, kThemeCanvasWidth = 538;
constexpr short kThemeFreeSlots = 53, kThemeCanvasSlots = 36;
// A note or rest of the theme being played or swept.
constexpr short kHighlighted = 0x100;
// The "e" is written \x65 because a plain one after \xe9 would be read as one more digit of the
// escape.
const char* const kThemeTitle = "Port\xe9\x65 des th\xe8mes";
const char* const kThemeStopTitle = "STOP";
const char* const kThemePlayTitle = "Jouer";
const char* const kThemeEndedTitle = "Jouer...";

// Sets or clears the highlight of a note or rest of a melody staff.
void set_highlight(CDataObject* o, bool on)
{
    // An object that is neither note nor rest, such as the clef, is left alone, so callers may
    // pass any item of the staff.
    short* flags = nullptr;
    if (CNote* n = object_as<CNote>(o)) flags = &n->flags;
    if (CRest* r = object_as<CRest>(o)) flags = &r->flags;
    if (!flags) return;
    *flags = on ? (short)(*flags | kHighlighted) : (short)(*flags & ~kHighlighted);
}

// `ThemeDial` is set only once the window's constructor has returned, and is cleared when the
// window closes. Events outside that span, or before there is a composer, get the default
// handling.
short theme_handler(CPanel* panel, Event* e)
{
    if (!composer || panel != composer->ThemeDial) return default_event_handler(panel, e);
    return composer->theme_event(e);
}

short uptheme_handler(CPanel*, Event* e)
{
    if (!composer) return 0;
    if (e->type == EvPaint) {
        composer->draw_theme();
        return 1;
    }
    return composer->dispatch_theme(e);
}

// The bank's folder in the program directory, named as the program names files (Windows-1252),
// for its listing.
std::string theme_bank_path()
{
    CString path;
    format_file_name(&path, main_dir, kThemeBankFolder, nullptr, nullptr);
    return path.get() ? path.get() : "";
}

// The names of the bank's files kept by the filter `choice`, into the list.
void fill_bank_list(CList* list, short choice)
{
    // The folder is read again at each call, so changing the filter also picks up files added
    // meanwhile.
    if (!list) return;
    CArrayString files;
    list_files_with_extension(theme_bank_path().c_str(), ".mid", true, &files);
    std::vector<std::string> names;
    for (short i = 1; i <= files.total(); i++) names.push_back(files.get(i)->get());
    list->clear();
    for (const std::string& n : theme_bank_names(names, choice)) list->add(n.c_str());
}

}  // namespace

short CComposer::theme_slots() const
{
    return canvas ? kThemeCanvasSlots : kThemeFreeSlots;
}

void CComposer::ShowThemes()
{
    // In the free mode an existing window is just shown again, with its theme and scroll position.
    // Otherwise the items are fetched and the staff is built anew.
    if (!canvas) {
        if (ThemeDial) {
            ThemeDial->show();
            return;
        }
        short x = kThemeWindowDefaultX, y = kThemeWindowDefaultY;
        if (FILE* f = platform::open_file(user_copy_to_read(kThemeWindowPlaceFile).c_str(), "rb")) {
            short px = 0, py = 0;
            // Both numbers must be read for the saved place to count; a missing or damaged file
            // leaves the default place.
            if (std::fscanf(f, "%hd %hd", &px, &py) == 2) {
                x = px;
                y = py;
            }
            std::fclose(f);
        }
        ThemeDial = new CDialog("MISC", "Brindlecot.res", kThemeDialog, theme_handler, WinSysMenu);
        ThemeDial->set_title(kThemeTitle);
        // A tool window the user opens beside the assistant: it stands with the panels, above
        // them when it opens, as the mixing windows do.
        ThemeDial->set_level(1);
        ThemeDial->set_position(x, y);
        uptheme = ThemeDial->up(kThemePanel);
        buttheme = ThemeDial->button(kThemePlay);
        scrolltheme = ThemeDial->scroll(kThemeScroll);
    } else {
        uptheme = up(kThemeCanvasPanel);
        buttheme = button(kThemeCanvasPlay);
        scrolltheme = scroll(kThemeCanvasScroll);
    }
    if (uptheme) {
        uptheme->offscreen_redraw(1);
        uptheme->event_handler = uptheme_handler;
    }
    delete meastheme;
    // The composer owns this measure: it is deleted here before a new one is made, and in
    // `FermerTheme`.
    meastheme = new CMeasure;
    meastheme->x = kScaleX;
    meastheme->y = kScaleY;
    meastheme->width = canvas ? kThemeCanvasWidth : kThemeFreeWidth;
    // The clef must be the first item: `theme_mark` finds element k of the row at item k + 1.
    CClef* clef = new CClef;
    clef->x = 4;
    meastheme->add(clef);
    // `tab_theme` is not cleared here, so a theme chosen before the window was closed with its
    // close box shows again from its start.
    offset_theme = index_play_theme = 0;
    jeu_theme = ThemePlayback{};
    if (scrolltheme) scrolltheme->set_steps(1, 20);
    mise_a_jour_theme();
    if (ThemeDial) ThemeDial->show();
    if (application) application->set_cursor_arrow();
}

// The sounding note is ended before the playback state is stopped, because its pitch is read from
// that state. A rest has no pitch above 0 and needs no note-off.
void CComposer::theme_stop()
{
    if (!jeu_theme.playing()) return;
    if (jeu_theme.note > 0) scale_note_off(jeu_theme.note, 0);
    jeu_theme.stop();
    if (buttheme) buttheme->set_title(kThemePlayTitle);
    mise_a_jour_theme();
}

void CComposer::FermerTheme()
{
    theme_stop();
    if (ThemeDial) {
        CDialog* d = ThemeDial;
        // The member is cleared before the delete, so an event sent while the window is being
        // destroyed no longer reaches `theme_event`.
        ThemeDial = nullptr;
        delete d;
    }
    // These items belong to the window or to the canvas, so they are forgotten here and not
    // deleted.
    uptheme = nullptr;
    buttheme = nullptr;
    scrolltheme = nullptr;
    delete meastheme;
    meastheme = nullptr;
    theme_row.clear();
    tab_theme.clear();
    offset_theme = index_play_theme = 0;
}

// Playback stops first because it steps through `tab_theme`, which the reading fills anew. The
// staff is refreshed whether or not the file could be read; the result tells which.
bool CComposer::choose_theme(const std::string& name)
{
    theme_stop();
    const bool read = read_theme_file(format_file_name(kThemeBankFolder, (name + ".mid").c_str()), &tab_theme);
    offset_theme = 0;
    mise_a_jour_theme();
    if (uptheme) uptheme->dirty();
    return read;
}

void CComposer::ProposerThemeMIDI()
{
    CDialog* d = new CDialog("MISC", "Brindlecot.res", kBankDialog, default_dialog_handler, 0);
    CList* list = d->list(kBankList);
    // The filter is kept in a static member, so the bank opens again on the last one used.
    if (CRadio* r = d->radio(kBankFirstRadio)) r->set_group_value(last_choice_banque);
    fill_bank_list(list, last_choice_banque);
    d->show();
    std::string chosen;
    Event ev;
    while (d->run_modal(&ev)) {
        if (ev.type != EvControl) continue;
        if (ev.item >= kBankFirstRadio && ev.item <= kBankLastRadio) {
            if (CRadio* r = d->radio(kBankFirstRadio)) last_choice_banque = r->get_group_value();
            fill_bank_list(list, last_choice_banque);
        } else if (ev.item == kBankCancel) {
            break;
        } else if (ev.item == kBankOk) {
            CString line;
            // OK with no line selected leaves `chosen` empty, and like Cancel it keeps the current
            // theme.
            if (list && list->get_cur()) {
                list->get_item(list->get_cur(), &line);
                // The name is copied out of the list now, because the dialog is deleted before the
                // theme is loaded.
                chosen = line.get() ? line.get() : "";
            }
            break;
        }
    }
    delete d;
    if (!chosen.empty()) choose_theme(chosen);
}

// The one place that refills the staff, to be called after any change of `tab_theme` or
// `offset_theme`. The scroll bar is brought into line even when there is no staff yet.
void CComposer::mise_a_jour_theme()
{
    if (scrolltheme) {
        scrolltheme->set_min_max(0, tab_theme.size());
        scrolltheme->set_value(offset_theme);
    }
    if (!meastheme) return;
    theme_row = fill_melody_measure(meastheme, uptheme, tab_theme.pitches, tab_theme.codes, offset_theme, theme_slots(),
                                    cell_key(), melody_classes_now());
    // Marked last, since `theme_mark` works from the offset and from the row just filled.
    theme_mark(jeu_theme.index, true);
    if (uptheme) uptheme->dirty();
}

void CComposer::draw_theme()
{
    if (uptheme && meastheme) draw_melody_panel(uptheme, meastheme, "Th\xe8me utilis\xe9", kNoCursor);
}

// Clears every note and rest, whether playback or the pointer marked it.
void CComposer::theme_clear_marks()
{
    for (short i = 1; meastheme && i <= meastheme->total(); i++) set_highlight(meastheme->get_item(i), false);
    if (uptheme) uptheme->dirty();
}

// `element` counts from 1 over the whole theme. With an offset of 24, element 30 is the sixth of
// the row and so item 7 of the staff, after the clef. Elements outside the row shown are ignored,
// as is 0 when the offset is 0.
void CComposer::theme_mark(short element, bool on)
{
    const short k = (short)(element - offset_theme);
    if (!meastheme || k < 1 || k > (short)theme_row.size()) return;
    set_highlight(meastheme->get_item((short)(k + 1)), on);
    if (uptheme) uptheme->dirty();
}

// Works like the sweep in `dispatch_scale`, but also remembers in `index_play_theme` which item
// sounds. The menu gets the event first; after that only left presses, left releases and moves
// count.
short CComposer::dispatch_theme(Event* e)
{
    composer_hooks.focus_view();
    if (theme_menu_event(e, uptheme)) return 1;
    if (e->type == EvRelease && (e->flags & EvfLeft)) {
        mdown = 0;
        if (notepitch && !(e->flags & EvfShift)) {
            scale_note_off(notepitch, 0);
            notepitch = 0;
            theme_clear_marks();
            index_play_theme = 0;
        }
        return 1;
    }
    if (e->type == EvPress && (e->flags & EvfLeft))
        mdown = 1;
    else if (e->type != EvMove)
        return 1;
    if (!mdown || !meastheme) return 1;
    if (application) application->set_cursor_finger();
    short pitch = 0, item = 0;
    // The last note or rest starting at or left of the pointer is taken, so the items must stand
    // in order of x. A rest resets pitch and item to 0, which silences the note before it.
    for (short i = 1; i <= meastheme->total() && e->x <= meastheme->x + meastheme->width; i++) {
        CDataObject* o = meastheme->get_item(i);
        CNote* n = object_as<CNote>(o);
        CRest* r = object_as<CRest>(o);
        if (!n && !r) continue;
        if ((n ? n->x : r->x) + meastheme->x > e->x) break;
        pitch = n ? n->pitch : 0;
        item = n ? i : 0;
    }
    // Comes before the note starts, so that `scale_note_on` uses the velocity of the present
    // pointer height.
    follow_pointer_height(meastheme->y, e->y, false);
    if (!pitch) {
        if (notepitch) scale_note_off(notepitch, 0);
        notepitch = 0;
        theme_clear_marks();
        index_play_theme = 0;
        return 1;
    }
    // The item is compared as well as the pitch, so two successive notes of the same pitch are
    // heard as two: moving from item 5 to item 6 ends the first and sounds the second.
    if (pitch == notepitch && item == index_play_theme) return 1;
    if (notepitch) scale_note_off(notepitch, 0);
    theme_clear_marks();
    notepitch = pitch;
    scale_note_on(pitch, 0);
    set_highlight(meastheme->get_item(item), true);
    index_play_theme = item;
    if (uptheme) uptheme->dirty();
    return 1;
}

// The same button starts and stops. When `start` refuses, nothing has been changed yet, neither
// title nor scroll position.
void CComposer::theme_play_button()
{
    if (jeu_theme.playing()) {
        theme_stop();
        return;
    }
    if (!jeu_theme.start(tab_theme, now())) return;
    offset_theme = 0;
    if (jeu_theme.note > 0) scale_note_on(jeu_theme.note, 0);
    if (buttheme) buttheme->set_title(kThemeStopTitle);
    // Called after the offset is reset, so the first row is shown and the element being played is
    // marked in it.
    mise_a_jour_theme();
}

// The old note is ended and its mark removed before `advance`, which moves `note` and `index` on
// to the next element.
void CComposer::theme_step()
{
    if (!jeu_theme.due(now())) return;
    if (jeu_theme.note > 0) scale_note_off(jeu_theme.note, 0);
    theme_mark(jeu_theme.index, false);
    if (!jeu_theme.advance(tab_theme)) {
        // At the end of the theme the row stays where it is and only the title changes.
        if (buttheme) buttheme->set_title(kThemeEndedTitle);
        return;
    }
    if (jeu_theme.note > 0) scale_note_on(jeu_theme.note, 0);
    const short offset = theme_offset_showing(jeu_theme.index, offset_theme, (short)theme_row.size());
    // The staff is refilled only when the element lies outside the row shown. The mark below is
    // still needed for the usual case, where the row has not moved.
    if (offset != offset_theme) {
        offset_theme = offset;
        mise_a_jour_theme();
    }
    theme_mark(jeu_theme.index, true);
}

short CComposer::theme_event(Event* e)
{
    if (e->type == EvClose && !canvas) {
        if (ThemeDial) keep_theme_window_place(ThemeDial->get_x(), ThemeDial->get_y());
        // Must come before the pointers below are cleared: stopping restores the button's title
        // and refreshes the staff through them.
        theme_stop();
        uptheme = nullptr;
        buttheme = nullptr;
        scrolltheme = nullptr;
        // The window is in the middle of its own event: it is hidden now and deleted by the
        // next periodic turn.
        if (ThemeDial) ThemeDial->hide();
        // At most one closed window waits for deletion, so an earlier one still waiting is deleted
        // before this one takes its place.
        delete closed_theme_dial;
        closed_theme_dial = ThemeDial;
        ThemeDial = nullptr;
        return 1;
    }
    if (e->type == EvMenuCommand && e->value == kProposeThemeCommand) {
        ProposerThemeMIDI();
        return 1;
    }
    if (e->type == EvControl && e->item == kThemePlay) theme_play_button();
    if (e->type == EvControl && e->item == kThemeScroll) {
        // The scroll value is the number of elements skipped, which makes it the offset directly.
        if (scrolltheme) offset_theme = scrolltheme->get_value();
        mise_a_jour_theme();
        composer_hooks.focus_view();
    }
    if (canvas && e->type == EvControl) return 1;
    // Without a theme window the default handling applies to the composer's own panel.
    return default_event_handler(ThemeDial ? static_cast<CPanel*>(ThemeDial) : this, e);
}
