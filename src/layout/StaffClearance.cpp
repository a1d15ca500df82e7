#include "layout/StaffClearance.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/Bitmap.h"
#include "framework/CUserPanel.h"
#include "framework/Courbe.h"
#include "framework/Vector.h"
#include "layout/UtilitairesPartition.h"
#include "score/CBeams.h"
#include "score/CChord.h"
#include "score/CChordLibrary.h"
#include "score/CChordProgression.h"
#include "score/CLyrics.h"
#include "score/BoundSymbols.h"
#include "score/CMeasure.h"
#include "score/CSymbol.h"
#include "score/CTextBloc.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "score/SymbolDefinitions.h"
#include "score/TempoMarks.h"
#include "score/ToolsManager.h"

namespace {

// A box in score units: x from the page's left, y from its staff's top.
struct Box {
    int32_t left, top, right, bottom;
};

bool across(const Box& a, const Box& b)
{
    return a.left < b.right && b.left < a.right;
}

constexpr short STAFF_TOP = 2, STAFF_BOTTOM = 26;  // the outer lines
constexpr short HEAD_HALF = 3;  // half a head's height
constexpr short HEAD_WIDTH = 8;
constexpr short LEDGER_OVERHANG = 2, LEDGER_OVERHANG_RIGHT = 3;  // as the ledger lines are drawn
constexpr short BEAM_THICKNESS = 4;
constexpr short CHORD_HEIGHT = 18;  // a chord symbol without its template
constexpr short GAP = 2;  // left between a text and what it cleared
constexpr short BAR_HALF = 1;  // half the width of a bar line
constexpr short BEAM_PIECE = 6;  // the width of the boxes a sloping beam is measured in

// The stem of note n standing at x on the page, with a beam's thickness at its end; false for a
// note without a stem.
bool stem_box(int32_t x, const CNote* n, Box* box, short beam = BEAM_THICKNESS)
{
    if (n->rythm < 2) return false;
    if (n->dir == 0)
        *box = {x + HEAD_WIDTH - 2, n->y - n->height - beam, x + HEAD_WIDTH + 1, n->y};
    else
        *box = {x, n->y, x + 3, n->y + n->height + beam};
    return true;
}

// The head of note n standing at x on the page, with its ledger lines.
Box head_box(int32_t x, const CNote* n)
{
    return {x - LEDGER_OVERHANG, n->y - HEAD_HALF, x + HEAD_WIDTH + LEDGER_OVERHANG_RIGHT, n->y + HEAD_HALF};
}

// The lines of measure m.
Box lines_box(const CMeasure* m)
{
    return {m->x, STAFF_TOP, m->x + m->width, STAFF_BOTTOM};
}

// The music of a staff: heads with their ledger lines, stems with the beams at their ends, and
// the staff's lines.
void music_boxes(const std::vector<CMeasure*>& staff, std::vector<Box>* out)
{
    for (CMeasure* m : staff) {
        if (!m) continue;
        out->push_back(lines_box(m));
        for (short i = 1; i <= m->total(); i++) {
            CNote* n = m->get_note_item(i);
            if (!n) continue;
            int32_t x = m->x + n->x;
            out->push_back(head_box(x, n));
            Box stem;
            if (stem_box(x, n, &stem)) out->push_back(stem);
        }
    }
}

// The stems of a staff, each with a beam's thickness at its end.
void stem_boxes(const std::vector<CMeasure*>& staff, std::vector<Box>* out)
{
    for (CMeasure* m : staff)
        for (short i = 1; m && i <= m->total(); i++) {
            CNote* n = m->get_note_item(i);
            Box stem;
            if (n && stem_box(m->x + n->x, n, &stem)) out->push_back(stem);
        }
}

// The beams of a staff, each segment as boxes a few units wide that follow its slope, in score
// units whatever scale the segments were last laid out for.
void beam_boxes(const std::vector<CMeasure*>& staff, std::vector<Box>* out)
{
    for (CMeasure* m : staff) {
        for (short i = 1; m && i <= m->total(); i++) {
            CBeams* b = m->get_beams_item(i);
            if (!b || b->sx <= 0.0f || b->sy <= 0.0f) continue;
            for (short k = 1; k <= b->x1.total(); k++) {
                const double x1 = b->x1.get(k) / b->sx, x2 = b->x2.get(k) / b->sx;
                const double y1 = b->y1.get(k) / b->sy + 2, y2 = b->y2.get(k) / b->sy + 2, h = b->h.get(k) / b->sy;
                const int pieces = std::max(1, (int)(std::abs(x2 - x1) / BEAM_PIECE) + 1);
                for (int p = 0; p < pieces; p++) {
                    const double ya = y1 + (y2 - y1) * p / pieces, yb = y1 + (y2 - y1) * (p + 1) / pieces;
                    const double top = std::min({ya, yb, ya + h, yb + h}), bottom = std::max({ya, yb, ya + h, yb + h});
                    const double left = x1 + (x2 - x1) * p / pieces, right = x1 + (x2 - x1) * (p + 1) / pieces;
                    out->push_back({m->x + (int32_t)std::floor(std::min(left, right)), (int32_t)std::floor(top),
                                    m->x + (int32_t)std::ceil(std::max(left, right)), (int32_t)std::ceil(bottom)});
                }
            }
        }
    }
}

short chord_symbol_height()
{
    if (chord_library && chord_library->sym_def)
        return (short)(chord_library->sym_def->y2 - chord_library->sym_def->y1);
    return CHORD_HEIGHT;
}

Box chord_box(CMeasure* m, CChordUse* c, short chord_height)
{
    int32_t x = m->x + c->x;
    return {x - 10, c->y - chord_height, x + 40, c->y + 2};
}

Box text_box(CMeasure* m, CTextBloc* b)
{
    int32_t x = m->x + b->x;
    return {x, b->y, x + b->w, b->y + std::max<short>(b->h, b->font.get_size())};
}

// The box of what block b of measure m shows: its lines of text, no wider than its frame (a
// letter counted at most two thirds of the font's size wide, a line at the font's size and a
// fifth).
Box written_box(CMeasure* m, CTextBloc* b)
{
    const char* t = b->text.get() ? b->text.get() : "";
    int32_t longest = 0, line = 0, lines = 1;
    for (const char* c = t; *c; c++) {
        if (*c == '\n') {
            lines++;
            line = 0;
        } else if (*c != '\r') {
            longest = std::max(longest, ++line);
        }
    }
    const short size = b->font.get_size();
    const int32_t x = m->x + b->x;
    const int32_t width = std::min<int32_t>(b->w, (longest * size * 2 + 2) / 3 + 1);
    return {x, b->y, x + width, b->y + std::max<int32_t>(size, lines * size * 6 / 5)};
}

// The box of the syllable of verse v (0 for the first) of lyrics l in measure m, as it is drawn
// centred on its x; false when the verse has no syllable there.
bool syllable_box(CMeasure* m, CLyrics* l, short v, CUserPanel* panel, Box* box)
{
    const char* t = l->text[v].get();
    if (!t || !t[0]) return false;
    short size = 12, w = (short)(6 * std::char_traits<char>::length(t));
    if (doc->cha_font[v]) {
        panel->set_font(doc->cha_font[v], 1.0f);
        size = doc->cha_font[v]->get_size();
        w = panel->string_width_ascii(t);
    }
    const int32_t base = l->y[v] + 24, x = m->x + l->x;
    *box = {x - w / 2, base - size * 3 / 4, x + w / 2 + 1, base + size / 4};
    return true;
}

// The note value a metronome mark draws left of its origin, whose drawing is its "= 100": the
// note's pen stands TEMPO_NOTE_LEFT left of the origin and TEMPO_NOTE_DROP under it, its head two
// units over the pen, its stem up as long as a note's, a flag or a dot right of the stem.
constexpr short TEMPO_NOTE_LEFT = 14, TEMPO_NOTE_DROP = 3;
Box tempo_note_box(int32_t x, int32_t y)
{
    const int32_t left = x - TEMPO_NOTE_LEFT, head = y + TEMPO_NOTE_DROP - 2;
    return {left, head - CNote().height, left + 2 * HEAD_WIDTH, head + HEAD_HALF};
}

// The box the drawing of symbol s of measure m covers, its parameters 3 and 4 applied: from its
// origin, which stands over the middle of the head on a note it is bound to; a metronome mark's
// with its note value. False for a symbol without a drawing or one that is not drawn.
bool symbol_box(CMeasure* m, CSymbol* s, Box* box)
{
    constexpr short kGraphicBitmap = 1, kGraphicDrawing = 2, kGraphicCurve = 3;
    constexpr short kInvisibleParam = 13;
    Definition* def = pal ? pal->get_definition(s->tool_id) : nullptr;
    if (!def || !def->gr || s->get_local_param(def, kInvisibleParam)) return false;
    const int32_t sw = s->get_local_param(def, 3), sh = s->get_local_param(def, 4);
    int32_t x = m->x + s->get_local_param(def, 1);
    const int32_t y = STAFF_TOP + s->get_local_param(def, 2);
    if (s->note_id && !(def->options & symbol_option::Resizable)) x += HEAD_WIDTH / 2;
    if (def->type == kGraphicBitmap) {
        const char* image = static_cast<const char*>(def->gr);
        *box = {x, y, x + bitmap_width(image) * sw / 100, y + bitmap_height(image) * sh / 100};
    } else if (def->type == kGraphicDrawing) {
        const Vect_dessin* g = static_cast<const Vect_dessin*>(def->gr);
        *box = {x + (g->x1 - g->ox) * sw / 100, y + (g->y1 - g->oy) * sh / 100, x + (g->x2 - g->ox) * sw / 100,
                y + (g->y2 - g->oy) * sh / 100};
    } else if (def->type == kGraphicCurve) {
        // Its first, middle and last points, a unit on each side for the curve's thickness.
        int32_t left = 32767, top = 32767, right = -32768, bottom = -32768;
        for (short k = 0; k < 3; k++) {
            const int32_t px = s->get_local_param(def, (short)(7 + 2 * k));
            const int32_t py = s->get_local_param(def, (short)(8 + 2 * k));
            left = std::min(left, px), right = std::max(right, px);
            top = std::min(top, py), bottom = std::max(bottom, py);
        }
        *box = {x + left - 1, y + top - 1, x + right + 1, y + bottom + 1};
    } else {
        return false;
    }
    if (tempo_mark_of(def->id)) {
        const Box note = tempo_note_box(x, y);
        *box = {std::min(box->left, note.left), std::min(box->top, note.top), std::max(box->right, note.right),
                std::max(box->bottom, note.bottom)};
    }
    return box->left < box->right && box->top < box->bottom;
}

// The drawings of the symbols of a staff.
void symbol_boxes(const std::vector<CMeasure*>& staff, std::vector<Box>* out)
{
    for (CMeasure* m : staff)
        for (short i = 1; m && i <= m->total(); i++) {
            Box b;
            if (CSymbol* s = m->get_symbol_item(i); s && symbol_box(m, s, &b)) out->push_back(b);
        }
}

// The written texts of a staff: its syllables, text blocks and chord symbols.
void written_text_boxes(const std::vector<CMeasure*>& staff, CUserPanel* panel, std::vector<Box>* out)
{
    const short chord_height = chord_symbol_height();
    for (CMeasure* m : staff) {
        if (!m) continue;
        for (short i = 1; i <= m->total(); i++) {
            CDataObject* o = m->get_item(i);
            if (CLyrics* l = object_as<CLyrics>(o)) {
                Box b;
                for (short v = 0; v < CLyrics::VERSES; v++)
                    if (syllable_box(m, l, v, panel, &b)) out->push_back(b);
            } else if (CChordUse* c = object_as<CChordUse>(o)) {
                out->push_back(chord_box(m, c, chord_height));
            } else if (CTextBloc* b = object_as<CTextBloc>(o)) {
                if (takes_room(b)) out->push_back(text_box(m, b));
            }
        }
    }
}

// The texts of a staff: its syllables, text blocks and chord symbols, and the symbols written
// with them (articulations, dynamics, tempo marks), which take room beside the staff as texts do.
void text_boxes(const std::vector<CMeasure*>& staff, CUserPanel* panel, std::vector<Box>* out)
{
    symbol_boxes(staff, out);
    written_text_boxes(staff, panel, out);
}

// The distance between the staves' tops from which box a of the upper staff stands above box b
// of the lower one with `gap` between them.
int32_t apart(const Box& a, const Box& b, short gap)
{
    return a.bottom - b.top + gap;
}

// Left between the lowest text hanging under a system and the highest standing over the next
// one, wherever along the staves each stands: more than a dynamic keeps from its own staff's
// bottom line (two staff spaces), so that each row is read with the staff it belongs to.
constexpr short ROWS_GAP = 14;
constexpr int32_t kNoRow = -32768;

// The bottom of the lowest of `texts` that hangs under its staff (reaches below its bottom
// line), kNoRow when none does.
int32_t lowest_under_staff(const std::vector<Box>& texts)
{
    int32_t lowest = kNoRow;
    for (const Box& t : texts)
        if (t.bottom > STAFF_BOTTOM) lowest = std::max(lowest, t.bottom);
    return lowest;
}

// The top of the highest of `texts` that stands over its staff (reaches above its top line),
// kNoRow when none does.
int32_t highest_over_staff(const std::vector<Box>& texts)
{
    int32_t highest = kNoRow;
    for (const Box& t : texts)
        if (t.top < STAFF_TOP) highest = highest == kNoRow ? t.top : std::min(highest, t.top);
    return highest;
}

}  // namespace

namespace {

// What one staff shows that can meet a neighbouring staff, in score units from its top: its
// music (lines, heads and stems), its beams, its texts and its stems alone.
struct StaffBoxes {
    std::vector<Box> music, beams, texts, stems;
};

StaffBoxes boxes_of(const std::vector<CMeasure*>& staff, CUserPanel* panel)
{
    StaffBoxes out;
    music_boxes(staff, &out.music);
    beam_boxes(staff, &out.beams);
    text_boxes(staff, panel, &out.texts);
    stem_boxes(staff, &out.stems);
    return out;
}

// The boxes of a staff of rests and signs alone: its lines.
StaffBoxes lines_of(const std::vector<CMeasure*>& staff)
{
    StaffBoxes out;
    out.music.reserve(staff.size());
    for (CMeasure* m : staff)
        if (m) out.music.push_back(lines_box(m));
    return out;
}

short clear_distance(const StaffBoxes& upper, const StaffBoxes& lower, short present)
{
    int32_t touching = present, cleared = present;
    auto check = [&](const std::vector<Box>& above, const std::vector<Box>& below) {
        for (const Box& a : above)
            for (const Box& b : below)
                if (across(a, b)) {
                    touching = std::max(touching, apart(a, b, 0));
                    cleared = std::max(cleared, apart(a, b, GAP));
                }
    };
    auto keep = [](const std::vector<Box>& from, bool (*fits)(const Box&), std::vector<Box>* to) {
        for (const Box& b : from)
            if (fits(b)) to->push_back(b);
    };
    auto under_staff = [](const Box& b) { return b.bottom > STAFF_BOTTOM; };
    auto over_staff = [](const Box& b) { return b.top < STAFF_TOP; };
    // Only texts of the one against the other's music (beams aside) and texts; texts below the
    // lower staff and above the upper one face nothing.
    std::vector<Box> upper_low_texts, lower_high_texts;
    keep(upper.texts, under_staff, &upper_low_texts);
    keep(lower.texts, over_staff, &lower_high_texts);
    check(upper_low_texts, lower.music);
    check(upper.music, lower_high_texts);
    check(upper_low_texts, lower_high_texts);
    // The stems and beams of the one reaching toward the other: those under the upper staff
    // against the lower one's music and beams, those over the lower staff against the upper's.
    // Notes alone move nothing: where staves are set close, their settings stand.
    std::vector<Box> upper_low_reach, lower_high_reach;
    keep(upper.stems, under_staff, &upper_low_reach);
    keep(upper.beams, under_staff, &upper_low_reach);
    keep(lower.stems, over_staff, &lower_high_reach);
    keep(lower.beams, over_staff, &lower_high_reach);
    check(upper_low_reach, lower.music);
    check(upper_low_reach, lower.beams);
    check(upper.music, lower_high_reach);
    check(upper.beams, lower_high_reach);
    if (touching <= present) return present;  // nothing overlaps: nothing moves
    return (short)std::min<int32_t>(cleared, 32000);
}

}  // namespace

int32_t lowest_ink_between(CMeasure* m, int32_t left, int32_t right)
{
    if (!m) return INT32_MIN;
    const std::vector<CMeasure*> staff{m};
    std::vector<Box> ink;
    music_boxes(staff, &ink);
    beam_boxes(staff, &ink);
    int32_t lowest = INT32_MIN;
    const Box span{left, 0, right, 0};
    for (const Box& b : ink)
        if (across(b, span)) lowest = std::max(lowest, b.bottom);
    return lowest;
}

short clear_distance(const std::vector<CMeasure*>& upper, const std::vector<CMeasure*>& lower, short present,
                     CUserPanel* panel)
{
    if (!doc) return present;
    std::unique_ptr<CUserPanel> scratch;
    if (!panel) {
        scratch.reset(new CUserPanel(nullptr));
        panel = scratch.get();
    }
    return clear_distance(boxes_of(upper, panel), boxes_of(lower, panel), present);
}

namespace {

std::vector<CMeasure*> staff_measures(short s, short j)
{
    std::vector<CMeasure*> out;
    Systeme* sys = doc->sys[s];
    Portee* staff = sys && j >= 1 && j <= sys->tot_por ? doc->por[sys->por[j]] : nullptr;
    if (staff) out.reserve((size_t)std::max<short>(staff->tot_mes, 0));
    for (short k = 1; staff && k <= staff->tot_mes; k++) out.push_back(doc->mes[staff->mes[k]]);
    return out;
}

short staff_top(const std::vector<CMeasure*>& staff)
{
    return staff.empty() || !staff[0] ? 0 : staff[0]->py;
}

}  // namespace

namespace {

// The box a chord symbol is drawn in, the chord of its column measured; null when the symbol
// shows nothing.
bool drawn_chord_box(CMeasure* m, CChordUse* c, short column, Box* box)
{
    if (!chord_library || !doc->sub_doc) return false;
    CChordProgression* prog = doc->sub_doc[doc->cur_sub_doc].chprog;
    CChord* chord = prog ? prog->get_chord(prog->get_chord_index(column, c->offset, 0)) : nullptr;
    if (!chord) return false;
    Vect_dessin* d = chord_library->create_chord_symbol(chord);
    if (!d) return false;
    const int32_t left = m->x + c->x - d->ox, top = c->y - d->oy;
    *box = {left, top, left + d->x2 - d->x1, top + d->y2 - d->y1};
    delete_vect_dessin(d);
    return true;
}

// The notes of a staff without its lines: heads with their ledger lines, and stems with the
// beams at their ends.
std::vector<Box> note_boxes(const std::vector<CMeasure*>& staff)
{
    std::vector<Box> music;
    for (CMeasure* m : staff) {
        if (!m) continue;
        const size_t lines = music.size();
        music_boxes({m}, &music);
        music.erase(music.begin() + (long)lines);
    }
    return music;
}

bool overlaps(const Box& a, const Box& b)
{
    return across(a, b) && a.top < b.bottom && b.top < a.bottom;
}

// Moves `box` up past whatever of `obstacles` it stands on, again as long as the higher place
// meets more; returns how far it went (never much past the 16-bit coordinates' range).
int32_t rise_clear_of(Box* box, const std::vector<Box>& obstacles)
{
    int32_t rise = 0;
    for (bool met = true; met && rise < 32000;) {
        met = false;
        for (const Box& o : obstacles)
            if (overlaps(*box, o)) {
                const int32_t up = box->bottom - o.top + GAP;
                box->top -= up;
                box->bottom -= up;
                rise += up;
                met = true;
            }
    }
    return rise;
}

}  // namespace

void lift_texts_over_chord_symbols(const std::vector<CMeasure*>& staff)
{
    // The blocks over the staff, the lowest first: each rises over what stands under it and over
    // the blocks already placed.
    std::vector<std::pair<CMeasure*, CTextBloc*>> blocks;
    for (CMeasure* m : staff)
        for (short i = 1; m && i <= m->total(); i++)
            if (CTextBloc* b = m->get_textbloc_item(i); b && takes_room(b) && written_box(m, b).top < STAFF_TOP)
                blocks.push_back({m, b});
    if (blocks.empty()) return;
    const short chord_height = chord_symbol_height();
    std::vector<Box> under = note_boxes(staff);
    beam_boxes(staff, &under);
    for (CMeasure* m : staff)
        for (short i = 1; m && i <= m->total(); i++) {
            if (CChordUse* c = m->get_chorduse_item(i)) under.push_back(chord_box(m, c, chord_height));
            // A symbol that stands out over the staff (a tempo mark) keeps the blocks over it.
            Box b;
            if (CSymbol* s = m->get_symbol_item(i); s && symbol_box(m, s, &b) && b.top < STAFF_TOP) under.push_back(b);
        }
    std::stable_sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) {
        return written_box(a.first, a.second).bottom > written_box(b.first, b.second).bottom;
    });
    for (auto& [m, b] : blocks) {
        Box t = written_box(m, b);
        const int32_t rise = rise_clear_of(&t, under);
        b->y = (short)std::max<int32_t>(b->y - rise, -32000);
        under.push_back(t);
    }
}

int32_t shift_within(int32_t left, int32_t w, int32_t low, int32_t high)
{
    int32_t moved = left;
    if (moved + w > high) moved = high - w;
    if (moved < low) moved = low;
    return moved - left;
}

void keep_texts_across_the_page(const std::vector<CMeasure*>& staff)
{
    // The colours of the composition's chord and style labels, which it places itself.
    constexpr int32_t kChordLabel = 0x0000FF, kStyleLabel = 0xFF0000;
    if (!doc || !doc->sub_doc) return;
    const Sub_document& s = doc->sub_doc[doc->cur_sub_doc];
    const int32_t low = s.me_g, high = s.mx - s.me_d;
    if (high <= low) return;
    for (CMeasure* m : staff)
        for (short i = 1; m && i <= m->total(); i++) {
            CTextBloc* b = m->get_textbloc_item(i);
            if (!b || off_the_page(b) || b->color == kChordLabel || b->color == kStyleLabel) continue;
            const int32_t dx = shift_within(m->x + b->x, b->w, low, high);
            if (dx) b->x = (short)(b->x + dx);
        }
}

void lift_chord_symbols_over_music(const std::vector<CMeasure*>& staff, short first_column)
{
    bool any = false;
    for (CMeasure* m : staff)
        for (short i = 1; m && i <= m->total() && !any; i++) any = m->get_chorduse_item(i) != nullptr;
    if (!any) return;
    // A chord symbol above the staff's lines stays above them, over the notes, over the
    // articulations standing above the staff on them, and over a metronome mark standing out over
    // the staff, on a note or not.
    std::vector<Box> music = note_boxes(staff);
    for (CMeasure* m : staff)
        for (short i = 1; m && i <= m->total(); i++) {
            CSymbol* s = m->get_symbol_item(i);
            Box b;
            if (!s || !symbol_box(m, s, &b)) continue;
            const bool metronome = tempo_mark_of(s->tool_id) && b.top < STAFF_TOP;
            if ((s->note_id && b.bottom <= STAFF_TOP) || metronome) music.push_back(b);
        }
    for (size_t k = 0; k < staff.size(); k++) {
        CMeasure* m = staff[k];
        const short column = (short)(first_column + k);
        for (short i = 1; m && i <= m->total(); i++) {
            CChordUse* c = m->get_chorduse_item(i);
            Box b;
            if (!c || !drawn_chord_box(m, c, column, &b) || b.top >= STAFF_TOP) continue;
            const int32_t rise = rise_clear_of(&b, music);
            c->y = (short)std::max<int32_t>(c->y - rise, -32000);
        }
    }
}

void keep_chord_symbols_off_bar_lines(const std::vector<CMeasure*>& staff, short first_column, bool joined)
{
    for (size_t k = 0; k < staff.size(); k++) {
        CMeasure* m = staff[k];
        const short column = (short)(first_column + k);
        // The staff above always opens the system with a line down to this staff.
        const bool left_bar = joined || k == 0, right_bar = joined;
        for (short i = 1; m && i <= m->total(); i++) {
            CChordUse* c = m->get_chorduse_item(i);
            Box b;
            if (!c || !drawn_chord_box(m, c, column, &b) || b.top >= STAFF_TOP) continue;
            const int32_t left = m->x, right = m->x + m->width;
            int32_t shift = 0;
            if (left_bar && b.left < left + BAR_HALF + GAP && b.right > left - BAR_HALF)
                shift = left + BAR_HALF + GAP - b.left;
            else if (right_bar && b.right > right - BAR_HALF - GAP && b.left < right + BAR_HALF)
                shift = right - BAR_HALF - GAP - b.right;
            c->x = (short)std::max<int32_t>(std::min<int32_t>(c->x + shift, 32000), -32000);
        }
    }
}

namespace {

// Whether the syllable of verse v hangs under the staff (its base line below the bottom line).
bool hangs_below(const CLyrics* l, short v)
{
    return l->y[v] + 24 > STAFF_BOTTOM;
}

// How far a bar line of `kind` reaches into its measure from the measure's edge, as it is drawn:
// a thin line half its width, a thick one, two lines, thin and thick, or a repeat with its dots.
int32_t bar_reach(short kind)
{
    switch (kind) {
    case 0: return 0;
    case 2: return 4;
    case 3: return 4;
    case 4: return 6;
    case 5: return 10;
    default: return BAR_HALF;
    }
}

std::vector<CLyrics*> syllables_of(CMeasure* m)
{
    std::vector<CLyrics*> out;
    for (short i = 1; m && i <= m->total(); i++)
        if (CLyrics* l = object_as<CLyrics>(m->get_item(i))) out.push_back(l);
    return out;
}

}  // namespace

void keep_syllables_off_bar_lines(const std::vector<CMeasure*>& staff, bool joined, CUserPanel* panel)
{
    for (size_t k = 0; k < staff.size(); k++) {
        CMeasure* m = staff[k];
        const std::vector<CLyrics*> syllables = syllables_of(m);
        if (syllables.empty()) continue;
        // The system opens with a line from its first staff to its last.
        const int32_t left_reach =
            joined ? std::max(bar_reach(m->start_bar), k == 0 ? BAR_HALF : 0) : (k == 0 ? BAR_HALF : 0);
        const int32_t right_reach = joined ? bar_reach(shown_end_bar(m)) : 0;
        const int32_t left = m->x, right = m->x + m->width;
        for (CLyrics* l : syllables) {
            int32_t shift = 0;
            Box b;
            for (short v = 0; v < CLyrics::VERSES; v++) {
                if (!hangs_below(l, v) || !syllable_box(m, l, v, panel, &b)) continue;
                if (left_reach && b.left < left + left_reach + GAP && b.right > left - BAR_HALF)
                    shift = std::max(shift, left + left_reach + GAP - b.left);
                else if (right_reach && b.right > right - right_reach - GAP && b.left < right + BAR_HALF)
                    shift = std::min(shift, right - right_reach - GAP - b.right);
            }
            if (shift) l->x = (short)std::max<int32_t>(std::min<int32_t>(l->x + shift, 32000), -32000);
        }
    }
}

static_assert(MeasureVerses::kVerses == CLyrics::VERSES, "a measure's verse lines are its syllables' verses");

std::vector<std::array<short, MeasureVerses::kVerses>> verse_line_moves(const std::vector<MeasureVerses>& staff)
{
    using Lines = std::array<short, MeasureVerses::kVerses>;
    std::vector<Lines> moves(staff.size(), Lines{});
    // Each staff before, by its first measure with syllables here, and how many it brings.
    struct Group {
        short before;
        size_t first;
        int count;
    };
    std::vector<Group> groups;
    for (size_t k = 0; k < staff.size(); k++) {
        if (!staff[k].sung) continue;
        auto g =
            std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.before == staff[k].before; });
        if (g == groups.end())
            groups.push_back(Group{staff[k].before, k, 1});
        else
            g->count++;
    }
    if (groups.size() < 2) return moves;
    const Group* most = &groups.front();
    for (const Group& g : groups)
        if (g.count > most->count) most = &g;
    // Each verse's line is the height most of that staff's measures give it (of two as many,
    // the first met): a measure of it dragged apart does not set it.
    const short home = most->before;
    Lines lines{};
    for (size_t v = 0; v < lines.size(); v++) {
        int best = 0;
        for (size_t k = 0; k < staff.size(); k++) {
            if (!staff[k].sung || staff[k].before != home) continue;
            int same = 0;
            for (size_t i = 0; i < staff.size(); i++)
                if (staff[i].sung && staff[i].before == home && staff[i].y[v] == staff[k].y[v]) same++;
            if (same > best) {
                best = same;
                lines[v] = staff[k].y[v];
            }
        }
    }
    for (size_t k = 0; k < staff.size(); k++) {
        if (!staff[k].sung || staff[k].before == home) continue;
        for (size_t v = 0; v < lines.size(); v++) moves[k][v] = (short)(lines[v] - staff[k].y[v]);
    }
    return moves;
}

namespace {

// The staff of the standing pages that holds each measure of `staff` (0 for one none holds).
std::vector<short> staves_before(const std::vector<CMeasure*>& staff)
{
    std::vector<short> before(staff.size(), 0);
    if (!doc || !doc->pag) return before;
    std::unordered_map<const CMeasure*, size_t> wanted;
    for (size_t n = 0; n < staff.size(); n++)
        if (staff[n]) wanted.emplace(staff[n], n);
    for (short p = 1; p <= doc->tot_pag && p <= doc->max_pag && !wanted.empty(); p++) {
        const Page* page = doc->pag[p];
        for (short k = 1; page && k <= page->tot_sys; k++) {
            const Systeme* sys = page->sys[k] >= 1 && page->sys[k] <= doc->max_sys ? doc->sys[page->sys[k]] : nullptr;
            for (short j = 1; sys && j <= sys->tot_por; j++) {
                const short r = sys->por[j];
                const Portee* por = r >= 1 && r <= doc->max_por ? doc->por[r] : nullptr;
                for (short i = 1; por && i <= por->tot_mes; i++) {
                    const short id = por->mes[i];
                    if (id < 1 || id > doc->max_mes) continue;
                    const auto found = wanted.find(doc->mes[id]);
                    if (found == wanted.end()) continue;
                    before[found->second] = r;
                    wanted.erase(found);
                }
            }
        }
    }
    return before;
}

}  // namespace

void level_verse_lines_of_moved_measures(const std::vector<CMeasure*>& staff)
{
    std::vector<MeasureVerses> lines(staff.size(), MeasureVerses{0, false, {}});
    int sung = 0;
    for (size_t k = 0; k < staff.size(); k++) {
        const std::vector<CLyrics*> syllables = syllables_of(staff[k]);
        if (syllables.empty()) continue;
        lines[k].sung = true;
        for (short v = 0; v < MeasureVerses::kVerses; v++) lines[k].y[(size_t)v] = syllables.front()->y[v];
        sung++;
    }
    if (sung < 2) return;  // one measure of words is level with itself
    const std::vector<short> before = staves_before(staff);
    for (size_t k = 0; k < staff.size(); k++) lines[k].before = before[k];
    const std::vector<std::array<short, MeasureVerses::kVerses>> moves = verse_line_moves(lines);
    for (size_t k = 0; k < staff.size(); k++)
        for (CLyrics* l : syllables_of(staff[k]))
            for (short v = 0; v < MeasureVerses::kVerses; v++)
                l->y[v] = (short)std::clamp<int32_t>(l->y[v] + moves[k][(size_t)v], -32000, 32000);
}

int32_t syllable_drop_under_music(const std::vector<CMeasure*>& staff, CUserPanel* panel)
{
    std::vector<Box> syllables;
    for (CMeasure* m : staff)
        for (CLyrics* l : syllables_of(m)) {
            Box b;
            for (short v = 0; v < CLyrics::VERSES; v++)
                if (hangs_below(l, v) && syllable_box(m, l, v, panel, &b)) syllables.push_back(b);
        }
    if (syllables.empty()) return 0;
    // Heads, stems as far as they are drawn, and beams as they slope.
    std::vector<Box> music;
    for (CMeasure* m : staff)
        for (short i = 1; m && i <= m->total(); i++)
            if (CNote* n = m->get_note_item(i)) {
                Box stem;
                music.push_back(head_box(m->x + n->x, n));
                if (stem_box(m->x + n->x, n, &stem, 0)) music.push_back(stem);
            }
    beam_boxes(staff, &music);
    symbol_boxes(staff, &music);
    // Down past whatever a syllable stands on, again as long as the lower line meets more.
    int32_t drop = 0;
    for (bool met = true; met && drop < 32000;) {
        met = false;
        for (const Box& s : syllables) {
            const Box at{s.left, s.top + drop, s.right, s.bottom + drop};
            for (const Box& n : music)
                if (overlaps(at, n)) {
                    drop += n.bottom + GAP - at.top;
                    met = true;
                    break;
                }
            if (met) break;
        }
    }
    return drop;
}

void lower_syllables_under_music(const std::vector<CMeasure*>& staff, CUserPanel* panel)
{
    const int32_t drop = syllable_drop_under_music(staff, panel);
    if (drop == 0) return;
    for (CMeasure* m : staff)
        for (CLyrics* l : syllables_of(m))
            for (short v = 0; v < CLyrics::VERSES; v++)
                if (hangs_below(l, v)) l->y[v] = (short)std::min<int32_t>(l->y[v] + drop, 32000);
}

namespace {

// The instrument (master staff) that each staff of a system shows, found by its measure at the
// system's first column ([j] for staff j, 0 when none is); `openings` holds the first measure of
// each of the system's staves (null for a staff without one).
std::vector<short> instruments_of(const std::vector<const CMeasure*>& openings, short first_column)
{
    // The instruments' measures at that column, [q] for master staff q: a system has a few
    // staves, each found among them by a look along the column.
    const short masters = doc->sys[1] ? doc->sys[1]->tot_por : (short)0;
    std::vector<const CMeasure*> column((size_t)std::max<short>(masters, 0) + 1, nullptr);
    for (short q = 1; q <= masters; q++) column[(size_t)q] = mesure_maitre(doc, first_column, q);
    std::vector<short> out(openings.size(), 0);
    for (size_t j = 1; j < openings.size(); j++) {
        if (!openings[j]) continue;
        const auto found = std::find(column.begin() + 1, column.end(), openings[j]);
        if (found != column.end()) out[j] = (short)(found - column.begin());
    }
    return out;
}

// Whether the bar lines of the staff showing instrument `upper` run down to the one showing
// `lower`: every instrument from the one to the one before the other joins its bar lines to the
// next (also those whose staves this system leaves out).
bool bar_lines_joined(short upper, short lower)
{
    if (upper < 1 || lower <= upper) return false;
    for (short r = upper; r < lower; r++)
        if (!doc->ins[r].relier) return false;
    return true;
}

}  // namespace

namespace {

bool measure_of_rests_and_signs(CMeasure* m)
{
    if (!m) return true;
    // The counts the measure keeps tell most measures apart without reading their items: one with
    // a note, a symbol or a repeat sign is not; one whose every item is a rest or a sign (a lone
    // rest, as the staves that wait hold by thousands) is. Only a list with an empty slot or an
    // item of another kind is read through.
    if (m->count_of_kind(KIND_NOTE) || m->count_of_kind(KIND_SYMBOL) || m->count_of_kind(KIND_REPEAT)) return false;
    if (m->rests_and_signs_alone()) return true;
    for (short i = 1; i <= m->total(); i++) {
        const CDataObject* o = m->get_item(i);
        if (!o) continue;
        switch (o->uid) {
        case KIND_REST:
        case KIND_CLEF:
        case KIND_KEYSIG:
        case KIND_TIMESIG: break;
        default: return false;
        }
    }
    return true;
}

// Staff j of system s, or null.
Portee* system_staff(short s, short j)
{
    Systeme* sys = doc->sys[s];
    return sys && j >= 1 && j <= sys->tot_por ? doc->por[sys->por[j]] : nullptr;
}

// Whether staff j of system s holds rests and signs alone, read in place.
bool staff_of_rests_and_signs(short s, short j)
{
    const Portee* staff = system_staff(s, j);
    for (short k = 1; staff && k <= staff->tot_mes; k++)
        if (!measure_of_rests_and_signs(doc->mes[staff->mes[k]])) return false;
    return true;
}

// Moves the measures of staff j of system s down by `dy`, in place.
void lower_system_staff(short s, short j, short dy)
{
    const Portee* staff = system_staff(s, j);
    for (short k = 1; staff && k <= staff->tot_mes; k++)
        if (CMeasure* m = doc->mes[staff->mes[k]]) {
            m->py = (short)(m->py + dy);
            m->y = m->py;
        }
}

}  // namespace

bool rests_and_signs_only(const std::vector<CMeasure*>& staff)
{
    for (CMeasure* m : staff)
        if (!measure_of_rests_and_signs(m)) return false;
    return true;
}

void clear_staves_of_system(short s, CUserPanel* panel, short first_column)
{
    if (!doc || s < 1 || s > doc->max_sys || !doc->sys[s]) return;
    std::unique_ptr<CUserPanel> scratch;
    if (!panel) {
        scratch.reset(new CUserPanel(nullptr));
        panel = scratch.get();
    }
    Systeme* sys = doc->sys[s];
    const size_t count = (size_t)std::max<short>(sys->tot_por, 0) + 1;
    // A staff of rests and signs alone (as the staves continuing a long part are, page after
    // page) has nothing to move and only its lines to measure; two such staves, lines against
    // lines, never meet. Its list of measures is made only when it is measured or lowered.
    std::vector<bool> bare(count, false);
    std::vector<const CMeasure*> openings(count, nullptr);
    for (short j = 1; j <= sys->tot_por; j++) {
        bare[(size_t)j] = staff_of_rests_and_signs(s, j);
        if (const Portee* p = system_staff(s, j); p && p->tot_mes >= 1) openings[(size_t)j] = doc->mes[p->mes[1]];
    }
    std::vector<std::vector<CMeasure*>> staves(count);  // [j] staff j, once made
    std::vector<bool> made(count, false);
    auto measures = [&](short j) -> const std::vector<CMeasure*>& {
        if (!made[(size_t)j]) staves[(size_t)j] = staff_measures(s, j);
        made[(size_t)j] = true;
        return staves[(size_t)j];
    };
    const std::vector<short> shows =
        first_column >= 1 ? instruments_of(openings, first_column) : std::vector<short>(count, 0);
    for (short j = 1; j <= sys->tot_por; j++) {
        if (bare[(size_t)j]) continue;
        const std::vector<CMeasure*>& staff = measures(j);
        if (first_column >= 1) {
            if (j > 1)
                keep_chord_symbols_off_bar_lines(staff, first_column,
                                                 bar_lines_joined(shows[(size_t)j - 1], shows[(size_t)j]));
            lift_chord_symbols_over_music(staff, first_column);
            if (j < sys->tot_por)
                keep_syllables_off_bar_lines(staff, bar_lines_joined(shows[(size_t)j], shows[(size_t)j + 1]), panel);
        }
        level_verse_lines_of_moved_measures(staff);
        lower_syllables_under_music(staff, panel);
        keep_texts_across_the_page(staff);
        lift_texts_over_chord_symbols(staff);
    }
    // Each staff's boxes stand from its top: lowering a staff leaves them as they are. A bare
    // staff's lines are measured only next to a staff with music.
    auto beside_music = [&](short j) {
        return (j > 1 && !bare[(size_t)j - 1]) || (j < sys->tot_por && !bare[(size_t)j + 1]);
    };
    std::vector<StaffBoxes> boxes(count);
    for (short j = 1; j <= sys->tot_por; j++) {
        if (!bare[(size_t)j])
            boxes[(size_t)j] = boxes_of(measures(j), panel);
        else if (beside_music(j))
            boxes[(size_t)j] = lines_of(measures(j));
    }
    // Each staff goes down by what every pair above it asked for; a pair is measured once its
    // lower staff stands where the pairs above put it.
    short lowered = 0;
    bool moved = false;
    for (short j = 1; j < sys->tot_por; j++) {
        if (moved) lower_system_staff(s, (short)(j + 1), lowered);
        if (bare[(size_t)j] && bare[(size_t)j + 1]) continue;
        const std::vector<CMeasure*>&upper = measures(j), &lower = measures((short)(j + 1));
        const short present = (short)(staff_top(lower) - staff_top(upper));
        const short wanted = clear_distance(boxes[(size_t)j], boxes[(size_t)j + 1], present);
        if (wanted == present) continue;
        const short dy = (short)(wanted - present);
        lower_system_staff(s, (short)(j + 1), dy);
        lowered = (short)(lowered + dy);
        moved = true;
    }
}

int32_t distance_reading_with_own_staff(int32_t upper_lowest, const std::vector<TextSpan>& blocks)
{
    int32_t wanted = 0;
    for (const TextSpan& t : blocks)
        if (t.bottom <= STAFF_TOP) wanted = std::max(wanted, upper_lowest - t.top + (STAFF_TOP - t.bottom) + GAP);
    return wanted;
}

namespace {

// The lowest ink of a staff, from its top: its lines, its music and its texts.
int32_t lowest_ink(const std::vector<CMeasure*>& staff, const std::vector<Box>& texts)
{
    std::vector<Box> music;
    music_boxes(staff, &music);
    int32_t lowest = STAFF_BOTTOM;
    for (const Box& b : music) lowest = std::max(lowest, b.bottom);
    for (const Box& b : texts) lowest = std::max(lowest, b.bottom);
    return lowest;
}

// The heights of the text blocks of a staff as they are written, those that take no room aside.
std::vector<TextSpan> block_spans(const std::vector<CMeasure*>& staff)
{
    std::vector<TextSpan> spans;
    for (CMeasure* m : staff)
        for (short i = 1; m && i <= m->total(); i++)
            if (CTextBloc* b = m->get_textbloc_item(i); b && takes_room(b)) {
                const Box w = written_box(m, b);
                spans.push_back({w.top, w.bottom});
            }
    return spans;
}

// The bottom of the lowest syllable hanging under a staff, from its top; kNoRow when none does.
int32_t lowest_verse_line(const std::vector<CMeasure*>& staff, CUserPanel* panel)
{
    int32_t lowest = kNoRow;
    for (CMeasure* m : staff)
        for (CLyrics* l : syllables_of(m))
            for (short v = 0; v < CLyrics::VERSES; v++) {
                Box b;
                if (hangs_below(l, v) && syllable_box(m, l, v, panel, &b)) lowest = std::max(lowest, b.bottom);
            }
    return lowest;
}

// The top of the music of a staff, from its top: its top line, or higher its heads with their
// ledger lines, its stems and its beams.
int32_t highest_music(const std::vector<CMeasure*>& staff)
{
    std::vector<Box> music;
    music_boxes(staff, &music);
    beam_boxes(staff, &music);
    int32_t highest = STAFF_TOP;
    for (const Box& b : music) highest = std::min(highest, b.top);
    return highest;
}

}  // namespace

short clear_system_distance(const std::vector<CMeasure*>& upper, const std::vector<CMeasure*>& lower, short present,
                            CUserPanel* panel)
{
    short boxes = clear_distance(upper, lower, present, panel);
    if (!doc) return boxes;
    std::unique_ptr<CUserPanel> scratch;
    if (!panel) {
        scratch.reset(new CUserPanel(nullptr));
        panel = scratch.get();
    }
    std::vector<Box> upper_texts, lower_texts;
    text_boxes(upper, panel, &upper_texts);
    text_boxes(lower, panel, &lower_texts);
    // The blocks over the lower staff (the labels of a composition) read with it, not with the
    // system above.
    const int32_t own = distance_reading_with_own_staff(lowest_ink(upper, upper_texts), block_spans(lower));
    if (own > boxes) boxes = (short)std::min<int32_t>(own, 32000);
    // A verse line under the upper staff, however far it went down clear of its low notes, reads
    // with its own staff: it ends a row's gap above the top of the next system's music.
    const int32_t verse = lowest_verse_line(upper, panel);
    if (verse != kNoRow) {
        const int32_t under = verse - highest_music(lower) + ROWS_GAP;
        if (under > boxes) boxes = (short)std::min<int32_t>(under, 32000);
    }
    const int32_t lowest = lowest_under_staff(upper_texts), highest = highest_over_staff(lower_texts);
    if (lowest == kNoRow || highest == kNoRow) return boxes;
    const int32_t rows = lowest - highest + ROWS_GAP;
    if (rows <= boxes) return boxes;  // the rows already stand apart
    return (short)std::min<int32_t>(rows, 32000);
}

short clear_systems(short upper, short lower, short present, CUserPanel* panel)
{
    if (!doc || !doc->sys[upper] || !doc->sys[lower]) return present;
    return clear_system_distance(staff_measures(upper, doc->sys[upper]->tot_por), staff_measures(lower, 1), present,
                                 panel);
}

bool staves_stand_too_close(short s, short next, CUserPanel* panel)
{
    if (!doc || s < 1 || s > doc->max_sys || !doc->sys[s]) return false;
    Systeme* sys = doc->sys[s];
    for (short j = 1; j < sys->tot_por; j++) {
        const std::vector<CMeasure*> upper = staff_measures(s, j), lower = staff_measures(s, (short)(j + 1));
        const short present = (short)(staff_top(lower) - staff_top(upper));
        if (clear_distance(upper, lower, present, panel) > present) return true;
    }
    if (next < 1 || next > doc->max_sys || !doc->sys[next]) return false;
    const short present = (short)(staff_top(staff_measures(next, 1)) - staff_top(staff_measures(s, sys->tot_por)));
    return clear_systems(s, next, present, panel) > present;
}

bool syllables_stand_on_music(short s, CUserPanel* panel)
{
    if (!doc || s < 1 || s > doc->max_sys || !doc->sys[s]) return false;
    std::unique_ptr<CUserPanel> scratch;
    if (!panel) {
        scratch.reset(new CUserPanel(nullptr));
        panel = scratch.get();
    }
    for (short j = 1; j <= doc->sys[s]->tot_por; j++)
        if (syllable_drop_under_music(staff_measures(s, j), panel) > 0) return true;
    return false;
}

bool page_block_drawn_on(const CTextBloc* t, short page)
{
    constexpr short kOnePage = 1, kFromPageOn = 3;
    if (!t) return false;
    return (t->type == kOnePage && t->page == page) || (t->type == kFromPageOn && t->page <= page);
}

std::vector<PageTextFrame> page_texts_above(short page, int32_t line)
{
    std::vector<PageTextFrame> out;
    for (short i = 1; doc && doc->ptx && i <= doc->max_ptx; i++) {
        const CTextBloc* t = doc->ptx[i];
        if (!page_block_drawn_on(t, page) || off_the_page(t) || t->y >= line) continue;
        out.push_back({t->x, t->y, t->x + t->w, t->y + std::max<short>(t->h, t->font.get_size())});
    }
    return out;
}

PageTextFrame above_printable_page(int32_t printable_top)
{
    constexpr int32_t kWholePage = 1 << 20;
    return {-kWholePage, -kWholePage, kWholePage, printable_top};
}

namespace {

// What staff j of system s draws that a text can meet, from the staff's top, which it returns: a
// staff of rests and signs alone (as the staves continuing a long part are, page after page)
// draws its lines only, and its measures are read once.
int32_t drawn_by_staff(short s, short j, CUserPanel* panel, std::vector<Box>* out)
{
    if (staff_of_rests_and_signs(s, j)) {
        const Portee* p = system_staff(s, j);
        const CMeasure* first = p && p->tot_mes >= 1 ? doc->mes[p->mes[1]] : nullptr;
        for (short k = 1; p && k <= p->tot_mes; k++)
            if (const CMeasure* m = doc->mes[p->mes[k]]) out->push_back(lines_box(m));
        return first ? first->py : 0;
    }
    const std::vector<CMeasure*> staff = staff_measures(s, j);
    music_boxes(staff, out);
    beam_boxes(staff, out);
    text_boxes(staff, panel, out);
    return staff_top(staff);
}

}  // namespace

short room_under_page_texts(short s, short shift, const std::vector<PageTextFrame>& texts, CUserPanel* panel)
{
    if (!doc || texts.empty() || s < 1 || s > doc->max_sys || !doc->sys[s]) return 0;
    std::unique_ptr<CUserPanel> scratch;
    if (!panel) {
        scratch.reset(new CUserPanel(nullptr));
        panel = scratch.get();
    }
    // Everything the system draws, staff by staff, on the page as it would stand.
    bool met = false;
    int32_t room = 0;
    std::vector<Box> boxes;
    for (short j = 1; j <= doc->sys[s]->tot_por; j++) {
        boxes.clear();
        const int32_t top = drawn_by_staff(s, j, panel, &boxes) + shift;
        for (const PageTextFrame& t : texts) {
            const Box text{t.left, t.top - top, t.right, t.bottom - top};  // from the staff's top
            for (const Box& b : boxes) {
                if (!across(text, b)) continue;
                met |= b.top < text.bottom && text.top < b.bottom;
                room = std::max(room, text.bottom + GAP - b.top);
            }
        }
    }
    return met ? (short)std::min<int32_t>(room, 32000) : (short)0;
}

namespace {

// The tops of the ties that rise over their notes in a staff, as the drawing arches them: from a
// unit over the head's middle line, four units higher at their middle, with the curve's
// thickness; in units from the staff's top line.
int32_t highest_tie(const std::vector<CMeasure*>& staff)
{
    constexpr short kTieStart = 2 + 4, kTieThickness = 1;
    int32_t highest = INT32_MAX;
    for (CMeasure* m : staff)
        for (short i = 1; m && i <= m->total(); i++)
            if (CNote* n = m->get_note_item(i); n && (n->flags & 0x01) && n->tdh < 0)
                highest = std::min<int32_t>(highest, n->tdy + n->y - kTieStart + n->tdh - kTieThickness);
    return highest;
}

}  // namespace

namespace {

// The boxes of what a staff draws: its music and symbols, standing STAFF_TOP under the staff's
// top line as the drawing's own places do, and its texts at their own places.
struct DrawnBoxes {
    std::vector<Box> music, texts;
};

DrawnBoxes drawn_boxes(const std::vector<CMeasure*>& staff, CUserPanel* panel)
{
    std::unique_ptr<CUserPanel> scratch;
    if (!panel) {
        scratch.reset(new CUserPanel(nullptr));
        panel = scratch.get();
    }
    DrawnBoxes drawn;
    music_boxes(staff, &drawn.music);
    beam_boxes(staff, &drawn.music);
    symbol_boxes(staff, &drawn.music);
    written_text_boxes(staff, panel, &drawn.texts);
    return drawn;
}

}  // namespace

int32_t highest_drawn(const std::vector<CMeasure*>& staff, CUserPanel* panel)
{
    if (!doc) return 0;
    const DrawnBoxes drawn = drawn_boxes(staff, panel);
    int32_t highest = std::min<int32_t>(0, highest_tie(staff));
    for (const Box& b : drawn.music) highest = std::min<int32_t>(highest, b.top - STAFF_TOP);
    for (const Box& b : drawn.texts) highest = std::min<int32_t>(highest, b.top);
    return highest;
}

int32_t lowest_drawn(const std::vector<CMeasure*>& staff, CUserPanel* panel)
{
    constexpr int32_t kBottomLine = STAFF_BOTTOM - STAFF_TOP;
    if (!doc) return kBottomLine;
    const DrawnBoxes drawn = drawn_boxes(staff, panel);
    int32_t lowest = kBottomLine;
    for (const Box& b : drawn.music) lowest = std::max<int32_t>(lowest, b.bottom - STAFF_TOP);
    for (const Box& b : drawn.texts) lowest = std::max<int32_t>(lowest, b.bottom);
    return lowest;
}

int32_t lowest_drawn_under_system(short s, CUserPanel* panel)
{
    if (!doc || s < 1 || s > doc->max_sys || !doc->sys[s] || doc->sys[s]->tot_por < 1) return STAFF_BOTTOM - STAFF_TOP;
    return lowest_drawn(staff_measures(s, doc->sys[s]->tot_por), panel);
}

bool off_the_page(const CTextBloc* b)
{
    // The hidden data a composition keeps with its style choices stands this far above.
    constexpr short kOffThePage = -5000;
    return b->y + b->h < kOffThePage;
}

bool takes_room(const CTextBloc* b)
{
    const bool empty = !b->text.get() || !*b->text.get();
    return !off_the_page(b) && !(b->color == annotation::StyleLabel && empty);
}
