// The assistant's chord grid: the grid popup's chords, drawn in their cells, chosen and
// heard. Members of `CComposer` (chords/CComposer.h).
#include "chords/CComposer.h"

#include <algorithm>
#include <cstring>

#include "chords/ComposerParts.h"
#include "framework/CButton.h"
#include "framework/CList.h"
#include "framework/CScroll.h"
#include "framework/CString.h"
#include "framework/CUserPanel.h"
#include "framework/DefaultHandlers.h"
#include "framework/EventDispatch.h"
#include "framework/MessageBoxes.h"
#include "framework/ProgramFiles.h"

using namespace composer_parts;

// ---- Chord grid ----

short CComposer::load_harmony(const char* name)
{
    const std::string path = format_file_name("MISC", "Harmony", (std::string(name) + ".dat").c_str());
    HarmonyGrid g;
    // The file is read into a local grid, so a failed read tells the user, returns 0 and leaves
    // the present harmony, its chords and the preview as they were.
    const HarmonyRead r = read_harmony_file(path, name, &g);
    if (r != HarmonyRead::ok) {
        MessageBoxRequest box;
        box.text = harmony_error_text(r, name);
        tell_user(box);
        return 0;
    }
    harmony = std::move(g);
    // The preview gets the same starting cell as the window. The two must start in step, because
    // `dispatch_chords` and `activer_accord` later copy the preview's state back over these
    // fields.
    cur_chord = next_chord = framed_chord = harmony.first_chord;
    style_preview.reset_chords(cur_chord, harmony.cell_name(cur_chord));
    return 1;
}

short CComposer::chord_scroll_value() const
{
    // A missing or disabled bar counts as 0, so the grid is then drawn, and clicks are resolved,
    // from the same unscrolled start.
    return scrollchords && scrollchords->enabled() ? scrollchords->get_value() : 0;
}

void CComposer::set_chord_scroll(bool follow_current)
{
    if (!scrollchords) return;
    const short width = grid_row_width(harmony.nwch);
    const ScrollRange r = chord_scroll_range(harmony.cells(), width);
    scrollchords->set_min_max(0, r.max);
    scrollchords->set_steps(1, 10);
    // When no scrolling is needed the value also goes back to 0, so that no old offset stays in
    // the bar.
    if (!r.enabled) {
        scrollchords->disable();
        scrollchords->set_value(0);
        return;
    }
    scrollchords->enable();
    scrollchords->set_value(follow_current ? chord_scroll_value_for(cur_chord, width) : 0);
}

bool CComposer::minor_grid() const
{
    // The mode is read from the text of the popup's selected entry, so renaming the entries
    // changes the result. The search for "Mineur" is case-sensitive.
    CString text;
    if (popharmo && popharmo->get_cur()) popharmo->get_item(popharmo->get_cur(), &text);
    return std::strstr(text.get(), "Mineur") != nullptr;
}

void CComposer::take_chord(short cell)
{
    // Works on a copy of the name because `set_chord_name` is handed a pointer to writable
    // characters. Cell 0 or a cell without a name leaves `chord` unchanged.
    std::string name = harmony.cell_name(cell);
    if (cell && !name.empty()) chord.set_chord_name(&name[0]);
}

void CComposer::draw_chords()
{
    if (!upchords) return;
    CUserPanel* p = upchords;
    p->set_color(kWhite);
    p->fill_rect(0, 0, p->get_width(), p->get_height(), 0);
    p->set_color(kBlack);
    p->draw_rect(0, 0, p->get_width(), p->get_height(), 0);
    p->set_font("Arial", 9, 0);
    // An empty grid shows just the white framed panel. Leaving here also keeps the column's modulo
    // by `nwch` below from dividing by zero.
    if (!harmony.nwch || !harmony.nhch) return;
    const std::string cur_name = harmony.cell_name(cur_chord), next_name = harmony.cell_name(next_chord);
    // One mark other than kNoMark is enough to put the whole grid in proposal mode, where the
    // colours of the current and next chords are not used.
    const bool proposals =
        std::any_of(harmony.marks.begin(), harmony.marks.end(), [](short m) { return m != kNoMark; });
    const short first = first_shown_cell(chord_scroll_value(), grid_row_width(harmony.nwch));
    const bool margins = !(harmony.nwch == 1 && harmony.nhch == 1);
    const bool minor = minor_grid();
    for (short c = first; c <= harmony.cells(); c++) {
        const CellBox b = chord_cell_box(c, first, harmony.nwch, wche, hche);
        // Cells run row by row, so the first one below the panel ends the drawing.
        if (b.y > p->get_height()) break;
        const std::string& name = harmony.cell_name(c);
        int32_t fill = -1, text = kBlue;
        if (proposals) {
            // Cells are numbered from 1 and marks from 0.
            const short m = harmony.marks[c - 1];
            if (m >= 0) {
                // The mark sets how strong the blue is, by adding equal green and red to it. A
                // mark of 100 gives k = 0 and pure blue, 50 gives k = 127 and 0xFF7F7F, and 0
                // gives k = 255 and white.
                const int32_t k = (100 - m) * 255 / 100;
                fill = kBlue + k * 0x100 + k;
                text = kBlack;
            }
        } else if (c == cur_chord) {
            // The tests go by priority: the current cell, then the next one, then other cells of
            // the current chord's name, then those of the next chord's name. A cell that is both
            // current and next is therefore blue.
            fill = kBlue, text = kWhite;
        } else if (c == next_chord) {
            fill = kRed, text = kWhite;
        } else if (cur_chord && name == cur_name) {
            fill = kPaleBlue, text = kWhite;
        } else if (next_chord && name == next_name) {
            fill = kPaleRed, text = kWhite;
        }
        // A fill of -1 means that no case applied, and the cell keeps the panel's white.
        if (fill >= 0) {
            p->set_color(fill);
            p->fill_rect(b.x, b.y, (short)(b.x + wche + 1), (short)(b.y + hche + 1), 0);
        }
        p->set_color(kBlack);
        p->draw_rect(b.x, b.y, (short)(b.x + wche + 1), (short)(b.y + hche + 1), 0);
        p->set_color(text);
        p->go_to((short)(b.x + (wche - p->string_width(name.c_str())) / 2), (short)(b.y + hche / 2 + 4));
        p->draw_string(name.c_str(), 0);
        if (!margins) continue;
        p->set_font("Arial", 10, 0);
        p->set_color(kRed);
        // The column counts from 1 within the shown rows. With 7 columns, the ninth shown cell has
        // c - first = 8 and falls in column 2.
        const short column = (short)((c - first) % harmony.nwch + 1);
        if (column == 1) {
            p->go_to(2, (short)(b.y + 10));
            p->draw_string(grid_key_name(harmony.cell_key(c), minor), 0);
        }
        // Just the first shown row carries the degree numerals, so they stay at the top when the
        // grid is scrolled.
        if (c - first < harmony.nwch) {
            p->go_to((short)(kGridLeft + column * wche - wche / 2 - 4), 15);
            p->draw_string(grid_degree_numeral(column), 0);
        }
        // The next cell's name is measured and drawn at size 9, so the margins' size 10 must not
        // carry over.
        p->set_font("Arial", 9, 0);
    }
}

short CComposer::dispatch_chords(Event* e)
{
    if (!indnd && application) application->set_cursor_arrow();
    composer_hooks.focus_view();
    if (e->type != EvPress || !(e->flags & EvfLeft)) return default_event_handler(upchords, e);
    if (!harmony.cells()) return 1;
    // A left press drops the proposals even when it hits no cell, and the grid returns to its
    // current and next colours.
    for (short& m : harmony.marks) m = kNoMark;
    const short cell = chord_cell_at(harmony, chord_scroll_value(), e->x, e->y, wche, hche);
    if (cell) {
        chord_off_grid = 0;
        const std::string& name = harmony.cell_name(cell);
        // The preview decides whether the chord is taken at once or later. In both cases its state
        // is copied back, so the grid shows the choice while `chord` may still hold the previous
        // one.
        const ChordTake take = style_preview.choose_chord(cell, name, (e->flags & EvfDouble) != 0);
        const StylePreview::State st = style_preview.state();
        cur_chord = st.cur_chord;
        next_chord = framed_chord = st.next_chord;
        if (take == ChordTake::at_once) {
            // The chord must be taken before the audition, which reads the name back from `chord`.
            take_chord(cell);
            CCheck* audition_check = check(kAuditionCheck);
            if (audition_check && audition_check->get_value()) {
                CString n;
                chord.get_chord_name(&n);
                EcouterAccord(n.get(), 0);
            }
            construire_gamme(cur_chord);
        }
    }
    if (upchords) upchords->dirty();
    return 1;
}

short CComposer::activer_accord(const char* name)
{
    // The search is given the current cell as well as the name. The method returns 0 when no cell
    // is found, and 1 when the chord is chosen or already current.
    const short cell = find_chord_cell(harmony, name ? name : "", cur_chord);
    if (!cell) return 0;
    // Asking again for the chord in force changes nothing, so the preview is not told to choose it
    // a second time.
    if (cell == cur_chord && harmony.cell_name(cur_chord) == name) return 1;
    const ChordTake take = style_preview.choose_chord(cell, harmony.cell_name(cell), false);
    const StylePreview::State st = style_preview.state();
    cur_chord = st.cur_chord;
    next_chord = st.next_chord;
    if (take == ChordTake::at_once) take_chord(cell);
    if (upchords) upchords->dirty();
    return 1;
}
