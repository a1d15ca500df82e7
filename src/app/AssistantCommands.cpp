#include "app/AssistantCommands.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "app/AssistantMeasureCommands.h"
#include "app/EditorChordBlocks.h"
#include "app/DocumentLifeCycle.h"

#include "app/OpenDocument.h"
#include "app/FavouriteInstruments.h"
#include "app/FloatingPanels.h"
#include "app/Parametres.h"
#include "app/ViewBrindlecot.h"
#include "app/ViewMode.h"
#include "chords/CComposer.h"
#include "editor/Editeur.h"
#include "editor/EditorServices.h"
#include "editor/NoteRestMenus.h"
#include "layout/StaffClearance.h"
#include "framework/CList.h"
#include "framework/CMenu.h"
#include "framework/CButton.h"
#include "framework/CList.h"
#include "framework/CScroll.h"
#include "framework/CSlider.h"
#include "framework/CUserPanel.h"
#include "framework/CApplication.h"
#include "framework/WindowLookup.h"
#include "midi/CMidi.h"
#include "midi/CStyleFile.h"
#include "midi/PlayRecordManager.h"
#include "score/MusicClasses.h"
#include "platform/WindowManager.h"
#include "tools/ScoreDispatchChordUse.h"
#include "tools/ScoreDispatchMidiCursor.h"
#include "score/CMeasure.h"
#include "score/CTextBloc.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "score/ToolsManager.h"
#include "tools/ScoreDispatchSelection.h"
#include "tools/ScoreDispatchText.h"
#include "tools/ScoreDispatchTimeSignatures.h"

namespace {

// The timer's resolution given back when a dictation stops.
constexpr short kTimerResolutionMs = 5;
// A point off every page: the touch is on no measure.
constexpr short kNowhere = -1000;
// An item of the assistant's window without a control: an event for it only gives the keyboard
// back to the view, as after any of the window's controls.
constexpr short kNoControlItem = 24;
// The measures the play-along view loops the accompaniment over: 1 without the assistant, 20
// when it opens (the loop popup's last entry), then the popup's choice.
constexpr short kLoopWithoutAssistant = 1, kLoopAssistantOpened = 20;
// The rows of a palette's title bar, border included: the least of it that must stand on the
// frame for the palette to be seen, closed or dragged.
constexpr int32_t kPaletteTitleRows = 20;

// The loop set, and shown in the assistant's loop popup.
void show_loop(short measures)
{
    set_play_along_loop(measures);
    if (CPopup* loop = composer ? composer->popup(CComposer::kLoopPopup) : nullptr) loop->set_cur(measures);
}

// The score's window moved under the assistant and given the rest of the frame, or maximised
// again.
void lay_out_view(bool under_assistant)
{
    CWindow* w = view ? view->get_win() : nullptr;
    if (!w || !application) return;
    if (!under_assistant) {
        if (!w->is_zoomed()) w->zoom();
        return;
    }
    if (w->is_zoomed()) w->zoom();
    platform::WindowManager* wm = platform::WindowManager::current();
    if (!wm) return;
    const platform::Rect place =
        view_place_under_assistant(wm->client_rect(application->hwnd), composer ? composer->get_height() : 0);
    w->set_position((short)place.left, (short)place.top);
    w->set_dimension((short)place.width(), (short)place.height());
}

// The first extract's record staff (the melody's), also in the document's own fields while
// that extract is the current one, which the player reads and writes back into it.
void set_first_extract_records(short staff)
{
    if (!doc) return;
    doc->sub_doc[1].rec_piste = staff;
    if (doc->cur_sub_doc == 1) doc->rec_piste = staff;
}

short current_tool()
{
    return pal ? pal->get_tool() : 0;
}

// The volume dictation's button enabled only while the tool records its touches.
void offer_volume_dictation(CComposer& c, short tool)
{
    CButton* volume = c.button(CComposer::kVolumeButton);
    const bool offered = volume_dictation_offered(tool, canevas);
    if (!volume || volume->enabled() == offered) return;
    if (offered)
        volume->enable();
    else
        volume->disable();
}

// The touch-play tool at this turn (`first` on the turn it is taken): the assistant's sounds
// stop while the view plays, the view's play data are made afresh, the played notes go nowhere
// (the score's step cursor and the rhythm dictation with them), and the clock and the effects
// panel take the document's tempo.
void touch_tool_taken(CComposer& c, bool first)
{
    c.EcouterAccord("", 0);
    if (CCheck* audition = c.check(CComposer::kAuditionCheck)) audition->set_value(0);
    if (to_be_transfered) {
        to_be_transfered = 0;
        if (Brindlecot* v = play_along_view()) v->transfert();
    }
    if (first) {
        c.last_tool = kTouchPlayTool;
        set_up_instruments(play_along_view());
        c.set_destination(CComposer::kPlayOnly);
        Event e;
        e.type = EvControl;
        e.item = kNoControlItem;
        e.value = 1;
        c.handle(&e);
        c.set_cur_mes(0);
    }
    offer_volume_dictation(c, kTouchPlayTool);
    if (doc) {
        if (application && application->midi) application->midi->tempo = doc->tempo;
        CSlider* tempo = paneffect ? paneffect->slider(effects_item::Tempo) : nullptr;
        if (tempo && tempo->get_value() != doc->tempo) tempo->set_value(doc->tempo);
    }
    c.last_tool = kTouchPlayTool;
}

// A volume dictation that runs is switched off as its STOP does (its repeated volumes removed),
// its button offering it again.
void end_volume_dictation(CComposer& c)
{
    if (!c.dictating_volume()) return;
    Event e;
    e.type = EvControl;
    e.item = CComposer::kVolumeButton;
    e.value = 0;
    c.handle(&e);
}

// The touch-play tool left at this turn: the touch is taken off the score, and the volume
// dictation, which only the tool's touches feed, is switched off and offered no more.
void touch_tool_left(CComposer& c)
{
    if (Brindlecot* v = play_along_view()) v->localiser(kNowhere, kNowhere);
    if (application) application->set_cursor_arrow();
    c.last_tool = tool::None;
    end_volume_dictation(c);
    offer_volume_dictation(c, current_tool());
}

platform::Rect window_rect(CWindow* w)
{
    return {w->get_x(), w->get_y(), w->get_x() + w->get_width(), w->get_y() + w->get_height()};
}

// The open palettes that the shown assistant covers moved beside it, each keeping the place it
// came from.
void palettes_beside_assistant()
{
    if (!pal || !composer || !composer->vis) return;
    std::vector<platform::Rect> rects;
    std::vector<short> slots;
    for (short s = 1; s <= PALETTE_WINDOW_SLOTS; s++)
        if (pal->tid[s] && pal->win[s]) {
            rects.push_back(window_rect(pal->win[s]));
            slots.push_back(s);
        }
    if (slots.empty()) return;
    short ox = 0, oy = 0;
    get_main_window_client_origin(&ox, &oy);
    CRect area;
    get_main_screen_area(&area);
    const platform::Rect frame{ox, oy, ox + area.x2, oy + area.y2};
    // The view under the assistant spans the frame's width: its vertical scroll bar, along the
    // frame's right edge, stays clear of the palettes, so that its arrows can still be pressed.
    int32_t bar = 0;
    if (view && view->ver && view->ver->visible()) {
        short bar_left = 0, bar_top = 0;
        view->ver->local_to_global(&bar_left, &bar_top);
        bar = std::max<int32_t>(0, frame.right - bar_left);
    }
    const std::vector<platform::Point> places = palette_places_beside(rects, window_rect(composer), frame, bar);
    for (size_t i = 0; i < slots.size(); i++) {
        const short s = slots[i];
        CWindow* w = pal->win[s];
        if (places[i].x == w->get_x() && places[i].y == w->get_y()) continue;
        if (!pal->aside[s]) {
            pal->aside[s] = true;
            // The place the user gave it, not the one a smaller window pushed it to.
            kept_place(w, &pal->home_x[s], &pal->home_y[s]);
        }
        w->set_position((short)places[i].x, (short)places[i].y);
    }
}

// The palettes moved beside the assistant back where they came from, within the frame as it is
// now: a place off a smaller frame is kept for when it grows again.
void palettes_back()
{
    if (!pal) return;
    for (short s = 1; s <= PALETTE_WINDOW_SLOTS; s++) {
        if (pal->aside[s] && pal->win[s]) {
            pal->win[s]->set_position(pal->home_x[s], pal->home_y[s]);
            keep_window_in_frame(pal->win[s]);
        }
        pal->aside[s] = false;
    }
}

// The covered palettes, in their order from left to right, set in rows under the assistant.
void set_in_rows(const std::vector<platform::Rect>& palettes, std::vector<size_t> covered,
                 const platform::Rect& assistant, const platform::Rect& frame, int32_t bar,
                 std::vector<platform::Point>* places)
{
    std::stable_sort(covered.begin(), covered.end(), [&](size_t a, size_t b) {
        return palettes[a].left != palettes[b].left ? palettes[a].left < palettes[b].left
                                                    : palettes[a].top < palettes[b].top;
    });
    // A palette taller than the band under the assistant (a short screen) would have its last
    // cells under the frame's foot: it goes into the column right of the assistant instead, one
    // under the other against the frame's right edge, when that column has the room.
    const int32_t band = frame.bottom - assistant.bottom, column_width = frame.right - assistant.right;
    int32_t column_top = std::max(frame.top, assistant.top);
    std::vector<size_t> in_rows;
    for (size_t k : covered) {
        const platform::Rect& p = palettes[k];
        if (p.height() > band && p.width() <= column_width && column_top + p.height() <= frame.bottom) {
            (*places)[k] = {frame.right - p.width(), column_top};
            column_top += p.height();
        } else {
            in_rows.push_back(k);
        }
    }
    covered = in_rows;
    // The rows begin no lower than the palettes' title bars stand on the frame: under the
    // assistant dragged down they went off the frame, out of reach once it came back up, until it
    // closed; at the frame's foot they stand under it again when it comes back.
    int32_t top = std::min(assistant.bottom, frame.bottom - kPaletteTitleRows);
    // The rows end where the view's scroll bar begins (at the frame's edge when the bar leaves
    // the frame no room).
    const int32_t right = frame.right - bar > frame.left ? frame.right - bar : frame.right;
    for (size_t first = 0; first < covered.size();) {
        // As many as the width left of the bar takes (at least one), set against it.
        size_t end = first;
        int32_t width = 0, height = 0;
        while (end < covered.size() && (end == first || width + palettes[covered[end]].width() <= right - frame.left)) {
            width += palettes[covered[end]].width();
            height = std::max(height, palettes[covered[end]].height());
            end++;
        }
        int32_t x = std::max(frame.left, right - width);
        for (size_t k = first; k < end; k++) {
            (*places)[covered[k]] = {x, top};
            x += palettes[covered[k]].width();
        }
        top += height;
        first = end;
    }
}

}  // namespace

platform::Rect view_place_under_assistant(const platform::Rect& area, int32_t assistant_height)
{
    const platform::Rect under{area.left, area.top + assistant_height, area.right, area.bottom};
    return under.height() >= kSmallestViewUnderAssistant ? under : area;
}

std::vector<platform::Point> palette_places_beside(const std::vector<platform::Rect>& palettes,
                                                   const platform::Rect& assistant, const platform::Rect& frame,
                                                   int32_t bar)
{
    std::vector<platform::Point> places;
    std::vector<size_t> covered;
    for (size_t i = 0; i < palettes.size(); i++) {
        places.push_back({palettes[i].left, palettes[i].top});
        if (!palettes[i].intersected(assistant).empty()) covered.push_back(i);
    }
    // A palette that the row would cover joins it, until none is left under it.
    for (bool joined = true; joined;) {
        set_in_rows(palettes, covered, assistant, frame, bar, &places);
        joined = false;
        for (size_t i = 0; i < palettes.size(); i++) {
            if (std::find(covered.begin(), covered.end(), i) != covered.end()) continue;
            for (size_t k : covered) {
                const platform::Rect placed =
                    palettes[k].moved(places[k].x - palettes[k].left, places[k].y - palettes[k].top);
                if (!placed.intersected(palettes[i]).empty()) {
                    covered.push_back(i);
                    joined = true;
                    break;
                }
            }
        }
    }
    return places;
}

void close_assistant()
{
    if (!compo_active) return;
    compo_active = 0;
    // A rhythm dictation ends as its STOP ends it: the take is written, and the recording and
    // the click it asked for do not go on behind a window that no longer offers the STOP.
    end_rhythm_dictation();
    if (composer) {
        composer->set_cur_mes(0);
        // The notes played go nowhere once it is closed: the score's step cursor, which only its
        // destination "Vers la partition" put there, goes with it.
        composer->set_destination(CComposer::kPlayOnly);
        composer->show_assistant(false);
    }
    palettes_back();
    lay_out_view(false);
    if (application && application->midi) application->midi->reset_midi_out(1, 0);
    show_loop(kLoopWithoutAssistant);
    // The score it stood over has the keys again, not a palette that stood under it.
    focus_document_view();
}

void end_rhythm_dictation()
{
    if (composer && composer->dictating()) composer->rhythm_dictation();
}

void assistant_leaves_document()
{
    if (!compo_active || !composer) return;
    // The dictation's touches were on the score that closes: it ends with it.
    end_volume_dictation(*composer);
    composer->set_cur_mes(0);
}

void assistant_over_document()
{
    if (!compo_active || !composer || !view) return;
    lay_out_view(true);
    palettes_beside_assistant();
    // Writing into the score ("Vers la partition"), as its destination still reads, it puts the
    // step cursor into the score now under it, so that its piano writes there.
    if (composer->destination() == CComposer::kToScore) doc->curseur = 1;
    composer->set_cur_mes(1);
    // Its mixers left open show the levels of the score now under it.
    composer->data_to_window();
    show_loop(kLoopAssistantOpened);
}

void assistant_command(bool canvas)
{
    if (compo_active) {
        close_assistant();
        return;
    }
    if (!view) return;
    canevas = canvas;
    delete composer;
    composer = nullptr;
    new CComposer(canvas ? kComposerCanvasDialog : kComposerFreeDialog);
    if (!composer) return;
    compo_active = 1;
    short x = 0, y = 0;
    get_main_window_client_origin(&x, &y);
    composer->set_position(x, y);
    composer->show_assistant(true);
    composer->set_position(x, y);
    lay_out_view(true);
    palettes_beside_assistant();
    // A tool left from the score's editing would act on a press meant to play a measure.
    if (pal && tool_under_assistant(current_tool()) != current_tool())
        pal->choisir_outil(tool_under_assistant(current_tool()));
    composer->set_cur_mes(1);
    offer_volume_dictation(*composer, current_tool());
    show_loop(kLoopAssistantOpened);
}

short assistant_keys(Event* e)
{
    if (e->type != EvKey || !compo_active || !composer || !composer->vis) return 0;
    return composer->raccourcis(e->value);
}

TouchToolTurn touch_tool_change(short last_tool, short tool)
{
    const bool now = tool == kTouchPlayTool, before = last_tool == kTouchPlayTool;
    if (now) return before ? TouchToolTurn::Held : TouchToolTurn::Taken;
    return before ? TouchToolTurn::Left : TouchToolTurn::Away;
}

bool volume_dictation_offered(short tool, bool canvas)
{
    return tool == kTouchPlayTool && !canvas;
}

void assistant_follows_tool()
{
    if (!compo_active || !composer) return;
    switch (touch_tool_change(composer->last_tool, current_tool())) {
    case TouchToolTurn::Taken: touch_tool_taken(*composer, true); break;
    case TouchToolTurn::Held: touch_tool_taken(*composer, false); break;
    case TouchToolTurn::Left: touch_tool_left(*composer); break;
    case TouchToolTurn::Away: break;
    }
}

void assistant_periodic()
{
    if (!compo_active || !composer) return;
    assistant_follows_tool();
    // A palette opened or dragged under the assistant comes beside it.
    palettes_beside_assistant();
    composer->periodic();
}

void assistant_follows_frame()
{
    if (!compo_active || !composer || !composer->vis || !view) return;
    lay_out_view(true);
    // Set beside it for the frame it had, they would stay there, pushed over one another by a
    // smaller frame or cut off from the new band under it by a larger one.
    palettes_back();
    palettes_beside_assistant();
}

void delete_assistant()
{
    close_assistant();
    delete composer;
    composer = nullptr;
}

short assistant_view_menu(Editeur* editor, Event* e)
{
    if (!compo_active || !composer || editor != view || !editor->up) return 0;
    show_assistant_measure_menu(static_cast<Brindlecot*>(view), e->x, e->y);
    return 1;
}

short assistant_view_command(Editeur* editor, short command)
{
    if (editor != view) return 0;
    return assistant_measure_command(play_along_view(), command);
}

void assistant_measure_pressed(Editeur* editor, short column)
{
    if (compo_active && composer && editor == view) composer->set_cur_mes(column);
}

short assistant_framed_column(Editeur* editor)
{
    return compo_active && composer && editor == view ? composer->current_measure() : (short)0;
}

namespace {

// The heights of the chord symbols and text blocks of measure m, in the order of its items.
std::vector<short> text_heights(CMeasure* m)
{
    std::vector<short> y;
    for (short i = 1; i <= m->total(); i++) {
        if (const CTextBloc* b = m->get_textbloc_item(i)) y.push_back(b->y);
        if (const CChordUse* c = m->get_chorduse_item(i)) y.push_back(c->y);
    }
    return y;
}

}  // namespace

// A symbol written in the play-along view: the chord symbols of its column rise over it, and the
// chord and style labels of its measure over them and over it (a tempo mark stood on the chord's
// name); nothing else moves.
void play_along_symbol_written(Editeur* editor, short column)
{
    Brindlecot* v = editor == view ? play_along_view() : nullptr;
    if (!v || !set_cur_doc(v->id, v->sub_id) || !doc) return;
    CMeasure* labelled = mesure_maitre(doc, column, 1);
    if (!labelled) return;
    bool moved = false;
    for (short p = 1; CMeasure* m = mesure_maitre(doc, column, p); p++) {
        const std::vector<short> before = text_heights(m);
        lift_chord_symbols_over_music({m}, column);
        if (m == labelled) lift_texts_over_chord_symbols({m});
        moved = moved || text_heights(m) != before;
    }
    if (moved && v->up) v->up->dirty();
}

CNote* take_assistant_note()
{
    return composer ? composer->take_note_a_inserer() : nullptr;
}

void set_assistant_key_mode(short mode)
{
    eqmod = mode;
}

void assistant_scale_note_on(short note)
{
    if (compo_active && composer) composer->scale_note_on(note, 0);
}

void assistant_scale_note_off(short note)
{
    if (compo_active && composer) composer->scale_note_off(note, 0);
}

void recompute_style_delays()
{
    if (composer)
        for (CStyleFile* s : composer->styles()) s->calculer_delais();
}

short assistant_open()
{
    return compo_active ? 1 : 0;
}

namespace {

// The open assistant writing into the score ("Vers la partition") holds the step cursor: its
// piano writes there whatever tool is taken.
bool step_cursor_of_assistant()
{
    return compo_active && composer && composer->destination() == CComposer::kToScore;
}

}  // namespace

void start_rhythm_dictation(bool metronome, short min_quantification)
{
    if (!doc || !mpr) return;
    set_first_extract_records(1);
    if (metronome) mpr->metronome = 1;
    doc->min_quantification = min_quantification;
    doc->detect_triolet = 0;
    doc->auto_erase = 1;
    doc->auto_transcrire = application && application->script.playing ? 0 : 1;
    // The view's range starts at the cursor's measure, where the take goes.
    if (Brindlecot* v = play_along_view()) v->fir_mes = doc->curseur_ma;
    // The taps give the rhythm alone: the notes play as the score writes them.
    mpr->start_recording(doc->curseur_ma, true);
}

void stop_rhythm_dictation()
{
    {
        PlayerPause pause;
        if (mpr) mpr->stop_playing();
        set_first_extract_records(0);
        if (mpr) mpr->metronome = 0;
        if (application) application->timer.set_timer_resolution(kTimerResolutionMs);
    }
    if (view) {
        view->indic_edit = 0;
        if (view->up) view->up->dirty();
    }
}

bool player_busy()
{
    return mpr && (mpr->get_rec_but() || mpr->get_play_but());
}

void install_assistant_hooks()
{
    composer_hooks.view_open = document_shown;
    composer_hooks.focus_view = focus_document_view;
    composer_hooks.current_tool = current_tool;
    composer_hooks.set_key_mode = set_assistant_key_mode;
    composer_hooks.close_assistant = close_assistant;
    composer_hooks.arrange = arrange_play_along;
    composer_hooks.drop_chord = drop_chord_on_play_along;
    composer_hooks.drop_style = drop_style_on_play_along;
    composer_hooks.redraw_view = redraw_document_view;
    composer_hooks.view_key = type_into_document_view;
    composer_hooks.accomp_volume = accompaniment_volume;
    composer_hooks.solo_volume = soloist_volume;
    composer_hooks.show_tempo = show_tempo;
    composer_hooks.fill_instruments = fill_instruments_of_current_patch;
    composer_hooks.change_instrument = change_instrument_from_assistant;
    composer_hooks.set_tempo = set_tempo_from_assistant;
    composer_hooks.document_tempo = document_tempo;
    composer_hooks.set_accomp_volume = set_accompaniment_volume_from_assistant;
    composer_hooks.set_solo_volume = set_soloist_volume_from_assistant;
    composer_hooks.start_rhythm_dictation = start_rhythm_dictation;
    composer_hooks.stop_rhythm_dictation = stop_rhythm_dictation;
    composer_hooks.recording_runs = player_busy;
    composer_hooks.rhythm_quantisation = assistant_quantisation;
    composer_hooks.set_rhythm_quantisation = keep_assistant_quantisation;
    composer_hooks.change_tracks = change_tracks_paused;
    composer_hooks.refresh_view = refresh_play_along_view;
    composer_hooks.set_loop = set_play_along_loop;
    composer_hooks.mixer_moved = play_along_mixer_moved;
    editeur_hooks.measure_pressed = assistant_measure_pressed;
    editeur_hooks.framed_column = assistant_framed_column;
    editeur_hooks.symbol_written = play_along_symbol_written;
    editeur_hooks.view_menu = assistant_view_menu;
    editeur_hooks.view_command = assistant_view_command;
    step_cursor_hooks.take_prepared_note = take_assistant_note;
    key_equivalent_hooks.note_on = assistant_scale_note_on;
    key_equivalent_hooks.note_off = assistant_scale_note_off;
    parameter_hooks.style_delays_changed = recompute_style_delays;
    text_tool_hooks.assistant_open = assistant_open;
    palette_window_hooks.step_cursor_kept = step_cursor_of_assistant;
    text_tool_hooks.rearrange = recalculer_la_partition;
    text_tool_hooks.chord_block_erased = chord_block_erased_in_view;
    selection_tool_hooks.erase_block = erase_block_in_view;
    chord_symbol_hooks.chords_changed = follow_chord_symbols_in_view;
    chord_symbol_hooks.music_transposed = follow_transposed_music_in_view;
    time_signature_hooks.measures_changed = band_follows_measure_lengths;
}
