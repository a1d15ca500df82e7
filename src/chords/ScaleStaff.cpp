#include "chords/ScaleStaff.h"

#include "score/MusicSettings.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Semitones of the major scale's degrees above its tonic, and the pitch class of each letter
// C, D, E, F, G, A, B.
constexpr short kMajorSteps[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr short kLetterClass[7] = {0, 2, 4, 5, 7, 9, 11};
// The degrees as labels, and as read from the relative minor.
const char* const kRoman[8] = {"", "I", "II", "III", "IV", "V", "VI", "VII"};
constexpr short kRelativeMinorDegree[8] = {0, 3, 4, 5, 6, 7, 1, 2};

short mod(short a, short m)
{
    return (short)(((a % m) + m) % m);
}

// The degree (1..7) of pitch class pc in the major scale of `key`, its sign through the out
// argument; 0 outside the scale.
short degree_and_sign(short key, short pc, short* sign)
{
    key = clamp_scale_key(key);
    const short tonic = mod((short)(7 * key), 12);
    const short tonic_letter = mod((short)(4 * key), 7);  // a fifth is four letters up
    for (short d = 0; d < 7; d++) {
        if (mod((short)(tonic + kMajorSteps[d]), 12) != pc) continue;
        const short letter = (short)((tonic_letter + d) % 7);
        const short alteration = mod((short)(pc - kLetterClass[letter]), 12);
        *sign = alteration == 0 ? 0 : alteration == 1 ? 1 : 2;
        return (short)(d + 1);
    }
    *sign = -1;
    return 0;
}

bool names_a_harmonic_grid(const std::string& name)
{
    return name.find("harmo") != std::string::npos || name.find("Harmo") != std::string::npos;
}

// The note names of the canvas labels: natural classes by name, altered ones by their sign.
std::string canvas_name(short pc, short s)
{
    switch (pc) {
    case 0: return "Do";
    case 1: return s == 1 ? "Do\r\n#" : "R\xe9\r\nb";
    case 2: return "R\xe9";
    case 3: return s == 1 ? "R\xe9\r\n#" : "Mi\r\nb";
    case 4: return s == 2 ? "Fa\r\nb" : "Mi";
    case 5: return s == 1 ? "Mi\r\n#" : "Fa";
    case 6: return s == 2 ? "Sol\r\nb" : "Fa\r\n#";
    case 7: return "Sol";
    case 8: return s == 1 ? "Sol\r\n#" : "La\r\nb";
    case 9: return "La";
    case 10: return s == 1 ? "La\r\n#" : "Si\r\nb";
    default: return s == 2 ? "Do\r\nb" : "Si";
    }
}

}  // namespace

int32_t scale_key_colour(short cls)
{
    switch (cls) {
    case kScaleNote: return kKeyScale;
    case kChordNote: return kKeyChord;
    case kOutsideScale: return kKeyOutside;
    default: return kKeyNotOffered;
    }
}

short scale_note_voice(short cls)
{
    switch (cls) {
    case kScaleNote: return 3;
    case kChordNote: return 2;
    case kOutsideScale: return 8;
    default: return 0;
    }
}

bool is_offered_colour(int32_t colour)
{
    return colour == kKeyChord || colour == kKeyScale || colour == kKeyOutside;
}

short clamp_scale_key(short key)
{
    return key < kScaleMinKey ? kScaleMinKey : key > kScaleMaxKey ? kScaleMaxKey : key;
}

short scale_sign(short key, short pc)
{
    short sign = -1;
    degree_and_sign(key, mod(pc, 12), &sign);
    return sign;
}

short scale_degree(short key, short pc)
{
    short sign = -1;
    const short d = degree_and_sign(key, mod(pc, 12), &sign);
    return d ? d : -1;
}

std::array<short, 12> scale_classes(const ScaleContext& c)
{
    std::array<short, 12> cls{};
    const short filter = c.canvas ? (short)kFilterChromatic : c.filter;
    for (short pc = 0; pc < 12; pc++) {
        const bool in_scale = scale_sign(c.key, pc) != -1;
        const bool in_chord = (c.chord_classes >> pc) & 1;
        switch (filter) {
        case kFilterScale: cls[pc] = in_scale ? (in_chord ? kChordNote : kScaleNote) : kNotOffered; break;
        case kFilterChord: cls[pc] = in_scale && in_chord ? kChordNote : kNotOffered; break;
        default: cls[pc] = in_scale ? (in_chord ? kChordNote : kScaleNote) : kOutsideScale; break;
        }
    }
    if (names_a_harmonic_grid(c.grid_name) && cls[7] != kNotOffered) {
        cls[7] = kNotOffered;
        cls[8] = kScaleNote;
    }
    if (c.one_cell) cls = {2, 0, 0, 2, 1, 2, 2, 2, 0, 1, 2, 1};
    return cls;
}

ScaleSpelling spell_scale_key(short k, short key, bool one_cell)
{
    const short pc = mod(k, 12);
    const short s = scale_sign(key, pc);
    const ScaleSpelling sharp{(short)(k - 1), 4}, flat{(short)(k + 1), 2}, plain{k, 0};
    switch (s) {
    case 1: return sharp;
    case 2: return flat;
    case 0: return plain;
    default:
        if (!tab_acc[pc]) return plain;
        if (clamp_scale_key(key) < 0 && !(one_cell && pc == 6)) return flat;
        return sharp;
    }
}

ScaleNotePlace place_scale_note(const ScaleSpelling& s)
{
    const short w = s.step_key;
    const short d = (short)(7 * (w / 12) + tab_deg[w % 12]);
    ScaleNotePlace p;
    p.y = (short)(3 * (45 - d));
    p.dir = p.y < 12 ? 1 : 0;
    return p;
}

short accidental_width(short alt)
{
    switch (alt) {
    case 0: return 0;
    case 2: return kFlatWidth;
    case 4: return kSharpWidth;
    default: return kNaturalWidth;
    }
}

namespace {

// The gaps of a row, from the roomiest to the tightest: between a column's heads and the next
// column's heads, or the next column's accidentals; between an accidental and its head (and
// between columns of accidentals); between two labels, a space's width always, so that two
// names never read as one. The sign's ink stands a unit inside its box, so the last spacing
// lets an accidental's box reach a unit into its own head's.
struct RowGaps {
    short head, before_accidental, accidental, label;
};
constexpr RowGaps kRowGaps[] = {{2, 2, 0, 3}, {1, 2, 0, 3}, {1, 1, 0, 3}, {1, 1, -1, 3}};
// With no offset, the note drawing puts an accidental's right edge this far left of the head's x.
constexpr short kAccidentalDrawnLeft = 3;

// For each note of a column of heads, the column of its accidental (0 next to the heads; -1 no
// accidental): from the highest note down, each in the first column where it keeps clear of
// the accidentals already there.
std::vector<short> accidental_columns(const RowColumn& c)
{
    std::vector<size_t> order(c.size());
    for (size_t i = 0; i < c.size(); i++) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return c[a].y < c[b].y; });
    std::vector<std::vector<short>> heights;  // the heights of the accidentals of each column
    std::vector<short> column(c.size(), -1);
    for (size_t i : order) {
        if (!c[i].accidental) continue;
        size_t k = 0;
        for (; k < heights.size(); k++)
            if (std::all_of(heights[k].begin(), heights[k].end(),
                            [&](short y) { return std::abs(y - c[i].y) >= kAccidentalClearance; }))
                break;
        if (k == heights.size()) heights.emplace_back();
        heights[k].push_back(c[i].y);
        column[i] = (short)k;
    }
    return column;
}

// One column placed at head x `x`: the accidentals' offsets, and the room they take left of x.
struct ColumnPlace {
    std::vector<RowPlace> notes;
    short room = 0;
};
ColumnPlace place_column(const RowColumn& c, short x, short gap)
{
    const std::vector<short> column = accidental_columns(c);
    std::vector<short> widths;
    for (size_t i = 0; i < c.size(); i++)
        if (column[i] >= 0) {
            if ((size_t)column[i] >= widths.size()) widths.resize((size_t)column[i] + 1, 0);
            widths[(size_t)column[i]] = std::max(widths[(size_t)column[i]], c[i].accidental);
        }
    // Right edge of accidental column k: this far left of the heads.
    std::vector<short> right(widths.size() + 1, 0);
    for (size_t k = 0; k < widths.size(); k++) right[k + 1] = (short)(right[k] + gap + widths[k]);
    ColumnPlace p;
    p.room = right.back();
    for (size_t i = 0; i < c.size(); i++) {
        RowPlace n;
        n.x = x;
        if (column[i] >= 0) n.dax = (short)(kAccidentalDrawnLeft - gap - right[(size_t)column[i]]);
        p.notes.push_back(n);
    }
    return p;
}

short widest_label(const RowColumn& c)
{
    short w = 0;
    for (const RowNote& n : c) w = std::max(w, n.label);
    return w;
}

// The row placed with gaps g; false when its last head ends past `end`.
bool place_row_with(const std::vector<RowColumn>& columns, short start, short end, const RowGaps& g,
                    std::vector<std::vector<RowPlace>>* out)
{
    out->clear();
    int32_t heads_end = start;  // the right edge of the heads before
    int32_t labels_end = 0;
    bool labelled = false;
    for (const RowColumn& c : columns) {
        const short room = place_column(c, 0, g.accidental).room;
        int32_t x = heads_end + (room ? g.before_accidental : g.head) + room;
        const short label = widest_label(c);
        if (label && labelled) x = std::max<int32_t>(x, labels_end + g.label + label / 2 - kLabelCentre);
        if (label) {
            labels_end = x + kLabelCentre - label / 2 + label;
            labelled = true;
        }
        heads_end = x + column_width(c);
        out->push_back(place_column(c, (short)std::min<int32_t>(x, 32000), g.accidental).notes);
    }
    return heads_end <= end;
}

}  // namespace

short column_width(const RowColumn& c)
{
    short w = 0;
    for (const RowNote& n : c) w = std::max(w, n.width);
    return w;
}

std::vector<std::vector<RowPlace>> place_row(const std::vector<RowColumn>& columns, short start, short end)
{
    std::vector<std::vector<RowPlace>> row;
    for (const RowGaps& g : kRowGaps)
        if (place_row_with(columns, start, end, g, &row)) return row;
    return row;
}

std::string scale_label(short k, short key, bool canvas, bool minor_grid, bool one_cell)
{
    const short pc = mod(k, 12);
    if (canvas) return canvas_name(pc, scale_sign(key, pc));
    if (one_cell) return "";
    short d = scale_degree(key, pc);
    if (d < 1) return "";
    if (minor_grid) d = kRelativeMinorDegree[d];
    return kRoman[d];
}

std::vector<ScaleStaffNote> scale_staff_notes(const ScaleContext& c, bool minor_grid,
                                              const std::function<short(const std::string&)>& label_width)
{
    const std::array<short, 12> classes = scale_classes(c);
    const short key = clamp_scale_key(c.key);
    std::vector<ScaleStaffNote> notes;
    std::vector<RowColumn> row;
    for (short k = kScaleLowKey; k <= kScaleHighKey; k++) {
        ScaleStaffNote n;
        n.k = k;
        n.cls = classes[(size_t)(k % 12)];
        if (n.cls == kNotOffered) continue;
        n.spelling = spell_scale_key(k, key, c.one_cell);
        n.place = place_scale_note(n.spelling);
        if (n.cls == kScaleNote || n.cls == kChordNote) n.label = scale_label(k, key, c.canvas, minor_grid, c.one_cell);
        row.push_back(
            {{n.place.y, accidental_width(n.spelling.alt), n.label.empty() ? (short)0 : label_width(n.label)}});
        notes.push_back(n);
    }
    const std::vector<std::vector<RowPlace>> places = place_row(row, kScaleRowStart, kScaleRowEnd);
    for (size_t i = 0; i < notes.size(); i++) notes[i].at = places[i].front();
    return notes;
}

MelodyAction melody_key(MelodyKeys* k, short note, bool note_on)
{
    MelodyAction a;
    if (note_on) {
        if (note == k->notepitch) {
            k->held++;
            return a;
        }
        a.release = k->notepitch;
        a.sound = note;
        k->notepitch = note;
        k->held = 1;
        return a;
    }
    if (!k->notepitch || note != k->notepitch) return a;
    if (k->held < 2) {
        a.release = k->notepitch;
        k->notepitch = 0;
        k->held = 0;
    } else {
        k->held--;
    }
    return a;
}

MelodyInbox::MelodyInbox()
{
    for (auto& c : colours) c.store(kKeyNotOffered, std::memory_order_relaxed);
}

void MelodyInbox::set_colour(short key, int32_t colour)
{
    if (key >= 0 && key < 128) colours[key].store(colour, std::memory_order_release);
}

int32_t MelodyInbox::colour(short key) const
{
    return key >= 0 && key < 128 ? colours[key].load(std::memory_order_acquire) : kKeyNotOffered;
}

short MelodyInbox::filter(const unsigned char* buf, short tot)
{
    const MelodyMessage m =
        melody_message(buf, tot, active.load(std::memory_order_acquire), [this](short n) { return colour(n); });
    if (m.verdict == MelodyVerdict::pass) return 1;
    if (m.verdict == MelodyVerdict::take) {
        std::lock_guard<std::mutex> g(lock);
        pending.push_back(m);
    }
    return 0;
}

std::vector<MelodyMessage> MelodyInbox::take()
{
    std::lock_guard<std::mutex> g(lock);
    std::vector<MelodyMessage> out;
    out.swap(pending);
    return out;
}
