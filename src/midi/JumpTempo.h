#pragma once
// The tempo a live play gives the clock where it jumps into the score (a start after the first
// column, the way back of a loop or a repeat): the one the staves' own tracks set last before
// that place, as though the play had gone through the columns before it. An imported MIDI
// file's tempo changes are such track events.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// A tempo event of a staff's own track: its tick in the tracks, its staff, its four bytes
// (1, tempo high byte, tempo low byte, fine).
struct TrackTempo {
    int32_t tick = 0;
    short staff = 0;
    std::array<unsigned char, 4> bytes{};
};

// The tempo event a play that jumps to tick `at` of the tracks gives the clock: of the events
// before `at`, the latest (on one tick the last staff's, which a play sends last); when none
// lies before it but some at or after it, the score's `tempo`, which no change has replaced
// yet there (with the staff of the first such event); nothing when the tracks change no tempo,
// the clock then keeping the tempo that it has.
std::optional<TrackTempo> tempo_at_jump(const std::vector<TrackTempo>& events, int32_t at, short tempo);

// Where a column began the first time a play or an export went through it: its tick, the tempo
// in force there and the score's own tempo then (tick -1: not gone through yet).
struct ColumnBegun {
    int32_t tick = -1;
    short tempo = 0, score_tempo = 0;
};

// The tempo column `column` is given back when it begins at `tick` with `tempo` in force, the
// score's own tempo being `score_tempo`. A column the music comes back to (a repeat, a D.S., a
// loop) is heard as it began the first time: in the tempo a mark had set there, or, where no
// mark was in force, in the score's own tempo as it stands now (the tempo slider may have moved
// it). Nothing when that tempo is in force already, on the first time through (which `met`, [c]
// for column c, then notes) and on another staff's call for the same pass (the same tick).
std::optional<short> tempo_coming_back(std::vector<ColumnBegun>& met, short column, int32_t tick, short tempo,
                                       short score_tempo);

// The settings a play that jumps into a staff's own track gives its channel, as though it had
// gone through the music before: the channel messages that last (a controller other than the
// volume, which the accompaniment's level governs, and the channel modes; the program; the pitch
// bend), by kind (the controller's number, kJumpProgram, kJumpBend).
constexpr short kJumpProgram = 128, kJumpBend = 129, kJumpSettingKinds = 130;
using ChannelMessage = std::array<unsigned char, 3>;
// The kind of setting a track event (its four bytes) makes, the volume among the controllers; -1
// for none (a note, a pressure, a channel mode message, an internal event).
short channel_setting_kind(const std::array<unsigned char, 4>& bytes);
// The same for a jump, which leaves the volume to the accompaniment's level; -1 for none.
short jump_setting_kind(const std::array<unsigned char, 4>& bytes);
// For a jump to tick `at` of a track whose events (`ticks` and `bytes`, in time order) set such
// kinds: for each kind the track sets, its last message before `at`; where the track sets it only
// from `at` on, what the instrument's set-up gives (`set_up`, nothing when it gives none), so that
// a way back undoes what the music after it changed. Kinds that `kept` refuses are left out (a
// staff played from its notation replays some controllers only). Lowest kind first: a bank
// before its program.
std::vector<ChannelMessage> settings_at_jump(const std::vector<int32_t>& ticks,
                                             const std::vector<std::array<unsigned char, 4>>& bytes, int32_t at,
                                             const std::array<std::optional<ChannelMessage>, kJumpSettingKinds>& set_up,
                                             bool (*kept)(short kind));
