/*
 * Manages the items of one measure: the list that owns them, cached counts of what it holds, and
 * edits that depend on several items, such as sorting, shifting and tuplet membership. Changes to
 * the list go through `set_item`, `add`, `insert` and `remove`, which keep the counts right and
 * raise a counter shared by all measures when clefs, keys or time signatures may have changed.
 * Tuplets are tied to notes and rests by bits: a tuplet has one bit in `mask`, and its members
 * carry that bit in `nmask`.
 */
#include "score/CMeasure.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "framework/UserInput.h"
#include "score/SymbolDefinitions.h"
#include "score/SymbolPlacement.h"
#include "score/ToolsManager.h"

namespace {
// One counter for the measures of all documents. Relaxed order is enough for the count itself but
// makes no other memory visible to another thread.
std::atomic<uint32_t> signs_changes{0};
}  // namespace

uint32_t CMeasure::signs_revision()
{
    return signs_changes.load(std::memory_order_relaxed);
}

void CMeasure::count_signs_change()
{
    signs_changes.fetch_add(1, std::memory_order_relaxed);
}

// The index is wider than the list's so that a full list (32 767 items) ends the loop.
CMeasure::~CMeasure()
{
    // The slot left may take a measure with other signs.
    count_signs_change();
    for (int i = 1; i <= tab.total(); i++) delete get_item((short)i);
}

// Copies the measure's own fields but none of its items: the list of the copy is empty.
CDataObject* CMeasure::duplicate()
{
    CMeasure* copy = new CMeasure;
    copy->width = width;
    copy->start_bar = start_bar;
    copy->end_bar = end_bar;
    copy->x = x;
    copy->y = y;
    copy->ext_start_bar = ext_start_bar;
    copy->ext_end_bar = ext_end_bar;
    copy->px = px;
    copy->py = py;
    copy->length = length;
    copy->front = front;
    copy->flags = flags;
    copy->tot_beat = tot_beat;
    copy->length_beat = length_beat;
    copy->first_event = first_event;
    copy->tot_event = tot_event;
    copy->lines = lines;
    copy->pw = pw;
    copy->page_front = page_front;
    copy->number = number;
    copy->meas = meas;
    copy->extended = extended;
    copy->id = id;
    return copy;
}

// Positions start at 1: the list's spare slot 0 never holds an item, so that every item
// stored is one the measure finds again and deletes.
// A change to the list reads no item taken out (its owner may have deleted it already): the
// counts are made again from the items the list holds when they are next asked for.
void CMeasure::set_item(short i, CDataObject* o)
{
    if (i < 1) return;
    // The item that stood in the slot is not deleted. `sort_slots` relies on this when it
    // exchanges two items by two calls, between which one item stands in both slots.
    tab.set((intptr_t)o, i);
    signs_changed(o);
}

// Doubles the room when the list is full, from 4 to 8, 16 and on, so that adding many items
// reallocates rarely. Past half the largest index it goes straight to the largest, because
// doubling would pass it.
short room_for_one_more_item(short count, short room)
{
    constexpr short kFirstRoom = 4;
    if (count < room || room >= array_storage::largest_index) return room;
    if (room < kFirstRoom) return kFirstRoom;
    return room > array_storage::largest_index / 2 ? array_storage::largest_index : (short)(2 * room);
}

void CMeasure::make_room_for_one_more()
{
    const short room = room_for_one_more_item(tab.total(), tab.capacity());
    if (room != tab.capacity()) tab.reserve(room);
}

void CMeasure::add(CDataObject* o)
{
    if (tab.total() >= tab.capacity()) make_room_for_one_more();
    // The total shows whether the list really grew. If it did not, the counts cannot simply be
    // raised by one and are dropped instead.
    const short before = tab.total();
    tab.add((intptr_t)o);
    if (tab.total() > before)
        one_more(o);
    else
        signs_changed(o);
}

// A position before the first inserts at the front.
void CMeasure::insert(CDataObject* o, short i)
{
    make_room_for_one_more();
    const short before = tab.total();
    tab.insert((intptr_t)o, i < 1 ? (short)1 : i);
    if (tab.total() > before)
        one_more(o);
    else
        signs_changed(o);
}

// The counts of a list that took one more item take it in as a count from the list would: a
// measure that gets its rest, or its clef at a line's start, is not read again when next asked
// what it holds.
void CMeasure::one_more(const CDataObject* added)
{
    const short kind = added ? added->uid : (short)0;
    if (kinds_counted_) {
        notes_ = (short)(notes_ + (kind == KIND_NOTE));
        rests_ = (short)(rests_ + (kind == KIND_REST));
        symbols_ = (short)(symbols_ + (kind == KIND_SYMBOL));
        repeats_ = (short)(repeats_ + (kind == KIND_REPEAT));
    }
    const bool sign = kind == KIND_CLEF || kind == KIND_KEYSIG || kind == KIND_TIMESIG;
    // A note entering a measure known to hold no signs changes nothing that is in force, so the
    // shared counter stays and look-ups elsewhere remain valid.
    if (counted_ && clefs_ == 0 && keys_ == 0 && times_ == 0 && !sign) return;
    if (counted_) {
        clefs_ = (short)(clefs_ + (kind == KIND_CLEF));
        keys_ = (short)(keys_ + (kind == KIND_KEYSIG));
        times_ = (short)(times_ + (kind == KIND_TIMESIG));
    }
    // Raised even for an item that is no sign when the measure holds one, as an insertion can
    // shift that sign to another index.
    count_signs_change();
}

// Takes the item out of the list without deleting it; the caller then answers for it.
void CMeasure::remove(short i)
{
    if (i < 1 || i > tab.total()) return;
    tab.remove(i);
    signs_changed(nullptr);
}

// A list known to hold no clef, key or time signature still holds none after an item of
// another kind comes in or any item goes out; else the counts are made again when next asked
// for, and every score's look-ups of what is in force look again.
void CMeasure::signs_changed(const CDataObject* added)
{
    kinds_counted_ = false;
    const bool sign = added && (added->uid == KIND_CLEF || added->uid == KIND_KEYSIG || added->uid == KIND_TIMESIG);
    if (counted_ && clefs_ == 0 && keys_ == 0 && times_ == 0 && !sign) return;
    counted_ = false;
    count_signs_change();
}

void CMeasure::count_signs() const
{
    clefs_ = keys_ = times_ = 0;
    for (int i = 1; i <= tab.total(); i++) {
        const CDataObject* o = (const CDataObject*)tab.get((short)i);
        if (!o) continue;
        switch (o->uid) {
        case KIND_CLEF: clefs_++; break;
        case KIND_KEYSIG: keys_++; break;
        case KIND_TIMESIG: times_++; break;
        default: break;
        }
    }
    counted_ = true;
}

void CMeasure::count_kinds() const
{
    notes_ = rests_ = symbols_ = repeats_ = 0;
    for (int i = 1; i <= tab.total(); i++)
        if (const CDataObject* o = (const CDataObject*)tab.get((short)i)) {
            notes_ = (short)(notes_ + (o->uid == KIND_NOTE));
            rests_ = (short)(rests_ + (o->uid == KIND_REST));
            symbols_ = (short)(symbols_ + (o->uid == KIND_SYMBOL));
            repeats_ = (short)(repeats_ + (o->uid == KIND_REPEAT));
        }
    kinds_counted_ = true;
}

CBeams* CMeasure::get_groupe(short gid)
{
    for (short i = 1; i <= total(); i++) {
        CBeams* b = get_beams_item(i);
        if (b && b->gid == gid) return b;
    }
    return nullptr;
}

// Answers 1 for a measure without notes whose only rest, if it has one, has the value code 1. A
// second rest or another code gives 0; a measure with neither notes nor rests gives 1.
short CMeasure::one_pause_measure()
{
    short rests = 0;
    for (short i = 1; i <= total(); i++) {
        if (get_note_item(i)) return 0;
        CRest* r = get_rest_item(i);
        if (r && (++rests > 1 || r->rythm != 1)) return 0;
    }
    return 1;
}

// One more than the largest id in use, so ids 2 and 5 give 6 and a measure without any gives 1.
// Gaps are not filled.
short CMeasure::nouvel_id_paroles()
{
    short largest = 0;
    for (short i = 1; i <= total(); i++) {
        CLyrics* l = get_lyrics_item(i);
        CNote* n = get_note_item(i);
        short lid = l ? l->lid : n ? n->lid : 0;
        if (lid > largest) largest = lid;
    }
    return (short)(largest + 1);
}

// Makes `rec_start` relative to `start`, so that it follows a note moved before `stop_edit` adds
// `start` back. With start 960, 970 becomes 10; if the note moves to 1440, it ends as 1450. The
// calls must come in pairs, and the value 32000 is left alone by both.
void CMeasure::start_edit()
{
    for (short i = 1; i <= total(); i++) {
        CNote* n = get_note_item(i);
        if (n && n->rec_start != 32000) n->rec_start = (short)(n->rec_start - n->start);
    }
}

void CMeasure::stop_edit()
{
    for (short i = 1; i <= total(); i++) {
        CNote* n = get_note_item(i);
        if (n && n->rec_start != 32000) n->rec_start = (short)(n->rec_start + n->start);
    }
}

// Tells whether the voice has room for `duration` more. The notes of a chord share a `cid` and
// count once: in a measure of 3840, a three-note chord of 960 and a rest of 1920 sum to 2880, so
// 960 more fits and 1920 does not.
short CMeasure::permettre_ajout_voix(short voice, short duration, short signal)
{
    int32_t sum = 0;
    std::vector<short> chords;
    for (short i = 1; i <= total(); i++) {
        CNote* n = get_note_item(i);
        CRest* r = get_rest_item(i);
        if (n && n->voice == voice) {
            if (n->cid != 0) {
                bool seen = false;
                for (short c : chords) seen = seen || c == n->cid;
                if (seen) continue;
                chords.push_back(n->cid);
            }
            sum += n->length;
        } else if (r && r->voice == voice) {
            sum += r->length;
        }
    }
    if (duration + sum <= length) return 1;
    if (signal) beep();
    return 0;
}

short CMeasure::position_from_time(int32_t time, short column)
{
    if (time < 0) time = 0;
    if (time > length) time = length;
    std::vector<CMeasure*> sources;
    if (column == 0) {
        // With a column, notes on any staff of the first system can serve as reference points, not
        // just those of this measure.
        sources.push_back(this);
    } else if (doc && doc->sys && doc->sys[1]) {
        for (short p = 1; p <= doc->sys[1]->tot_por; p++) {
            CMeasure* m = mesure_maitre(doc, column, p);
            if (m) sources.push_back(m);
        }
    }
    bool have_after = false, have_before = false;
    // Where no note lies on one side of the time, the measure's own bounds stand in: `front` at
    // time 0 and `width` at its length.
    int32_t after_x = width, after_t = length, before_x = front, before_t = 0;
    for (CMeasure* m : sources) {
        for (short i = 1; i <= m->total(); i++) {
            CNote* n = m->get_note_item(i);
            if (!n) continue;
            int32_t pos = n->x + 3;
            if (n->start >= time && (!have_after || pos < after_x)) {
                have_after = true;
                after_x = pos;
                after_t = n->start;
            }
            if (n->start <= time && (!have_before || pos > before_x)) {
                have_before = true;
                before_x = pos;
                before_t = n->start;
            }
        }
    }
    // Equal times mean that a note starts exactly there, or that the measure has no length;
    // returning here also avoids a division by zero. Otherwise the place is interpolated: notes at
    // x 20, time 0 and x 60, time 960 give 23 and 63, so time 480 falls at 43.
    if (after_t == before_t) return (short)before_x;
    return (short)(before_x + (after_x - before_x) * (time - before_t) / (after_t - before_t));
}

void CMeasure::shift_entry(short dx)
{
    change_mes_flags(0, 0x40);
    for (short i = 1; i <= total(); i++) {
        CDataObject* o = get_item(i);
        if (CNote* n = object_as<CNote>(o)) {
            // The old x is kept because `deplacer_symbole` is given the place before the shift,
            // once the note already has its new one.
            short old_x = n->x;
            n->x = (short)(n->x + dx);
            if (n->sid) deplacer_symbole(n->sid, this, old_x, n->y, n->height, n->dir, i, 0, 0, nullptr, nullptr);
        } else if (CRest* r = object_as<CRest>(o)) {
            short old_x = r->x;
            r->x = (short)(r->x + dx);
            if (r->sid) deplacer_symbole(r->sid, this, old_x, r->y, 0, 0, i, 0, 0, nullptr, nullptr);
        } else if (CSymbol* s = object_as<CSymbol>(o)) {
            Definition* def = pal ? pal->get_definition(s->tool_id) : nullptr;
            // A symbol bound to a note is not shifted by itself, and neither is one without a
            // definition.
            if (s->note_id == 0 && def && def->pos_hor != 1)
                s->set_local_param(1, (short)(s->get_local_param(def, 1) + dx));
        } else if (CClef* c = object_as<CClef>(o)) {
            c->x = (short)(c->x + dx);
        } else if (CTimeSig* t = object_as<CTimeSig>(o)) {
            t->x = (short)(t->x + dx);
        } else if (CNolet* nl = object_as<CNolet>(o)) {
            nl->x = (short)(nl->x + dx);
        } else if (CTextBloc* tb = object_as<CTextBloc>(o)) {
            tb->x = (short)(tb->x + dx);
        } else if (CKeySig* k = object_as<CKeySig>(o)) {
            for (short j = 1; j <= k->total(); j++) k->x.set((short)(k->x.get(j) + dx), j);
        }
    }
}

// Sorts by exchanging neighbours: the slot numbers stay and the items move between them, so items
// of other kinds keep their places. Slots 2, 5, 6 with keys 40, 10, 20 end with keys 10, 20, 40,
// and the item of slot 2 now stands in slot 6. Equal keys are not exchanged, which keeps their
// order.
void CMeasure::sort_slots(short* slots, short* keys, short n)
{
    for (short pass = 1; pass < n; pass++) {
        bool exchanged = false;
        for (short j = 0; j + 1 < n; j++) {
            if (keys[j + 1] >= keys[j]) continue;
            short k = keys[j];
            keys[j] = keys[j + 1];
            keys[j + 1] = k;
            CDataObject* a = get_item(slots[j]);
            set_item(slots[j], get_item(slots[j + 1]));
            set_item(slots[j + 1], a);
            exchanged = true;
        }
        if (!exchanged) break;
    }
}

// Size of the arrays on the stack: the sorts take the first 100 matching items, and later ones
// keep their slots.
constexpr short SORT_LIMIT = 100;

short CMeasure::stem_x(const CNote* note)
{
    return chord_stem_x(note, [this](auto visit) {
        for (short i = 1; i <= total(); i++)
            if (CNote* o = get_note_item(i)) visit(o);
    });
}

void CMeasure::sort_notes_rests()
{
    if (total() < 2) return;
    short slots[SORT_LIMIT], keys[SORT_LIMIT], n = 0;
    for (short i = 1; i <= total() && n < SORT_LIMIT; i++) {
        CNote* note = get_note_item(i);
        CRest* rest = get_rest_item(i);
        if (!note && !rest) continue;
        slots[n] = i;
        // A note is ordered by what `stem_x` gives, not by its own x; a rest goes by its x.
        keys[n++] = note ? stem_x(note) : rest->x;
    }
    sort_slots(slots, keys, n);
}

// The pointer leads into the note or rest itself, so it is good only while that item lives. Null
// when nothing in the measure carries the id.
short* CMeasure::attached_x(short sid)
{
    for (short j = 1; j <= total(); j++) {
        CNote* note = get_note_item(j);
        CRest* rest = get_rest_item(j);
        if (note && note->sid == sid) return &note->x;
        if (rest && rest->sid == sid) return &rest->x;
    }
    return nullptr;
}

void CMeasure::sort_symbols()
{
    if (total() < 2) return;
    short slots[SORT_LIMIT], keys[SORT_LIMIT], n = 0;
    for (short i = 1; i <= total() && n < SORT_LIMIT; i++) {
        CSymbol* s = get_symbol_item(i);
        if (!s) continue;
        short* key = s->note_id != 0 ? attached_x(s->note_id) : nullptr;
        // A free symbol, or one whose note is not in the measure, goes by its own x.
        slots[n] = i;
        keys[n++] = key ? *key : s->get_local_param(pal ? pal->get_definition(s->tool_id) : nullptr, 1);
    }
    sort_slots(slots, keys, n);
}

// ---- Tuplet bits --------------------------------------------------------------------------

namespace {
// The fields that notes and rests share, seen through one view.
struct Timed {
    // Pointers, so that a change made through the view reaches the item.
    short* x;
    short* y;
    short* voice;
    short* nmask;
    short rythm;
};

bool timed_view(CDataObject* o, Timed* t)
{
    if (CNote* n = object_as<CNote>(o)) {
        *t = {&n->x, &n->y, &n->voice, &n->nmask, n->rythm};
        return true;
    }
    if (CRest* r = object_as<CRest>(o)) {
        *t = {&r->x, &r->y, &r->voice, &r->nmask, r->rythm};
        return true;
    }
    return false;
}

// Ticks of a value code; 0 for a code that stands for no value.
int32_t value_ticks(short rythm)
{
    // Code 0 gives 3840, 2 gives 960 and 11 gives 1. The range test also keeps negative codes out
    // of the shift.
    return (rythm >= 0 && rythm <= 11) ? 3840 >> rythm : 0;
}
}  // namespace

// The lowest bit that no tuplet of the measure uses: masks 1 and 4 are in use as 5, so the answer
// is 2. Sixteen tuplets use up the bits, and the answer is then 0.
short CMeasure::next_nolet_mask()
{
    short used = 0;
    for (short i = 1; i <= total(); i++)
        if (CNolet* t = get_nolet_item(i)) used |= t->mask;
    for (short k = 0; k < 16; k++)
        if (!(used & (1 << k))) return (short)(1 << k);
    return 0;
}

void CMeasure::remove_nolet_mask(short bits)
{
    Timed t;
    for (short i = 1; i <= total(); i++)
        if (timed_view(get_item(i), &t)) *t.nmask &= ~bits;
}

// The first member with a voice speaks for the whole tuplet; 0 when no member has one.
short CMeasure::find_nolet_voice(CNolet* tuplet)
{
    Timed t;
    for (short i = 1; i <= total(); i++)
        if (timed_view(get_item(i), &t) && (*t.nmask & tuplet->mask) && *t.voice != 0) return *t.voice;
    return 0;
}

void CMeasure::analyse_nolet_item(CDataObject* item)
{
    Timed it;
    if (!timed_view(item, &it)) return;
    // Read once, so each tuplet is compared with the voice the item came with, even after it has
    // taken one over. The mask is then cleared so that the item does not count as a member of its
    // former tuplets.
    short entry_voice = *it.voice;
    *it.nmask = 0;
    for (short i = 1; i <= total(); i++) {
        CNolet* t = get_nolet_item(i);
        if (!t || *it.x < t->x - 3 || *it.x > t->x + t->dx1 + 3) continue;
        short v = find_nolet_voice(t);
        if (entry_voice == 0 && v != 0) {
            int32_t duration = value_ticks(it.rythm);
            // The tuplet shortens the value: with n1 = 3 and n2 = 2, a 960 takes 640 of the
            // voice's room.
            if (t->n1 != 0) duration = duration * t->n2 / t->n1;
            if (permettre_ajout_voix(v, (short)duration, 0)) {
                *it.nmask |= t->mask;
                *it.voice = v;
            }
        }
        if (entry_voice == v) *it.nmask |= t->mask;
    }
}

void CMeasure::analyse_nolet_mask(CNolet* tuplet, short voice)
{
    Timed t;
    // Without a voice, takes that of the note or rest nearest in height to the bracket's left end.
    // With the bracket at y 40, notes at 30 and 60 are 10 and 20 away, so the first wins; on a tie
    // the earlier item stays.
    if (voice == 0) {
        int best = -1;
        for (short i = 1; i <= total(); i++) {
            CDataObject* o = get_item(i);
            if (!timed_view(o, &t)) continue;
            short left = (short)(tuplet->x - (o->uid == KIND_REST ? 5 : 3));
            if (*t.x < left || *t.x > tuplet->x + 10) continue;
            int distance = std::abs(*t.y - tuplet->y);
            if (best < 0 || distance < best) {
                best = distance;
                voice = *t.voice;
            }
        }
    }
    // The bit is taken from all items first, so that former members outside the bracket or in
    // another voice lose it.
    remove_nolet_mask(tuplet->mask);
    for (short i = 1; i <= total(); i++) {
        if (!timed_view(get_item(i), &t)) continue;
        if (*t.x >= tuplet->x - 2 && *t.x <= tuplet->x + tuplet->dx1 + 2 && *t.voice == voice) *t.nmask |= tuplet->mask;
    }
}

namespace {
// One end of a tuplet bracket: the note or rest it stands on.
struct BracketEnd {
    short x, y, height, dir, cid;
};

// The object must be a note or a rest, as anything else would be read through a null pointer. A
// rest counts as 20 high with no stem direction.
BracketEnd end_of(CDataObject* o)
{
    if (CNote* n = object_as<CNote>(o)) return {n->x, n->y, n->height, n->dir, n->cid};
    CRest* r = object_as<CRest>(o);
    return {r->x, r->y, 20, 0, 0};
}

// Whether a note continues the chord that an end stands on, with a stem of its own.
bool same_chord(const BracketEnd& end, CDataObject* o)
{
    CNote* n = object_as<CNote>(o);
    return n && n->cid != 0 && n->cid == end.cid && n->height != 0;
}
}  // namespace

void CMeasure::adjust_nolet(CNolet* tuplet, short place)
{
    // The ends start at opposite extremes so that members replace them. A note of the same chord
    // that has a stem height also replaces an end, whatever its x.
    BracketEnd left = {(short)(width + front), 0, 0, 0, 0}, right = {0, 0, 0, 0, 0};
    bool found = false;
    Timed t;
    for (short i = 1; i <= total(); i++) {
        CDataObject* o = get_item(i);
        if (!timed_view(o, &t) || !(*t.nmask & tuplet->mask)) continue;
        found = true;
        if (*t.x < left.x || same_chord(left, o)) left = end_of(o);
        if (*t.x > right.x || same_chord(right, o)) right = end_of(o);
    }
    // Ends at x 20 and 80 give x 22, a width of 64 and a middle at 32.
    tuplet->x = (short)(left.x + 2);
    tuplet->dx1 = (short)(right.x - left.x + 4);
    tuplet->dx2 = (short)(tuplet->dx1 / 2);
    if (!place || !found) return;
    if (left.height == 0) left.height = 20;
    if (right.height == 0) right.height = 20;
    short yL = left.y, hL = left.height, dL = left.dir;
    short yR = right.y, hR = right.height, dR = right.dir;
    // The low four bits of `dir` choose the side: 1 puts the bracket at a greater y than the
    // notes, any other value at a smaller one.
    if ((tuplet->dir & 0x0F) == 1) {
        if (dL == 0) {
            tuplet->y = (short)(yL + 10);
            tuplet->dy1 = (short)(dR == 0 ? yR - yL : yR + hR - 3 - yL);
        } else {
            tuplet->y = (short)(yL + hL + 7);
            // `dy1` is the right end's y less the left's. With both stems alike, y 30 and 40 and
            // heights of 20, the bracket starts at 57 and `dy1` is 10, so it ends at 67, again 7
            // beyond the stem.
            tuplet->dy1 = (short)(dR == dL ? yR + hR - yL - hL : yR + 3 - yL - hL);
        }
    } else if (dL == 0) {
        tuplet->y = (short)(yL - 10 - hL);
        tuplet->dy1 = (short)(dR == 0 ? yR - hR - yL + hL : yR - yL + hL);
    } else {
        tuplet->y = (short)(yL - 12);
        tuplet->dy1 = (short)(dR == dL ? yR - yL : yR - hR - yL);
    }
}
