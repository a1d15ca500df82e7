#include "midi/MidiExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <set>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "MidoReader.h"
#include "SmfBuilder.h"
#include "TrackNotes.h"
#include "framework/CApplication.h"
#include "layout/MidiConversion.h"
#include "midi/MidiImport.h"
#include "platform/TempFolder.h"
#include "score/CKeySig.h"
#include "score/CMeasure.h"
#include "score/CNote.h"
#include "score/CTimeSig.h"
#include "score/ScoreBuilder.h"

namespace {

using Note = TrackNote;

// Two staves: a melody in 3/4 with a key, a tempo change and lyrics, and a bass line whose
// notes overlap the bar lines.
Bytes two_staff_song()
{
    SmfTrack tempo, melody, bass;
    tempo.tempo(0, 500000).time_sig(0, 3, 2).key_sig(0, -1, 0).tempo(1440 * 2, 600000).end();
    melody.text(0, 0x03, "Chant").program(0, 0, 73).cc(0, 0, 7, 100);
    int pitches[] = {65, 67, 69, 70, 72, 74, 72, 70, 69, 67, 65, 64};
    for (int i = 0; i < 12; i++) {
        if (i % 3 == 0) melody.text(0, 0x05, i % 2 ? "la" : "lu");
        melody.note(0, 0, pitches[i], 480);
    }
    bass.text(0, 0x03, "Basse").program(0, 1, 32);
    bass.note(240, 1, 41, 960).note(0, 1, 36, 1440).note(0, 1, 43, 960).end();
    return smf(1, 480, {tempo, melody.end(), bass});
}

class MidiExport : public ::testing::Test {
protected:
    // Imports the bytes into a new score owned by the test.
    Document* imported(const Bytes& b, const std::string& name)
    {
        write_bytes(folder / name, b);
        return import_file(folder / name);
    }
    Document* import_file(const std::string& path)
    {
        scores.emplace_back(new ScoreBuilder(1, 1));
        ScoreBuilder& s = *scores.back();
        s.clef(1, 1, 1);
        EXPECT_EQ(importer_midi(s.d, path.c_str()), 1) << midi_import_error();
        // No soloists, as opening the file as a composition leaves the staves it does not
        // transcribe: every staff plays its track.
        for (short n = 1; n <= s.d->tot_ins; n++) s.d->ins[n].in_roll &= ~3;
        doc = s.d;
        return s.d;
    }
    Bytes read(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), {});
    }
    TempFolder folder;
    std::vector<std::unique_ptr<ScoreBuilder>> scores;
};

TEST_F(MidiExport, RoundTripKeepsNotesTempoSignaturesAndLyrics)
{
    Document* first = imported(two_staff_song(), "song.mid");
    std::vector<Note> before = notes_of(first);
    ASSERT_EQ(before.size(), 15u);
    for (short kind : {1, 3}) {
        SCOPED_TRACE(kind);
        std::string out = folder / ("out" + std::to_string(kind) + ".MID");
        const char* why = nullptr;
        ASSERT_EQ(exporter_midi_document(first, out.c_str(), kind, &why), 1) << why;
        Document* again = import_file(out);
        std::vector<Note> after = notes_of(again);
        if (kind == 1)  // one track: the file's channels make the staves again
            for (Note& n : before) std::get<0>(n) = std::get<1>(n) + 1;
        EXPECT_EQ(after, before);
        EXPECT_EQ(again->tempo, 120);
        EXPECT_EQ(mesure_maitre(again, 1, 1)->length, 1440);
        EXPECT_EQ(again->tot_lyric, 4);
        EXPECT_STREQ(again->tab_lyric + 12, "lu");
        EXPECT_EQ(again->ins[1].patch - first->ins[1].patch, 0);
        EXPECT_EQ(again->ins[1].effet[7], 100);
        if (kind == 3) {
            EXPECT_STREQ(again->ins[2].nom, "Basse");
        }
        int tempo_events = 0;
        for (short i = 1; i <= again->piste[1]->tot; i++) {
            const MidiEvent& e = again->piste[1]->event[i];
            if (e.buf[0] == 1 && e.buf[3] == 0) {
                tempo_events++;
                EXPECT_EQ(e.time, 2880);
                EXPECT_EQ(e.buf[1] * 256 + e.buf[2], 100);
            }
        }
        EXPECT_EQ(tempo_events, 1);
    }
}

TEST_F(MidiExport, WritesTheLayoutOfEachKind)
{
    Document* d = imported(two_staff_song(), "song.mid");
    std::string out = folder / "k.MID";
    const char* why;
    struct Case {
        short kind;
        unsigned char format, tracks;
    };
    for (Case c : {Case{1, 0, 1}, Case{2, 0, 1}, Case{3, 1, 3}}) {
        const short boxes = application->shown.patience_opened;
        ASSERT_EQ(exporter_midi_document(d, out.c_str(), c.kind, &why), 1);
        // The export shows its progress in a box of its own, closed when the file is written.
        EXPECT_EQ(application->shown.patience_opened, boxes + 1) << c.kind;
        EXPECT_EQ(application->dial_patience, nullptr) << c.kind;
        Bytes b = read(out);
        ASSERT_GE(b.size(), 22u);
        const Bytes head = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, c.format, 0, c.tracks, 0x01, 0xE0};
        EXPECT_EQ(Bytes(b.begin(), b.begin() + 14), head) << c.kind;
        // First track: the tempo of 120, then the name.
        const Bytes start = {'M', 'T', 'r', 'k'};
        EXPECT_EQ(Bytes(b.begin() + 14, b.begin() + 18), start);
        const Bytes tempo = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
        EXPECT_EQ(Bytes(b.begin() + 22, b.begin() + 29), tempo);
        // A tempo map holds no notes; the other kinds hold all 15.
        EXPECT_EQ(notes_of(import_file(out)).size(), c.kind == 2 ? 0u : 15u) << c.kind;
        EXPECT_EQ(Bytes(b.end() - 3, b.end()), (Bytes{0xFF, 0x2F, 0x00}));
    }
}

TEST_F(MidiExport, ReadByAnotherProgram)
{
    Document* d = imported(two_staff_song(), "song.mid");
    std::string out = folder / "mido.MID";
    const char* why;
    ASSERT_EQ(exporter_midi_document(d, out.c_str(), 3, &why), 1);
    std::string script = folder / "read.py";
    std::ofstream(script)
        << "import sys, mido\n"
           "f = mido.MidiFile(sys.argv[1])\n"
           "print('type', f.type, 'tracks', len(f.tracks), 'tpq', f.ticks_per_beat)\n"
           "for i, t in enumerate(f.tracks):\n"
           "    now = 0\n"
           "    for m in t:\n"
           "        now += m.time\n"
           "        if m.type == 'set_tempo': print(i, now, 'tempo', m.tempo)\n"
           "        if m.type == 'time_signature': print(i, now, 'time', m.numerator, m.denominator)\n"
           "        if m.type == 'key_signature': print(i, now, 'key', m.key)\n"
           "        if m.type == 'note_on' and m.velocity: print(i, now, 'note', m.channel, m.note)\n"
           "        if m.type == 'lyrics': print(i, now, 'lyric', m.text)\n";
    std::string listing = folder / "listing.txt";
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + out + "' > '" + listing + "'").c_str()), 0);
    std::ifstream in(listing);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    for (const char* line : {"type 1 tracks 3 tpq 480\n", "0 0 tempo 500000\n", "0 0 time 3 4\n", "1 0 key F\n",
                             "0 2880 tempo 600000\n", "1 0 time 3 4\n", "1 0 note 0 65\n", "1 5280 note 0 64\n",
                             "1 0 lyric lu\n", "2 240 note 1 41\n", "2 1200 note 1 36\n", "2 2640 note 1 43\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "in:\n" << text;
    // Each staff's track holds its key; the tempo map holds none, so that a reader who merges the
    // tracks finds each key once a staff.
    EXPECT_EQ(text.find("0 0 key"), std::string::npos) << text;
}

// A key of the score is written with its mode: minor (mode 3) as minor, the major modes as
// major; a key read from a file comes back with the mode it had there.
TEST_F(MidiExport, KeysKeepTheirModeThroughImportAndExport)
{
    struct Case {
        short value, mode;
        const char* mido;  // the key as another program names it
    } cases[] = {{2, kMajorKeyMode, "D"},  {2, 2, "D"},
                 {2, kMinorKeyMode, "Bm"}, {-1, kMajorKeyMode, "F"},
                 {0, kMinorKeyMode, "Am"}, {-3, kMinorKeyMode, "Cm"}};
    std::string script = folder / "keys.py";
    std::ofstream(script) << "import sys, mido\n"
                             "for t in mido.MidiFile(sys.argv[1]).tracks:\n"
                             "    for m in t:\n"
                             "        if m.type == 'key_signature': print(m.key)\n";
    for (const Case& c : cases) {
        SmfTrack t;
        t.time_sig(0, 4, 2).note(0, 0, 60, 480).end(1920);
        Document* d = imported(smf(0, 480, {t}), "k.mid");
        CKeySig* key = new CKeySig;
        key->value = c.value;
        key->mode = c.mode;
        mesure_maitre(d, 1, 1)->add(key);
        const std::string out = folder / "k.MID", listing = folder / "k.txt";
        const char* why = nullptr;
        ASSERT_EQ(exporter_midi_document(d, out.c_str(), 1, &why), 1) << (why ? why : "");
        ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + out + "' > '" + listing + "'").c_str()), 0);
        std::ifstream in(listing);
        std::string name;
        std::getline(in, name);
        EXPECT_EQ(name, c.mido) << c.value << " in mode " << c.mode;
        // Read back: the major modes come back as the default major one.
        Document* again = import_file(out);
        CKeySig* back = nullptr;
        CMeasure* m = mesure_maitre(again, 1, 1);
        for (short i = 1; i <= m->total(); i++) back = back ? back : m->get_keysig_item(i);
        ASSERT_NE(back, nullptr) << c.mido;
        EXPECT_EQ(back->value, c.value) << c.mido;
        EXPECT_EQ(back->mode, c.mode == kMinorKeyMode ? kMinorKeyMode : kMajorKeyMode) << c.mido;
    }
}

// The courtesy signatures that end a line announce the next measure's: only that measure's own
// are written, at its start.
TEST_F(MidiExport, CourtesySignaturesAreNotWrittenAsChanges)
{
    SmfTrack t;
    t.time_sig(0, 4, 2).note(0, 0, 60, 480).note(1440, 0, 62, 480).end(1920 * 2);
    Document* d = imported(smf(0, 480, {t}), "c.mid");
    ASSERT_GE(d->por[d->sys[1]->por[1]]->tot_mes, 2);
    for (short column : {1, 2}) {
        CTimeSig* time = new CTimeSig;
        time->upper[1] = 3;
        time->flags = column == 1 ? 0x0003 : 0x0001;
        CKeySig* key = new CKeySig;
        key->value = 2;
        key->flags = column == 1 ? 0x0001 : 0;
        mesure_maitre(d, column, 1)->add(time);
        mesure_maitre(d, column, 1)->add(key);
    }
    const std::string out = folder / "c.MID", script = folder / "c.py", listing = folder / "c.txt";
    std::ofstream(script) << "import sys, mido\n"
                             "now = 0\n"
                             "for m in mido.merge_tracks(mido.MidiFile(sys.argv[1]).tracks):\n"
                             "    now += m.time\n"
                             "    if m.type == 'time_signature': print(now, 'time', m.numerator, m.denominator)\n"
                             "    if m.type == 'key_signature': print(now, 'key', m.key)\n";
    const char* why = nullptr;
    ASSERT_EQ(exporter_midi_document(d, out.c_str(), 1, &why), 1) << (why ? why : "");
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + out + "' > '" + listing + "'").c_str()), 0);
    std::vector<std::string> lines;
    std::ifstream in(listing);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    EXPECT_EQ(lines, (std::vector<std::string>{"0 time 4 4", "1920 time 3 4", "1920 key D"}));
}

// Every kind of file starts with one tempo, the score's own to the hundredth of a beat (an
// imported file's tempo between whole beats included), and each later change is written once.
TEST_F(MidiExport, OneTempoAtTheStartWithTheScoresOwnTempo)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> tempos;  // microseconds a quarter note at 0, 960, ...
        std::vector<std::string> expected;  // as another program reads them: "tick bpm"
    } cases[] = {
        {"between whole beats, then a change", {470000, 433000}, {"0 127.66", "960 138.57"}},
        {"a whole tempo", {750000}, {"0 80.00"}},
        {"none", {}, {"0 120.00"}},
        {"a whole tempo, then one between beats", {500000, 470000}, {"0 120.00", "960 127.66"}},
    };
    const std::string script = folder / "tempos.py";
    std::ofstream(script) << "import sys, mido\n"
                             "now = 0\n"
                             "for m in mido.merge_tracks(mido.MidiFile(sys.argv[1]).tracks):\n"
                             "    now += m.time\n"
                             "    if m.type == 'set_tempo': print(now, '%.2f' % mido.tempo2bpm(m.tempo))\n";
    for (const Case& c : cases) {
        SmfTrack t;
        for (size_t i = 0; i < c.tempos.size(); i++) t.tempo(i ? 960 : 0, c.tempos[i]);
        t.note(0, 0, 60, 480).note(0, 0, 62, 1440).end();
        Document* d = imported(smf(0, 480, {t}), "t.mid");
        for (short kind : {1, 2, 3}) {
            SCOPED_TRACE(std::string(c.what) + ", kind " + std::to_string(kind));
            const std::string out = folder / "t.MID", listing = folder / "t.txt";
            const char* why = nullptr;
            ASSERT_EQ(exporter_midi_document(d, out.c_str(), kind, &why), 1) << (why ? why : "");
            ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + out + "' > '" + listing + "'").c_str()), 0);
            std::vector<std::string> lines;
            std::ifstream in(listing);
            for (std::string l; std::getline(in, l);) lines.push_back(l);
            EXPECT_EQ(lines, c.expected);
        }
    }
}

TEST_F(MidiExport, FailureLeavesNoFileBehind)
{
    Document* d = imported(two_staff_song(), "song.mid");
    const char* why = nullptr;
    std::string out = folder / "missing/folder/x.MID";
    EXPECT_EQ(exporter_midi_document(d, out.c_str(), 3, &why), 0);
    EXPECT_NE(why, nullptr);
    struct stat st;
    EXPECT_NE(stat(out.c_str(), &st), 0);
    EXPECT_NE(stat((out + ".part").c_str(), &st), 0);
}

// An export over a file the user keeps: a private file stays private, a read-only file stays
// whole and the export says why it did not write, a file reached through a link is written where
// the link leads and the link stays a link.
TEST_F(MidiExport, AnExportOverAFileKeepsItsPermissionsAndLinks)
{
    Document* d = imported(two_staff_song(), "song.mid");
    const std::string elsewhere = folder / "ailleurs";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    const std::string linked = elsewhere + "/Valse.mid";
    const Bytes previous = {'o', 'l', 'd'};
    const struct {
        const char* what;
        std::string path;  // the file exported to
        std::string to;  // where a link there leads; empty: a plain file
        std::string written;  // the file that holds the export afterwards, empty when none
        mode_t mode;  // the permissions of the file there before and after
        bool link_stays;
    } cases[] = {
        {"a private file", folder / "prive.mid", "", folder / "prive.mid", 0600, false},
        {"a file shared with its group", folder / "groupe.mid", "", folder / "groupe.mid", 0640, false},
        {"a read-only file", folder / "lecture.mid", "", "", 0444, false},
        {"a link to a file of another folder", folder / "Valse.mid", linked, linked, 0600, true},
        {"a relative link", folder / "Valse relative.mid", "ailleurs/Valse.mid", linked, 0600, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = c.to.empty() ? c.path : linked;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "old";
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        if (!c.to.empty()) {
            ASSERT_EQ(::symlink(c.to.c_str(), c.path.c_str()), 0);
        }
        const char* why = nullptr;
        EXPECT_EQ(exporter_midi_document(d, c.path.c_str(), 3, &why), c.written.empty() ? 0 : 1);
        struct stat st;
        ASSERT_EQ(::lstat(c.path.c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), c.link_stays);
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        const Bytes after = read(file);
        if (c.written.empty()) {
            EXPECT_EQ(after, previous);
            const std::string told = why ? why : "";
            EXPECT_NE(told.find("prot\xE9g\xE9"), std::string::npos) << told;
        } else {
            EXPECT_EQ(Bytes(after.begin(), after.begin() + std::min<size_t>(4, after.size())),
                      (Bytes{'M', 'T', 'h', 'd'}));
        }
        EXPECT_NE(::stat((file + ".part").c_str(), &st), 0);
        ::chmod(file.c_str(), 0600);
        std::remove(c.path.c_str());
    }
}

TEST_F(MidiExport, StopsAfterTheLastUsedColumnAndFollowsRepeats)
{
    SmfTrack t;
    t.time_sig(0, 4, 2).note(0, 0, 60, 480).note(3360, 0, 62, 480).end(1920 * 4);  // columns 1 and 3
    Document* d = imported(smf(0, 480, {t}), "r.mid");
    ASSERT_EQ(d->por[d->sys[1]->por[1]]->tot_mes, 3);
    // Column 2 sends play back to column 1 once: columns 1, 2, 1, 2, 3.
    CRepeat* r = new CRepeat;
    r->next[1] = 1;
    mesure_maitre(d, 2, 1)->add(r);
    std::string out = folder / "r.MID";
    const char* why;
    ASSERT_EQ(exporter_midi_document(d, out.c_str(), 1, &why), 1);
    Document* again = import_file(out);
    const std::vector<Note> expected = {{1, 0, 60, 0, 480}, {1, 0, 60, 3840, 4320}, {1, 0, 62, 7680, 8160}};
    EXPECT_EQ(notes_of(again), expected);
    EXPECT_EQ(again->por[again->sys[1]->por[1]]->tot_mes, 5);  // nothing after the last note
}

TEST_F(MidiExport, ScoreFollowingMarkersAreNotLyrics)
{
    SmfTrack t;
    t.text(0, 0x05, "do").note(0, 0, 60, 480).end();
    Document* d = imported(smf(0, 480, {t}), "m.mid");
    // Markers of a note's start and end (the fourth byte names the note) next to the lyric.
    char start[4] = {2, 1, 0, 3}, end[4] = {3, 1, 0, 3};
    d->piste[1] = inserer_dans_piste(0, 4, start, d->piste[1]);
    d->piste[1] = inserer_dans_piste(480, 4, end, d->piste[1]);
    std::string out = folder / "m.MID";
    const char* why;
    ASSERT_EQ(exporter_midi_document(d, out.c_str(), 1, &why), 1);
    Bytes b = read(out);
    int lyrics = 0;
    for (size_t i = 0; i + 1 < b.size(); i++) lyrics += b[i] == 0xFF && b[i + 1] == 0x05;
    EXPECT_EQ(lyrics, 1);  // the lyric sung before its note, and no marker
    EXPECT_EQ(notes_of(import_file(out)).size(), 1u);
}

TEST(MidiExportPath, AMissingExtensionIsAddedInLowerCase)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/home/a/Songs/song.mid", "/home/a/Songs/song.mid"},
        {"/home/a/song", "/home/a/song.mid"},
        {"/home/a/song.midi", "/home/a/song.midi"},
        {"/home/a.mid/song", "/home/a.mid/song.mid"},
        {"/x/song.txt", "/x/song.txt.mid"},
        {"/x/SONG.MID", "/x/SONG.MID"},
        {"/x/song.Midi", "/x/song.Midi"},
        {"/x/.mid", "/x/.mid.mid"},
        {"/x/Fr\xE8re Jacques", "/x/Fr\xC3\xA8re Jacques.mid"},  // the name on disk is UTF-8
        {"/x/Fr\xE8re.MID", "/x/Fr\xC3\xA8re.MID"},
    };
    for (auto [chosen, written] : cases) {
        char out[256];
        midi_export_path(chosen, out, sizeof out);
        EXPECT_STREQ(out, written);
    }
}

TEST(MidiExportVarLen, WritesOneToFourBytes)
{
    const std::pair<int32_t, Bytes> cases[] = {
        {0, {0x00}}, {127, {0x7F}}, {128, {0x81, 0x00}}, {480, {0x83, 0x60}}, {268435455, {0xFF, 0xFF, 0xFF, 0x7F}}};
    for (const auto& [value, bytes] : cases) {
        char buffer[8] = {};
        FILE* f = fmemopen(buffer, sizeof buffer, "wb");
        EXPECT_EQ(write_var_len(value, f), (short)bytes.size());
        std::fclose(f);
        EXPECT_EQ(Bytes(buffer, buffer + bytes.size()), bytes) << value;
    }
}

}  // namespace

namespace {

// The names of a file's tracks as mido reads them, one a line, in the file's own 8-bit text.
std::vector<std::string> track_names_read(const std::string& dir, const std::string& file)
{
    const std::string script = dir + "/names.py", out = dir + "/names.txt";
    std::ofstream(script) << "import sys, mido\n"
                             "for t in mido.MidiFile(sys.argv[1]).tracks:\n"
                             "    sys.stdout.buffer.write(t.name.encode('latin-1') + b'\\n')\n";
    EXPECT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + file + "' > '" + out + "'").c_str()), 0);
    std::vector<std::string> names;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) names.push_back(line);
    return names;
}

}  // namespace

// Each exported track is named: the tempo track "Tempo", a staff's track after its instrument,
// or, for a staff whose instrument has lost its name (as an opened file's staves and a library
// melody's do), after the sound it plays, the program the file gave it. The single track of a
// format 0 file goes by the first staff's name by the same rule, never by an empty one.
TEST_F(MidiExport, TracksAreNamedAfterTheirInstrumentOrTheSoundTheyPlay)
{
    struct Case {
        short kind;
        short nameless;  // the staff whose instrument's name is taken away, 0 none
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {3, 2, {"Tempo", "Chant", "Basse acoustique"}},
        {3, 1, {"Tempo", "Fl\xFBte", "Basse"}},
        {1, 0, {"Chant"}},
        {1, 1, {"Fl\xFBte"}},
        {2, 1, {"Tempo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + ", nameless staff " + std::to_string(c.nameless));
        Document* d = imported(two_staff_song(), "song.mid");
        ASSERT_EQ(d->tot_ins, 2);
        if (c.nameless) d->ins[c.nameless].nom[0] = 0;
        const std::string out = folder / "named.mid";
        const char* why = nullptr;
        ASSERT_EQ(exporter_midi_document(d, out.c_str(), c.kind, &why), 1) << why;
        EXPECT_EQ(track_names_read(folder.path(), out), c.names);
    }
}

namespace {

// Every meta event of a file as mido reads it, tracks merged: "tick type value" a line, and
// "end tick" for the end of each track.
std::vector<std::string> meta_events_read(const std::string& dir, const std::string& file)
{
    const std::string script = dir + "/meta.py", out = dir + "/meta.txt";
    std::ofstream(script) << "import sys, mido\n"
                             "for t in mido.MidiFile(sys.argv[1]).tracks:\n"
                             "    now = 0\n"
                             "    for m in t:\n"
                             "        now += m.time\n"
                             "        if m.type == 'time_signature': print(now, 'time', m.numerator, m.denominator)\n"
                             "        if m.type == 'key_signature': print(now, 'key', m.key)\n"
                             "        if m.type == 'end_of_track': print(now, 'end')\n";
    EXPECT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + file + "' > '" + out + "'").c_str()), 0);
    std::vector<std::string> lines;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

namespace {

// Staff heights on the treble clef.
constexpr short kC4 = 32, kD4 = 29;
constexpr short kNoAccidental = 0, kFlat = 2, kSharp = 4;
constexpr short kTiedToNext = 0x0001, kTieFound = 0x0004;

}  // namespace

// A tie joins notes of one pitch: whatever changes the pitch of a tied note (its accidental,
// an enharmony, a drag to another height) parts the tie when the pitches differ, the notes
// are converted again and the export sounds each; a tied note without an accidental of its own
// goes on sounding the pitch its tie began with.
TEST(MidiExportTies, APitchChangeOfATiedNoteIsHeardAndPartsTheTieWhenThePitchesDiffer)
{
    struct Case {
        const char* what;
        bool over_bar_line;  // a whole note tied to the next measure, else a half tied to a quarter
        short changed;  // the note changed: 1 the tie's start, 2 its end
        short y, alt;  // what it becomes
        bool tied;  // the tie after the change
        std::vector<std::string> heard;  // "channel pitch start end"
    } cases[] = {
        {"sharp on the end", false, 2, kC4, kSharp, false, {"0 60 0 960", "0 61 960 1440"}},
        {"enharmony of the end", false, 2, kD4, kFlat, false, {"0 60 0 960", "0 61 960 1440"}},
        {"end dragged a step up", false, 2, kD4, kNoAccidental, false, {"0 60 0 960", "0 62 960 1440"}},
        {"sharp on the start", false, 1, kC4, kSharp, true, {"0 61 0 1440"}},
        {"sharp on the end over the bar line", true, 2, kC4, kSharp, false, {"0 60 0 1920", "0 61 1920 2400"}},
        {"sharp on the start over the bar line", true, 1, kC4, kSharp, true, {"0 61 0 2400"}},
        {"start dragged over the bar line", true, 1, kD4, kNoAccidental, false, {"0 60 1920 2400", "0 62 0 1920"}},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScoreBuilder s(1, 2);
        s.clef(1, 1, 1);
        CNote* start = s.note(1, 1, kC4, c.over_bar_line ? 1 : 2);
        CNote* end = s.note(c.over_bar_line ? 2 : 1, 1, kC4, 3);
        start->flags |= kTiedToNext;
        const std::string first = folder / "first.mid", again = folder / "again.mid";
        const char* why = nullptr;
        ASSERT_EQ(exporter_midi_document(s.d, first.c_str(), 3, &why), 1);
        const std::string held = c.over_bar_line ? "0 60 0 2400" : "0 60 0 1440";
        ASSERT_EQ(mido_notes_in_ticks(folder.path(), first), std::vector<std::string>{held}) << "tied as entered";
        CNote* n = c.changed == 1 ? start : end;
        const short column = c.changed == 2 && c.over_bar_line ? 2 : 1;
        n->y = c.y;
        n->alt = c.alt;
        hauteurs_changees(column, 1);
        EXPECT_EQ((start->flags & kTieFound) != 0, c.tied) << "the tie as drawn";
        ASSERT_EQ(exporter_midi_document(s.d, again.c_str(), 3, &why), 1);
        EXPECT_EQ(mido_notes_in_ticks(folder.path(), again), c.heard);
    }
}

// Each signature of the score is written once per file, every value in its field's range, and
// the tempo track lasts as long as the music.
TEST(MidiExportFields, SignaturesOnceAndTheTempoTrackAsLongAsTheMusic)
{
    TempFolder folder;
    ScoreBuilder s(2, 6);
    s.clef(1, 1, 1);
    s.clef(1, 2, 2);
    s.key(1, 1, 1);
    s.key(1, 2, 1);
    s.key(4, 1, -2);
    s.key(4, 2, -2);
    for (short c = 1; c <= 6; c++) s.note(c, 1, 14, 1), s.note(c, 2, 14, 1);
    struct Case {
        short kind;
        std::vector<std::string> meta;  // per track, in the file's order
    } cases[] = {
        {1, {"0 key G", "5760 key Bb", "11520 end"}},
        {2, {"0 key G", "5760 key Bb", "11520 end"}},
        {3, {"11520 end", "0 key G", "5760 key Bb", "11520 end", "0 key G", "5760 key Bb", "11520 end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string out = folder / ("k" + std::to_string(c.kind) + ".mid");
        const char* why = nullptr;
        ASSERT_EQ(exporter_midi_document(s.d, out.c_str(), c.kind, &why), 1) << (why ? why : "");
        EXPECT_EQ(meta_events_read(folder.path(), out), c.meta);
    }
}

// The signatures a line opens on repeat those in force (the layout puts a copy of each at the
// start of every line): the file holds a time and a key signature at the start, then one only
// where the time, the key or its mode alone changes, in every kind of file.
TEST(MidiExportFields, ASignatureIsWrittenAtTheStartAndWhereItChangesOnly)
{
    TempFolder folder;
    ScoreBuilder s(1, 8);
    s.clef(1, 1, 1);
    s.key(1, 1, 1);
    s.time(1, 1, 4, 4);
    for (short c = 1; c <= 8; c++) s.note(c, 1, 14);
    // Lines open at columns 3, 6 and 8 on copies of what is in force there.
    s.key(3, 1, 1);
    s.time(3, 1, 4, 4);
    s.key(5, 1, 1)->mode = kMinorKeyMode;  // E minor after G major
    s.key(6, 1, 1)->mode = kMinorKeyMode;
    s.time(6, 1, 4, 4);
    s.time(7, 1, 3, 4);
    s.key(8, 1, 1)->mode = kMinorKeyMode;
    s.time(8, 1, 3, 4);
    const std::vector<std::string> signs = {"0 key G", "0 time 4 4", "7680 key Em", "11520 time 3 4"};
    const std::string end = "14400 end";
    struct Case {
        short kind;
        std::vector<std::string> meta;  // per track, in the file's order
    } cases[] = {
        {1, {signs[0], signs[1], signs[2], signs[3], end}},
        {2, {signs[0], signs[1], signs[2], signs[3], end}},
        {3, {signs[1], signs[3], end, signs[0], signs[1], signs[2], signs[3], end}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string out = folder / ("s" + std::to_string(c.kind) + ".mid");
        const char* why = nullptr;
        ASSERT_EQ(exporter_midi_document(s.d, out.c_str(), c.kind, &why), 1) << (why ? why : "");
        EXPECT_EQ(meta_events_read(folder.path(), out), c.meta);
    }
}

// A repeat that sends the walk back into a passage of another time and key, or a jump past a
// change of them, writes the time and key in force where it lands (the last ones on the page
// up to there); a jump within one time and key writes nothing more. The columns: G major 4/4,
// F major 3/4 from column 3, G major 4/4 again from column 5.
TEST(MidiExportFields, AJumpWritesTheTimeAndKeyInForceWhereItLands)
{
    struct Case {
        const char* what;
        short from, to;  // the repeat sign's column and where its first pass goes on
        std::vector<std::string> meta;  // the file's (one track)
    } cases[] = {
        {"back into the other time and key",
         5,
         4,
         {"0 key G", "0 time 4 4", "3840 key F", "3840 time 3 4", "6720 key G", "6720 time 4 4", "8640 time 3 4",
          "8640 key F", "10080 key G", "10080 time 4 4", "13920 end"}},
        {"back within one time and key",
         4,
         3,
         {"0 key G", "0 time 4 4", "3840 key F", "3840 time 3 4", "9600 key G", "9600 time 4 4", "13440 end"}},
        {"past the change",
         2,
         4,
         {"0 key G", "0 time 4 4", "3840 time 3 4", "3840 key F", "5280 key G", "5280 time 4 4", "9120 end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        ScoreBuilder s(1, 6);
        s.clef(1, 1, 1);
        s.key(1, 1, 1);
        s.time(1, 1, 4, 4);
        s.key(3, 1, -1);
        s.time(3, 1, 3, 4);
        s.key(5, 1, 1);
        s.time(5, 1, 4, 4);
        for (short column = 1; column <= 6; column++) s.note(column, 1, 14);
        CRepeat* r = new CRepeat;
        r->next[1] = c.to;
        s.measure(c.from, 1)->add(r);
        const std::string out = folder / "jump.mid";
        const char* why = nullptr;
        ASSERT_EQ(exporter_midi_document(s.d, out.c_str(), 1, &why), 1) << (why ? why : "");
        EXPECT_EQ(meta_events_read(folder.path(), out), c.meta);
    }
}

// A note held past the end of the last measure: every track, the tempo map's included, ends
// where it ends.
TEST(MidiExportFields, EveryTrackEndsWhereTheMusicEnds)
{
    TempFolder folder;
    ScoreBuilder s(2, 2);
    s.clef(1, 1, 1);
    s.clef(1, 2, 2);
    s.time(1, 1, 3, 4);
    s.time(1, 2, 3, 4);
    s.note(1, 1, 14, 3);
    s.note(2, 2, 14, 1);  // a whole note in 3/4
    for (short kind : {1, 2, 3}) {
        SCOPED_TRACE(kind);
        const std::string out = folder / ("e" + std::to_string(kind) + ".mid");
        const char* why = nullptr;
        ASSERT_EQ(exporter_midi_document(s.d, out.c_str(), kind, &why), 1) << (why ? why : "");
        std::vector<std::string> ends;
        for (const std::string& line : meta_events_read(folder.path(), out))
            if (line.find(" end") != std::string::npos) ends.push_back(line);
        const std::vector<std::string> notes = mido_notes_in_ticks(folder.path(), out);
        int32_t last_off = 1440 * 2;
        for (const std::string& n : notes) last_off = std::max(last_off, std::stoi(n.substr(n.rfind(' ') + 1)));
        EXPECT_EQ(ends, std::vector<std::string>(kind == 3 ? 3 : 1, std::to_string(last_off) + " end"));
    }
}

// A time signature of more than 255 beats cannot be written: the export refuses and says why,
// and leaves no file; 255 beats are written as they are.
TEST(MidiExportFields, ATimeSignatureNumeratorBeyondAByteRefusesTheExport)
{
    TempFolder folder;
    struct Case {
        short terms[5];
        bool written;
        const char* read;  // the time signature as mido reads it
    } cases[] = {
        {{100, 100, 55, 0, 0}, true, "0 time 255 4"},
        {{100, 100, 56, 0, 0}, false, nullptr},
        {{100, 100, 100, 100, 100}, false, nullptr},
        {{7, 0, 0, 0, 0}, true, "0 time 7 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terms[0] + c.terms[1] + c.terms[2] + c.terms[3] + c.terms[4]);
        ScoreBuilder s(1, 1);
        s.clef(1, 1, 1);
        CTimeSig* t = s.time(1, 1, 4, 4);
        std::copy(c.terms, c.terms + 5, t->upper + 1);
        s.note(1, 1, 14, 3);
        const std::string out = folder / "n.mid";
        std::remove(out.c_str());
        const char* why = nullptr;
        EXPECT_EQ(exporter_midi_document(s.d, out.c_str(), 1, &why), c.written ? 1 : 0);
        struct stat st;
        EXPECT_EQ(stat(out.c_str(), &st) == 0, c.written);
        if (!c.written) {
            ASSERT_NE(why, nullptr);
            EXPECT_NE(std::string(why).find("255"), std::string::npos) << why;
            continue;
        }
        EXPECT_EQ(meta_events_read(folder.path(), out).front(), c.read);
    }
}

namespace {

// Per track of the file, read by mido: its tempo changes ("time tempo") and the number of its
// channel messages ("N messages").
std::vector<std::vector<std::string>> tempos_and_messages_read(const std::string& dir, const std::string& file)
{
    const std::string script = dir + "/tempos.py", out = dir + "/tempos.txt";
    std::ofstream(script) << "import sys, mido\n"
                             "for t in mido.MidiFile(sys.argv[1]).tracks:\n"
                             "    now, channel = 0, 0\n"
                             "    for m in t:\n"
                             "        now += m.time\n"
                             "        if m.type == 'set_tempo': print(now, round(mido.tempo2bpm(m.tempo)), end=' ')\n"
                             "        if not m.is_meta: channel += 1\n"
                             "    print(channel, 'messages')\n";
    EXPECT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + file + "' > '" + out + "'").c_str()), 0);
    std::vector<std::vector<std::string>> tracks;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> track;
        for (std::string a, b; words >> a >> b;) track.push_back(a + " " + b);
        tracks.push_back(track);
    }
    return tracks;
}

}  // namespace

// The tempo map of a file of one track a staff holds the tempo changes of whichever staff
// carries them, and no note or other message of a staff.
TEST_F(MidiExport, TheTempoMapHoldsTheTempoChangesOfEveryStaffAndNothingElse)
{
    SmfTrack tempo, melody, bass, third;
    tempo.tempo(0, 500000).time_sig(0, 4, 2).end();
    melody.text(0, 0x03, "Chant").program(0, 0, 73);
    for (int i = 0; i < 16; i++) melody.note(0, 0, 60 + i % 5, 480);
    bass.text(0, 0x03, "Basse").program(0, 1, 32).tempo(1920 * 2, 600000);
    for (int i = 0; i < 4; i++) bass.note(0, 1, 36, 1920);
    third.text(0, 0x03, "Cor").program(0, 2, 60).tempo(1920 * 3, 400000);
    for (int i = 0; i < 4; i++) third.note(0, 2, 48, 1920);
    Document* d = imported(smf(1, 480, {tempo, melody.end(), bass.end(), third.end()}), "tempos.mid");
    ASSERT_EQ(d->sys[1]->tot_por, 3);
    const std::string out = folder / "tempos_out.mid";
    const char* why = nullptr;
    ASSERT_EQ(exporter_midi_document(d, out.c_str(), 3, &why), 1) << (why ? why : "");
    const std::vector<std::vector<std::string>> tracks = tempos_and_messages_read(folder.path(), out);
    ASSERT_EQ(tracks.size(), 4u);
    EXPECT_EQ(tracks[0], (std::vector<std::string>{"0 120", "3840 100", "5760 150", "0 messages"}));
    for (size_t t = 1; t < 4; t++) {
        SCOPED_TRACE(t);
        ASSERT_EQ(tracks[t].size(), 1u);
        EXPECT_NE(tracks[t][0], "0 messages");
    }
}

namespace {

// The number of lyric events of each track of the file, read by mido.
std::vector<int> lyrics_per_track_read(const std::string& dir, const std::string& file)
{
    const std::string script = dir + "/lyrics.py", out = dir + "/lyrics.txt";
    std::ofstream(script) << "import sys, mido\n"
                             "for t in mido.MidiFile(sys.argv[1]).tracks:\n"
                             "    print(sum(1 for m in t if m.type == 'lyrics'))\n";
    EXPECT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + file + "' > '" + out + "'").c_str()), 0);
    std::vector<int> counts;
    std::ifstream in(out);
    for (int n; in >> n;) counts.push_back(n);
    return counts;
}

}  // namespace

// A long song keeps every syllable in the file, in a single track as in one track a staff:
// the export's table of syllables does not fill up over the score.
TEST(MidiExportFields, EverySyllableOfALongSongIsWritten)
{
    TempFolder folder;
    constexpr short kColumns = 800;
    ScoreBuilder s(2, kColumns);
    s.clef(1, 1, 1);
    s.clef(1, 2, 2);
    s.time(1, 1, 4, 4);
    s.time(1, 2, 4, 4);
    for (short c = 1; c <= kColumns; c++)
        for (short staff = 1; staff <= 2; staff++)
            for (int beat = 0; beat < 4; beat++) s.lyric(c, staff, s.note(c, staff, 14, 3), beat % 2 ? "la" : "lu");
    const int per_staff = 4 * kColumns;
    struct Case {
        short kind;
        std::vector<int> lyrics;  // per track
    } cases[] = {{1, {2 * per_staff}}, {3, {0, per_staff, per_staff}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string out = folder / ("lyrics" + std::to_string(c.kind) + ".mid");
        const char* why = nullptr;
        ASSERT_EQ(exporter_midi_document(s.d, out.c_str(), c.kind, &why), 1) << (why ? why : "");
        EXPECT_EQ(lyrics_per_track_read(folder.path(), out), c.lyrics);
    }
}

// The export carries the clef and key in force along each staff from column to column: the
// pitches it writes are those each measure gets when its clef and key are looked up on their
// own, over changes of clef and key on both staves.
TEST(MidiExportFields, ThePitchesFollowEveryChangeOfClefAndKey)
{
    auto build = [](ScoreBuilder& s) {
        s.clef(1, 1, 1);
        s.clef(1, 2, 2);
        struct Change {
            short column, staff, clef, key;  // clef 0: none; key 99: none
        } changes[] = {{2, 1, 0, 1},  {2, 2, 0, 1}, {3, 1, 2, 99}, {4, 1, 0, -3},
                       {4, 2, 1, -3}, {5, 1, 1, 2}, {6, 2, 2, 99}};
        for (const Change& c : changes) {
            if (c.clef) s.clef(c.column, c.staff, c.clef);
            if (c.key != 99) s.key(c.column, c.staff, c.key);
        }
        for (short c = 1; c <= 6; c++)
            for (short p = 1; p <= 2; p++) {
                s.note(c, p, 23, 2);
                s.note(c, p, 14, 2);
            }
    };
    ScoreBuilder looked_up(2, 6);
    build(looked_up);
    std::vector<std::string> expected;
    for (short c = 1; c <= 6; c++)
        for (short p = 1; p <= 2; p++) {
            conversion_graphique_midi(c, p, 1);
            CMeasure* m = looked_up.measure(c, p);
            short half = 0;
            for (short i = 1; i <= m->total(); i++)
                if (CNote* n = m->get_note_item(i))
                    expected.push_back(std::to_string(n->pitch) + " " + std::to_string((c - 1) * 1920 + 960 * half++));
        }
    std::sort(expected.begin(), expected.end());
    std::set<std::string> pitches;
    for (const std::string& e : expected) pitches.insert(e.substr(0, e.find(' ')));
    ASSERT_GE(pitches.size(), 6u) << "the changes give the same staff positions other pitches";

    TempFolder folder;
    ScoreBuilder exported(2, 6);
    build(exported);
    const std::string out = folder / "clefs.mid";
    const char* why = nullptr;
    ASSERT_EQ(exporter_midi_document(exported.d, out.c_str(), 3, &why), 1);
    std::vector<std::string> heard;
    for (const std::string& line : mido_notes_in_ticks(folder.path(), out)) {
        std::istringstream in(line);
        int channel, pitch, start, end;
        in >> channel >> pitch >> start >> end;
        heard.push_back(std::to_string(pitch) + " " + std::to_string(start));
    }
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, expected);
}

// An export walks the columns as a play does, telling the measures where they start and counting
// the passes through the repeat signs, and gives both back as it found them: the play-along view
// plays each measure from the start it was told, and a play after the export follows the repeats
// from their first pass. The first export converts the measures, the second finds them
// converted: both give back the same.
TEST(MidiExportFields, AnExportLeavesTheMeasuresStartsAndRepeatPassesAsItFoundThem)
{
    constexpr short kColumns = 6;
    constexpr short kPassesBefore = 0;
    struct Case {
        const char* name;
        short repeat_at;  // the column whose repeat sign sends the walk back to column 1 once; 0: none
    } cases[] = {
        {"in score order", 0},
        {"back once from column 2", 2},
        {"back once from column 4", 4},
    };
    // Starts no walk would tell, each measure its own.
    const auto found_start = [](short column, short staff) { return (int32_t)(-100 * column - staff); };
    for (const Case& c : cases)
        for (short kind : {1, 2, 3}) {
            SCOPED_TRACE(std::string(c.name) + ", kind " + std::to_string(kind));
            TempFolder folder;
            ScoreBuilder s(2, kColumns);
            s.clef(1, 1, 1);
            s.clef(1, 2, 2);
            // Column 3 rests on both staves; 5 and 6 hold nothing after the last note.
            for (short column : {1, 2, 4}) s.note(column, 1, 14, 2);
            s.note(2, 2, 14, 2);
            CRepeat* r = nullptr;
            if (c.repeat_at) {
                r = new CRepeat;
                r->next[1] = 1;
                r->cur = kPassesBefore;
                s.measure(c.repeat_at, 1)->add(r);
            }
            for (int turn = 1; turn <= 2; turn++) {
                SCOPED_TRACE(turn);
                for (short column = 1; column <= kColumns; column++)
                    for (short staff = 1; staff <= 2; staff++)
                        s.measure(column, staff)->start_time = found_start(column, staff);
                const std::string out = folder / "starts.mid";
                const char* why = nullptr;
                ASSERT_EQ(exporter_midi_document(s.d, out.c_str(), kind, &why), 1) << (why ? why : "");
                for (short staff = 1; staff <= 2; staff++) {
                    std::vector<int32_t> left, found;
                    for (short column = 1; column <= kColumns; column++) {
                        left.push_back(s.measure(column, staff)->start_time);
                        found.push_back(found_start(column, staff));
                    }
                    EXPECT_EQ(left, found) << "staff " << staff;
                }
                if (r) {
                    EXPECT_EQ(r->cur, kPassesBefore);
                }
            }
        }
}
