#pragma once
// The work of one call of justifier_mesure, shared by its phases: the frame and the stem
// directions (Justification.cpp), the spacing on the time grid (ColumnSpacing.cpp), the
// automatic beams (BeamGrouping.cpp) and the placement of attached objects
// (AttachedObjects.cpp).

#include <array>
#include <cstdint>
#include <vector>

#include "layout/ClefRoom.h"
#include "score/CLyrics.h"
#include "score/CMeasure.h"
#include "score/Document.h"

class ColumnRun;
class CUndoManager;
class CUserPanel;

// Capacity of the time grid (columns 1 to 256; entry 0 unused).
constexpr short GRID = 257;
using GridTable = std::array<short, GRID>;
// The widths of the syllables under one note, verse by verse (0: no syllable in that verse).
using VerseWidths = std::array<short, CLyrics::VERSES>;
// How far a note's syllables reach before and after the note.
struct SyllableReach {
    short before = 0, after = 0;
};
// One staff's syllables by grid column.
using SyllableRow = std::array<VerseWidths, GRID>;

// A note or rest of one voice of a measure, in item order.
struct GridEvent {
    short item = 0;
    CNote* note = nullptr;
    CRest* rest = nullptr;
    short x = 0, y = 0;
    int32_t start = 0, length = 0;
    short rythm = 0, point = 0, dpx = 0, voice = 0, nmask = 0, sid = 0;
};

// A chord symbol's name standing at a start of its measure (ticks): how far it reaches left and
// right of its x.
struct NamedStart {
    int32_t start;
    short left, right;
};

// The room the chord names of a measure ask at one start: before and after its events.
struct NameRoom {
    int32_t start;
    short before, after;
};

// A clef change of a measure (a clef not at its start).
struct ClefChange {
    CClef* clef;
    short tc;  // grid column of the first note or rest after it; tot_unit + 1 when none
};

// A tuplet with the first and last events that anchor it (item indexes, 0 none).
struct TupletAnchors {
    CNolet* tuplet;
    short first = 0, last = 0;
    int32_t first_dist = 32000, last_dist = 32000;
};

// A symbol that stretches, with the notes or rests it spans (item indexes, 0 none) and their
// distance before the spacing (0 none).
struct StretchSymbol {
    CSymbol* symbol;
    short anchor1 = 0, anchor2 = 0;
    short dn = 0;
};

class ColumnJustifier {
public:
    ColumnJustifier(Document* d, short m, short p, short all, short wid, float scalex, float scaley, CUserPanel* up,
                    CUndoManager* undo, ColumnRun* in_force = nullptr);
    void run();

    // Limits of the work tables, beyond which the surplus is ignored.
    static constexpr short MAX_EVENTS = 100;
    static constexpr short MAX_VOICES = 8;
    static constexpr short MAX_CLEFS = 10;
    static constexpr short MAX_TUPLETS = 20;
    static constexpr short MAX_SYMBOLS = 20;
    // The least room before a note that ends a tie at the start of its measure.
    static constexpr short TIE_END_ROOM = 8;

    // The notes and rests of one voice, in item order, at most MAX_EVENTS.
    static std::vector<GridEvent> voice_events(CMeasure* mes, short voice);
    // The grid step of a measure length: the smallest multiple of 5 ticks giving at most 256
    // columns.
    static short grid_unit(short length);
    // tax: the room after an event by value code 0 to 8, the shortest value present being
    // `shortest` and `ratio` the room ratio between a value and its double, in percent.
    static void rooms_by_value(short shortest, short ratio, short* tax);
    // The least room between two events of different voices or staves that start `ticks`
    // apart: the room an event of the longest plain value that fits in that time gets, so that
    // a later start never stands at or before an earlier one.
    static short room_for_gap(int32_t ticks, const short* tax, const short* tbx);
    // Item i as an event; neither note nor rest set when it is neither.
    static GridEvent event_at(CMeasure* mes, short i);
    // The highest voice below 9 of the measure's notes and rests; 0 when none.
    static short voice_count(CMeasure* mes);
    // The room a measure keeps after its last grid position so that the syllables under its
    // last notes end before the bar line: the syllable in grid column u reaches `sung[u]` right
    // of its position `xtab[u]` (0: none there). 0 when none reaches past the last position.
    static short room_for_last_syllables(const GridTable& xtab, const GridTable& sung, short tot_unit);
    // The least gap between two syllables side by side in one verse.
    static constexpr short SYLLABLE_GAP = 6;
    // The least distance between the notes of two syllables side by side in one verse, each
    // centred on its note, so that `gap` stands between them.
    static short syllables_apart(short left_width, short right_width, short gap);
    // A syllable stands this far right of its note.
    static constexpr short SYLLABLE_SHIFT = 3;
    // How far the widest syllables under a note reach before and after the note, with half of
    // `gap` on each side, each syllable standing `shift` right of the note; 0 and 0 without one.
    static SyllableReach syllable_reach(const VerseWidths& verses, short shift, short gap);
    // The least grid position of column u so that each of its syllables stands clear of the
    // syllable before it in the same verse of the staff (`row`), the columns before u standing
    // at `xtab`; 0 when it has none or none stands before it.
    static short clear_of_syllables(const SyllableRow& row, const GridTable& xtab, short u, short gap);
    // The least gap between two chord names side by side.
    static constexpr short CHORD_NAME_GAP = 4;
    // The room the chord names standing on a measure's notes and rests ask so that each stands
    // `gap` clear of the next: after each name but the last its right reach and the gap, before
    // each but the first its left reach; names at one start count as their widest. A lone name
    // asks nothing. In time order.
    static std::vector<NameRoom> chord_name_rooms(std::vector<NamedStart> names, short gap);

private:
    // Justification.cpp
    CMeasure* measure(short staff) const { return staff >= 1 && staff <= staves ? column_[(size_t)staff] : nullptr; }
    bool treated(short staff) const { return all || staff == p; }
    void prepare(short staff);
    void pump();
    void set_stems(CMeasure* mes);
    void set_up(CMeasure* mes, CNote* n, short check);
    void set_down(CMeasure* mes, CNote* n, short check);
    bool manual(CNote* n) const;

    // ColumnSpacing.cpp
    void read_reference();
    void make_grid();
    void room_by_value();
    short column(int32_t start) const;
    std::vector<ClefChange> clef_changes(CMeasure* mes);
    void margins(CMeasure* mes, const std::vector<ClefChange>& clefs);
    // The chord names of the measure standing on the starts of its notes and rests, measured.
    std::vector<NamedStart> named_starts(CMeasure* mes) const;
    // Room in one voice's tables for a clef change: after the voice's last event before it, the
    // event's reach, the clef and a gap on each side; before the voice's first event when the
    // clef stands before them all.
    void clef_room(const std::vector<GridEvent>& events, const ClefChange& c, GridTable& a_t, GridTable& b_t);
    // How far right of its x an event reaches when drawn.
    short reach(const GridEvent& e) const;
    // The room an event asks before (b) and after (a) it; `syllable` is the part of a that
    // its syllable asks (0 without one), `verses` the widths of its syllables.
    void event_room(CMeasure* mes, const GridEvent& e, short* a, short* b, short* syllable, VerseWidths* verses);
    void symbol_room(CMeasure* mes, const GridEvent& e, short* a, short* b);
    void merge();
    void scale();
    void place_voice(CMeasure* mes, std::vector<GridEvent>& events);

    // BeamGrouping.cpp
    void beam_voice(CMeasure* mes, short voice, const std::vector<GridEvent>& events);

    // AttachedObjects.cpp
    void place_staff(short staff);
    // Each clef change a gap after the furthest reach of the notes and rests before it.
    void place_clefs(CMeasure* mes, std::vector<ClefChange>& clefs, bool any_event);
    void place_cursor(CMeasure* mes);
    void place_tuplets(CMeasure* mes, const std::vector<TupletAnchors>& tuplets);
    void stretch_symbols(CMeasure* mes, const std::vector<StretchSymbol>& symbols);
    void lay_out_chords(CMeasure* mes);
    // value × the new content width / the old one; unchanged when the old width is 0.
    short rescale(short value) const;
    // An x in the measure moved with its content: rescale(x − entete) + entete.
    short follow_width(short x) const;

private:
    Document* d;
    short m, p, all, wid;
    float scalex, scaley;
    CUserPanel* up;
    CUndoManager* undo;
    ColumnRun* in_force;  // what is in force at the column's start; null: looked back for
    short staves = 0;
    std::vector<CMeasure*> column_;  // the column's measures by master staff, looked up once
    // By master staff: whether the column spaces its measure event by event (a treated staff
    // with more than a lone whole rest), told once its measures are converted.
    std::vector<char> spaced_;
    bool cursor_here = false;

    // The reference measure.
    short entete = 0, ml = 0, old_ml = 0, length = 0, length_beat = 0, tot_beat = 0, end_bar = 0;
    // The grid.
    short unit = 5, tot_unit = 1, bar_room = 0;
    short tax[9] = {}, tbx[9] = {};
    GlyphWidths widths;  // measured once the column has a clef change
    bool widths_measured = false;
    int32_t fullest = 0;  // D: the largest time any voice fills
    std::vector<GridTable> after, before;  // A_t, B_t per voice table, in the order made
    GridTable starts{};  // non-zero where an event of any treated voice starts
    GridTable sung{};  // by grid column: the room right of its note the widest syllable there asks
    std::vector<SyllableRow> syllable_rows;  // by treated staff, in the order made
    GridTable A{}, B{}, xtab{};
    std::array<short, GRID + 1> prefix{};  // sum of B[n] + A[n] for n < k, 16-bit
    float f = 1.0f;

    // The cursor's reference event in staff p (item index, 0 none) and its distance.
    short cursor_item = 0, cursor_dist = 32767;
};
