#pragma once
// One measure of one staff: its layout and timing values and the ordered list of its items,
// which it owns.

#include <cstdint>

#include "score/CBeams.h"
#include "score/CDataObject.h"
#include "score/CKeySig.h"
#include "score/CLibUse.h"
#include "score/CLyrics.h"
#include "score/CNote.h"
#include "score/CSymbol.h"
#include "score/CTextBloc.h"
#include "score/CTimeSig.h"
#include "score/ItemSlots.h"
#include "score/ScoreItems.h"

// The room (highest slot) an item list of `count` items in `room` slots takes before one more
// item comes in: unchanged while a slot is free, else four slots at first and twice as many
// after, up to the largest index.
short room_for_one_more_item(short count, short room);

// What a measure's item list holds, as its counts give it.
struct MeasureMakeup {
    short items = 0;
    short rests = 0;
};
// A list of rests and nothing else (the many measures of a staff that waits while another
// plays): nothing in it but rests to place or move, no sign in force, no note or symbol.
inline bool rests_alone(const MeasureMakeup& m)
{
    return m.items > 0 && m.rests == m.items;
}

// The x of the stem of the chord of `note` (its own x when it is in none) among the notes that
// `each_note` visits, every note of its measure in item order: a chord's heads stand at its stem
// but one across it (of a second), right of a stem up, left of a stem down; the first note of
// the chord tells the stem's direction.
template <class EachNote> short chord_stem_x(const CNote* note, EachNote each_note)
{
    if (note->cid == 0) return note->x;
    short low = note->x, high = note->x, dir = -1;
    each_note([&](const CNote* o) {
        if (o->cid != note->cid) return;
        if (dir < 0) dir = o->dir;
        low = o->x < low ? o->x : low;
        high = o->x > high ? o->x : high;
    });
    return dir == 1 ? high : low;
}

class CMeasure : public CDataObject {
public:
    static constexpr short KIND = KIND_MEASURE;
    CMeasure() { uid = KIND; }
    ~CMeasure() override;
    CMeasure(const CMeasure&) = delete;
    CMeasure& operator=(const CMeasure&) = delete;

    // A measure with the same layout and timing values and no items.
    CDataObject* duplicate() override;
    short read(FILE* f) override;
    short write(FILE* f) override;

    // The item list (1-based). Items come and go only through these, so that the counts below
    // always describe the list.
    short total() { return tab.total(); }
    CDataObject* get_item(short i) { return i >= 1 ? (CDataObject*)tab.get(i) : nullptr; }
    void set_item(short i, CDataObject* o);
    void add(CDataObject* o);
    void insert(CDataObject* o, short i);
    void remove(short i);
    // Makes room for n items without changing them.
    void reserve_items(short n) { tab.reserve(n); }
    short item_capacity() const { return tab.capacity(); }
    // How many items of kind KIND_CLEF, KIND_KEYSIG or KIND_TIMESIG the list holds (whatever
    // their flags), so that a look back along a staff for what is in force passes the measures
    // without any at the cost of one read; 0 for any other kind.
    short count_of(short kind) const
    {
        if (!counted_) count_signs();
        return kind == KIND_CLEF ? clefs_ : kind == KIND_KEYSIG ? keys_ : kind == KIND_TIMESIG ? times_ : 0;
    }
    // How many notes (KIND_NOTE), rests (KIND_REST), symbols (KIND_SYMBOL) or repeat signs
    // (KIND_REPEAT) the list holds, so that a render or an export learns what a measure holds
    // (most hold a rest alone, or no symbol) at the cost of one read; 0 for any other kind.
    short count_of_kind(short kind) const
    {
        if (!kinds_counted_) count_kinds();
        switch (kind) {
        case KIND_NOTE: return notes_;
        case KIND_REST: return rests_;
        case KIND_SYMBOL: return symbols_;
        case KIND_REPEAT: return repeats_;
        default: return 0;
        }
    }
    // Its item count and rest count.
    MeasureMakeup makeup() const { return {tab.total(), count_of_kind(KIND_REST)}; }
    // True when its counts tell that every item is a rest or a clef, key or time signature (a
    // measure of a staff that waits, with the clef of a line's start or not, or an empty list)
    // without reading the items; false for any other list, one with an empty slot among them.
    bool rests_and_signs_alone() const
    {
        return tab.total() ==
            count_of_kind(KIND_REST) + count_of(KIND_CLEF) + count_of(KIND_KEYSIG) + count_of(KIND_TIMESIG);
    }
    // True when the list holds no clef, key or time signature: nothing in force changes in it.
    bool without_signs() const
    {
        if (!counted_) count_signs();
        return (clefs_ | keys_ | times_) == 0;
    }
    // Counts the changes to the clefs, keys and time signatures of any measure's list, the
    // measures deleted and those put back by undo, whichever score they belong to (the one in
    // hand, one being read, one no longer open), so that a look-up of what is in force can
    // trust what it found before while the count stays. It is never reached through a score,
    // which may be gone by the time one of its measures changes.
    static uint32_t signs_revision();
    // Tells the look-ups that what is in force may have changed.
    static void count_signs_change();

    CSymbol* get_symbol_item(short i) { return object_as<CSymbol>(get_item(i)); }
    CNote* get_note_item(short i) { return object_as<CNote>(get_item(i)); }
    CTimeSig* get_timesig_item(short i) { return object_as<CTimeSig>(get_item(i)); }
    CBeams* get_beams_item(short i) { return object_as<CBeams>(get_item(i)); }
    CRest* get_rest_item(short i) { return object_as<CRest>(get_item(i)); }
    CClef* get_clef_item(short i) { return object_as<CClef>(get_item(i)); }
    CKeySig* get_keysig_item(short i) { return object_as<CKeySig>(get_item(i)); }
    CNolet* get_nolet_item(short i) { return object_as<CNolet>(get_item(i)); }
    CRepeat* get_repeat_item(short i) { return object_as<CRepeat>(get_item(i)); }
    CLyrics* get_lyrics_item(short i) { return object_as<CLyrics>(get_item(i)); }
    CTextBloc* get_textbloc_item(short i) { return object_as<CTextBloc>(get_item(i)); }
    CLibUse* get_libuse_item(short i) { return object_as<CLibUse>(get_item(i)); }
    CChordUse* get_chorduse_item(short i) { return object_as<CChordUse>(get_item(i)); }

    // flags = (flags OR set) AND NOT clear.
    void change_mes_flags(short set, short clear) { flags = (short)((flags | set) & ~clear); }
    // The first beam group with that id, or null.
    CBeams* get_groupe(short gid);
    // 1 when the measure holds no note and at most one rest, a whole rest.
    short one_pause_measure();
    // A lyrics id not used by the measure's lyrics and notes.
    short nouvel_id_paroles();
    // Hold the recorded starts relative to the notes' starts (start_edit) and back (stop_edit).
    void start_edit();
    void stop_edit();
    // 1 when `duration` still fits into `voice`; else 0, with a beep when `signal` is set.
    short permettre_ajout_voix(short voice, short duration, short signal);
    // The x of a time in the measure, from the notes of the measure or of its column.
    short position_from_time(int32_t time, short column);
    // Moves the measure's content horizontally.
    void shift_entry(short dx);
    // Orders the symbols, and the notes and rests, by x (at most 100 of each); a chord's notes
    // by the x of its stem, so that they follow one another.
    void sort_symbols();
    void sort_notes_rests();
    // The x of the stem of the chord of `note` (its own x when it is in none): where the note
    // stands in the measure's order of time, which a head set beside the stem (one of a second)
    // does not tell in a crowded measure.
    short stem_x(const CNote* note);

    // Tuplet bits.
    short next_nolet_mask();
    void remove_nolet_mask(short bits);
    short find_nolet_voice(CNolet* t);
    void analyse_nolet_item(CDataObject* item);
    void analyse_nolet_mask(CNolet* t, short voice);
    void adjust_nolet(CNolet* t, short place);

    short width = 150;
    short start_bar = 1, end_bar = 1;
    short x = 0, y = 0;
    short ext_start_bar = 0, ext_end_bar = 0;
    short px = 0, py = 0;
    int32_t length = 1920;
    short front = 0;  // x at which the notes begin
    short flags = 0;
    short tot_beat = 4;
    short length_beat = 480;
    short first_event = 0, tot_event = 0;
    short lines = 0x7C0;  // staff lines drawn
    short pw = 150;
    // `front` as the pages last fitted the measure (-1 before): what breaking the score into lines
    // reads, which the linear view, fitting its own line from any column, leaves alone.
    short page_front = -1;
    short number = 1;
    short meas = 0, extended = 0;
    int32_t id = 0;
    int32_t start_time = 0;
    CArrayInt effect, value;
    CArrayPtr tabtu;  // not owned
    short bcot_mode = 0, jump_next = 0, pa = 0, ma = 0;
    int32_t start = 0;

private:
    ItemSlots tab;  // the items, owned
    // What count_of reports: taken on as an item comes in, made again from the list after any
    // other change to it (GUI thread).
    mutable short clefs_ = 0, keys_ = 0, times_ = 0;
    mutable bool counted_ = true;
    // What count_of_kind reports, kept the same way.
    mutable short notes_ = 0, rests_ = 0, symbols_ = 0, repeats_ = 0;
    mutable bool kinds_counted_ = true;
    void count_kinds() const;

    void signs_changed(const CDataObject* added);
    // The same for a list that took `added` as one more item.
    void one_more(const CDataObject* added);
    void count_signs() const;
    // Doubles the list's room when it is full, so that items added one at a time are not each
    // copied into a list one slot larger.
    void make_room_for_one_more();
    // Slots of the notes and rests (or symbols) to sort, with their keys.
    void sort_slots(short* slots, short* keys, short n);
    // The x of the first note or rest, in list order, that symbols attach to by `sid`, or null.
    short* attached_x(short sid);
};
