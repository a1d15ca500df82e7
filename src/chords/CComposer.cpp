/*
 * Runs the composing assistant's window: it builds the panels, mixers and draft staff, routes
 * their events, and previews styles and chords over MIDI. A control's event goes from the window
 * handler through handle() and control_event() to an action found in a table, while panel events
 * go through small free functions that find the assistant in the global composer. The score view
 * is reached through composer_hooks, which start out with neutral defaults. Timer and MIDI input
 * callbacks reach the assistant through two atomic pointers, and periodic() then applies their
 * results to the window. Showing, hiding and destruction must therefore publish or withdraw those
 * pointers in a fixed order.
 */
#include "chords/CComposer.h"

#include <atomic>

#include "chords/CKeyboardPanel.h"
#include "chords/ComposerParts.h"
#include "framework/CBitmap.h"
#include "framework/CButton.h"
#include "framework/CList.h"
#include "framework/CScroll.h"
#include "framework/CSlider.h"
#include "framework/CString.h"
#include "framework/CUserPanel.h"
#include "framework/DefaultHandlers.h"
#include "framework/MouseTracking.h"
#include "framework/ProgramFiles.h"
#include "framework/WindowLookup.h"
#include "midi/BlockCommands.h"
#include "midi/CStyleFile.h"
#include "midi/Transposition.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "score/ScoreItems.h"
#include "score/ToolsManager.h"

// Fills the hooks with stand-alone behaviour, so callers invoke them without testing for an empty
// std::function, which would throw when called. Most answer a constant or do nothing; the tempo
// ones still reach the MIDI object.
ComposerHooks default_composer_hooks()
{
    ComposerHooks h;
    h.view_open = [] { return true; };
    h.focus_view = [] {};
    h.current_tool = []() -> short { return 0; };
    h.accomp_volume = []() -> short { return 50; };
    h.solo_volume = []() -> short { return 100; };
    // A tempo of zero or less is ignored, so the MIDI object keeps its last positive tempo.
    h.show_tempo = [](short tempo) {
        if (application && application->midi && tempo > 0) application->midi->tempo = tempo;
    };
    h.set_key_mode = [](short) {};
    // Closing only hides the assistant; the object stays alive, so its draft, styles and chosen
    // chord are still there when it is shown again.
    h.close_assistant = [] {
        if (composer) composer->show_assistant(false);
    };
    h.arrange = [](short, short, short) -> short { return 1; };
    h.redraw_view = [] {};
    h.drop_chord = [](short, const char*) -> short { return 0; };
    h.drop_style = [](short, CStyleFile*, const std::vector<short>&) -> short { return 0; };
    h.drag_out = drag_and_drop;
    h.view_key = [](short) {};
    h.fill_instruments = [] {};
    h.change_instrument = [](short) {};
    h.set_tempo = [](short tempo) {
        if (application && application->midi && tempo > 0) application->midi->tempo = tempo;
    };
    h.document_tempo = []() -> short { return doc ? doc->sub_doc[1].tempo : (short)120; };
    h.set_accomp_volume = [](short) {};
    h.set_solo_volume = [](short) {};
    h.start_rhythm_dictation = [](bool, short) {};
    h.stop_rhythm_dictation = [] {};
    h.recording_runs = [] { return false; };
    h.rhythm_quantisation = []() -> short { return 2; };
    h.set_rhythm_quantisation = [](short) {};
    // Runs the change at once on the calling thread. A replacement must also call it, since the
    // change itself is handed over in the argument.
    h.change_tracks = [](const std::function<void()>& change) { change(); };
    h.refresh_view = [] {};
    h.set_loop = [](short) {};
    h.mixer_moved = [](short, short, short, short, short) {};
    return h;
}
ComposerHooks composer_hooks = default_composer_hooks();

using namespace composer_parts;

CComposer* composer = nullptr;

// Accented letters are written as single bytes, é being \xe9. A hex escape swallows every hex
// digit that follows, so a name with a to f or a digit right after the accent would need its
// literal split in two.
const char* const kFreeDefaultStyle = "Styles Vari\xe9t\xe9s";
const char* const kCanvasDefaultStyle = "Chansons Rock (Slow-ballads) Canevas (1)";
const char* const kFirstHarmony = "Accords de base";
// The order is that of the harmony pop-up, whose entries count from 1: entry 4 is
// kHarmonyNames[3], "Accords de base". harmony_chosen() relies on this order, and on entry 1 being
// the blues grid for the key mode, so a new or moved name means changing its tests too.
const char* const kHarmonyNames[10] = {"Accord Blues",
                                       "Accords combin\xe9s",
                                       "Accords de base - Mineur",
                                       "Accords de base",
                                       "Accords de Do Majeur",
                                       "Accords de La Mineur harmonique",
                                       "Accords de La Mineur M\xe9lodique descendant",
                                       "Accords de neuvi\xe8me",
                                       "Accords de septi\xe8me",
                                       "Accords divers"};

namespace {

// What the other threads reach: the preview of the assistant (timer thread) and its MIDI
// inbox (input thread); set while the window exists.
std::atomic<StylePreview*> timer_preview{nullptr};
std::atomic<MelodyInbox*> input_inbox{nullptr};

// Adapts the byte filter to the signature the MIDI object expects. Its address also serves as
// identity: the destructor removes the installed filter only if it is still this function.
short input_filter(Midi_union* data, short tot)
{
    return bc_melody_filter((char*)data->byte, tot);
}

// The pointer is read once into p, so a null stored by show_assistant(false) between the test and
// the call cannot turn into a null dereference here. The acquire pairs with the release in
// show_assistant().
void preview_timer_task()
{
    StylePreview* p = timer_preview.load(std::memory_order_acquire);
    if (!p || !application || !application->midi) return;
    p->step(application->midi->time_unit.load());
}

short composer_window_handler(CPanel* panel, Event* e)
{
    // The dialog's own construction sends events before the assistant around it exists.
    if (!composer || panel != static_cast<CPanel*>(composer)) return default_event_handler(panel, e);
    return composer->handle(e);
}

// The panel handlers share one pattern: a paint event redraws the panel and returns 1, and other
// events go to the assistant's dispatch method, whose answer is returned. With no assistant they
// return 0.
short upstyle_handler(CPanel*, Event* e)
{
    if (!composer) return 0;
    if (e->type == EvPaint) {
        composer->draw_style();
        return 1;
    }
    return composer->dispatch_style(e);
}

short upchords_handler(CPanel*, Event* e)
{
    if (!composer) return 0;
    if (e->type == EvPaint) {
        composer->draw_chords();
        return 1;
    }
    return composer->dispatch_chords(e);
}

short upscale_handler(CPanel*, Event* e)
{
    if (!composer) return 0;
    if (e->type == EvPaint) {
        composer->draw_scale();
        return 1;
    }
    return composer->dispatch_scale(e);
}

short upbrou_handler(CPanel*, Event* e)
{
    if (!composer) return 0;
    if (e->type == EvPaint) {
        composer->draw_brou();
        return 1;
    }
    return composer->dispatch_brou(e);
}

// While the mixer's own constructor runs, composer->accomp does not point to it yet, so events
// sent then take the default path. percu_handler works the same way for the percussion mixer.
short accomp_handler(CPanel* panel, Event* e)
{
    if (!composer || panel != composer->accomp) return default_event_handler(panel, e);
    return composer->accomp_event(e);
}

short percu_handler(CPanel* panel, Event* e)
{
    if (!composer || panel != composer->percu) return default_event_handler(panel, e);
    return composer->percu_event(e);
}

short accomp_up_handler(CPanel*, Event* e)
{
    if (!composer) return 0;
    if (e->type == EvPaint) {
        composer->draw_accomp_up();
        return 1;
    }
    return composer->dispatch_accomp_up(e);
}

// Fills first and frames afterwards, since the fill covers the whole pad and would erase the
// border. It is also called on press and release, so the colour changes without waiting for a
// paint event.
void paint_pad(CUserPanel* pad, int32_t colour)
{
    pad->set_color(colour);
    pad->fill_rect(0, 0, pad->get_width(), pad->get_height(), 0);
    pad->set_color(kBlack);
    pad->draw_rect(0, 0, pad->get_width(), pad->get_height(), 0);
}

short uppad_handler(CPanel* panel, Event* e)
{
    CUserPanel* pad = static_cast<CUserPanel*>(panel);
    switch (e->type) {
    case EvPaint: paint_pad(pad, kWhite); return 1;
    // The release is passed on whether or not dictation runs, unlike the press; pad_release() has
    // to cope with both cases.
    case EvRelease:
        paint_pad(pad, kWhite);
        if (composer) composer->pad_release();
        return 1;
    case EvPress:
        // While rhythm dictation runs the pad plays the draft's notes; otherwise a press only
        // shows.
        paint_pad(pad, kRed);
        if (composer && composer->dictating()) composer->pad_tap();
        return 1;
    default: return 0;
    }
}

// The draft's interval asked in the transposition dialog (its octave popup shows the octaves
// from -5, so the document's count is raised by 6 while it is open): degrees of the scale for
// the quality « Par degrés », else semitones; false on Annuler.
struct DraftShift {
    bool by_degrees = false;
    short amount = 0;  // degrees or semitones
};
// The dialog works directly on the document's interval fields, and the answer is read back from
// them. False means that there is no document, that the dialog was cancelled, or that
// draft_interval() found no amount; the caller then leaves the draft alone.
bool ask_draft_interval(DraftShift* shift)
{
    Document* d = doc;
    if (!d) return false;
    // Turns the octave count into a pop-up position counted from 1: -5 becomes 1, 0 becomes 6 and
    // +2 becomes 8.
    d->octave_intervalle = (short)(d->octave_intervalle + 6);
    const short ok = dialogue_transposition(d);
    // Undone before the result is tested, so a cancelled dialog also leaves the document with an
    // unshifted count. Returning earlier would add 6 more at each cancel.
    d->octave_intervalle = (short)(d->octave_intervalle - 6);
    if (!ok) return false;
    shift->by_degrees = d->type_intervalle == kIntervalByDegrees;
    if (shift->by_degrees && d->valeur_intervalle >= 1 && d->valeur_intervalle <= 8) {
        shift->amount = draft_degrees(d->valeur_intervalle, d->sens_intervalle, d->octave_intervalle);
        return true;
    }
    return draft_interval(d->valeur_intervalle, d->type_intervalle, d->sens_intervalle, d->octave_intervalle,
                          &shift->amount);
}

}  // namespace

// Runs on the input thread and only hands the bytes to the inbox; periodic() plays the notes
// later. Without an inbox it answers 1 and leaves the bytes untouched.
short bc_melody_filter(char* buf, short tot)
{
    MelodyInbox* inbox = input_inbox.load(std::memory_order_acquire);
    return inbox ? inbox->filter((const unsigned char*)buf, tot) : 1;
}

CComposer::CComposer(short dialog)
    : CDialog("MISC", "Brindlecot.res", dialog, composer_window_handler, WinSysMenu),
      canvas(dialog == kComposerCanvasDialog), chord_audition(send_now, chord_pitches)
{
    // canvas is set in the initialiser list because the body branches on it from here on: the
    // logo, the keyboard's place and the controls left out depend on it.
    if (canvas) {
        CBitmap* logo = new CBitmap(this, kLogoItem, "logo2.bmp");
        logo->set_position(64, 2);
        logo->show();
    }
    scrollstyle = scroll(kStyleScroll);
    scrollchords = scroll(kChordScroll);
    if (CCheck* c = check(kPreviewCheck)) c->set_value(1);
    // Set before the panels get their handlers, because those handlers find the assistant only
    // through this pointer. From here on, events can reach an object that is still being built.
    composer = this;
    script_number = 100;
    if (CCheck* c = check(kTempoFixedCheck)) c->set_value(0);
    load_styles();
    load_harmony(kFirstHarmony);
    // The grid must be loaded first, since harmony.first_chord comes from it. The scale staff
    // built further down starts from the chord chosen here.
    take_chord(harmony.first_chord);
    upstyle = up(kStylePanel);
    if (upstyle) {
        upstyle->offscreen_redraw(1);
        upstyle->event_handler = upstyle_handler;
    }
    set_style_scroll();
    upchords = up(kChordPanel);
    if (upchords) {
        upchords->offscreen_redraw(1);
        upchords->event_handler = upchords_handler;
    }
    popharmo = popup(kHarmonyPopup);
    if (popharmo) {
        popharmo->clear();
        for (const char* n : kHarmonyNames) popharmo->add(n);
        // Selects the entry whose name matches the loaded grid, ignoring case. Positions count
        // from 1 and the array from 0, hence i - 1; with no match the pop-up keeps its current
        // selection.
        for (short i = 1; i <= popharmo->total(); i++)
            if (equal_ignoring_case(kHarmonyNames[i - 1], harmony.name.c_str())) popharmo->set_cur(i);
    }
    set_chord_scroll(false);
    upscale = up(kScalePanel);
    if (upscale) {
        upscale->offscreen_redraw(1);
        upscale->event_handler = upscale_handler;
    }
    keyboard = new CKeyboardPanel(this);
    keyboard->item_id = kKeyboardItem;
    keyboard->set_dimension(kPianoW, kPianoH);
    // Canvas mode creates the keyboard too, but at its hidden position and without showing it, so
    // the pointer is set in both modes.
    keyboard->set_position(canvas ? kPianoHiddenX : kPianoX, kPianoY);
    keyboard->set_left_note(kPianoLeftKey);
    keyboard->set_note_width(kPianoKeyUnit);
    if (!canvas) keyboard->show();
    // The assistant owns this staff and deletes it in the destructor. The clef is added before
    // construire_gamme() puts the current chord's scale on it.
    measscale = new CMeasure;
    measscale->x = kScaleX;
    measscale->y = kScaleY;
    measscale->width = kScaleStaffWidth;
    CClef* clef = new CClef;
    clef->x = 4;
    measscale->add(clef);
    construire_gamme(cur_chord);
    uppad = up(kPadPanel);
    if (uppad) uppad->event_handler = uppad_handler;
    upbrou = up(kDraftPanel);
    if (upbrou) {
        upbrou->offscreen_redraw(1);
        upbrou->event_handler = upbrou_handler;
    }
    // Both mixers are created once here and live as long as the assistant; mixer_asked() shows
    // them and show_assistant(false) hides them.
    accomp = new CDialog("MISC", "Brindlecot.res", kMixerDialog, accomp_handler, WinSysMenu);
    accomp->set_level(1);
    if (CPopup* c = accomp->popup(kMixerControllerPopup)) c->set_cur(1);
    if (CUserPanel* r = accomp->up(kMixerRuler)) {
        r->offscreen_redraw(1);
        r->event_handler = accomp_up_handler;
    }
    percu = new CDialog("MISC", "Brindlecot.res", kPercussionDialog, percu_handler, WinSysMenu);
    percu->set_level(1);
    if (CPopup* c = percu->popup(kMixerControllerPopup)) c->set_cur(1);
    measbrou = new CMeasure;
    measbrou->x = kScaleX;
    measbrou->y = kScaleY;
    measbrou->width = kDraftWidth;
    CClef* draft_clef = new CClef;
    draft_clef->x = 4;
    measbrou->add(draft_clef);
    mise_a_jour_brouillon();
    // The inbox is published before the filter is installed, so the first message to arrive
    // already finds it. The destructor undoes the two in reverse order.
    input_inbox.store(&melody, std::memory_order_release);
    if (application && application->midi) application->midi->midi_input_filter = input_filter;
    if (CPopup* q = popup(kQuantisationPopup)) q->set_cur(composer_hooks.rhythm_quantisation());
    if (CCheck* m = check(kDictationMetronome)) m->set_value(0);
    ComposerMarks::visible = false;
    composer_marks = this;
    prog = read_progressions_file(format_file_name("MISC", kProgressionsFile), &progressions_found);
    chord_audition.set_progressions(progression_lines(prog));
    // Canvas mode comes last because it disables, hides or resets controls prepared above for both
    // modes. The sliders then take their starting values from the hooks rather than from the
    // dialog resource.
    if (canvas) {
        for (short item : kCanvasLeavesOut)
            if (CPanel* c = find_child(item)) c->disable();
        if (CCheck* c = check(kTempoFixedCheck)) c->set_value(0);
        style_preview.set_tempo_fixed(false);
        if (upchords) upchords->hide();
        if (scrollchords) scrollchords->hide();
        if (popharmo) popharmo->hide();
        ShowThemes();
        composer_hooks.fill_instruments();
        if (CSlider* t = slider(kTempoSlider)) t->set_value(composer_hooks.document_tempo());
        if (CSlider* a = slider(kAccompVolumeSlider)) a->set_value(composer_hooks.accomp_volume());
        if (CSlider* v = slider(kSoloVolumeSlider)) v->set_value(composer_hooks.solo_volume());
    }
}

CComposer::~CComposer()
{
    // Hiding first withdraws the timer task and silences what still sounds, while the members
    // those steps use are still alive.
    show_assistant(false);
    // Another filter may have been installed since; in that case it is left in place.
    if (application && application->midi && application->midi->midi_input_filter == input_filter)
        application->midi->midi_input_filter = nullptr;
    input_inbox.store(nullptr, std::memory_order_release);
    chord_audition.stop();
    // The preview is stopped and loses its player before the styles are deleted, so that it does
    // not go on playing from a style that is gone.
    style_preview.stop_all();
    style_preview.set_player(nullptr);
    for (CStyleFile* s : TabStyles) delete s;
    TabStyles.clear();
    delete measscale;
    measscale = nullptr;
    delete measbrou;
    measbrou = nullptr;
    delete accomp;
    accomp = nullptr;
    delete percu;
    percu = nullptr;
    delete note_a_inserer;
    note_a_inserer = nullptr;
    // Closing the theme comes before the delete: a window parked in closed_theme_dial normally
    // waits for the next periodic(), which will not come any more.
    FermerTheme();
    delete closed_theme_dial;
    closed_theme_dial = nullptr;
    if (composer_marks == this) composer_marks = nullptr;
    if (composer == this) composer = nullptr;
}

// ---- The window ----

void CComposer::periodic()
{
    // Regular work on the window's side: results left by the timer and input threads are collected
    // here, so the controls are not touched from those threads.
    CycleJeuAccord();
    theme_step();
    if (recording_rythm) {
        // The dictation stops with the recording, at the end of the playback.
        const bool runs = composer_hooks.recording_runs();
        // The dictation ends only after the recording has been seen running, because it may start
        // some ticks after the dictation does. With runs going false, true, false, the first tick
        // does nothing, the second sets recording_seen and the third calls rhythm_dictation().
        if (recording_seen && !runs) rhythm_dictation();
        recording_seen = recording_seen || runs;
    }
    // A closed theme window is deleted here, on a later tick, and not inside the event that closed
    // it, where its own code could still be on the call stack. Deleting null is harmless.
    delete closed_theme_dial;
    closed_theme_dial = nullptr;
    if (touch_tool()) style_preview.stop_variations();
    // The preview reports a chord it moved to, and a value of zero or less means no change. Chord,
    // scale staff, audition and grid are then brought into line with it.
    const short switched = style_preview.take_switched_chord();
    if (switched > 0) {
        cur_chord = switched;
        take_chord(switched);
        construire_gamme(cur_chord);
        CCheck* audition_check = check(kAuditionCheck);
        if (audition_check && audition_check->get_value()) {
            CString n;
            chord.get_chord_name(&n);
            EcouterAccord(n.get(), 0);
        }
        if (upchords) upchords->dirty();
    }
    apply_tempo(style_preview.take_tempo());
    if (style_preview.take_redraw() && upstyle) upstyle->dirty();
    for (const MelodyMessage& m : melody.take()) {
        const MelodyAction a = melody_key(&midi_keys, m.note, m.note_on);
        // The old note is released before the new one sounds, so one key replacing another does
        // not leave both held.
        if (a.release) scale_note_off(a.release, 0);
        if (a.sound) scale_note_on(a.sound, 0);
        // Kept equal to the key state's note, because show_assistant(false) uses notepitch to
        // release a note still sounding.
        notepitch = midi_keys.notepitch;
    }
}

void CComposer::show_assistant(bool on)
{
    if (on) {
        set_position(0, 0);
        show();
        melody.set_active(true);
        // The pointer is stored before the task is added, so the first tick has a preview to step.
        // Hiding goes the other way: the task is removed, then the pointer is cleared.
        timer_preview.store(&style_preview, std::memory_order_release);
        if (application) application->timer.add_timer_task(preview_timer_task);
    } else {
        melody.set_active(false);
        // True only if this assistant's preview is the published one. Hiding a window that was
        // never shown, as the destructor may do, thus removes no task.
        if (application && timer_preview.load() == &style_preview)
            application->timer.remove_timer_task(preview_timer_task);
        timer_preview.store(nullptr, std::memory_order_release);
        chord_audition.stop();
        style_preview.stop_all();
        if (notepitch) scale_note_off(notepitch, 0);
        notepitch = 0;
        // Forgets the held keys: their releases will not arrive while the inbox is inactive, and a
        // stale key would disturb the first notes after the next showing.
        midi_keys = MelodyKeys{};
        FermerTheme();
        // The mixers are the assistant's own windows: they go with it.
        for (CDialog* mixer : {accomp, percu})
            if (mixer && mixer->visible()) mixer->hide();
        if (vis) hide();
    }
    ComposerMarks::visible = on;
}

void CComposer::after_control(Event*)
{
    composer_hooks.focus_view();
}

short CComposer::handle(Event* e)
{
    switch (e->type) {
    case EvClose: composer_hooks.close_assistant(); return 1;
    case CKeyboardPanel::kKeyPressed:
    // The scale panel's dispatcher sees the keyboard's events first, but its answer is dropped;
    // the default handler decides the result.
    case CKeyboardPanel::kKeyReleased: dispatch_scale(e); return default_event_handler(this, e);
    case EvControl: return control_event(e);
    case EvMenuCommand:
        // The pop-up menu of the theme staff (canvas mode) or of the draft.
        if (e->value == kProposeThemeCommand) {
            ProposerThemeMIDI();
            return 1;
        }
        return default_event_handler(this, e);
    default: return default_event_handler(this, e);
    }
}

// A control used: nothing while no view is open; otherwise its action, and the end every
// control has unless the action answered itself.
short CComposer::control_event(Event* e)
{
    if (!composer_hooks.view_open()) return 1;
    // An action that returns std::nullopt gets the common ending below: focus back to the view,
    // then the default handler. One that returns a value skips both and must do itself whatever it
    // still needs. style_chosen() is of the first kind, loop_chosen() of the second.
    if (const ControlAction action = control_action(e->item))
        if (const std::optional<short> answer = (this->*action)(e)) return *answer;
    after_control(e);
    return default_event_handler(this, e);
}

// The action of the control `item`; null for a control that has only the end every control has.
CComposer::ControlAction CComposer::control_action(short item)
{
    struct Route {
        short item;
        ControlAction action;
    };
    // Searched from the top, so the first match wins. Controls sharing a method are told apart
    // there by e->item. The only<> entries wrap methods that take no event, and an item not listed
    // just gets the common ending.
    static const Route kRoutes[] = {
        {kStylePopup, &CComposer::style_chosen},
        {kHarmonyPopup, &CComposer::harmony_chosen},
        {kStyleScroll, &CComposer::style_scrolled},
        {kChordScroll, &CComposer::chords_scrolled},
        {kPreviewCheck, &CComposer::preview_switched},
        {kFilterPopup, &CComposer::filter_chosen},
        {kAuditionCheck, &CComposer::audition_switched},
        {kProposalButton, &CComposer::only<&CComposer::proposer_accords>},
        {kDraftClearButton, &CComposer::only<&CComposer::effacer_brouillon>},
        {kMixerButton, &CComposer::mixer_asked},
        {kPercussionButton, &CComposer::mixer_asked},
        {kRestButton, &CComposer::rest_asked},
        {kDestinationPopup, &CComposer::destination_chosen},
        {kDraftScroll, &CComposer::draft_scrolled},
        {kWriteButton, &CComposer::write_asked},
        {kTempoFixedCheck, &CComposer::tempo_fixed_switched},
        {kThemesButton, &CComposer::themes_asked},
        {kThemeCanvasScroll, &CComposer::canvas_theme_item},
        {kThemeCanvasPlay, &CComposer::canvas_theme_item},
        {kCategoryPopup, &CComposer::instrument_list_chosen},
        {kInstrumentPopup, &CComposer::instrument_list_chosen},
        {kTempoSlider, &CComposer::tempo_slid},
        {kAccompVolumeSlider, &CComposer::accomp_volume_slid},
        {kSoloVolumeSlider, &CComposer::solo_volume_slid},
        {kRhythmButton, &CComposer::only<&CComposer::rhythm_dictation>},
        {kVolumeButton, &CComposer::only<&CComposer::volume_dictation>},
        {kPaletteButton, &CComposer::palette_asked},
        {kLoopPopup, &CComposer::loop_chosen},
        {kQuantisationPopup, &CComposer::quantisation_chosen},
        {kTransposeButton, &CComposer::transpose_asked},
    };
    for (const Route& r : kRoutes)
        if (r.item == item) return r.action;
    return nullptr;
}

// The style chosen in its pop-up list becomes the style of the panel.
std::optional<short> CComposer::style_chosen(Event*)
{
    CString text;
    if (popstyle && popstyle->get_cur()) popstyle->get_item(popstyle->get_cur(), &text);
    choose_style(FindStyle(text.get()));
    if (upstyle) upstyle->dirty();
    set_style_scroll();
    return std::nullopt;
}

// The grid of chords chosen in its pop-up list is loaded, its first entry setting the view's
// key mode.
std::optional<short> CComposer::harmony_chosen(Event*)
{
    const short entry = popharmo ? popharmo->get_cur() : 0;
    // The current chord is taken again only after a successful load, because the same number now
    // names a cell of another grid. Position 0, nothing selected, loads nothing.
    if (entry >= 1 && entry <= 10 && load_harmony(kHarmonyNames[entry - 1])) take_chord(cur_chord);
    if (upchords) upchords->dirty();
    composer_hooks.set_key_mode(entry == 1 ? 3 : 1);
    set_chord_scroll(true);
    construire_gamme(cur_chord);
    return std::nullopt;
}

std::optional<short> CComposer::style_scrolled(Event*)
{
    if (upstyle) upstyle->dirty();
    return std::nullopt;
}

std::optional<short> CComposer::chords_scrolled(Event*)
{
    if (upchords) upchords->dirty();
    return std::nullopt;
}

// The preview switched on stops the chord audition and takes the chosen chord.
std::optional<short> CComposer::preview_switched(Event*)
{
    CCheck* c = check(kPreviewCheck);
    const bool on = c && c->get_value();
    if (on) {
        EcouterAccord("", 0);
        if (CCheck* a = check(kAuditionCheck)) a->set_value(0);
        // The chosen chord becomes the current one before the preview starts, so the chord and the
        // cell name passed to switch_preview() agree.
        take_chord(next_chord);
    }
    style_preview.switch_preview(on, now(), volume_percent(), harmony.cell_name(next_chord));
    if (upstyle) upstyle->dirty();
    return std::nullopt;
}

// The scale staff follows the filter chosen; the keys stay with the assistant.
std::optional<short> CComposer::filter_chosen(Event* e)
{
    // Called here because returning a value makes control_event() skip its own call. A zero answer
    // is turned into 1, so the event counts as handled.
    const short r = default_event_handler(this, e);
    construire_gamme(cur_chord);
    return r ? r : 1;
}

// The audition plays the current chord while its box is checked, and cannot be checked while
// the preview plays.
std::optional<short> CComposer::audition_switched(Event*)
{
    composer_hooks.focus_view();
    CCheck* c = check(kAuditionCheck);
    if (!c) return std::nullopt;
    if (style_preview.playing()) {
        c->set_value(0);
    } else if (c->get_value()) {
        CString n;
        chord.get_chord_name(&n);
        EcouterAccord(n.get(), 0);
    } else {
        EcouterAccord("", 0);
    }
    return std::nullopt;
}

// The accompaniment's or the percussion's mixer shown, as the active window.
std::optional<short> CComposer::mixer_asked(Event* e)
{
    if (!composer_hooks.view_open()) return std::nullopt;
    data_to_window();
    CDialog* w = e->item == kMixerButton ? accomp : percu;
    if (!w) return std::nullopt;
    // Placed for a wider screen, the window would stand partly outside this one, its close box
    // out of reach.
    keep_window_in_frame(w);
    // The window asked for is the active one and keeps the keys: they do not go back to the view
    // as after the other controls.
    w->show_active();
    return default_event_handler(this, e);
}

std::optional<short> CComposer::rest_asked(Event*)
{
    // A rest goes into the draft only; with another destination the button does nothing here.
    if (destination() == kToDraft) inserer_note_brouillon(kDraftRest, kDraftQuarter);
    return std::nullopt;
}

// Where played notes go: the score's step cursor is on only when they go to the score, and so
// is the rhythm dictation's button.
std::optional<short> CComposer::destination_chosen(Event* e)
{
    const short r = default_event_handler(this, e);
    destination_taken();
    after_control(e);
    return r ? r : 1;
}

// For changes made by code rather than by the user: no control event follows set_cur(), so
// destination_taken() is called directly. Without the pop-up nothing changes.
void CComposer::set_destination(short d)
{
    CPopup* p = popup(kDestinationPopup);
    if (!p) return;
    p->set_cur(d);
    destination_taken();
}

void CComposer::destination_taken()
{
    if (upbrou) upbrou->dirty();
    if (doc) {
        // The palette cell is toggled, not set, so the old cursor must be compared before it is
        // overwritten. Going from 0 to 1 toggles once, and a second call with the same destination
        // leaves the cell alone.
        const short cursor = destination() == kToScore ? 1 : 0;
        // The step cursor's cell of the palette shows the cursor on or off.
        if (pal && doc->curseur != cursor) pal->inverser_tool(tool::StepCursor);
        doc->curseur = cursor;
    }
    offer_rhythm_dictation();
}

void CComposer::offer_rhythm_dictation()
{
    if (CButton* b = button(kRhythmButton)) {
        if (rhythm_dictation_offered(destination(), recording_rythm != 0))
            b->enable();
        else
            b->disable();
    }
}

std::optional<short> CComposer::draft_scrolled(Event*)
{
    // The draft is scrolled first and its staff rebuilt afterwards, from the new position.
    if (CScroll* bar = scroll(kDraftScroll)) brouillon.scroll_to(bar->get_value());
    mise_a_jour_brouillon();
    return std::nullopt;
}

// The chord and the variations chosen written into the score's current measure: while the
// preview plays, those still sounding give way at the end of the bar or of the loop, but the
// measure takes what the grid and the style panel show as chosen.
std::optional<short> CComposer::write_asked(Event*)
{
    // Copied before the chord is dropped, so the style gets the variations chosen at the click
    // even if the hook changes the preview's state.
    const std::vector<short> chosen = style_preview.state().next_var;
    if (writes_grid_chord(framed_chord, last_cur_mes, chord_off_grid))
        composer_hooks.drop_chord(last_cur_mes, harmony.cell_name(framed_chord).c_str());
    // A measure number of 0 means no current measure, and no style is written. The chord goes
    // first and has its own test, so a style can be written without one.
    if (last_cur_mes) composer_hooks.drop_style(last_cur_mes, style, chosen);
    return std::nullopt;
}

std::optional<short> CComposer::tempo_fixed_switched(Event*)
{
    if (CCheck* c = check(kTempoFixedCheck)) style_preview.set_tempo_fixed(c->get_value() != 0);
    return std::nullopt;
}

// The themes: the bank's proposal in canvas mode, the theme window otherwise; the keys stay
// where those put them.
std::optional<short> CComposer::themes_asked(Event* e)
{
    if (canvas)
        ProposerThemeMIDI();
    else
        ShowThemes();
    return default_event_handler(this, e);
}

// In canvas mode the theme's scroll bar and play button are the theme window's, renumbered.
std::optional<short> CComposer::canvas_theme_item(Event* e)
{
    if (!canvas) return std::nullopt;
    // Works on a copy, so the caller's event keeps its item number. The play button becomes item 2
    // and the scroll bar item 4, the numbers theme_event() is given.
    Event forwarded = *e;
    forwarded.item = e->item == kThemeCanvasPlay ? 2 : 4;
    return theme_event(&forwarded);
}

// The canvas mode's twins of the instruments panel: a category or an instrument chosen.
std::optional<short> CComposer::instrument_list_chosen(Event* e)
{
    // 1 announces a new category, 0 an instrument. The focus is given back here because the
    // returned 1 skips the common ending.
    composer_hooks.change_instrument(e->item == kCategoryPopup ? 1 : 0);
    composer_hooks.focus_view();
    return 1;
}

// A missing slider reads as 0, which the default tempo hook ignores but a volume hook receives as
// it is.
short CComposer::slider_value(short item)
{
    CSlider* sl = slider(item);
    return sl ? sl->get_value() : 0;
}

// The slider follows the score in both modes, but only canvas mode also fixes the tempo. Check box
// and preview are set together so that they do not disagree.
void CComposer::take_score_tempo(short tempo)
{
    if (CSlider* t = slider(kTempoSlider)) t->set_value(tempo);
    if (!canvas) return;
    if (CCheck* c = check(kTempoFixedCheck)) c->set_value(1);
    style_preview.set_tempo_fixed(true);
}

std::optional<short> CComposer::tempo_slid(Event* e)
{
    // The tempo is set before the style recomputes its delays, so that they are worked out from
    // the new value. Returning 1 leaves the focus where it is while the slider moves.
    composer_hooks.set_tempo(slider_value(e->item));
    if (style) style->calculer_delais();
    return 1;
}

std::optional<short> CComposer::accomp_volume_slid(Event* e)
{
    composer_hooks.set_accomp_volume(slider_value(e->item));
    return 1;
}

std::optional<short> CComposer::solo_volume_slid(Event* e)
{
    composer_hooks.set_solo_volume(slider_value(e->item));
    return 1;
}

std::optional<short> CComposer::palette_asked(Event*)
{
    if (pal) pal->ouvrir_palette(kAssistantPalette);
    return std::nullopt;
}

// The loop chosen; the keys stay with the assistant.
std::optional<short> CComposer::loop_chosen(Event* e)
{
    const short r = default_event_handler(this, e);
    if (CPopup* loop = popup(kLoopPopup)) composer_hooks.set_loop(loop->get_cur());
    return r ? r : 1;
}

std::optional<short> CComposer::quantisation_chosen(Event* e)
{
    // Like loop_chosen(), but the focus goes back to the view, so after_control() has to be called
    // explicitly before a value is returned.
    const short r = default_event_handler(this, e);
    if (CPopup* q = popup(kQuantisationPopup)) composer_hooks.set_rhythm_quantisation(q->get_cur());
    after_control(e);
    return r ? r : 1;
}

// The draft transposed by the interval asked for.
std::optional<short> CComposer::transpose_asked(Event*)
{
    DraftShift shift;
    if (!ask_draft_interval(&shift)) return std::nullopt;
    // The flag gives the unit of amount: 2 means two steps of the scale on the first path and two
    // semitones on the second.
    if (shift.by_degrees)
        transposer_brouillon_par_degres(shift.amount);
    else
        transposer_brouillon(shift.amount);
    return std::nullopt;
}
