/*
 * Works out chord changes on plain values, without touching a document. One function shifts a list
 * of chord names; the other two work in turn, the first making signed steps and semitones from a
 * dialog's interval, the second applying them to a name parsed as a CChord.
 */
#include "app/ChordBlockCommands.h"

#include "chords/ProgressionWriting.h"
#include "framework/CString.h"
#include "midi/Transposition.h"
#include "score/CChord.h"

namespace {

constexpr short kPerfectOrMajor = 1, kAugmented = 6, kDirectionDown = 2;

}  // namespace

std::vector<std::string> hold_chord(const std::vector<std::string>& chords, short current, short n)
{
    std::vector<std::string> out = chords;
    const short last = (short)(chords.empty() ? 0 : chords.size() - 1);
    if (n < 1 || current < 0) return out;
    // Reads from the untouched input, so no move overwrites a chord still needed. With 5 columns,
    // current 2 and n 1, column 3 empties, 4 takes 3, 5 takes 4 and the old 5 is dropped.
    for (short c = last; c >= current + 1; c--) {
        out[(size_t)c].clear();
        if (c >= current + 1 + n) out[(size_t)c] = chords[(size_t)(c - n)];
    }
    return out;
}

Transposition transposition_of(const IntervalChoice& i)
{
    const short value = i.value < 1 ? 1 : i.value > 8 ? 8 : i.value;
    // A quality outside the dialog's list counts as perfect or major.
    const short type = i.type >= kPerfectOrMajor && i.type <= kAugmented ? i.type : kPerfectOrMajor;
    const short semitones = demi_tons_intervalle(value, type);
    Transposition t;
    t.by_degrees = i.type == kIntervalByDegrees;
    // A unison is 0 steps, hence the minus 1: a fifth plus one octave gives 7 + 5 - 1 = 11.
    t.steps = (short)(i.octaves * 7 + value - 1);
    t.semitones = (short)(i.octaves * 12 + semitones);
    if (i.direction == kDirectionDown) {
        t.steps = (short)-t.steps;
        t.semitones = (short)-t.semitones;
    }
    return t;
}

std::string transposed_chord_name(const std::string& name, const Transposition& t, const KeyLetters& key)
{
    std::vector<char> text(name.begin(), name.end());
    text.push_back(0);
    CChord chord;
    if (!chord.set_chord_name(text.data())) return name;
    if (t.by_degrees)
        chord.transpose_by_degrees(t.steps, key);
    else
        chord.transpose(t.steps, t.semitones);
    CString out;
    chord.get_chord_name(&out);
    return shown_chord_name(out.get() ? out.get() : name);
}
