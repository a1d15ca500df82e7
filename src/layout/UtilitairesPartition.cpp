#include "layout/UtilitairesPartition.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory_resource>
#include <utility>
#include <vector>

#include "layout/UtilitairesGroupesAccords.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "score/CChordProgression.h"

#include <vector>

namespace {

Systeme* master_system()
{
    return doc && doc->sys && doc->tot_sys >= 1 ? doc->sys[1] : nullptr;
}

// The staff record at entry pa of the master system, or null.
Portee* master_staff(short pa)
{
    Systeme* master = master_system();
    if (!master || pa < 1 || pa > master->tot_por) return nullptr;
    short s = master->por[pa];
    return doc->por && s >= 1 && s <= doc->max_por ? doc->por[s] : nullptr;
}

// The rightmost item of class T that `counts` lets through in measure m; an item must stand
// right of -10, and the first of equal positions wins.
template <class T, class Counts, class Position> T* rightmost_in(CMeasure* m, Counts counts, Position position)
{
    if (!m || m->count_of(T::KIND) == 0) return nullptr;
    T* best = nullptr;
    short best_x = -10;
    for (int i = 1; m && i <= m->total(); i++) {
        T* item = object_as<T>(m->get_item(i));
        if (!item || !counts(item)) continue;
        short x = position(item);
        if (x > best_x) {
            best_x = x;
            best = item;
        }
    }
    return best;
}

// The memo of the look back for kind T on master staff pa, made room for.
template <class T> Document::InForceMemo& in_force_memo(short pa)
{
    const size_t kind = T::KIND == KIND_CLEF ? 0 : T::KIND == KIND_KEYSIG ? 1 : 2;
    const size_t at = (size_t)(pa - 1) * 3 + kind;
    if (doc->in_force_memo.size() <= at) doc->in_force_memo.resize(at + 1);
    return doc->in_force_memo[at];
}

// The measure of column c of a staff record, or null.
CMeasure* staff_measure_at(const Portee* staff, short c)
{
    short slot = c >= 1 && c <= staff->tot_mes ? staff->mes[c] : 0;
    return slot >= 1 && slot <= doc->max_mes ? doc->mes[slot] : nullptr;
}

// The staff record at entry pa of the master system as mesure_maitre finds it, for the
// look-ups of what is in force; null when there is none.
Portee* in_force_staff(short pa)
{
    Systeme* master = doc && doc->sys ? doc->sys[1] : nullptr;
    if (!master || pa < 1 || pa > master->tot_por || !doc->por || !doc->mes) return nullptr;
    short s = master->por[pa];
    return s >= 1 && s <= doc->max_por ? doc->por[s] : nullptr;
}

// Whether the last look back for kind T on staff pa (record `staff`) still tells what stands
// before column ma: no measure's signs changed since, it was asked at or before ma, and the
// measure it found is still in its place.
template <class T> bool remembered(short ma, short pa, const Portee* staff)
{
    const Document::InForceMemo& memo = in_force_memo<T>(pa);
    return memo.revision == CMeasure::signs_revision() && memo.staff == staff && memo.asked >= 1 && memo.asked <= ma &&
        (memo.found == 0 || staff_measure_at(staff, memo.found) == memo.measure);
}

// The column the look-ups of the clef, key and time in force at column ma of staff pa can
// start from and find the same: when none of the three is remembered, the one after the
// nearest column before ma that holds any of them, so that the columns without one between
// are read once for the three kinds rather than once for each; else ma.
short look_ups_from(short ma, short pa)
{
    const Portee* staff = in_force_staff(pa);
    if (ma <= 1 || !staff || remembered<CClef>(ma, pa, staff) || remembered<CKeySig>(ma, pa, staff) ||
        remembered<CTimeSig>(ma, pa, staff))
        return ma;
    short c = (short)(ma - 1 < staff->tot_mes ? ma - 1 : staff->tot_mes);
    for (; c >= 1; c--) {
        const CMeasure* m = staff_measure_at(staff, c);
        if (m && !m->without_signs()) break;
    }
    return (short)(c + 1);
}

// The look-ups of kind T on staff pa made from column `from` stand for column ma as well when
// the columns between hold none of the three kinds: remembered as asked at ma, the next look-up
// from there on does not pass them again.
template <class T> void remember_as_asked_at(short ma, short from, short pa)
{
    const Portee* staff = in_force_staff(pa);
    Document::InForceMemo& memo = in_force_memo<T>(pa);
    if (staff && memo.asked == from && remembered<T>(from, pa, staff)) memo.asked = ma;
}

// The rightmost such item in the nearest column before ma on staff pa that holds one. The
// measures without an item of the kind are passed at the cost of reading their count; and
// while no measure's items changed, the columns before the last look-up of the staff are not
// read again (the one it found is checked to be in its place and to still count), so that
// looking up every column in turn reads each column once.
template <class T, class Counts, class Position> T* in_force_at(short ma, short pa, Counts counts, Position position)
{
    Portee* staff = in_force_staff(pa);
    if (!staff) return nullptr;
    Document::InForceMemo& memo = in_force_memo<T>(pa);
    const bool memo_holds = remembered<T>(ma, pa, staff);
    T* best = nullptr;
    short found = 0;
    bool passed_other = false;  // a column holding items of the kind, none of which counts
    auto look_back = [&](short from, short down_to) {
        for (int c = (from < staff->tot_mes ? from : staff->tot_mes); c > down_to; c--) {
            CMeasure* m = staff_measure_at(staff, (short)c);
            if (!m || m->count_of(T::KIND) == 0) continue;
            if ((best = rightmost_in<T>(m, counts, position))) {
                found = (short)c;
                return;
            }
            passed_other = true;
        }
    };
    look_back((short)(ma - 1), memo_holds ? (short)(memo.asked - 1) : 0);
    if (!best && memo_holds && memo.found) {
        best = rightmost_in<T>(const_cast<CMeasure*>(memo.measure), counts, position);
        found = memo.found;
        if (!best) {
            found = 0;
            passed_other = true;
            look_back((short)(memo.found - 1), 0);
        }
    }
    if (!passed_other)
        memo = {CMeasure::signs_revision(), staff, found ? staff_measure_at(staff, found) : nullptr, ma, found};
    return best;
}

// What counts for each kind, and where it stands.
bool time_counts(CTimeSig* t)
{
    return !(t->flags & 0x0002);
}
short time_position(CTimeSig* t)
{
    return t->x;
}
bool key_counts(CKeySig* k)
{
    return !(k->flags & 0x0001);
}
// A key without accidentals (C major, A minor) draws nothing, yet it is a key with its mode: it
// stands at the start of its measure, behind any key of the same measure that draws accidentals.
constexpr short kKeyWithoutAccidentalsX = -9;
short key_position(CKeySig* k)
{
    return k->x.total() >= 1 ? (short)k->x.get(1) : kKeyWithoutAccidentalsX;
}
bool clef_counts(CClef*)
{
    return true;
}
short clef_position(CClef* c)
{
    return c->x;
}

constexpr short TIED_FROM = 0x000A;  // both bits set: the note continues a tie
constexpr short MIDI_CURRENT = 0x0002;  // a measure's flag: its MIDI values are worked out

}  // namespace

short beat_length(short lower)
{
    switch (lower) {
    case 1: return 1920;
    case 2: return 960;
    case 8: return 240;
    case 16: return 120;
    case 32: return 60;
    case 64: return 30;
    default: return 480;
    }
}

short nombre_colonnes()
{
    Portee* first = master_staff(1);
    return first ? first->tot_mes : 0;
}

bool ends_piece(const CMeasure* m)
{
    Systeme* master = master_system();
    if (!m || !master || !doc->mes) return false;
    for (short pa = 1; pa <= master->tot_por; pa++) {
        Portee* staff = master_staff(pa);
        if (!staff || staff->tot_mes < 1) continue;
        const short last = staff->mes[staff->tot_mes];
        if (last >= 1 && last <= doc->max_mes && doc->mes[last] == m) return true;
    }
    return false;
}

short end_bar_shown(short kind, bool closes)
{
    constexpr short kPlainBar = 1, kFinalBar = 4;
    return kind == kPlainBar && closes ? kFinalBar : kind;
}

short shown_end_bar(const CMeasure* m)
{
    return end_bar_shown(m->end_bar, ends_piece(m));
}

short end_bar_reach(short kind)
{
    // Half a line, the thick line's 2.5 units, the double line's 3, the final line's thin one 5
    // units in, the repeat's dots 9 units in.
    constexpr short kReach[] = {0, 1, 3, 4, 6, 10};
    return kind >= 0 && kind < (short)std::size(kReach) ? kReach[kind] : kReach[std::size(kReach) - 1];
}

short last_tie_end(short width, short kind)
{
    constexpr short kClearance = 2;
    return (short)(width - end_bar_reach(kind) - kClearance);
}

namespace {

// The measure id at (c, p) of the master system, or 0.
short slot_at(Systeme* master, short c, short p)
{
    Portee* staff = c >= 1 && p >= 1 && p <= master->tot_por ? master_staff(p) : nullptr;
    return staff && c <= staff->tot_mes ? staff->mes[c] : 0;
}

// Makes the place table of the master system again: the smallest column, then the smallest
// staff, of each id. It goes staff by staff, each staff looked up once; a later place of an id
// replaces an earlier one only in a smaller column, which leaves what a walk column by column
// finds first.
void index_places(Systeme* master)
{
    std::vector<Document::MeasurePlace>& places = doc->measure_places;
    places.assign((size_t)std::max<short>(doc->max_mes, 0) + 1, Document::MeasurePlace());
    const short columns = nombre_colonnes();
    for (short p = 1; p <= master->tot_por; p++) {
        const Portee* staff = master_staff(p);
        if (!staff) continue;
        const short last = std::min(columns, staff->tot_mes);
        for (short c = 1; c <= last; c++) {
            const short id = staff->mes[c];
            if (id < 1) continue;
            if ((size_t)id >= places.size()) places.resize((size_t)id + 1);
            Document::MeasurePlace& at = places[(size_t)id];
            if (at.ma == 0 || c < at.ma) at = {c, p};
        }
    }
}

}  // namespace

void localiser_mesure(short m, short* ma, short* pa)
{
    *ma = 1;
    *pa = 1;
    Systeme* master = master_system();
    if (!master || m < 1) return;
    std::vector<Document::MeasurePlace>& places = doc->measure_places;
    auto known = [&]() {
        if ((size_t)m >= places.size()) return false;
        const Document::MeasurePlace& at = places[(size_t)m];
        return at.ma >= 1 && at.ma <= nombre_colonnes() && slot_at(master, at.ma, at.pa) == m;
    };
    // The table is made again only when the measure is not where it says.
    if (!known()) {
        index_places(master);
        if (!known()) return;
    }
    *ma = places[(size_t)m].ma;
    *pa = places[(size_t)m].pa;
}

short find_abs_staff(short m)
{
    short ma, pa;
    localiser_mesure(m, &ma, &pa);
    return pa;
}

short id_of_measure(const CMeasure* m)
{
    if (!doc || !m || !doc->mes) return 0;
    const short at = mesure_maitre_id(doc, last_ma, last_pa);
    if (at >= 1 && at <= doc->max_mes && doc->mes[at] == m) return at;
    for (short i = 1; i <= doc->max_mes; i++)
        if (doc->mes[i] == m) return i;
    return 0;
}

CTimeSig* get_mesure_start(short ma, short pa)
{
    return in_force_at<CTimeSig>(ma, pa, time_counts, time_position);
}

CKeySig* get_armure_start(short ma, short pa)
{
    if (!doc) return nullptr;
    return in_force_at<CKeySig>(ma, pa, key_counts, key_position);
}

short get_clef_start(short ma, short pa)
{
    if (!doc) return 1;
    CClef* c = in_force_at<CClef>(ma, pa, clef_counts, clef_position);
    return c ? c->id : 1;
}

void en_vigueur_suivante(short ma, short pa, short* clef, CKeySig** key, CTimeSig** time)
{
    en_vigueur_apres(doc && ma >= 1 ? mesure_maitre(doc, ma, pa) : nullptr, clef, key, time);
}

void en_vigueur_apres(CMeasure* m, short* clef, CKeySig** key, CTimeSig** time)
{
    if (!m || m->without_signs()) return;
    if (CClef* c = rightmost_in<CClef>(m, clef_counts, clef_position)) *clef = c->id;
    if (CKeySig* k = rightmost_in<CKeySig>(m, key_counts, key_position)) *key = k;
    if (CTimeSig* t = rightmost_in<CTimeSig>(m, time_counts, time_position)) *time = t;
}

void aller_en_vigueur(EnVigueur& v, short ma, short pa)
{
    if (v.ma == ma && ma >= 1) return;
    if (v.ma >= 1 && v.ma + 1 == ma) {
        en_vigueur_suivante(v.ma, pa, &v.clef, &v.key, &v.time);
    } else {
        const short from = look_ups_from(ma, pa);
        v.clef = get_clef_start(from, pa);
        v.key = get_armure_start(from, pa);
        v.time = get_mesure_start(from, pa);
        if (from < ma) {
            remember_as_asked_at<CClef>(ma, from, pa);
            remember_as_asked_at<CKeySig>(ma, from, pa);
            remember_as_asked_at<CTimeSig>(ma, from, pa);
        }
    }
    v.ma = ma;
}

short find_first_pitch(short ma, short pa, short i)
{
    // Each step goes to a note further left (a smaller x, or an earlier column), so the walk ends.
    for (;;) {
        CMeasure* m = mesure_maitre(doc, ma, pa);
        CNote* note = m ? m->get_note_item(i) : nullptr;
        if (!note) return -1;
        short best = 0, best_x = -32000;
        for (int k = 1; k <= m->total(); k++) {
            CNote* n = m->get_note_item(k);
            if (n && n->x < note->x && n->y == note->y && n->voice == note->voice && n->x > best_x) {
                best_x = n->x;
                best = k;
            }
        }
        bool earlier_measure = !best;
        if (earlier_measure) {
            if (ma == 1) return -1;
            ma--;
            m = mesure_maitre(doc, ma, pa);
            best_x = -32000;
            for (int k = 1; m && k <= m->total(); k++) {
                CNote* n = m->get_note_item(k);
                if (n && n->y == note->y && n->x > best_x) {
                    best_x = n->x;
                    best = k;
                }
            }
            if (!best) return -1;
        }
        CNote* before = m->get_note_item(best);
        // A measure whose MIDI values are current already sounds the tie's pitch on its notes:
        // the walk stops there, so that converting a staff in order costs one step a measure
        // however long a note is held.
        if (earlier_measure && (m->flags & MIDI_CURRENT)) return before->pitch;
        // A note with an accidental of its own sounds its own pitch, tied or not.
        if ((before->flags & TIED_FROM) != TIED_FROM || before->alt != 0) return before->pitch;
        i = best;
    }
}

void maj_duree_mesures()
{
    Systeme* master = master_system();
    if (!master) return;
    for (int p = 1; p <= master->tot_por; p++) {
        Portee* staff = master_staff(p);
        int32_t beats = 4, beat = 480;
        for (int c = 1; staff && c <= staff->tot_mes; c++) {
            CMeasure* m = mesure_maitre(doc, c, p);
            if (!m) continue;
            for (int i = 1; i <= m->total(); i++) {
                CTimeSig* t = m->get_timesig_item(i);
                if (!t || (t->flags & 0x0002)) continue;
                beats = 0;
                for (int k = 1; k <= 5; k++) beats += t->upper[k];
                beat = beat_length(t->lower[1]);
                break;
            }
            if (m->meas & 0x1800) continue;
            m->length = beats * beat;
            m->tot_beat = (short)(beats > 32767 ? 32767 : beats < -32768 ? -32768 : beats);
            m->length_beat = (short)beat;
        }
    }
    if (doc->sub_doc && doc->cur_sub_doc >= 1 && doc->cur_sub_doc <= doc->tot_sub_doc)
        if (CChordProgression* chords = doc->sub_doc[doc->cur_sub_doc].chprog) chords->update();
}

short mesure_in_page(short ma, short pa, short p)
{
    Portee* master = master_staff(pa);
    if (!master || ma < 1 || ma > master->tot_mes || !doc->pag || p < 0 || p > doc->max_pag) return 0;
    short id = master->mes[ma];
    Page* page = doc->pag[p];
    for (int s = 1; page && s <= page->tot_sys; s++) {
        short sys = page->sys[s];
        Systeme* system = sys >= 1 && sys <= doc->max_sys ? doc->sys[sys] : nullptr;
        for (int k = 1; system && k <= system->tot_por; k++) {
            short st = system->por[k];
            Portee* staff = st >= 1 && st <= doc->max_por ? doc->por[st] : nullptr;
            for (int j = 1; staff && j <= staff->tot_mes; j++)
                if (staff->mes[j] == id) return 1;
        }
    }
    return 0;
}

// ---- Ties and lyrics -------------------------------------------------------------------------

namespace {

constexpr short TIE_ASKED = 0x0001, TIE_FOUND = 0x0004;
// Room an accidental takes left of its head's x (a double flat more), where a tie's end
// reaches without one, the gap it then keeps before the accidental, and the shortest tie drawn
// before an accidental (score units).
constexpr short kAccidentalRoom = 10, kDoubleFlatRoom = 12;
constexpr int kTieEndReach = 1, kTieAccidentalGap = 1, kShortestTie = 4;

// A note of a measure and the place it stands at in the measure's order of time.
struct PlacedNote {
    CNote* note;
    short x;
};

// The notes of `m` in item order, each at its own x (none for no measure).
std::vector<PlacedNote> notes_at_own_x(CMeasure* m)
{
    std::vector<PlacedNote> out;
    for (int i = 1; m && i <= m->total(); i++)
        if (CNote* n = m->get_note_item((short)i)) out.push_back({n, n->x});
    return out;
}

// The note whose place is the greatest below `below` (or the smallest above `above`), among
// those `fits` lets through; the first of equal places wins.
template <class Notes, class Fits> CNote* left_of(const Notes& notes, short below, Fits fits)
{
    CNote* best = nullptr;
    short best_x = -32000;
    for (const PlacedNote& p : notes)
        if (p.x < below && p.x > best_x && fits(p.note)) {
            best_x = p.x;
            best = p.note;
        }
    return best;
}

template <class Notes, class Fits> CNote* right_of(const Notes& notes, short above, Fits fits)
{
    CNote* best = nullptr;
    short best_x = 32000;
    for (const PlacedNote& p : notes)
        if (p.x > above && p.x < best_x && fits(p.note)) {
            best_x = p.x;
            best = p.note;
        }
    return best;
}

template <class Fits> CNote* left_neighbour(CMeasure* m, short below, Fits fits)
{
    return left_of(notes_at_own_x(m), below, fits);
}

template <class Fits> CNote* right_neighbour(CMeasure* m, short above, Fits fits)
{
    return right_of(notes_at_own_x(m), above, fits);
}

// The lists the tie check makes of a measure and its neighbours take their room from a block
// on the stack: a measure's notes seldom fill it, and checking one then makes no block of memory.
using PlacedNotes = std::pmr::vector<PlacedNote>;
using TieEnds = std::pmr::vector<short>;
constexpr size_t kTieCheckRoom = 8192;

// The stem of the chord `n` belongs to among `notes`, all the notes of its measure in item order.
short stem_among(const PlacedNotes& notes, const CNote* n)
{
    return chord_stem_x(n, [&notes](auto visit) {
        for (const PlacedNote& p : notes) visit(p.note);
    });
}

// The notes of `m` in item order, each at its chord's stem, into `out`: notes follow one another
// by their chords' stems (in a crowded measure the head of a second beside its stem can stand
// where the next chord's notes do). None for no measure.
void notes_at_stems(CMeasure* m, PlacedNotes& out)
{
    out.clear();
    if (!m) return;
    out.reserve((size_t)std::max<short>(m->count_of_kind(KIND_NOTE), 0));
    for (int i = 1; i <= m->total(); i++)
        if (CNote* n = m->get_note_item((short)i)) out.push_back({n, n->x});
    for (PlacedNote& p : out) p.x = stem_among(out, p.note);
}

// The notes of a measure gathered by the line their heads stand on, in item order on each line:
// a tie joins notes of one line, so each note looks for its neighbours among its line's alone.
class NotesByLine {
public:
    NotesByLine(const PlacedNotes& notes, std::pmr::memory_resource* room) : notes_(notes, room)
    {
        const auto higher = [](const PlacedNote& a, const PlacedNote& b) { return a.note->y < b.note->y; };
        // A measure's few notes are put in order in place; a crowded one the general way.
        constexpr size_t kFewNotes = 48;
        if (notes_.size() > kFewNotes) {
            std::stable_sort(notes_.begin(), notes_.end(), higher);
            return;
        }
        for (size_t i = 1; i < notes_.size(); i++) {
            const PlacedNote p = notes_[i];
            size_t j = i;
            for (; j > 0 && higher(p, notes_[j - 1]); j--) notes_[j] = notes_[j - 1];
            notes_[j] = p;
        }
    }
    struct Line {
        const PlacedNote *first, *last;
        const PlacedNote* begin() const { return first; }
        const PlacedNote* end() const { return last; }
    };
    Line on(short y) const
    {
        const auto below = [](const PlacedNote& p, short at) { return p.note->y < at; };
        const auto above = [](short at, const PlacedNote& p) { return at < p.note->y; };
        const PlacedNote* data = notes_.data();
        const PlacedNote* first = std::lower_bound(data, data + notes_.size(), y, below);
        return {first, std::upper_bound(first, data + notes_.size(), y, above)};
    }

private:
    PlacedNotes notes_;
};

// Over a bar line a tie's end written without an accidental continues the tie's pitch; one
// with an accidental of its own continues it only when it sounds that pitch.
bool same_pitch_over_bar_line(const CNote* from, const CNote* to)
{
    return to->alt == 0 || to->pitch == from->pitch;
}

// The tie-end mark of a note.
short tie_end(const PlacedNote& p)
{
    return (short)(p.note->flags & TIED_FROM);
}

// The tie-end marks of those notes, in their order, into `ends`.
void tie_ends(const PlacedNotes& notes, TieEnds& ends)
{
    ends.clear();
    ends.reserve(notes.size());
    for (const PlacedNote& p : notes) ends.push_back(tie_end(p));
}

// Whether those notes' tie-end marks are still `ends`.
bool same_tie_ends(const PlacedNotes& notes, const TieEnds& ends)
{
    return std::equal(notes.begin(), notes.end(), ends.begin(), ends.end(),
                      [](const PlacedNote& p, short end) { return tie_end(p) == end; });
}

}  // namespace

short accidental_room(short alt)
{
    return alt == 1 ? kDoubleFlatRoom : kAccidentalRoom;
}

const CNote* last_tie_over_bar_line(CMeasure* m, short y)
{
    return left_neighbour(m, 32767, [y](CNote* n) { return n->y == y && (n->flags & TIE_ASKED); });
}

short tie_width_before_accidental(int width, short alt, short dax)
{
    if (alt == 0) return (short)width;
    // The accidental's room left of its head, and the unit the tie's end would otherwise reach
    // past the head's left edge.
    const int shortened = width - (accidental_room(alt) + kTieEndReach + kTieAccidentalGap - dax);
    return (short)std::max(std::min(width, kShortestTie), shortened);
}

namespace {

// Ties `from` to `to` when `from` asks for it, else clears both ends; `gap` is the width of
// the measure between them (0 in one measure).
void join(CNote* from, CNote* to, short gap)
{
    if (!(from->flags & TIE_ASKED)) {
        from->flags &= (short)~(TIE_ASKED | TIE_FOUND);
        to->flags &= (short)~TIED_FROM;
        return;
    }
    from->flags |= TIE_ASKED | TIE_FOUND;
    to->flags |= TIED_FROM;
    int w = to->x - from->x - 6 + gap;
    if (from->dir == 0 && from->tdh < 0) w -= 2;
    if (to->dir == 1 && to->tdh > 0) w -= 2;
    from->tdw = tie_width_before_accidental(w, to->alt, to->dax);
    from->tdh = from->tdh < 0 ? -4 : 4;
}

// The ties leaving one chord that would all curve the same way lie on top of each other: the
// outermost one on the other side turns (the highest upwards, or the lowest downwards), so that
// they curve apart. Ties already curving apart, and the ties of single notes, stay as they are.
void part_chord_ties(CMeasure* m)
{
    for (int i = 1; i <= m->total(); i++) {
        CNote* first = m->get_note_item((short)i);
        if (!first || first->cid == 0 || !(first->flags & TIE_FOUND)) continue;
        CNote *highest = first, *lowest = first;
        bool up = false, down = false, earlier = false;
        for (int k = 1; k <= m->total(); k++) {
            CNote* n = m->get_note_item((short)k);
            if (!n || n->cid != first->cid || !(n->flags & TIE_FOUND)) continue;
            if (k < i) earlier = true;
            (n->tdh < 0 ? up : down) = true;
            if (n->y < highest->y) highest = n;
            if (n->y > lowest->y) lowest = n;
        }
        if (earlier || highest == lowest || (up && down)) continue;  // each chord once
        if (down)
            highest->tdh = -4;
        else
            lowest->tdh = 4;
    }
}

// Creates or finds the syllable of note n in measure m and returns its id.
short syllable_of(CMeasure* m, CNote* n)
{
    short id = n->lid;
    if (id == 0 && n->cid != 0) {
        InfoAccord chord;
        get_info_accord(m, n->cid, &chord);
        for (short k = 1; k <= chord.tot && id == 0; k++)
            if (CNote* other = doc->mes[chord.tabm[k]]->get_note_item(chord.tabi[k])) id = other->lid;
    }
    bool present = false;
    for (int i = 1; id && i <= m->total(); i++)
        if (CLyrics* l = m->get_lyrics_item((short)i)) present = present || l->lid == id;
    if (id == 0 || !present) {
        CLyrics* l = new CLyrics;
        if (id == 0) {
            id = m->nouvel_id_paroles();
            n->lid = id;
        }
        l->lid = id;
        l->x = (short)(n->x + 3);
        m->add(l);
        doc->modif = 1;
    }
    return id;
}

// The x of the first syllable of `m` with that id, or `none`.
short syllable_x(CMeasure* m, short lid, short none)
{
    for (int i = 1; m && i <= m->total(); i++)
        if (CLyrics* l = m->get_lyrics_item((short)i))
            if (l->lid == lid) return l->x;
    return none;
}

}  // namespace

void verifier_tenues_notes(short ma, short pa)
{
    verifier_tenues_mesure(mesure_maitre(doc, ma, pa), ma, pa);
}

void verifier_tenues_mesure(CMeasure* m, short ma, short pa)
{
    if (!m || (m->flags & 0x0040)) return;
    m->flags |= 0x0040;
    // A measure without a note (rests alone, as on the staves that continue a long part) has
    // no tie to find and ends none of the next measure's.
    if (m->count_of_kind(KIND_NOTE) == 0) return;
    std::byte block[kTieCheckRoom];
    std::pmr::monotonic_buffer_resource room(block, sizeof block);
    PlacedNotes here(&room), in_before(&room), in_after(&room);
    TieEnds ends_here(&room), ends_after(&room);
    notes_at_stems(m, here);
    CMeasure* before = ma > 1 ? mesure_maitre(doc, (short)(ma - 1), pa) : nullptr;
    CMeasure* after = ma < nombre_colonnes() ? mesure_maitre(doc, (short)(ma + 1), pa) : nullptr;
    notes_at_stems(before, in_before);
    notes_at_stems(after, in_after);
    tie_ends(here, ends_here);
    tie_ends(in_after, ends_after);
    const NotesByLine lines(here, &room);
    for (const PlacedNote& at : here) {
        CNote* n = at.note;
        const NotesByLine::Line line = lines.on(n->y);
        auto same = [n](CNote* o) { return o->y == n->y && o->voice == n->voice && o->pitch == n->pitch; };
        auto place = [n](CNote* o) { return o->y == n->y; };
        const short x = at.x;

        // From the left. Over the bar line only the first note at its place in the measure
        // can end a tie: a later one (another pitch after a tied note) is struck anew. A note
        // there that shows an accidental of its own ends the tie only at the tie's pitch.
        short gap = 0;
        CNote* left = left_of(line, x, same);
        if (!left && before && !left_of(line, x, place)) {
            left = left_of(in_before, 32767, place);
            if (left && !same_pitch_over_bar_line(left, n)) left = nullptr;
            gap = before->width;
        }
        if (left)
            join(left, n, gap);
        else
            n->flags &= (short)~TIED_FROM;

        // To the right.
        n->flags &= (short)~TIE_FOUND;
        gap = 0;
        CNote* right = right_of(line, x, same);
        if (!right && after && !right_of(line, x, place)) {
            right = right_of(in_after, -32767, place);
            if (right && !same_pitch_over_bar_line(n, right)) {
                right->flags &= (short)~TIED_FROM;
                right = nullptr;
            }
            gap = m->width;
        }
        if (right) join(n, right, gap);
    }
    part_chord_ties(m);
    // A note that begins or stops continuing a tie sounds another pitch: its measure is
    // converted again.
    if (!same_tie_ends(here, ends_here)) m->change_mes_flags(0, 0x02);
    if (after && !same_tie_ends(in_after, ends_after)) after->change_mes_flags(0, 0x02);
}

namespace {

// The notes a tie from n may end on: those of n's voice at the next place after it in m, or,
// when its voice goes no further in m, the first notes of the next measure (of n's voice when
// it has some there, else of any voice). None when nothing follows.
std::vector<CNote*> next_notes(CMeasure* m, CMeasure* after, const CNote* n)
{
    auto first_after = [](CMeasure* in, short above, auto fits) {
        std::vector<CNote*> found;
        CNote* nearest = right_neighbour(in, above, fits);
        for (int i = 1; nearest && i <= in->total(); i++)
            if (CNote* o = in->get_note_item((short)i); o && o->x == nearest->x && fits(o)) found.push_back(o);
        return found;
    };
    auto same_voice = [n](CNote* o) { return o->voice == n->voice; };
    std::vector<CNote*> found = first_after(m, n->x, same_voice);
    if (found.empty() && after) found = first_after(after, -32767, same_voice);
    if (found.empty() && after) found = first_after(after, -32767, [](CNote*) { return true; });
    return found;
}

}  // namespace

short rompre_tenues_changees(short ma, short pa)
{
    CMeasure* m = mesure_maitre(doc, ma, pa);
    CMeasure* after = ma < nombre_colonnes() ? mesure_maitre(doc, (short)(ma + 1), pa) : nullptr;
    short parted = 0;
    for (int i = 1; m && i <= m->total(); i++) {
        CNote* n = m->get_note_item((short)i);
        if (!n || (n->flags & (TIE_ASKED | TIE_FOUND)) != TIE_ASKED) continue;
        const std::vector<CNote*> next = next_notes(m, after, n);
        if (next.empty()) continue;
        const bool partner =
            std::any_of(next.begin(), next.end(), [n](const CNote* o) { return o->y == n->y && o->pitch == n->pitch; });
        if (partner) continue;
        n->flags &= (short)~TIE_ASKED;
        parted++;
    }
    return parted;
}

short trouver_paroles_a_gauche(short* ma, short* pa, short* lid)
{
    if (!*ma || !*pa || !*lid) return 0;
    CMeasure* m = mesure_maitre(doc, *ma, *pa);
    if (!m) return 0;
    short reference = syllable_x(m, *lid, 0);
    short column = *ma;
    CNote* found = left_neighbour(m, (short)(reference - 6), [](CNote* n) { return n->x > 0; });
    while (!found && --column >= 1) {
        m = mesure_maitre(doc, column, *pa);
        found = left_neighbour(m, 32767, [](CNote* n) { return n->x > -10000; });
    }
    if (!found) return 0;
    *ma = column;
    *lid = syllable_of(m, found);
    return 0;
}

short trouver_paroles_a_droite(short* ma, short* pa, short* lid)
{
    if (!*ma || !*pa || !*lid) return 0;
    CMeasure* m = mesure_maitre(doc, *ma, *pa);
    if (!m) return 0;
    const short given = *lid;
    short reference = syllable_x(m, given, 32000);
    short column = *ma;
    CNote* found =
        right_neighbour(m, (short)(reference + 6), [given](CNote* n) { return n->x < 10000 && n->lid != given; });
    const short columns = nombre_colonnes();
    while (!found && ++column <= columns) {
        m = mesure_maitre(doc, column, *pa);
        found = right_neighbour(m, -32767, [](CNote* n) { return n->x < 10000; });
    }
    if (!found) return 0;
    *ma = column;
    *lid = syllable_of(m, found);
    return 0;
}
