#include "app/ViewBrindlecot.h"
#include "app/ViewArrangement.h"

#include "app/OpenDocument.h"
#include "chords/CComposer.h"
#include "framework/CApplication.h"
#include "framework/CButton.h"
#include "framework/CList.h"
#include "framework/CMenu.h"
#include "framework/CScroll.h"
#include "framework/CUserPanel.h"
#include "framework/CWindow.h"
#include "framework/Startup.h"
#include "framework/TabletManager.h"
#include "layout/PageSetup.h"
#include "layout/StaffClearance.h"
#include "layout/UtilitairesPartition.h"
#include "midi/CMidi.h"
#include "midi/TrackTransfer.h"
#include "score/CMeasure.h"
#include "score/CNote.h"
#include "score/CSymbol.h"
#include "score/CTextBloc.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "score/Piste.h"
#include "score/ScoreItems.h"
#include "score/DocumentServices.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

std::atomic<bool> ok_interrupt{true};
short screen_tablet = 0;

namespace {

constexpr short kAccompanimentMenuItem = 304;
constexpr short kCompositionScrollRoom = 16;  // the vertical scroll bar's width
constexpr short kStripHeight = 38;
// Page units kept under a system's last staff when it is scrolled to: its lyrics and low notes.
constexpr short kRoomUnderSystem = 24;
// Pixels left above the top of a system scrolled to under the panel's top.
constexpr short kSystemScrollMargin = 4;
constexpr short kPlayAlongZoomEntry = 5;
constexpr short kWholeMeasureRest = 1;  // the rest value that fills a measure
constexpr unsigned char kMixerControl = 0xB0;  // a control change's status, channel 1
constexpr short kMixerPort = 1;  // the band's controllers go to port 1

std::string upper(std::string s)
{
    for (char& c : s) c = (char)std::toupper((unsigned char)c);
    return s;
}

short staves_of_master(Document* d)
{
    return nombre_portees(d);
}

short measures_of_master(Document* d)
{
    if (!d || d->tot_sys < 1 || !d->sys[1] || d->sys[1]->tot_por < 1) return 0;
    const Portee* first = d->por[d->sys[1]->por[1]];
    return first ? first->tot_mes : 0;
}

// The staves of every system of every page, in reading order, as the jump table reads them.
std::vector<SystemGeometry> page_geometry(Document* d)
{
    std::vector<SystemGeometry> systems;
    for (short p = 1; p <= d->tot_pag && d->pag; p++) {
        const Page* page = d->pag[p];
        if (!page) continue;
        for (short k = 1; k <= page->tot_sys; k++) {
            const short id = page->sys[k];
            if (id < 1 || id > d->max_sys || !d->sys[id]) continue;
            SystemGeometry g;
            g.page = p;
            g.first_on_page = k == 1;
            g.last_on_page = k == page->tot_sys;
            for (const StaffLineMeasures& line : system_staff_lines(d, id)) {
                const CMeasure* first = line.measures.front();
                const CMeasure* last = line.measures.back();
                LineGeometry l;
                l.pa = first->pa ? first->pa : line.staff;
                l.first_x = first->px;
                l.first_front = first->front;
                l.first_y = first->py;
                l.last_x = last->px;
                l.last_width = last->width;
                l.last_y = last->py;
                g.lines.push_back(l);
            }
            systems.push_back(std::move(g));
        }
    }
    return systems;
}

// The page tops of what the staves of the first system of page `p` draw: their music and what
// stands over them (symbols, ties, chord symbols, text blocks, those put off the page aside), as
// the drawing places it.
std::vector<int32_t> first_system_tops(const Document* d, short p)
{
    std::vector<int32_t> tops;
    if (!d->pag || p < 1 || p > d->tot_pag || !d->pag[p] || d->pag[p]->tot_sys < 1) return tops;
    CUserPanel measuring(nullptr);
    for (const StaffLineMeasures& line : system_staff_lines(d, d->pag[p]->sys[1])) {
        std::vector<CMeasure*> staff;
        // Read only: the lookups are not const.
        for (const CMeasure* shown : line.measures) staff.push_back(const_cast<CMeasure*>(shown));
        tops.push_back((int32_t)staff.front()->py + highest_drawn(staff, &measuring));
    }
    return tops;
}

// The page extent, top and bottom, of the system of page `p` that holds column `column` of the
// master system (the page's first system when none there holds it): from the top of what its
// staves draw to the foot of its last staff shown, with room under it for its lyrics. False
// when the page has no system with staves.
bool system_extent(Document* d, short p, short column, int32_t* top, int32_t* bottom)
{
    if (!d || !d->pag || p < 1 || p > d->tot_pag || !d->pag[p] || d->pag[p]->tot_sys < 1) return false;
    const CMeasure* wanted = mesure_maitre(d, column, 1);
    short chosen = d->pag[p]->sys[1];
    for (short k = 1; k <= d->pag[p]->tot_sys; k++) {
        const std::vector<StaffLineMeasures> lines = system_staff_lines(d, d->pag[p]->sys[k]);
        for (const StaffLineMeasures& line : lines)
            if (std::find(line.measures.begin(), line.measures.end(), wanted) != line.measures.end())
                chosen = d->pag[p]->sys[k];
    }
    const std::vector<StaffLineMeasures> lines = system_staff_lines(d, chosen);
    if (lines.empty()) return false;
    CUserPanel measuring(nullptr);
    int32_t high = INT32_MAX, low = INT32_MIN;
    for (const StaffLineMeasures& line : lines) {
        std::vector<CMeasure*> staff;
        // Read only: the lookups are not const.
        for (const CMeasure* shown : line.measures) staff.push_back(const_cast<CMeasure*>(shown));
        const int32_t y = staff.front()->py;
        high = std::min(high, y + std::min<int32_t>(0, highest_drawn(staff, &measuring)));
        low = std::max(low, y + kStaffHeight + kRoomUnderSystem);
    }
    *top = high;
    *bottom = low;
    return true;
}

// The notes and rests of a measure, as the x-to-tick table reads them.
StaffTouchItems touch_items(CMeasure* s)
{
    StaffTouchItems items;
    items.width = s->width;
    for (short i = 1; i <= s->total(); i++) {
        if (CNote* n = s->get_note_item(i))
            items.items.push_back({n->x, n->rec_start == 32000 ? (int32_t)n->start : (int32_t)n->rec_start});
        else if (CRest* r = s->get_rest_item(i))
            if (r->rythm != kWholeMeasureRest) items.items.push_back({r->x, (int32_t)r->start});
    }
    return items;
}

std::vector<short> symbol_tools(CMeasure* m)
{
    std::vector<short> tools;
    for (short i = 1; i <= m->total(); i++)
        if (CSymbol* s = m->get_symbol_item(i)) tools.push_back(s->tool_id);
    return tools;
}

}  // namespace

TabletRange tablet_range(const std::string& name)
{
    if (upper(name).find("WACOM") == std::string::npos) return TabletRange{900, 9160, 1340, 9250};
    return TabletRange{0, 10000, 0, 10000};
}

TabletMapping tablet_mapping(const TabletRange& r, short x1, short y1, short x2, short y2)
{
    TabletMapping m;
    if (r.low_x != r.high_x) {
        m.factx = (float)(x1 - x2) / (float)(r.low_x - r.high_x);
        m.offsetx = (int32_t)(x2 - r.high_x * m.factx);
    }
    if (r.low_y != r.high_y) {
        m.facty = (float)(y1 - y2) / (float)(r.low_y - r.high_y);
        m.offsety = (int32_t)(y2 - r.high_y * m.facty);
    }
    return m;
}

bool is_composition_name(const char* name)
{
    if (!name) return false;
    const std::string n = upper(name);
    for (const char* model : {"MISC\\COMPO-640X480.BCC", "MISC\\COMPO-800X600.BCC", "MISC\\COMPO-1024X768.BCC"}) {
        const std::string m = model;
        // The model's name, whatever the folders before it and the separator.
        if (n == m) return true;
        std::string slashed = m;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        if (n.size() >= slashed.size() && n.compare(n.size() - slashed.size(), slashed.size(), slashed) == 0)
            return true;
    }
    return n.find("MES COMPOSITIONS") != std::string::npos;
}

Brindlecot* play_along_view()
{
    return view && view->typ == kPlayAlongViewType ? static_cast<Brindlecot*>(view) : nullptr;
}

bool accompaniment_switchable()
{
    const Brindlecot* b = play_along_view();
    return b && b->accomp;
}

void switch_accompaniment()
{
    Brindlecot* b = play_along_view();
    if (!b || !b->accomp) return;
    b->play.accomp_actif = b->play.accomp_actif ? 0 : 1;
    if (application && application->menu)
        application->menu->set_check_state(kAccompanimentMenuItem, b->play.accomp_actif ? 1 : 0);
}

short composition_scroll_top(short margin_top, const std::vector<int32_t>& tops, float scale)
{
    int32_t top = margin_top;
    for (int32_t t : tops) top = std::min(top, t);
    return (short)std::max<int32_t>(top * scale - 4, -32000);
}

short scroll_top_for_labels(short oy, short margin_top, const std::vector<int32_t>& tops, float scale)
{
    if (oy > composition_scroll_top(margin_top, {}, scale)) return oy;
    return std::min(oy, composition_scroll_top(margin_top, tops, scale));
}

short scroll_top_for_system(short oy, int32_t top, int32_t bottom, float scale, short panel_height)
{
    const int32_t high = (int32_t)(top * scale) - kSystemScrollMargin;
    const int32_t low = (int32_t)(bottom * scale) + kSystemScrollMargin;
    if (high >= oy && low <= oy + panel_height) return oy;
    return (short)std::clamp<int32_t>(high, -32000, 32000);
}

void Brindlecot::keep_top_labels_in_sight()
{
    if (!composition_document || !set_cur_doc(id, sub_id) || !doc || doc->cur_pag < 1) return;
    const short top =
        scroll_top_for_labels(oy, doc->sub_doc[sub_id].me_s, first_system_tops(doc, doc->cur_pag), scaley);
    if (top == oy) return;
    oy = poy = top;
    if (ver) ver->set_value(oy);
}

std::vector<StaffLineMeasures> system_staff_lines(const Document* d, short id)
{
    std::vector<StaffLineMeasures> lines;
    if (!d || !d->sys || !d->por || !d->mes || id < 1 || id > d->max_sys || !d->sys[id]) return lines;
    const Systeme* sys = d->sys[id];
    for (short j = 1; j <= sys->tot_por; j++) {
        const short staff_id = sys->por[j];
        if (staff_id < 1 || staff_id > d->max_por || !d->por[staff_id]) continue;
        const Portee* staff = d->por[staff_id];
        StaffLineMeasures line;
        line.staff = j;
        for (short t = 1; t <= staff->tot_mes; t++) {
            const short m = staff->mes[t];
            if (m >= 1 && m <= d->max_mes && d->mes[m]) line.measures.push_back(d->mes[m]);
        }
        if (!line.measures.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

short last_staff_on_pages(const Document* d)
{
    if (!d || !d->sys || !d->pag || d->tot_sys < 1 || !d->sys[1]) return 0;
    // Each measure of the master system by its staff there.
    std::unordered_map<const CMeasure*, short> staff_of;
    const Systeme* master = d->sys[1];
    for (short p = 1; p <= master->tot_por; p++) {
        const short id = master->por[p];
        const Portee* staff = id >= 1 && id <= d->max_por ? d->por[id] : nullptr;
        for (short c = 1; staff && c <= staff->tot_mes; c++) {
            const short m = staff->mes[c];
            if (m >= 1 && m <= d->max_mes && d->mes[m]) staff_of.emplace(d->mes[m], p);
        }
    }
    short last = 0;
    for (short p = 1; p <= d->tot_pag; p++) {
        const Page* page = d->pag[p];
        for (short k = 1; page && k <= page->tot_sys; k++)
            for (const StaffLineMeasures& line : system_staff_lines(d, page->sys[k])) {
                const auto found = staff_of.find(line.measures.front());
                if (found != staff_of.end()) last = std::max(last, found->second);
            }
    }
    return last;
}

short arrange_play_along(short first, short last, short changed)
{
    Brindlecot* v = play_along_view();
    if (!v || !doc) return 0;
    // The assistant writes chords only (a progression): the band keeps its mix.
    const std::vector<std::string> styles = document_styles(doc);
    return v->arrange(first, last, changed, &styles);
}

short drop_chord_on_play_along(short measure, const char* name)
{
    Brindlecot* v = play_along_view();
    return v ? v->drop_chord(measure, name) : 0;
}

void follow_chord_symbols_on_play_along(short column)
{
    if (Brindlecot* v = play_along_view()) v->follow_chord_symbols(column);
}

void follow_transposed_music_on_play_along(short first, short last)
{
    if (Brindlecot* v = play_along_view()) v->follow_transposed_music(first, last);
}

void chord_block_erased_on_play_along(short column)
{
    if (Brindlecot* v = play_along_view()) v->chord_block_erased(column);
}

short drop_style_on_play_along(short measure, CStyleFile* style, const std::vector<short>& variations)
{
    Brindlecot* v = play_along_view();
    const bool keep_tempo = composer && composer->preview().state().tempo_fixed;
    return v ? v->drop_style(measure, style, variations, false, keep_tempo) : 0;
}

void refresh_play_along_view()
{
    Brindlecot* v = play_along_view();
    if (!v) return;
    v->indic_edit = 0;
    v->indic_wait_next_redraw = 1;
    if (v->up) v->up->dirty();
}

void set_play_along_loop(short measures)
{
    if (Brindlecot* v = play_along_view()) v->play.bouclage = measures;
}

void play_along_mixer_moved(short staff, short controller, short value, short first, short last)
{
    Brindlecot* v = play_along_view();
    if (!v || !doc || !doc->ins || staff < 1 || staff > doc->tot_ins || !application || !application->midi) return;
    const short channel = (short)std::clamp<short>((short)(doc->ins[staff].canal - 1), 0, BandVolumes::kChannels - 1);
    const MixerChange change{v->play.macc, first, last, controller, value, v->play.cur_volacc};
    unsigned char heard = 0;
    if (!mixer_value_heard(change, &heard)) return;
    // The band's own volume from now on, as the player keeps the ones it replays.
    if (controller == kMixerVolume) v->play.band.raw[channel] = value;
    char bytes[3] = {(char)(kMixerControl + channel), (char)controller, (char)heard};
    application->midi->midi_out(3, bytes, kMixerPort);
}

void change_tracks_paused(const std::function<void()>& change)
{
    PlayerPause pause;
    change();
}

bool Brindlecot::own_play_range(short* first, short* last) const
{
    if (!play.jeu_auto) return false;
    *first = fir_mes;
    *last = std::max(las_mes, fir_mes);
    return true;
}

short Brindlecot::create()
{
    if (!Editeur::create(1)) return 0;
    typ = kPlayAlongViewType;
    if (win && !win->is_zoomed()) win->zoom();
    play.jeu_bcot_actif = 0;
    play.jeu_auto = 0;
    // No editing strip: one voice at a time, the page view, the zoom fitted.
    for (CPanel* c : {(CPanel*)voice_pop, (CPanel*)justi_check, (CPanel*)lin_pag_pop})
        if (c) c->hide();
    voice = 1;
    composition_document = doc && doc->path && is_composition_name(doc->path->get());
    for (CPanel* c : {(CPanel*)upm, (CPanel*)uprep, (CPanel*)hor, (CPanel*)page_scroll})
        if (c) c->hide();
    // The window's own events too: a change of its size fits the page to it again.
    if (win) win->event_handler = bcot_proc;
    // F1 in a dialog over the view explains the play-along view, not the score editor.
    if (win) win->help_reference = kPlayAlongHelpReference;
    if (up) {
        up->event_handler = bcot_proc;
        up->set_left_side(0, SidePixels, nullptr);
        up->set_top_side(0, SidePixels, nullptr);
    }
    show_bars(PlayAlongBars{composition_document, false});
    if (uptools) {
        uptools->set_bottom_side(kStripHeight, SidePixels, nullptr);
        uptools->set_right_side(100, SidePercent, nullptr);
        uptools->hide();
    }
    TouchPlayer::reset_touch(play);
    play.psol = 1;
    play.tracc = 0;
    play.nextsyscur = 0;
    play.last_trsol = 0;
    play.next_saut_page = 0;
    posy = proxi = 0;
    play.touch = 0;
    offsetx = offsety = 0;
    factx = facty = 0.1f;
    indic_wait_next_redraw = 0;
    accomp = 0;
    play.accomp_actif = 0;
    fir_mes = las_mes = 1;
    play.appuyer = 0;
    play.relever = 0;
    play.pedale = 0;
    play.soliste_actif = 1;
    jump.clear();
    auto_zoom_position();
    return 1;
}

void Brindlecot::destroy(short keep)
{
    stop_player();
    jump.clear();
    jump.shrink_to_fit();
    Editeur::destroy(keep);  // deletes the view
}

bool play_along_zoom_needed(short zoom, short play_along, bool composition)
{
    return composition || zoom != play_along;
}

bool play_along_vertical_bar(bool composition, short page_height, float scale, short panel_height)
{
    if (composition) return true;
    return panel_height > 0 && (float)page_height * scale > (float)panel_height;
}

bool play_along_horizontal_bar(short page_width, float scale, short panel_width)
{
    return panel_width > 0 && (float)page_width * scale > (float)panel_width;
}

PlayAlongBars play_along_bars(bool composition, short page_width, short page_height, float scale_x, float scale_y,
                              short panel_width, short panel_height)
{
    PlayAlongBars bars;
    bars.vertical = play_along_vertical_bar(composition, page_height, scale_y, panel_height);
    const short room = kCompositionScrollRoom;
    bars.horizontal = play_along_horizontal_bar(page_width, scale_x, (short)(panel_width - (bars.vertical ? room : 0)));
    // The horizontal bar's room may leave the page taller than what remains of the panel.
    if (bars.horizontal && !bars.vertical)
        bars.vertical = play_along_vertical_bar(composition, page_height, scale_y, (short)(panel_height - room));
    return bars;
}

void Brindlecot::show_bars(PlayAlongBars bars)
{
    if (ver) bars.vertical ? ver->show() : ver->hide();
    if (hor) {
        // Along the whole foot of the window: the page number and its bar have no place here.
        hor->set_left_side(0, SidePixels, nullptr);
        if (bars.vertical)
            hor->set_right_side(-kCompositionScrollRoom, SidePixels, nullptr);
        else
            hor->set_right_side(100, SidePercent, nullptr);
        hor->update_size();
        bars.horizontal ? hor->show() : hor->hide();
    }
    if (!up) return;
    if (bars.vertical)
        up->set_right_side(-kCompositionScrollRoom, SidePixels, nullptr);
    else
        up->set_right_side(100, SidePercent, nullptr);
    if (bars.horizontal)
        up->set_bottom_side(-kCompositionScrollRoom, SidePixels, nullptr);
    else
        up->set_bottom_side(100, SidePercent, nullptr);
    up->update_size();
}

void Brindlecot::auto_zoom_position()
{
    if (!set_cur_doc(id, sub_id) || !doc) return;
    Document* d = doc;
    const short modified = d->modif;
    // The play-along shows pages: a score laid out in a line is laid out in pages first.
    if (d->cur_pag == 0) {
        if ((d->tot_pag < 1 || !d->mise_en_page_ok) && up) dialogue_mise_en_page(1, scalex, scaley, up, 0);
        if (d->tot_pag >= 1) {
            d->cur_pag = 1;
            d->sub_doc[sub_id].cur_pag = 1;
            dirty_page_lin();
            adjust_scroll();
        }
    }
    if (d->cur_pag == 0) return;
    const Sub_document& s = d->sub_doc[sub_id];
    // The pages show at the zoom of entry 5 (100 %), the view having no zoom of its own: a score
    // the editor saved closer or further would run past the window or shrink, with nothing to
    // bring it back.
    if (play_along_zoom_needed(s.zoom_score, zoom_table[kPlayAlongZoomEntry], composition_document)) {
        const short left = ox, top = oy;
        if (zoom_pop) zoom_pop->set_cur(kPlayAlongZoomEntry);
        appliquer_zoom(zoom_table[kPlayAlongZoomEntry]);
        d->modif = modified;  // fitting the page to the screen is no change of the score
        ox = left, oy = top;  // from the same corner of the page, not about the window's middle
    }
    start_ox = ox, start_oy = oy;
    place_page();
}

bool play_along_refit(PlayAlongRoom fitted, PlayAlongRoom now)
{
    if (now.width <= 0 || now.height <= 0) return false;
    return now.width != fitted.width || now.height != fitted.height;
}

void Brindlecot::window_resized()
{
    if (!win) return;
    if (!play_along_refit(fitted_room, PlayAlongRoom{win->get_width(), win->get_height()})) return;
    if (!set_cur_doc(id, sub_id) || !doc || doc->cur_pag == 0) return;
    place_page();
}

void Brindlecot::place_page()
{
    Document* d = doc;
    const Sub_document& s = d->sub_doc[sub_id];
    if (win) fitted_room = PlayAlongRoom{win->get_width(), win->get_height()};
    if (composition_document) {
        // A composition's pages are made for the screen at that zoom: its outer margins are
        // scrolled away. A score of the libraries shows its whole page as the editor does.
        ox = (short)(s.me_g * scalex - 4);
        oy = composition_scroll_top(s.me_s, first_system_tops(d, d->cur_pag), scaley);
    } else {
        ox = start_ox, oy = start_oy;
    }
    if (page_scroll) {
        // Hidden, the page bar still turns the pages for Ctrl+Left and Ctrl+Right: it spans the
        // pages the paper makes now, after a page setup that made more or fewer of them.
        page_scroll->set_min_max(1, d->tot_pag);
        page_scroll->set_value(d->cur_pag);
        page_scroll->hide();
    }
    // A page taller or wider than the window keeps its lower systems and its right-hand
    // measures within reach of the scroll bars: the bars are chosen on the whole window.
    show_bars(PlayAlongBars{});
    const short whole_w = up ? up->get_width() : 0, whole_h = up ? up->get_height() : 0;
    show_bars(play_along_bars(composition_document, s.mx, s.my, scalex, scaley, whole_w, whole_h));
    const short w = up ? up->get_width() : 0, h = up ? up->get_height() : 0;
    // Under the composition assistant the view keeps the system of the measure it works on in
    // sight, not the page's title alone.
    int32_t system_top = 0, system_bottom = 0;
    if (compo_active && composer && h > 0) {
        const short column = composer->current_measure() > 0 ? composer->current_measure() : 1;
        if (system_extent(d, d->cur_pag, column, &system_top, &system_bottom))
            oy = scroll_top_for_system(oy, system_top, system_bottom, scaley, h);
    }
    // The origin stays where the scroll bars can put it, as every later fitting of the bars to
    // the window keeps it: a page narrower than half the window shows from its left edge, the
    // margin it cannot scroll away included, whether the score was just made or opened again.
    if (hor) {
        hor->enable();
        hor->set_min_max(-10, (short)(s.mx * scalex + 10 - w / 2));
        hor->set_value(ox);
        ox = hor->get_value();
    }
    if (ver) {
        ver->enable();
        ver->set_min_max(-5, (short)std::max<int32_t>(-5, (int32_t)(s.my * scaley + 10 - h / 2)));
        ver->set_value(oy);
        oy = ver->get_value();
    }
    pox = ox, poy = oy;
    // The tablet covers the page's printed area.
    const Sub_document& first = d->sub_doc[1];
    const short x1 = (short)(first.mi_g + first.me_g), y1 = (short)(first.mi_s + first.me_s);
    const short x2 = (short)(first.mx - first.me_d - first.mi_d), y2 = (short)(first.my - first.me_i - first.mi_i);
    char name[64] = "";
    get_tablet_name(name, sizeof name);
    TabletRange range = tablet_range(name);
    if (upper(name) == "SCREEN WACOM" && up && SCREEN_WIDTH > 0 && SCREEN_HEIGHT > 0) {
        screen_tablet = 1;
        short ax = (short)(x1 - ox + 10), ay = (short)(y1 - oy + 8);
        short bx = (short)(x2 - ox + 6), by = (short)(y2 - oy + 2);
        up->local_to_global(&ax, &ay);
        up->local_to_global(&bx, &by);
        range = TabletRange{(int32_t)ax * 10000 / SCREEN_WIDTH, (int32_t)bx * 10000 / SCREEN_WIDTH,
                            (int32_t)ay * 10000 / SCREEN_HEIGHT, (int32_t)by * 10000 / SCREEN_HEIGHT};
    }
    const TabletMapping m = tablet_mapping(range, x1, y1, x2, y2);
    offsetx = m.offsetx;
    offsety = m.offsety;
    factx = m.factx;
    facty = m.facty;
    if (up) up->dirty();
}

void Brindlecot::tracks_follow_edits()
{
    if (!to_be_transfered || !set_cur_doc(id, sub_id) || !doc) return;
    const short n = std::min<short>(staves_of_master(doc), std::min(doc->tot_ins, doc->tot_piste));
    const short N = measures_of_master(doc);
    PlayerPause pause;
    for (short s = 1; s <= n; s++)
        if (played_from_notation(s) && track_begins_a_note(doc->piste[s])) track_from_notation(s, N);
}

void Brindlecot::transfert()
{
    if (!set_cur_doc(id, sub_id) || !doc) return;
    Document* d = doc;
    const short n = std::min<short>(staves_of_master(d), std::min(d->tot_ins, d->tot_piste));
    const short N = measures_of_master(d);
    if (n < 1 || N < 1) return;
    PlayerPause pause;
    selectionner(1, N, 1, n);
    portee_metronome = 0;
    if (application && application->midi) {
        application->midi->tempo = d->tempo;
        application->midi->follow_percussion(d);
    }
    for (short s = 1; s <= n; s++) d->ins[s].play = 1;

    for (short s = 1; s <= n; s++) {
        const Ins& ins = d->ins[s];
        Piste* t = d->piste[s];
        if (!t) continue;
        if (ins.in_roll & 1) {
            // The soloist's track is rebuilt from its notation (the player is paused).
            track_from_notation(s, N);
            t = d->piste[s];
        } else if (ins.canal == 10) {
            if (metronome_track(t->event, t->tot)) portee_metronome = s;
        } else {
            maj_rel_piste_mesures(s);
        }
        std::memset(t->tab, 0, sizeof t->tab);
        std::memset(t->mesi, 0, sizeof t->mesi);
        std::memset(t->noti, 0, sizeof t->noti);
        t->next = 0;
        t->arp_cur = 0;
        if (ins.accol_type == 1 && ins.accol_tot == 1) {
            t->last_tsol = 0;
            std::vector<short> starts, stops;
            chord_groups(t->event, t->tot, &starts, &stops);
            t->arp_start.clear();
            t->arp_stop.clear();
            for (short i : starts) t->arp_start.add(i);
            for (short i : stops) t->arp_stop.add(i);
        }
        for (short m = 1; m <= N; m++)
            if (CMeasure* measure = mesure_maitre(d, m, s)) {
                measure->pa = s;
                measure->ma = m;
            }
    }
    maj_duree_mesures();
    selectionner(0, 0, 0, 0);
    accomp = 1;
    play.accomp_actif = 1;

    jump = jump_table(page_geometry(d));
    touch_columns.assign((size_t)N + 1, TouchColumn{});

    short mode = kModeDefault;
    int32_t column_start = 0;
    for (short m = 1; m <= N; m++) {
        CMeasure* M = mesure_maitre(d, m, 1);
        if (!M) continue;
        mode = column_mode(mode, symbol_tools(M));
        M->bcot_mode = mode;
        if (mode == kModeAccompanimentOff) {
            accomp = 0;
            play.accomp_actif = 0;
        }
        std::vector<StaffTouchItems> staves;
        std::vector<CMeasure*> measures;
        for (short s = 1; s <= n; s++)
            if (CMeasure* S = mesure_maitre(d, m, s)) {
                staves.push_back(touch_items(S));
                measures.push_back(S);
            }
        const ColumnTouch c = column_touch(M->front, M->width, M->length, staves);
        for (size_t i = 0; i < measures.size(); i++) {
            measures[i]->start_time = column_start;
            measures[i]->jump_next = c.jump_next[i];
        }
        M->tabtu.clear();
        for (size_t x = 1; x < c.tabtu.size(); x++) M->tabtu.set((intptr_t)c.tabtu[x], (short)x);
        TouchColumn& tc = touch_columns[(size_t)m];
        tc.start_time = column_start;
        tc.length = M->length;
        tc.bcot_mode = mode;
        tc.tabtu.assign(c.tabtu.begin(), c.tabtu.end());
        column_start += M->length;
    }
    to_be_transfered = 0;
    if (application && application->menu)
        application->menu->set_check_state(kAccompanimentMenuItem, play.accomp_actif ? 1 : 0);
}

void recalculer_la_partition()
{
    if (Brindlecot* v = play_along_view()) v->arrange(1, 10000, 10000);
}
