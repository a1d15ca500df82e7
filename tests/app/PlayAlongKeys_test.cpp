// The play-along's keys: key numbers of every code, the favourites of F1-F8 in both series, the
// series keys, the page digits of a score of one and three pages, Delete and Backspace with and
// without automatic play and while the editor works over what sounds, the parameter shortcuts
// in either letter case and two of them on one key, the keys left to the editor while it edits,
// the score window's own keys while nothing is played along, and Ctrl or Shift with a function
// key.
#include "app/PlayAlongKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

KeyState touch_play(short pages = 1, short page = 1, short series = 1)
{
    KeyState s;
    s.view = true;
    s.pages = pages;
    s.page = page;
    s.series = series;
    for (short e = 1; e <= 12; e++) s.keys[e] = 1;
    return s;
}

TEST(PlayAlongKeys, EveryCodeHasItsKeyNumber)
{
    struct Case {
        short code, number;
    };
    const Case cases[] = {
        {' ', 2},  {0x1C, 3}, {0x1D, 4}, {0x1E, 5}, {0x1F, 6}, {1, 7},    {2, 8},    {'+', 9},  {'-', 10},
        {'*', 11}, {'/', 12}, {'0', 13}, {'9', 22}, {'A', 23}, {'a', 23}, {'Z', 48}, {'z', 48}, {27, 49},
        {13, 50},  {4, 1},    {8, 1},    {5, 1},    {6, 1},    {0xF1, 1}, {0xE1, 1}, {'#', 1},  {0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(key_number(c.code), c.number) << c.code;
}

TEST(PlayAlongKeys, KeysDecideTheirCommand)
{
    struct Case {
        const char* what;
        short code;
        KeyState state;
        KeyAction action;
        short value;
    };
    KeyState auto_playing = touch_play();
    auto_playing.auto_playing = true;
    KeyState editing = touch_play(3, 1, 2);
    editing.editing = true;
    // The step cursor at work while the accompaniment of a touch, or automatic play, sounds.
    KeyState editing_over_touch = editing;
    editing_over_touch.sounding = true;
    KeyState editing_over_auto = editing_over_touch;
    editing_over_auto.auto_playing = true;
    KeyState no_view;
    const Case cases[] = {
        {"F3 in series 1", 0xF3, touch_play(), KeyAction::Favourite, 3},
        {"F3 in series 2", 0xF3, touch_play(1, 1, 2), KeyAction::Favourite, 11},
        {"F1 in series 2", 0xF1, touch_play(1, 1, 2), KeyAction::Favourite, 9},
        {"F8 in series 2", 0xF8, touch_play(1, 1, 2), KeyAction::Favourite, 16},
        {"F9", 0xF9, touch_play(), KeyAction::OwnInstruments, 0},
        {"F10", 0xFA, touch_play(), KeyAction::Nothing, 0},
        {"F11", 0xFB, touch_play(1, 1, 2), KeyAction::Series, 1},
        {"F12", 0xFC, touch_play(), KeyAction::Series, 2},
        {"Ctrl+F1", 0xE1, touch_play(), KeyAction::PassOn, 0},
        {"Shift+F1", 0xD1, touch_play(), KeyAction::PassOn, 0},
        {"F13", 0xFD, touch_play(), KeyAction::PassOn, 0},
        {"3 on three pages", '3', touch_play(3, 1), KeyAction::Page, 3},
        {"1 on three pages", '1', touch_play(3, 2), KeyAction::Page, 1},
        {"0 on page 3 of 3", '0', touch_play(3, 3), KeyAction::Page, 1},
        {"0 on page 1 of 3", '0', touch_play(3, 1), KeyAction::Page, 2},
        {"4 on three pages", '4', touch_play(3, 1), KeyAction::PassOn, 0},
        {"1 on one page", '1', touch_play(1, 1), KeyAction::PassOn, 0},
        {"Delete in touch play", 4, touch_play(), KeyAction::CancelTouch, 0},
        {"Backspace in touch play", 8, touch_play(), KeyAction::CancelTouch, 0},
        {"Delete in automatic play", 4, auto_playing, KeyAction::StopAutomatic, 0},
        {"F3 while editing", 0xF3, editing, KeyAction::Favourite, 11},
        {"3 while editing", '3', editing, KeyAction::PassOn, 0},
        {"Delete while editing", 4, editing, KeyAction::PassOn, 0},
        {"Backspace while editing", 8, editing, KeyAction::PassOn, 0},
        {"Delete while editing over a touch", 4, editing_over_touch, KeyAction::CancelTouch, 0},
        {"Backspace while editing over a touch", 8, editing_over_touch, KeyAction::CancelTouch, 0},
        {"Delete while editing in automatic play", 4, editing_over_auto, KeyAction::StopAutomatic, 0},
        {"Backspace while editing in automatic play", 8, editing_over_auto, KeyAction::StopAutomatic, 0},
        {"3 while editing over a touch", '3', editing_over_touch, KeyAction::PassOn, 0},
        {"a while editing over a touch", 'a', editing_over_touch, KeyAction::PassOn, 0},
        {"F3 without a score", 0xF3, no_view, KeyAction::PassOn, 0},
    };
    for (const Case& c : cases) {
        const KeyCommand k = play_along_key(c.code, c.state);
        EXPECT_EQ(k.action, c.action) << c.what;
        EXPECT_EQ(k.value, c.value) << c.what;
    }
}

TEST(PlayAlongKeys, ParameterKeysRunEveryEntryThatNamesThem)
{
    KeyState s = touch_play(3, 1);
    s.keys[1] = 23;  // "A": soloist volume down
    s.keys[6] = 23;  // and vibrato up
    s.keys[11] = 17;  // "4": Start/Stop
    s.keys[12] = 14;  // "1": touch play on or off
    struct Case {
        short code;
        uint16_t entries;
    };
    const Case cases[] = {
        {'A', (1u << 1) | (1u << 6)},
        {'a', (1u << 1) | (1u << 6)},
        {'4', 1u << 11},  // no fourth page: the parameter key
        {'1', 0},  // page 1 first
        {'B', 0},
    };
    for (const Case& c : cases) {
        const KeyCommand k = play_along_key(c.code, s);
        EXPECT_EQ(k.entries, c.entries) << c.code;
        EXPECT_EQ(k.action,
                  c.entries           ? KeyAction::Controls
                      : c.code == '1' ? KeyAction::Page
                                      : KeyAction::PassOn)
            << c.code;
    }
    EXPECT_EQ(play_along_key('1', touch_play(1, 1)).action, KeyAction::PassOn);
    KeyState one_page = touch_play(1, 1);
    one_page.keys[12] = 14;
    EXPECT_EQ(play_along_key('1', one_page).entries, 1u << 12);
}

TEST(PlayAlongKeys, TheScoreWindowKeepsItsOwnKeysUntilPlayAlongStarts)
{
    // The default parameters: Space Start/Stop, the arrows and page keys the volumes, "+" and
    // "-" the transposition.
    KeyState shown = touch_play(3, 1);
    const short defaults[13] = {0, 6, 5, 3, 4, 8, 7, 10, 9, 12, 11, 2, 1};
    std::copy(std::begin(defaults), std::end(defaults), shown.keys);
    KeyState playing = shown;
    playing.playing = true;
    KeyState editing = playing;
    editing.editing = true;
    struct Case {
        const char* what;
        short code;
        const KeyState& state;
        KeyAction action;
        uint16_t entries;
    };
    const Case cases[] = {
        {"Space, nothing played along: the score's transport", ' ', shown, KeyAction::PassOn, 0},
        {"Space while playing along: Start/Stop", ' ', playing, KeyAction::Controls, 1u << 11},
        {"Space while editing", ' ', editing, KeyAction::PassOn, 0},
        {"Enter, nothing played along: recording", 13, shown, KeyAction::PassOn, 0},
        {"down arrow, nothing played along: scrolling", 0x1F, shown, KeyAction::PassOn, 0},
        {"down arrow while playing along: soloist down", 0x1F, playing, KeyAction::Controls, 1u << 1},
        {"left arrow while playing along: accompaniment down", 0x1C, playing, KeyAction::Controls, 1u << 3},
        {"PageUp, nothing played along", 1, shown, KeyAction::PassOn, 0},
        {"PageUp while playing along: vibrato up", 1, playing, KeyAction::Controls, 1u << 6},
        {"'+' is no key of the window", '+', shown, KeyAction::Controls, 1u << 8},
        {"'-' while editing: the editor's", '-', editing, KeyAction::PassOn, 0},
        {"a page digit, nothing played along", '2', shown, KeyAction::Page, 0},
        {"Delete, nothing played along", 4, shown, KeyAction::CancelTouch, 0},
        {"F3 while editing", 0xF3, editing, KeyAction::Favourite, 0},
    };
    for (const Case& c : cases) {
        const KeyCommand k = play_along_key(c.code, c.state);
        EXPECT_EQ(k.action, c.action) << c.what;
        EXPECT_EQ(k.entries, c.entries) << c.what;
    }
    const short window_keys[] = {' ', 13, 0x1C, 0x1D, 0x1E, 0x1F, 1, 2};
    const short other_keys[] = {'+', '-', '*', '/', '0', 'a', 27, 4, 8, 5, 6, 0xF1};
    for (short code : window_keys) EXPECT_TRUE(window_key(code)) << code;
    for (short code : other_keys) EXPECT_FALSE(window_key(code)) << code;
}

TEST(PlayAlongKeys, EachShortcutMovesItsControlByItsStep)
{
    struct Case {
        short entry;
        ShortcutTarget target;
        short step;
    };
    const Case cases[] = {
        {1, ShortcutTarget::SoloistVolume, -10},
        {2, ShortcutTarget::SoloistVolume, 10},
        {3, ShortcutTarget::AccompanimentVolume, -5},
        {4, ShortcutTarget::AccompanimentVolume, 5},
        {5, ShortcutTarget::Vibrato, -10},
        {6, ShortcutTarget::Vibrato, 10},
        {7, ShortcutTarget::Transposition, -1},
        {8, ShortcutTarget::Transposition, 1},
        {9, ShortcutTarget::Portamento, -10},
        {10, ShortcutTarget::Portamento, 10},
        {11, ShortcutTarget::StartStop, 0},
        {12, ShortcutTarget::TouchPlay, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shortcut_of_entry(c.entry).target, c.target) << c.entry;
        EXPECT_EQ(shortcut_of_entry(c.entry).step, c.step) << c.entry;
    }
}

// The note a key of the musical keyboard holds is let go by the key's release only while that
// release can come: a menu or a dialog that takes the keyboard, or the assistant closed, keeps
// it away, and the note is let go at once instead.
TEST(PlayAlongKeys, AHeldKeyNoteIsLetGoWhenItsReleaseCannotCome)
{
    struct Case {
        const char* what;
        bool assistant_shown, keyboard_ours, reaches;
    };
    const Case cases[] = {
        {"the assistant shows, the keyboard with the play-along", true, true, true},
        {"a menu or a dialog has the keyboard", true, false, false},
        {"the assistant closed", false, true, false},
        {"the assistant closed under a dialog", false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(key_note_release_reaches(c.assistant_shown, c.keyboard_ours), c.reaches) << c.what;
}

}  // namespace
