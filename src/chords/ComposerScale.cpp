// The assistant's scale staff, its pad and the on-screen piano: the chosen chord's scale,
// notes played with the mouse or a MIDI keyboard, the loudness of the pointer's height, and the
// chord's audition. Members of `CComposer` (chords/CComposer.h).
#include "chords/CComposer.h"

#include <algorithm>

#include "chords/CKeyboardPanel.h"
#include "chords/ComposerParts.h"
#include "framework/CList.h"
#include "framework/CUserPanel.h"
#include "framework/UserInput.h"
#include "midi/CStyleFile.h"
#include "score/CMeasure.h"

using namespace composer_parts;

namespace {

// The width of a note's label under the scale staff, its widest line, in the panel's font.
short label_width(CUserPanel* p, const std::string& label)
{
    // Each line of the label is measured by itself and the widest kept. For "Do\r\nC" the cuts
    // fall at 2 and 5, so "Do" and "C" are measured; `find` then gives npos, which the min turns
    // into the size, and `from` steps past the end to stop the loop. Without a panel the width is
    // 0.
    short widest = 0;
    for (size_t from = 0; p && from <= label.size();) {
        const size_t cut = std::min(label.find("\r\n", from), label.size());
        widest = std::max(widest, p->string_width(label.substr(from, cut - from).c_str()));
        from = cut + 2;
    }
    return widest;
}

}  // namespace

// The velocity falls by 63 over the 24 pixels below `top`, and stays level above and below that
// band. The multiplication comes before the division to keep the precision: 8 pixels down gives -8
// * 63 / 24 = -21 from the top value.
short pointer_height_velocity(short top, short y)
{
    if (y > top + 24) return kScaleVelocityBottom;
    if (y >= top) return (short)(kScaleVelocityTop + (top - y) * 63 / 24);
    return kScaleVelocityTop;
}

// Sets `scalevolsol`, which `scale_note_on` sends as the velocity, so a pointer sweep must call
// this before it starts a note.
void CComposer::follow_pointer_height(short top, short y, bool record)
{
    // The soloist's volume of the volume panel scales the velocity.
    scalevolsol = (short)(composer_hooks.solo_volume() * pointer_height_velocity(top, y) / 100);
    // Controller 7 is the channel volume; a MIDI data byte has to stay within 0 to 127, hence the
    // clamp.
    const unsigned char volume[3] = {0xB0, 7, (unsigned char)std::min<short>(127, std::max<short>(0, scalevolsol))};
    send_now(volume, 3);
    if (record && recording_rythm) queue_for_recording(volume, now());
}

// ---- Scale staff, pad and keyboard ----

short CComposer::construire_gamme(short index)
{
    // Walked from the end because a removal shifts the items after it. Only notes and text blocks
    // go; whatever else the staff holds stays for the next scale.
    for (short i = measscale->total(); i >= 1; i--) {
        CDataObject* o = measscale->get_item(i);
        if (object_as<CNote>(o) || object_as<CTextBloc>(o)) {
            measscale->remove(i);
            delete o;
        }
    }
    scale_labels.clear();
    if (upscale) upscale->dirty();
    // Cells count from 1. Index 0 or one past the grid leaves the staff emptied and returns 0.
    if (!index || index > harmony.cells()) return 0;
    CChord c;
    std::string name = harmony.cell_name(index);
    // One bit for each pitch class of the chord: notes 60, 64 and 67 set bits 0, 4 and 7, which
    // makes 0x91. A cell with no name, or a name that is not taken as a chord, leaves the mask at
    // 0.
    uint16_t chord_classes = 0;
    if (!name.empty() && c.set_chord_name(&name[0]))
        for (short i = 1; i <= c.get_chord_total(); i++)
            chord_classes |= (uint16_t)(1 << ((c.get_chord_note(i) & 0x7F) % 12));
    ScaleContext ctx;
    ctx.key = clamp_scale_key(harmony.cell_key(index));
    ctx.chord_classes = chord_classes;
    CPopup* filter = popup(kFilterPopup);
    // A missing popup, or one with nothing selected, counts as the chromatic filter.
    ctx.filter = filter && filter->get_cur() ? filter->get_cur() : (short)kFilterChromatic;
    ctx.canvas = canvas;
    ctx.grid_name = harmony.name;
    ctx.one_cell = harmony.nwch == 1 && harmony.nhch == 1;
    classes = scale_classes(ctx);
    // Colours go by pitch class, so notes 60 and 72 both take `classes[0]`. The piano and the
    // melody get the same colours as they are set in one pass.
    for (short k = kScaleLowKey; k <= kScaleHighKey; k++) {
        keyboard->set_note_color(k, scale_key_colour(classes[k % 12]));
        melody.set_colour(k, scale_key_colour(classes[k % 12]));
    }
    // The labels are measured while the notes are placed, so the panel must already have the font
    // that `draw_scale` writes them in.
    if (upscale) upscale->set_font("Arial", 10, 0);
    for (const ScaleStaffNote& o : scale_staff_notes(
             ctx, minor_grid(), [this](const std::string& label) { return label_width(upscale, label); })) {
        CNote* n = new CNote;
        n->x = o.at.x;
        n->y = o.place.y;
        n->alt = o.spelling.alt;
        n->dir = o.place.dir;
        n->dax = o.at.dax;
        n->day = 0;
        n->pitch = o.k;
        n->voice = scale_note_voice(o.cls);
        n->adjust();
        n->ajuster_hampe();
        // A note still held while the scale is rebuilt shows as sounding on the new staff too.
        if (o.k == notepitch) n->flags |= kNoteSounding;
        measscale->add(n);
        if (!o.label.empty()) scale_labels.emplace_back(o.at.x, o.label);
    }
    if (keyboard) keyboard->dirty();
    return 1;
}

void CComposer::draw_scale()
{
    if (!upscale) return;
    CUserPanel* p = upscale;
    p->set_color(kWhite);
    p->fill_rect(0, 0, p->get_width(), p->get_height(), 0);
    p->set_color(kBlack);
    p->draw_rect(0, 0, p->get_width(), p->get_height(), 0);
    p->set_font("Arial", 10, 0);
    // The second title is split in two literals because a hex escape takes in every hex digit
    // after it: the "e" that follows \xe9 would otherwise join the escape.
    static const char* const kFilterTitles[] = {"Gamme chromatique compl\xe8te",
                                                ("Notes de la gamme s\xe9lectionn\xe9"
                                                 "e"),
                                                "Notes de l'accord s\xe9lectionn\xe9"};
    if (!canvas) {
        CPopup* filter = popup(kFilterPopup);
        const short f = filter && filter->get_cur() ? filter->get_cur() : (short)kFilterChromatic;
        p->go_to(4, 12);
        // The titles stand in the order of the filter's values, 1 to 3; any other value shows the
        // first.
        p->draw_string(kFilterTitles[(f >= 1 && f <= 3 ? f : 1) - 1], 0);
    }
    composer_parts::draw_measure_in_panel(p, measscale);
    p->set_color(kBlack);
    p->set_font("Arial", 10, 0);
    for (const auto& l : scale_labels) {
        const std::string& text = l.second;
        const size_t cut = text.find("\r\n");
        const std::string first = text.substr(0, cut);
        // Each line is centred on its own width under the note, the second 12 pixels lower. When
        // there is no line break, `cut` is npos and `first` is the whole label.
        p->go_to((short)(kScaleX + l.first + kLabelCentre - p->string_width(first.c_str()) / 2),
                 (short)(kScaleY + kLabelY));
        p->draw_string(first.c_str(), 0);
        if (cut != std::string::npos) {
            const std::string second = text.substr(cut + 2);
            p->go_to((short)(kScaleX + l.first + kLabelCentre - p->string_width(second.c_str()) / 2),
                     (short)(kScaleY + kLabelY + 12));
            p->draw_string(second.c_str(), 0);
        }
    }
}

// Only the first note of that pitch is changed; a pitch that the staff doesn't show changes
// nothing.
void CComposer::note_on_scale_staff(short mid, bool on)
{
    for (short i = 1; i <= measscale->total(); i++)
        if (CNote* n = measscale->get_note_item(i))
            if (n->pitch == mid) {
                if (on)
                    n->flags |= kNoteSounding;
                else
                    n->flags &= ~kNoteSounding;
                if (upscale) upscale->dirty();
                return;
            }
}

// With `brou` at 0 the note is also written, to the draft or the score according to the
// destination; holding Ctrl keeps it out of the draft. Whatever the destination, it is sounded and
// shown on the piano and the staff.
void CComposer::scale_note_on(short mid, short brou)
{
    if (!brou && destination() == kToDraft && !get_ctrl()) {
        brouillon.insert(mid, kDraftQuarter);
        mise_a_jour_brouillon();
    } else if (!brou && destination() == kToScore) {
        inserer_note_partition(mid);
    }
    const unsigned char on[3] = {0x90, (unsigned char)(mid & 0x7F), (unsigned char)scalevolsol};
    send_now(on, 3);
    // The recorded time is moved back by the style's `maxdelai`. `scale_note_off` takes off the
    // same amount, so the note keeps its length as long as the style stays the same.
    if (recording_rythm) queue_for_recording(on, now() - (style ? style->maxdelai : 0));
    if (keyboard) keyboard->note_on(mid);
    note_on_scale_staff(mid, true);
}

void CComposer::scale_note_off(short mid, short)
{
    // A note-on with velocity 0 is MIDI's other form of note-off.
    const unsigned char off[3] = {0x90, (unsigned char)(mid & 0x7F), 0};
    send_now(off, 3);
    if (recording_rythm) queue_for_recording(off, now() - (style ? style->maxdelai : 0));
    if (keyboard) keyboard->note_off(mid);
    note_on_scale_staff(mid, false);
}

// A press or a move goes on to the sweep under the switch; the other events are finished inside
// it. `notepitch` is the one note held, 0 for none, and it is shared with the theme staff.
short CComposer::dispatch_scale(Event* e)
{
    composer_hooks.focus_view();
    const bool shift = (e->flags & EvfShift) != 0;
    switch (e->type) {
    case EvPress: mdown = 1; break;
    case EvMove: break;
    case EvRelease:
        mdown = 0;
        // With Shift down the note goes on sounding after the release, until another note replaces
        // it or `modification_pedale` ends it.
        if (notepitch && !shift) {
            scale_note_off(notepitch, 0);
            notepitch = 0;
        }
        return 1;
    case CKeyboardPanel::kKeyPressed:
        if (e->item == CKeyboardPanel::kItem && e->value != notepitch) {
            if (notepitch) scale_note_off(notepitch, 0);
            notepitch = e->value;
            if (notepitch) scale_note_on(notepitch, 0);
        }
        return 1;
    case CKeyboardPanel::kKeyReleased:
        if (e->item == CKeyboardPanel::kItem && notepitch && !shift) {
            scale_note_off(notepitch, 0);
            notepitch = 0;
        }
        return 1;
    default: return 1;
    }
    if (application) application->set_cursor_finger();
    if (!mdown) return 1;
    short pitch = 0;
    // The last note starting at or left of the pointer is taken, which needs the notes in order of
    // x. With notes at 20, 40 and 60, a pointer at 45 takes the second; left of the first or past
    // the staff's right end, the pitch stays 0.
    for (short i = 1; i <= measscale->total() && e->x <= measscale->x + measscale->width; i++)
        if (CNote* n = measscale->get_note_item(i)) {
            if (e->x < n->x + measscale->x) break;
            pitch = n->pitch;
        }
    // Done even when the pitch has not changed, so moving up or down alters the volume of the held
    // note.
    follow_pointer_height(measscale->y, e->y, false);
    if (pitch == notepitch) return 1;
    if (notepitch) scale_note_off(notepitch, 0);
    notepitch = pitch;
    if (pitch) scale_note_on(pitch, 0);
    return 1;
}

short CComposer::melody_filter(char* buf, short tot)
{
    return melody.filter((const unsigned char*)buf, tot);
}

// Ends a note left sounding by a release with Shift. While the mouse button is down it does
// nothing, as the note then belongs to the sweep.
void CComposer::modification_pedale()
{
    if (notepitch && !mdown) {
        scale_note_off(notepitch, 0);
        notepitch = 0;
    }
}

// ---- Audition ----

bool CComposer::touch_tool() const
{
    return composer_hooks.current_tool() == kTouchPlayTool;
}

// The clock and the current tool are read here and again at each `CycleJeuAccord`, so a change of
// tool reaches the audition at its next step. A null name is passed on as an empty one.
void CComposer::EcouterAccord(const char* name, short prog)
{
    chord_audition.listen(name ? name : "", prog, now(), touch_tool());
}

void CComposer::CycleJeuAccord()
{
    chord_audition.step(now(), touch_tool());
}
