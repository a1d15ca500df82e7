/*
 * Finds the library label under a press and erases, copies or moves the element it stands for.
 * Label boxes are computed afresh from the measure's first marker, by measuring each text and
 * laying the widths out in rows, and the press is compared with them. Erasing and moving take the
 * entry out of the marker before anything else happens; a drag then follows the mouse and the
 * release point decides the measure. A move that finds no taker is undone by hand, so the entry,
 * the undo level and the modified state all return to what they were.
 */
#include "tools/ScoreDispatchLibrary.h"

#include <cstdio>

#include "editor/Editeur.h"
#include "framework/CUndoManager.h"
#include "framework/CUserPanel.h"
#include "framework/CWindow.h"
#include "framework/Event.h"
#include "framework/MouseTracking.h"
#include "framework/UserInput.h"
#include "framework/WindowLookup.h"
#include "score/CLibUse.h"
#include "score/CLibrary.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/ToolNumbers.h"
#include "tools/ToolContext.h"

namespace {

constexpr short kLabelFontSize = 10;  // units
constexpr short kLabelHeight = 12;  // units
constexpr short kLabelMargin = 5;  // units after the text
// Limit given to resize_rect in both directions on each axis.
constexpr short kScreenReach = 10000;
// The view type that view_under requires before it casts a View to Editeur.
constexpr short kEditorView = 1;

struct Prefix {
    short kind;
    const char* one;  // type 1
    const char* other;  // any other type
};
const Prefix kPrefixes[] = {
    {KIND_LIB_RYTHM, "R:", "CR:"},
    {KIND_LIB_MELODY, "M:", "CM:"},
    {KIND_LIB_CHORD, "A:", "PA:"},
    {KIND_LIB_THEME, "T:", "CT:"},
};

// Ids run from 1 to max_lib inclusive; any other id, or no library at all, gives null, which
// callers must expect.
CLibrary* element(short id)
{
    return doc && doc->lib && id >= 1 && id <= doc->max_lib ? doc->lib[id] : nullptr;
}

// Items count from 1, and the search stops at the first marker, so hit testing and layout agree on
// which one is used.
CLibUse* first_marker(CMeasure* m)
{
    for (short i = 1; i <= m->total(); i++)
        if (CLibUse* u = m->get_libuse_item(i)) return u;
    return nullptr;
}

struct LabelHit {
    ShownMeasure at;
    CLibUse* use = nullptr;
    short entry = 0;
    CRect box;  // in panel pixels
};

bool find_label(ToolContext& c, LabelHit* hit)
{
    Editeur* v = c.v;
    // The boxes are in scrolled page coordinates, so the scroll origin is added to the press here
    // and taken off the found box below.
    const short vx = (short)(c.x + v->ox), vy = (short)(c.y + v->oy);
    return walk_shown(v, [&](const ShownMeasure& s) {
        if (!(s.m->flags & measure_flag::LibraryMarkers)) return false;
        // There is no lower limit on y because wrapped rows of labels go down as far as they need.
        if (vx < s.mx || vx > s.mx + s.mw || vy < s.my) return false;
        CLibUse* use = first_marker(s.m);
        if (!use) return false;
        for (const LabelBox& b : library_label_boxes(v, s)) {
            if (vx < b.box.x1 || vx > b.box.x2 || vy < b.box.y1 || vy > b.box.y2) continue;
            hit->at = s;
            hit->use = use;
            hit->entry = b.entry;
            hit->box = b.box;
            hit->box.x1 = (short)(hit->box.x1 - v->ox), hit->box.x2 = (short)(hit->box.x2 - v->ox);
            hit->box.y1 = (short)(hit->box.y1 - v->oy), hit->box.y2 = (short)(hit->box.y2 - v->oy);
            return true;
        }
        return false;
    });
}

// The score editor view whose window is under the screen point: this one, else the first of
// the document's views that is a score editor.
Editeur* view_under(Editeur* v, short x, short y)
{
    CWindow* w = get_window_under(x, y);
    if (!w) return nullptr;
    if (w == v->win) return v;
    for (short i = 1; i <= 10; i++) {
        View* other = doc->vue[i];
        if (other && other->win == w) return other->get_type() == kEditorView ? static_cast<Editeur*>(other) : nullptr;
    }
    return nullptr;
}

// The measure of the master system at (column, staff), where a drop puts its element.
CMeasure* drop_measure(short column, short staff)
{
    // Columns and staves count from 1; a place outside the score gives null, which
    // takes_library_drop answers with false.
    if (!doc || !doc->sys[1] || staff < 1 || staff > doc->sys[1]->tot_por) return nullptr;
    Portee* p = doc->por[doc->sys[1]->por[staff]];
    return p && column >= 1 && column <= p->tot_mes ? doc->mes[p->mes[column]] : nullptr;
}

}  // namespace

bool takes_library_drop(const CMeasure* m)
{
    return m && (m->flags & measure_flag::LibraryMarkers) != 0;
}

// The kind picks the row of the table and type 1 the first prefix, so a melody of type 1 named
// "Air" reads "M:Air". A kind that is not in the table gives an empty label.
std::string library_label(const CLibrary* lib)
{
    const char* prefix = nullptr;
    for (const Prefix& p : kPrefixes)
        if (p.kind == lib->uid) prefix = lib->type == 1 ? p.one : p.other;
    if (!prefix) return {};
    return std::string(prefix) + const_cast<CLibrary*>(lib)->name.get();
}

std::vector<LabelBox> layout_labels(const std::vector<short>& widths, short mx, short my, short mw, float unit_x,
                                    float unit_y)
{
    std::vector<LabelBox> boxes;
    short x0 = mx, y0 = my;
    const float margin = kLabelMargin * unit_x;
    for (size_t k = 0; k < widths.size(); k++) {
        LabelBox b;
        b.entry = (short)(k + 1);
        const short w = widths[k];
        if (w < 0) {
            // The box is pushed even so, to keep box k matching entry k + 1; the position does not
            // advance.
            boxes.push_back(b);
            continue;
        }
        // With mx 100, mw 100, unit 1 and widths 40, 50 and 30, the boxes run 100 to 145, 145 to
        // 200 (an exact fit stays), then 100 to 135 one row down. The first test keeps a label
        // wider than the measure from leaving an empty row above it.
        if (x0 != mx && mx + mw - x0 < w + margin) {
            x0 = mx;
            y0 = (short)(y0 + kLabelHeight * unit_y);
        }
        b.box.init(x0, y0, (short)(x0 + w + margin), (short)(y0 + kLabelHeight * unit_y));
        boxes.push_back(b);
        x0 = (short)(x0 + w + margin);
    }
    return boxes;
}

// The id list and the four result lists run in parallel, so all five lose place d together; the
// values are read first so that insert_library_entry can restore them.
LibraryEntry remove_library_entry(CLibUse* use, short d)
{
    LibraryEntry e;
    e.id = (short)use->libid.get(d);
    use->libid.remove(d);
    for (short k = 0; k < 4; k++) {
        e.results[k] = (short)use->tres[k].get(d);
        use->tres[k].remove(d);
    }
    return e;
}

void insert_library_entry(CLibUse* use, short d, const LibraryEntry& e)
{
    // Taking out the last entry leaves a list shorter than d: entry 3 of 3 leaves 2, so it goes
    // back by appending.
    if (d > use->libid.total()) {
        use->libid.add(e.id);
        for (short k = 0; k < 4; k++) use->tres[k].add(e.results[k]);
        return;
    }
    use->libid.insert(e.id, d);
    for (short k = 0; k < 4; k++) use->tres[k].insert(e.results[k], d);
}

std::vector<LabelBox> library_label_boxes(Editeur* v, const ShownMeasure& s)
{
    CLibUse* use = first_marker(s.m);
    if (!use) return {};
    const float unit_x = v->scalex * s.ss, unit_y = v->scaley * s.ss;
    // The font has to be set before string_width is called, since the widths decide both the boxes
    // and where the rows wrap.
    v->up->set_font("Arial", (short)(kLabelFontSize * unit_y), 0);
    std::vector<short> widths;
    for (short k = 1; k <= use->libid.total(); k++) {
        CLibrary* lib = element((short)use->libid.get(k));
        widths.push_back(lib ? v->up->string_width(library_label(lib).c_str()) : (short)-1);
    }
    return layout_labels(widths, s.mx, s.my, s.mw, unit_x, unit_y);
}

short dispatch_editeur_librairies(Editeur* v, Event* e)
{
    ToolContext c;
    if (!c.begin(v, e)) return tool_result::NotMine;
    LabelHit hit;
    if (!find_label(c, &hit)) return tool_result::NotMine;
    // Read before the entry is removed, because the drop still needs the id afterwards.
    const short id = (short)hit.use->libid.get(hit.entry);
    // Kept from before the change so that a failed move can restore it.
    const short modif = doc->modif;
    c.touch(hit.at);
    const bool move = c.ctrl && !c.erase;
    LibraryEntry taken;
    if (c.erase || c.ctrl) {
        // The entry goes at once, as one undo level.
        c.record(library_undo::Changed);
        taken = remove_library_entry(hit.use, hit.entry);
        doc->flag_maj |= 0x3;
        v->up->dirty();
        if (c.erase) return tool_result::Handled;
    }
    // The label's outline follows the mouse to the drop.
    CRect box = hit.box;
    // Both corners go from panel to screen coordinates, matching the screen position of the press
    // given to the tracking.
    v->up->local_to_global(&box.x1, &box.y1);
    v->up->local_to_global(&box.x2, &box.y2);
    v->offset = 0;
    DragEnd end;
    resize_rect(&box, 1, 1, 1, 1, (short)-kScreenReach, kScreenReach, (short)-kScreenReach, kScreenReach, c.gx, c.gy, 1,
                &end);
    v->offset = 1;
    // The drop lands where the button came up, not where the pointer went since.
    const short x = end.x, y = end.y;
    Editeur* target = view_under(v, x, y);
    short ma = 0, pa = 0;
    // The order matters: localiser_dest_edit fills ma and pa, which drop_measure then reads. The
    // target may be another score view of the same document.
    if (target && target->localiser_dest_edit(&ma, &pa, x, y) && takes_library_drop(drop_measure(ma, pa))) {
        target->placer_librairie(id, x, y);
        v->up->dirty();
    } else if (move) {
        // Nothing took the element: it goes back where it was, and nothing changed; the label,
        // drawn as gone while it was dragged, is drawn again.
        insert_library_entry(hit.use, hit.entry, taken);
        v->up->dirty();
        if (v->undo) v->undo->remove_level();
        doc->modif = modif;
        ToolContext::untouch();
    }
    return tool_result::Handled;
}
