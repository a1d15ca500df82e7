/*
 * Places, edits, drags and erases the chord symbols over the staves, and opens the menu of an
 * analysed chord. A press is compared with the box of each symbol, computed from the drawing of
 * the chord it shows; a hit leads to the chooser, the drag or the erasure, and a miss to a new
 * symbol. A symbol holds no chord, only a time that is looked up in the current extract's
 * progression, so changing a chord can alter other symbols, and a chord is removed only after the
 * remaining symbols have been checked. Much of this reads the global last_ma, so a measure has to
 * be touched before its symbols are handled.
 */
#include "tools/ScoreDispatchChordUse.h"

#include <algorithm>
#include <string>
#include <vector>

#include "editor/Editeur.h"
#include "editor/ItemHitTest.h"
#include "editor/NoteRestMenus.h"
#include "framework/CMenu.h"
#include "framework/CRect.h"
#include "framework/CUndoManager.h"
#include "framework/CUserPanel.h"
#include "framework/Event.h"
#include "framework/MouseTracking.h"
#include "framework/Vector.h"
#include "layout/UtilitairesPartition.h"
#include "midi/ScoreRender.h"
#include "score/CChord.h"
#include "score/CChordLibrary.h"
#include "score/CChordProgression.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/MusicClasses.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "score/ScoreItems.h"
#include "score/ToolNumbers.h"
#include "tools/ToolContext.h"

// ---- Decisions ----

short chord_symbol_offset(int t, short beat_length, short beats)
{
    // Keeps the division below from dividing by zero, and the loop from never ending.
    if (beat_length <= 0) return 0;
    const int whole = beats * beat_length;
    // With 4 beats of 480, t 700 gives 940 / 480 = 1, so 480, and t 720 gives 960. A t of 2200
    // gives 2400, which the loop brings back to 1920, the end of the measure.
    int offset = (beat_length / 2 + t) / beat_length * beat_length;
    while (offset > whole) offset -= beat_length;
    return (short)(offset < 0 ? 0 : offset);
}

SymbolSpread spread_for(bool shift, bool ctrl)
{
    // Staff and part are not set together: the part's measures include those of the staff, whose
    // symbols would then move twice.
    if (shift && ctrl) return {false, false, false};
    if (shift) return {true, false, false};
    if (ctrl) return {true, true, false};
    return {true, false, true};
}

// ---- The chooser ----

namespace {

constexpr short kDefaultBeat = 480, kDefaultBeats = 4;
constexpr short kSymbolBleed = 2;  // pixels the smoothing of a symbol's edges reaches past its box

CChordProgression* current_progression()
{
    // Extracts are numbered from 1; a number out of range gives null, which callers take as no
    // progression.
    if (!doc || !doc->sub_doc || doc->cur_sub_doc < 1 || doc->cur_sub_doc > doc->max_sub_doc) return nullptr;
    return doc->sub_doc[doc->cur_sub_doc].chprog;
}

// Every chord symbol of the score with its column, through `f(column, symbol)`.
template <class F> void each_symbol(F f)
{
    // Goes through the parts of system 1, column by column, so symbols outside the page shown are
    // reached too. The document must exist.
    const short columns = nombre_colonnes();
    Systeme* master = doc->sys[1];
    for (short p = 1; master && p <= master->tot_por; p++)
        for (short col = 1; col <= columns; col++) {
            CMeasure* m = mesure_maitre(doc, col, p);
            for (short i = 1; m && i <= m->total(); i++)
                if (CChordUse* u = m->get_chorduse_item(i)) f(col, u);
        }
}

// True when a symbol other than `except` shows chord `index` of `prog`.
bool shown_elsewhere(CChordProgression* prog, short index, const CChordUse* except)
{
    bool shown = false;
    each_symbol([&](short col, CChordUse* u) {
        // Each symbol is resolved to the chord in force at its time, so one standing later than
        // the chord's own place still counts as showing it.
        if (u != except && prog->get_chord_index(col, u->offset, 0) == index) shown = true;
    });
    return shown;
}

}  // namespace

ChordSymbolHooks chord_symbol_hooks;

short edit_chord_use(CChordUse* cu, CChordProgression* prog, short placing)
{
    if (!cu || !prog || !chord_library || !doc) return 0;
    // Used when the progression has no extract or the column no measure in part 1.
    short beat = kDefaultBeat, beats = kDefaultBeats;
    if (prog->sub_doc)
        if (CMeasure* m = mesure_maitre(doc, last_ma, 1)) beat = m->length_beat, beats = m->tot_beat;
    short pos = cu->offset;
    const short was = prog->get_chord_index(last_ma, pos, 0);
    // The chord in force may be stored in an earlier measure than the symbol's, so its own place
    // is kept for the removal and for the column given to the hook.
    const short was_measure = was ? prog->get_chord_measure(was) : (short)0;
    const short was_offset = was ? prog->get_chord_offset(was) : (short)0;
    // The chooser works on a duplicate, so cancelling leaves the progression as it was. The copy
    // is deleted here on both paths.
    CChord* copy = was ? prog->get_chord(was)->duplicate() : new CChord;
    if (!chord_library->choose_chord(&pos, copy, beat, beats)) {
        delete copy;
        return 0;
    }
    prog->set_chord(last_ma, pos, copy);
    delete copy;
    const short column = last_ma;
    const short old_offset = cu->offset;
    // Set before the check below, which goes through the symbols in the measures, this one
    // included: with its old time it could still count as showing the old chord. If a symbol at
    // 480 shows a chord stored at 0 and is taken to 0, the new chord has replaced that one and
    // nothing is removed.
    cu->offset = pos;
    // The symbol moved in time: the chord it showed goes, unless the chooser has just stored the
    // new one in its place or another symbol still shows it.
    if (!placing && was && pos != old_offset && !(was_measure == last_ma && was_offset == pos)) {
        // Looked up again by place, since the index in `was` dates from before set_chord.
        const short index = prog->get_chord_index(was_measure, was_offset, 1);
        if (index && !shown_elsewhere(prog, index, nullptr)) prog->remove_chord(index);
    }
    // A symbol being placed is told of by the tool once it stands in its measure.
    if (!placing && chord_symbol_hooks.chords_changed)
        chord_symbol_hooks.chords_changed(was_measure ? std::min(was_measure, column) : column);
    return 1;
}

// ---- The handler ----

namespace {

// The symbol's box in panel pixels, from the drawing of the chord it shows.
CRect symbol_box(const Editeur* v, const ShownMeasure& s, CChordUse* cu, CChordProgression* prog)
{
    // The lookup uses last_ma, not `s`, so the caller must have made the measure's column current.
    CChord* chord = nullptr;
    if (prog)
        if (const short i = prog->get_chord_index(last_ma, cu->offset, 0)) chord = prog->get_chord(i);
    Vect_dessin* d = chord_library ? chord_library->create_chord_symbol(chord) : nullptr;
    const float px = (float)(short)((s.mx - v->ox) + cu->x * v->scalex);
    const float py = (float)(short)((s.my - v->oy) + cu->y * v->scaley * s.ss);
    CRect r;
    // With no drawing the box has no width or height and stands at the symbol's point.
    if (!d) {
        r.init((short)px, (short)py, (short)px, (short)py);
        return r;
    }
    // The drawing's ox and oy give its anchor, which falls on the symbol's point: with px 100, ox
    // 4, scalex 2 and ss 1, the left edge is at 92.
    const short left = (short)(px - d->ox * v->scalex * s.ss), top = (short)(py - d->oy * v->scaley * s.ss);
    r.init(left, top, (short)(left + (d->x2 - d->x1) * v->scalex * s.ss),
           (short)(top + (d->y2 - d->y1) * v->scaley * s.ss));
    delete_vect_dessin(d);
    return r;
}

void record_measure(Editeur* v, short index)
{
    // Undo is given the address of the measure's slot in the document. Callers open the undo level
    // first and record before they change the measure.
    if (v->undo && index >= 1) v->undo->add_obj(reinterpret_cast<void**>(&doc->mes[index]), kUndoKindMeasure, 0, 0);
}
void record_progression(Editeur* v)
{
    if (!v->undo || !doc->sub_doc) return;
    v->undo->add_obj(reinterpret_cast<void**>(&doc->sub_doc[doc->cur_sub_doc].chprog),
                     chord_symbol_undo::kKindProgression, 0, 0);
}

// Runs the chooser with the view's drawing state kept.
short run_chooser(Editeur* v, CChordUse* cu, short placing)
{
    short x0 = 0, y0 = 0;
    v->up->get_origin(&x0, &y0);
    // The view's offset is 0 while the chooser runs and 1 afterwards, whatever it was before; the
    // panel's origin is put back as it was.
    v->offset = 0;
    const short r = edit_chord_use(cu, current_progression(), placing);
    v->up->set_origin(x0, y0);
    v->offset = 1;
    return r;
}

}  // namespace

short chord_symbol_x(CMeasure* m, short offset, short put_x)
{
    bool found = false;
    short x = put_x;
    for (short i = 1; m && i <= m->total(); i++) {
        short start = 0, at = 0;
        if (CNote* n = m->get_note_item(i))
            start = n->start, at = n->x;
        else if (CRest* r = m->get_rest_item(i))
            start = r->start, at = r->x;
        else
            continue;
        // The first match replaces put_x even when it lies further right; later ones win only when
        // further left. With put_x 50 and notes at 80 and 76 on the beat, the result is 76.
        if (start != offset || (found && at >= x)) continue;
        x = at;
        found = true;
    }
    return x;
}

short chord_symbol_place(CMeasure* m, short offset, short put_offset, short put_x)
{
    return offset == put_offset || !m ? put_x : m->position_from_time(offset, 0);
}

namespace {

short place_symbol(ToolContext& c, const ShownMeasure& target)
{
    Editeur* v = c.v;
    // The pointer and the eraser act on existing symbols only; a miss with them is left to other
    // handlers.
    if (c.tool == tool::Pointer || c.erase) return tool_result::NotMine;
    c.touch(target);
    CMeasure* m = target.m;
    CChordUse* cu = new CChordUse;
    // From panel pixels to measure units: a press at 300, scrolled by 20, in a measure at 120 with
    // scalex 2, gives 200 / 2 = 100.
    cu->x = (short)((c.x + v->ox - target.mx) / v->scalex);
    cu->y = chord_library ? chord_library->default_pos : (short)0;
    const int t = trouver_reference_temps(last_ma, last_pa, cu->x);
    cu->offset = chord_symbol_offset(t, m->length_beat, m->tot_beat);
    const short put_offset = cu->offset;
    // The level is opened before the chooser, which stores the chord itself on confirmation; a
    // cancel takes the level away again.
    if (v->undo) {
        v->undo->new_level(chord_symbol_undo::Edited, chord_symbol_undo::kAction);
        record_measure(v, target.index);
        record_progression(v);
    }
    if (!run_chooser(v, cu, 1)) {
        if (v->undo) v->undo->remove_level();
        delete cu;
        return tool_result::Handled;
    }
    c.touch(target);
    doc->modif = 1;
    cu->x = chord_symbol_x(m, cu->offset, chord_symbol_place(m, cu->offset, put_offset, cu->x));  // over its beat
    // Takes the height of the last symbol in the measure, so that a row of symbols lines up. This
    // runs before the add, or the search could find the new symbol itself.
    for (short i = m->total(); i >= 1; i--)
        if (CChordUse* last = m->get_chorduse_item(i)) {
            cu->y = last->y;
            break;
        }
    m->add(cu);
    const short column = last_ma;
    c.draw_item(cu, DrawNormal);
    v->up->dirty();  // other symbols may show the new chord
    // The chord blocks written for it are laid out with the symbol in its measure, so that they
    // rise clear of it.
    if (chord_symbol_hooks.chords_changed) chord_symbol_hooks.chords_changed(column);
    return tool_result::Handled;
}

short edit_symbol(ToolContext& c, CChordUse* cu)
{
    Editeur* v = c.v;
    c.draw_item(cu, DrawErase);
    if (v->undo) {
        v->undo->new_level(chord_symbol_undo::Edited, chord_symbol_undo::kAction);
        record_progression(v);
        record_measure(v, c.at.index);
    }
    const ShownMeasure at = c.at;
    // Kept because the chooser writes the new time into the symbol; comparing the two tells
    // whether it has to move.
    const short was_offset = cu->offset;
    if (!run_chooser(v, cu, 0)) {
        if (v->undo) v->undo->remove_level();
        c.touch(at);
        // The symbol's place is painted again from scratch: the dialog's loop may already have
        // painted it, and drawing it once more over that would darken its smoothed edges.
        CRect box = symbol_box(v, at, cu, current_progression());
        box.init((short)(box.x1 - kSymbolBleed), (short)(box.y1 - kSymbolBleed), (short)(box.x2 + kSymbolBleed),
                 (short)(box.y2 + kSymbolBleed));
        v->up->dirty_rect(&box);
        return tool_result::Handled;
    }
    c.touch(at);
    // Taken to another beat, it stands over it; kept on its beat, it stays where it was dragged.
    if (at.m && cu->offset != was_offset)
        cu->x = chord_symbol_x(at.m, cu->offset, chord_symbol_place(at.m, cu->offset, was_offset, cu->x));
    v->up->dirty();
    doc->modif = 1;
    return tool_result::Handled;
}

}  // namespace

short highest_symbol_top(short oy)
{
    // The page's top lies at panel height -oy: scrolled by 50 the limit is 0, and with oy -30 it
    // is 30.
    return std::max<short>(0, (short)-oy);
}

namespace {

short drag_symbol(ToolContext& c, CChordUse* cu, const CRect& box, const std::vector<ShownMeasure>& page)
{
    Editeur* v = c.v;
    CRect moved;
    short x1 = box.x1, y1 = box.y1, x2 = box.x2, y2 = box.y2;
    v->up->local_to_global(&x1, &y1);
    v->up->local_to_global(&x2, &y2);
    moved.init(x1, y1, x2, y2);
    const CRect start = moved;
    // The symbol stays whole in the window: its top neither above the panel nor above the page.
    short limit_x = 0, limit_y = highest_symbol_top(v->oy);
    v->up->local_to_global(&limit_x, &limit_y);
    // The drag runs in global coordinates. Taking the smaller of the limit and the present top
    // lets a symbol that already stands above the limit start from where it is.
    resize_rect(&moved, 1, 1, 1, 1, 0, 10000, std::min(limit_y, y1), 10000, c.gx, c.gy, 1);
    // A press without movement ends here, before an undo level is opened, so it leaves no empty
    // undo step.
    if (moved.x1 == start.x1 && moved.y1 == start.y1) return tool_result::Handled;
    const ShownMeasure at = c.at;
    if (v->undo) {
        v->undo->new_level(chord_symbol_undo::Moved, chord_symbol_undo::kAction);
        record_measure(v, at.index);
    }
    const short dx = (short)(moved.x1 - start.x1), dy = (short)(moved.y1 - start.y1);
    c.draw_item(cu, DrawErase);
    cu->x = (short)(cu->x + dx / v->scalex);
    cu->y = (short)(cu->y + dy / (v->scaley * at.ss));
    c.draw_item(cu, DrawNormal);
    doc->modif = 1;

    const SymbolSpread spread = spread_for(c.shift, c.ctrl);
    const short part = last_pa;
    // Moves the other symbols of one measure vertically. The measure is recorded once, just before
    // its first change, and not at all when it has no other symbol; drawing is done only when it
    // is on the page shown. The pixel distance is divided by the scale of the dragged symbol's
    // staff, so all followers move by the same distance in score units.
    auto follow = [&](CMeasure* m, short index) {
        const ShownMeasure* shown = nullptr;
        for (const ShownMeasure& s : page)
            if (s.m == m) shown = &s;
        bool recorded = false;
        for (short i = 1; i <= m->total(); i++) {
            CChordUse* u = m->get_chorduse_item(i);
            if (!u || u == cu) continue;
            if (!recorded) record_measure(v, index), recorded = true;
            if (shown) c.touch(*shown), c.draw_item(u, DrawErase);
            u->y = (short)(u->y + dy / (v->scaley * at.ss));
            if (shown) c.draw_item(u, DrawNormal);
        }
    };
    if (spread.measure) follow(at.m, at.index);
    if (spread.staff) {
        Portee* staff = doc->por[at.staff];
        // The pressed measure is passed over, as the measure spread has already moved its symbols.
        for (short k = 1; staff && k <= staff->tot_mes; k++)
            if (staff->mes[k] != at.index) follow(doc->mes[staff->mes[k]], staff->mes[k]);
    }
    if (spread.part) {
        Portee* row = doc->por[doc->sys[1]->por[part]];
        for (short k = 1; row && k <= row->tot_mes; k++)
            if (row->mes[k] != at.index) follow(doc->mes[row->mes[k]], row->mes[k]);
    }
    // The followers' measures were touched on the way, so the pressed one is made current again.
    c.touch(at);
    return tool_result::Handled;
}

short erase_symbol(ToolContext& c, CChordUse* cu, short k)
{
    Editeur* v = c.v;
    CMeasure* m = c.at.m;
    c.draw_item(cu, DrawErase);
    if (v->undo) {
        v->undo->new_level(chord_symbol_undo::Erased, chord_symbol_undo::kAction);
        record_measure(v, c.at.index);
    }
    // Taken out before the search below, so that the symbol does not count itself as a reason to
    // keep the chord.
    m->remove(k);
    c.draw_measure(DrawNormal);
    doc->modif = 1;
    CChordProgression* prog = current_progression();
    const short column = last_ma;
    if (const short index = prog ? prog->get_chord_index(column, cu->offset, 1) : (short)0) {
        // Kept while another symbol, of any part, stands at that column and time.
        bool kept = false;
        // Narrower than the check in edit_chord_use: a symbol further on that shows this chord
        // does not keep it, and falls back to the chord before.
        each_symbol([&](short col, CChordUse* u) {
            if (col == column && u->offset == cu->offset) kept = true;
        });
        if (!kept) {
            // Added to the level opened above, so one undo brings back both symbol and chord.
            record_progression(v);
            prog->remove_chord(index);
            v->up->dirty();  // later symbols may now show the chord before
            if (chord_symbol_hooks.chords_changed) chord_symbol_hooks.chords_changed(column);
        }
    }
    // Deleted last, since its offset is still read in the search.
    delete cu;
    return tool_result::Handled;
}

}  // namespace

short dispatch_editeur_chord_use(Editeur* v, Event* e)
{
    ToolContext c;
    if (!c.begin(v, e)) return tool_result::NotMine;
    ShownMeasure target;
    if (!target_measure(v, c.x, c.y, &target) || is_refused(target.m)) return tool_result::NotMine;
    std::vector<ShownMeasure> page;
    walk_shown(v, [&](const ShownMeasure& s) {
        page.push_back(s);
        return false;
    });
    // The search: the target measure, the measures at its place in the other staves of its
    // system, then every measure of the page; measures the tools leave alone (play-along or
    // library markers) are passed over.
    std::vector<ShownMeasure> order{target};
    // A measure in the target's column is listed again by the next loop. That is harmless, as the
    // first hit ends the search and a second visit only repeats a miss.
    for (const ShownMeasure& s : page)
        if (s.system == target.system && s.mpos == target.mpos && s.m != target.m) order.push_back(s);
    for (const ShownMeasure& s : page)
        if (s.m != target.m) order.push_back(s);
    CChordProgression* prog = current_progression();
    for (const ShownMeasure& s : order) {
        if (is_refused(s.m)) continue;
        // symbol_box reads last_ma, and the handlers called on a hit take the symbol's measure
        // from c.at.
        c.touch(s);
        for (short i = 1; i <= s.m->total(); i++) {
            CChordUse* cu = s.m->get_chorduse_item(i);
            if (!cu) continue;
            const CRect box = symbol_box(v, s, cu, prog);
            if (!point_inside_rect(c.x, c.y, &box)) continue;
            // Tested before the eraser, so a double click opens the chooser in erase mode too.
            if (e->flags & EvfDouble) return edit_symbol(c, cu);
            if (!c.erase) return drag_symbol(c, cu, box, page);
            return erase_symbol(c, cu, i);
        }
    }
    return place_symbol(c, target);
}

// ---- The analysed chord's menu ----

namespace {

// The first command of the chord-symbol menu (the analysis dialog); the candidate names follow.
constexpr short kAnalysisCommand = 100;
// The string of the analysis dialog's title, which names the menu's first item.
constexpr short kAnalysisTitle = 133;

}  // namespace

CChord* chord_of_symbol_at(Editeur* v, short x, short y)
{
    CChordProgression* prog = doc ? current_progression() : nullptr;
    if (!v || !prog) return nullptr;
    CChord* found = nullptr;
    // The walk changes these globals for symbol_box; they are put back so that a mere question
    // leaves the current measure as it was.
    const short kept_ma = last_ma, kept_pa = last_pa;
    walk_shown(v, [&](const ShownMeasure& s) {
        localiser_mesure(s.index, &last_ma, &last_pa);
        for (short i = 1; i <= s.m->total(); i++) {
            CChordUse* cu = s.m->get_chorduse_item(i);
            if (!cu) continue;
            const CRect box = symbol_box(v, s, cu, prog);
            if (!point_inside_rect(x, y, &box)) continue;
            // The walk stops at the first symbol hit even when no chord is in force there, and the
            // result is then null.
            if (const short k = prog->get_chord_index(last_ma, cu->offset, 0)) found = prog->get_chord(k);
            return true;
        }
        return false;
    });
    last_ma = kept_ma;
    last_pa = kept_pa;
    return found;
}

short open_chord_symbol_menu(Editeur* v, Event* e)
{
    CChord* chord = chord_of_symbol_at(v, e->x, e->y);
    if (!chord || !chord->ana_id || !v->up) return 0;
    // Set before the menu opens, so that the command chosen from it finds its chord.
    chord_to_change = chord;
    CMenu& menu = *new_context_menu();
    short top = 1;
    menu.insert_item((std::string(gs(kAnalysisTitle)) + "...").c_str(), 0, kAnalysisCommand, 1, top++);
    const short names = chord->ana_chord_names.total();
    if (names) menu.insert_item("---", 0, 0, 1, top++);
    // Name k gets command 100 + k, so at most 100 names take commands 101 to 200; with
    // ana_chord_index 2, command 102 is checked.
    for (short k = 1; k <= names && k <= 100; k++) {
        menu.insert_item(chord->ana_chord_names.get(k)->get(), 0, (short)(kAnalysisCommand + k), 1, top++);
        if (k == chord->ana_chord_index) menu.set_check_state((short)(kAnalysisCommand + k), 1);
    }
    menu.track_popup(v->up, e->x, e->y, 1);
    return 1;
}

void modify_analysis_of_extract(short ana_id, Editeur* v)
{
    // Without a document or a current progression nothing happens.
    if (CChordProgression* prog = doc ? current_progression() : nullptr) prog->modify_analyse(ana_id, v, nullptr, 0);
}
