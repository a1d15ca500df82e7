// The assistant's styles: the style popup's list, the style panel with its variations, and the
// preview that plays the chosen variation in a loop. Members of `CComposer` (chords/CComposer.h).
#include "chords/CComposer.h"

#include <algorithm>

#include "chords/ComposerParts.h"
#include "framework/CButton.h"
#include "framework/CList.h"
#include "framework/CScroll.h"
#include "framework/CString.h"
#include "framework/CUserPanel.h"
#include "framework/DefaultHandlers.h"
#include "framework/MessageBoxes.h"
#include "framework/ProgramFiles.h"
#include "midi/CStyleFile.h"

using namespace composer_parts;

// The order of `files` is kept. Excluded names are compared without regard to case, but the canvas
// test is case-sensitive: "Canevas swing" is listed for a canvas and "canevas swing" is not.
std::vector<std::string> listed_style_names(const std::vector<std::string>& files, bool canvas)
{
    std::vector<std::string> names;
    for (const std::string& f : files) {
        bool unlisted = false;
        for (const char* u : kUnlistedStyles) unlisted |= equal_ignoring_case(f.c_str(), u);
        if (unlisted) continue;
        if (canvas && f.find("Canevas") == std::string::npos) continue;
        names.push_back(f);
    }
    return names;
}

// ---- Styles ----

void CComposer::load_styles()
{
    // Looked up first, because the popup is filled below and `choose_style` then selects the style
    // in it.
    popstyle = popup(kStylePopup);
    const std::string folder = format_file_name("MISC", "Styles");
    CArrayString files;
    list_files_with_extension(folder.c_str(), ".mid", true, &files);
    std::vector<std::string> found;
    for (short i = 1; i <= files.total(); i++) found.push_back(files.get(i)->get());
    const std::vector<std::string> names = listed_style_names(found, canvas);
    if (popstyle) popstyle->clear();
    for (const std::string& n : names) {
        if (popstyle) popstyle->add(n.c_str());
        CStyleFile* s = new CStyleFile;
        s->load_from_file(n.c_str());
        // A style that gives no name of its own takes its file's, so that `FindStyle` can still
        // reach it.
        if (!s->name.length()) s->name.set(n.c_str());
        TabStyles.push_back(s);
    }
    const char* wanted = canvas ? kCanvasDefaultStyle : kFreeDefaultStyle;
    CStyleFile* found_style = FindStyle(wanted);
    if (!found_style) {
        // The assistant works without a style: grid, scale and audition stay.
        missing_style_name = wanted;
        MessageBoxRequest r;
        r.text = std::string("Le style d'accompagnement \"") + wanted +
            "\" est introuvable : l'assistant travaille sans style.";
        tell_user(r);
    }
    // Called with null as well when the wanted style is missing, which leaves the preview without
    // a player.
    choose_style(found_style);
}

// Returns the first style of that name, ignoring case, and null for a null or unknown name. The
// pointer is the entry of `TabStyles` itself, so callers must not delete it.
CStyleFile* CComposer::FindStyle(const char* name)
{
    for (CStyleFile* s : TabStyles)
        if (name && equal_ignoring_case(s->name.get(), name)) return s;
    return nullptr;
}

// The new player is put in place before the preview is given the current chord again. A null style
// is allowed: the player is dropped and the popup keeps its selection.
void CComposer::choose_style(CStyleFile* s)
{
    style = s;
    style_preview.set_player(s ? std::make_unique<CStylePreviewPlayer>(s) : nullptr);
    style_preview.reset_chords(cur_chord, harmony.cell_name(cur_chord));
    if (popstyle && s)
        for (short i = 1; i <= popstyle->total(); i++) {
            CString text;
            popstyle->get_item(i, &text);
            if (equal_ignoring_case(text.get(), s->name.get())) popstyle->set_cur(i);
        }
}

// To be called after `choose_style`, since the range comes from the current style's number of
// variations. The value returns to 0 because the old position may lie beyond the new style's last
// row.
void CComposer::set_style_scroll()
{
    if (!scrollstyle) return;
    const ScrollRange r = style_scroll_range(style ? style->total_variations() : 0);
    scrollstyle->set_min_max(0, r.max);
    if (r.enabled)
        scrollstyle->enable();
    else
        scrollstyle->disable();
    scrollstyle->set_steps(1, 10);
    scrollstyle->set_value(0);
}

short CComposer::style_scroll_value() const
{
    return scrollstyle ? scrollstyle->get_value() : 0;
}

// The accompaniment volume is doubled: a setting of 50 gives 100 percent.
short CComposer::volume_percent() const
{
    return (short)(2 * composer_hooks.accomp_volume());
}

// The clock that times the previews, the theme and the recording. Without an application or its
// MIDI part it reads 0.
int32_t CComposer::now() const
{
    return application && application->midi ? application->midi->time_unit.load() : 0;
}

// A tempo of 0 or less leaves the one shown unchanged, so a click that brings no tempo can be
// passed here as it is.
void CComposer::apply_tempo(short tempo)
{
    if (tempo > 0) composer_hooks.show_tempo(tempo);
}

void CComposer::draw_style()
{
    if (!upstyle) return;
    CUserPanel* p = upstyle;
    p->set_color(kWhite);
    p->fill_rect(0, 0, p->get_width(), p->get_height(), 0);
    p->set_color(kBlack);
    p->draw_rect(0, 0, p->get_width(), p->get_height(), 0);
    p->set_font("Arial", 10, 0);
    // One copy of the state serves the whole painting, so the popup and all cells agree with each
    // other.
    const StylePreview::State st = style_preview.state();
    // Painting also sets the popup: no other style can be picked while a variation plays. A change
    // in what plays must therefore mark the panel dirty, or the popup keeps its former state.
    if (popstyle) {
        if (st.cur_var.empty())
            popstyle->enable();
        else
            popstyle->disable();
    }
    if (!style) return;
    auto has = [](const std::vector<short>& v, short n) { return std::find(v.begin(), v.end(), n) != v.end(); };
    short x = 0, y = 0;
    // Cell 0 is "Rien" and the variations count from 1, hence the inclusive end. The scroll value
    // counts rows, so a value of 2 skips two rows of `kStyleColumns` cells.
    for (short n = (short)(kStyleColumns * style_scroll_value()); n <= style->total_variations(); n++) {
        // "Rien" counts as playing, or as chosen, when the matching list is empty. A cell that is
        // both is painted blue, as playing wins over chosen.
        const bool playing = has(st.cur_var, n) || (n == 0 && st.cur_var.empty());
        const bool chosen = has(st.next_var, n) || (n == 0 && st.next_var.empty());
        const char* label = n ? style->get_variation(n)->name.get() : "Rien";
        if (playing || chosen) {
            p->set_color(playing ? kBlue : kRed);
            p->fill_rect(x, y, (short)(x + wste + 1), (short)(y + hste + 1), 0);
        }
        p->set_color(kBlack);
        p->draw_rect(x, y, (short)(x + wste + 1), (short)(y + hste + 1), 0);
        p->set_color(playing || chosen ? kWhite : kBlue);
        p->go_to((short)(x + 4), (short)(y + 11));
        p->draw_string(label, 0);
        x = (short)(x + wste);
        // A cell is begun only where more than half its width remains. With cells of 100 in a
        // panel of 290 the limit is 240: the third cell, at 200, is drawn though its right edge is
        // cut off, and the next starts a new row.
        if (x >= p->get_width() - wste / 2) {
            x = 0;
            y = (short)(y + hste);
        }
    }
}

// Repeats the walk of `draw_style`, starting cell and row breaks included, so the two must be
// changed together or clicks land on the wrong cell. The strict comparisons leave out the borders:
// a point on one, or outside the cells, gives -1.
short CComposer::style_cell_at(short px, short py) const
{
    if (!style || !upstyle) return -1;
    short x = 0, y = 0;
    for (short n = (short)(kStyleColumns * style_scroll_value()); n <= style->total_variations(); n++) {
        if (px > x && px < x + wste - 1 && py > y && py < y + hste) return n;
        x = (short)(x + wste);
        if (x >= upstyle->get_width() - wste / 2) {
            x = 0;
            y = (short)(y + hste);
        }
    }
    return -1;
}

short CComposer::dispatch_style(Event* e)
{
    composer_hooks.focus_view();
    if (e->type == EvDragStart) {
        // A cell carried onto a measure of the score writes the style there: "Rien" clears it,
        // any other cell writes the variations chosen.
        const short n = style_cell_at(e->x, e->y);
        if (n < 0) return 1;
        composer_hooks.drag_out(n ? this : nullptr, kStyleDragKind);
        data_to_window();
        if (CUserPanel* r = accomp ? accomp->up(kMixerRuler) : nullptr) r->dirty();
        return 1;
    }
    // Only a left press chooses a cell; other events get the panel's default handling.
    if (e->type != EvPress || !(e->flags & EvfLeft)) return default_event_handler(upstyle, e);
    const short n = style_cell_at(e->x, e->y);
    if (n < 0) return 1;
    EcouterAccord("", 0);
    // The box is cleared by code along with the audition, so it doesn't stay checked once the
    // style preview takes over.
    if (CCheck* c = check(kAuditionCheck)) c->set_value(0);
    const StyleClickResult r = style_preview.click(n, (e->flags & EvfCtrl) != 0, now(), volume_percent());
    apply_tempo(r.tempo);
    if (r.redraw && upstyle) upstyle->dirty();
    return 1;
}

// `text` must not be null. The names are gathered in the order of the variations, so position 0 in
// the list stands for variation 1. Without a style the result is empty.
std::vector<short> CComposer::variations_of(CString* text) const
{
    if (!style) return {};
    std::vector<std::string> names;
    for (short v = 1; v <= style->total_variations(); v++) names.push_back(style->get_variation(v)->name.get());
    return variations_named(text->get(), style->name.get(), names);
}

// Without a style the variations are left alone and the panel is merely repainted.
short CComposer::activer_variations(CString* text)
{
    if (style) style_preview.take_variations(variations_of(text), now(), volume_percent());
    if (upstyle) upstyle->dirty();
    return 1;
}

void CComposer::jeu()
{
    style_preview.step(now());
}
