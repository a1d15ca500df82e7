// The assistant's accompaniment and percussion mixers. Members of `CComposer` (chords/CComposer.h).
#include "chords/CComposer.h"

#include <algorithm>

#include "chords/ComposerParts.h"
#include "framework/CApplication.h"
#include "framework/CLabel.h"
#include "framework/CList.h"
#include "framework/CScroll.h"
#include "framework/CSlider.h"
#include "framework/CUserPanel.h"
#include "framework/DefaultHandlers.h"
#include "midi/CMidi.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"

using namespace composer_parts;

// ---- Mixers ----

namespace {

short first_staff_count(Document* d)
{
    // Systems, staves and measures are numbered from 1. The count is that of the first system's
    // first staff, and 0 stands for no document, system or staff, so callers need no test of their
    // own.
    if (!d || d->tot_sys < 1 || !d->sys[1] || d->sys[1]->tot_por < 1) return 0;
    const Portee* p = d->por[d->sys[1]->por[1]];
    return p ? p->tot_mes : 0;
}

}  // namespace

void CComposer::data_to_window()
{
    Document* d = doc;
    // A score of fewer than 16 instruments, or a closed view, leaves both mixers as they are.
    if (!d || d->tot_ins < 16 || !composer_hooks.view_open()) return;
    const short c =
        mixer_controller(accomp->popup(kMixerControllerPopup) ? accomp->popup(kMixerControllerPopup)->get_cur() : 1);
    // Row k stands for instrument k + 1, so instrument 1 has no row here. `change_pot` and the
    // ruler use the same shift.
    for (short k = 1; k <= kMixerRows; k++) {
        CLabel* label = accomp->label(k);
        CSlider* slider = accomp->slider((short)(k + kSliderOffset));
        if (k + 1 > d->tot_ins) {
            if (label) label->set_text("---");
            if (slider) slider->hide();
            continue;
        }
        if (label) label->set_text(d->ins[k + 1].nom);
        if (!slider) continue;
        slider->set_min_max(0, 127);
        // The sliders show the first selected measure. With no selection they keep their values.
        if (ruler.first) {
            const short v = controller_in_measure(d, (short)(k + 1), ruler.first, c);
            // A negative result means the measure has no value for this controller, which is shown
            // as kNoValue and not as 0.
            slider->set_value(v >= 0 ? v : kNoValue);
        }
        slider->show();
    }
    if (CScroll* bar = accomp->scroll(kMixerRulerScroll)) {
        const short n = first_staff_count(d);
        // Up to 20 measures need no scrolling, so the bar is emptied and disabled.
        if (n <= kRulerShownWithoutScroll) {
            bar->set_min_max(0, 0);
            bar->disable();
        } else {
            bar->set_min_max(1, n);
            bar->set_value(first_vis_accomp);
            bar->set_steps(1, 20);
            bar->enable();
        }
    }
    const short page = percu->popup(kMixerControllerPopup) ? percu->popup(kMixerControllerPopup)->get_cur() : 1;
    for (short j = 1; j <= kMixerRows; j++) {
        // The page and the row together give the drum's note. Rows past the last drum are blanked,
        // as the last page may not be full.
        const short n = drum_note(page, j);
        CLabel* label = percu->label(j);
        CSlider* slider = percu->slider((short)(j + kSliderOffset));
        if (n > kLastDrum) {
            if (label) label->set_text("");
            if (slider) slider->hide();
            continue;
        }
        if (label) label->set_text(drum_name(n).c_str());
        if (slider) {
            slider->set_value(drum_level(d, n));
            slider->show();
        }
    }
    if (CUserPanel* r = accomp->up(kMixerRuler)) r->dirty();
}

void CComposer::change_pot(short k)
{
    Document* d = doc;
    if (!d) return;
    const short c =
        mixer_controller(accomp->popup(kMixerControllerPopup) ? accomp->popup(kMixerControllerPopup)->get_cur() : 1);
    CSlider* slider = accomp->slider((short)(k + kSliderOffset));
    if (!slider) return;
    // Keeps the value within the 0 to 127 of a MIDI controller, whatever the slider holds.
    const short v = std::clamp<short>(slider->get_value(), 0, 127);
    const short staff = (short)(k + 1);
    // If the change is not made, the score is not marked as modified and the hook is not told.
    if (!change_controller_accomp(d, c, v, staff, ruler.first, ruler.last)) return;
    d->modif = 1;
    composer_hooks.mixer_moved(staff, c, v, ruler.first, ruler.last);
    // The instrument's own setting follows only when the selection covers the whole first staff.
    // With 40 measures, a selection from 1 to 40 updates it, and one from 1 to 39 changes the
    // measures alone. The test on `staff` keeps the index within the instruments.
    if (ruler.first == 1 && ruler.last >= first_staff_count(d) && staff <= d->tot_ins)
        d->ins[staff].effet[c] = (unsigned char)v;
    if (CUserPanel* r = accomp->up(kMixerRuler)) r->dirty();
}

void CComposer::close_mixer(CDialog* mixer)
{
    // The mixer is hidden, not destroyed, so its controls can still be reached by
    // `data_to_window`.
    mixer->hide();
    // The keys go back to the score, as after the assistant's other controls.
    composer_hooks.focus_view();
}

short CComposer::accomp_event(Event* e)
{
    if (e->type == EvClose) {
        close_mixer(accomp);
        return 1;
    }
    if (e->type == EvControl || e->type == EvScrollThumb) {
        // Slider items follow kSliderOffset, so the item number less the offset gives the row,
        // from 1 to kMixerRows.
        if (e->item > kSliderOffset && e->item <= kSliderOffset + kMixerRows) {
            change_pot((short)(e->item - kSliderOffset));
        } else if (e->item == kMixerControllerPopup) {
            // The default handler runs first, so that the refill reads the popup after its own
            // handling. Returning its result here keeps the event from being handled twice.
            const short r = default_event_handler(accomp, e);
            data_to_window();
            return r;
        } else if (e->item == kMixerRulerScroll) {
            // Measures count from 1, so a bar at 0, as when its range is empty, still gives the
            // first measure.
            if (CScroll* bar = accomp->scroll(kMixerRulerScroll))
                first_vis_accomp = std::max<short>(1, bar->get_value());
            if (CUserPanel* r = accomp->up(kMixerRuler)) r->dirty();
        }
    }
    return default_event_handler(accomp, e);
}

short CComposer::percu_event(Event* e)
{
    if (e->type == EvClose) {
        close_mixer(percu);
        return 1;
    }
    if (e->type == EvControl) {
        const short page = percu->popup(kMixerControllerPopup) ? percu->popup(kMixerControllerPopup)->get_cur() : 1;
        if (e->item > kSliderOffset && e->item <= kSliderOffset + kMixerRows) {
            // The drum comes from the popup's page and the slider's row, as in `data_to_window`.
            // The score is marked and the MIDI side told only if `set_drum_level` reports success.
            CSlider* slider = percu->slider(e->item);
            if (slider && doc &&
                set_drum_level(doc, drum_note(page, (short)(e->item - kSliderOffset)), slider->get_value())) {
                doc->modif = 1;
                // The drums that play now (the style's preview, the score) take the new level.
                if (application && application->midi) application->midi->follow_percussion(doc);
            }
        } else if (e->item == kMixerControllerPopup) {
            // As in `accomp_event`, the popup handles its event before the rows are refilled for
            // the new page.
            const short r = default_event_handler(percu, e);
            data_to_window();
            return r;
        }
    }
    return default_event_handler(percu, e);
}

short CComposer::dispatch_accomp_up(Event* e)
{
    // Events without the left button are refused, so a plain move over the ruler does not change
    // the selection.
    if (!(e->flags & EvfLeft)) return 0;
    const short measures = first_staff_count(doc);
    const short m = ruler_measure(e->x, first_vis_accomp);
    CUserPanel* r = accomp->up(kMixerRuler);
    switch (e->type) {
    case EvPress:
        accomp_mouse_down = 1;
        ruler.press(m, (e->flags & EvfShift) != 0, (e->flags & EvfDouble) != 0, measures);
        if (r) r->dirty();
        // A press can change the first selected measure, whose values the sliders show, so they
        // are loaded again.
        data_to_window();
        return 1;
    case EvRelease: accomp_mouse_down = 0; return 1;
    case EvMove:
        ruler.drag(m);
        if (r) r->dirty();
        return 1;
    default: return 0;
    }
}

void CComposer::draw_accomp_up()
{
    CUserPanel* p = accomp ? accomp->up(kMixerRuler) : nullptr;
    if (!p) return;
    const short w = p->get_width(), h = p->get_height();
    p->set_color(kWhite);
    p->fill_rect(0, 0, w, h, 0);
    p->set_color(kBlack);
    p->draw_line(0, 0, w, 0, 0);
    p->draw_line(0, (short)(h - 1), w, (short)(h - 1), 0);
    p->draw_line(0, 0, 0, h, 0);
    Document* d = doc;
    // The count accepts a null document, so it may come before the test; without a document just
    // the frame is drawn.
    const short measures = first_staff_count(d);
    if (!d) return;
    const short c =
        mixer_controller(accomp->popup(kMixerControllerPopup) ? accomp->popup(kMixerControllerPopup)->get_cur() : 1);
    p->set_font("Arial", 8, 0);
    // Columns stop after the last measure or at the panel's right edge, whichever comes first. A
    // column cut by the edge is still drawn.
    for (short j = 0; first_vis_accomp + j <= measures && kRulerColumn * j < w; j++) {
        const short m = (short)(first_vis_accomp + j);
        const short x = (short)(kRulerColumn * j);
        p->set_color(kBlack);
        p->draw_line((short)(x + kRulerColumn), 0, (short)(x + kRulerColumn), h, 0);
        p->draw_line(x, kRulerHeader, (short)(x + kRulerColumn), kRulerHeader, 0);
        const bool selected = m >= ruler.first && m <= ruler.last;
        p->set_color(selected ? kBlack : kWhite);
        p->fill_rect((short)(x + 1), 1, (short)(x + kRulerColumn), kRulerHeader, 0);
        const std::string number = std::to_string(m);
        p->set_color(selected ? kWhite : kBlack);
        // Centres the number in its column: 10 is half of kRulerColumn.
        p->go_to((short)(x + 10 - p->string_width(number.c_str()) / 2), 17);
        p->draw_string(number.c_str(), 0);
        for (short r = 0; r < kMixerRows; r++) {
            const short top = (short)(kRulerRow * r + kRulerHeader);
            p->set_color(kBlack);
            p->draw_line(x, top, (short)(x + kRulerColumn), top, 0);
            // Row 0 is staff 2, matching the slider rows.
            const short v = controller_in_measure(d, (short)(r + 2), m, c);
            // A measure without a value gets a cross, which tells it apart from one whose value is
            // 0.
            if (v < 0) {
                p->draw_line((short)(x + 1), (short)(top + 1), (short)(x + kRulerColumn), (short)(top + kRulerRow), 0);
                p->draw_line((short)(x + kRulerColumn), (short)(top + 1), (short)(x + 1), (short)(top + kRulerRow), 0);
            } else {
                p->set_color(kBlue);
                // The bar rises from the bottom of the row in proportion to the value. With rows
                // 16 high, 127 gives 16 and starts at top + 1, while 64 gives 16 * 64 / 127 = 8
                // and starts at top + 9. Multiplying before dividing matters, since v / 127 alone
                // would be 0 below 127.
                p->fill_rect((short)(x + 1), (short)(top + kRulerRow - kRulerRow * v / 127 + 1),
                             (short)(x + kRulerColumn), (short)(top + kRulerRow), 0);
            }
        }
    }
}
