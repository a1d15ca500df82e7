#include "midi/JumpTempo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TrackTempo change(int32_t tick, short staff, short tempo, unsigned char fine = 0)
{
    return {tick, staff, {1, (unsigned char)(tempo >> 8), (unsigned char)(tempo & 0xFF), fine}};
}

// Where a play jumps in, the clock takes the latest tempo change of the tracks before that
// place; before the first change the score's tempo; and nothing when the tracks hold none.
TEST(JumpTempo, TheClockTakesTheLatestChangeBeforeThePlaceOfTheJump)
{
    constexpr short kScoreTempo = 60;
    struct Case {
        const char* what;
        std::vector<TrackTempo> events;
        int32_t at;
        bool given;
        TrackTempo expected;
    };
    const TrackTempo at_7680 = change(7680, 1, 150), before_it = change(7680, 1, kScoreTempo);
    const std::vector<Case> cases = {
        {"no change", {}, 7680, false, {}},
        {"after the change", {at_7680}, 13440, true, at_7680},
        {"at the change, which its column plays", {at_7680}, 7680, true, before_it},
        {"before the change", {at_7680}, 1920, true, before_it},
        {"the latest",
         {change(1920, 1, 90), change(5760, 1, 150), change(9600, 1, 40)},
         7680,
         true,
         change(5760, 1, 150)},
        {"of two staves", {change(5760, 1, 150), change(3840, 2, 90)}, 7680, true, change(5760, 1, 150)},
        {"on one tick",
         {change(3840, 2, 90), change(3840, 3, 100), change(3840, 1, 80)},
         7680,
         true,
         change(3840, 3, 100)},
        {"its hundredths", {change(0, 1, 127, 51 + 66)}, 1920, true, change(0, 1, 127, 51 + 66)},
        {"before all, the first's staff",
         {change(9600, 1, 40), change(5760, 2, 150)},
         1920,
         true,
         change(5760, 2, kScoreTempo)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<TrackTempo> got = tempo_at_jump(c.events, c.at, kScoreTempo);
        ASSERT_EQ(got.has_value(), c.given);
        if (!got) continue;
        EXPECT_EQ(got->staff, c.expected.staff);
        EXPECT_EQ(got->bytes, c.expected.bytes);
    }
}

}  // namespace

namespace {

// A column the music comes back to begins in the tempo it began with the first time: a mark's
// tempo as it was, the score's own tempo as it stands now; nothing the first time through, for
// another staff of the same pass, or when that tempo is in force already.
TEST(JumpTempo, AColumnComeBackToBeginsInTheTempoItBeganWith)
{
    constexpr short kColumn = 3;
    struct Visit {
        int32_t tick;
        short tempo, score_tempo;
    };
    struct Case {
        const char* what;
        std::vector<Visit> visits;  // the column's earlier beginnings, then the one asked about
        std::optional<short> given;
    };
    const std::vector<Case> cases = {
        {"the first time through", {{3840, 100, 200}}, std::nullopt},
        {"another staff of the same pass", {{3840, 200, 200}, {3840, 100, 200}}, std::nullopt},
        {"back in the score's tempo, after a mark", {{3840, 200, 200}, {11520, 100, 200}}, 200},
        {"back in the score's tempo, moved by the slider", {{3840, 200, 200}, {11520, 100, 150}}, 150},
        {"back in a mark's tempo", {{3840, 90, 200}, {11520, 60, 200}}, 90},
        {"back in the tempo in force already", {{3840, 90, 200}, {11520, 90, 200}}, std::nullopt},
        {"a third time, as the first", {{3840, 200, 200}, {11520, 100, 200}, {19200, 100, 200}}, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ColumnBegun> met;
        std::optional<short> got;
        for (const Visit& v : c.visits) got = tempo_coming_back(met, kColumn, v.tick, v.tempo, v.score_tempo);
        EXPECT_EQ(got, c.given);
    }
}

// The settings a jump gives a channel: of each kind the track sets, its last message before the
// place, else the set-up's; the volume and the channel modes are none of them; a kind the
// staff does not replay is left out; a bank comes before its program.
TEST(JumpSettings, EachKindTheTrackSetsTakesItsLastMessageBeforeThePlace)
{
    using Bytes = std::array<unsigned char, 4>;
    const Bytes bank = {0xB0, 0, 8, 0xFF}, organ = {0xC0, 19, 0xFF, 0xFF}, pan = {0xB0, 10, 20, 0xFF},
                volume = {0xB0, 7, 90, 0xFF}, all_off = {0xB0, 123, 0, 0xFF}, bend = {0xE0, 0, 96, 0xFF},
                tempo = {1, 0, 90, 0}, note = {0x90, 60, 90, 0xFF};
    std::array<std::optional<ChannelMessage>, kJumpSettingKinds> set_up{};
    set_up[kJumpProgram] = ChannelMessage{0xC0, 4, 0};
    set_up[0] = ChannelMessage{0xB0, 0, 0};
    struct Case {
        const char* what;
        std::vector<int32_t> ticks;
        std::vector<Bytes> bytes;
        int32_t at;
        bool (*kept)(short);
        std::vector<ChannelMessage> expected;
    };
    const Case cases[] = {
        {"after the changes", {0, 1920, 1920}, {note, bank, organ}, 3840, nullptr, {{0xB0, 0, 8}, {0xC0, 19, 0xFF}}},
        {"before them: the set-up's", {0, 1920, 1920}, {note, bank, organ}, 960, nullptr, {{0xB0, 0, 0}, {0xC0, 4, 0}}},
        {"the last of two", {0, 1920}, {pan, Bytes{0xB0, 10, 100, 0xFF}}, 3840, nullptr, {{0xB0, 10, 100}}},
        {"a kind the set-up does not give", {1920}, {bend}, 960, nullptr, {}},
        {"neither volume, channel mode, tempo nor note",
         {0, 0, 0, 0},
         {volume, all_off, tempo, note},
         960,
         nullptr,
         {}},
        {"a kind the staff does not replay",
         {0, 0},
         {pan, organ},
         960,
         [](short kind) { return kind == 10; },
         {{0xB0, 10, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(settings_at_jump(c.ticks, c.bytes, c.at, set_up, c.kept), c.expected);
    }
}

}  // namespace
