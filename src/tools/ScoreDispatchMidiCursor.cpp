/*
 * Step entry from the keyboard: a bar stands at the column, staff and x held in the document
 * (`curseur_ma`, `curseur_pa`, `curseur_x`), and keys type notes there, take them back, move the
 * bar or send a tool press to the item on its left. The dispatcher offers each event to the
 * navigation handler first, then to click placement, deletion, note entry or the shortcuts. Plain
 * functions decide spelling, room and bar places, and the view helpers apply the result to the
 * measure. The bar is drawn by inversion, so it must be erased before any of those three fields
 * changes and drawn again afterwards.
 */
#include "tools/ScoreDispatchMidiCursor.h"

#include <algorithm>

#include "editor/Editeur.h"
#include "editor/EditorServices.h"
#include "editor/ItemHitTest.h"
#include "editor/ToolDispatch.h"
#include "framework/CScroll.h"
#include "framework/CUndoManager.h"
#include "framework/CUserPanel.h"
#include "framework/CWindow.h"
#include "framework/Event.h"
#include "framework/LocalTime.h"
#include "framework/UserInput.h"
#include "layout/Justification.h"
#include "layout/UtilitairesGroupesAccords.h"
#include "layout/UtilitairesPartition.h"
#include "midi/PlayRecordManager.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/MusicClasses.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "score/ScoreItems.h"
#include "score/Signatures.h"
#include "score/ToolNumbers.h"
#include "score/ToolsManager.h"
#include "tools/ScoreDispatchAccidentals.h"
#include "tools/ScoreDispatchMiscellaneous.h"
#include "tools/ToolContext.h"
#include "tools/WholeRest.h"

// ---- Decisions ----

namespace {

constexpr short kBlinkMs = 400;
// An item this far away or farther counts as not found, since the searches accept strictly smaller
// distances.
constexpr short kNoDistance = 10000;  // search bound of the nearest item
constexpr short kBarMargin = 2;  // the bar stays this far inside the measure's ends

short mod(short a, short n)
{
    // The remainder of a negative number is negative in C++, so n is added before the second
    // remainder: -1 modulo 12 becomes 11. The spelling code relies on this for keys with a
    // negative value.
    return (short)(((a % n) + n) % n);
}

// The black keys' spellings for one mode: pitch class, degree and alteration with the bit
// clear, degree and alteration with the bit set.
struct BlackKey {
    short bit, pitch_class, deg_clear, acc_clear, deg_set, acc_set;
};
// Pitch class 6, for instance, is degree 3 raised while bit 0x04 is clear and degree 4 lowered
// once it is set.
constexpr BlackKey kBlackKeys[] = {
    {0x01, 1, 0, 1, 1, -1}, {0x02, 3, 1, 1, 2, -1},  {0x04, 6, 3, 1, 4, -1},
    {0x08, 8, 4, 1, 5, -1}, {0x10, 10, 5, 1, 6, -1},
};

}  // namespace

// Spells in a key of value 0 and carries the result over to the real key. With value 1, pitch 68
// reduces to class (68 - 7) mod 12 = 1, which is degree 0 raised while its bit is clear; the
// degree then becomes (4 + 0) mod 7 = 4, so the note is step 7 * 5 + 4 = 39 before the clef is
// taken off. `shown` affects the accidental but not `y`, so a caller may ask for the place first.
Spelling spell_at_cursor(short pitch, short value, short mode, short context, short clef, const short* taba,
                         short shown)
{
    short deg[12], acc[12];
    std::copy(tab_deg, tab_deg + 12, deg);
    std::copy(tab_acc, tab_acc + 12, acc);
    // `context` packs five bits for each mode: mode 2 starts at bit 5, mode 3 at bit 10, and any
    // other mode uses the lowest five.
    const short bits = (short)(context >> (mode == 2 ? 5 : mode == 3 ? 10 : 0));
    for (const BlackKey& k : kBlackKeys) {
        const bool set = (bits & k.bit) != 0;
        deg[k.pitch_class] = set ? k.deg_set : k.deg_clear;
        acc[k.pitch_class] = set ? k.acc_set : k.acc_clear;
    }
    const short r = mod((short)(pitch - 7 * value), 12);
    const short a = acc[r], d = deg[r];
    const short n = mod((short)(4 * value + d), 7);
    short s = (short)(7 * (pitch / 12) + n);
    if (n == 6 && pitch % 12 < 5) s = (short)(s - 7);  // a B sharp belongs to the octave below
    if (n == 0 && pitch % 12 == 11) s = (short)(s + 7);  // a C flat to the octave above
    s = (short)(s - clef_constant(clef));
    const short index = (short)(s + 19);
    // A step outside the table is treated as one the key leaves unaltered.
    const short e = index >= 0 && index < TABA_SIZE ? taba[index] : 0;
    short code = 0;
    // The code written depends on what the key already does to the step. Where `e` is 0, a raised
    // note gets 4 and a lowered one 2; a note that is neither raised nor lowered in the key writes
    // nothing.
    if (a == 1)
        code = e == -3 ? 4 : (e + 3 < 5 ? (short)(e + 4) : 0);
    else if (a == -1)
        code = e == -3 ? 2 : (short)(e + 2);
    Spelling out;
    // A staff step is 3 units and y grows downwards, so a higher pitch has a smaller y.
    out.y = (short)((45 - s) * 3);
    // With an accidental already shown on the line, the note is compared with what that accidental
    // leaves in force. If 4 is shown and the note needs 4, nothing is written; if it needs none, 3
    // is written to cancel it; if 3 is already shown, that cancelling is not repeated. Zero or a
    // negative `shown` skips this step.
    if (shown > 0) {
        const short in_force = code == 0 && e != 0 ? (short)(e + 3) : code;
        code = in_force == shown ? 0 : (in_force == 0 && shown != 3) ? 3 : in_force;
    }
    out.alt = code;
    return out;
}

StepKey step_key_action(short key, short flags)
{
    const bool shift = (flags & EvfShift) != 0;
    switch (key) {
    case 8: return StepKey::TakeBack;
    case 9: return shift ? StepKey::PreviousMeasure : StepKey::NextMeasure;
    case 0x1C: return StepKey::PreviousItem;
    case 0x1D: return StepKey::NextItem;
    case 0x1E: return StepKey::StaffAbove;
    case 0x1F: return StepKey::StaffBelow;
    // The digits 0 to 8 are note values; 9 is not one and goes to the shortcuts like any other
    // key.
    default: return key >= '0' && key <= '8' ? StepKey::Note : StepKey::Shortcut;
    }
}

StepShortcut step_shortcut_action(short tool)
{
    switch (tool) {
    case tool::StepCursor: return StepShortcut::Cursor;
    case tool::Dot: return StepShortcut::Dot;
    case tool::Tie: return StepShortcut::Tie;
    case tool::StemFlip: return StepShortcut::StemFlip;
    case tool::BeamBreak: return StepShortcut::Beam;
    default: return StepShortcut::Other;
    }
}

bool in_line(short item_voice, short voice)
{
    // Voices 0 and 1 fill the same line of the measure, while each voice from 2 up has its own.
    return voice >= 2 ? item_voice == voice : item_voice == 0 || item_voice == 1;
}

// Adds up the lengths in the voice's line and tests whether `ticks` more still fit, an exact fill
// being allowed: with 2880 held in a measure of 3840, 960 fits and 961 does not. Notes sharing a
// nonzero `cid` sound together, so only the first one met is counted.
bool fits_line(const std::vector<LineItem>& items, short voice, int32_t ticks, int32_t measure_length)
{
    int32_t held = 0;
    std::vector<short> chords;
    for (const LineItem& i : items) {
        if (!in_line(i.voice, voice)) continue;
        if (i.cid != 0) {
            if (std::count(chords.begin(), chords.end(), i.cid)) continue;
            chords.push_back(i.cid);
        }
        held += i.length;
    }
    return held + ticks <= measure_length;
}

short advance_bar(short x, short delta, short width)
{
    // The sum is compared as an int and narrowed only after the cap, so a large advance cannot
    // wrap before it is limited.
    return (short)std::min<int>(x + delta, width - kBarMargin);
}

// Returns the greatest x strictly left of the bar, or -1 when there is none. Being strict matters
// after a deletion: the bar is left on the x just removed, and the next search must look beyond
// it.
short nearest_left(const std::vector<short>& xs, short x)
{
    short best = -1, distance = kNoDistance;
    for (short i : xs)
        if (i < x && x - i < distance) distance = (short)(x - i), best = i;
    return best;
}

namespace {
short nearest_right(const std::vector<short>& xs, short x)
{
    short best = -1, distance = kNoDistance;
    for (short i : xs)
        if (i > x && i - x < distance) distance = (short)(i - x), best = i;
    return best;
}
}  // namespace

// Moves the bar just past the next item: between it and the one after, or 12 units past it when it
// is the last. With items at 20 and 40 and the bar at 10, the result is (20 + 40 + 7) / 2 = 33;
// from there it is 52, if the measure is wide enough. -1 tells the caller that nothing is left on
// the right, so it may go on to the next column.
short step_right_bar(const std::vector<short>& xs, short x, short width)
{
    const short r = nearest_right(xs, x);
    if (r < 0) return -1;
    const short s = nearest_right(xs, r);
    const short to = s < 0 ? (short)(r + 12) : (short)((r + s + 7) / 2);
    return std::min<short>(to, (short)(width - kBarMargin));
}

// Mirror of the step to the right: the bar passes the item on its left and stops between it and
// the one before. With items at 20 and 40, a bar at 50 goes to 33 and then to 20 - 6 = 14, but not
// nearer the measure's start than `front` plus the margin. -1 means no item on the left.
short step_left_bar(const std::vector<short>& xs, short x, short front)
{
    const short l = nearest_left(xs, x);
    if (l < 0) return -1;
    const short s = nearest_left(xs, l);
    const short to = s < 0 ? (short)(l - 6) : (short)((l + s + 7) / 2);
    return std::max<short>(to, (short)(front + kBarMargin));
}

StepCursorHooks default_step_cursor_hooks()
{
    StepCursorHooks h;
    h.take_prepared_note = []() -> CNote* { return nullptr; };
    return h;
}
StepCursorHooks step_cursor_hooks = default_step_cursor_hooks();

// Keeps the pitch of a note placed for the treble clef when another clef is in force, by shifting
// it 3 units for each step between the two clef constants. It must use the same constants and step
// size as the spelling.
short place_for_clef(short treble_y, short clef)
{
    return (short)(treble_y + 3 * (clef_constant(clef) - clef_constant(kTrebleClefKind)));
}

// ---- The cursor on the view ----

namespace {

// The cursor's measure and its slot, looked up again each time.
struct CursorPlace {
    CMeasure* m = nullptr;
    short index = 0;  // in Document.mes
};
// Goes from column and staff to the measure through the first system, checking each index, counted
// from 1, and each pointer on the way. Any failure gives a null `m` and index 0, which callers
// must test before use.
CursorPlace place_of(short ma, short pa)
{
    CursorPlace p;
    Document* d = doc;
    if (!d || !d->sys || !d->sys[1] || pa < 1 || pa > d->sys[1]->tot_por) return p;
    const short staff = d->sys[1]->por[pa];
    if (staff < 1 || staff > d->max_por || !d->por[staff]) return p;
    Portee* s = d->por[staff];
    if (ma < 1 || ma > s->tot_mes) return p;
    const short i = s->mes[ma];
    if (i < 1 || i > d->max_mes || !d->mes[i]) return p;
    p.m = d->mes[i];
    p.index = i;
    return p;
}
CursorPlace cursor_place()
{
    return place_of(doc->curseur_ma, doc->curseur_pa);
}

// The number of columns is read from the first staff of the first system; 0 when that staff cannot
// be reached.
short columns()
{
    Document* d = doc;
    if (!d->sys || !d->sys[1] || d->sys[1]->tot_por < 1) return 0;
    const short staff = d->sys[1]->por[1];
    return staff >= 1 && staff <= d->max_por && d->por[staff] ? d->por[staff]->tot_mes : 0;
}

bool on_page(short ma, short pa)
{
    return mesure_in_page(ma, pa, doc->cur_pag) != 0;
}

void set_scale_for(short pa)
{
    staff_scale = pa >= 1 ? staff_scale_of(pa) : 1.0f;
}

// The bar: erased before a change and drawn after it, so that it never leaves a mark.
void bar_first_half(Editeur* v)
{
    // Inverting the same pixels twice restores them, so this has to run while the three cursor
    // fields still hold the place where the bar was drawn.
    if (v->curseur_visible && on_page(doc->curseur_ma, doc->curseur_pa)) {
        set_scale_for(doc->curseur_pa);
        v->invert_curseur();
    }
}
void bar_second_half(Editeur* v)
{
    if (v->curseur_visible && on_page(doc->curseur_ma, doc->curseur_pa)) {
        set_scale_for(doc->curseur_pa);
        v->invert_curseur();
        // The next blink is put off, so the bar stays steady for a moment after each move.
        v->next_time_curseur = get_time_pos() + kBlinkMs;
    }
}
void hide_bar(Editeur* v)
{
    if (v->curseur_visible && on_page(doc->curseur_ma, doc->curseur_pa)) {
        v->invert_curseur();
        v->next_time_curseur = get_time_pos() + kBlinkMs;
        // Unlike the first half, this marks the bar as not shown, so a later second half draws
        // nothing.
        v->curseur_visible = 0;
    }
}

// The whole panel will be painted again, so the bar is marked as gone: inverting it on the old
// picture would leave a stray mark after the repaint.
void reset_linear_view(Editeur* v)
{
    v->lin_ok = 0;
    if (v->up) v->up->dirty();
    if (v->upm) v->upm->dirty();
    v->curseur_visible = 0;
    if (v->hor) v->hor->set_value(doc->cur_mes);
}

// The measure drawn again at the view's scroll.
void draw_measure(Editeur* v, CMeasure* m, short mode, short restore)
{
    // The origin is shifted by the scroll for this one drawing, and both it and `cur_mes_draw` are
    // put back, because callers carry on with the panel as they had it.
    short x0 = 0, y0 = 0;
    v->up->get_origin(&x0, &y0);
    v->up->set_origin((short)(x0 - v->ox), (short)(y0 - v->oy));
    CMeasure* drawn = cur_mes_draw;
    cur_mes_draw = m;
    m->draw_object(v->up, restore, v, mode, v->scalex, v->scaley);
    cur_mes_draw = drawn;
    v->up->set_origin(x0, y0);
}

bool recording()
{
    return mpr && mpr->get_rec_but();
}

// The record staff and the MIDI thru channels follow staff pa, except while recording.
void follow_staff(short pa)
{
    Document* d = doc;
    if (recording() || d->rec_piste == pa || pa < 1 || pa > d->tot_ins) return;
    d->rec_piste = pa;
    // All sixteen channels are directed to the staff's own channel; `canal` counts from 1 and the
    // hook is given a number from 0.
    for (short c = 0; c < 16; c++)
        if (editeur_hooks.set_midi_thru) editeur_hooks.set_midi_thru(c, (unsigned char)(d->ins[pa].canal - 1));
    for (short i = 1; i <= 10; i++) {
        View* view = d->vue[i];
        if (view && view->get_type() == 2 && view->win) view->win->dirty();
    }
}

// A view voice of 0 stands for all voices at once.
bool in_voice(const Editeur* v, short voice)
{
    return v->voice == 0 || voice == v->voice;
}

// The x of the notes (and rests) of m in the view's voice.
std::vector<short> item_xs(const Editeur* v, CMeasure* m, bool rests)
{
    std::vector<short> xs;
    for (short i = 1; i <= m->total(); i++) {
        if (CNote* n = m->get_note_item(i); n && in_voice(v, n->voice)) xs.push_back(n->x);
        if (CRest* r = m->get_rest_item(i); r && rests && in_voice(v, r->voice)) xs.push_back(r->x);
    }
    return xs;
}

// Has to be called before the measure is altered, so that the undo step is taken from its old
// contents. Without an undo manager or a valid slot the document is still marked modified.
void record(Editeur* v, short opid, short index)
{
    doc->modif = 1;
    if (!v->undo || !index) return;
    v->undo->set_operation(opid, kUndoActionEdit);
    v->undo->add_obj(reinterpret_cast<void**>(&doc->mes[index]), kUndoKindMeasure, 0, 0);
}

// ---- Entry ----

// The notes and rests of m as the room left at the bar counts them. A whole rest alone in its
// measure stands for an empty measure: it takes the notes typed there, as it always did.
std::vector<LineItem> line_items(CMeasure* m)
{
    std::vector<LineItem> items;
    if (m->one_pause_measure()) return items;
    for (short i = 1; i <= m->total(); i++) {
        if (CNote* n = m->get_note_item(i)) items.push_back({n->voice, n->length, n->cid});
        if (CRest* r = m->get_rest_item(i)) items.push_back({r->voice, r->length, 0});
    }
    return items;
}

// Whether one more dot on the note or rest fits its line; a dot that has no room beeps.
bool dot_fits(const CursorPlace& at, const CNote* n, const CRest* r)
{
    const short rythm = n ? n->rythm : r->rythm;
    const short dots = dots_after(n ? n->point : r->point, rythm, false);
    if (dots < 0) return true;  // the dot tool refuses it itself
    const short voice = n ? n->voice : r->voice;
    // The item's present length is already among the line items, so only the ticks of the added
    // dot are tested against the room left.
    if (fits_line(line_items(at.m), voice, dot_ticks(rythm, dots), at.m->length)) return true;
    beep();
    return false;
}

// The clef in force at the bar: the one at the start of the column, then the measure's own
// clefs left of the bar.
short clef_at_bar(CMeasure* m)
{
    short c = get_clef_start(doc->curseur_ma, doc->curseur_pa);
    // Where several clefs stand left of the bar, the last one in item order decides.
    for (short i = 1; i <= m->total(); i++)
        if (CClef* k = m->get_clef_item(i); k && k->x < doc->curseur_x) c = k->id;
    return c;
}

// The accidental already shown on line y left of the bar: the alt of the rightmost note there
// with one, -1 when none.
short shown_on_line(CMeasure* m, short y)
{
    short best_x = -32000, alt = -1;
    for (short i = 1; i <= m->total(); i++) {
        CNote* n = m->get_note_item(i);
        // Notes within `kDeleteWindow` of the bar do not count as earlier ones, so a note typed on
        // top of others is not spelled as following them.
        if (!n || n->y != y || n->x > doc->curseur_x - kDeleteWindow || !n->alt) continue;
        if (n->x > best_x) best_x = n->x, alt = n->alt;
    }
    return alt;
}

// Common end of note entry and dotting: moves the bar, then spaces the column again if the extract
// asks for it, or else only redraws the measure. The bar is hidden first because erasing it needs
// its old x.
short advance(Editeur* v, CursorPlace at, short delta)
{
    Document* d = doc;
    hide_bar(v);
    d->curseur_x = advance_bar(d->curseur_x, delta, at.m->width);
    // Spacing may change the first column shown; comparing with this saved value tells whether the
    // linear view has to be rebuilt.
    const short shown = d->cur_mes;
    if (d->sub_doc[d->cur_sub_doc].actif_just)
        v->justifier_et_dessiner(d->curseur_ma, d->curseur_pa);
    else
        draw_measure(v, at.m, DrawNormal, 1);
    v->clear_verses_of_music();
    // Spacing the measure again draws its notes out of their old places in white, which leaves
    // their edges: the measure is painted afresh.
    repaint_measure_band(v, at.m, staff_scale_of(d->curseur_pa));
    if (d->cur_mes != shown) reset_linear_view(v);
    v->rendre_visible_enpage(d->curseur_ma, d->curseur_pa);
    return tool_result::Handled;
}

// Builds the note, or takes over a prepared one, and inserts it only once it is known to fit its
// line. The room test comes before the undo record and the change of the measure, so a refused
// note leaves neither behind.
short enter_note(Editeur* v, short digit)
{
    Document* d = doc;
    CursorPlace at = cursor_place();
    if (!at.m || !on_page(d->curseur_ma, d->curseur_pa)) return tool_result::NotMine;
    if (is_refused(at.m)) {
        beep();  // its items are not even drawn: nothing is typed into it
        return tool_result::Handled;
    }
    // A negative x means the bar has no place in the measure yet; it starts just after the head
    // part.
    if (d->curseur_x < 0) d->curseur_x = (short)(at.m->front + kBarMargin);
    const short clef = clef_at_bar(at.m);
    CKeySig* key = get_armure_start((short)(d->curseur_ma + 1), d->curseur_pa);
    short value = 0, mode = 1;
    // Without a key, or with one of type 2, the spelling starts from value 0 and mode 1.
    if (key && key->type != 2) value = key->value, mode = key->mode;
    short taba[TABA_SIZE];
    armure_to_taba(key, taba);

    CNote* n = new CNote;
    n->x = d->curseur_x;
    n->rythm = digit;
    // The spelling is asked for twice: the first call gives the line, and only then can the
    // accidentals already on that line be looked up for the second call.
    n->y = spell_at_cursor(kStepPitch, value, mode, d->contexte_alt_acc, clef, taba, -1).y;
    n->adjust();
    n->alt = spell_at_cursor(kStepPitch, value, mode, d->contexte_alt_acc, clef, taba, shown_on_line(at.m, n->y)).alt;
    if (v->voice) n->voice = v->voice;
    // y falls as the pitch rises, so notes placed above 12 get direction 1.
    if (n->y < 12) n->dir = 1;
    n->ajuster_hampe();
    // The prepared note belongs to this function once the hook has returned it: it replaces the
    // plain note, which is deleted, and is itself either inserted or deleted when there is no
    // room. Its y arrives as a treble place and is converted to the clef at the bar.
    if (CNote* prepared = step_cursor_hooks.take_prepared_note()) {
        prepared->x = n->x;
        prepared->y = place_for_clef(prepared->y, clef);
        prepared->adjust();
        // Spelled by the assistant's chord, the note keeps its pitch under the key and the
        // accidentals met earlier on its line: a plain step they would alter takes its natural.
        const short earlier = shown_on_line(at.m, prepared->y);
        prepared->alt = accidental_to_write(prepared->alt, earlier > 0 ? earlier : (short)accidental::None,
                                            key_accidental(taba, prepared->y, clef, key ? key->clef : (short)1));
        prepared->dir = prepared->y < 12 ? 1 : 0;
        prepared->ajuster_hampe();
        delete n;
        n = prepared;
    }
    // Each step of `rythm` halves the length, starting from 3840: 0 gives 3840, 2 gives 960 and 8
    // gives 15. The clamp keeps the shift in range whatever value a prepared note carries.
    const short duration = (short)(0xF00 >> std::clamp<short>(n->rythm, 0, 8));
    if (!fits_line(line_items(at.m), n->voice, duration, at.m->length)) {
        beep();
        delete n;  // no room left in its line
        return tool_result::Handled;
    }
    n->length = duration;
    record(v, cursor_undo::Entered, at.index);
    // A measure that held its whole rest alone was empty to the cursor: the rest gives way to the
    // first note typed into its line, and leaves the measure's room to the notes that follow it.
    // A note of another voice leaves it standing for its own line.
    if (CRest* rest = lone_whole_rest(at.m, n->voice)) take_out_rest(at.m, rest);
    at.m->change_mes_flags(0, 0x63);
    at.m->insert(n, 1);
    d->modif = 1;
    return advance(v, at, kAdvanceNote);
}

// ---- Deletion ----

bool kept_by_backspace(CDataObject* o)
{
    return object_as<CClef>(o) || object_as<CKeySig>(o) || object_as<CTimeSig>(o);
}

// Takes back the nearest note or rest on the left together with everything in the view's voice
// inside the same window, so a chord goes as a whole. With nothing on the left, or in a refused
// measure, it deletes nothing and moves the bar to the end of the previous column.
short delete_left(Editeur* v)
{
    Document* d = doc;
    v->up->set_color(0);
    bar_first_half(v);
    CursorPlace at = cursor_place();
    const bool editable = at.m && !is_refused(at.m);
    short k = -1;
    if (editable) {
        if (d->curseur_x < 0) d->curseur_x = (short)(at.m->front + kBarMargin);
        at.m->change_mes_flags(0, 0x73);
        k = nearest_left(item_xs(v, at.m, true), d->curseur_x);
    }
    if (k >= 0) {
        CMeasure* m = at.m;
        draw_measure(v, m, DrawNormal, 0);
        for (short i = 1; i <= m->total(); i++)
            if (!kept_by_backspace(m->get_item(i))) {
                short x0 = 0, y0 = 0;
                v->up->get_origin(&x0, &y0);
                v->up->set_origin((short)(x0 - v->ox), (short)(y0 - v->oy));
                v->up->go_to((short)(m->x * v->scalex), (short)(m->y * v->scaley));
                m->get_item(i)->draw_object(v->up, 1, v, DrawErase, v->scalex, v->scaley);
                v->up->set_origin(x0, y0);
            }
        std::vector<CDataObject*> gone;
        std::vector<short> sids, lids;
        for (short i = m->total(); i >= 1; i--) {
            CNote* n = m->get_note_item(i);
            CRest* r = m->get_rest_item(i);
            const bool take = (n && in_voice(v, n->voice) && in_delete_window(n->x, k)) ||
                (r && in_voice(v, r->voice) && in_delete_window(r->x, k));
            // Items are only gathered here. Removing them at once would shift the numbers the
            // loops go by, and the ids are needed complete before the symbols and syllables are
            // looked for.
            if (!take) continue;
            record(v, cursor_undo::Deleted, at.index);
            gone.push_back(m->get_item(i));
            const short sid = n ? n->sid : r->sid;
            // An id of 0 means that nothing is attached; keeping it out of the list stops
            // unattached symbols from matching.
            if (sid) sids.push_back(sid);
            if (n && n->lid) lids.push_back(n->lid);
        }
        // A note taken back takes its symbols and its syllable along.
        for (short i = 1; i <= m->total(); i++) {
            if (CSymbol* s = m->get_symbol_item(i); s && std::count(sids.begin(), sids.end(), s->note_id))
                gone.push_back(s);
            if (CLyrics* l = m->get_lyrics_item(i); l && std::count(lids.begin(), lids.end(), l->lid))
                gone.push_back(l);
        }
        for (CDataObject* o : gone)
            for (short i = m->total(); i >= 1; i--)
                if (m->get_item(i) == o) {
                    m->remove(i);
                    delete o;
                    break;
                }
        // The bar takes the place of the removed item, so repeated presses work leftwards: with
        // items at 20 and 40 and the bar at 50, the first press takes 40 and the next takes 20.
        d->curseur_x = k;
        justifier_mesure(d->curseur_ma, d->curseur_pa, 0, 0, v->scalex, v->scaley, v->up, nullptr);
        // The spacing has moved the notes, so the beams are computed again before the measure is
        // drawn. The group id is passed as a copy, which keeps the beam's own id out of the call's
        // reach.
        for (short i = 1; i <= m->total(); i++)
            if (CBeams* b = m->get_beams_item(i)) {
                short gid = b->gid;
                calcul_groupe(m, &gid, v->scalex, v->scaley, v->up);
            }
        draw_measure(v, m, DrawNormal, 1);
        repaint_measure_band(v, m, staff_scale_of(d->curseur_pa));
    } else if (d->curseur_ma > 1) {
        d->curseur_ma = (short)(d->curseur_ma - 1);
        CursorPlace before = cursor_place();
        if (before.m) d->curseur_x = (short)(before.m->width - kBarMargin);
        // In the linear view, going back past the first column shown scrolls by one column.
        if (d->cur_pag == 0 && d->curseur_ma < d->cur_mes) {
            d->cur_mes = (short)(d->cur_mes - 1);
            reset_linear_view(v);
        }
    }
    bar_second_half(v);
    v->rendre_visible_enpage(d->curseur_ma, d->curseur_pa);
    return tool_result::Handled;
}

// ---- Shortcuts at the cursor ----

struct LeftItem {
    // A null `at.m` means that no item was found; otherwise exactly one of the two pointers is
    // set.
    CursorPlace at;
    CNote* note = nullptr;
    CRest* rest = nullptr;
};

// The note (or rest) left of the bar; else, when allowed, the last one of the previous column.
LeftItem item_left(Editeur* v, bool rests, bool previous_rests, bool previous)
{
    Document* d = doc;
    LeftItem found;
    CursorPlace at = cursor_place();
    if (!at.m) return found;
    short best = kNoDistance;
    for (short i = 1; i <= at.m->total(); i++) {
        CNote* n = at.m->get_note_item(i);
        CRest* r = rests ? at.m->get_rest_item(i) : nullptr;
        // The 0 is only a filler for items that are neither note nor rest; the next test discards
        // them.
        const short x = n ? n->x : r ? r->x : 0;
        if ((!n && !r) || (n && !in_voice(v, n->voice)) || (r && !in_voice(v, r->voice))) continue;
        if (x < d->curseur_x && d->curseur_x - x < best) best = (short)(d->curseur_x - x), found = {at, n, r};
    }
    if (found.note || found.rest || !previous || d->curseur_ma <= 1) return found;
    // In the linear view the previous column is used only if it is on display, since the tool
    // press must land on something drawn.
    if (!(d->cur_pag != 0 || d->cur_mes < d->curseur_ma)) return found;
    CursorPlace before = place_of((short)(d->curseur_ma - 1), d->curseur_pa);
    if (!before.m) return found;
    short right = 0;
    for (short i = 1; i <= before.m->total(); i++) {
        CNote* n = before.m->get_note_item(i);
        CRest* r = previous_rests ? before.m->get_rest_item(i) : nullptr;
        if ((!n && !r) || (n && !in_voice(v, n->voice)) || (r && !in_voice(v, r->voice))) continue;
        const short x = n ? n->x : r->x;
        if (x > 0 && x > right) right = x, found = {before, n, r};
    }
    return found;
}

// A left press made for a tool handler on the item; its answer.
short press_on(Editeur* v, const LeftItem& it, ToolHandler handler, short flags, short dy)
{
    const float ss = staff_scale_of(doc->curseur_pa);
    CMeasure* m = it.at.m;
    Event e;
    e.type = EvPress;
    e.flags = flags;
    if (it.note) {
        e.x = (short)((it.note->x + m->x + 1) * v->scalex - v->ox);
        e.y = (short)((m->y + dy * ss + it.note->y * ss) * v->scaley - v->oy);
    } else {
        e.x = (short)((it.rest->x + m->x + 4) * v->scalex - v->ox);
        e.y = (short)((m->y - 6 * ss + it.rest->y * ss) * v->scaley - v->oy);
    }
    return handler ? handler(v, &e) : static_cast<short>(tool_result::NotMine);
}

short shortcut(Editeur* v, short s)
{
    v->up->set_color(0);
    hide_bar(v);
    ToolHandlers& h = tool_handlers;
    switch (s) {
    case tool::Dot: {
        LeftItem it = item_left(v, true, true, true);
        if ((it.note || it.rest) && dot_fits(it.at, it.note, it.rest)) press_on(v, it, h.point, EvfLeft, 0);
        // The measure to redraw is the one holding the item, which may be in the previous column;
        // with no item it is the cursor's own. The bar advances even when no dot was added.
        CursorPlace at = it.at.m ? it.at : cursor_place();
        return at.m ? advance(v, at, kAdvanceDot) : static_cast<short>(tool_result::Handled);
    }
    case tool::StemFlip:
    case tool::Tie: {
        // In the cursor's own measure only notes are sought, but in the previous column a rest may
        // be the item found.
        LeftItem it = item_left(v, false, true, true);
        if (it.note || it.rest) press_on(v, it, s == tool::StemFlip ? h.inverser : h.liaison_tenue, EvfLeft, -2);
        return tool_result::Handled;
    }
    case tool::BeamBreak: {
        LeftItem last = item_left(v, false, false, true);
        if (!last.note) return tool_result::Handled;
        CNote* before = nullptr;
        short best = kNoDistance;
        for (short i = 1; i <= last.at.m->total(); i++) {
            CNote* n = last.at.m->get_note_item(i);
            if (!n || !in_voice(v, n->voice)) continue;
            // The partner must lie more than the window to the left, so that another note of the
            // same chord is not taken for the note before.
            const short limit = (short)(last.note->x - kDeleteWindow);
            if (n->x < limit && limit - n->x < best) best = (short)(limit - n->x), before = n;
        }
        if (!before) return tool_result::Handled;
        const short previous = pal->get_tool();
        // A `gid` of 0 means no beam, so two unbeamed notes count as apart although their ids are
        // equal.
        const bool apart = before->gid == 0 || before->gid != last.note->gid;
        // The palette's tool is switched for this one press and put back afterwards: Pointer with
        // Ctrl for notes that are apart, the beam break tool for notes in one group.
        pal->set_tool(apart ? tool::Pointer : tool::BeamBreak, 0);
        press_on(v, last, h.notes, apart ? (short)(EvfLeft | EvfCtrl) : (short)EvfLeft, -2);
        pal->set_tool(previous, 0);
        return tool_result::Handled;
    }
    default: return tool_result::Handled;
    }
}

// ---- Click placement ----

short place_by_press(Editeur* v, Event* e)
{
    Document* d = doc;
    ItemHit hit;
    // A click on an existing note or rest is left to the other handlers; only empty staff space
    // places the bar.
    if (find_note_at(v, e->x, e->y, &hit) || find_rest_at(v, e->x, e->y, &hit)) return tool_result::NotMine;
    v->up->set_color(0);
    ShownMeasure found;
    const bool any = walk_shown(v, [&](const ShownMeasure& s) {
        const short left = (short)(s.mx - v->ox), top = (short)(s.my - v->oy);
        // The area tested is the measure's width by the 24 units of its staff height, both brought
        // to the view's scale.
        const bool inside = e->x >= left && e->x < left + (short)(s.m->width * v->scalex) && e->y >= top &&
            e->y < top + 24 * v->scaley * s.ss;
        if (inside) found = s;
        return inside;
    });
    if (!any) return tool_result::NotMine;
    localiser_mesure(found.index, &last_ma, &last_pa);
    bar_first_half(v);
    const short p = (short)(e->x - found.mx + v->ox);
    // Pixels go back to measure units, so a click 80 pixels into a measure at scale 2 gives 40. A
    // click in the head part is moved to just after it.
    d->curseur_x = std::max<short>((short)(p / v->scalex), (short)(found.m->front + kBarMargin));
    d->curseur_ma = last_ma;
    d->curseur_pa = last_pa;
    bar_second_half(v);
    follow_staff(last_pa);
    v->rendre_visible_enpage(d->curseur_ma, d->curseur_pa);
    return tool_result::Handled;
}

// ---- Navigation ----

void column_change(short ma)
{
    doc->curseur_ma = ma;
    CursorPlace at = cursor_place();
    if (at.m) doc->curseur_x = (short)(at.m->front + kBarMargin);
}

// Keeps the cursor's column on display in the linear view; the page view needs nothing here.
void horizontal_check(Editeur* v)
{
    Document* d = doc;
    if (d->cur_pag != 0) return;
    if (d->curseur_ma < d->cur_mes) {
        d->cur_mes = d->curseur_ma;
        reset_linear_view(v);
    }
    short shown = 0;
    if (d->pag && d->pag[0] && d->pag[0]->tot_sys >= 1) {
        const short s = d->pag[0]->sys[1];
        if (s >= 1 && s <= d->max_sys && d->sys[s] && d->sys[s]->tot_por >= 1) {
            const short staff = d->sys[s]->por[1];
            if (staff >= 1 && staff <= d->max_por && d->por[staff]) shown = d->por[staff]->tot_mes;
        }
    }
    // Reaching the last column shown makes it the first: with `cur_mes` 5 and 4 columns shown,
    // column 8 triggers the scroll. The second test avoids rebuilding the view over and over when
    // the cursor's column already comes first.
    if (d->curseur_ma >= d->cur_mes + shown - 1 && d->cur_mes != d->curseur_ma) {
        d->cur_mes = d->curseur_ma;
        reset_linear_view(v);
    }
}

void vertical_check(Editeur* v)
{
    Document* d = doc;
    if (d->cur_pag != 0) return;
    const short y = (short)(d->ins[d->curseur_pa].dy * v->scaley);
    const short h = v->up->get_height();
    short oy = v->oy;
    // A staff too near the lower or upper edge is brought to about the middle of the panel. At
    // scale 1, height 400 and no scroll, a staff at 380 gives 380 + 12 - 200 = 192. The scroll is
    // kept from going below 0.
    if (y + 50 * v->scaley > h + v->oy)
        oy = (short)(y + 12 * v->scaley - h / 2);
    else if (y - 25 * v->scaley < v->oy)
        oy = (short)(y - 12 * v->scaley - h / 2);
    else
        return;
    v->oy = std::max<short>(oy, 0);
    v->lin_ok = 0;
    v->up->dirty();
    if (v->upm) v->upm->dirty();
    v->curseur_visible = 0;
    v->loy = v->oy;
    if (v->ver) v->ver->set_value(v->oy);
}

// Scrolls first and draws the bar last. If the scroll reset the view, the bar is marked as not
// shown and the second half leaves the panel alone.
short end_move(Editeur* v, bool vertical)
{
    if (vertical)
        vertical_check(v);
    else
        horizontal_check(v);
    bar_second_half(v);
    v->rendre_visible_enpage(doc->curseur_ma, doc->curseur_pa);
    return tool_result::Handled;
}

// Looks in the given direction for the nearest staff that has this column on the current page,
// passing over those that do not. The caller must have erased the bar already, because both ways
// out draw it again.
short staff_change(Editeur* v, short direction)
{
    Document* d = doc;
    const short last = direction < 0 ? 1 : d->tot_ins;
    for (short k = (short)(d->curseur_pa + direction); direction < 0 ? k >= last : k <= last;
         k = (short)(k + direction))
        if (on_page(d->curseur_ma, k)) {
            d->curseur_pa = k;
            set_scale_for(k);
            follow_staff(k);
            return end_move(v, true);
        }
    bar_second_half(v);  // nothing there: the bar comes back where it was
    return tool_result::Handled;
}

}  // namespace

short dispatch_editeur_curseur_complement(Editeur* v, Event* e)
{
    Document* d = doc;
    if (!d || e->type != EvKey || !v->up) return tool_result::NotMine;
    const StepKey key = step_key_action(e->value, e->flags);
    const short staves = d->sys && d->sys[1] ? d->sys[1]->tot_por : 0;
    // Moves that cannot be made are turned down here, before the bar is erased, so refusing leaves
    // the panel untouched. The item steps are accepted even at the ends of the score, where the
    // bar simply comes back.
    const bool mine = (key == StepKey::StaffAbove && d->curseur_pa >= 2) ||
        (key == StepKey::StaffBelow && d->curseur_pa < staves) ||
        (key == StepKey::NextMeasure && d->curseur_ma < columns()) ||
        (key == StepKey::PreviousMeasure && d->curseur_ma > 1) || key == StepKey::NextItem ||
        key == StepKey::PreviousItem;
    if (!mine) return tool_result::NotMine;
    v->up->set_color(0);
    bar_first_half(v);
    if (key == StepKey::StaffAbove) return staff_change(v, -1);
    if (key == StepKey::StaffBelow) return staff_change(v, +1);
    if (key == StepKey::NextMeasure || key == StepKey::PreviousMeasure) {
        column_change((short)(d->curseur_ma + (key == StepKey::PreviousMeasure ? -1 : 1)));
        return end_move(v, false);
    }
    CursorPlace at = cursor_place();
    if (!at.m) return end_move(v, false);
    if (d->curseur_x < 0) d->curseur_x = (short)(at.m->front + kBarMargin);
    const std::vector<short> xs = item_xs(v, at.m, true);
    if (key == StepKey::NextItem) {
        const short to = step_right_bar(xs, d->curseur_x, at.m->width);
        // Past the last item the step goes on to the start of the next column; the step to the
        // left goes on to the end of the previous one.
        if (to >= 0)
            d->curseur_x = to;
        else if (d->curseur_ma < columns())
            column_change((short)(d->curseur_ma + 1));
    } else {
        const short to = step_left_bar(xs, d->curseur_x, at.m->front);
        if (to >= 0) {
            d->curseur_x = to;
        } else if (d->curseur_ma > 1) {
            d->curseur_ma = (short)(d->curseur_ma - 1);
            CursorPlace before = cursor_place();
            if (before.m) d->curseur_x = (short)(before.m->width - kBarMargin);
        }
    }
    return end_move(v, false);
}

short dispatch_editeur_curseur(Editeur* v, Event* e)
{
    // This call must come first, because everything below works on the global `doc` it selects.
    if (!v || !e || !set_cur_doc(v->id, v->sub_id) || !doc || !pal || !v->up) return tool_result::NotMine;
    Document* d = doc;
    set_scale_for(d->curseur_pa);
    // Navigation gets the event first. A key it refuses, such as Tab in the last column, goes on
    // to the tests below.
    if (dispatch_editeur_curseur_complement(v, e)) return tool_result::Handled;
    if (e->type != EvKey)
        return e->type == EvPress && (e->flags & EvfLeft) ? place_by_press(v, e)
                                                          : static_cast<short>(tool_result::NotMine);
    const StepKey key = step_key_action(e->value, e->flags);
    if (key == StepKey::TakeBack) return delete_left(v);
    if (key == StepKey::Note) return enter_note(v, (short)(e->value - '0'));
    const short s = pal->get_tool_raccourci(e->value);
    // A key with no tool assigned is still reported as handled, so it goes no further.
    if (s == -1) return tool_result::Handled;
    pal->annuler_raccourci();
    switch (step_shortcut_action(s)) {
    case StepShortcut::Cursor: return tool_result::Handled;
    case StepShortcut::Dot:
    case StepShortcut::Tie:
    case StepShortcut::StemFlip:
    case StepShortcut::Beam: return shortcut(v, s);
    // A shortcut for any other tool is not acted on here and is left to the caller.
    default: return tool_result::NotMine;
    }
}
