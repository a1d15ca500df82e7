/*
 * Runs three floating panels and turns what is done on them into changes to the play, the MIDI
 * clock, the document and the soloists' instrument. A control event reaches a panel's dispatch
 * function, which reads the value back from the slider itself and passes it on, so a slider must
 * be set before its item is run. The panel pointers are shared state: null until a panel is first
 * created and null again once it is closed, which is why the helpers accept a missing panel. Start
 * builds a plan of who plays, lends the instruments scaled volumes while playback is launched,
 * then puts their own back. It needs the effects panel to exist, shown or hidden. Sliders and
 * popups that have a twin in the assistant window are kept in step from both sides.
 */
#include "app/FloatingPanels.h"

#include "app/DocumentLifeCycle.h"
#include "app/OpenDocument.h"
#include "app/FavouriteInstruments.h"
#include "app/OptionFiles.h"
#include "app/Parametres.h"
#include "app/ViewBrindlecot.h"
#include "chords/CComposer.h"
#include "score/ToolsManager.h"
#include "framework/CApplication.h"
#include "framework/CButton.h"
#include "framework/CDialog.h"
#include "framework/WindowLookup.h"
#include "framework/CList.h"
#include "framework/CMenu.h"
#include "framework/CSlider.h"
#include "framework/ControlHandlers.h"
#include "framework/DefaultHandlers.h"
#include "framework/TabletManager.h"
#include "midi/CMidi.h"
#include "midi/PlayRecordManager.h"
#include "score/Document.h"
#include "score/MusicClasses.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "score/Synthe.h"
#include "score/ToolNumbers.h"
#include "platform/WindowManager.h"

#include <algorithm>
#include <cstdio>

CDialog* panvol = nullptr;
CDialog* paneffect = nullptr;
CDialog* paninstru = nullptr;
int32_t delta_unit = 0;

namespace {

// Marks a controller value that was never set. It lies outside the 0-127 of a MIDI data byte, so
// it can't be confused with a real level, and it must be tested before any scaling.
constexpr short kUnsetVolume = 255;
constexpr int kMaxData = 127;  // the largest value a MIDI data byte carries
constexpr short kMetronomeChannel = 10;
constexpr short kSliderHalf = 50;  // volume sliders: 50 keeps each volume
constexpr int32_t kFavouriteColour = 0x0000FF;
constexpr int32_t kHintColour = 0xFF0000;
constexpr short kFavouriteLineHeight = 14, kFavouriteSecondColumn = 203, kFavouriteMargin = 4, kHintY = 75;
constexpr const char* kStartTitle = "Start";
constexpr const char* kStopTitle = "Stop";

// Takes an int so that products such as slider * 2 * volume are clamped before they are narrowed
// to a short.
short clamp_data(int v)
{
    return (short)std::clamp(v, 0, 127);
}

bool is_soloist(const Ins& i)
{
    return (i.in_roll & 1) != 0;
}

Brindlecot* play_view()
{
    return play_along_view();
}

// The smaller of the two totals, so a loop from 1 to this count stays within both. It is 0 without
// a document or instrument records, and such loops then do nothing.
short instrument_count()
{
    return doc && doc->ins ? std::min(doc->tot_piste, doc->tot_ins) : (short)0;
}

void check_menu(short command, short on)
{
    if (application && application->menu) application->menu->set_check_state(command, on);
}

void focus_view()
{
    if (Brindlecot* v = play_view())
        if (v->get_win()) v->get_win()->set_focus(0);
}

// Does nothing when the window or the slider is missing, so callers can mirror a value into a
// panel that may not have been created yet.
void set_slider(CDialog* d, short item, short value)
{
    if (CSlider* s = d ? d->slider(item) : nullptr) s->set_value(value);
}

// Null when no instrument is a soloist; the panels then open on fixed values or leave their
// sliders alone.
const Ins* first_soloist()
{
    for (short i = 1; i <= instrument_count(); i++)
        if (is_soloist(doc->ins[i])) return &doc->ins[i];
    return nullptr;
}

CDialog* make_panel(short number, EventHandler handler, short x, short y)
{
    // All three panels come from the same resource file and differ only by dialog number, handler
    // and kept corner.
    CDialog* d = new CDialog("Misc", "Brindlecot.res", number, handler, WinSysMenu);
    d->set_level(1);
    d->set_position(x, y);
    // A place kept from a larger screen would leave the panel where nothing shows it.
    keep_window_in_frame(d);
    if (application) application->set_cursor_arrow();
    return d;
}

void create_panvol()
{
    panvol = make_panel(kVolumesPanel, panvol_dispatch, panvol_x, panvol_y);
    const Ins* s = first_soloist();
    // The slider shows the first soloist's own volume: 127 gives 100, and a volume never set gives
    // 0. Without a soloist it opens at 100.
    set_slider(panvol, volumes_item::Soloist, s ? slider_of_controller(s->effet[7]) : (short)100);
    // The accompaniment opens at the middle because its slider scales each instrument's own volume
    // instead of replacing it.
    set_slider(panvol, volumes_item::Accompaniment, kSliderHalf);
    set_slider(panvol, volumes_item::Transposition, transpo);
}

void fill_zoom_popup()
{
    CPopup* p = paneffect->popup(effects_item::Zoom);
    if (!p) return;
    p->clear();
    const short zoom = doc && doc->sub_doc ? doc->sub_doc[1].zoom_score : (short)100;
    // Starts on the entry after the table, "Autre", which stays selected when the document's zoom
    // matches none of the table's values.
    short current = (short)(tot_zoom_table + 1);
    for (short k = 1; k <= tot_zoom_table; k++) {
        char text[16];
        std::snprintf(text, sizeof text, "%d %%", zoom_table[k]);
        p->add(text);
        if (zoom_table[k] == zoom) current = k;
    }
    p->add("Autre");
    p->set_cur(current);
    // From the table's last value upwards the popup is disabled.
    if (zoom >= zoom_table[tot_zoom_table]) p->disable();
}

void create_paneffect()
{
    // The global is set before anything is filled, since fill_zoom_popup works on `paneffect`
    // directly.
    paneffect = make_panel(kEffectsPanel, paneffect_dispatch, paneffect_x, paneffect_y);
    if (const Ins* s = first_soloist()) {
        set_slider(paneffect, effects_item::Vibrato, slider_of_controller(s->effet[1]));
        set_slider(paneffect, effects_item::Reverb, slider_of_controller(s->effet[91]));
        set_slider(paneffect, effects_item::Chorus, slider_of_controller(s->effet[93]));
        set_slider(paneffect, effects_item::Portamento, slider_of_controller(s->effet[5]));
    }
    fill_zoom_popup();
    // Clamped before the cast to a byte: a velocity that came out as 255 would be taken for "never
    // set" and put the slider at 0.
    set_slider(paneffect, effects_item::Metronome, slider_of_controller((unsigned char)clamp_data(metro_velo)));
    set_slider(paneffect, effects_item::Tempo, doc ? doc->tempo : (short)120);
    // The zoom controls are hidden, not removed: zoom_item still reads the popup's selected entry
    // and moves it.
    for (short item : {effects_item::Zoom, effects_item::ZoomDown, effects_item::ZoomUp})
        if (CPanel* c = paneffect->find_child(item)) c->hide();
    // The title follows the state of automatic play, since this same button both starts and stops
    // it.
    if (CButton* b = paneffect->button(effects_item::StartStop)) {
        Brindlecot* v = play_view();
        b->set_title(v && v->play.jeu_auto ? kStopTitle : kStartTitle);
    }
}

// The favourites area is a panel of its own inside the dialog. Its events are sent to the dialog's
// handler, which tells the two apart by the panel pointer.
short favourites_handler(CPanel* panel, Event* e)
{
    return paninstru_dispatch(panel, e);
}

void create_paninstru()
{
    paninstru = make_panel(kInstrumentsPanel, paninstru_dispatch, paninstru_x, paninstru_y);
    if (CUserPanel* u = paninstru->up(instruments_item::Favourites)) u->event_handler = favourites_handler;
    fill_instru_panneau(cur_patch);
}

// Shows or hides a panel, creating it first. Shown, it leaves the keys with the score, which the
// play-along's keys and a typed note reach while the panels stand beside it. A hidden panel that
// held the keys (the user clicked into it) gives them back to the score.
void toggle(CDialog*& panel, void (*create)(), short command, short* open, short visi)
{
    if (!doc) return;
    // The panel is created even when it is about to be hidden. A document that opens with its
    // panels closed therefore still has them, and Start, which needs the effects panel, works.
    if (!panel) create();
    if (visi) {
        panel->show();
        check_menu(command, 1);
        *open = 1;
    } else {
        platform::WindowManager* wm = platform::WindowManager::current();
        // Read before the panel is hidden, because hiding a window can move the focus and the
        // answer would be lost.
        const bool had_keys = wm && panel->hwnd && wm->top_level(wm->focus()) == panel->hwnd;
        panel->hide();
        check_menu(command, 0);
        *open = 0;
        // The score also takes the keys when no window has them, otherwise typed notes and play
        // keys would go nowhere.
        if (had_keys || (wm && !wm->focus())) focus_document_view();
    }
}

void close_panel(CDialog*& panel, short* x, short* y)
{
    // The pointer is passed by reference so that it can be reset to null after the deletion; the
    // next toggle then creates a new panel. The corner has to be read while the window still
    // exists.
    if (!panel) return;
    kept_place(panel, x, y);  // not where a small frame pushed it
    delete panel;
    panel = nullptr;
}

// The close box hides the panel; it stays for the document. The keys go back to the score.
short closed_box(Event* e, void (*toggle)(short))
{
    // Returning 0 lets the calling handler go on with the event; 1 means it was a close and has
    // been dealt with.
    if (e->type != EvClose) return 0;
    toggle(0);
    focus_document_view();
    return 1;
}

// ---- Automatic play ----

void start_automatic(Brindlecot* v, StartScope scope)
{
    // While the tools are active, Start works only with the touch-play tool selected. A missing
    // palette counts as another tool.
    if (tools_active && (!pal || pal->get_tool() != (short)tool::TouchPlay)) return;
    if (mpr && start_stops_score_play(mpr->get_play_but() != 0, mpr->get_rec_but() != 0)) mpr->stop_playing();
    // Copied now because both fields are cleared further down, and the plan needs the measure and
    // staff that were touched.
    const short macc = v->play.macc, psol = v->play.psol;
    // The tablet is released for the length of automatic play; give_back_tablet takes it again at
    // the end.
    if (tablet_ok()) {
        v->cancel_play();
        quit_tablet();
        application->set_cursor_arrow();
    }
    // A chord being auditioned in the assistant is silenced and its check box cleared, so that it
    // doesn't sound over the play.
    if (composer) {
        composer->EcouterAccord("", 0);
        if (CCheck* c = composer->check(CComposer::kAuditionCheck)) c->set_value(0);
    }
    if (CButton* b = paneffect->button(effects_item::StartStop)) b->set_title(kStopTitle);
    set_slider(paneffect, effects_item::Tempo, doc->tempo);
    // The document's tempo replaces whatever tempo the clock had taken since, and the slider above
    // shows the same value.
    if (application->midi) application->midi->tempo = doc->tempo;
    // The player's own task plays on the timer's thread: the first play is made between ticks.
    application->timer.between_ticks([v] {
        v->localiser(0, 0);
        v->jeu();
        // Raised before `jeu_auto`: playback is not running yet at this point, and without this
        // flag that would look like the end of the play.
        v->play.automatic_starting = true;
        v->play.jeu_auto = 1;
    });
    const short count = instrument_count();
    const StartPlan plan = start_plan(doc->ins, count, macc, psol, scope);
    // Only the soloists take their flag from the plan; the other instruments keep the one they
    // have.
    for (short i = 1; i <= count; i++)
        if (is_soloist(doc->ins[i])) doc->ins[i].play = plan.plays[i];
    v->fir_mes = plan.first_measure;
    // The last measure is that of the first staff of the first system. When a link of that chain
    // is missing, `las_mes` keeps its value.
    if (doc->sys && doc->sys[1] && doc->sys[1]->tot_por && doc->por[doc->sys[1]->por[1]])
        v->las_mes = doc->por[doc->sys[1]->por[1]]->tot_mes;
    // The touched measure and staff have served for the plan, and automatic play starts without
    // them.
    v->play.macc = 0;
    v->play.psol = 0;
    v->indic_edit_next_time = 0;
    // The start's volumes from the panel, each track's own put back once play has started.
    std::vector<unsigned char> remembered((size_t)count + 1, kUnsetVolume);
    // Without the volumes panel both sliders count as 50, which leaves each volume as it is.
    const short soloist_slider = panel_slider(panvol, volumes_item::Soloist, kSliderHalf);
    const short accompaniment_slider = panel_slider(panvol, volumes_item::Accompaniment, kSliderHalf);
    for (short i = 1; i <= count; i++) {
        // The scaled volumes have to be in the records when start_playing runs. For example, a
        // volume of 80 with the slider at 75 is lent as 120 and goes back to 80 just after.
        remembered[i] = doc->ins[i].effet[7];
        doc->ins[i].effet[7] =
            (unsigned char)start_volume(remembered[i], is_soloist(doc->ins[i]) ? soloist_slider : accompaniment_slider);
    }
    doc->cur_mes = v->fir_mes;
    if (mpr) mpr->start_playing(0);
    // From here a score playback that is not running means automatic play has ended.
    v->play.automatic_starting = false;
    // The document is tested again at each step because start_playing has run in between. Putting
    // the volumes back keeps the panel's scaling out of the score and stops it from building up
    // from one Start to the next.
    for (short i = 1; i <= count && doc; i++) doc->ins[i].effet[7] = remembered[i];
    delta_unit = application->midi ? application->midi->time_unit.load() : 0;
}

// The button offers Start again and the timer goes back to its touch-play period.
void show_automatic_stopped()
{
    // The effects panel may already be gone when the play ends; the timer's period is put back in
    // either case.
    if (paneffect)
        if (CButton* b = paneffect->button(effects_item::StartStop)) b->set_title(kStartTitle);
    application->timer.set_timer_resolution(5);
}

// Every staff plays again once automatic play is over, the melody that Start left to the finger
// too: the score's own playback and its exports play what the page shows.
void every_instrument_plays()
{
    // Sets the flag of every counted instrument, not just the soloists, and does nothing without a
    // document.
    for (short i = 1; i <= instrument_count(); i++) doc->ins[i].play = 1;
}

// The pen takes the score again, unless the mouse is asked for instead of the tablet.
void give_back_tablet(Brindlecot* v)
{
    if (!param[parameter::MouseInsteadOfTablet] && init_tablet()) {
        set_tablet_dispatch_panel(v->up);
        application->set_cursor_finger();
    }
}

void stop_automatic(Brindlecot* v)
{
    // Unlike automatic_play_ended, this interrupts a running play, so it has to stop the player
    // and clear the view's play fields itself.
    show_automatic_stopped();
    if (mpr) mpr->stop_playing();
    if (application->midi) application->midi->time_unit = 0;
    v->play.tracc = 0;
    v->play.tacc = 0;
    v->play.start_acc = 0;
    // Cleared after the player has stopped; from then on the same button starts automatic play
    // instead of stopping it.
    v->play.jeu_auto = 0;
    v->retirer_indic();
    every_instrument_plays();
    calculer_mesures_start(doc);
    v->posx = -32000;
    give_back_tablet(v);
}

void start_or_stop(StartScope scope)
{
    // One entry for both directions: `jeu_auto` decides, and `scope` counts only when starting.
    // The test of `paneffect` here is what lets start_automatic use it unchecked.
    Brindlecot* v = play_view();
    if (!v || !doc || !paneffect) return;
    focus_view();
    if (!v->play.jeu_auto)
        start_automatic(v, scope);
    else
        stop_automatic(v);
    if (v->up) v->up->set_focus(0);
}

void send_metronome_level()
{
    // Kept in `metro_velo` so that a panel created later opens with its slider at the same place.
    // The stored value is the slider's own velocity, while the message below may carry a higher
    // level.
    metro_velo = metronome_velocity(panel_slider(paneffect, effects_item::Metronome, 100));
    const LiveMessage m = metronome_level_message(panel_slider(paneffect, effects_item::Metronome, 100),
                                                  panel_slider(panvol, volumes_item::Accompaniment, kSliderHalf),
                                                  doc ? doc->ins : nullptr, doc ? doc->tot_ins : (short)0);
    send_live_messages({m});
}

void apply_zoom(short zoom)
{
    Brindlecot* v = play_view();
    // A zoom of 0 or less is ignored before it can reach the view.
    if (!v || !doc || zoom <= 0) return;
    v->appliquer_zoom(zoom);
    if (CButton* up = paneffect->button(effects_item::ZoomUp)) {
        // The buttons are disabled at the ends of the table. This relies on the table's values
        // rising from entry 1 to the last.
        if (zoom >= zoom_table[tot_zoom_table])
            up->disable();
        else
            up->enable();
    }
    if (CButton* down = paneffect->button(effects_item::ZoomDown)) {
        if (zoom <= zoom_table[1])
            down->disable();
        else
            down->enable();
    }
}

void zoom_item(short item)
{
    CPopup* p = paneffect->popup(effects_item::Zoom);
    if (!p || !doc) return;
    const short zoom = doc->sub_doc[1].zoom_score;
    // A step button first moves the popup's selection, then follows the same path as a choice made
    // in the popup. With no entry left to step to, nothing changes.
    if (item != effects_item::Zoom) {
        const short entry = zoom_step(p->get_cur(), zoom, item == effects_item::ZoomUp);
        if (!entry) return;
        p->set_cur(entry);
    }
    // "Autre" lies past the table's last entry and has no zoom of its own, so selecting it applies
    // nothing.
    if (p->get_cur() >= 1 && p->get_cur() <= tot_zoom_table) apply_zoom(zoom_table[p->get_cur()]);
}

void tempo_item()
{
    const short tempo = panel_slider(paneffect, effects_item::Tempo, 120);
    if (application->midi) application->midi->tempo = tempo;
    // The clock takes the tempo in any case; the document takes it, and is marked changed, only
    // when the assistant exists.
    if (!composer || !doc) return;
    doc->tempo = tempo;
    doc->sub_doc[1].tempo = tempo;
    doc->modif = 1;
    set_slider(composer, 55, tempo);
}

}  // namespace

// ---- Rules ----

StartPlan start_plan(const Ins* ins, short count, short macc, short psol, StartScope scope)
{
    // Clearing both values makes the whole score start from measure 1 whatever was touched. For
    // the play-along, a touch on measure 5 of staff 3 gives `macc` 5 and `psol` 3: soloist 3
    // plays, the other soloists are muted and the play starts at measure 5.
    if (scope == StartScope::WholeScore) macc = psol = 0;
    StartPlan p;
    // Entry 0 is unused so that the indexes match the instrument numbers; a negative count still
    // gives a valid vector of one entry.
    p.plays.assign((size_t)std::max<short>(count, 0) + 1, 1);
    for (short i = 1; i <= count; i++) {
        p.plays[i] = ins[i].play;
        if (!is_soloist(ins[i])) continue;
        if (scope == StartScope::WholeScore)
            p.plays[i] = 1;
        else
            p.plays[i] = macc == 0 ? (ins[i].color == 0 ? 1 : 0) : (i == psol ? 1 : 0);
    }
    p.first_measure = macc == 0 ? (short)1 : macc;
    return p;
}

bool start_stops_score_play(bool playing, bool recording)
{
    return playing && !recording;
}

short slider_of_controller(unsigned char value)
{
    // Tested first, as 255 would otherwise be scaled and come out as a full slider.
    if (value == kUnsetVolume) return 0;
    // Rounded up: the slider's own value x 127 / 100 (rounded down) comes back to that value.
    return (short)std::min(((int)value * 100 + kMaxData - 1) / kMaxData, 100);
}

short start_volume(unsigned char remembered, short slider)
{
    // An unset volume stays unset instead of becoming an audible level, and can be told apart when
    // the volumes are put back.
    if (remembered == kUnsetVolume) return kUnsetVolume;
    // Twice the slider as a percentage of the volume: a volume of 80 stays 80 at 50, becomes 120
    // at 75, and at 100 would be 160 but is held at 127.
    return clamp_data(slider * 2 * remembered / 100);
}

short metronome_velocity(short slider)
{
    // The division rounds down: 50 gives 63, and slider_of_controller rounds 63 up to 50 again,
    // where rounding down twice would give 49.
    return clamp_data(slider * 127 / 100);
}

LiveMessage metronome_level_message(short metronome_slider, short accompaniment_slider, const Ins* ins, short count)
{
    short level = 0;
    // Only the first instrument on channel 10 counts. Without one, or without records, the level
    // stays 0 and the metronome's velocity decides alone.
    for (short i = 1; ins && i <= count; i++)
        if (ins[i].canal == kMetronomeChannel) {
            level = ins[i].effet[7] == kUnsetVolume ? (short)0
                                                    : clamp_data(accompaniment_slider * 2 * ins[i].effet[7] / 100);
            break;
        }
    const short velocity = metronome_velocity(metronome_slider);
    // 0xB9 is a control change on channel 10 and 7 is the channel volume, which the metronome
    // shares with the percussion. Taking the larger value keeps a quiet metronome from lowering
    // the drums: a metronome slider at 40 gives 50, but percussion at 90 with the accompaniment at
    // 50 makes the message carry 90.
    return LiveMessage{1, 3, {0xB9, 7, (unsigned char)std::max(velocity, level)}};
}

short zoom_step(short entry, short zoom, bool up)
{
    // Inside the table a step goes to the neighbouring entry: from entry 3 to 4 or 2, and 0 when
    // stepping down from entry 1. The last entry and "Autre" are left to the searches below, which
    // go by the zoom itself.
    if (entry >= 1 && entry < tot_zoom_table) {
        if (up) return (short)(entry + 1);
        return entry > 1 ? (short)(entry - 1) : (short)0;
    }
    // The first larger value going up, or the first smaller one going down from the end, is the
    // nearest because the table rises.
    if (up) {
        for (short k = 1; k <= tot_zoom_table; k++)
            if (zoom_table[k] > zoom) return k;
        return 0;
    }
    for (short k = tot_zoom_table; k >= 1; k--)
        if (zoom_table[k] < zoom) return k;
    return 0;
}

std::vector<std::string> favourite_lines(const short* favourites, short series, const char* (*name)(short))
{
    std::vector<std::string> lines;
    // Any series other than 2 counts as the first. In series 2, F1 shows favourite 9 and F8
    // favourite 16.
    const short first = series == 2 ? (short)9 : (short)1;
    for (short k = 0; k < 8; k++) {
        char text[64];
        // A long name is cut to fit the 64 characters, terminating null included.
        std::snprintf(text, sizeof text, "F%d = %s", k + 1, name(favourites[first + k]));
        lines.emplace_back(text);
    }
    lines.emplace_back(series == 2 ? "F9 = Instrument original - F11 = Autres..."
                                   : "F9 = Instrument original - F12 = Autres...");
    // Nine lines in all; fill_label_favoris counts on this and draws the last one apart from the
    // eight names.
    return lines;
}

short stepped(short value, short step, short min, short max)
{
    // The sum is made as an int, so a large step can't overflow before it is clamped: 98 stepped
    // by 5 within 0..100 gives 100. `min` must not exceed `max`.
    return (short)std::clamp(value + step, (int)min, (int)max);
}

// ---- The panels ----

void permutter_panvol(short visi)
{
    toggle(panvol, create_panvol, kVolumesCommand, &panvol_open, visi);
}
void permutter_paneffect(short visi)
{
    toggle(paneffect, create_paneffect, kEffectsCommand, &paneffect_open, visi);
}
void permutter_paninstru(short visi)
{
    toggle(paninstru, create_paninstru, kInstrumentsCommand, &paninstru_open, visi);
}

void fermer_panvol()
{
    close_panel(panvol, &panvol_x, &panvol_y);
}
void fermer_paneffect()
{
    close_panel(paneffect, &paneffect_x, &paneffect_y);
}
void fermer_paninstru()
{
    close_panel(paninstru, &paninstru_x, &paninstru_y);
}

void ouvrir_panneaux()
{
    if (!doc) return;
    // Each panel's own flag says whether it shows. A flag of 0 still creates the panel and leaves
    // it hidden.
    permutter_panvol(panvol_open);
    permutter_paneffect(paneffect_open);
    permutter_paninstru(paninstru_open);
}

void fermer_panneaux()
{
    fermer_panvol();
    fermer_paneffect();
    fermer_paninstru();
    // close_panel doesn't touch the menu, so the three check marks are removed here.
    for (short command : {kVolumesCommand, kEffectsCommand, kInstrumentsCommand}) check_menu(command, 0);
}

short panvol_dispatch(CPanel* panel, Event* e)
{
    if (closed_box(e, permutter_panvol)) return 1;
    if (e->type != EvControl) return default_dialog_handler(panel, e);
    Brindlecot* v = play_view();
    // The event only names the item; the value comes from the slider. An item that is not a slider
    // gives 0.
    const short value = panel_slider(panvol, e->item, 0);
    switch (e->item) {
    case volumes_item::Soloist:
        // The assistant's own soloist slider follows, even when there is no play-along view to
        // take the volume.
        if (composer) set_slider(composer, 60, value);
        if (v) maj_volume_soliste(&v->controls, value, v->play.jeu_auto != 0);
        break;
    case volumes_item::Accompaniment:
        if (composer) set_slider(composer, 57, value);
        // Brings the level used for band volumes already queued up to date before the new level is
        // applied to the controls.
        follow_accompaniment_level();
        if (v) maj_volume_accomp(&v->controls, value);
        break;
    // The transposition doesn't go through the play-along view, so it works without one.
    case volumes_item::Transposition: maj_transpo(value); break;
    default: return default_dialog_handler(panel, e);
    }
    return 1;
}

short paneffect_dispatch(CPanel* panel, Event* e)
{
    if (closed_box(e, permutter_paneffect)) return 1;
    if (e->type != EvControl) return default_dialog_handler(panel, e);
    Brindlecot* v = play_view();
    const short value = panel_slider(paneffect, e->item, 0);
    switch (e->item) {
    case effects_item::StartStop: start_or_stop(StartScope::PlayAlong); break;
    case effects_item::Vibrato:
        // The effects act on the view's controls; without a view the item does nothing but still
        // counts as handled.
        if (v) maj_vibrato(&v->controls, value);
        break;
    case effects_item::Reverb:
        if (v) maj_reverb(&v->controls, value);
        break;
    case effects_item::Chorus:
        if (v) maj_chorus(&v->controls, value);
        break;
    case effects_item::Portamento:
        if (v) maj_porta(&v->controls, value);
        break;
    case effects_item::Metronome: send_metronome_level(); break;
    case effects_item::Tempo: tempo_item(); break;
    case effects_item::Zoom:
    case effects_item::ZoomDown:
    case effects_item::ZoomUp: zoom_item(e->item); break;
    default: return default_dialog_handler(panel, e);
    }
    return 1;
}

short paninstru_dispatch(CPanel* panel, Event* e)
{
    // The favourites area shares this handler, so its events are sorted out first. Otherwise its
    // control events could be taken for those of the dialog's popups.
    if (paninstru && panel == paninstru->up(instruments_item::Favourites)) {
        if (e->type == EvPaint) {
            fill_label_favoris();
            return 1;
        }
        return default_event_handler(panel, e);
    }
    if (closed_box(e, permutter_paninstru)) return 1;
    if (e->type != EvControl) return default_event_handler(panel, e);
    if (e->item == instruments_item::Category)
        change_instru_panneau(1, 0);
    else if (e->item == instruments_item::Instrument)
        change_instru_panneau(0, 0);
    else
        return default_event_handler(panel, e);
    // A choice in a popup leaves the keys with the panel; they are given back to the score so that
    // the play-along's keys work at once.
    if (Brindlecot* v = play_view())
        if (v->up) v->up->set_focus(0);
    return 1;
}

namespace {

// The category and instrument popups of the instruments panel, or of the canvas assistant
// (its twins 53 and 54); false when that window or its popups are missing.
bool instrument_popups(bool assistant, CPopup** categories, CPopup** instruments)
{
    // The assistant counts only in canvas mode. Both results are set to null when there is no
    // window, so the caller never reads an unset pointer.
    CDialog* d =
        assistant ? (composer && composer->canvas_mode() ? static_cast<CDialog*>(composer) : nullptr) : paninstru;
    *categories = d ? d->popup(assistant ? (short)CComposer::kCategoryPopup : instruments_item::Category) : nullptr;
    *instruments =
        d ? d->popup(assistant ? (short)CComposer::kInstrumentPopup : instruments_item::Instrument) : nullptr;
    return *categories && *instruments;
}

}  // namespace

void fill_instru_panneau(short patch)
{
    Synthe* syn = port1_synthe();
    if (!syn) return;
    // The lists are worked out once and put in both windows, so the two pairs can't differ.
    // Filling them sends nothing to the synthesizer.
    const ChooserState s = chooser_start(syn, patch);
    for (bool assistant : {false, true}) {
        CPopup *categories = nullptr, *instruments = nullptr;
        // A window that is missing is skipped, and the other one is still filled.
        if (!instrument_popups(assistant, &categories, &instruments)) continue;
        categories->clear();
        for (short g = 1; g <= syn->tot_groupe; g++) categories->add(syn->groupe[g].nom);
        categories->set_cur(s.group_entry);
        instruments->clear();
        for (short k : s.shown) instruments->add(syn->instr[k].nom);
        instruments->set_cur(s.shown.empty() ? 0 : s.instrument_entry);
    }
}

void change_instru_panneau(short category, short from_assistant)
{
    Synthe* syn = port1_synthe();
    CPopup *categories = nullptr, *instruments = nullptr;
    if (!syn || !instrument_popups(from_assistant != 0, &categories, &instruments)) return;
    // No chooser state is kept between calls: it is rebuilt from the current patch, then moved to
    // the category selected in the popup, so that its list matches the one on screen.
    ChooserState s = chooser_start(syn, cur_patch);
    chooser_group_changed(syn, categories->get_cur(), &s);
    // A new category replaces the instrument list and selects its first entry. When only the
    // instrument changed, the list is left alone, since refilling it would lose the choice just
    // made.
    if (category) {
        instruments->clear();
        for (short k : s.shown) instruments->add(syn->instr[k].nom);
        instruments->set_cur(s.shown.empty() ? 0 : 1);
    }
    s.instrument_entry = instruments->get_cur();
    // An empty category gives entry 0; the soloists then keep their instrument and nothing is
    // sent.
    if (s.instrument_entry < 1 || s.instrument_entry > (short)s.shown.size()) return;
    // Sets `cur_patch`, which the refill below reads, so it has to come first.
    give_soloists(chooser_choice(syn, s, cur_patch));
    // The twin popups of the other window follow.
    CPopup *other_categories = nullptr, *other_instruments = nullptr;
    // The other window's popups are looked up only to learn whether they exist; the refill then
    // covers both pairs.
    if (instrument_popups(from_assistant == 0, &other_categories, &other_instruments)) fill_instru_panneau(cur_patch);
}

void give_soloists(short patch)
{
    cur_patch = patch;
    envoyer_patch(patch, -1);
    // Remembered by the view so that soloists_take_panels_again can send it after a play of the
    // score; 0 there means that no instrument was given.
    if (view) view->soloist_patch = patch;
}

void soloists_take_panels_again()
{
    // In the score editor too the soloists take the instrument the panel shows again.
    if (view && view->soloist_patch) envoyer_patch(view->soloist_patch, -1);
    Brindlecot* v = play_view();
    if (!v) return;
    // The values are marked to go out again before maj_controls makes the pass that sends them; in
    // the other order this pass would miss them.
    send_all_again(v->controls);
    maj_controls(v->controls, v->play.psol, v->portee_metronome, v->band_column(), &v->play.band);
}

void set_tempo_from_assistant(short tempo)
{
    set_slider(paneffect, effects_item::Tempo, tempo);
    if (application && application->midi) application->midi->tempo = tempo;
    // The clock and the slider have already taken the tempo, which therefore holds even without a
    // document.
    if (!doc) return;
    doc->tempo = tempo;
    doc->sub_doc[1].tempo = tempo;
    doc->modif = 1;
}

void set_volume_from_assistant(short item, short percent)
{
    // The slider comes first because follow_accompaniment_level reads the level from the panel and
    // would otherwise pass on the old one.
    set_slider(panvol, item, percent);
    if (item == volumes_item::Accompaniment) follow_accompaniment_level();
    Brindlecot* v = play_view();
    if (!v) return;
    if (item == volumes_item::Soloist)
        maj_volume_soliste(&v->controls, percent, v->play.jeu_auto != 0);
    else if (item == volumes_item::Accompaniment)
        maj_volume_accomp(&v->controls, percent);
}

void fill_label_favoris()
{
    CUserPanel* u = paninstru ? paninstru->up(instruments_item::Favourites) : nullptr;
    if (!u) return;
    u->set_color(0xFFFFFF);
    // The whole area is cleared and framed again each time, as this is called both to answer a
    // paint event and directly when the names change.
    u->fill_rect(0, 0, u->get_width(), u->get_height(), 0);
    u->set_color(0);
    u->draw_rect(0, 0, u->get_width(), u->get_height(), 0);
    // Without a definition there are no names to look up, and the area stays an empty frame.
    if (!port1_synthe()) return;
    const std::vector<std::string> lines =
        favourite_lines(patch_favoris, serie_favoris, [](short n) { return get_instrument_name(n, port1_synthe()); });
    u->set_font("Arial", 9, 0);
    u->set_color(kFavouriteColour);
    for (short k = 0; k < 8; k++) {
        // Two columns of four lines: F6 (`k` 5) goes to x 203 and y 14 * (5 % 4 + 1) = 28.
        u->go_to(k < 4 ? kFavouriteMargin : kFavouriteSecondColumn, (short)(kFavouriteLineHeight * (k % 4 + 1)));
        u->draw_string(lines[k].c_str(), 0);
    }
    u->set_color(kHintColour);
    u->go_to(kFavouriteMargin, kHintY);
    u->draw_string(lines[8].c_str(), 0);
}

void instruments_follow_synthesizer()
{
    fill_instru_panneau(cur_patch);
    fill_label_favoris();
}

void automatic_play_ended(Brindlecot* v)
{
    // The player is not stopped here and its fields are left alone; only what Start changed around
    // it is put back.
    show_automatic_stopped();
    every_instrument_plays();
    give_back_tablet(v);
}

void start_stop_automatic()
{
    if (!paneffect) return;
    // Goes through the handler with a made-up event, so the shortcut and the button share one
    // path. As with the button, it stops automatic play when that is running.
    Event e;
    e.type = EvControl;
    e.item = effects_item::StartStop;
    paneffect_dispatch(paneffect, &e);
}

void stop_automatic_play()
{
    Brindlecot* v = play_view();
    // Tests `jeu_auto` so that it can only stop; start_or_stop would start a play that is not
    // running.
    if (v && doc && v->play.jeu_auto) stop_automatic(v);
}

void start_whole_score_automatic()
{
    const Brindlecot* v = play_view();
    // The opposite guard: start_or_stop would stop a play that is already running.
    if (v && !v->play.jeu_auto) start_or_stop(StartScope::WholeScore);
}

short panel_slider(CDialog* panel, short item, short otherwise)
{
    CSlider* s = panel ? panel->slider(item) : nullptr;
    // The fallback also serves for an item of the panel that is not a slider.
    return s ? s->get_value() : otherwise;
}

void step_panel_slider(CDialog* panel, short item, short step)
{
    CSlider* s = panel ? panel->slider(item) : nullptr;
    if (!s) return;
    short min = 0, max = 0;
    s->get_min_max(&min, &max);
    // The slider is moved before the event is made, because the handlers read the value from it.
    // The range is the slider's own, which need not be 0-100.
    s->set_value(stepped(s->get_value(), step, min, max));
    Event e;
    e.type = EvControl;
    e.item = item;
    // The panel pointer picks the handler. For any other panel the slider moves but no action is
    // run.
    if (panel == panvol)
        panvol_dispatch(panel, &e);
    else if (panel == paneffect)
        paneffect_dispatch(panel, &e);
}

namespace {
// The levels the volumes panel opens with.
constexpr short kAccompanimentVolumeAtStart = 50, kSoloistVolumeAtStart = 100;
}  // namespace

void set_accompaniment_volume_from_assistant(short percent)
{
    set_volume_from_assistant(volumes_item::Accompaniment, percent);
}

void set_soloist_volume_from_assistant(short percent)
{
    set_volume_from_assistant(volumes_item::Soloist, percent);
}

short accompaniment_volume()
{
    return panel_slider(panvol, volumes_item::Accompaniment, kAccompanimentVolumeAtStart);
}

short accompaniment_volume_of_panel()
{
    // Depends on whether the panel exists: a hidden one still gives its slider's level. -1 can't
    // be confused with a slider at 0, which means silence.
    return panvol ? accompaniment_volume() : (short)-1;
}

void follow_accompaniment_level()
{
    if (application && application->midi) application->midi->band_level = accompaniment_volume_of_panel();
}

short soloist_volume()
{
    return panel_slider(panvol, volumes_item::Soloist, kSoloistVolumeAtStart);
}

void show_tempo(short tempo)
{
    if (tempo <= 0) return;
    if (application && application->midi) application->midi->tempo = tempo;
    // Only the slider and the clock change here, so following the tempo of a play doesn't mark the
    // document as changed.
    if (CSlider* s = paneffect ? paneffect->slider(effects_item::Tempo) : nullptr) s->set_value(tempo);
}

void fill_instruments_of_current_patch()
{
    fill_instru_panneau(cur_patch);
}

void change_instrument_from_assistant(short category)
{
    change_instru_panneau(category, 1);
}
