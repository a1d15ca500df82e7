// The play-along view's touch input and its player: events of the score panel become touches
// (app/TouchLocator.h), the player (app/TouchPlayer.h) runs on the timer, and what it asks of
// the screen is done here on the program's thread.
#include "app/ViewBrindlecot.h"
#include "app/AssistantCommands.h"
#include "app/ViewMode.h"

#include "app/OpenDocument.h"
#include "app/DocumentLifeCycle.h"
#include "app/OptionFiles.h"
#include "app/Parametres.h"
#include "app/StyleArrangement.h"
#include "chords/CComposer.h"
#include "editor/EditorServices.h"
#include "editor/ItemHitTest.h"
#include "framework/CApplication.h"
#include "framework/CUserPanel.h"
#include "framework/CWindow.h"
#include "framework/Event.h"
#include "framework/EventDispatch.h"
#include "framework/JoystickManager.h"
#include "framework/LocalTime.h"
#include "framework/Startup.h"
#include "framework/TabletManager.h"
#include "framework/UserInput.h"
#include "layout/UtilitairesPartition.h"
#include "midi/CMidi.h"
#include "midi/PlayRecordManager.h"
#include "midi/ScoreRender.h"
#include "app/FloatingPanels.h"
#include "score/CMeasure.h"
#include "score/CTextBloc.h"
#include "score/Document.h"
#include "score/MusicClasses.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "score/Piste.h"
#include "score/ToolsManager.h"
#include "score/ToolNumbers.h"
#include "score/DocumentServices.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr short kTouchPeriodMs = 5;
constexpr short kScorePanel = 1;
constexpr short kUserPanelKind = 7;
constexpr int32_t kOffPage = -200;
// The kinds of drag that the view takes: a style of the assistant, a chord name.
constexpr short kDragStyle = kStyleDragKind, kDragChord = 3;
// The live sliders' places while their panels are not shown.
constexpr short kSoloistSlider = 100, kAccompanimentSlider = 50, kEffectSlider = 0, kTranspositionSlider = 0;

// The play-along's output: the program's MIDI layer and clocks.
class ProgramIo : public PlayerIo {
public:
    explicit ProgramIo(Brindlecot* v) : view_(v) {}
    int32_t clock() override { return midi() ? midi()->time_unit.load() : 0; }
    void set_clock(int32_t tick) override
    {
        if (midi()) midi()->time_unit = tick;
    }
    int32_t now_ms() override { return get_time_pos(); }
    void midi_out(short port, const unsigned char* bytes, short tot) override
    {
        if (midi()) midi()->midi_out(tot, (char*)bytes, port);
    }
    void send(int32_t when, const unsigned char* bytes, short tot) override
    {
        if (midi()) midi()->send(1, when, tot, (char*)bytes, tot == 4 ? 0 : 1);
    }
    void highlight(bool on, short id, short third) override
    {
        char marker[4] = {(char)(on ? 2 : 3), (char)(id >> 8), (char)(id & 0xFF), (char)third};
        queue_midi_color(marker, 0);
    }
    void controls() override { live_pass(view_->controls, view_->live_targets, view_->play.psol, &view_->play.band); }
    bool playback_running() override { return mpr && mpr->get_cur_play_mes() != 0; }
    // The assistant's preview has a timer task of its own.
    void assistant_play() override {}

private:
    static CMidi* midi() { return application ? application->midi : nullptr; }
    Brindlecot* view_;
};

short palette_tool()
{
    return pal ? pal->get_tool() : 0;
}

// Touch mode (app/ViewMode.h): the touch-play tool, the score palette closed, or no editing tool
// at work.
bool touch_mode()
{
    return view_plays();
}

// Acts on the source that drives a live value (parameters 15 and 16): 2 soloist volume, 3
// accompaniment, 4 vibrato, 5 pitch bend, 6 transposition, 7 portamento.
void drive(Brindlecot* v, short target, short bend)
{
    switch (target) {
    case drives::SoloistVolume:
        maj_volume_soliste(&v->controls, panel_slider(panvol, volumes_item::Soloist, kSoloistSlider), false);
        break;
    case drives::AccompanimentLevel:
        maj_volume_accomp(&v->controls, panel_slider(panvol, volumes_item::Accompaniment, kAccompanimentSlider));
        break;
    case drives::Vibrato:
        maj_vibrato(&v->controls, panel_slider(paneffect, effects_item::Vibrato, kEffectSlider));
        break;
    case drives::PitchBend: v->controls.next_pitchbend = bend; break;
    case drives::Transposition:
        maj_transpo(panel_slider(panvol, volumes_item::Transposition, kTranspositionSlider));
        break;
    case drives::Portamento:
        maj_porta(&v->controls, panel_slider(paneffect, effects_item::Portamento, kEffectSlider));
        break;
    default: break;
    }
}

// The soloist's velocity as the player takes it: the last soloist volume sent, full before any.
short soloist_volume_sent(const LiveControls& c)
{
    constexpr short kBeforeAnyVolume = 100;
    const short sent = c.cur_volsol.load();
    return sent >= 0 ? sent : kBeforeAnyVolume;
}

// The first chord block of a measure, or null.
CTextBloc* chord_block(CMeasure* m)
{
    for (short i = 1; m && i <= m->total(); i++)
        if (CTextBloc* b = m->get_textbloc_item(i))
            if (b->color == annotation::Chord) return b;
    return nullptr;
}

}  // namespace

// ---- Pausing the player ----

namespace {
// The pauses and holds of the player in force (the program's thread only): how many, and whether
// one of them is a pause, after which the tracks have changed.
struct PlayerStops {
    short depth = 0;
    bool tracks_change = false;
};
PlayerStops stops;

// The loudest volume, that of a touch on the staff's top line.
constexpr short kMaxVolume = 127;

// The open assistant takes the touches' heights as volumes (its volume dictation is on).
bool volume_dictation_runs()
{
    return compo_active && composer && composer->dictating_volume();
}

}  // namespace

// The first pause or hold takes the task off the timer.
void hold_player()
{
    ok_interrupt = false;
    if (stops.depth++ == 0)
        if (Brindlecot* v = play_along_view())
            if (v->player_registered && application) application->timer.remove_timer_task(brindle_cot_task);
}

// The last one puts the task back, with the player's score rebuilt when the tracks changed.
void release_player()
{
    if (--stops.depth > 0) return;
    if (Brindlecot* v = play_along_view()) {
        if (stops.tracks_change) v->prepare_player();
        if (v->player_registered && application) application->timer.add_timer_task(brindle_cot_task, brindle_cot_idle);
    }
    stops.tracks_change = false;
    ok_interrupt = true;
}

void pause_player()
{
    hold_player();
    if (stops.tracks_change) return;
    stops.tracks_change = true;
    // The tracks change while the player waits, and it forgets what it holds when it comes back:
    // what sounds ends now (the player sounds again what its new place holds).
    if (Brindlecot* v = play_along_view())
        if (v->player) v->player->end_held_notes();
}

void resume_player()
{
    release_player();
}

PlayerPause::PlayerPause()
{
    pause_player();
}

PlayerPause::~PlayerPause()
{
    resume_player();
}

void brindle_cot_task()
{
    if (!ok_interrupt) return;
    if (Brindlecot* v = play_along_view()) v->work();
}

bool brindle_cot_idle()
{
    const Brindlecot* v = play_along_view();
    return !v || !v->player || v->player->at_rest();
}

// ---- The player ----

// What staff s's instrument set-up gives its channel (bank, program, controllers, bend), as a
// render of the set-up writes it; the document is the current one.
static ChannelSettings opening_settings(short s)
{
    ChannelSettings opening;
    CScoreRender render;
    Piste* setup = render.jouer_mesures(1, 1, 0, 1, s, creer_piste(PISTE_NEW_ROOM), 0);
    for (short k = 1; setup && k <= setup->tot; k++) {
        const MidiEvent& e = setup->event[k];
        const short kind = setting_kind(e);
        if (kind < 0) continue;
        opening.message[(size_t)kind] = {e.buf[0], e.buf[1], e.buf[2]};
        opening.given[(size_t)kind] = true;
    }
    if (setup) detruire_piste(setup);
    return opening;
}

void Brindlecot::prepare_player()
{
    if (!player_io) player_io = std::make_unique<ProgramIo>(this);
    if (!player) player = std::make_unique<TouchPlayer>(play, *player_io);
    player_score = PlayerScore{};
    Document* d = doc;
    if (d && set_cur_doc(id, sub_id)) {
        const short n = std::min<short>(nombre_portees(d), std::min(d->tot_ins, d->tot_piste));
        const short N = (short)std::max<size_t>(touch_columns.size(), 1) - 1;
        player_score.tracks.resize((size_t)std::max<short>(n, 0) + 1);
        for (short s = 1; s <= n; s++) {
            PlayerTrack& t = player_score.tracks[(size_t)s];
            const Ins& ins = d->ins[s];
            t.piste = d->piste[s];
            t.channel = std::clamp<short>(ins.canal, 1, 16);
            t.port = std::clamp<short>(ins.port, 1, 4);
            t.soloist = ins.in_roll & 1;
            t.group_trigger = ins.accol_type == 1 && ins.accol_tot == 1;
            t.opening = opening_settings(s);
        }
        player_score.columns.resize((size_t)N + 1);
        for (short m = 1; m <= N; m++) {
            PlayerColumn& c = player_score.columns[(size_t)m];
            c.start_time = touch_columns[(size_t)m].start_time;
            c.length = touch_columns[(size_t)m].length;
            c.bcot_mode = touch_columns[(size_t)m].bcot_mode;
            c.first_event.assign((size_t)n + 1, 0);
            for (short s = 1; s <= n; s++)
                if (CMeasure* M = mesure_maitre(d, m, s)) c.first_event[(size_t)s] = M->first_event;
            if (CTextBloc* b = chord_block(mesure_maitre(d, m, 1))) {
                const char* text = b->text.get();
                c.chord.assign(text, text + std::strlen(text) + 1);
            }
        }
        player_score.portee_metronome = portee_metronome;
        player_score.composition = composition != 0;
        play.score_tempo = panel_slider(paneffect, effects_item::Tempo, d->tempo);
        for (short s = 1; s <= n; s++)
            if (const Piste* t = d->piste[s])
                for (short k = 1; k <= t->tot; k++) {
                    const MidiEvent& e = t->event[k];
                    if (is_tempo_event(e))
                        player_score.tempos.push_back({e.time, s, {e.buf[0], e.buf[1], e.buf[2], e.buf[3]}});
                }
    }
    player->set_score(&player_score);
    player->reset_tracks();
    live_targets.publish(live_snapshot(doc, portee_metronome, band_column()));
}

void set_up_instruments(const Brindlecot* v)
{
    if (!v || !application || !application->midi) return;
    CScoreRender render;
    render.id = v->id;
    render.sub_id = v->sub_id;
    render.jouer_mesures(1, 1, application->midi->time_unit, 1, 0, nullptr, 0);
}

void Brindlecot::start_player()
{
    if (player_registered || !application) return;
    // The band's first touch sounds on the score's instruments: their set-up goes out on the
    // running clock before anything is touched.
    if (application->midi) application->midi->time_unit_status = 1;
    set_up_instruments(this);
    prepare_player();
    timer_period_before = application->timer.get_timer_resolution();
    if (timer_period_before != kTouchPeriodMs) application->timer.set_timer_resolution(kTouchPeriodMs);
    player_registered = true;
    application->timer.add_timer_task(brindle_cot_task, brindle_cot_idle);
    posx = kNoAnchor;
    // The pen and the joystick play on the score, unless the mouse stands in for them.
    if (!param[parameter::MouseInsteadOfTablet]) {
        if (init_tablet() || tablet_ok()) set_tablet_dispatch_panel(up);
        set_joystick_dispatch_panel(up);
    }
    activer_jeu_bcot(1);
}

void Brindlecot::stop_player()
{
    if (!player_registered || !application) return;
    application->timer.remove_timer_task(brindle_cot_task);
    player_registered = false;
    play.jeu_bcot_actif = 0;
    if (joy_panel == up) set_joystick_dispatch_panel(nullptr);
    if (tablet_ok()) {
        set_tablet_dispatch_panel(nullptr);
        quit_tablet();
    }
    if (timer_period_before > 0 && timer_period_before != kTouchPeriodMs && !(mpr && mpr->get_cur_play_mes()))
        application->timer.set_timer_resolution(timer_period_before);
}

void Brindlecot::activer_jeu_bcot(short on)
{
    play.jeu_bcot_actif = on;
}

void Brindlecot::work()
{
    if (player) player->work();
}

void Brindlecot::jeu()
{
    if (player) player->jeu();
}

short Brindlecot::band_column() const
{
    const short playing = mpr ? mpr->get_cur_play_mes() : (short)0;
    return playing > 0 ? playing : std::max<short>(play.macc.load(), 0);
}

bool Brindlecot::player_moving() const
{
    return player && ::player_moving(*player, play, indicator_seen);
}

void Brindlecot::take_player_requests()
{
    if (!doc || !up) return;
    // The settings the player reads.
    play.transpo = transpo;
    play.metro_velo = metro_velo;
    play.cur_volsol = soloist_volume_sent(controls);
    play.cur_volacc = controls.cur_volacc.load();
    play.score_tempo = panel_slider(paneffect, effects_item::Tempo, doc->tempo);
    play.param19 = param[parameter::LastVolumeAsVelocity].load();
    play.param21 = param[parameter::MetronomeLow].load();
    play.param22 = param[parameter::MetronomeHigh].load();
    live_targets.publish(live_snapshot(doc, portee_metronome, band_column()));
    play.assistant_open = compo_active != 0;
    play.assistant_preview = compo_active && palette_tool() != (short)tool::TouchPlay;
    // The timer rests while the player has nothing to play: what the user did at this turn (a
    // slider, the pedal, a setting) reaches the player at once.
    if (player_registered && application && application->timer.resting()) application->timer.wake_in_us(0);

    if (play.automatic_ended.exchange(false, std::memory_order_acquire)) {
        automatic_play_ended(this);
        calculer_mesures_start(doc);
        posx = -32000;
        up->dirty();
    }
    if (play.mise_a_jour_accords_gamme.load(std::memory_order_acquire)) {
        if (composer) composer->activer_accord(play.accord_a_activer);
        play.mise_a_jour_accords_gamme.store(false, std::memory_order_release);
    }
    if (const short column = play.syscur_column.exchange(0)) {
        if (Page* page = doc->cur_pag > 0 ? doc->pag[doc->cur_pag] : nullptr)
            for (short k = 1; k <= page->tot_sys; k++) {
                Systeme* sys = doc->sys[page->sys[k]];
                Portee* first = sys && sys->tot_por ? doc->por[sys->por[1]] : nullptr;
                for (short t = 1; first && t <= first->tot_mes; t++)
                    if (doc->mes[first->mes[t]] && doc->mes[first->mes[t]]->ma == column) play.syscur = page->sys[k];
            }
    }
    if (play.page_turn.exchange(false, std::memory_order_acquire) && doc->cur_pag > 0 && doc->cur_pag < doc->tot_pag) {
        effacer_indic(true);
        doc->cur_pag++;
        doc->sub_doc[sub_id].cur_pag = doc->cur_pag;
        pag_ok = 0;
        indic_edit = 0;
        up->dirty();
        // The first measure of the new page is touched, as the finger would.
        Page* page = doc->pag[doc->cur_pag];
        Systeme* sys = page && page->tot_sys ? doc->sys[page->sys[1]] : nullptr;
        Portee* first = sys && sys->tot_por ? doc->por[sys->por[1]] : nullptr;
        if (CMeasure* m = first && first->tot_mes ? doc->mes[first->mes[1]] : nullptr)
            localiser(m->front + m->x + 6, m->y + 6);
    }
    if (play.indic_erase.exchange(false)) effacer_indic(true);
    if (play.redraw.exchange(false)) up->dirty();
    const uint32_t seq = play.indic_seq.load(std::memory_order_acquire);
    if (seq != indicator_seen && !inside_draw && !indic_wait_next_redraw) {
        indicator_seen = seq;
        effacer_indic(true);
        // Drawn only where its measure stands on the page shown: the window played may lie on
        // another page (a page chosen with the digit keys, the first measure of the next page
        // queued from the end of this one, a loop that goes on past the page's end).
        const short ma = play.indic_ma;
        const short sys = ma > 0 && doc->cur_pag > 0 ? indicator_system(page_system_columns(), ma, play.indic_sys) : 0;
        if (sys) {
            invert_indic(1, ma, sys, play.indic_unit);
            indic_edit = 1;
        }
    }
}

// ---- Touches ----

// The page point under panel point x (y): the scroll origin added, the zoom taken away.
int32_t Brindlecot::page_x(short x) const
{
    return scalex > 0 ? (int32_t)((ox + x) / scalex) : ox + x;
}
int32_t Brindlecot::page_y(short y) const
{
    return scaley > 0 ? (int32_t)((oy + y) / scaley) : oy + y;
}

std::vector<PageSystemColumns> Brindlecot::page_system_columns() const
{
    std::vector<PageSystemColumns> out;
    const Document* d = doc;
    if (!d || !d->pag || d->cur_pag < 1 || d->cur_pag > d->tot_pag || !d->pag[d->cur_pag]) return out;
    const Page* page = d->pag[d->cur_pag];
    for (short k = 1; k <= page->tot_sys; k++) {
        PageSystemColumns s;
        s.id = page->sys[k];
        const std::vector<StaffLineMeasures> lines = system_staff_lines(d, s.id);
        if (!lines.empty())
            for (const CMeasure* m : lines.front().measures) {
                if (m->ma < 1) continue;
                s.first_column = s.first_column ? std::min(s.first_column, m->ma) : m->ma;
                s.last_column = std::max(s.last_column, m->ma);
            }
        out.push_back(s);
    }
    return out;
}

TouchScore Brindlecot::touch_page() const
{
    TouchScore s;
    Document* d = doc;
    if (!d || d->cur_pag < 1 || d->cur_pag > d->tot_pag || !d->pag[d->cur_pag]) return s;
    const Sub_document& first = d->sub_doc[1];
    s.area = {first.me_g + first.mi_g, first.mx - first.me_d - first.mi_d, first.me_s + first.mi_s,
              first.my - first.me_i - first.mi_i};
    auto system_of = [&](short id) {
        TouchSystem ts;
        ts.id = id;
        for (const StaffLineMeasures& staff : system_staff_lines(d, id)) {
            TouchStaffLine line;
            for (const CMeasure* m : staff.measures) {
                TouchMeasure tm;
                tm.x = m->x;
                tm.y = m->y;
                tm.width = m->width;
                tm.front = m->front;
                tm.jump_next = m->jump_next;
                tm.ma = m->ma;
                tm.pa = m->pa;
                tm.start_time = m->start_time;
                tm.length = m->length;
                line.measures.push_back(tm);
            }
            if (!line.measures.empty()) ts.staves.push_back(std::move(line));
        }
        return ts;
    };
    const Page* page = d->pag[d->cur_pag];
    for (short k = 1; k <= page->tot_sys; k++) s.systems.push_back(system_of(page->sys[k]));
    if (d->cur_pag < d->tot_pag && d->pag[d->cur_pag + 1] && d->pag[d->cur_pag + 1]->tot_sys)
        s.next_page_system = d->pag[d->cur_pag + 1]->sys[1];
    s.columns = touch_columns;
    return s;
}

void Brindlecot::localiser(int32_t x, int32_t y)
{
    if (play.jeu_auto) return;
    TouchContext ctx;
    ctx.macc = play.macc;
    ctx.accomp_actif = play.accomp_actif != 0;
    ctx.relative_tablet = param[parameter::RelativeTablet] != 0;
    ctx.page_turn = param[parameter::TabletPageJump] != 0;
    const TouchPlace p = ::localiser(touch_page(), ctx, x, y);
    if (!p.found) {
        publish_touch(play, p);
        play_touch_now();
        // Nothing the touch started sounds any more, so no note stays red: the player ends a
        // note's highlight by the note's place in its measure, which an edit made while it
        // sounded may have given to another note (the score's own playback keeps its notes).
        if (!(mpr && mpr->get_cur_play_mes()) && take_highlights_away(doc) && up) up->dirty();
        if (indic_edit) {
            effacer_indic(true);
            indic_edit = 0;
            if (up) up->dirty();
            if (application && application->midi) application->midi->reset_midi_out(1, 1);
        }
        return;
    }
    // Volume dictation: the touch's height as a volume at the soloist's time there.
    if (volume_dictation_runs()) composer->add_dictee_volume(p.tsol, (short)(p.hpor * kMaxVolume / 100));
    if (p.hpor != hpor) {
        hpor = p.hpor;
        drive(this, param[parameter::HeightDrives], height_pitch_bend(p.hpor));
        maj_controls(controls, p.psol, portee_metronome, band_column(), &play.band);
        // The note touched takes the volume its height just sent, not the one before it.
        play.cur_volsol = soloist_volume_sent(controls);
    }
    publish_touch(play, p);
    play_touch_now();
}

void Brindlecot::touch_ends_score_playback()
{
    if (play.jeu_auto || !mpr || !mpr->get_cur_play_mes()) return;
    mpr->stop_playing();
}

void Brindlecot::play_touch_now()
{
    // The player's next period would come up to a period later.
    if (player_registered && application) application->timer.wake_in_us(0);
}

void Brindlecot::cancel_play()
{
    posx = kOffPage;
    posy = 0;
    cposx = (int32_t)(offsetx + posx * factx + 3.0);
    cposy = (int32_t)(offsety + posy * facty);
    play.touch = 1;
    localiser(cposx, cposy);
    play.touch = 0;
    effacer_indic(true);
    // A place the player published before the stop is not drawn again after it.
    indicator_seen = play.indic_seq.load(std::memory_order_acquire);
    if (application && application->midi) play.stop_acc = application->midi->time_unit.load();
}

void Brindlecot::verifier_pedale()
{
    if (!param[parameter::ButtonMode]) return;
    const bool shift = get_shift() != 0;
    if (shift && !play.pedale) {
        play.pedale = 1;
        if (composer) composer->modification_pedale();
    } else if (!shift && play.pedale) {
        if (!play.touch) play.relever = 1;
        play.pedale = 0;
        if (composer) composer->modification_pedale();
    }
}

// ---- Events ----

namespace {

// The mouse's touch: only with the left button and while the mouse stands in for the tablet.
bool mouse_plays(const Event* e)
{
    return (e->flags & EvfLeft) && param[parameter::MouseInsteadOfTablet];
}

constexpr short kJoystickButton1 = 24, kJoystickButton2 = 25;

}  // namespace

void Brindlecot::absolute_pen(const Event* e)
{
    posx = e->tabletx;
    posy = e->tablety;
    cposx = (int32_t)(offsetx + posx * factx + 3.0);
    cposy = (int32_t)(offsety + posy * facty);
    if (play.touch) localiser(cposx, cposy);
    short sx = (short)((short)(cposx * scalex) - ox), sy = (short)((short)(cposy * scaley) - oy);
    if (up && sx >= 0 && sx < up->get_width() && sy >= 0 && sy < up->get_height()) {
        up->local_to_global(&sx, &sy);
        move_mouse((short)(sx - get_mouse_x()), (short)(sy - get_mouse_y()));
    }
}

// The pointer's place on the page (page units).
void Brindlecot::pointer_on_page(int32_t* x, int32_t* y) const
{
    short px = get_mouse_x(), py = get_mouse_y();
    if (up) up->global_to_local(&px, &py);
    *x = page_x(px);
    *y = page_y(py);
}

void Brindlecot::relative_pen(const Event* e)
{
    if (!proxi) return;
    if (posx != kNoAnchor) {
        const PointerMove by = relative_pen_move(posx, posy, e->tabletx, e->tablety, SCREEN_WIDTH, SCREEN_HEIGHT);
        move_mouse((short)by.dx, (short)by.dy);
    }
    if (jump.size() > 1 && doc) {
        int32_t x = 0, y = 0;
        pointer_on_page(&x, &y);
        const LineLeave leave = leave_line(jump, doc->cur_pag, doc->tot_pag, x, y);
        if (leave.page_step) {
            doc->cur_pag = (short)(doc->cur_pag + leave.page_step);
            doc->sub_doc[sub_id].cur_pag = doc->cur_pag;
            pag_ok = 0;
            indic_edit = 0;
            if (up) up->dirty();
        }
        if (leave.move) move_mouse((short)(leave.by.dx * scalex), (short)(leave.by.dy * scaley));
    }
    if (play.touch) {
        pointer_on_page(&cposx, &cposy);
        localiser(cposx, cposy);
    }
    posx = e->tabletx;
    posy = e->tablety;
}

void Brindlecot::joystick_step(short target, short direction)
{
    constexpr short kStep = 10, kTranspositionStep = 1;
    switch (target) {
    case drives::SoloistVolume:
        step_panel_slider(panvol, volumes_item::Soloist, (short)(direction * kStep));
        maj_volume_soliste(&controls, panel_slider(panvol, volumes_item::Soloist, kSoloistSlider), false);
        break;
    case drives::AccompanimentLevel:
        step_panel_slider(panvol, volumes_item::Accompaniment, (short)(direction * kStep));
        maj_volume_accomp(&controls, panel_slider(panvol, volumes_item::Accompaniment, kAccompanimentSlider));
        break;
    case drives::Vibrato:
        step_panel_slider(paneffect, effects_item::Vibrato, (short)(direction * kStep));
        maj_vibrato(&controls, panel_slider(paneffect, effects_item::Vibrato, kEffectSlider));
        break;
    case drives::PitchBend: controls.next_pitchbend = (short)(controls.next_pitchbend + direction * kStep); break;
    case drives::Transposition:
        step_panel_slider(panvol, volumes_item::Transposition, (short)(direction * kTranspositionStep));
        if (panvol) transpo = panel_slider(panvol, volumes_item::Transposition, transpo);
        break;
    case drives::Portamento:
        step_panel_slider(paneffect, effects_item::Portamento, (short)(direction * kStep));
        maj_porta(&controls, panel_slider(paneffect, effects_item::Portamento, kEffectSlider));
        break;
    default: break;
    }
}

short Brindlecot::drop(const Event* e)
{
    if (!doc) return 0;
    std::vector<float> scales((size_t)std::max<short>(doc->tot_ins, 0) + 1, 1.0f);
    for (short i = 1; i <= doc->tot_ins; i++)
        if (doc->ins[i].staff_size > 0) scales[(size_t)i] = doc->ins[i].staff_size / 100.0f;
    const TouchScore page = touch_page();
    const TouchMeasure* m = measure_under_drop(page, scales, {scalex, scaley, ox, oy}, e->x, e->y);
    if (!m) return 0;
    if (e->type == EvDropQuery) return 1;
    if (e->drag_type == kDragStyle) {
        // The assistant's style with its variations chosen, or none (the empty cell) to clear it.
        if (!composer) return 0;
        const StylePreview::State preview = composer->preview().state();
        std::vector<short> variations;
        if (e->drag_data) variations = preview.cur_var;
        return drop_style(m->ma, composer->current_style(), variations, get_ctrl() != 0, preview.tempo_fixed);
    }
    if (e->drag_type == kDragChord && e->drag_data) return drop_chord(m->ma, static_cast<const char*>(e->drag_data));
    return 0;
}

short Brindlecot::dispatch(Event* e)
{
    // Under the assistant a press on a measure with the pointer is meant to play it: the
    // touch-play tool is taken, and the assistant follows at once, so that the measure pressed
    // stays its current one.
    if (e->type == EvPress && (e->flags & EvfLeft) && pal &&
        press_plays_under_assistant(compo_active != 0, palette_tool(), doc && doc->curseur) &&
        measure_column_at(this, e->x, e->y)) {
        pal->choisir_outil((short)tool::TouchPlay);
        assistant_follows_tool();
    }
    if (!touch_mode()) return 0;  // editing mode: the score editor has the events
    const bool button_mode = param[parameter::ButtonMode] != 0;
    switch (e->type) {
    case EvPress:
        // The program's own pop-up menu (the assistant's progressions); the measure touched
        // becomes the assistant's current one.
        if (e->flags & EvfRight) return editeur_hooks.view_menu(this, e);
        if (e->flags & EvfLeft) {
            const short column = measure_column_at(this, e->x, e->y);
            if (column) editeur_hooks.measure_pressed(this, column);
        }
        if (mouse_plays(e)) {
            touch_ends_score_playback();
            if (volume_dictation_runs()) composer->start_dictee_volume();
            play.touch = 1;
            localiser(page_x(e->x), page_y(e->y));
            if (button_mode) play.appuyer = 1;
        }
        return 1;
    case EvRelease:
        if (param[parameter::MouseInsteadOfTablet]) {
            play.touch = 0;
            if (button_mode && !play.pedale) play.relever = 1;
            play_touch_now();
            if ((e->flags & EvfLeft) && volume_dictation_runs()) composer->stop_dictee_volume();
        }
        return 1;
    case EvMove:
        if (param[parameter::MouseInsteadOfTablet]) {
            if (play.touch) localiser(page_x(e->x), page_y(e->y));
            if (!indnd && application) {
                if (play.touch)
                    application->set_cursor_staff();
                else
                    application->set_cursor_finger();
            }
        }
        return 1;
    case 21:  // pen pressure
        drive(this, param[parameter::PressureDrives], echelle_pression(e->pressure));
        return 1;
    case 18:  // pen tip up
        play.touch = 0;
        if (button_mode && !play.pedale) play.relever = 1;
        play_touch_now();
        return 1;
    case 13: proxi = 1; return 1;
    case 14:
        proxi = 0;
        if (param[parameter::RelativeTablet]) posx = -32000;
        return 1;
    case 15:  // pen tip down
        touch_ends_score_playback();
        play.touch = 1;
        if (button_mode) play.appuyer = 1;
        [[fallthrough]];
    case 12:  // pen move
        if (param[parameter::RelativeTablet])
            relative_pen(e);
        else
            absolute_pen(e);
        if (!indnd && application) {
            if (!tablet_ok())
                application->set_cursor_arrow();
            else if (!play.touch)
                application->set_cursor_finger();
            else
                application->set_cursor_staff();
        }
        if (up) up->dirty();
        return 1;
    case kJoystickButton1:
    case kJoystickButton2:
        joystick_step(param[parameter::JoystickDrives], e->type == kJoystickButton1 ? -1 : 1);
        return 1;
    case EvDropQuery:
    case EvDrop: return drop(e);
    default:
        if (e->type >= EvJoystickFirst && e->type <= EvJoystickLast) return 1;
        return 0;
    }
}

short bcot_proc(CPanel* panel, Event* event)
{
    Brindlecot* v = static_cast<Brindlecot*>(panel->data);
    if (!v) return score_proc(panel, event);
    if (event->type == EvPaint && panel->uid == kUserPanelKind && panel->item_id == 6) return 1;
    // The score panel's input in touch mode; everything else (the keys and the transport among
    // them) as the score editor takes it.
    const bool input = event->type != EvPaint && event->type != EvSize && event->type != EvClose &&
        event->type != EvControl && !(event->type >= EvScrollLineDown && event->type <= EvScrollEnd);
    const bool score_panel = panel->uid == kUserPanelKind && panel->item_id == kScorePanel;
    // Styles and chords are dropped onto measures in both modes.
    if (score_panel && (event->type == EvDropQuery || event->type == EvDrop) && v->drop(event)) return 1;
    const bool playing = touch_mode();
    // The pointer over the score takes the keys back in both modes (the touch takes the move).
    if (playing && score_panel && event->type == EvMove) keys_follow_pointer(v);
    if (input && playing && score_panel && v->dispatch(event)) return 1;
    const short taken = score_proc(panel, event);
    // The window's room changed (resized, or the assistant opened above it or closed): the page
    // is shown again as when the score opened, its bars chosen for the room it has now.
    if (event->type == EvSize && panel == v->win) v->window_resized();
    // An edit made in the view: the play data are rebuilt once the view plays again.
    if (input && !playing && score_panel && doc && doc->modif) {
        modification = 1;
        to_be_transfered = 1;
    }
    return taken;
}

void Brindlecot::transfer_edits()
{
    if (!to_be_transfered || !touch_mode()) return;
    to_be_transfered = 0;
    transfert();
}
