/*
 * Enters, drags and erases rests. The dispatcher sorts the press: one on a rest goes to
 * `rest_pressed`, which records the measure and then erases or drags, and one on an empty place
 * goes to `enter_rest`, which checks the voice before recording anything. The ToolContext carries
 * the touched measure, the undo entry and the drawing through all of them.
 */
#include "tools/ScoreDispatchRests.h"

#include "editor/Editeur.h"
#include "framework/CUserPanel.h"
#include "score/CMeasure.h"
#include "score/ScoreItems.h"
#include "score/ToolNumbers.h"
#include "tools/ToolContext.h"

namespace {

constexpr short kRestLeftOfClick = 3;  // units between the click and a new rest's point

short erase_rest(ToolContext& c, short i)
{
    CMeasure* m = c.at.m;
    CRest* r = m->get_rest_item(i);
    // Copied out first: the bound symbols are dealt with after the rest has been deleted.
    const short sid = r->sid;
    const short x0 = c.px_x(r->x), y0 = c.px_y(r->y);
    c.rename(rest_undo::Erased);
    c.draw_item(r, DrawErase);
    m->remove(i);
    delete r;
    c.move_bound_symbols(sid, x0, y0, 0, 0, 0, 1, 0);
    c.delete_bound_symbols(sid);
    c.draw_measure(DrawNormal);
    c.repaint_measure();
    return tool_result::Handled;
}

short drag_rest(ToolContext& c, short i)
{
    CMeasure* m = c.at.m;
    CRest* r = m->get_rest_item(i);
    Editeur* v = c.v;
    const short sid = r->sid;
    const short x0 = c.px_x(r->x), y0 = c.px_y(r->y);
    c.draw_item(r, DrawErase);
    c.draw_measure_except(r);
    c.draw_guides(sid, x0, y0);
    c.draw_item(r, DrawInvert);
    const float unit_y = v->scaley * c.at.ss;
    // Each step draws the rest inverted twice, at the old place to remove it and at the new one to
    // show it. The offsets count from the start position, so rounding does not add up.
    c.drag(v->scalex, unit_y, [&](short tx, short ty) {
        c.draw_item(r, DrawInvert);
        short place = (short)(tx + x0);
        // With scalex 2 and a measure 200 pixels wide, `place` stays within 4 and 180, so x within
        // 2 and 90. The left limit is applied last and wins in a very narrow measure.
        if (place > c.at.mw - 10 * v->scalex) place = (short)(c.at.mw - 10 * v->scalex);
        if (place < 2 * v->scalex) place = (short)(2 * v->scalex);
        r->x = (short)(place / v->scalex);
        r->y = (short)((ty + y0) / unit_y);
        c.draw_item(r, DrawInvert);
    });
    c.touch(c.at);
    if (!sid) {
        c.draw_item(r, DrawNormal);
    } else {
        c.move_bound_symbols(sid, x0, y0, 0, 0, i, 1, 0);
        c.draw_measure(DrawNormal);
    }
    return tool_result::Handled;
}

// A press on rest i of the touched measure: erased in erase mode, else dragged.
short rest_pressed(ToolContext& c, short i)
{
    // Recorded as a move in both cases; `erase_rest` renames the entry.
    c.record(rest_undo::Moved);
    c.at.m->change_mes_flags(measure_flag::ExplicitVoice,
                             measure_flag::MidiCurrent | measure_flag::Flag20 | measure_flag::TiesChecked);
    return c.erase ? erase_rest(c, i) : drag_rest(c, i);
}

short enter_rest(ToolContext& c)
{
    CMeasure* m = c.at.m;
    Editeur* v = c.v;
    // A tool without a rest value of its own enters a quarter rest (3), which needs 0xF00 >> 3 =
    // 480 ticks of room. With no voice chosen, room is not checked.
    const short value = tool::is_rest_value(c.tool) ? tool::rest_value_of(c.tool) : 3;
    if (v->voice && !m->permettre_ajout_voix(v->voice, (short)(0xF00 >> value), 1)) {
        ToolContext::untouch();  // it beeped; nothing changed
        return tool_result::Handled;
    }
    c.record(rest_undo::Entered);
    const short voice_flag = v->voice ? measure_flag::ExplicitVoice : 0;
    m->change_mes_flags(voice_flag,
                        (short)(measure_flag::MidiCurrent | measure_flag::Flag20 | measure_flag::TiesChecked |
                                (voice_flag ? 0 : measure_flag::ExplicitVoice)));
    CRest* r = new CRest;
    r->x = (short)((c.x - c.at.mx + v->ox) / v->scalex - kRestLeftOfClick);
    r->rythm = value;
    r->voice = v->voice;
    r->adjust();
    m->add(r);
    c.draw_item(r, DrawNormal);
    return tool_result::Handled;
}

}  // namespace

short dispatch_editeur_silences(Editeur* v, Event* e)
{
    ToolContext c;
    if (!c.begin(v, e)) return tool_result::NotMine;
    ItemHit hit;
    // The finders stand in the opposite order to the note tool's, so here Own is a rest and Other
    // a note.
    switch (entry_press(c, find_rest_at, find_note_at, &hit)) {
    case EntryPress::Nothing: return tool_result::NotMine;
    case EntryPress::Other: return tool_result::HandOn;
    case EntryPress::Own: return rest_pressed(c, hit.item);
    case EntryPress::Measure: break;
    }
    if (c.tool == tool::Pointer) return tool_result::NotMine;
    if (c.erase) return tool_result::HandOn;
    return enter_rest(c);
}
