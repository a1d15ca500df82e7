/*
 * Works out what a play has to send when it jumps in the score or comes back to a column.
 * tempo_at_jump picks or builds a tempo event, tempo_coming_back compares a column's first pass
 * with the present one, and settings_at_jump reduces a track's events to one message for each kind
 * of setting. Nothing is kept here between calls: `met` belongs to the caller and has to last as
 * long as the passes it compares.
 */
#include "midi/JumpTempo.h"

#include <algorithm>

std::optional<TrackTempo> tempo_at_jump(const std::vector<TrackTempo>& events, int32_t at, short tempo)
{
    if (events.empty()) return std::nullopt;
    const TrackTempo* latest = nullptr;
    // The scan compares ticks itself, so the events may come in any order. One exactly at `at`
    // does not count as before it.
    for (const TrackTempo& e : events)
        if (e.tick < at && (!latest || e.tick > latest->tick || (e.tick == latest->tick && e.staff >= latest->staff)))
            latest = &e;
    if (latest) return *latest;
    const TrackTempo* first = &events.front();
    for (const TrackTempo& e : events)
        if (e.tick < first->tick || (e.tick == first->tick && e.staff < first->staff)) first = &e;
    TrackTempo score;
    score.tick = at;
    score.staff = first->staff;
    // A tempo of 300 is split into 1 and 44, with a fine byte of 0.
    score.bytes = {1, (unsigned char)((tempo >> 8) & 0xFF), (unsigned char)(tempo & 0xFF), 0};
    return score;
}

std::optional<short> tempo_coming_back(std::vector<ColumnBegun>& met, short column, int32_t tick, short tempo,
                                       short score_tempo)
{
    if (column < 1) return std::nullopt;
    if (met.size() <= (size_t)column) met.resize((size_t)column + 1);
    // Taken after the resize, which may move the elements. The record is written on the first pass
    // only, so later returns compare with that one.
    ColumnBegun& begun = met[(size_t)column];
    if (begun.tick < 0) {
        begun = {tick, tempo, score_tempo};
        return std::nullopt;
    }
    if (begun.tick == tick) return std::nullopt;
    // Begun at 120 with a score tempo of 120, now 100, the column gets 100; begun at 90 under a
    // score tempo of 120, it gets 90.
    const short wanted = begun.tempo == begun.score_tempo ? score_tempo : begun.tempo;
    if (wanted == tempo) return std::nullopt;
    return wanted;
}

namespace {
constexpr unsigned char kControlStatus = 0xB0, kProgramStatus = 0xC0, kBendStatus = 0xE0;
constexpr unsigned char kVolumeNumber = 7, kFirstChannelMode = 120;
}  // namespace

short channel_setting_kind(const std::array<unsigned char, 4>& bytes)
{
    if (bytes[3] != 0xFF) return -1;  // an internal event (a tempo, a highlight)
    switch (bytes[0] & 0xF0) {
    case kControlStatus: return bytes[1] >= kFirstChannelMode ? (short)-1 : (short)bytes[1];
    case kProgramStatus: return kJumpProgram;
    case kBendStatus: return kJumpBend;
    default: return -1;
    }
}

short jump_setting_kind(const std::array<unsigned char, 4>& bytes)
{
    const short kind = channel_setting_kind(bytes);
    return kind == kVolumeNumber ? (short)-1 : kind;
}

std::vector<ChannelMessage> settings_at_jump(const std::vector<int32_t>& ticks,
                                             const std::vector<std::array<unsigned char, 4>>& bytes, int32_t at,
                                             const std::array<std::optional<ChannelMessage>, kJumpSettingKinds>& set_up,
                                             bool (*kept)(short kind))
{
    std::array<std::optional<ChannelMessage>, kJumpSettingKinds> in_force{};
    std::array<bool, kJumpSettingKinds> set{};
    const size_t n = std::min(ticks.size(), bytes.size());
    for (size_t i = 0; i < n; i++) {
        const short kind = jump_setting_kind(bytes[i]);
        if (kind < 0 || (kept && !kept(kind))) continue;
        // Marked for events after the jump too: if controller 64 is first set at tick 480 and the
        // play jumps to 240, in_force stays empty and set_up[64] is sent, if there is one.
        set[(size_t)kind] = true;
        if (ticks[i] < at) in_force[(size_t)kind] = ChannelMessage{bytes[i][0], bytes[i][1], bytes[i][2]};
    }
    std::vector<ChannelMessage> out;
    for (size_t kind = 0; kind < (size_t)kJumpSettingKinds; kind++) {
        if (!set[kind]) continue;
        if (in_force[kind])
            out.push_back(*in_force[kind]);
        else if (set_up[kind])
            out.push_back(*set_up[kind]);
    }
    return out;
}
