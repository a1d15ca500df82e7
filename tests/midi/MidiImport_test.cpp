#include "midi/MidiImport.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>
#include <string>

#include "SmfBuilder.h"
#include "midi/MidiExport.h"
#include "score/Document.h"
#include "score/DocumentReader.h"
#include "score/DocumentWriter.h"
#include "platform/TempFolder.h"
#include "score/MidiAutoConfig.h"
#include "score/ScoreBuilder.h"
#include "score/Synthe.h"

namespace {

// A template score (one staff of one measure with a treble clef) and a file to import into it.
class MidiImport : public ::testing::Test {
protected:
    short import(const Bytes& b, const std::string& name = "song.mid")
    {
        write_bytes(folder / name, b);
        return importer_midi(score.d, (folder / name).c_str());
    }
    Document* d() { return score.d; }
    short staves() { return d()->sys[1]->tot_por; }
    short columns(short staff = 1) { return d()->por[d()->sys[1]->por[staff]]->tot_mes; }
    CMeasure* m(short column, short staff) { return mesure_maitre(d(), column, staff); }
    Piste* track(short s) { return d()->piste[s]; }
    template <class T> int count(short column, short staff)
    {
        int n = 0;
        for (short i = 1; i <= m(column, staff)->total(); i++)
            n += object_as<T>(m(column, staff)->get_item(i)) != nullptr;
        return n;
    }
    short clef_of(short staff)
    {
        CMeasure* first = m(1, staff);
        short id = 1;
        for (short i = 1; i <= first->total(); i++)
            if (CClef* c = first->get_clef_item(i)) id = c->id;
        return id;
    }

    void SetUp() override { score.clef(1, 1, 1); }

    TempFolder folder;
    ScoreBuilder score{1, 1};
};

// Quarter notes at pitch p on channel ch, `n` of them in a row.
// The lyric events in each staff's track, staff by staff.
std::vector<int> lyrics_by_staff(const Document* d)
{
    std::vector<int> lyrics;
    for (short s = 1; s <= d->tot_piste; s++) {
        int n = 0;
        for (short i = 1; i <= d->piste[s]->tot; i++) {
            const MidiEvent& e = d->piste[s]->event[i];
            n += e.buf[0] == 2 && e.buf[3] == 0;
        }
        lyrics.push_back(n);
    }
    return lyrics;
}

SmfTrack& quarters(SmfTrack& t, int ch, int p, int n)
{
    for (int i = 0; i < n; i++) t.note(0, ch, p, 480);
    return t;
}

struct Fixture {
    const char* what;
    Bytes file;
    short staves, columns;
    int32_t length;  // of every measure
    short tempo;  // 0: the file gives none, the format's 120
    std::vector<short> canal;  // by staff
    std::vector<short> clef;  // by staff
};

std::vector<Fixture> fixtures()
{
    std::vector<Fixture> f;
    {  // Format 0, three channels: high notes, low notes, percussion.
        SmfTrack t;
        t.tempo(0, 500000);
        for (int i = 0; i < 8; i++)
            t.on(0, 0, 72).on(0, 1, 40).on(0, 9, 36).off(480, 0, 72).off(0, 1, 40).off(0, 9, 36);
        f.push_back({"format 0, channels", smf(0, 480, {t.end()}), 3, 2, 1920, 120, {1, 2, 10}, {1, 2, 2}});
    }
    {  // Format 1: tempo track, then two tracks.
        SmfTrack tempo, a, b;
        tempo.tempo(0, 400000).time_sig(0, 4, 2).tempo(1920, 500000).end();
        quarters(a, 0, 67, 12).end();
        quarters(b, 1, 43, 4).end();
        f.push_back({"format 1, tempo track", smf(1, 480, {tempo, a, b}), 2, 3, 1920, 150, {1, 2}, {1, 2}});
    }
    for (auto [nn, dd, length] : {std::tuple{3, 2, 1440}, {6, 3, 1440}, {2, 1, 1920}}) {
        SmfTrack t;
        t.time_sig(0, nn, dd);
        quarters(t, 0, 64, length / 480 * 3).end();  // three measures
        f.push_back({"signature", smf(0, 480, {t}), 1, 3, length, 0, {1}, {1}});
    }
    {  // RMID, and a division of 96; channel 1 keeps staff 1, empty.
        SmfTrack t;
        for (int i = 0; i < 4; i++) t.note(0, 4, 50, 96);
        f.push_back({"rmid", rmid(smf(0, 96, {t.end()}), 3), 2, 1, 1920, 0, {1, 5}, {1, 2}});
    }
    return f;
}

TEST_F(MidiImport, FixturesGiveTheirStavesMeasuresAndInstruments)
{
    for (const Fixture& fx : fixtures()) {
        SCOPED_TRACE(fx.what);
        ScoreBuilder fresh(1, 1);
        fresh.clef(1, 1, 1);
        write_bytes(folder / "f.mid", fx.file);
        ASSERT_EQ(importer_midi(fresh.d, (folder / "f.mid").c_str()), 1) << midi_import_error();
        Document* own = score.d;
        score.d = fresh.d;  // the helpers look at this one
        EXPECT_EQ(staves(), fx.staves);
        EXPECT_EQ(d()->tot_piste, fx.staves);
        EXPECT_EQ(d()->tempo, fx.tempo ? fx.tempo : 120);
        for (short s = 1; s <= staves(); s++) {
            EXPECT_EQ(columns(s), fx.columns) << "staff " << s;
            for (short c = 1; c <= columns(s); c++) EXPECT_EQ(m(c, s)->length, fx.length);
            EXPECT_EQ(d()->ins[s].canal, fx.canal[s - 1]) << "staff " << s;
            EXPECT_EQ(clef_of(s), fx.clef[s - 1]) << "staff " << s;
        }
        score.d = own;
    }
}

// A file without a time signature is read in 4/4, and each staff shows it; a file's own
// signature at its start is the only one shown.
TEST_F(MidiImport, EachStaffShowsTheMetreItsMeasuresFollow)
{
    struct Case {
        const char* what;
        bool signature;
        short upper, lower;
        int32_t length;
    } cases[] = {{"no signature", false, 4, 4, 1920}, {"3/4 at the start", true, 3, 4, 1440}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScoreBuilder fresh(1, 1);
        fresh.clef(1, 1, 1);
        SmfTrack t;
        if (c.signature) t.time_sig(0, 3, 2);
        for (int i = 0; i < 6; i++) t.on(0, 0, 72).on(0, 1, 40).off(480, 0, 72).off(0, 1, 40);
        write_bytes(folder / "m.mid", smf(0, 480, {t.end()}));
        ASSERT_EQ(importer_midi(fresh.d, (folder / "m.mid").c_str()), 1) << midi_import_error();
        Document* own = score.d;
        score.d = fresh.d;
        ASSERT_EQ(staves(), 2);
        for (short s = 1; s <= 2; s++) {
            EXPECT_EQ(count<CTimeSig>(1, s), 1) << "staff " << s;
            for (short i = 1; i <= m(1, s)->total(); i++)
                if (CTimeSig* sig = m(1, s)->get_timesig_item(i)) {
                    EXPECT_EQ(sig->upper[1], c.upper);
                    EXPECT_EQ(sig->lower[1], c.lower);
                }
            EXPECT_EQ(count<CTimeSig>(2, s), 0) << "staff " << s;
            EXPECT_EQ(m(1, s)->length, c.length);
        }
        score.d = own;
    }
}

TEST_F(MidiImport, FormatOneSpreadsTracksAndKeepsLaterTempos)
{
    SmfTrack tempo, a, b;
    tempo.tempo(0, 500000).time_sig(0, 3, 2).key_sig(0, 2, 0).tempo(1440, 250000).end();
    a.text(0, 0x03, "Violon solo pour le concert").program(0, 0, 40).cc(0, 0, 7, 90).cc(0, 0, 10, 30);
    quarters(a, 0, 76, 6).program(0, 0, 41).end();
    b.text(0, 0x03, "").note(0, 1, 48, 480).end(5000);
    ASSERT_EQ(import(smf(1, 480, {tempo, a, b})), 1);
    ASSERT_EQ(staves(), 2);
    EXPECT_EQ(columns(), 2);  // the late end of track adds nothing
    EXPECT_EQ(m(1, 1)->length, 1440);
    EXPECT_EQ(count<CTimeSig>(1, 1), 1);
    EXPECT_EQ(count<CKeySig>(1, 1), 1);
    CKeySig* key = nullptr;
    for (short i = 1; i <= m(1, 1)->total(); i++) key = key ? key : m(1, 1)->get_keysig_item(i);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->value, 2);
    EXPECT_EQ(key->mode, kMajorKeyMode) << "a major key (mode byte 0)";
    EXPECT_EQ(key->total(), 2);
    EXPECT_EQ(key->alt.get(1), 4);
    EXPECT_EQ(key->y.get(1), tab_clef_diese[1][1]);
    // Names are cut to their fields.
    EXPECT_STREQ(d()->ins[1].nom, "Violon solo pour le concert");
    EXPECT_STREQ(d()->ins[1].abrege, "Violon s");
    EXPECT_STREQ(d()->ins[2].nom, "");
    // Opening settings went into the instrument; the later program change stayed.
    EXPECT_EQ(d()->ins[1].patch,
              40 + (get_synthe(d()->ins[1].synthe) ? get_synthe(d()->ins[1].synthe)->num_offset : 0));
    EXPECT_EQ(d()->ins[1].effet[7], 90);
    EXPECT_EQ(d()->ins[1].effet[10], 30);
    // Track 1: the tempo change at 1440, 12 note events, the late program change.
    Piste* t = track(1);
    ASSERT_EQ(t->tot, 14);
    int tempos = 0, programs = 0;
    for (short i = 1; i <= t->tot; i++) {
        const MidiEvent& e = t->event[i];
        if (e.buf[0] == 1 && e.buf[3] == 0) {
            tempos++;
            EXPECT_EQ(e.time, 1440);
            EXPECT_EQ(e.buf[1] * 256 + e.buf[2], 240);
        }
        programs += (e.buf[0] & 0xF0) == 0xC0;
    }
    EXPECT_EQ(tempos, 1);
    EXPECT_EQ(programs, 1);
    EXPECT_EQ(d()->tempo, 120);
}

TEST_F(MidiImport, LyricsGoToTheTableAndTheStaffThatLastPlayed)
{
    SmfTrack t;
    t.text(0, 0x05, "a").on(0, 0, 60).text(0, 0x05, "tr\xE8s-longue-syllabe").off(480, 0, 60).end();
    ASSERT_EQ(import(smf(0, 480, {t})), 1);
    EXPECT_EQ(d()->tot_lyric, 2);
    EXPECT_STREQ(d()->tab_lyric + 12, "a");
    EXPECT_STREQ(d()->tab_lyric + 24, "tr\xE8s-longue");  // 11 characters
    // The first lyric, sung before anything played, goes to the track's own staff.
    std::vector<int> lyrics;
    for (short i = 1; i <= track(1)->tot; i++) {
        const MidiEvent& e = track(1)->event[i];
        if (e.buf[0] == 2 && e.buf[3] == 0) lyrics.push_back(e.buf[1] + 256 * e.buf[2]);
    }
    EXPECT_EQ(lyrics, (std::vector<int>{1, 2}));
}

// Words kept in a track of their own (a karaoke file's "Words" track, lyrics apart from the tune)
// are sung by the staff whose notes they fall on, not by a staff without a note, where no note
// would ever carry them; the drums are never that staff. Lyrics in a track with notes of its
// own stay there.
TEST_F(MidiImport, WordsOfATrackWithoutNotesGoToTheTuneTheyFallOn)
{
    struct Case {
        const char* what;
        const char* name;
        std::vector<SmfTrack> tracks;
        std::vector<int> lyrics;  // lyric events in each staff's track
    };
    auto words = [](int type, bool karaoke) {
        SmfTrack w;
        w.text(0, 0x03, "Words");
        if (karaoke) w.text(0, 0x01, "@TAu clair de la lune");
        w.text(0, type, karaoke ? "\\Au " : "Au ").text(480, type, "clair ").text(480, type, "de ");
        return w.text(480, type, "la ").end();
    };
    auto tune = [](int ch, int pitch) {
        SmfTrack t;
        return quarters(t, ch, pitch, 4).end();
    };
    SmfTrack head, bass, drums, sung;
    head.tempo(0, 500000).text(0, 0x01, "@KMIDI KARAOKE FILE").end();
    bass.note(0, 1, 40, 960).note(0, 1, 43, 960).end();  // on the first and third words only
    quarters(drums, 9, 36, 4).end();
    sung.text(0, 0x05, "Au").note(0, 0, 60, 480).text(0, 0x05, "clair").note(0, 0, 60, 480).end();
    const std::vector<Case> cases = {
        {"a karaoke file's words track", "song.kar", {head, words(0x01, true), tune(0, 60)}, {0, 4}},
        {"lyrics apart, over a bass and a tune", "song.mid", {head, words(0x05, false), bass, tune(0, 67)}, {0, 0, 4}},
        {"lyrics apart, over the drums and a tune",
         "song.mid",
         {head, words(0x05, false), drums, tune(0, 67)},
         {0, 0, 4}},
        {"lyrics with their own notes", "song.mid", {head, sung, bass}, {2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScoreBuilder fresh(1, 1);
        fresh.clef(1, 1, 1);
        write_bytes(folder / c.name, smf(1, 480, c.tracks));
        ASSERT_EQ(importer_midi(fresh.d, (folder / c.name).c_str()), 1) << midi_import_error();
        EXPECT_EQ(lyrics_by_staff(fresh.d), c.lyrics);
    }
}

// A track that plays on several channels holds the tune's words among the other channels' notes:
// each word is sung by the tune it falls on, not by the bass or the drums that a channel struck
// just before it (the words were shared out between the staves, and lay under the bass).
TEST_F(MidiImport, WordsOfATrackOfSeveralChannelsGoToTheTuneTheyFallOn)
{
    struct Case {
        const char* what;
        int format;
        int tune, other, other_every;  // channels; the other strikes every so many beats
        std::string order;  // at each beat: o the other's note, w the word, t the tune's note
        std::vector<int> lyrics;  // lyric events in each staff's track
    };
    auto song = [](const Case& c) {
        static const char* const words[] = {"Au", "clair", "de", "la"};
        SmfTrack t;
        for (int i = 0; i < 4; i++) {
            const bool other = c.other >= 0 && i % c.other_every == 0;
            if (i > 0) t.off(480, c.tune, 60 + i - 1);
            if (i > 0 && other) t.off(0, c.other, 40);
            for (char x : c.order) {
                if (x == 'w') t.text(0, 0x05, words[i]);
                if (x == 't') t.on(0, c.tune, 60 + i);
                if (x == 'o' && other) t.on(0, c.other, 40);
            }
        }
        t.off(480, c.tune, 63);
        if (c.other >= 0) t.off(0, c.other, 40);
        return t.end();
    };
    // Format 0: channel 1 plays on staff 1, another channel on staff 2. Format 1 (a tempo track
    // first): the channel heard first in the track on staff 1.
    const std::vector<Case> cases = {
        {"a bass struck just before each word", 0, 0, 1, 1, "owt", {4, 0}},
        {"the drums struck just before each word", 0, 0, 9, 1, "owt", {4, 0}},
        {"a bass on the first channel, on every other word", 0, 2, 0, 2, "owt", {0, 4}},
        {"each word just after the tune's note", 0, 0, 1, 1, "two", {4, 0}},
        {"a tune alone", 0, 0, -1, 1, "wt", {4}},
        {"format 1: the drums of the tune's track struck before each word", 1, 0, 9, 1, "owt", {0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScoreBuilder fresh(1, 1);
        fresh.clef(1, 1, 1);
        SmfTrack head;
        head.tempo(0, 500000).end();
        write_bytes(folder / "song.mid", c.format == 0 ? smf(0, 480, {song(c)}) : smf(1, 480, {head, song(c)}));
        ASSERT_EQ(importer_midi(fresh.d, (folder / "song.mid").c_str()), 1) << midi_import_error();
        EXPECT_EQ(lyrics_by_staff(fresh.d), c.lyrics);
    }
}

// A file's names and lyrics are written in UTF-8 by some programs and in Latin-1 by others: each
// is read as written (UTF-8 once showed "tr\xC3\xA8s" for "tr\xE8s").
TEST_F(MidiImport, NamesAndLyricsInUtf8OrLatin1ReadAsWritten)
{
    const struct {
        const char* what;
        const char* written;
        const char* read;  // in the program's code page
    } cases[] = {
        {"UTF-8", "Guitare tr\xC3\xA8s l\xC3\xA9g\xC3\xA8re", "Guitare tr\xE8s l\xE9g\xE8re"},
        {"Latin-1", "M\xE9lodie", "M\xE9lodie"},
        {"ASCII", "Basse", "Basse"},
        {"UTF-8 beyond the code page", "Fl\xC3\xBBte \xE2\x99\xAB", "Fl\xFBte ?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmfTrack t;
        t.text(0, 0x03, c.written).text(0, 0x05, c.written).note(0, 0, 60, 480).end();
        ASSERT_EQ(import(smf(0, 480, {t})), 1);
        EXPECT_EQ(std::string(d()->ins[1].nom), std::string(c.read).substr(0, 30));
        EXPECT_EQ(std::string(d()->tab_lyric + 12), std::string(c.read).substr(0, 11));
    }
}

// A karaoke file marks the start of a line of its words with "/" and of a paragraph with a
// backslash before a syllable, in its lyric events as in its text events: the syllable is sung without the
// mark, where the score showed and printed "/Il" under the note.
TEST_F(MidiImport, KaraokeLineMarksAreNotSung)
{
    const struct {
        const char* what;
        int type;
        const char* written;
    } cases[] = {
        {"a lyric event starting a line", 0x05, "/Il "},
        {"a lyric event starting a paragraph", 0x05, "\\Il "},
        {"a text event starting a line", 0x01, "/Il "},
        {"a lyric event without a mark", 0x05, "Il "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScoreBuilder fresh(1, 1);
        fresh.clef(1, 1, 1);
        SmfTrack t;
        t.text(0, c.type, c.written).note(0, 0, 60, 480).end();
        write_bytes(folder / "song.kar", smf(0, 480, {t}));
        ASSERT_EQ(importer_midi(fresh.d, (folder / "song.kar").c_str()), 1) << midi_import_error();
        ASSERT_GE(fresh.d->tot_lyric, 1);
        EXPECT_STREQ(fresh.d->tab_lyric + 12, "Il ");
    }
}

// Format 1: each channel a track plays on keeps a staff (and so an instrument) of its own;
// lyrics go to the staff their own track played on.
TEST_F(MidiImport, EveryChannelOfATrackKeepsItsInstrument)
{
    SmfTrack tempo, band, voice;
    tempo.tempo(0, 500000).end();
    band.text(0, 0x03, "Groupe").program(0, 1, 36).program(0, 9, 0).note(0, 1, 40, 480).note(0, 9, 36, 480).end();
    voice.text(0, 0x05, "la").note(0, 2, 72, 480).end();
    ASSERT_EQ(import(smf(1, 480, {tempo, band, voice})), 1);
    ASSERT_EQ(staves(), 3);
    EXPECT_EQ(d()->ins[1].canal, 2);
    EXPECT_EQ(d()->ins[2].canal, 10);  // the drums of the same track
    EXPECT_EQ(d()->ins[3].canal, 3);
    EXPECT_STREQ(d()->ins[2].nom, "Groupe");
    int lyrics_on_3 = 0;
    for (short i = 1; i <= track(3)->tot; i++) lyrics_on_3 += track(3)->event[i].buf[0] == 2;
    EXPECT_EQ(lyrics_on_3, 1);
}

// Format 1 with music in its first track, which shares staff 1 with the second: each track's
// name goes to the staff its own notes play on.
TEST_F(MidiImport, ATrackNamesTheStaffItsNotesPlayOn)
{
    const struct {
        const char* what;
        bool first_plays, same_channel, name_after_note;
        std::vector<std::string> names;
    } cases[] = {
        {"a tempo track first", false, false, false, {"Basse"}},
        {"a flute in the first track", true, false, false, {"Fl\xFBte", "Basse"}},
        {"its name after its first note", true, false, true, {"Fl\xFBte", "Basse"}},
        {"both on one channel: the later name", true, true, false, {"Basse"}},
    };
    for (const auto& c : cases) {
        SmfTrack first, second;
        first.tempo(0, 500000).text(0, 0x03, "Fl\xFBte");
        if (c.first_plays) first.note(0, 0, 72, 480);
        first.end();
        const int channel = c.same_channel ? 0 : 1;
        if (!c.name_after_note) second.text(0, 0x03, "Basse");
        second.note(0, channel, 40, 480);
        if (c.name_after_note) second.text(0, 0x03, "Basse");
        second.note(0, channel, 43, 480).end();
        ScoreBuilder fresh(1, 1);  // a template of its own for each file
        fresh.clef(1, 1, 1);
        write_bytes(folder / "names.mid", smf(1, 480, {first, second}));
        ASSERT_EQ(importer_midi(fresh.d, (folder / "names.mid").c_str()), 1) << c.what;
        std::vector<std::string> names;
        for (short s = 1; s <= fresh.d->sys[1]->tot_por; s++) names.push_back(fresh.d->ins[s].nom);
        EXPECT_EQ(names, c.names) << c.what;
    }
}

TEST_F(MidiImport, MeasureReachedOnlyAtItsStartIsNotKept)
{
    SmfTrack t;
    quarters(t, 0, 60, 8).end();  // the last note off falls on the start of measure 3
    ASSERT_EQ(import(smf(0, 480, {t})), 1);
    EXPECT_EQ(columns(), 2);
}

// A time signature given by a track read after the measures it falls on were made (by a tempo
// map, markers or a conductor track that runs on in the 4/4 a file starts in) holds in those
// measures too, up to the next signature: a waltz counts three beats in every measure.
TEST_F(MidiImport, ASignatureHoldsInTheMeasuresAnEarlierTrackMade)
{
    struct Case {
        const char* what;
        SmfTrack conductor, part;
        std::vector<int32_t> lengths;  // of the measures of every staff, in order
    };
    std::vector<Case> cases;
    {
        Case c{"a tempo map slowing down before the waltz's 3/4", {}, {}, std::vector<int32_t>(8, 1440)};
        c.conductor.tempo(0, 500000).tempo(5760, 600000).tempo(1440, 750000).end(1440);
        quarters(c.part.time_sig(0, 3, 2), 0, 67, 24).end();
        cases.push_back(c);
    }
    {
        Case c{"markers over a 6/8 that turns to 2/4", {}, {}, {1440, 1440, 1440, 1440, 960, 960}};
        c.conductor.text(0, 0x06, "A").text(3840, 0x06, "B").text(3840, 0x06, "Fin").end();
        c.part.time_sig(0, 6, 3);
        for (int i = 0; i < 24; i++) c.part.note(0, 0, 72, 240);
        quarters(c.part.time_sig(0, 2, 2), 0, 74, 4).end();
        cases.push_back(c);
    }
    {
        Case c{"a 4/4 restated before the conductor's own 3/4", {}, {}, {1920, 1920, 1440, 1440, 1440}};
        c.conductor.time_sig(0, 4, 2).time_sig(3840, 3, 2).end();
        quarters(c.part.time_sig(0, 4, 2), 0, 60, 17).end();
        cases.push_back(c);
    }
    {
        Case c{"a last tempo after the waltz's notes", {}, {}, std::vector<int32_t>(5, 1440)};
        c.conductor.tempo(0, 500000).tempo(6000, 750000).end();
        quarters(c.part.time_sig(0, 3, 2), 0, 67, 6).end();
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScoreBuilder fresh(1, 1);
        fresh.clef(1, 1, 1);
        write_bytes(folder / "w.mid", smf(1, 480, {c.conductor, c.part}));
        ASSERT_EQ(importer_midi(fresh.d, (folder / "w.mid").c_str()), 1) << midi_import_error();
        Document* own = score.d;
        score.d = fresh.d;
        for (short s = 1; s <= staves(); s++) {
            std::vector<int32_t> lengths, beats;
            for (short col = 1; col <= columns(s); col++) {
                lengths.push_back(m(col, s)->length);
                beats.push_back((int32_t)m(col, s)->tot_beat * m(col, s)->length_beat);
            }
            EXPECT_EQ(lengths, c.lengths) << "staff " << s;
            EXPECT_EQ(beats, c.lengths) << "staff " << s << ": its beats fill each measure";
        }
        score.d = own;
    }
}

TEST_F(MidiImport, FullTrackOverflowsToOneNewStaff)
{
    SmfTrack t;
    for (int i = 0; i < 4100; i++) t.note(0, 0, 60 + i % 12, 30);  // 8,200 events
    ASSERT_EQ(import(smf(0, 480, {t.end()})), 1);
    ASSERT_EQ(staves(), 2);
    EXPECT_EQ(track(1)->tot + track(2)->tot, 8200);  // every message once
    EXPECT_EQ(d()->ins[2].canal, 1);
}

// The staves continuing a full one stand one under another, each at its own offset, and play
// with the sound of the staff they continue.
TEST_F(MidiImport, ContinuingStavesStandUnderTheOneTheyContinue)
{
    SmfTrack t;
    t.program(0, 0, 40).cc(0, 0, 91, 33);
    for (int i = 0; i < 9000; i++) t.note(0, 0, 60 + i % 12, 30);  // three staves of events
    ASSERT_EQ(import(smf(0, 480, {t.end()})), 1);
    ASSERT_EQ(staves(), 3);
    for (short s = 2; s <= 3; s++) {
        SCOPED_TRACE("staff " + std::to_string(s));
        EXPECT_EQ(d()->ins[s].dy, d()->ins[s - 1].dy + 75);
        EXPECT_EQ(d()->ins[s].patch, d()->ins[1].patch);
        EXPECT_EQ(d()->ins[s].canal, 1);
        EXPECT_EQ(d()->ins[s].effet[91], 33);
    }
}

// What a continuing staff takes of the staff it continues and what it keeps of its own.
TEST(ContinuingInstrument, TakesTheSoundAndKeepsItsPlace)
{
    Ins continued{}, own{};
    Msg_use message{};
    continued.patch = 41, continued.canal = 3, continued.effet[7] = 90, continued.staff_size = 80;
    continued.dx = 30, continued.dy = 30, continued.relier = 1;
    continued.accol_type = 1, continued.accol_tot = 2, continued.accol_dx = 4;
    own.patch = -1, own.canal = 1, own.effet[7] = 255, own.staff_size = 100;
    own.dx = 30, own.dy = 255, own.relier = 0;
    own.buf_msg = &message, own.tot_msg = own.use_msg = 1;
    const Ins out = continuing_instrument(continued, own);
    const struct {
        const char* field;
        int got, wanted;
    } cases[] = {
        {"patch", out.patch, 41},
        {"canal", out.canal, 3},
        {"volume", out.effet[7], 90},
        {"staff_size", out.staff_size, 80},
        {"dy", out.dy, 255},
        {"dx", out.dx, 30},
        {"relier", out.relier, 0},
        {"accol_type", out.accol_type, 0},
        {"accol_tot", out.accol_tot, 0},
        {"accol_dx", out.accol_dx, 0},
        {"tot_msg", out.tot_msg, 1},
        {"use_msg", out.use_msg, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.wanted) << c.field;
    EXPECT_EQ(out.buf_msg, &message);
}

// A track that fills its staff goes on over staves of its own, each message on the first of
// them with room for it: a controller (one event) still fits on a staff that has no room left
// for a Note On and its Note Off, wherever the notes already went.
TEST_F(MidiImport, EachMessageGoesToTheFirstContinuingStaffWithRoom)
{
    constexpr int kFullButOne = (PISTE_MAX_EVENTS - 1) / 2;  // notes that leave one event free
    const struct {
        const char* what;
        int notes_before;  // sixteenths, then controllers, then more sixteenths
        int controllers;
        int notes_after;
        std::vector<short> events;  // by staff
    } cases[] = {
        {"controller in the last free event", kFullButOne, 1, 1, {PISTE_MAX_EVENTS, 2}},
        {"controller after the next staff took a note", kFullButOne + 1, 1, 0, {PISTE_MAX_EVENTS, 2}},
        {"two staves full of notes", 2 * kFullButOne + 1, 1, 0, {PISTE_MAX_EVENTS, PISTE_MAX_EVENTS - 1, 2}},
        {"controllers filling two staves", 2 * kFullButOne, 2, 1, {PISTE_MAX_EVENTS, PISTE_MAX_EVENTS, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScoreBuilder own{1, 1};
        own.clef(1, 1, 1);
        SmfTrack t;
        for (int i = 0; i < c.notes_before; i++) t.note(0, 0, 60 + i % 12, 120);
        for (int i = 0; i < c.controllers; i++) t.cc(0, 0, 7, 100);
        for (int i = 0; i < c.notes_after; i++) t.note(0, 0, 60 + i % 12, 120);
        write_bytes(folder / "long.mid", smf(0, 480, {t.end()}));
        ASSERT_EQ(importer_midi(own.d, (folder / "long.mid").c_str()), 1);
        ASSERT_EQ(own.d->sys[1]->tot_por, (short)c.events.size());
        for (short s = 1; s <= own.d->sys[1]->tot_por; s++)
            EXPECT_EQ(own.d->piste[s]->tot, c.events[(size_t)s - 1]) << "staff " << s;
    }
}

// A file's tempo in a track event: the whole number of beats a minute the player reads, and
// the hundredths that the export writes back, to a microsecond or so of the file's.
TEST(TempoEvents, KeepAFilesTempoToTheHundredthOfABeat)
{
    const struct {
        int32_t us;
        int whole, fine;
        int32_t back;
    } cases[] = {
        {500000, 120, 0, 500000},  // 120 exactly
        {470000, 128, 17, 469998},  // 127.66: 128 less 34 hundredths
        {461538, 130, 0, 461538},  // 130.000 to the hundredth
        {600300, 100, 46, 600300},  // 99.95: 100 less 5 hundredths
        {1, 32767, 0, 1831},  // faster than the bound
        {60000000, 1, 0, 60000000},  // one beat a minute
        {0, 32767, 0, 1831},  // no time at all: taken as the fastest
    };
    for (const auto& c : cases) {
        unsigned char e[4];
        tempo_event_bytes(c.us, e);
        EXPECT_EQ(e[0], 1) << c.us;
        EXPECT_EQ(e[1] * 256 + e[2], c.whole) << c.us;
        EXPECT_EQ(e[3], c.fine) << c.us;
        EXPECT_EQ(tempo_event_us(e), c.back) << c.us;
    }
}

TEST(MidiDocumentName, DropsOnlyARealMidiExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/home/a/Song.MID", "Song"},
        {"/x/song.midi", "song"},
        {"/x/Carillon.Rmi", "Carillon"},
        {"/x/mid.midway.txt", "mid.midway.txt"},
        {"/x.mid/tune", "tune"},
        {"C:\\Music\\a.mid", "a"},
        {"/x/.mid", ".mid"},
        {"/x/Ma pi\xC3\xA8"
         "ce \xC3\xA9t\xC3\xA9.mid",
         "Ma pi\xE8"
         "ce \xE9t\xE9"},  // the program's code page
    };
    for (auto [path, name] : cases) {
        char out[64];
        midi_document_name(path, out, sizeof out);
        EXPECT_STREQ(out, name) << path;
    }
}

// Damaged files: a message, a beep, and an import that ends.
TEST_F(MidiImport, DamagedFilesAreRefusedWithAReason)
{
    SmfTrack bad_delta;
    bad_delta.raw(0, {0x90, 60, 100}).b.insert(bad_delta.b.end(), {0x81, 0x81, 0x81, 0x81, 0x01, 0x80, 60, 0});
    SmfTrack no_status;
    no_status.raw(0, {0x3C, 0x40});
    Bytes past_end = smf(0, 480, {SmfTrack().note(0, 0, 60, 480).end()});
    past_end[21] = 0x7F;  // the track length
    const std::pair<const char*, Bytes> cases[] = {
        {"not midi", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"long delta", smf(0, 480, {bad_delta})},
        {"no running status", smf(0, 480, {no_status})},
        {"chunk past the end", past_end},
        {"format 2", smf(2, 480, {SmfTrack().end()})},
        {"division 0", smf(0, 0, {SmfTrack().end()})},
    };
    for (const auto& [what, bytes] : cases) {
        ScoreBuilder fresh(1, 1);
        write_bytes(folder / "bad.mid", bytes);
        EXPECT_EQ(importer_midi(fresh.d, (folder / "bad.mid").c_str()), 0) << what;
        EXPECT_NE(midi_import_error(), nullptr) << what;
        EXPECT_EQ(fresh.d->modif, 0);
    }
}

// Every prefix of every fixture, and random changes of their bytes, end cleanly; whatever is
// read stays within the document's limits.
TEST_F(MidiImport, TruncatedAndMutatedFilesEndCleanly)
{
    std::vector<Bytes> files;
    for (const Fixture& fx : fixtures()) files.push_back(fx.file);
    SmfTrack lyr;
    lyr.text(0, 0x05, "la").key_sig(0, -3, 1).tempo(0, 0).time_sig(0, 0, 2).note(0, 0, 60, 480).end();
    files.push_back(smf(0, 480, {lyr}));
    auto survive = [&](const Bytes& b) {
        ScoreBuilder fresh(1, 1);
        write_bytes(folder / "x.mid", b);
        short ok = importer_midi(fresh.d, (folder / "x.mid").c_str());
        if (ok) {
            ASSERT_GE(fresh.d->sys[1]->tot_por, 1);
            for (short s = 1; s <= fresh.d->tot_piste; s++) ASSERT_LE(fresh.d->piste[s]->tot, PISTE_MAX_EVENTS);
        } else {
            ASSERT_NE(midi_import_error(), nullptr);
        }
    };
    for (const Bytes& f : files)
        for (size_t n = 0; n < f.size(); n++) survive(Bytes(f.begin(), f.begin() + (long)n));
    std::mt19937 random(26);
    for (int i = 0; i < 3000; i++) {
        Bytes b = files[random() % files.size()];
        int changes = 1 + (int)(random() % 4);
        for (int k = 0; k < changes; k++) {
            size_t at = random() % b.size();
            switch (random() % 3) {
            case 0: b[at] = (uint8_t)random(); break;
            case 1: b[at] ^= (uint8_t)(1u << (random() % 8)); break;
            default: b.insert(b.begin() + (long)at, (uint8_t)random()); break;
            }
        }
        survive(b);
    }
}

}  // namespace

// The bank of a track from the bank select it sent before its first note: one it leaves out
// is 0, the bank a synthesizer starts in; a bank the synthesizer does not hold is 0.
TEST(MidiImportBank, ABankSelectLeftOutIsTheBankASynthesizerStartsIn)
{
    const struct {
        const char* synth;
        short lsb, msb, bank;
    } cases[] = {
        {"GM-1", -1, -1, 1}, {"GM-1", 0, 0, 1},       {"GM-1", 0, -1, 1},    {"GM-1", -1, 0, 1},
        {"GM-1", 0, 5, 0},   {"MODELE-1", -1, -1, 1}, {"MODELE-1", 1, 0, 2}, {"MODELE-1", 1, -1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.synth) + " lsb " + std::to_string(c.lsb) + " msb " + std::to_string(c.msb));
        Synthe* syn = get_synthe(c.synth);
        ASSERT_NE(syn, nullptr);
        EXPECT_EQ(bank_of_track(syn, c.lsb, c.msb), c.bank);
    }
}

// A track that gives a program and no bank select finds its instrument in the synthesizer, and
// so keeps its program when a play sets the instruments up for the ports.
TEST_F(MidiImport, AProgramWithoutBankSelectIsKeptForPlaying)
{
    SmfTrack t;
    t.program(0, 0, 24).note(0, 0, 60, 480).program(0, 1, 36).note(0, 1, 40, 480).end();
    ASSERT_EQ(import(smf(0, 480, {t})), 1);
    ASSERT_EQ(staves(), 2);
    midi_auto_config();
    EXPECT_EQ(d()->ins[1].patch, 25) << "nylon guitar";
    EXPECT_EQ(d()->ins[1].bank, 1);
    EXPECT_EQ(d()->ins[2].patch, 37) << "slap bass";
}

namespace {

// The bank selects and program changes mido reads from an export of `d` (format 1, one track a
// staff), one a line: "channel msb|lsb value" or "channel program".
std::vector<std::string> exported_sounds(Document* d, const std::string& dir, const std::string& name)
{
    midi_auto_config();  // as every play and every load does
    const char* why = nullptr;
    const std::string path = dir + "/" + name + ".mid";
    EXPECT_EQ(exporter_midi_document(d, path.c_str(), 3, &why), 1) << (why ? why : "");
    std::ofstream(dir + "/programs.py")
        << "import sys, mido\n"
           "for t in mido.MidiFile(sys.argv[1]).tracks:\n"
           "    for m in t:\n"
           "        if m.type == 'program_change': print(m.channel, m.program)\n"
           "        if m.type == 'control_change' and m.control in (0, 32):\n"
           "            print(m.channel, 'msb' if m.control == 0 else 'lsb', m.value)\n";
    const std::string out = path + ".txt";
    EXPECT_EQ(std::system(("/usr/bin/python3 '" + dir + "/programs.py' '" + path + "' > '" + out + "'").c_str()), 0);
    std::vector<std::string> lines;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

// A track that selects a bank the synthesizer does not list, then a program, keeps its program
// and bank through a play's set-up, an export, and a save and reopen: the entry of the program
// in bank 0/0 plays it, and the bank select goes out as the file gave it.
TEST_F(MidiImport, ABankTheSynthesizerDoesNotListKeepsItsProgram)
{
    const struct {
        const char* what;
        int msb, lsb;
    } cases[] = {{"GM2", 121, 0}, {"GS", 8, 0}, {"MSB 1 LSB 1", 1, 1}, {"XG", 127, 0}, {"LSB 1 alone", -1, 1}};
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string dir = std::string(test_output_dir()) + "/bank-" + info->name();
    ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmfTrack t;
        if (c.msb >= 0) t.raw(0, {0xB0, 0, c.msb});
        if (c.lsb >= 0) t.raw(0, {0xB0, 32, c.lsb});
        t.program(0, 0, 6).note(0, 0, 60, 480).end();
        ScoreBuilder fresh(1, 1);
        fresh.clef(1, 1, 1);
        write_bytes(folder / "bank.mid", smf(0, 480, {t}));
        ASSERT_EQ(importer_midi(fresh.d, (folder / "bank.mid").c_str()), 1) << midi_import_error();
        const std::vector<std::string> harpsichord{"0 msb " + std::to_string(std::max(c.msb, 0)),
                                                   "0 lsb " + std::to_string(std::max(c.lsb, 0)), "0 6"};
        EXPECT_EQ(exported_sounds(fresh.d, dir, "played"), harpsichord);
        EXPECT_EQ(fresh.d->ins[1].patch, 7);
        const short bank = fresh.d->ins[1].bank;
        fresh.d->path->set((dir + "/bank.bcc").c_str());
        ASSERT_EQ(save_document(fresh.d), 1);
        Document* again = creer_document((dir + "/bank.bcc").c_str(), "bank");
        ASSERT_EQ(ouvrir_document_texte(again), 1);
        EXPECT_EQ(exported_sounds(again, dir, "reopened"), harpsichord);
        EXPECT_EQ(again->ins[1].patch, 7);
        EXPECT_EQ(again->ins[1].bank, bank);
        if (doc == again) doc = nullptr;
        destroy_document(again);
    }
}
