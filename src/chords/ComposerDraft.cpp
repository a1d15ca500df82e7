// The assistant's draft zone: the notes played into it, transposed, cleared, and sent into
// the score at its step cursor; the assistant's keys. Members of `CComposer` (chords/CComposer.h).
#include "chords/CComposer.h"

#include "chords/ChordProposals.h"
#include "chords/ComposerParts.h"
#include "editor/NoteRestMenus.h"
#include "framework/CList.h"
#include "framework/CMenu.h"
#include "framework/CScroll.h"
#include "framework/CUserPanel.h"
#include "framework/UserInput.h"
#include "score/CMeasure.h"
#include "score/ScoreItems.h"

using namespace composer_parts;

// ---- Draft zone and notes sent into the score ----

short CComposer::destination() const
{
    // The cast is there because the lookup is made from a const method; the popup is just read.
    // Without a popup or a selection, notes are played and go nowhere else.
    CPopup* p = const_cast<CComposer*>(this)->popup(kDestinationPopup);
    return p && p->get_cur() ? p->get_cur() : (short)kPlayOnly;
}

short CComposer::cell_key() const
{
    // The current cell's key is clamped before use, since the spelling of notes and the moves by
    // degrees both rely on it.
    return clamp_scale_key(harmony.cell_key(cur_chord));
}

std::array<short, 12> CComposer::melody_classes_now() const
{
    CPopup* filter = const_cast<CComposer*>(this)->popup(kFilterPopup);
    const short f = filter && filter->get_cur() ? filter->get_cur() : (short)kFilterChromatic;
    // The last argument tells `melody_classes` that the grid has a single row or a single column.
    return melody_classes(cell_key(), chord_name_classes(harmony.cell_name(cur_chord)), f,
                          harmony.nwch == 1 || harmony.nhch == 1);
}

void CComposer::effacer_brouillon()
{
    brouillon.clear();
    mise_a_jour_brouillon();
}

void CComposer::transposer_brouillon(short semitones)
{
    brouillon.transpose(semitones);
    mise_a_jour_brouillon();
}

void CComposer::transposer_brouillon_par_degres(short steps)
{
    // Degrees are counted in the key of the current chord's cell, so the same steps can give other
    // notes after a chord change.
    brouillon.transpose_by_degrees(steps, cell_key());
    mise_a_jour_brouillon();
}

void CComposer::inserer_note_brouillon(short mid, short rythme)
{
    // Nothing is entered while Ctrl is held; `inserer_note_partition` keeps the same rule.
    if (get_ctrl()) return;
    brouillon.insert(mid, rythme);
    mise_a_jour_brouillon();
}

void CComposer::mise_a_jour_brouillon()
{
    // The offset and cursor are brought into range first, because the fill below starts from that
    // offset.
    brouillon.clamp();
    // Accidentals take room: a cursor past the elements that show scrolls the view on.
    for (bool scrolled = measbrou != nullptr; scrolled;) {
        draft_row = fill_melody_measure(measbrou, upbrou, brouillon.pitches, brouillon.rhythms, brouillon.offset,
                                        kDraftSlots, cell_key(), melody_classes_now());
        // A scroll changes which elements fit, so the measure is filled again from the new offset,
        // until the cursor lies within the elements shown. `draft_row` then matches the last fill,
        // which `draw_brou` needs to place the cursor.
        scrolled = brouillon.keep_cursor_within((short)draft_row.size());
    }
    // The bar is set after the loop, as the loop may have moved the offset.
    if (CScroll* bar = scroll(kDraftScroll)) {
        bar->set_min_max(0, brouillon.size());
        bar->set_value(brouillon.offset);
    }
    if (measbrou && upbrou) upbrou->dirty();
}

void CComposer::draw_brou()
{
    if (!upbrou || !measbrou) return;
    // The cursor shows when notes go to the draft, and during a rhythm dictation whatever the
    // destination is.
    const bool cursor = destination() == kToDraft || recording_rythm;
    draw_melody_panel(upbrou, measbrou, "Zone brouillon",
                      cursor ? (short)(measbrou->x + melody_cursor_x(draft_row, brouillon.indicx)) : kNoCursor);
}

bool CComposer::theme_menu_event(Event* e, CUserPanel* staff)
{
    // The menu's choice comes back as a separate event, so this test handles the command of a menu
    // opened by an earlier right press. True tells the caller that the event is used up.
    if (e->type == EvMenuCommand && e->value == kProposeThemeCommand) {
        ProposerThemeMIDI();
        return true;
    }
    if (e->type == EvPress && (e->flags & EvfRight) && staff) {
        CMenu& menu = *new_context_menu();
        menu.insert_item(kProposeThemeText, 0, kProposeThemeCommand, 1, 1);
        menu.track_popup(staff, e->x, e->y, 1);
        return true;
    }
    return false;
}

short CComposer::dispatch_brou(Event* e)
{
    composer_hooks.focus_view();
    if (theme_menu_event(e, upbrou)) return 1;
    if (e->type == EvRelease && (e->flags & EvfLeft)) {
        mdown = 0;
        // A release with Shift held leaves the note sounding. `notepitch` keeps its pitch, so that
        // a later press or drag can still end it.
        if (notepitch && !(e->flags & EvfShift)) {
            scale_note_off(notepitch, 1);
            notepitch = 0;
        }
        return 1;
    }
    if (e->type == EvPress && (e->flags & EvfLeft))
        mdown = 1;
    else if (e->type != EvMove)
        return 1;
    if (application) application->set_cursor_finger();
    if (!mdown || !measbrou) return 1;
    const short old = brouillon.indicx;
    // Here -1 means that no element was reached, 0 a rest, and a positive value the pitch of a
    // note.
    short pitch = -1, passed = 0;
    // Finds the last element at or left of the pointer. With the pointer between the second and
    // third notes, `passed` stops at 2 and the second note is heard. Items that are neither note
    // nor rest are skipped uncounted, and a pointer beyond the measure's right edge finds nothing.
    for (short i = 1; i <= measbrou->total() && e->x <= measbrou->x + measbrou->width; i++) {
        CDataObject* o = measbrou->get_item(i);
        CNote* n = object_as<CNote>(o);
        CRest* r = object_as<CRest>(o);
        if (!n && !r) continue;
        if ((n ? n->x : r->x) + measbrou->x > e->x) break;
        pitch = n ? n->pitch : 0;
        brouillon.indicx = ++passed;  // the cursor goes just after it
    }
    if (brouillon.indicx != old && upbrou) upbrou->dirty();
    // The pointer's height sets the loudness, as on the scale staff; it goes out at once.
    follow_pointer_height(measbrou->y, e->y, true);
    // With no element under the pointer, a note already sounding goes on.
    if (pitch < 0) return 1;
    if (pitch == 0) {
        if (notepitch) scale_note_off(notepitch, 1);
        notepitch = 0;
    } else if (pitch == notepitch) {
        // The same pitch is struck again only if the cursor moved to another element. Repeated
        // notes are thus heard one by one, while small moves over one note do not strike it again.
        if (brouillon.indicx != old) {
            scale_note_off(notepitch, 1);
            scale_note_on(notepitch, 1);
        }
    } else {
        if (notepitch) scale_note_off(notepitch, 1);
        notepitch = pitch;
        scale_note_on(pitch, 1);
    }
    return 1;
}

short CComposer::raccourcis(short value)
{
    // A return of 0 leaves the key to the caller, and 1 means it was used.
    if (value != kBackspace && value != kLeftArrow && value != kRightArrow) return 0;
    switch (destination()) {
    case kToDraft: {
        const bool moved = value == kBackspace ? brouillon.backspace()
            : value == kLeftArrow              ? brouillon.left()
                                               : brouillon.right();
        if (moved) mise_a_jour_brouillon();
        // The key counts as used even when the cursor could not move.
        return 1;
    }
    case kToScore: composer_hooks.view_key(value); return 1;
    default: return 0;
    }
}

void CComposer::inserer_note_partition(short mid)
{
    if (recording_rythm || get_ctrl()) return;
    // A note tool in force gives its value; any other tool, a quarter note.
    ToolValue value;
    note_tool_value(composer_hooks.current_tool(), &value);
    CNote* n = new_melody_note(mid, value.rythm, cell_key(), melody_classes_now());
    if (value.height) n->height = value.height;
    n->adjust();
    n->ajuster_hampe();
    // A note still waiting from before is freed here, since the member owns it.
    delete note_a_inserer;
    note_a_inserer = n;
    // The note is handed over during this call: the cursor fetches it with `take_note_a_inserer`,
    // which empties the member, so the delete below then has nothing to free.
    composer_hooks.view_key(kCursorNoteKey);
    // A note that the cursor did not take (no cursor shown) is not kept for a later key.
    delete note_a_inserer;
    note_a_inserer = nullptr;
}

CNote* CComposer::take_note_a_inserer()
{
    // Ownership passes to the caller. Emptying the member keeps the note from being freed here as
    // well, and a second call returns null.
    CNote* n = note_a_inserer;
    note_a_inserer = nullptr;
    return n;
}
