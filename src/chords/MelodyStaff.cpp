/*
 * Edits the draft melody and turns pitches with rhythm codes into notes a staff can draw.
 * DraftZone keeps pitches and rhythms as parallel vectors, so an insertion or removal touches
 * both, and finds the cursor as offset plus indicx, which lets scrolling shift the split without
 * changing the element it stands at. melody_note spells a pitch for a key and colours it from a
 * class table such as melody_classes returns; pitch_by_degrees reuses that spelling to transpose
 * within a scale. place_melody_row lays out the columns, and melody_cursor_x reads the cursor's x
 * from the result.
 */
#include "chords/MelodyStaff.h"

#include "midi/Transposition.h"

#include <algorithm>

#include "chords/ScaleStaff.h"
#include "score/MusicSettings.h"
#include "score/ToolNumbers.h"

void DraftZone::clear()
{
    pitches.clear();
    rhythms.clear();
    offset = indicx = 0;
}

void DraftZone::clamp()
{
    indicx = std::clamp<short>(indicx, 0, kDraftSlots);
}

void DraftZone::insert(short pitch, short rhythm)
{
    // A position below zero inserts at the front and one past the end appends, so the iterators
    // stay valid.
    const size_t at = std::min<size_t>((size_t)std::max<short>(position(), 0), pitches.size());
    pitches.insert(pitches.begin() + (long)at, pitch);
    rhythms.insert(rhythms.begin() + (long)at, rhythm);
    if (indicx < kDraftSlots)
        indicx++;
    else
        offset++;
}

bool DraftZone::backspace()
{
    const short p = position();
    if (p <= 0 || p > size()) return false;
    pitches.erase(pitches.begin() + (p - 1));
    rhythms.erase(rhythms.begin() + (p - 1));
    // The position must drop by one to match the erased element. With indicx at 0 that element was
    // scrolled out on the left, so the view gives way instead.
    if (indicx > 0)
        indicx--;
    else
        offset--;
    return true;
}

bool DraftZone::left()
{
    if (indicx > 0) {
        indicx--;
        return true;
    }
    if (offset > 0) {
        offset--;
        return true;
    }
    return false;
}

bool DraftZone::right()
{
    if (position() >= size()) return false;
    if (indicx < kDraftSlots)
        indicx++;
    else
        offset++;
    return true;
}

bool DraftZone::keep_cursor_within(short shown)
{
    if (indicx <= shown) return false;
    // The surplus moves into offset and the position is kept: offset 5, indicx 20 and shown 15
    // become offset 10 and indicx 15.
    offset = (short)(offset + indicx - shown);
    indicx = shown;
    return true;
}

void DraftZone::scroll_to(short value)
{
    // Uses the old offset, so it must run before the assignment below. A far scroll can take
    // indicx outside 0..kDraftSlots: from offset 0 and indicx 10, value 15 gives -5.
    indicx = (short)(indicx - value + offset);
    offset = value;
}

namespace {

// The classes of a grid of one row or one column, whatever the chord.
constexpr std::array<short, 12> kFixedClasses = {2, 0, 0, 2, 1, 2, 2, 2, 0, 1, 2, 1};
constexpr short kStemDown = 1;

short step_of(short pitch)
{
    return (short)(7 * (pitch / 12) + tab_deg[pitch % 12]);
}

}  // namespace

std::array<short, 12> melody_classes(short key, unsigned short chord_classes, short filter, bool one_row_or_column)
{
    if (one_row_or_column) return kFixedClasses;
    ScaleContext c;
    c.key = clamp_scale_key(key);
    c.chord_classes = chord_classes;
    c.filter = filter;
    return scale_classes(c);
}

MelodyNote melody_note(short pitch, short code, short key, const std::array<short, 12>& classes)
{
    MelodyNote n;
    // Keeps both neighbours, pitch - 1 and pitch + 1, within 0..127 for the spelling below. A rest
    // would turn into pitch 1 here, so callers must sort rests out first.
    pitch = std::clamp<short>(pitch, 1, 126);
    const short pc = (short)(pitch % 12);
    const short k = clamp_scale_key(key);
    short step_pitch = pitch;
    // A sharp is written on the step of the pitch below and a flat on the step of the pitch above,
    // so alt and step_pitch have to change together.
    switch (scale_sign(k, pc)) {
    case 1: n.alt = 4, step_pitch = (short)(pitch - 1); break;
    case 2: n.alt = 2, step_pitch = (short)(pitch + 1); break;
    case 0: break;
    default:
        if (tab_acc[pc] != 0) {
            if (k < 0)
                n.alt = 2, step_pitch = (short)(pitch + 1);
            else
                n.alt = 4, step_pitch = (short)(pitch - 1);
        }
        break;
    }
    n.rythm = code;
    // A dotted quarter arrives as 103 and leaves as value 3 with one point.
    if (code > 100) {
        n.rythm = (short)(code - 100);
        n.point = 1;
    }
    static constexpr short kStem[9] = {0, 0, 0, 0, 0, 25, 30, 35, 40};
    n.height = n.rythm >= 0 && n.rythm <= 8 ? kStem[n.rythm] : 0;
    // Three units a step, with smaller y higher on the staff: step 35 gives 30, step 42 gives 9
    // and so a downward stem. pitch_by_degrees inverts this formula, so the two must change
    // together.
    n.y = (short)(3 * (45 - step_of(step_pitch)));
    n.dir = n.y < 12 ? kStemDown : 0;
    const short cls = classes[(size_t)pc];
    n.voice = cls == kChordNote ? 2 : cls == kOutsideScale ? 8 : 3;
    return n;
}

bool note_tool_value(short tool, ToolValue* out)
{
    struct Row {
        short tool, rythm, height;
    };
    // The stem lengths repeat those of kStem in melody_note for codes 5 to 8; keep both tables in
    // agreement.
    static constexpr Row kTools[] = {
        {tool::SixtyFourth, 7, 35}, {tool::ThirtySecond, 6, 30}, {tool::Sixteenth, 5, 25},
        {tool::Eighth, 4, 0},       {tool::Quarter, 3, 0},       {tool::Half, 2, 0},
        {tool::Whole, 1, 0},        {tool::Breve, 0, 0},         {tool::HundredTwentyEighth, 8, 40}};
    for (const Row& r : kTools)
        if (r.tool == tool) {
            out->rythm = r.rythm;
            out->height = r.height;
            return true;
        }
    return false;
}

void DraftZone::transpose(short semitones)
{
    // Notes stopped at a bound lose their distance to the others, so the opposite move does not
    // restore them: 125 up 5 gives 127, then down 5 gives 122.
    for (short& p : pitches)
        if (p != kDraftRest) p = (short)std::min(127, std::max(0, p + semitones));
}

namespace {

constexpr short kAnyValueCode = 3;  // the spelling of a draft note does not hang on its value

// The pitch of diatonic step `step` (7 an octave from the C of MIDI octave 0) in the major scale
// of `key`: its letter's natural, raised or lowered by the key signature.
short key_step_pitch(short step, short key)
{
    static constexpr short kNatural[7] = {0, 2, 4, 5, 7, 9, 11};
    static constexpr short kSharpOrder[7] = {3, 0, 4, 1, 5, 2, 6};  // F C G D A E B
    static constexpr short kFlatOrder[7] = {6, 2, 5, 1, 4, 0, 3};  // B E A D G C F
    // Rounds down for negative steps too, which keeps letter in 0..6: step -1 is octave -1, letter
    // 6.
    const short octave = (short)(step >= 0 ? step / 7 : -((6 - step) / 7));
    const short letter = (short)(step - 7 * octave);
    short p = (short)(12 * octave + kNatural[letter]);
    // Step 38 is octave 5, letter 3, natural 65; in a key of one sharp, F comes first in the order
    // and the result is 66.
    for (short i = 0; i < key && i < 7; i++)
        if (kSharpOrder[i] == letter) p++;
    for (short i = 0; i < -key && i < 7; i++)
        if (kFlatOrder[i] == letter) p--;
    return p;
}

}  // namespace

short pitch_by_degrees(short pitch, short steps, short key)
{
    if (pitch == kDraftRest) return pitch;
    const short k = clamp_scale_key(key);
    // Only the height is used, so an empty class table will do. y is a multiple of 3, which makes
    // the division below exact.
    const MelodyNote written = melody_note(pitch, kAnyValueCode, k, {});
    const short step = (short)(45 - written.y / 3);
    // The distance from the key's own pitch on that step, carried over to the target step so that
    // a raised or lowered note stays so.
    const short alteration = (short)(std::clamp<short>(pitch, 1, 126) - key_step_pitch(step, k));
    return (short)std::clamp(key_step_pitch((short)(step + steps), k) + alteration, 0, 127);
}

void DraftZone::transpose_by_degrees(short steps, short key)
{
    for (short& p : pitches) p = pitch_by_degrees(p, steps, key);
}

short draft_degrees(short valeur, short sens, short octave)
{
    const short steps = (short)(valeur - 1 + 7 * octave);
    return sens == 2 ? (short)-steps : steps;
}

bool draft_interval(short valeur, short type, short sens, short octave, short* semitones)
{
    const short base = demi_tons_intervalle(valeur, type);
    // The sentinel has to be tested before octaves are added, which would disguise it. On failure
    // *semitones is left untouched.
    if (base == -1000) return false;
    const short s = (short)(base + 12 * octave);
    *semitones = sens == 2 ? (short)-s : s;
    return true;
}

short DraftZone::pad_next()
{
    if (position() >= size()) return 0;
    const short pitch = pitches[(size_t)position()];
    indicx++;
    // Both changes cancel out in position(): offset 0 with indicx 30 becomes offset 20 with indicx
    // 10, still element 30.
    if (indicx >= kPadScrollSlot) {
        offset = (short)(offset + kPadScrollStep);
        indicx = (short)(indicx - kPadScrollStep);
    }
    return pitch;
}

RowColumn melody_row_note(short y, short alt)
{
    return {RowNote{y, accidental_width(alt), 0, kMelodyElementWidth}};
}

RowColumn melody_row_rest()
{
    return {RowNote{0, 0, 0, kMelodyElementWidth}};
}

std::vector<RowPlace> place_melody_row(const std::vector<RowColumn>& elements, short width, short most)
{
    // Fewer elements always take less room: the most that fit are found from the most asked.
    std::vector<RowColumn> shown(elements.begin(), elements.begin() + std::clamp<long>(most, 0, (long)elements.size()));
    for (; !shown.empty(); shown.pop_back()) {
        // The row is laid out afresh for each shorter try, since the spacing depends on which
        // elements remain. Each column holds a single note, hence front().
        const std::vector<std::vector<RowPlace>> row = place_row(shown, kMelodyRowStart, width);
        if (row.back().front().x + column_width(shown.back()) > width) continue;
        std::vector<RowPlace> places;
        for (const std::vector<RowPlace>& column : row) places.push_back(column.front());
        return places;
    }
    return {};
}

short melody_cursor_x(const std::vector<RowPlace>& row, short count)
{
    // A count beyond the placed elements is held to the last one, since the row may show fewer
    // than were asked for.
    if (count <= 0 || row.empty()) return kMelodyRowStart;
    return (short)(row[(size_t)std::min<short>(count, (short)row.size()) - 1].x + kMelodyElementWidth);
}
