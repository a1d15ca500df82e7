/*
 * Works out how accompaniment styles are laid over a score: which channel each style track plays
 * on, which variation measure each score measure takes, which events that measure yields under its
 * chords, and how far the result fits. The functions keep no state between calls; each takes
 * tables and returns new ones or fills an output it is given, so the order of the work is the
 * caller's. Tables of measures, channels and events count from 1, entry 0 being unused. In a plan,
 * the text of a style block is cut into lines, then each line into a style and a variation; the
 * copying functions then take one time window of such a variation at a time.
 */
#include "app/StyleArrangement.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <iterator>
#include <map>
#include <tuple>
#include <utility>

namespace {

constexpr short kStyleDrumChan = 9;  // 0-based
// Fills the unused tail of an event's buffer, so the number of bytes before the first 0xFF is the
// message's length. It can never be confused with a data byte, which stops at 0x7F.
constexpr unsigned char kNoByte = 0xFF;
constexpr unsigned char kNoPitch = 0xFF;

// A note-on with velocity 0 is a note-off in MIDI and is counted as one by the next function. A
// third byte of 0xFF means the message has no velocity at all.
bool is_note_on_event(const MidiEvent& e)
{
    return (e.buf[0] & 0xF0) == 0x90 && e.buf[2] != 0 && e.buf[2] != kNoByte;
}
bool is_note_off_event(const MidiEvent& e)
{
    return (e.buf[0] & 0xF0) == 0x80 || ((e.buf[0] & 0xF0) == 0x90 && e.buf[2] == 0);
}
bool is_midi_message(const MidiEvent& e)
{
    return (e.buf[0] & 0x80) != 0 && e.buf[0] != kNoByte;
}

}  // namespace

// Tells what a track would hold if its events in from..to (`to` excluded) were taken away. A
// single event outside makes it not empty; it is silent when none of those is a sounding note-on.
DocumentTrackUse track_use_outside(const MidiEvent* events, int32_t tot, short patch, int32_t from, int32_t to)
{
    DocumentTrackUse use;
    use.patch = patch;
    bool note = false;
    for (int32_t i = 1; events && i <= tot; i++) {
        const MidiEvent& e = events[i];
        if (e.time >= from && e.time < to) continue;
        use.empty = false;
        note = note || is_note_on_event(e);
    }
    use.silent = !use.empty && !note;
    return use;
}

// Predicts the use of a track once `events` join it. A note ends silence, but events without notes
// make a track silent only if it was empty: one that already played notes keeps its state.
// `controllers` stands for settings that will be written even when `events` is empty.
DocumentTrackUse track_use_after(DocumentTrackUse before, const std::vector<MidiEvent>& events, bool controllers,
                                 short patch)
{
    DocumentTrackUse use = before;
    use.patch = patch;
    const bool note = std::any_of(events.begin(), events.end(), is_note_on_event);
    if (note)
        use.silent = false;
    else if (before.empty && (!events.empty() || controllers))
        use.silent = true;
    if (!events.empty() || controllers) use.empty = false;
    return use;
}

// Returns 0 as soon as one sounding track finds no channel, with `map` filled only up to that
// track. Drum tracks all share the drum channel and tracks without notes all share the silent one,
// so neither uses up a channel; each sounding track gets one of its own.
short channel_map(const std::vector<DocumentTrackUse>& document, const std::vector<StyleTrackUse>& style,
                  std::vector<short>* map)
{
    const short tot_ins = (short)(document.empty() ? 0 : document.size() - 1);
    bool free_channel[kMaxChannels + 1];
    bool used[kMaxChannels + 1];
    for (short c = 1; c <= kMaxChannels; c++) {
        used[c] = false;
        // The melody's and the drums' channels, and a staff's that plays its notation, are
        // never given to a style track.
        if (c == kMelodyChannel || c == kDrumChannel || (c <= tot_ins && document[c].notation))
            free_channel[c] = false;
        else
            free_channel[c] = c > tot_ins || document[c].empty;
    }
    map->assign(style.size() + 1, 0);
    for (size_t t = 0; t < style.size(); t++) {
        const StyleTrackUse& s = style[t];
        short chosen = 0;
        if (s.chan == kStyleDrumChan) {
            chosen = kDrumChannel;
        } else if (!s.sounds) {
            chosen = kSilentChannel;
        } else {
            // The document's patches count from 1 and the style's programs from 0, so patch 25
            // matches program 24. `used` keeps two tracks of the same program from landing on one
            // channel.
            const auto plays_program = [&](short c) {
                return c != kDrumChannel && !used[c] && !free_channel[c] && c <= tot_ins && !document[c].notation &&
                    document[c].patch - 1 == s.pg;
            };
            // The channel of the silent tracks holds their set-up and plays no note: it takes a
            // sounding track only when no other is left, which stays on the staff it plays on.
            const auto parked = [&](short c) { return c == kSilentChannel && document[c].silent; };
            // Order of choice: a staff already playing this program, then the lowest free channel,
            // then the silent channel. Taking a free one first would move a part away from its
            // staff each time the style is laid again.
            for (short c = 2; c <= kMaxChannels && !chosen; c++)
                if (plays_program(c) && !parked(c)) chosen = c;
            for (short c = 1; c <= kMaxChannels && !chosen; c++)
                if (free_channel[c]) chosen = c;
            if (!chosen && plays_program(kSilentChannel)) chosen = kSilentChannel;
            if (!chosen) return 0;
            used[chosen] = true;
            free_channel[chosen] = false;
        }
        (*map)[t + 1] = chosen;
    }
    return 1;
}

// Measure `k` counts from 1. With start 0, stop 1920 and 4 measures, a unit is 480 and k = 2 gives
// 480..960. The division drops any remainder, and zero measures give an empty window at `start`.
void variation_window(int32_t start, int32_t stop, short measures, short k, int32_t* from, int32_t* to)
{
    const int32_t unit = measures > 0 ? (stop - start) / measures : 0;
    *from = start + (k - 1) * unit;
    *to = start + k * unit;
}

// Any event counts here, not just notes; one exactly at `stop` is outside.
bool sounds_between(const MidiEvent* events, int32_t tot, int32_t start, int32_t stop)
{
    for (int32_t i = 1; i <= tot; i++)
        if (events[i].time >= start && events[i].time < stop) return true;
    return false;
}

// A note-off on the very first tick closes a note of the preceding measure, whose own copy already
// ended it one tick early. Copied again here, it could cut a note that starts on this tick.
bool ends_note_of_measure_before(const MidiEvent& e, int32_t from, bool begun_here)
{
    return e.time == from && is_note_off_event(e) && !begun_here;
}

void variation_measure_events(const MidiEvent* events, int32_t tot, short delay, int32_t from, int32_t to, int32_t t0,
                              short channel, const unsigned char* pitch_map, std::vector<MidiEvent>* out,
                              int32_t length)
{
    variation_measure_events(events, tot, delay, from, to, t0, channel, pitch_map, {}, out, length);
}

// Copies the window from..to so that `from` lands on `t0`, on `channel`, with keys passed through
// the chord's map. Both `events` and `changes` must be in time order, since each is walked once
// and left at the first entry that lies too late. Results are appended to `out`, and notes moved
// by a chord change may be added out of time order among themselves.
void variation_measure_events(const MidiEvent* events, int32_t tot, short delay, int32_t from, int32_t to, int32_t t0,
                              short channel, const unsigned char* pitch_map, const std::vector<ChordChange>& changes,
                              std::vector<MidiEvent>* out, int32_t length)
{
    // A measure of the score shorter than the variation's takes only its own span of it.
    const bool cut = length > 0 && from + length < to;
    // With a window 0..1920 and a length of 1440, `to` becomes 1440 and the last quarter of the
    // variation is left out. A length of 0 means no limit.
    if (cut) to = from + length;
    std::bitset<16 * 128> begun;  // the notes this window began, by source channel and key
    // Those not ended yet, by source channel and key: the note-on and the map it was played with.
    std::map<size_t, std::pair<MidiEvent, const unsigned char*>> sounding;
    const unsigned char* map = pitch_map;  // the chord in force
    size_t next_change = 0;
    // One index for channel and key: channel nibble 2 and key 60 give 2 * 128 + 60 = 316, within
    // the 2048 places of `begun`.
    const auto note_of = [](const MidiEvent& e) { return (size_t)((e.buf[0] & 0x0F) * 128 + (e.buf[1] & 0x7F)); };
    const auto played = [](const unsigned char* m, unsigned char key) { return m ? m[key & 0x7F] : key; };
    const auto copy_out = [&](const MidiEvent& e, const unsigned char* m) {
        short size = 0;
        while (size < 4 && e.buf[size] != kNoByte) size++;
        MidiEvent copy;
        copy.time = e.time - from + t0;
        std::memset(copy.buf, kNoByte, sizeof copy.buf);
        std::memcpy(copy.buf, e.buf, (size_t)size);
        // `channel` counts from 1 while the status nibble counts from 0: a note-on sent to channel
        // 5 starts with 0x94.
        if (size == 3) {
            copy.buf[0] = (unsigned char)((copy.buf[0] & 0xF0) | ((channel - 1) & 0x0F));
            // This mask matches both 0x80 and 0x90, so note-offs are transposed exactly as
            // note-ons are. Controllers keep their second byte, which is a number and not a key.
            if ((copy.buf[0] & 0xE0) == 0x80) {
                const unsigned char pitch = played(m, copy.buf[1]);
                // The map can declare a key unplayable under the chord. Its note-on and its
                // note-off are both dropped, as long as both go through the same map.
                if (pitch == kNoPitch || pitch > 127) return;
                copy.buf[1] = pitch;
            }
        }
        out->push_back(copy);
    };
    const auto note_off = [](const MidiEvent& on, int32_t time) {
        MidiEvent off = on;
        off.time = time;
        off.buf[0] = (unsigned char)(0x80 | (on.buf[0] & 0x0F));
        off.buf[2] = 0;
        return off;
    };
    // The chord changes at `at`: a note held that it plays elsewhere moves there.
    const auto change_chord = [&](int32_t at, const unsigned char* m) {
        for (auto& [note, held] : sounding) {
            (void)note;
            const unsigned char key = held.first.buf[1];
            // Compares what is heard, not the maps: a key that both chords play at the same pitch
            // rings on unbroken. If key 64 sounded as 64 and now gives 63, then 64 ends at `at` -
            // 1 and 63 starts at `at`, so the two never overlap.
            if (played(held.second, key) != played(m, key)) {
                copy_out(note_off(held.first, at - 1), held.second);
                MidiEvent again = held.first;
                again.time = at;
                copy_out(again, m);
            }
            // Done even when the pitch did not move, because the next change and the final
            // note-off must start from the chord now in force.
            held.second = m;
        }
        map = m;
    };
    // The changes that come before `e` (a note-off at a change still ends what it began).
    const auto changes_before = [&](const MidiEvent& e) {
        for (; next_change < changes.size(); next_change++) {
            const int32_t at = from + changes[next_change].offset;
            // Leaving `next_change` where it stands lets the following event try the same change
            // again, so a change postponed by a note-off on its tick is applied before the next
            // event that is not one.
            if (at >= to || at > e.time || (at == e.time && is_note_off_event(e))) return;
            change_chord(at, changes[next_change].pitch_map);
        }
    };
    for (int32_t i = 1; i <= tot; i++) {
        MidiEvent e = events[i];
        // Only note-ons are shifted, so the delay also decides which measure a note belongs to:
        // with a delay of 10, one at 475 sounds at 485 and falls in the window starting at 480.
        if (is_note_on_event(e)) e.time += delay;
        if (e.time < from) continue;
        if (e.time > to) break;
        if (e.time == to) {
            if (!is_note_off_event(e)) break;
            // A note-off on the closing tick is pulled back by one, so this measure ends its own
            // notes; the next window skips note-offs on its first tick. Other events on that tick
            // belong to the next measure, and the first of them stops the reading.
            e.time = to - 1;
        }
        if (!is_midi_message(e)) continue;
        changes_before(e);
        const unsigned char* m = map;
        if (is_note_on_event(e)) {
            begun.set(note_of(e));
            // Keeps the source key and not the transposed one, so each later chord maps from the
            // original and changes do not pile up.
            sounding[note_of(e)] = {e, map};
        }
        if (ends_note_of_measure_before(e, from, begun[note_of(e)])) continue;
        if (is_note_off_event(e)) {
            const auto held = sounding.find(note_of(e));
            if (held != sounding.end()) {
                // The release must use the map the note last sounded with. The map in force may
                // give another pitch, and the sounding one would then hang.
                m = held->second.second;
                sounding.erase(held);
            }
        }
        copy_out(e, m);
    }
    // The changes after the last event still move the notes held through them.
    for (; next_change < changes.size(); next_change++) {
        const int32_t at = from + changes[next_change].offset;
        if (at < to) change_chord(at, changes[next_change].pitch_map);
    }
    // In a full window a held note may find its note-off in a later one, so nothing is closed
    // here.
    if (!cut) return;
    // The notes still sounding where the measure ends stop there, not in the next measure.
    for (const auto& [note, held] : sounding) {
        (void)note;
        copy_out(note_off(held.first, to - 1), held.second);
    }
}

// Cuts at the first '@' and leaves `out` untouched when there is none.
bool split_style_line(const std::string& line, StyleLine* out)
{
    const size_t at = line.find('@');
    if (at == std::string::npos) return false;
    out->style = line.substr(0, at);
    out->variation = line.substr(at + 1);
    return true;
}

// CR, LF and CR LF each end one line. Blank lines are kept because a line's position becomes its
// number in the plan: "a", a blank line and "b" give three entries, with "b" third. A terminator
// at the very end adds no further line.
std::vector<std::string> style_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    bool any = false;
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            any = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') i++;
        } else {
            line += c;
            any = true;
        }
    }
    if (any) lines.push_back(line);
    return lines;
}

// A block with empty text starts nothing, so the style already playing goes on.
bool starts_style(const MeasureNotes& n)
{
    return n.style_block && !style_lines(n.style_text).empty();
}

// Finds how far a change must be carried. Past it, a chord and a style must both have been set
// anew, in whichever order and not necessarily together: with a start at 3, a chord at 7 and a
// style at 10, the last measure is 9.
short arrangement_last(const std::vector<MeasureNotes>& measures, short first, short changed, short last)
{
    const short count = (short)(measures.empty() ? 0 : measures.size() - 1);
    if (last > count) last = count;
    bool chord = false, style = false;
    for (short m = (short)(std::max(first, changed) + 1); m <= last; m++) {
        chord = chord || measures[m].chord;
        style = style || starts_style(measures[m]);
        if (chord && style) return (short)(m - 1);
    }
    return last;
}

std::vector<PlannedMeasure> arrangement_plan(const std::vector<MeasureNotes>& measures, short first, short last,
                                             const std::function<short(const StyleLine&)>& variation_length,
                                             const std::function<bool(const std::string&)>& parses)
{
    std::vector<PlannedMeasure> plan;
    const short count = (short)(measures.empty() ? 0 : measures.size() - 1);
    if (last > count) last = count;
    std::string chord;
    std::vector<std::string> lines;
    short k = 1;
    // Runs from measure 1 even when `first` is later, to learn the chord and the style in force
    // there. `k` does not advance before `first`, so the arrangement opens on the variation's
    // first measure unless a style block sets it anew.
    for (short m = 1; m <= last; m++) {
        const MeasureNotes& notes = measures[m];
        // A chord name that cannot be parsed leaves the preceding chord in force.
        if (notes.chord && parses(notes.chord_name)) chord = notes.chord_name;
        if (notes.style_block) {
            std::vector<std::string> block = style_lines(notes.style_text);
            if (!block.empty()) {
                lines = std::move(block);
                k = 1;
            }
        }
        if (lines.empty() || m < first) continue;
        short last_length = 0;
        for (size_t l = 0; l < lines.size(); l++) {
            StyleLine what;
            last_length = 0;
            if (!split_style_line(lines[l], &what)) continue;
            last_length = variation_length(what);
            if (last_length <= 0) continue;
            // A layered variation shorter than the last line's wraps within its own measures
            // rather than reading past its end into the next variation.
            plan.push_back(PlannedMeasure{m, (short)(l + 1), chord, what, (short)((k - 1) % last_length + 1)});
        }
        // The last line sets the cycle. If it has four measures and the line above it two, `k`
        // runs 1, 2, 3, 4 and the upper line plays 1, 2, 1, 2.
        if (last_length > 0 && ++k > last_length) k = 1;
    }
    return plan;
}

// Returns the last measure that can be arranged whole, with the channel that overflowed, or 0 for
// none. `old` and `loads` must be sorted by measure. Old events are first all counted in and leave
// only as the walk reaches their measure, because stopping there would keep those that follow.
ArrangementFit arrangement_fit(const std::vector<int32_t>& kept, const std::vector<TrackLoad>& old,
                               const std::vector<TrackLoad>& loads, short last, int32_t room)
{
    std::vector<int32_t> total(kept);
    total.resize(kMaxChannels + 1, 0);
    const auto valid = [](short c) { return c >= 1 && c <= kMaxChannels; };
    for (const TrackLoad& o : old)
        if (o.measure <= last && valid(o.channel)) total[(size_t)o.channel] += o.events;
    size_t i = 0, j = 0;
    while (j < loads.size() && loads[j].measure <= last) {
        const short measure = loads[j].measure;
        // The measures before it and itself lose their old events.
        for (; i < old.size() && old[i].measure <= measure; i++)
            if (valid(old[i].channel)) total[(size_t)old[i].channel] -= old[i].events;
        // The measure is tried on a copy and adopted only when all its channels fit. With a room
        // of 100 and 70 events left, 30 more are accepted and 31 stop the arrangement at the
        // measure before.
        std::vector<int32_t> after(total);
        for (; j < loads.size() && loads[j].measure == measure; j++) {
            const short c = loads[j].channel;
            if (!valid(c)) continue;
            after[(size_t)c] += loads[j].events;
            if (after[(size_t)c] > room) return ArrangementFit{(short)(measure - 1), c};
        }
        total = std::move(after);
    }
    return ArrangementFit{last, 0};
}

// Compares the chord blocks written in the score with the chords in force and lists what must
// differ. The walk starts at measure 1, not at `from`, so that `playing` is right when the first
// listed measure is reached.
std::vector<ChordBlockChange> chord_block_changes(const std::vector<std::string>& blocks,
                                                  const std::vector<bool>& has_block,
                                                  const std::vector<std::string>& in_force, short from,
                                                  const std::vector<bool>& styled, const std::vector<bool>& own)
{
    std::vector<ChordBlockChange> changes;
    const size_t n = std::min({blocks.size(), has_block.size(), in_force.size()});
    const size_t first = (size_t)std::max<short>(from, 1);
    std::string playing;  // the chord the blocks up to the column leave playing
    for (size_t m = 1; m < n; m++) {
        const bool changed = m >= first && !in_force[m].empty();
        // A chord the measure does not own merely continues an earlier one. Measure 1 has nothing
        // to continue, and a measure beyond the table counts as owning its chord.
        const bool borrowed = changed && m > 1 && m < own.size() && !own[m];
        // The block would repeat what already sounds, so it is listed with no name and the last
        // flag set. `playing` stays as it is.
        if (has_block[m] && borrowed && in_force[m] == playing) {
            changes.push_back({(short)m, std::string(), false, true});
            continue;
        }
        if (has_block[m]) {
            playing = blocks[m];
            if (changed && blocks[m] != in_force[m]) {
                changes.push_back({(short)m, in_force[m]});
                playing = in_force[m];
            }
        } else if (changed && m < styled.size() && styled[m] && in_force[m] != playing) {
            changes.push_back({(short)m, in_force[m], true});
            playing = in_force[m];
        }
    }
    return changes;
}

std::vector<bool> styled_measures(const std::vector<MeasureNotes>& measures)
{
    std::vector<bool> styled(measures.size(), false);
    bool style = false;
    for (size_t m = 1; m < measures.size(); m++) {
        if (starts_style(measures[m])) style = true;
        styled[m] = style;
    }
    return styled;
}

// Returns true only when the terms really change, so laying a style of the same metre costs
// nothing. An unlisted denominator keeps the present one, and terms 2 to 5 are cleared: numerator
// 3 with denominator 5 over 6/8 gives 3/8.
bool take_style_metre(TimeSignatureTerms* ts, short numer, short denom)
{
    if (numer < 1) return false;
    static constexpr short kDenominators[] = {1, 2, 4, 8, 16, 32};
    const bool known = std::find(std::begin(kDenominators), std::end(kDenominators), denom) != std::end(kDenominators);
    TimeSignatureTerms wanted = *ts;
    wanted.upper[1] = numer;
    if (known) wanted.lower[1] = denom;
    for (short k = 2; k <= 5; k++) wanted.upper[k] = wanted.lower[k] = 0;
    if (std::equal(std::begin(wanted.upper), std::end(wanted.upper), std::begin(ts->upper)) &&
        std::equal(std::begin(wanted.lower), std::end(wanted.lower), std::begin(ts->lower)))
        return false;
    *ts = wanted;
    return true;
}

DropArrangement arrangement_after_drop(short measure, short changed, bool metre_changed, short whole_score)
{
    if (metre_changed) return {1, whole_score};
    return {measure, changed};
}

bool style_brings_its_chords(bool suggests, const std::string& before, const std::string& after)
{
    return suggests && before != after;
}

// Measures before the first style get an empty text, as does entry 0.
std::vector<std::string> styles_in_force(const std::vector<MeasureNotes>& measures)
{
    std::vector<std::string> styles(measures.size());
    std::string playing;
    for (size_t m = 1; m < measures.size(); m++) {
        if (starts_style(measures[m])) playing = measures[m].style_text;
        styles[m] = playing;
    }
    return styles;
}

bool band_arranged_after_transposition(short chord_blocks, bool from_styles,
                                       const std::vector<bool>& played_from_notation)
{
    if (chord_blocks > 0) return true;
    const auto has = [&](bool v) {
        return std::find(played_from_notation.begin(), played_from_notation.end(), v) != played_from_notation.end();
    };
    // Without chord blocks, the answer needs a mixture: at least one entry played from notation
    // and at least one not. An empty table gives false.
    return from_styles && has(true) && has(false);
}

// Lists the earlier settings to put back after a new arrangement overwrote them. A volume of 90
// that became 100 is returned as 90; an equal value, or a place that no longer has a setting, is
// left alone. A measure or track beyond its table counts as changed.
std::vector<MixSetting> mix_to_restore(const std::vector<MixSetting>& before, const std::vector<MixSetting>& after,
                                       const std::vector<bool>& same_styles, const std::vector<bool>& same_instrument)
{
    const auto holds = [](const std::vector<bool>& table, short i) {
        return i >= 0 && (size_t)i < table.size() && table[(size_t)i];
    };
    // The new arrangement's settings by place, looked up once for each setting before (a long
    // score holds thousands of them).
    std::map<std::tuple<short, short, short>, short> now;
    // `emplace` keeps the first value when one place occurs twice.
    for (const MixSetting& a : after) now.emplace(std::make_tuple(a.track, a.measure, a.controller), a.value);
    std::vector<MixSetting> restored;
    for (const MixSetting& b : before) {
        if (!holds(same_styles, b.measure) || !holds(same_instrument, b.track)) continue;
        const auto again = now.find(std::make_tuple(b.track, b.measure, b.controller));
        if (again != now.end() && again->second != b.value) restored.push_back(b);
    }
    return restored;
}

// The accents and quotation marks are written as single Latin-1 bytes, not UTF-8. A digit or a
// letter a to f directly after such an escape would be read as part of it.
std::string arrangement_stop_line(const std::string& instrument, short track, int32_t room, short next)
{
    const std::string named = instrument.empty() ? std::to_string(track) : "\xAB " + instrument + " \xBB";
    return "la piste " + named + " ne peut pas contenir plus de " + std::to_string(room) +
        " \xE9v\xE9nements ; il s'arr\xEAte avant la mesure " + std::to_string(next) + ".";
}
