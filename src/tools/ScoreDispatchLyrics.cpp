#include "tools/ScoreDispatchLyrics.h"

#include <algorithm>
#include <vector>

#include "editor/Editeur.h"
#include "framework/CFont.h"
#include "framework/CScroll.h"
#include "framework/CUndoManager.h"
#include "framework/CUserPanel.h"
#include "framework/Event.h"
#include "framework/EventDispatch.h"
#include "framework/UserInput.h"
#include "layout/MeasureScaling.h"
#include "layout/PageFitting.h"
#include "layout/UtilitairesGroupesAccords.h"
#include "layout/UtilitairesPartition.h"
#include "score/CLyrics.h"
#include "score/CMeasure.h"
#include "score/CNote.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/MusicSettings.h"
#include "score/ToolNumbers.h"
#include "score/ToolsManager.h"
#include "tools/ToolContext.h"

namespace {

constexpr short kVerses = CLyrics::VERSES;
constexpr short kSyllableRight = 3;  // a syllable is centred this many units right of its note
constexpr short kNewHyphen = 10, kNewExtender = 8;
constexpr short kCaretUnits = 10;
constexpr short kStaffUnits = 24;
// The spacing tools: the extender's handle reaches 6 units beyond the line's length and 3 staff
// units above and below the baseline; a line is never dragged shorter than 5 units; a verse's
// box is at least 4 units wide; a verse stays 8 staff units under the one above.
constexpr float kExtenderHandle = 6, kExtenderBand = 3, kExtenderShortest = 5;
constexpr float kVerseBoxMinimum = 4, kVerseGap = 8;

// The selected measure's index, 0 when the selection is empty; a selection outside the score
// (measures or staves were removed since) is dropped first, with the caret it had drawn.
short selected_measure(Editeur* v)
{
    if (!doc || !doc->par_mes || !doc->par_por || !doc->par_id) return 0;
    if (!lyrics_selection_in_range(doc->par_mes, doc->par_por, column_count(), part_count())) {
        doc->par_mes = doc->par_por = doc->par_id = 0;
        if (doc->par_cur && v->up) v->up->dirty();
        doc->par_cur = 0;
        return 0;
    }
    return column_measure(doc->par_mes, doc->par_por);
}

// The measure of index `index` as the page shown holds it; false when it is not shown.
bool shown_measure(const Editeur* v, short index, ShownMeasure* out)
{
    return walk_shown(v, [&](const ShownMeasure& s) {
        if (s.index != index) return false;
        *out = s;
        return true;
    });
}

CLyrics* lyrics_of(CMeasure* m, short lid, bool last)
{
    CLyrics* found = nullptr;
    for (short i = 1; i <= m->total(); i++)
        if (CLyrics* l = m->get_lyrics_item(i); l && l->lid == lid) {
            found = l;
            if (!last) break;
        }
    return found;
}

// A lyrics item added to measure `index` is recorded for undo and changes the document.
void record_added(Editeur* v, short index, short opid)
{
    doc->modif = 1;
    if (!v->undo || !index) return;
    v->undo->set_operation(opid, kUndoActionEdit);
    v->undo->add_obj(reinterpret_cast<void**>(&doc->mes[index]), kUndoKindMeasure, 0, 0);
}

short lyrics_items(short index)
{
    short n = 0;
    for (short i = 1; index && i <= doc->mes[index]->total(); i++)
        if (doc->mes[index]->get_lyrics_item(i)) n++;
    return n;
}

// The lyrics items of one part, counted per column at its making; `record` then records every
// measure that has gained one since (the finders of the next and previous syllables give a note
// without lyrics an empty item, also while hyphens are re-centred), under operation `opid`. The
// record comes after the item was added: the level names the measures the operation touched.
class SyllablesAdded {
public:
    SyllablesAdded(Editeur* view, short part) : v(view), p(part)
    {
        for (short c = 1; c <= column_count(); c++) counts.push_back(lyrics_items(column_measure(c, p)));
    }
    void record(short opid) const
    {
        for (short c = 1; c <= column_count(); c++) {
            const short index = column_measure(c, p);
            const short before = c <= (short)counts.size() ? counts[c - 1] : 0;
            if (index && lyrics_items(index) > before) record_added(v, index, opid);
        }
    }

private:
    Editeur* v;
    short p;
    std::vector<short> counts;
};

// Runs a finder of the next or previous syllable on (ma, pa, lid); a syllable it had to add to a
// note is recorded.
void find_syllable(Editeur* v, bool right, short* ma, short* pa, short* lid)
{
    const SyllablesAdded added(v, *pa);
    if (right)
        trouver_paroles_a_droite(ma, pa, lid);
    else
        trouver_paroles_a_gauche(ma, pa, lid);
    added.record(lyrics_undo::Added);
}

// The hyphens of column ma (and of the column before, whose last one depends on this one's
// first syllable) centred again; a syllable added on the way is recorded.
void respace(Editeur* v, short ma, short pa, bool previous_too, short opid)
{
    const SyllablesAdded added(v, pa);
    ajuster_paroles(ma, pa);
    if (previous_too && ma > 1) ajuster_paroles((short)(ma - 1), pa);
    added.record(opid);
}

void draw_lyrics(ToolContext& c, CMeasure* m, CLyrics* l, short mode, float ss)
{
    staff_scale = ss;
    c.draw_item_in(m, l, mode);
}

short verse_font_size(const Editeur* v, CFont* font, float ss)
{
    return (short)(font->get_size() * v->scaley * ss);
}

short text_width(Editeur* v, const CLyrics* l, short verse, float ss)
{
    CFont fallback;
    CFont* font = doc->cha_font[verse - 1] ? doc->cha_font[verse - 1] : &fallback;
    v->up->set_font(font, 1.0f);
    v->up->set_font_size(verse_font_size(v, font, ss));
    return v->up->string_width_ascii(l->text[verse - 1].get());
}

short press_lyrics(Editeur* v, Event* e)
{
    ToolContext c;
    if (!c.begin(v, e)) return tool_result::NotMine;
    ItemHit hit;
    if (!find_note_at(v, c.x, c.y, &hit)) {
        // Nothing to select; a refused measure is not the tool's, anywhere in it.
        ShownMeasure under;
        return target_measure(v, c.x, c.y, &under) && is_refused(under.m) ? tool_result::NotMine : tool_result::Handled;
    }
    CMeasure* m = hit.at.m;
    if (is_refused(m)) return tool_result::NotMine;
    CNote* n = m->get_note_item(hit.item);
    if (!n) return tool_result::Handled;
    short ma = 0, pa = 0;
    localiser_mesure(hit.at.index, &ma, &pa);
    short lid = n->lid;
    if (!lid && n->cid) {
        InfoAccord info;
        get_info_accord(m, n->cid, &info);
        for (short k = 1; k <= info.tot && !lid; k++) {
            const short mi = info.tabm[k];
            if (mi < 1 || mi > doc->max_mes || !doc->mes[mi]) continue;
            if (CNote* other = doc->mes[mi]->get_note_item(info.tabi[k])) lid = other->lid;
        }
    }
    if (!lid) {
        record_added(v, hit.at.index, lyrics_undo::Added);
        CLyrics* l = new CLyrics;
        l->lid = lid = m->nouvel_id_paroles();
        n->lid = lid;
        l->x = (short)(n->x + kSyllableRight);
        m->add(l);
    } else if (lid == doc->par_id && ma == doc->par_mes && pa == doc->par_por) {
        return tool_result::Handled;
    }
    if (doc->par_cur) curseur_paroles(v, 0);
    doc->par_id = lid, doc->par_mes = ma, doc->par_por = pa;
    ToolContext::untouch();
    return tool_result::Handled;
}

bool holds_text(const CLyrics* l)
{
    for (short k = 0; k < kVerses; k++)
        if (l->text[k].get()[0]) return true;
    return false;
}

// A syllable of measure m, other than `besides`, that holds text; null when none does.
const CLyrics* sung_syllable(CMeasure* m, const CLyrics* besides)
{
    for (short i = 1; m && i <= m->total(); i++)
        if (const CLyrics* other = m->get_lyrics_item(i); other && other != besides && holds_text(other)) return other;
    return nullptr;
}

// A syllable about to take its first character joins the verse lines of the part's syllables:
// those of another syllable of its measure, else of the nearest measure before it, else after
// it, that holds one; so a syllable added beside verses the layout lowered stands level with
// them. A part without sung syllables leaves it where it stands.
void join_verse_lines(CMeasure* m, CLyrics* l, short ma, short pa)
{
    const CLyrics* model = sung_syllable(m, l);
    const short columns = column_count();
    for (short c = (short)(ma - 1); !model && c >= 1; c--)
        if (const short i = column_measure(c, pa)) model = sung_syllable(doc->mes[i], l);
    for (short c = (short)(ma + 1); !model && c <= columns; c++)
        if (const short i = column_measure(c, pa)) model = sung_syllable(doc->mes[i], l);
    if (model)
        for (short k = 0; k < kVerses; k++) l->y[k] = model->y[k];
}

// A syllable typed into a verse that now reaches the staff under its own, or the texts and music
// of the next system, moves that staff or system down as a drag of the verse line does: the
// layout is built again from the syllable's page, in the keystroke's undo level. False when
// the verse meets nothing there.
bool make_room_under_typed_verse(Editeur* v)
{
    if (!doc->mise_en_page_ok || !doc->pag) return false;
    for (short p = 1; p <= doc->tot_pag; p++) {
        if (!mesure_in_page(doc->par_mes, doc->par_por, p)) continue;
        if (!page_staves_stand_too_close(p, v->up)) return false;
        lay_out_again_from_page(v, p);
        // The lyrics caret drawn over the page goes with it; its next blink draws it again.
        doc->par_cur = 0;
        return true;
    }
    return false;
}

short type_into(ToolContext& c, CMeasure* m, CLyrics* l, LyricsKey key, unsigned char ch, float ss)
{
    Editeur* v = c.v;
    const short index = column_measure(doc->par_mes, doc->par_por);
    if (key == LyricsKey::Backspace) {
        record_added(v, index, lyrics_undo::Typed);
        curseur_paroles(v, 0);
    } else {
        curseur_paroles(v, 0);
        record_added(v, index, lyrics_undo::Typed);
    }
    // The syllable before, whose hyphen depends on this one's width.
    short pma = doc->par_mes, ppa = doc->par_por, plid = l->lid;
    find_syllable(v, false, &pma, &ppa, &plid);
    bool previous = !(plid == l->lid && pma == doc->par_mes);
    if (doc->cur_pag == 0 && pma < v->first_m) previous = false;
    CMeasure* pm = nullptr;
    CLyrics* pl = nullptr;
    if (previous) {
        if (const short pi = column_measure(pma, ppa)) pm = doc->mes[pi], pl = lyrics_of(pm, plid, false);
        if (pl) draw_lyrics(c, pm, pl, DrawErase, ss);
    }
    draw_lyrics(c, m, l, DrawErase, ss);
    if (!holds_text(l)) join_verse_lines(m, l, doc->par_mes, doc->par_por);
    CString& text = l->text[doc->par_h - 1];
    text.set(lyrics_typed(text.get(), key, ch).c_str());
    respace(v, doc->par_mes, doc->par_por, true, lyrics_undo::Typed);
    doc->modif = 1;
    if (v->clear_verses_of_music() || make_room_under_typed_verse(v)) return tool_result::Handled;
    if (pl) draw_lyrics(c, pm, pl, DrawNormal, ss);
    draw_lyrics(c, m, l, DrawNormal, ss);
    curseur_paroles(v, 1);
    return tool_result::Handled;
}

short toggle_line(ToolContext& c, CMeasure* m, CLyrics* l, bool hyphen, float ss)
{
    Editeur* v = c.v;
    curseur_paroles(v, 0);
    record_added(v, column_measure(doc->par_mes, doc->par_por), hyphen ? lyrics_undo::Hyphen : lyrics_undo::Extender);
    draw_lyrics(c, m, l, DrawErase, ss);
    const short h = (short)(doc->par_h - 1);
    if (hyphen)
        l->d[h] = toggled_hyphen(l->d[h]);
    else
        l->l[h] = toggled_extender(l->l[h]);
    respace(v, doc->par_mes, doc->par_por, false, hyphen ? lyrics_undo::Hyphen : lyrics_undo::Extender);
    draw_lyrics(c, m, l, DrawNormal, ss);
    curseur_paroles(v, 1);
    doc->modif = 1;
    return tool_result::Handled;
}

// The syllable reached by a move along the staff, when the view does not show its measure (on
// the next or previous page, past either end of the linear strip), is brought into sight: the
// page turns to it, or the strip starts at its measure, so that the typing goes on there. In
// the page view it is also scrolled into sight on its page. True when the view moved.
bool bring_selection_into_sight(Editeur* v)
{
    const short index = selected_measure(v);
    if (!index) return false;
    const short page = doc->cur_pag, first = doc->cur_mes, ox = v->ox, oy = v->oy;
    ShownMeasure shown;
    if (doc->cur_pag != 0) {
        v->rendre_visible_enpage(doc->par_mes, doc->par_por);
        if (doc->cur_pag != page) v->rafraichir_page();
    } else if (!shown_measure(v, index, &shown)) {
        doc->cur_mes = doc->par_mes;
        v->calculer_page_0();
        if (v->hor) v->hor->set_value(doc->cur_mes);
        if (v->up) v->up->dirty();
        if (v->upm) v->upm->dirty();
    }
    return doc->cur_pag != page || doc->cur_mes != first || v->ox != ox || v->oy != oy;
}

short key_lyrics(Editeur* v, Event* e)
{
    const short index = selected_measure(v);
    if (!index) return tool_result::NotMine;
    const float ss = staff_scale_of(doc->par_por);
    staff_scale = ss;
    ToolContext c;
    c.v = v, c.e = e;
    if (!shown_measure(v, index, &c.at)) return tool_result::NotMine;
    CMeasure* m = c.at.m;
    if (is_refused(m)) return tool_result::NotMine;
    CLyrics* l = lyrics_of(m, doc->par_id, true);
    if (!l) return tool_result::NotMine;
    if (doc->par_h < 1 || doc->par_h > kVerses) doc->par_h = 1;
    const LyricsKey key = lyrics_key_action(e->value, e->flags);
    switch (key) {
    case LyricsKey::NotMine: return tool_result::NotMine;
    case LyricsKey::Nothing: return tool_result::Handled;
    case LyricsKey::Unstorable: beep(); return tool_result::Handled;
    case LyricsKey::Next:
    case LyricsKey::Previous:
        curseur_paroles(v, 0);
        find_syllable(v, key == LyricsKey::Next, &doc->par_mes, &doc->par_por, &doc->par_id);
        // The view moved to the syllable is painted afresh; the caret comes at the next blink.
        if (!bring_selection_into_sight(v)) curseur_paroles(v, 1);
        return tool_result::Handled;
    case LyricsKey::VerseUp:
    case LyricsKey::VerseDown: {
        const short to = (short)(doc->par_h + (key == LyricsKey::VerseUp ? -1 : 1));
        if (to < 1 || to > kVerses) return tool_result::Handled;
        curseur_paroles(v, 0);
        doc->par_h = to;
        curseur_paroles(v, 1);
        return tool_result::Handled;
    }
    case LyricsKey::Hyphen: return toggle_line(c, m, l, true, ss);
    case LyricsKey::Extender: return toggle_line(c, m, l, false, ss);
    case LyricsKey::Backspace:
    case LyricsKey::Character: return type_into(c, m, l, key, (unsigned char)(e->value & 0xFF), ss);
    }
    return tool_result::NotMine;
}

// ---- The spacing tools ----

// One verse of one lyrics item found under a press of a spacing tool.
struct VerseHit {
    ShownMeasure at;
    CLyrics* l = nullptr;
    short verse = 0;  // 1 to 8
};

// Where verse v (1 to 8) of item l lies in the view: x0 its centre, y0 its baseline.
struct VersePlace {
    float x0, y0;
};
VersePlace verse_place(const Editeur* v, const ShownMeasure& s, const CLyrics* l, short verse)
{
    const float sc = v->scalex;
    return {(float)(short)(s.mx + l->x * sc), (float)(short)(s.my + (kStaffUnits + l->y[verse - 1]) * sc * s.ss)};
}

bool find_extender(Editeur* v, const ToolContext& c, VerseHit* hit)
{
    const float sc = v->scalex, px = (float)(c.x + v->ox), py = (float)(c.y + v->oy);
    return walk_shown(v, [&](const ShownMeasure& s) {
        if (is_refused(s.m)) return false;
        for (short i = 1; i <= s.m->total(); i++) {
            CLyrics* l = s.m->get_lyrics_item(i);
            for (short k = 1; l && k <= kVerses; k++) {
                if (l->l[k - 1] == -1) continue;
                const VersePlace p = verse_place(v, s, l, k);
                const short w = text_width(v, l, k, s.ss);
                const float xl = (float)(short)(l->l[k - 1] * sc + p.x0 + w / 2);
                if (extender_handle_holds(xl, p.y0, px, py, sc, s.ss)) {
                    *hit = {s, l, k};
                    return true;
                }
            }
        }
        return false;
    });
}

bool find_verse(Editeur* v, const ToolContext& c, VerseHit* hit)
{
    const float sc = v->scalex, px = (float)(c.x + v->ox), py = (float)(c.y + v->oy);
    return walk_shown(v, [&](const ShownMeasure& s) {
        if (is_refused(s.m) || !spans_x(v, s, c.x)) return false;
        for (short i = 1; i <= s.m->total(); i++) {
            CLyrics* l = s.m->get_lyrics_item(i);
            short found = 0;
            for (short k = 1; l && k <= kVerses; k++) {
                const VersePlace p = verse_place(v, s, l, k);
                if (verse_box_holds(p.x0, p.y0, text_width(v, l, k, s.ss), px, py, sc, s.ss)) found = k;
            }
            if (found) {
                *hit = {s, l, found};
                return true;
            }
        }
        return false;
    });
}

// The modal drag of an extender's end (tool 60).
short drag_extender(ToolContext& c, const VerseHit& h)
{
    Editeur* v = c.v;
    c.record(lyrics_undo::ExtenderLength);
    const float sc = v->scalex;
    short& length = h.l->l[h.verse - 1];
    const short start = (short)(length * sc);
    short last = 0;
    do {
        const short dx = extender_drag_offset((short)(get_mouse_x() - c.gx), start, sc);
        if ((short)((short)((last - dx) / sc) * sc) != 0) {
            draw_lyrics(c, c.at.m, h.l, DrawErase, c.at.ss);
            last = (short)((short)(dx / sc) * sc);
            length = extender_length_after(last, start, sc);
            draw_lyrics(c, c.at.m, h.l, DrawNormal, c.at.ss);
        }
        modal_turn();
    } while (get_mouse_left());
    doc->modif = 1;
    return tool_result::Handled;
}

// The measures (indexes in Document.mes) that a verse move with those modifiers reaches besides
// the dragged syllable's own, which is `index` at column ma of part pa, in staff `staff` of the
// system shown.
std::vector<short> spread_measures(VerseSpread spread, short index, short staff, short pa)
{
    std::vector<short> out;
    if (spread == VerseSpread::System && staff >= 1 && staff <= doc->max_por && doc->por[staff]) {
        const Portee* p = doc->por[staff];
        for (short j = 1; j <= p->tot_mes; j++) {
            const short m = p->mes[j];
            if (m != index && m >= 1 && m <= doc->max_mes && doc->mes[m]) out.push_back(m);
        }
    } else if (spread == VerseSpread::Part) {
        for (short col = 1; col <= column_count(); col++)
            if (const short m = column_measure(col, pa); m && m != index) out.push_back(m);
    }
    return out;
}

// Verses from `verse` down of item l moved by n staff units.
void move_verses(CLyrics* l, short verse, float n)
{
    for (short k = verse; k <= kVerses; k++) l->y[k - 1] = (short)(l->y[k - 1] + n);
}

// Verses moved down onto the staff under theirs, or onto the next system, move that staff or
// system down: the layout is built again from the first page where they meet, in the drag's
// undo level. Verses that meet nothing move nothing.
void make_room_under_verses(Editeur* v)
{
    if (!doc->mise_en_page_ok || !doc->pag) return;
    for (short p = 1; p <= doc->tot_pag; p++)
        if (page_staves_stand_too_close(p, v->up)) {
            lay_out_again_from_page(v, p);
            return;
        }
}

// The modal drag of a verse line (tool 59), spread by the press's modifiers.
short drag_verse(ToolContext& c, const VerseHit& h)
{
    Editeur* v = c.v;
    c.record(lyrics_undo::VerseHeight);
    const float unit = v->scaley * c.at.ss;
    short start[kVerses];
    for (short k = 0; k < kVerses; k++) start[k] = (short)(h.l->y[k] * unit);
    short last = 0;
    do {
        const short dy = verse_drag_offset((short)(get_mouse_y() - c.gy), h.verse, start, unit);
        const short q = (short)((short)(dy / unit) * unit);
        if (q != last) {
            draw_lyrics(c, c.at.m, h.l, DrawErase, c.at.ss);
            last = q;
            for (short k = h.verse; k <= kVerses; k++) h.l->y[k - 1] = (short)((q + start[k - 1]) / unit);
            draw_lyrics(c, c.at.m, h.l, DrawNormal, c.at.ss);
        }
        modal_turn();
    } while (get_mouse_left());
    doc->modif = 1;

    const VerseSpread spread = verse_spread_of(c.e->flags);
    if (spread == VerseSpread::Syllable || last == 0) {
        make_room_under_verses(v);
        return tool_result::Handled;
    }
    const float n = last / unit;
    auto move_measure = [&](CMeasure* m, bool drawn) {
        for (short i = 1; i <= m->total(); i++) {
            CLyrics* l = m->get_lyrics_item(i);
            if (!l || l == h.l) continue;
            if (drawn) draw_lyrics(c, m, l, DrawErase, c.at.ss);
            move_verses(l, h.verse, n);
            if (drawn) draw_lyrics(c, m, l, DrawNormal, c.at.ss);
        }
    };
    move_measure(c.at.m, true);
    short ma = 0, pa = 0;
    localiser_mesure(c.at.index, &ma, &pa);
    for (short index : spread_measures(spread, c.at.index, c.at.staff, pa)) {
        if (v->undo) v->undo->add_obj(reinterpret_cast<void**>(&doc->mes[index]), kUndoKindMeasure, 0, 0);
        short ima = 0, ipa = 0;
        localiser_mesure(index, &ima, &ipa);
        move_measure(doc->mes[index], mesure_in_page(ima, ipa, doc->cur_pag) != 0);
    }
    make_room_under_verses(v);
    return tool_result::Handled;
}

short press_spacing(Editeur* v, Event* e)
{
    ToolContext c;
    if (!c.begin(v, e)) return tool_result::NotMine;
    VerseHit hit;
    const bool extender = c.tool == tool::LyricsSpacingWide;
    if (!(extender ? find_extender(v, c, &hit) : find_verse(v, c, &hit))) return tool_result::NotMine;
    c.touch(hit.at);
    return extender ? drag_extender(c, hit) : drag_verse(c, hit);
}

}  // namespace

LyricsKey lyrics_key_action(short value, short flags)
{
    switch (value) {
    case 0x7C: return LyricsKey::Nothing;  // "|" separates the verses in the file
    case 0x0D: return LyricsKey::Next;
    case 0x08: return LyricsKey::Backspace;
    case 0x1C: return LyricsKey::Previous;
    case 0x1D: return LyricsKey::Next;
    case 0x1E: return LyricsKey::VerseUp;
    case 0x1F: return LyricsKey::VerseDown;
    case 0x09: return (flags & EvfShift) ? LyricsKey::Previous : LyricsKey::Next;
    case 0x2D: return LyricsKey::Hyphen;
    case 0x5F: return LyricsKey::Extender;
    case kUnstorableKey: return LyricsKey::Unstorable;
    default: return value >= 0x20 && value <= 0xFF ? LyricsKey::Character : LyricsKey::NotMine;
    }
}

std::string lyrics_typed(const std::string& text, LyricsKey key, unsigned char c)
{
    std::string t = text;
    if (key == LyricsKey::Backspace) {
        if (!t.empty()) t.pop_back();
    } else if (key == LyricsKey::Character && (int)t.size() < kLyricsTypedMax && c != '|' && c != 0) {
        t.push_back((char)c);
    }
    return t;
}

short toggled_hyphen(short d)
{
    return d == -1 ? kNewHyphen : (short)-1;
}
short toggled_extender(short l)
{
    return l == -1 ? kNewExtender : (short)-1;
}

bool lyrics_selection_in_range(short par_mes, short par_por, short columns, short staves)
{
    return par_mes >= 1 && par_por >= 1 && par_mes <= columns && par_por <= staves;
}

bool extender_handle_holds(float xl, float y0, float px, float py, float s, float ss)
{
    return xl <= px && px <= xl + kExtenderHandle * s && y0 - kExtenderBand * s * ss <= py &&
        py <= y0 + kExtenderBand * s * ss;
}

bool verse_box_holds(float x0, float y0, short w, float px, float py, float s, float ss)
{
    const short ww = (short)std::max((float)w, kVerseBoxMinimum * s);
    return x0 - ww / 2 <= px && px <= x0 + ww / 2 && y0 - kCaretUnits * s * ss <= py && py <= y0;
}

short extender_drag_offset(short dx, short start, float s)
{
    return dx + start < kExtenderShortest * s ? (short)(kExtenderShortest * s - start) : dx;
}

short extender_length_after(short last, short start, float s)
{
    return (short)((last + start) / s);
}

short verse_drag_offset(short dy, short verse, const short* start, float unit)
{
    if (verse <= 1) return dy + start[0] < 0 ? (short)-start[0] : dy;
    const float limit = start[verse - 2] + kVerseGap * unit;
    return start[verse - 1] + dy < limit ? (short)(limit - start[verse - 1]) : dy;
}

VerseSpread verse_spread_of(short flags)
{
    const bool shift = (flags & EvfShift) != 0, ctrl = (flags & EvfCtrl) != 0;
    if (shift && ctrl) return VerseSpread::Syllable;
    if (shift) return VerseSpread::Measure;
    if (ctrl) return VerseSpread::System;
    return VerseSpread::Part;
}

short dispatch_editeur_paroles(Editeur* v, Event* e)
{
    if (!v || !e || !pal || !set_cur_doc(v->id, v->sub_id) || !doc) return tool_result::NotMine;
    const short t = pal->get_tool();
    if (!tool::is_lyrics(t)) return tool_result::NotMine;
    if (t != tool::Lyrics) return e->type == EvPress ? press_spacing(v, e) : static_cast<short>(tool_result::NotMine);
    if (e->type == EvPress) return press_lyrics(v, e);
    if (e->type == EvKey) return key_lyrics(v, e);
    return tool_result::NotMine;
}

void curseur_paroles(Editeur* v, short show)
{
    if (!v || !v->up || !set_cur_doc(v->id, v->sub_id) || !doc) return;
    if (show == doc->par_cur) return;
    const short index = selected_measure(v);
    if (!index) return;
    ShownMeasure s;
    if (!shown_measure(v, index, &s)) return;
    const float ss = staff_scale_of(doc->par_por);
    CMeasure* m = s.m;
    if (doc->par_h < 1 || doc->par_h > kVerses) doc->par_h = 1;
    if (CLyrics* l = lyrics_of(m, doc->par_id, false)) {
        const short w = text_width(v, l, doc->par_h, ss);
        short x = (short)(l->x * v->scalex - v->ox);
        x = (short)(x + w / 2);
        x = (short)(x + m->x * v->scalex);
        short yb = (short)(v->scaley * kStaffUnits * ss + l->y[doc->par_h - 1] * v->scaley * ss - v->oy);
        yb = (short)(yb + m->y * v->scaley);
        const short yt = (short)(yb - kCaretUnits * v->scaley * ss);
        v->up->draw_line(x, yt, x, yb, show ? 0 : 1);
        doc->par_cur = show;
        return;
    }
    CNote* carrier = nullptr;
    for (short i = 1; i <= m->total(); i++)
        if (CNote* n = m->get_note_item(i); n && n->lid == doc->par_id) carrier = n;
    if (!carrier) return;
    CLyrics* l = new CLyrics;
    l->lid = doc->par_id;
    l->x = (short)(carrier->x + kSyllableRight);
    for (short i = 1; i <= m->total(); i++)
        if (CLyrics* first = m->get_lyrics_item(i)) {
            for (short k = 0; k < kVerses; k++) l->y[k] = first->y[k];
            break;
        }
    if (v->undo) v->undo->new_level(lyrics_undo::Added, kUndoActionEdit);
    record_added(v, index, lyrics_undo::Added);
    m->add(l);
}
