// The rules of arranging with styles: which channel each style track takes, what one measure of
// a variation gives the document, how far a re-arrangement reaches and which variation measure
// plays at each measure.
#include "app/StyleArrangement.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <tuple>
#include <vector>

namespace {

std::vector<DocumentTrackUse> document_tracks(std::initializer_list<DocumentTrackUse> tracks)
{
    std::vector<DocumentTrackUse> d(1);
    d.insert(d.end(), tracks);
    return d;
}

TEST(StyleArrangement, ChannelMapGivesDrumsTenSilentSixteenReusesAProgramAndNeverOneOrTen)
{
    const DocumentTrackUse melody{false, 1}, empty{true, 1}, bass_playing{false, 34}, piano_playing{false, 1};
    struct Case {
        const char* what;
        std::vector<DocumentTrackUse> document;
        std::vector<StyleTrackUse> style;
        short ok;
        std::vector<short> map;  // entries 1..
    } cases[] = {
        {"drums and silent tracks",
         document_tracks({melody, empty, empty}),
         {{9, 0, true}, {2, 5, false}, {3, 33, true}},
         1,
         {10, 16, 2}},
        {"a program already playing is shared; a new one takes the lowest free channel",
         document_tracks({melody, bass_playing, empty, empty}),
         {{1, 33, true}, {2, 40, true}},
         1,
         {2, 3}},
        {"two tracks of one program on a playing track: the second takes a free one",
         document_tracks({melody, bass_playing, empty}),
         {{1, 33, true}, {2, 33, true}},
         1,
         {2, 3}},
        {"an empty track with the program is free, not shared",
         document_tracks({melody, {true, 34}}),
         {{1, 33, true}},
         1,
         {2}},
        {"channels the document lacks are free, but never 10",
         document_tracks({melody, bass_playing, piano_playing, piano_playing, piano_playing, piano_playing,
                          piano_playing, piano_playing, piano_playing}),
         {{1, 50, true}, {2, 51, true}},
         1,
         {11, 12}},
        {"the melody's channel is never taken, even with the melody's program",
         document_tracks({melody}),
         {{0, 0, true}},
         1,
         {2}},
        {"a staff playing its notation (a left hand) takes no style track, even of its program",
         document_tracks({melody, {false, 1, false, true}, {true, 1, false, true}, empty}),
         {{0, 0, true}},
         1,
         {4}},
    };
    for (const Case& c : cases) {
        std::vector<short> map;
        EXPECT_EQ(channel_map(c.document, c.style, &map), c.ok) << c.what;
        EXPECT_EQ(std::vector<short>(map.begin() + 1, map.end()), c.map) << c.what;
    }
    // Channel 16 holding only the set-up a silent track left there: a sounding track of its
    // program takes a free channel, and 16 only when none is left. A staff of its own holding
    // only its set-up is shared as before.
    const DocumentTrackUse set_up_only{false, 26, true}, set_up_staff{false, 1, true};
    std::vector<DocumentTrackUse> parked(17, empty);
    parked[1] = melody;
    parked[3] = set_up_staff;
    parked[16] = set_up_only;
    std::vector<short> parked_map;
    EXPECT_EQ(channel_map(parked, {{3, 25, true}, {0, 0, true}}, &parked_map), 1);
    EXPECT_EQ(parked_map, (std::vector<short>{0, 2, 3}));
    std::vector<DocumentTrackUse> no_room(17, set_up_staff);
    no_room[1] = melody;
    no_room[16] = set_up_only;
    EXPECT_EQ(channel_map(no_room, {{3, 25, true}}, &parked_map), 1);
    EXPECT_EQ(parked_map, (std::vector<short>{0, 16}));

    // Sixteen busy tracks: a sounding track finds nothing.
    std::vector<DocumentTrackUse> full(17, DocumentTrackUse{false, 1});
    std::vector<short> map;
    EXPECT_EQ(channel_map(full, {{9, 0, true}, {2, 80, false}, {3, 80, true}}, &map), 0);
    EXPECT_EQ(map[1], 10);
    EXPECT_EQ(map[2], 16);
    EXPECT_EQ(map[3], 0);
}

// What a document track is to an arrangement: its events outside the span the arrangement
// writes again, and then what a style track's measure writes into it.
TEST(StyleArrangement, ATrackWithoutANoteIsSilentNotEmpty)
{
    const auto ev = [](int32_t time, unsigned char status, unsigned char data1, unsigned char data2) {
        return MidiEvent{time, {status, data1, data2, 0xFF}};
    };
    // Entry 0 unused, as in a track.
    const std::vector<MidiEvent> set_up = {{}, ev(0, 0xC3, 25, 0), ev(0, 0xB3, 7, 100)};
    const std::vector<MidiEvent> playing = {{}, ev(0, 0xC3, 25, 0), ev(960, 0x93, 60, 90), ev(1440, 0x83, 60, 0)};
    struct Case {
        const char* what;
        const std::vector<MidiEvent>& events;
        int32_t from, to;
        bool empty, silent;
    } cases[] = {
        {"set-up only", set_up, 0, 0, false, true},
        {"notes", playing, 0, 0, false, false},
        {"its notes in the span written again, its set-up before it", playing, 480, 2000, false, true},
        {"everything in the span", playing, 0, 2000, true, false},
    };
    for (const Case& c : cases) {
        const DocumentTrackUse use = track_use_outside(c.events.data(), (int32_t)c.events.size() - 1, 26, c.from, c.to);
        EXPECT_EQ(use.empty, c.empty) << c.what;
        EXPECT_EQ(use.silent, c.silent) << c.what;
        EXPECT_EQ(use.patch, 26) << c.what;
    }

    const std::vector<MidiEvent> note = {ev(0, 0x93, 60, 90)}, none;
    const DocumentTrackUse empty{true, 1, false}, sounding{false, 26, false}, silent{false, 26, true};
    struct After {
        const char* what;
        DocumentTrackUse before;
        const std::vector<MidiEvent>& events;
        bool controllers;
        bool empty, silent;
    } after[] = {
        {"an empty track given a set-up", empty, none, true, false, true},
        {"an empty track given nothing", empty, none, false, true, false},
        {"an empty track given notes", empty, note, true, false, false},
        {"a sounding track given a set-up stays sounding", sounding, none, true, false, false},
        {"a silent track given notes sounds", silent, note, true, false, false},
    };
    for (const After& a : after) {
        const DocumentTrackUse use = track_use_after(a.before, a.events, a.controllers, 33);
        EXPECT_EQ(use.empty, a.empty) << a.what;
        EXPECT_EQ(use.silent, a.silent) << a.what;
        EXPECT_EQ(use.patch, 33) << a.what;
    }
}

// A style track: note-on at 0 and note-off at 480 of pitch 60; note-on at 480 of 64 off at 960;
// a note-off exactly at 960 of 67 begun at 0; a controller at 960.
std::vector<MidiEvent> style_track()
{
    const MidiEvent e[] = {
        {0, {0, 0, 0, 0}},  // entry 0 unused
        {0, {0x92, 60, 100, 0xFF}},  {0, {0x92, 67, 90, 0xFF}},
        {480, {0x82, 60, 0, 0xFF}},  {480, {0x92, 64, 100, 0xFF}},
        {960, {0x82, 64, 0, 0xFF}},  {960, {0x92, 67, 0, 0xFF}},
        {960, {0xB2, 7, 100, 0xFF}}, {960, {0x92, 72, 100, 0xFF}},
        {1440, {0x82, 72, 0, 0xFF}},
    };
    return std::vector<MidiEvent>(std::begin(e), std::end(e));
}

std::vector<std::vector<int>> as_rows(const std::vector<MidiEvent>& events)
{
    std::vector<std::vector<int>> rows;
    for (const MidiEvent& e : events) rows.push_back({e.time, e.buf[0], e.buf[1], e.buf[2], e.buf[3]});
    return rows;
}

TEST(StyleArrangement, AVariationMeasureMovesToItsMeasureAndANoteOffAtTheEndComesOneTickEarlier)
{
    const std::vector<MidiEvent> track = style_track();
    unsigned char pitches[128];
    for (int p = 0; p < 128; p++) pitches[p] = (unsigned char)(p + 2);  // the chord a tone up
    pitches[64] = 0xFF;  // not played
    std::vector<MidiEvent> out;
    variation_measure_events(track.data(), (int32_t)track.size() - 1, 0, 0, 960, 3840, 5, pitches, &out);
    EXPECT_EQ(as_rows(out),
              (std::vector<std::vector<int>>{
                  {3840, 0x94, 62, 100, 0xFF},
                  {3840, 0x94, 69, 90, 0xFF},
                  {4320, 0x84, 62, 0, 0xFF},
                  {4799, 0x94, 69, 0, 0xFF},
              }));
    // The second measure starts with the note-on at 960; the note-offs at 960 belonged to the
    // first, which ended its notes at 959: copied here they would end notes this measure never
    // began.
    out.clear();
    variation_measure_events(track.data(), (int32_t)track.size() - 1, 0, 960, 1920, 0, 3, nullptr, &out);
    EXPECT_EQ(
        as_rows(out),
        (std::vector<std::vector<int>>{{0, 0xB2, 7, 100, 0xFF}, {0, 0x92, 72, 100, 0xFF}, {480, 0x82, 72, 0, 0xFF}}));
    // A delay moves the note-ons only: the note-on at 480 delayed by 500 passes the end.
    out.clear();
    variation_measure_events(track.data(), (int32_t)track.size() - 1, 500, 0, 960, 0, 1, nullptr, &out);
    EXPECT_EQ(as_rows(out),
              (std::vector<std::vector<int>>{
                  {500, 0x90, 60, 100, 0xFF}, {500, 0x90, 67, 90, 0xFF}, {480, 0x80, 60, 0, 0xFF}}));
}

TEST(StyleArrangement, AScoreMeasureShorterThanTheVariationsTakesOnlyItsOwnSpan)
{
    // A 4/4 measure of a variation (0..1920): a chord held the whole measure, a bass note on
    // each half, a hi-hat on the fourth beat and a controller on it.
    const MidiEvent e[] = {
        {0, {0, 0, 0, 0}},  // entry 0 unused
        {0, {0x90, 60, 80, 0xFF}},   {0, {0x90, 36, 90, 0xFF}},    {960, {0x80, 36, 0, 0xFF}},
        {960, {0x90, 43, 90, 0xFF}}, {1440, {0x90, 42, 70, 0xFF}}, {1440, {0xB0, 7, 99, 0xFF}},
        {1500, {0x80, 42, 0, 0xFF}}, {1920, {0x80, 43, 0, 0xFF}},  {1920, {0x80, 60, 0, 0xFF}},
    };
    using Rows = std::vector<std::vector<int>>;
    const Rows whole = {
        {3840, 0x93, 60, 80, 0xFF}, {3840, 0x93, 36, 90, 0xFF}, {4800, 0x83, 36, 0, 0xFF},
        {4800, 0x93, 43, 90, 0xFF}, {5280, 0x93, 42, 70, 0xFF}, {5280, 0xB3, 7, 99, 0xFF},
        {5340, 0x83, 42, 0, 0xFF},  {5759, 0x83, 43, 0, 0xFF},  {5759, 0x83, 60, 0, 0xFF},
    };
    struct Case {
        const char* what;
        int32_t length;
        Rows rows;
    };
    const Case cases[] = {
        {"no length given: the variation's measure", 0, whole},
        {"a 4/4 measure", 1920, whole},
        {"a 5/4 measure: the variation's measure, then nothing", 2400, whole},
        {"a 3/4 measure: the fourth beat left out, the notes ended one tick before the measure's end",
         1440,
         {{3840, 0x93, 60, 80, 0xFF},
          {3840, 0x93, 36, 90, 0xFF},
          {4800, 0x83, 36, 0, 0xFF},
          {4800, 0x93, 43, 90, 0xFF},
          {5279, 0x83, 43, 0, 0xFF},
          {5279, 0x83, 60, 0, 0xFF}}},
        {"a 2/4 measure: a note-off at its end comes one tick earlier, the notes held end with it",
         960,
         {{3840, 0x93, 60, 80, 0xFF},
          {3840, 0x93, 36, 90, 0xFF},
          {4799, 0x83, 36, 0, 0xFF},
          {4799, 0x83, 60, 0, 0xFF}}},
    };
    for (const Case& c : cases) {
        std::vector<MidiEvent> out;
        variation_measure_events(e, 9, 0, 0, 1920, 3840, 4, nullptr, &out, c.length);
        EXPECT_EQ(as_rows(out), c.rows) << c.what;
    }
}

TEST(StyleArrangement, ANoteOffAtAMeasuresStartEndsANoteOfTheMeasureBeforeUnlessItBeganHere)
{
    struct Case {
        MidiEvent e;
        bool begun_here;
        bool left_out;
    };
    const Case cases[] = {
        {{960, {0x82, 64, 0, 0xFF}}, false, true},  // a note-off at the start
        {{960, {0x92, 64, 0, 0xFF}}, false, true},  // a note-on of no velocity is a note-off
        {{960, {0x82, 64, 0, 0xFF}}, true, false},  // a note of no length begun at the start
        {{961, {0x82, 64, 0, 0xFF}}, false, false},  // later in the measure
        {{960, {0x92, 64, 90, 0xFF}}, false, false},  // a note-on
        {{960, {0xB2, 7, 100, 0xFF}}, false, false},  // a controller
    };
    for (const Case& c : cases)
        EXPECT_EQ(ends_note_of_measure_before(c.e, 960, c.begun_here), c.left_out)
            << c.e.time << " " << (int)c.e.buf[0] << " " << (int)c.e.buf[2];
    // A note of no length at the start keeps its end.
    const MidiEvent e[] = {{0, {0, 0, 0, 0}}, {960, {0x90, 60, 80, 0xFF}}, {960, {0x80, 60, 0, 0xFF}}};
    std::vector<MidiEvent> out;
    variation_measure_events(e, 2, 0, 960, 1920, 0, 1, nullptr, &out);
    EXPECT_EQ(as_rows(out), (std::vector<std::vector<int>>{{0, 0x90, 60, 80, 0xFF}, {0, 0x80, 60, 0, 0xFF}}));
}

TEST(StyleArrangement, AChordInsideTheMeasureMovesTheNotesFromItsBeat)
{
    // A 4/4 measure of a variation: a C chord held the whole measure, a bass note on each half.
    const MidiEvent e[] = {
        {0, {0, 0, 0, 0}},  // entry 0 unused
        {0, {0x90, 60, 80, 0xFF}},   {0, {0x90, 64, 80, 0xFF}},   {0, {0x90, 67, 80, 0xFF}},
        {0, {0x90, 36, 90, 0xFF}},   {960, {0x80, 36, 0, 0xFF}},  {960, {0x90, 43, 90, 0xFF}},
        {1440, {0x80, 43, 0, 0xFF}}, {1920, {0x80, 60, 0, 0xFF}}, {1920, {0x80, 64, 0, 0xFF}},
        {1920, {0x80, 67, 0, 0xFF}},
    };
    // C as written, and a G chord: C to B, E to D, C2 to G1; G stays.
    unsigned char as_c[128], as_g[128];
    for (int p = 0; p < 128; p++) as_c[p] = as_g[p] = (unsigned char)p;
    as_g[60] = 59;
    as_g[64] = 62;
    as_g[36] = 31;
    using Rows = std::vector<std::vector<int>>;
    struct Case {
        const char* what;
        std::vector<ChordChange> changes;
        int32_t length;
        Rows rows;
    };
    const Case cases[] = {
        {"no chord inside: the measure as before",
         {},
         0,
         {{0, 0x90, 60, 80, 0xFF},
          {0, 0x90, 64, 80, 0xFF},
          {0, 0x90, 67, 80, 0xFF},
          {0, 0x90, 36, 90, 0xFF},
          {960, 0x80, 36, 0, 0xFF},
          {960, 0x90, 43, 90, 0xFF},
          {1440, 0x80, 43, 0, 0xFF},
          {1919, 0x80, 60, 0, 0xFF},
          {1919, 0x80, 64, 0, 0xFF},
          {1919, 0x80, 67, 0, 0xFF}}},
        {"G on the third beat: the chord held moves there, the bass ending there ends as it began",
         {{960, as_g}},
         0,
         {{0, 0x90, 60, 80, 0xFF},
          {0, 0x90, 64, 80, 0xFF},
          {0, 0x90, 67, 80, 0xFF},
          {0, 0x90, 36, 90, 0xFF},
          {960, 0x80, 36, 0, 0xFF},
          {959, 0x80, 60, 0, 0xFF},
          {960, 0x90, 59, 80, 0xFF},
          {959, 0x80, 64, 0, 0xFF},
          {960, 0x90, 62, 80, 0xFF},
          {960, 0x90, 43, 90, 0xFF},
          {1440, 0x80, 43, 0, 0xFF},
          {1919, 0x80, 59, 0, 0xFF},
          {1919, 0x80, 62, 0, 0xFF},
          {1919, 0x80, 67, 0, 0xFF}}},
        {"G on the second beat: the bass held moves too and ends on its new pitch",
         {{480, as_g}},
         0,
         {{0, 0x90, 60, 80, 0xFF},
          {0, 0x90, 64, 80, 0xFF},
          {0, 0x90, 67, 80, 0xFF},
          {0, 0x90, 36, 90, 0xFF},
          {479, 0x80, 36, 0, 0xFF},
          {480, 0x90, 31, 90, 0xFF},
          {479, 0x80, 60, 0, 0xFF},
          {480, 0x90, 59, 80, 0xFF},
          {479, 0x80, 64, 0, 0xFF},
          {480, 0x90, 62, 80, 0xFF},
          {960, 0x80, 31, 0, 0xFF},
          {960, 0x90, 43, 90, 0xFF},
          {1440, 0x80, 43, 0, 0xFF},
          {1919, 0x80, 59, 0, 0xFF},
          {1919, 0x80, 62, 0, 0xFF},
          {1919, 0x80, 67, 0, 0xFF}}},
        {"C again on the third beat: nothing is struck again",
         {{960, as_c}},
         0,
         {{0, 0x90, 60, 80, 0xFF},
          {0, 0x90, 64, 80, 0xFF},
          {0, 0x90, 67, 80, 0xFF},
          {0, 0x90, 36, 90, 0xFF},
          {960, 0x80, 36, 0, 0xFF},
          {960, 0x90, 43, 90, 0xFF},
          {1440, 0x80, 43, 0, 0xFF},
          {1919, 0x80, 60, 0, 0xFF},
          {1919, 0x80, 64, 0, 0xFF},
          {1919, 0x80, 67, 0, 0xFF}}},
        {"a 3/4 measure: a chord on the fourth beat lies past its end",
         {{1440, as_g}},
         1440,
         {{0, 0x90, 60, 80, 0xFF},
          {0, 0x90, 64, 80, 0xFF},
          {0, 0x90, 67, 80, 0xFF},
          {0, 0x90, 36, 90, 0xFF},
          {960, 0x80, 36, 0, 0xFF},
          {960, 0x90, 43, 90, 0xFF},
          {1439, 0x80, 43, 0, 0xFF},
          {1439, 0x80, 60, 0, 0xFF},
          {1439, 0x80, 64, 0, 0xFF},
          {1439, 0x80, 67, 0, 0xFF}}},
    };
    for (const Case& c : cases) {
        std::vector<MidiEvent> out;
        variation_measure_events(e, 10, 0, 0, 1920, 0, 1, as_c, c.changes, &out, c.length);
        EXPECT_EQ(as_rows(out), c.rows) << c.what;
    }
}

TEST(StyleArrangement, WindowsAndSilence)
{
    int32_t from = 0, to = 0;
    variation_window(1920, 1920 + 4 * 1920, 4, 3, &from, &to);
    EXPECT_EQ(from, 1920 + 2 * 1920);
    EXPECT_EQ(to, 1920 + 3 * 1920);
    const std::vector<MidiEvent> track = style_track();
    EXPECT_TRUE(sounds_between(track.data(), (int32_t)track.size() - 1, 1440, 1441));
    EXPECT_FALSE(sounds_between(track.data(), (int32_t)track.size() - 1, 1441, 5000));
}

TEST(StyleArrangement, StyleLinesSplitAtTheFirstAt)
{
    EXPECT_EQ(style_lines("Pop@Intro\rSwing@A"), (std::vector<std::string>{"Pop@Intro", "Swing@A"}));
    EXPECT_EQ(style_lines("Pop@Intro\r\nSwing@A\n"), (std::vector<std::string>{"Pop@Intro", "Swing@A"}));
    EXPECT_TRUE(style_lines("").empty());
    StyleLine l;
    ASSERT_TRUE(split_style_line("Bossa@Var@2", &l));
    EXPECT_EQ(l.style, "Bossa");
    EXPECT_EQ(l.variation, "Var@2");
    EXPECT_FALSE(split_style_line("Bossa", &l));
}

std::vector<MeasureNotes> measures(short n)
{
    return std::vector<MeasureNotes>((size_t)n + 1);
}

MeasureNotes style_at(const char* text)
{
    MeasureNotes m;
    m.style_block = true;
    m.style_text = text;
    return m;
}

// A re-arrangement stops where the measures go on playing as they did: after the measures whose
// annotations changed, once both a later chord and a later style that starts afresh are met.
// The measures of a pasted or transposed block all changed: none of them is left playing the old
// chords, though one of them opens with a chord and a style of its own.
TEST(StyleArrangement, APartialReArrangementStopsBeforeBothALaterChordAndALaterStyle)
{
    struct Case {
        short chord_at, style_at;
        const char* style_text;
        short first, changed, last, expected;
    } cases[] = {
        {0, 0, "Pop@A", 1, 1, 1000, 12},  // nothing later: to the end
        {5, 0, "Pop@A", 3, 3, 1000, 12},  // a chord alone does not stop it
        {5, 8, "Pop@A", 3, 3, 1000, 7},  // both seen by measure 8
        {8, 5, "Pop@A", 3, 3, 1000, 7},
        {6, 6, "Pop@A", 3, 3, 1000, 5},
        {3, 3, "Pop@A", 3, 3, 1000, 12},  // those of `first` itself do not count
        {5, 8, "Pop@A", 3, 3, 6, 6},  // `last` given shorter
        {5, 8, "Pop@A", 9, 9, 10000, 12},
        {6, 6, "", 3, 3, 1000, 12},  // an empty style block goes on with the style before it
        {4, 4, "Pop@A", 3, 4, 1000, 12},  // a block of measures 3 and 4 changed
        {6, 6, "Pop@A", 3, 4, 1000, 5},
        {6, 6, "Pop@A", 3, 7, 1000, 12},
        {6, 6, "Pop@A", 3, 0, 1000, 5},  // no block: `first` alone
    };
    for (const Case& c : cases) {
        std::vector<MeasureNotes> m = measures(12);
        if (c.style_at) m[c.style_at] = style_at(c.style_text);
        if (c.chord_at) m[c.chord_at].chord = true;
        EXPECT_EQ(arrangement_last(m, c.first, c.changed, c.last), c.expected)
            << c.chord_at << " " << c.style_at << " " << c.first << ".." << c.changed;
    }
}

std::vector<short> ks(const std::vector<PlannedMeasure>& plan)
{
    std::vector<short> k;
    for (const PlannedMeasure& p : plan) k.push_back(p.k);
    return k;
}

const auto kLengths = [](const StyleLine& l) -> short {
    static const std::map<std::string, short> lengths = {{"Pop@A", 4}, {"Pop@B", 2}, {"Swing@A", 3}};
    const auto it = lengths.find(l.style + "@" + l.variation);
    return it == lengths.end() ? 0 : it->second;
};
const auto kParses = [](const std::string& name) { return name != "H7"; };

TEST(StyleArrangement, AFourMeasureVariationOverTenMeasuresRunsOneToFourAndAgain)
{
    std::vector<MeasureNotes> m = measures(10);
    m[1] = style_at("Pop@A");
    const auto plan = arrangement_plan(m, 1, 10, kLengths, kParses);
    EXPECT_EQ(ks(plan), (std::vector<short>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2}));
    for (short i = 0; i < 10; i++) EXPECT_EQ(plan[i].measure, i + 1);
}

TEST(StyleArrangement, TheWalkCarriesChordsAndStylesAndLayersLines)
{
    std::vector<MeasureNotes> m = measures(8);
    m[1] = style_at("Pop@A");
    m[1].chord = true;
    m[1].chord_name = "C";
    m[3].chord = true;
    m[3].chord_name = "H7";  // does not parse: C stays in force
    m[4].chord = true;
    m[4].chord_name = "G7";
    m[5] = style_at("Pop@B\rSwing@A");  // two layered lines, the last one's length counts
    m[7] = style_at("");  // an empty block changes nothing
    const auto plan = arrangement_plan(m, 1, 8, kLengths, kParses);
    std::vector<std::vector<std::string>> rows;
    for (const PlannedMeasure& p : plan)
        rows.push_back({std::to_string(p.measure), std::to_string(p.line), p.chord,
                        p.what.style + "@" + p.what.variation, std::to_string(p.k)});
    EXPECT_EQ(rows,
              (std::vector<std::vector<std::string>>{
                  {"1", "1", "C", "Pop@A", "1"},
                  {"2", "1", "C", "Pop@A", "2"},
                  {"3", "1", "C", "Pop@A", "3"},
                  {"4", "1", "G7", "Pop@A", "4"},
                  {"5", "1", "G7", "Pop@B", "1"},
                  {"5", "2", "G7", "Swing@A", "1"},
                  {"6", "1", "G7", "Pop@B", "2"},
                  {"6", "2", "G7", "Swing@A", "2"},
                  // The counter follows the last line; a shorter layered variation wraps
                  // within its own measures.
                  {"7", "1", "G7", "Pop@B", "1"},
                  {"7", "2", "G7", "Swing@A", "3"},
                  {"8", "1", "G7", "Pop@B", "1"},
                  {"8", "2", "G7", "Swing@A", "1"},
              }));
}

TEST(StyleArrangement, APartialWalkStartsAtFirstAndUnknownLinesGiveNothing)
{
    std::vector<MeasureNotes> m = measures(6);
    m[1] = style_at("Pop@A");
    m[4] = style_at("Rock@A\rPop@Nope");
    // From measure 3: the variation starts again at its first measure there.
    EXPECT_EQ(ks(arrangement_plan(m, 3, 3, kLengths, kParses)), (std::vector<short>{1}));
    // Measures 4 to 6 have only lines that find nothing.
    EXPECT_EQ(arrangement_plan(m, 4, 6, kLengths, kParses).size(), 0u);
    // Nothing before a style block.
    std::vector<MeasureNotes> late = measures(4);
    late[3] = style_at("Pop@B");
    EXPECT_EQ(ks(arrangement_plan(late, 1, 4, kLengths, kParses)), (std::vector<short>{1, 2}));
}

}  // namespace

namespace {

TEST(StyleArrangement, AnArrangementStopsBeforeTheFirstMeasureATrackHasNoRoomFor)
{
    std::vector<int32_t> kept(17, 0);
    kept[10] = 90;  // the drums keep 90 events outside the measures arranged
    struct Case {
        const char* what;
        std::vector<TrackLoad> old;
        std::vector<TrackLoad> loads;
        short last;
        ArrangementFit fit;
    } cases[] = {
        {"everything fits", {}, {{1, 2, 40}, {1, 10, 5}, {2, 2, 40}, {2, 10, 5}}, 2, {2, 0}},
        {"exactly full is still room", {}, {{1, 10, 5}, {2, 10, 5}}, 2, {2, 0}},
        {"the drums overflow in measure 2: measure 1 only",
         {},
         {{1, 2, 10}, {1, 10, 6}, {2, 2, 10}, {2, 10, 6}},
         3,
         {1, 10}},
        {"the whole measure stops, not just the full track", {}, {{1, 10, 5}, {1, 2, 101}}, 1, {0, 2}},
        {"two loads of one measure on one track add up", {}, {{1, 3, 60}, {1, 3, 41}}, 1, {0, 3}},
        {"nothing past the last measure planned counts", {}, {{1, 2, 10}, {2, 2, 200}}, 1, {1, 0}},
        {"no copies", {}, {}, 5, {5, 0}},
        {"old events of later measures stay and take room",
         {{1, 10, 4}, {2, 10, 6}},
         {{1, 10, 3}, {2, 10, 8}},
         2,
         {1, 10}},
        {"old events erased make room for as many new ones",
         {{1, 10, 5}, {2, 10, 5}},
         {{1, 10, 5}, {2, 10, 5}},
         2,
         {2, 0}},
        {"old events past the last measure are kept, not counted twice", {{3, 10, 50}}, {{1, 10, 10}}, 2, {2, 0}},
    };
    for (const Case& c : cases) {
        const ArrangementFit fit = arrangement_fit(kept, c.old, c.loads, c.last, 100);
        EXPECT_EQ(fit.last, c.fit.last) << c.what;
        EXPECT_EQ(fit.full_channel, c.fit.full_channel) << c.what;
    }
}

// The box says which track stopped an arrangement by the instrument that plays it: the band's
// staves are not on the pages, where a track number would be looked for in vain.
TEST(ArrangementFit, TheFullTrackIsToldByItsInstrument)
{
    struct Case {
        const char* instrument;
        short track;
        const char* line;
    };
    const Case cases[] = {
        {"Drums", 10,
         "la piste \xAB Drums \xBB ne peut pas contenir plus de 7995 \xE9v\xE9nements ; il s'arr\xEAte avant la "
         "mesure 244."},
        {"Piano acoustique", 3,
         "la piste \xAB Piano acoustique \xBB ne peut pas contenir plus de 7995 \xE9v\xE9nements ; il s'arr\xEAte "
         "avant la mesure 244."},
        {"", 4, "la piste 4 ne peut pas contenir plus de 7995 \xE9v\xE9nements ; il s'arr\xEAte avant la mesure 244."},
    };
    for (const Case& c : cases) EXPECT_EQ(arrangement_stop_line(c.instrument, c.track, 7995, 244), c.line);
}

}  // namespace

// After the chord progression changed from a column on, the chord blocks from that column on
// that do not name the chord in force there are rewritten; earlier ones, columns without a
// block and columns without a chord in force are left alone.
TEST(ChordBlockChanges, BlocksFromTheChangeOnFollowTheChordInForce)
{
    struct Case {
        const char* what;
        std::vector<std::string> blocks, in_force;
        std::vector<bool> has_block;
        short from;
        std::vector<std::pair<short, std::string>> changes;
    } cases[] = {
        {"a symbol edited back",
         {"", "C", "G", "Am"},
         {"", "C", "D7", "Am"},
         {false, true, true, true},
         2,
         {{2, "D7"}}},
        {"the chord held on into a later block",
         {"", "C", "C", "G"},
         {"", "F", "F", "G"},
         {false, true, true, true},
         1,
         {{1, "F"}, {2, "F"}}},
        {"before the change: kept", {"", "C", "G"}, {"", "F", "A"}, {false, true, true}, 2, {{2, "A"}}},
        {"no block: nothing written", {"", "", "G"}, {"", "F", "G"}, {false, false, true}, 1, {}},
        {"no chord in force: the block stays", {"", "C"}, {"", ""}, {false, true}, 1, {}},
        {"already agreeing", {"", "F", "D7"}, {"", "F", "D7"}, {false, true, true}, 1, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<short, std::string>> got;
        for (const ChordBlockChange& x : chord_block_changes(c.blocks, c.has_block, c.in_force, c.from))
            got.emplace_back(x.measure, x.name);
        EXPECT_EQ(got, c.changes) << c.what;
    }
}

// Where a style plays, a column without a chord block whose chord in force is not the one the
// blocks before it leave playing gets a block naming it; columns without a style, before the
// change, or already playing that chord get none.
TEST(ChordBlockChanges, WhereAStylePlaysAChordWithoutABlockGetsOne)
{
    struct Case {
        const char* what;
        std::vector<std::string> blocks, in_force;
        std::vector<bool> has_block, styled;
        short from;
        std::vector<std::tuple<short, std::string, bool>> changes;  // measure, name, added
    } cases[] = {
        {"the symbols after the first block",
         {"", "C", "", "", "", ""},
         {"", "C", "F", "G7", "C", "C"},
         {false, true, false, false, false, false},
         {false, true, true, true, true, true},
         1,
         {{2, "F", true}, {3, "G7", true}, {4, "C", true}}},
        {"no style: nothing added", {"", "C", ""}, {"", "C", "F"}, {false, true, false}, {false, false, false}, 1, {}},
        {"no style given at all", {"", "C", ""}, {"", "C", "F"}, {false, true, false}, {}, 1, {}},
        {"the style from a later column",
         {"", "", "", ""},
         {"", "C", "F", "G"},
         {false, false, false, false},
         {false, false, true, true},
         1,
         {{2, "F", true}, {3, "G", true}}},
        {"before the change: the block before it still counts",
         {"", "C", "", ""},
         {"", "C", "C", "D"},
         {false, true, false, false},
         {false, true, true, true},
         2,
         {{3, "D", true}}},
        {"a block rewritten, then the chord held on",
         {"", "C", ""},
         {"", "F", "F"},
         {false, true, false},
         {false, true, true},
         1,
         {{1, "F", false}}},
        {"no chord in force: nothing added", {"", ""}, {"", ""}, {false, false}, {false, true}, 1, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::tuple<short, std::string, bool>> got;
        for (const ChordBlockChange& x : chord_block_changes(c.blocks, c.has_block, c.in_force, c.from, c.styled))
            got.emplace_back(x.measure, x.name, x.add);
        EXPECT_EQ(got, c.changes) << c.what;
    }
}

// A block from the change on in a column whose chord in force began in an earlier column, and
// that only repeats the chord the blocks before it leave playing, is taken away: the block
// written at measure 3 for a chord on beat 3 of measure 2, once that chord moved to beat 1, or
// once it was erased. A column with a chord of its own keeps its block, even one repeating the
// chord before it, and so do columns before the change and a block naming another chord.
TEST(ChordBlockChanges, ABlockOnlyRepeatingAChordBegunEarlierIsTakenAway)
{
    struct Case {
        const char* what;
        std::vector<std::string> blocks, in_force;
        std::vector<bool> has_block, own;
        short from;
        std::vector<std::tuple<short, std::string, bool, bool>> changes;  // measure, name, added, removed
    } cases[] = {
        {"the chord moved from beat 3 to beat 1 of measure 2",
         {"", "C", "", "F"},
         {"", "C", "F", "F"},
         {false, true, false, true},
         {true, true, true, false},
         2,
         {{2, "F", true, false}, {3, "", false, true}}},
        {"the chord of beat 3 erased",
         {"", "C", "", "F"},
         {"", "C", "C", "C"},
         {false, true, false, true},
         {true, true, false, false},
         2,
         {{3, "", false, true}}},
        {"the same chord again in a measure of its own",
         {"", "C", "C"},
         {"", "C", "C"},
         {false, true, true},
         {true, true, true},
         1,
         {}},
        {"before the change",
         {"", "C", "C", "G"},
         {"", "", "", "G"},
         {false, true, true, true},
         {true, true, false, true},
         3,
         {}},
        {"a block rewritten, the next one then only repeating it",
         {"", "C", "G"},
         {"", "F", "F"},
         {false, true, true},
         {true, true, false},
         1,
         {{1, "F", false, false}, {2, "", false, true}}},
        {"the blocks before leave another chord playing",
         {"", "G", "C"},
         {"", "", "C"},
         {false, true, true},
         {true, true, false},
         2,
         {}},
        {"nothing known of where the chords begin", {"", "C", "C"}, {"", "C", "C"}, {false, true, true}, {}, 1, {}},
    };
    for (const Case& c : cases) {
        const std::vector<bool> styled(c.blocks.size(), true);
        std::vector<std::tuple<short, std::string, bool, bool>> got;
        for (const ChordBlockChange& x : chord_block_changes(c.blocks, c.has_block, c.in_force, c.from, styled, c.own))
            got.emplace_back(x.measure, x.name, x.add, x.remove);
        EXPECT_EQ(got, c.changes) << c.what;
    }
}

// A style is in force from the first style block with a line on; an emptied block changes nothing.
TEST(StyledMeasures, FromTheFirstStyleBlockWithALineOn)
{
    std::vector<MeasureNotes> measures(5);
    measures[2].style_block = true;  // emptied
    measures[3].style_block = true;
    measures[3].style_text = "Pop@Couplet";
    measures[4].style_block = true;  // emptied: the style goes on
    EXPECT_EQ(styled_measures(measures), (std::vector<bool>{false, false, false, true, true}));
    EXPECT_TRUE(styled_measures({}).empty());
}

TEST(StyleMetre, TheCompositionTakesTheVariationsNumeratorAndDenominator)
{
    struct Case {
        const char* what;
        std::vector<short> upper, lower;  // entries 1 to 5 before
        short numer, denom;
        bool changed;
        std::vector<short> upper_after, lower_after;
    };
    const Case cases[] = {
        {"a slow rock in 12/8 on 4/4",
         {4, 0, 0, 0, 0},
         {4, 0, 0, 0, 0},
         12,
         8,
         true,
         {12, 0, 0, 0, 0},
         {8, 0, 0, 0, 0}},
        {"a waltz on 4/4", {4, 0, 0, 0, 0}, {4, 0, 0, 0, 0}, 3, 4, true, {3, 0, 0, 0, 0}, {4, 0, 0, 0, 0}},
        {"4/4 on 12/8", {12, 0, 0, 0, 0}, {8, 0, 0, 0, 0}, 4, 4, true, {4, 0, 0, 0, 0}, {4, 0, 0, 0, 0}},
        {"the same metre", {4, 0, 0, 0, 0}, {4, 0, 0, 0, 0}, 4, 4, false, {4, 0, 0, 0, 0}, {4, 0, 0, 0, 0}},
        {"an additive metre becomes one term",
         {3, 2, 2, 0, 0},
         {8, 8, 8, 0, 0},
         4,
         4,
         true,
         {4, 0, 0, 0, 0},
         {4, 0, 0, 0, 0}},
        {"a denominator of 3 keeps the one there",
         {4, 0, 0, 0, 0},
         {4, 0, 0, 0, 0},
         12,
         3,
         true,
         {12, 0, 0, 0, 0},
         {4, 0, 0, 0, 0}},
        {"no numerator", {4, 0, 0, 0, 0}, {4, 0, 0, 0, 0}, 0, 8, false, {4, 0, 0, 0, 0}, {4, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimeSignatureTerms ts;
        for (short k = 1; k <= 5; k++) {
            ts.upper[k] = c.upper[(size_t)k - 1];
            ts.lower[k] = c.lower[(size_t)k - 1];
        }
        EXPECT_EQ(take_style_metre(&ts, c.numer, c.denom), c.changed);
        EXPECT_EQ(std::vector<short>(ts.upper + 1, ts.upper + 6), c.upper_after);
        EXPECT_EQ(std::vector<short>(ts.lower + 1, ts.lower + 6), c.lower_after);
    }
}

TEST(StyleMetre, ADropThatChangesTheMetreHasTheWholeScoreArrangedAgain)
{
    struct Case {
        const char* what;
        short measure, changed;
        bool metre_changed;
        short first, changed_after;
    };
    constexpr short kWhole = 10000;
    const Case cases[] = {
        {"a style of the score's metre on measure 9", 9, 12, false, 9, 12},
        {"a waltz on measure 9 of a 4/4 score", 9, 12, true, 1, kWhole},
        {"a slow rock on measure 1 of a 4/4 score", 1, 4, true, 1, kWhole},
        {"the same metre on measure 1", 1, 4, false, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DropArrangement span = arrangement_after_drop(c.measure, c.changed, c.metre_changed, kWhole);
        EXPECT_EQ(span.first, c.first);
        EXPECT_EQ(span.changed, c.changed_after);
    }
}

TEST(StyleChords, AVariationWritesItsChordsOnlyWhereItChangesTheStyle)
{
    const struct {
        const char* what;
        bool suggests;
        const char* before;
        const char* after;
        bool writes;
    } cases[] = {
        {"a style where none plays", true, "", "Bossa@Bossa A", true},
        {"another variation than the one in force", true, "Bossa@Bossa B", "Bossa@Bossa A", true},
        {"the variation in force again", true, "Bossa@Bossa A", "Bossa@Bossa A", false},
        {"one more variation layered over it", true, "Bossa@Bossa A", "Bossa@Bossa A\rBossa@Final", true},
        {"a variation that suggests none", false, "", "Styles Vari\xe9t\xe9s@Couplet A", false},
    };
    for (const auto& c : cases) EXPECT_EQ(style_brings_its_chords(c.suggests, c.before, c.after), c.writes) << c.what;
}

TEST(BandMix, StylesInForceRunFromEachBlockWithALine)
{
    std::vector<MeasureNotes> measures(7);
    measures[2].style_block = true;
    measures[2].style_text = "Pop@Couplet";
    measures[4].style_block = true;  // an empty block changes nothing
    measures[5].style_block = true;
    measures[5].style_text = "Pop@Refrain\rPop@Final";
    const std::vector<std::string> expected = {
        "", "", "Pop@Couplet", "Pop@Couplet", "Pop@Couplet", "Pop@Refrain\rPop@Final", "Pop@Refrain\rPop@Final"};
    EXPECT_EQ(styles_in_force(measures), expected);
}

TEST(BandMix, ARearrangementGivesBackTheLevelsTheMixerSetWhereOnlyTheChordsChanged)
{
    // Track 2 mixed down in measure 3 and in measure 4; track 3 left at the style's level; track
    // 4 mixed in measure 3; track 5's measure 4 no longer has a pan (the new arrangement does not
    // play there); track 9 mixed in measure 3.
    const std::vector<MixSetting> before = {
        {2, 3, 7, 20}, {2, 4, 7, 30}, {3, 3, 7, 90}, {4, 3, 7, 30}, {5, 4, 10, 5}, {9, 3, 7, 44},
    };
    const std::vector<MixSetting> after = {
        {2, 3, 7, 100}, {2, 4, 7, 100}, {3, 3, 7, 90}, {4, 3, 7, 100}, {5, 3, 10, 64}, {9, 3, 7, 100},
    };
    struct Case {
        const char* what;
        std::vector<bool> same_styles;  // by measure, entry 0 unused
        std::vector<bool> same_instrument;  // by track, entry 0 unused
        std::vector<MixSetting> restored;
    };
    const std::vector<bool> styles_stay(5, true), tracks_stay(10, true);
    std::vector<bool> new_style_at_4 = styles_stay, fourth_changed = tracks_stay;
    new_style_at_4[4] = false;
    fourth_changed[4] = false;
    const Case cases[] = {
        {"chords only", styles_stay, tracks_stay, {{2, 3, 7, 20}, {2, 4, 7, 30}, {4, 3, 7, 30}, {9, 3, 7, 44}}},
        {"a new style from measure 4", new_style_at_4, tracks_stay, {{2, 3, 7, 20}, {4, 3, 7, 30}, {9, 3, 7, 44}}},
        {"track 4 plays another instrument",
         styles_stay,
         fourth_changed,
         {{2, 3, 7, 20}, {2, 4, 7, 30}, {9, 3, 7, 44}}},
        {"measures past the table",
         std::vector<bool>(4, true),
         tracks_stay,
         {{2, 3, 7, 20}, {4, 3, 7, 30}, {9, 3, 7, 44}}},
        {"tracks past the table",
         styles_stay,
         std::vector<bool>(6, true),
         {{2, 3, 7, 20}, {2, 4, 7, 30}, {4, 3, 7, 30}}},
        {"nothing known", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<MixSetting> got = mix_to_restore(before, after, c.same_styles, c.same_instrument);
        ASSERT_EQ(got.size(), c.restored.size());
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].track, c.restored[i].track);
            EXPECT_EQ(got[i].measure, c.restored[i].measure);
            EXPECT_EQ(got[i].controller, c.restored[i].controller);
            EXPECT_EQ(got[i].value, c.restored[i].value);
        }
    }
}

// After "Transposer...", the band is arranged again where a chord block moved, and, when it is
// arranged from styles, where the block took its staves along with the music: it plays the
// chords shown, not its own notes moved by the interval. The band's staves alone move as asked.
TEST(BandAfterTransposition, TheBandTakenAlongWithTheMusicPlaysTheChordsShown)
{
    struct Case {
        const char* what;
        short chord_blocks;
        bool from_styles;
        std::vector<bool> played_from_notation;  // each staff of the block
        bool arranged;
    } cases[] = {
        {"a column of a styled score, no chord block in it", 0, true, {true, true, false, false, false}, true},
        {"staves shown around a band's staff", 0, true, {true, false, true}, true},
        {"a chord block moved with the melody", 2, true, {true}, true},
        {"a chord block moved, no styles", 1, false, {true}, true},
        {"the melody alone, no chord block", 0, true, {true}, false},
        {"the melody and the left hand, no chord block", 0, true, {true, true}, false},
        {"the band's staves alone", 0, true, {false, false}, false},
        {"a column of a MIDI file's tracks", 0, false, {true, false, false}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(band_arranged_after_transposition(c.chord_blocks, c.from_styles, c.played_from_notation), c.arranged)
            << c.what;
}
