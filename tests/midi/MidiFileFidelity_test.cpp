// Standard MIDI Files that come back as they went in: each small file is imported into a
// score, exported again (one track a staff) and both files are read by an outside reader,
// Python's mido. Every note keeps its channel, pitch, start and end in seconds and the program
// its channel plays; every lyric keeps its text and time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "MidoReader.h"
#include "support/TestPaths.h"
#include "NotationReplay.h"
#include "SmfBuilder.h"
#include "TrackNotes.h"
#include "support/RealMidiFolders.h"
#include "layout/MidiConversion.h"
#include "midi/BlockCommands.h"
#include "midi/MidiExport.h"
#include "midi/MidiImport.h"
#include "platform/FileSystem.h"
#include "score/MusicClasses.h"
#include "score/MusicSettings.h"
#include "score/ScoreBuilder.h"
#include "support/RestoredChordNoteNames.h"

namespace {

struct FidelityCase {
    const char* what;
    const char* name;  // the file name: its extension matters
    Bytes file;
    // What mido reads from the exported file; empty: what it reads from the file itself.
    std::vector<std::string> expected;
    short tempo;  // of the imported score
    // Played off the notation's grid: written as notation, each note is struck within the grid
    // of its time rather than at it.
    bool off_grid = false;
};

std::vector<FidelityCase> fidelity_cases()
{
    std::vector<FidelityCase> c;
    {  // Struck again while it sounds: both notes sound, each to its own release.
        SmfTrack t;
        t.tempo(0, 500000).program(0, 0, 24).on(0, 0, 60).on(240, 0, 60).off(240, 0, 60).off(240, 0, 60);
        t.on(0, 0, 62).off(120, 0, 62).on(0, 0, 62).off(120, 0, 62).end();  // legato sixteenths
        c.push_back({"note struck again while it sounds", "again.mid", smf(0, 480, {t}), {}, 120});
    }
    {  // A D flat tied over the bar line, then a D sharp: each sounds as written.
        SmfTrack t;
        t.tempo(0, 500000).time_sig(0, 4, 2).note(0, 0, 62, 1440).note(0, 0, 49, 960).note(0, 0, 51, 480);
        t.note(0, 0, 49, 480).note(0, 0, 51, 960).end();
        c.push_back({"a note tied over the bar line, then another pitch", "tied.mid", smf(0, 480, {t}), {}, 120});
    }
    {  // Tempos between whole beats: 127.66 and 138.57 quarter notes a minute.
        SmfTrack t;
        t.tempo(0, 470000).note(0, 0, 60, 960).tempo(0, 433000).note(0, 0, 62, 4 * 960).note(0, 0, 64, 960).end();
        c.push_back({"tempos between whole beats", "fine.mid", smf(0, 480, {t}), {}, 128});
    }
    {  // Two identical notes struck at once, released one after the other.
        SmfTrack t;
        t.tempo(0, 500000).on(0, 0, 64).on(0, 0, 64).off(480, 0, 64).off(480, 0, 64).note(0, 0, 65, 480).end();
        c.push_back({"two identical notes at once", "twice.mid", smf(0, 480, {t}), {}, 120});
    }
    {  // One track of a format 1 file on two channels with two programs.
        SmfTrack tempo, band;
        tempo.tempo(0, 500000).time_sig(0, 4, 2).end();
        band.text(0, 0x03, "Groupe").program(0, 1, 36).program(0, 9, 0).program(0, 2, 10);
        for (int i = 0; i < 4; i++) band.on(0, 1, 40).on(0, 9, 36).off(480, 1, 40).off(0, 9, 36);
        band.note(0, 2, 84, 960).end();
        c.push_back({"a track on several channels", "band.mid", smf(1, 480, {tempo, band}), {}, 120});
    }
    {  // The first tempo comes after the start: 120 a minute until then.
        SmfTrack t;
        t.note(0, 0, 60, 960).tempo(0, 750000).note(0, 0, 62, 960).end();
        c.push_back({"a first tempo after the start", "later.mid", smf(0, 480, {t}), {}, 120});
    }
    {  // No tempo at all: 120 a minute.
        SmfTrack t;
        t.note(0, 0, 67, 480).note(0, 0, 69, 960).end();
        c.push_back({"no tempo", "slow.mid", smf(0, 96 * 5, {t}), {}, 120});
    }
    for (int fps : {25, 30}) {  // Time code: 40 or 80 ticks a frame, the note times in real time.
        SmfTrack t;
        int per_frame = fps == 25 ? 40 : 80;
        int second = fps * per_frame;
        t.note(0, 0, 60, (uint32_t)second).note((uint32_t)second / 2, 0, 72, (uint32_t)second / 4).end();
        Bytes b = smf(0, 0, {t});
        b[12] = (uint8_t)(-fps & 0xFF);
        b[13] = (uint8_t)per_frame;
        c.push_back({fps == 25 ? "time code, 25 frames" : "time code, 30 frames", "smpte.mid", b, {}, 120});
    }
    {  // Lyrics in the first track before any channel message, and a lyric just before its note.
        SmfTrack words, tune;
        words.tempo(0, 500000).text(0, 0x05, "Au ").text(480, 0x05, "clair ").text(480, 0x05, "de ").end();
        tune.text(0, 0x05, "la ").note(0, 0, 60, 480).text(0, 0x05, "lu").note(0, 0, 62, 480).end();
        c.push_back({"lyrics before channel messages", "words.mid", smf(1, 480, {words, tune}), {}, 120});
    }
    {  // Karaoke: text events are the words, "@" lines are the header.
        SmfTrack head, words, tune;
        head.tempo(0, 500000).text(0, 0x01, "@KMIDI KARAOKE FILE").end();
        words.text(0, 0x03, "Words").text(0, 0x01, "@TTitre").text(0, 0x01, "\\Fre").text(480, 0x01, "re ");
        words.text(480, 0x01, "/Jac").end();
        tune.note(0, 0, 65, 480).note(0, 0, 67, 480).note(0, 0, 69, 480).end();
        c.push_back({"karaoke text track",
                     "song.kar",
                     smf(1, 480, {head, words, tune}),
                     {"lyric 0 Fre", "lyric 500 re ", "lyric 1000 Jac", "note 0 65 0 500 -1", "note 0 67 500 1000 -1",
                      "note 0 69 1000 1500 -1"},
                     120});
    }
    {  // A note never released ends with its track.
        SmfTrack t;
        t.tempo(0, 500000).on(0, 0, 60).note(0, 0, 64, 480).end(1440);
        c.push_back({"a note never released",
                     "held.mid",
                     smf(0, 480, {t}),
                     {"note 0 60 0 2000 -1", "note 0 64 0 500 -1"},
                     120});
    }
    {  // Tempo changes, a zero tempo that is no change, an unknown chunk between tracks.
        SmfTrack tempo, a;
        tempo.tempo(0, 0).tempo(960, 400000).end();
        a.note(0, 0, 60, 960).note(0, 0, 62, 960).end();
        Bytes b = smf(1, 480, {tempo});
        b.insert(b.end(), {'X', 'F', 'I', 'H', 0, 0, 0, 3, 1, 2, 3});
        Bytes second = smf(1, 480, {a});
        b.insert(b.end(), second.begin() + 14, second.end());
        b[11] = 2;  // two tracks
        c.push_back({"zero tempo and an unknown chunk",
                     "chunk.mid",
                     b,
                     {"note 0 60 0 1000 -1", "note 0 62 1000 1800 -1"},
                     120});
    }
    {  // A guitar part letting its strings ring: each string is struck every half beat in turn
        // and rings a beat and a half, so it is struck again while it still sounds.
        SmfTrack t;
        t.tempo(0, 500000).time_sig(0, 4, 2).program(0, 0, 25);
        std::vector<SmfTrack::Timed> notes;
        const int strings[] = {52, 59, 64, 59};
        for (uint32_t i = 0; i < 32; i++)
            notes.push_back({i * 240, i * 240 + 720, 0, strings[i % 4] + (i / 8 % 2 ? 2 : 0)});
        t.notes_at(0, notes);
        c.push_back({"strings that ring and are struck again", "ring.mid", smf(0, 480, {t.end()}), {}, 120});
    }
    {  // A note held over five bar lines under a moving melody on another channel.
        SmfTrack t;
        t.tempo(0, 500000).time_sig(0, 4, 2).program(0, 0, 19).program(0, 1, 0).on(0, 0, 48);
        for (int i = 0; i < 24; i++) t.note(0, 1, 72 + (i % 5), 480);
        t.off(0, 0, 48).end();
        c.push_back({"a note held over many bar lines", "held-long.mid", smf(0, 480, {t}), {}, 120});
    }
    {  // A note struck before a bar line and held to the next one, where it is struck again: the
        // measure between holds no event of its own.
        SmfTrack t;
        t.tempo(0, 500000).time_sig(0, 3, 2).note(0, 0, 52, 2640).note(0, 0, 50, 1680).note(0, 0, 50, 480);
        t.note(0, 0, 51, 480).end();
        c.push_back({"held over a quiet measure, struck again at its end", "quiet.mid", smf(0, 480, {t}), {}, 120});
    }
    {  // A note released just after the bar line where the same pitch is struck again, twice.
        SmfTrack t;
        t.tempo(0, 500000).time_sig(0, 4, 2).on(0, 0, 60).on(1920, 0, 60).off(40, 0, 60).on(1880, 0, 60);
        t.off(40, 0, 60).off(920, 0, 60).note(0, 0, 62, 960).end();
        c.push_back(
            {"released just after the bar line where it is struck again", "overlap.mid", smf(0, 480, {t}), {}, 120});
    }
    {  // A tempo map that goes on after the last note: a slower tempo in the middle of the third
        // measure, after the notes of the first two, and an end of track long after it.
        SmfTrack tempo, part;
        tempo.tempo(0, 500000).time_sig(0, 4, 2).tempo(1920, 600000).tempo(2880, 750000).end(4800);
        part.program(0, 0, 0);
        for (int i = 0; i < 8; i++) part.note(0, 0, 60 + 2 * (i % 4), 480);
        part.end();
        c.push_back({"a tempo map that outlasts its notes", "coda.mid", smf(1, 480, {tempo, part}), {}, 120});
    }
    {  // Chords of two pitches that the key's spelling puts on one line (D flat and D sharp, B flat
        // and B): the D sharp held alone over the bar line, the B flat and B tied inside the measure.
        SmfTrack t;
        t.tempo(0, 500000).time_sig(0, 4, 2).on(960, 0, 61).on(0, 0, 63).off(960, 0, 61).off(480, 0, 63);
        t.on(0, 0, 58).on(0, 0, 59).off(1200, 0, 58).off(0, 0, 59).note(0, 0, 60, 240).end();
        c.push_back({"chords of two pitches spelled on one line", "line.mid", smf(0, 480, {t}), {}, 120});
    }
    {  // A dense drum part: eight drums struck together on every sixteenth of a measure.
        SmfTrack t;
        t.tempo(0, 500000).time_sig(0, 4, 2);
        const int drums[] = {35, 38, 42, 46, 49, 51, 45, 50};
        for (int i = 0; i < 16; i++) {
            for (int drum : drums) t.on(0, 9, drum);
            for (int k = 0; k < 8; k++) t.off(k == 0 ? 120 : 0, 9, drums[k]);
        }
        c.push_back({"a measure of more than a hundred drum strokes", "drums.mid", smf(0, 480, {t.end()}), {}, 120});
    }
    {  // A crowded measure: thirty-seconds that go between B flat and B, every one on the line of
        // the one before, a few units to its right.
        SmfTrack t;
        t.tempo(0, 500000).time_sig(0, 4, 2);
        for (int i = 0; i < 32; i++) t.note(0, 0, i % 3 == 2 ? 72 : 70 + i % 2, 60);
        c.push_back({"a crowded measure of accidentals on one line", "crowded.mid", smf(0, 480, {t.end()}), {}, 120});
    }
    {  // A crowded measure of seconds: a head set beside its chord's stem passes the next chord's.
        SmfTrack t;
        t.tempo(0, 500000).time_sig(0, 4, 2);
        for (int i = 0; i < 32; i++)
            t.on(0, 0, 60 + i % 2).on(0, 0, 62 + i % 2).off(60, 0, 60 + i % 2).off(0, 0, 62 + i % 2);
        c.push_back({"a crowded measure of seconds", "seconds.mid", smf(0, 480, {t.end()}), {}, 120});
    }
    {  // In A major, F and F sharp struck together and held over the bar line.
        SmfTrack t;
        t.tempo(0, 500000).time_sig(0, 4, 2).key_sig(0, 3, 0).on(1440, 0, 65).on(0, 0, 66).off(960, 0, 65);
        t.off(0, 0, 66).note(0, 0, 69, 1440).end();
        c.push_back({"a chord spelled apart on a line the key alters", "keyed.mid", smf(0, 480, {t}), {}, 120});
    }
    {  // A run of sixteenths, each held over the next two, the last three up to just past the bar
        // line, where a chord is struck.
        SmfTrack t;
        t.tempo(0, 500000).time_sig(0, 4, 2).program(0, 6, 37);
        std::vector<SmfTrack::Timed> notes;
        const int run[] = {65, 67, 69, 70, 72, 74, 75, 77};
        const int ends[] = {-568, -448, -328, -208, -88, 32, 30, 40};
        for (int i = 0; i < 8; i++)
            notes.push_back({(uint32_t)(1920 - 960 + 120 * i), (uint32_t)(1920 + ends[i]), 6, run[i]});
        for (int pitch : {46, 53, 58}) notes.push_back({1920, 1920 + 172, 6, pitch});
        notes.push_back({1920 + 240, 1920 + 350, 6, 46});
        for (int pitch : {46, 53, 58}) notes.push_back({1920 + 360, 1920 + 530, 6, pitch});
        t.notes_at(0, notes);
        c.push_back({"a run held over the bar line", "run.mid", smf(0, 480, {t.end()}), {}, 120});
    }
    {  // A note held over two bar lines, cut short by another note in the second measure and struck
        // again at the next bar line while it still sounds.
        SmfTrack t;
        t.tempo(0, 500000).time_sig(0, 4, 2).program(0, 0, 48);
        t.notes_at(0, {{0, 4800, 0, 73}, {2880, 3840, 0, 76}, {3840, 5760, 0, 73}, {3840, 5760, 0, 69}});
        c.push_back(
            {"a held note cut short, struck again at the bar line", "cut.mid", smf(0, 480, {t.end()}), {}, 120});
    }
    {  // A chord held to just before the fourth beat, then one struck a sixteenth after it: eighths
        // miss it as far as quarters do.
        SmfTrack t;
        t.tempo(0, 500000).time_sig(0, 4, 2).program(0, 0, 3);
        t.notes_at(0,
                   {{1440, 1680, 0, 69},
                    {1680, 1920, 0, 59},
                    {1680, 1920, 0, 63},
                    {1920, 1920 + 1522, 0, 62},
                    {1920, 1920 + 1534, 0, 59},
                    {1920 + 1560, 1920 + 1838, 0, 64},
                    {1920 + 1560, 1920 + 1817, 0, 59},
                    {1920 + 2160, 1920 + 3120, 0, 59},
                    {1920 + 2160, 1920 + 3120, 0, 65}});
        c.push_back({"a chord on a beat's second sixteenth", "sixteenth.mid", smf(0, 480, {t.end()}), {}, 120});
    }
    {  // A drum measure on sixteenth triplets, played a little late: the chord of beat 4 tied
        // over its triplet, then a 42 struck again a sixteenth later (where the chord's 42, a
        // second above its 40 and so set beside the stem, stands at the next chord's place).
        SmfTrack t;
        t.tempo(0, 600000).time_sig(0, 4, 2);
        t.notes_at(
            0, {{47, 112, 9, 69},    {47, 170, 9, 36},    {50, 182, 9, 42},    {207, 275, 9, 69},   {210, 267, 9, 42},
                {287, 412, 9, 36},   {287, 512, 9, 46},   {290, 355, 9, 69},   {447, 502, 9, 69},   {527, 592, 9, 69},
                {530, 662, 9, 42},   {530, 755, 9, 40},   {687, 772, 9, 56},   {690, 747, 9, 42},   {690, 747, 9, 69},
                {767, 992, 9, 46},   {770, 832, 9, 69},   {770, 950, 9, 36},   {927, 990, 9, 69},   {1007, 1070, 9, 69},
                {1007, 1125, 9, 56}, {1007, 1140, 9, 42}, {1167, 1227, 9, 42}, {1167, 1237, 9, 36}, {1170, 1225, 9, 69},
                {1247, 1477, 9, 46}, {1250, 1315, 9, 69}, {1250, 1412, 9, 36}, {1407, 1467, 9, 69}, {1410, 1510, 9, 56},
                {1487, 1545, 9, 69}, {1490, 1625, 9, 42}, {1490, 1720, 9, 40}, {1650, 1710, 9, 42}, {1650, 1715, 9, 69},
                {1730, 1795, 9, 69}, {1730, 1917, 9, 36}, {1730, 1960, 9, 46}});
        c.push_back({"a drum measure on sixteenth triplets", "triplets.mid", smf(0, 480, {t.end()}), {}, 100, true});
    }
    return c;
}

// The time in milliseconds of the last event of each MIDI file but its tracks' ends (which add
// no measures to an imported score), as mido reads it; -1 for a file timed by frames or one
// mido does not read.
std::vector<int> mido_lengths_ms(const std::string& dir, const std::vector<std::string>& files)
{
    const char* const script = "import sys, mido\n"
                               "raw = open(sys.argv[1], 'rb').read()\n"
                               "try:\n"
                               "    if int.from_bytes(raw[12:14], 'big', signed=True) < 0: raise ValueError\n"
                               "    now, last = 0.0, 0.0\n"
                               "    for m in mido.MidiFile(sys.argv[1]):\n"
                               "        now += m.time\n"
                               "        if m.type != 'end_of_track': last = now\n"
                               "    print(round(last * 1000))\n"
                               "except Exception:\n"
                               "    print(-1)\n";
    std::vector<int> out;
    for (const std::vector<std::string>& lines : mido_script_on_files(dir, "length", script, files))
        out.push_back(lines.empty() ? -1 : std::atoi(lines.front().c_str()));
    return out;
}

// What mido reads from the file of each case that says nothing of what it reads (`ins`, in the
// cases' order); nothing for the others, whose file mido may not read.
std::vector<std::vector<std::string>> read_cases_with_mido(const std::string& dir,
                                                           const std::vector<FidelityCase>& cases,
                                                           const std::vector<std::string>& ins)
{
    std::vector<std::string> unread;
    for (size_t i = 0; i < cases.size(); i++)
        if (cases[i].expected.empty()) unread.push_back(ins[i]);
    const std::vector<std::vector<std::string>> read = read_many_with_mido(dir, unread);
    std::vector<std::vector<std::string>> out(cases.size());
    for (size_t i = 0, k = 0; i < cases.size(); i++)
        if (cases[i].expected.empty()) out[i] = read[k++];
    return out;
}

// What a reader of the notation hears against what it plays. A note that continues no tie
// sounds what its line, the clef, the key and the accidentals before it in the measure say; a
// note that continues a tie stands on the line of the note it is tied from (the one before it
// there, in this measure or at the end of the one before) and sounds as that note does, and an
// accidental written on it says that pitch too. The score's notes are the ones its last
// conversion left; each fault is said as "staff column: ...".
struct WrittenPitches {
    int notes = 0, tied = 0;
    std::vector<std::string> faults;
};

constexpr short kContinuesATie = 0x000A;

WrittenPitches read_written_pitches(Document* d, short columns)
{
    WrittenPitches out;
    std::map<const CNote*, short> played, written;
    for (short staff = 1; staff <= d->tot_piste; staff++)
        for (short m = 1; m <= columns; m++) {
            CMeasure* measure = mesure_maitre(d, m, staff);
            std::vector<std::pair<CNote*, short>> ties;
            for (short i = 1; i <= measure->total(); i++)
                if (CNote* n = measure->get_note_item(i)) {
                    played[n] = n->pitch;
                    ties.push_back({n, n->flags});
                    n->flags &= (short)~kContinuesATie;
                }
            // The measure converted again with its ties left out: every note as its line reads.
            measure->change_mes_flags(0, 0x02);
            conversion_graphique_midi(m, staff, 0);
            for (auto& [n, flags] : ties) {
                written[n] = n->pitch;
                n->flags = flags;
                n->pitch = played[n];
            }
        }
    auto where = [](short staff, short m) { return std::to_string(staff) + " " + std::to_string(m) + ": "; };
    for (short staff = 1; staff <= d->tot_piste; staff++)
        for (short m = 1; m <= columns; m++) {
            CMeasure* measure = mesure_maitre(d, m, staff);
            for (short i = 1; i <= measure->total(); i++) {
                CNote* n = measure->get_note_item(i);
                if (!n) continue;
                out.notes++;
                const short sounds = played[n], reads = written[n];
                if ((n->flags & kContinuesATie) != kContinuesATie) {
                    if (sounds != reads)
                        out.faults.push_back(where(staff, m) + "written " + std::to_string(reads) + ", played " +
                                             std::to_string(sounds));
                    continue;
                }
                out.tied++;
                const CNote* from = nullptr;
                for (short k = 1; k <= measure->total(); k++)
                    if (CNote* o = measure->get_note_item(k))
                        if (o->y == n->y && o->voice == n->voice && o->x < n->x && (!from || o->x > from->x)) from = o;
                if (!from && m > 1) {
                    CMeasure* before = mesure_maitre(d, (short)(m - 1), staff);
                    for (short k = 1; k <= before->total(); k++)
                        if (CNote* o = before->get_note_item(k))
                            if (o->y == n->y && (!from || o->x > from->x)) from = o;
                }
                if (!from)
                    out.faults.push_back(where(staff, m) + "a tie from no note on its line");
                else if (played[from] != sounds)
                    out.faults.push_back(where(staff, m) + "tied from " + std::to_string(played[from]) + ", played " +
                                         std::to_string(sounds));
                if (n->alt != 0 && reads != sounds)
                    out.faults.push_back(where(staff, m) + "tied, its accidental written " + std::to_string(reads) +
                                         ", played " + std::to_string(sounds));
            }
        }
    return out;
}

// One note as mido reads it: its channel, pitch and start in milliseconds.
struct Strike {
    int channel, pitch, start;
};

std::vector<Strike> strikes_of(const std::vector<std::string>& lines)
{
    std::vector<Strike> out;
    // A note the file never releases is struck all the same.
    for (const std::string& line : lines) {
        if (line.rfind("note ", 0) != 0 && line.rfind("unended ", 0) != 0) continue;
        std::istringstream in(line);
        std::string word;
        Strike s{};
        in >> word >> s.channel >> s.pitch >> s.start;
        out.push_back(s);
    }
    return out;
}

// How far from its time a note may be struck: `ms`, and `per_minute` ms more for each minute
// from the start.
struct Leeway {
    int ms;
    double per_minute;
    bool holds(int start, int other) const { return std::abs(start - other) <= ms + per_minute * start / 60000.0; }
};

// How the notes of an export differ from those of its file: a note of the file struck on its
// channel at its pitch within `leeway` of its time is kept; of the rest, a note of the
// file and one of the export on the same channel at about the same time are one note
// re-pitched, at the same pitch and time one note re-channelled; what is left is lost (in
// the file only) or invented (in the export only).
struct StrikeDifference {
    int notes = 0, lost = 0, invented = 0, repitched = 0, rechannelled = 0;
};

StrikeDifference compare_strikes(std::vector<Strike> file, std::vector<Strike> exported, Leeway leeway)
{
    StrikeDifference out;
    out.notes = (int)file.size();
    auto order = [](const Strike& a, const Strike& b) {
        return std::tie(a.channel, a.pitch, a.start) < std::tie(b.channel, b.pitch, b.start);
    };
    std::sort(file.begin(), file.end(), order);
    std::sort(exported.begin(), exported.end(), order);
    std::vector<Strike> lost, invented;
    size_t i = 0, j = 0;
    while (i < file.size() || j < exported.size()) {
        if (j == exported.size()) {
            lost.push_back(file[i++]);
            continue;
        }
        if (i == file.size()) {
            invented.push_back(exported[j++]);
            continue;
        }
        const Strike &a = file[i], &b = exported[j];
        if (a.channel == b.channel && a.pitch == b.pitch && leeway.holds(a.start, b.start)) {
            i++, j++;
        } else if (order(a, b)) {
            lost.push_back(file[i++]);
        } else {
            invented.push_back(exported[j++]);
        }
    }
    // Pairs what is left, the first rule that matches taking the pair.
    auto pair_off = [&](auto same) {
        int pairs = 0;
        for (auto a = lost.begin(); a != lost.end();) {
            auto b = std::find_if(invented.begin(), invented.end(),
                                  [&](const Strike& s) { return same(*a, s) && leeway.holds(a->start, s.start); });
            if (b == invented.end()) {
                ++a;
                continue;
            }
            invented.erase(b);
            a = lost.erase(a);
            pairs++;
        }
        return pairs;
    };
    out.repitched = pair_off([](const Strike& a, const Strike& b) { return a.channel == b.channel; });
    out.rechannelled = pair_off([](const Strike& a, const Strike& b) { return a.pitch == b.pitch; });
    out.lost = (int)lost.size();
    out.invented = (int)invented.size();
    return out;
}

// A note played from its track is struck within a tick of the export's division (and mido's
// rounding to the millisecond on either side); one written as notation within the notation's
// grid (a swung note is written on the beat's division that it is played near: within a
// fifth of a second). A score keeps its tempos to a hundredth of a beat a minute, so that a note
// comes later or earlier by up to 0.005 / 50 of its time at 50 beats a minute or more: 6 ms a
// minute.
constexpr int kTickLeeway = 3, kGridLeeway = 200;
constexpr double kTempoDriftPerMinute = 6;

class MidiFileFidelity : public ::testing::Test {
protected:
    // The export runs in the program's folder, as the program runs, where it reads the texts of
    // its progress box; nothing it needs there may be missing.
    void SetUp() override
    {
        init_music_classes();
        saved_follow = follow_flags;
        follow_flags = 0;
        testing::internal::CaptureStderr();
        saved_folder = platform::current_directory();
        ASSERT_TRUE(platform::set_current_directory(build_data_dir()));
    }
    void TearDown() override
    {
        const std::string said = testing::internal::GetCapturedStderr();
        std::fputs(said.c_str(), stderr);  // still shown
        EXPECT_EQ(said.find("cannot be read"), std::string::npos) << said;
        platform::set_current_directory(saved_folder);
        follow_flags = saved_follow;
        quit_music_classes();
    }
    // The exit of the music classes takes the chord names' note lists away: the tests after
    // read chord names again.
    RestoredChordNoteNames note_names_back;
    // Imports `file` into a new score and exports it as `exported`; the score is left in `out`.
    void round_trip(const std::string& file, const std::string& exported, short* tempo = nullptr,
                    std::vector<TrackNote>* notes = nullptr)
    {
        ScoreBuilder score(1, 1);
        score.clef(1, 1, 1);
        ASSERT_EQ(importer_midi(score.d, file.c_str()), 1) << midi_import_error();
        // No soloists, as opening the file as a composition leaves the staves it does not
        // transcribe: every staff plays its track.
        for (short n = 1; n <= score.d->tot_ins; n++) score.d->ins[n].in_roll &= ~3;
        if (tempo) *tempo = score.d->tempo;
        if (notes) *notes = notes_of(score.d);
        const char* why = nullptr;
        ASSERT_EQ(exporter_midi_document(score.d, exported.c_str(), 3, &why), 1) << why;
    }
    // Imports `file`, writes every staff that plays notes as notation, as the soloists of a
    // composition are (a staff of words alone keeps them in its track), exports the score
    // played from its written notes alone as `exported`, and checks that each written note plays
    // the pitch it reads as (`tied`: how many notes continue a tie).
    void through_notation(const std::string& file, const std::string& exported, int* tied = nullptr)
    {
        ScoreBuilder score(1, 1);
        score.clef(1, 1, 1);
        Document* d = score.d;
        ASSERT_EQ(importer_midi(d, file.c_str()), 1) << midi_import_error();
        const std::vector<TrackNote> notes = notes_of(d);
        const short columns = d->por[d->sys[1]->por[1]]->tot_mes;
        d->auto_quantification = 1;
        d->min_quantification = 6;
        d->detect_triolet = 1;
        d->auto_erase = 1;
        d->auto_justi = 0;
        for (short staff = 1; staff <= d->tot_piste; staff++) {
            d->ins[staff].in_roll &= ~3;
            if (std::none_of(notes.begin(), notes.end(), [&](const TrackNote& n) { return std::get<0>(n) == staff; }))
                continue;
            d->ins[staff].in_roll |= 3;
            transcrire_proc(d, 1, columns, staff);
        }
        notation_alone(d, columns);
        const char* why = nullptr;
        ASSERT_EQ(exporter_midi_document(d, exported.c_str(), 3, &why), 1) << why;
        // The export converted every measure: each note holds the pitch it played.
        const WrittenPitches read = read_written_pitches(d, columns);
        EXPECT_GT(read.notes, 0);
        EXPECT_EQ(std::vector<std::string>(read.faults.begin(),
                                           read.faults.begin() + std::min<size_t>(read.faults.size(), 8)),
                  std::vector<std::string>{})
            << read.faults.size() << " notes of " << read.notes << " do not play as they are written";
        if (tied) *tied = read.tied;
    }
    short saved_follow = 0;
    std::string saved_folder;
};

TEST_F(MidiFileFidelity, SmallFilesComeBackAsTheyWentIn)
{
    const std::string dir = mido_output_dir("fidelity-");
    const std::vector<FidelityCase> cases = fidelity_cases();
    // Every case is imported and exported first (each file under its own name), then every
    // file is read at once.
    std::vector<std::string> ins, outs;
    for (size_t i = 0; i < cases.size(); i++) {
        const FidelityCase& c = cases[i];
        SCOPED_TRACE(c.what);
        ins.push_back(dir + "/" + std::to_string(i) + "-" + c.name);
        outs.push_back(dir + "/back-" + std::to_string(i) + "-" + c.name);
        outs.back() = outs.back().substr(0, outs.back().size() - 4) + ".mid";
        write_bytes(ins.back(), c.file);
        short tempo = 0;
        round_trip(ins.back(), outs.back(), &tempo);
        EXPECT_EQ(tempo, c.tempo);
    }
    const std::vector<std::vector<std::string>> read = read_cases_with_mido(dir, cases, ins),
                                                back = read_many_with_mido(dir, outs);
    const std::vector<int> lengths = mido_lengths_ms(dir, ins), back_lengths = mido_lengths_ms(dir, outs);
    for (size_t i = 0; i < cases.size(); i++) {
        const FidelityCase& c = cases[i];
        SCOPED_TRACE(c.what);
        std::vector<std::string> expected = c.expected.empty() ? read[i] : c.expected;
        EXPECT_FALSE(expected.empty());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(back[i], expected);
        // The export lasts as long as the file's events: no shorter (a tempo change after the
        // last note lost), nor longer by more than the rest of its last measure.
        if (lengths[i] >= 0) {
            EXPECT_GE(back_lengths[i], lengths[i]) << "the export's length in ms";
            EXPECT_LE(back_lengths[i], lengths[i] + 2000) << "the export's length in ms";
        }
    }
}

// A track of 40,000 events: what one staff cannot hold continues on the staves made for it,
// every note whole on one of them, and the export writes them all.
TEST_F(MidiFileFidelity, ALongTrackKeepsEveryNote)
{
    const std::string dir = mido_output_dir("fidelity-");
    SmfTrack t;
    t.tempo(0, 500000).program(0, 3, 5);
    for (int i = 0; i < 20000; i++) t.on(0, 3, 48 + i % 24).off(60, 3, 48 + i % 24);
    write_bytes(dir + "/long.mid", smf(0, 480, {t.end()}));
    std::vector<TrackNote> notes;
    round_trip(dir + "/long.mid", dir + "/back.mid", nullptr, &notes);
    EXPECT_EQ(notes.size(), 20000u);
    const std::vector<std::vector<std::string>> read = read_many_with_mido(dir, {dir + "/long.mid", dir + "/back.mid"});
    EXPECT_EQ(read[0].size(), 20000u);
    EXPECT_EQ(read[1], read[0]);
}

}  // namespace

namespace {

// Every MIDI file the program ships (the accompaniment styles) comes back with every note
// and instrument.
TEST_F(MidiFileFidelity, TheFilesThatShipComeBackWhole)
{
    const std::string dir = mido_output_dir("fidelity-");
    std::vector<std::string> shipped, ins, outs;
    for (const auto& e : std::filesystem::recursive_directory_iterator(build_data_dir())) {
        std::string ext = e.path().extension().string();
        if (ext != ".mid" && ext != ".MID") continue;
        SCOPED_TRACE(e.path().string());
        shipped.push_back(e.path().string());
        ins.push_back(dir + "/" + std::to_string(shipped.size()) + ".mid");
        outs.push_back(dir + "/back-" + std::to_string(shipped.size()) + ".mid");
        std::filesystem::copy_file(e.path(), ins.back());
        round_trip(ins.back(), outs.back());
    }
    const std::vector<std::vector<std::string>> read = read_many_with_mido(dir, ins),
                                                back = read_many_with_mido(dir, outs);
    for (size_t i = 0; i < shipped.size(); i++) {
        SCOPED_TRACE(shipped[i]);
        EXPECT_FALSE(read[i].empty());
        EXPECT_EQ(back[i], read[i]);
    }
    EXPECT_GE(shipped.size(), 1u);
}

}  // namespace

namespace {

// The notes of mido's reading as "note channel pitch start program" (their ends left out: the
// notation writes values on a grid and a release a little off it comes back on the grid), and
// its lyrics.
std::vector<std::string> strikes(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (line.rfind("lyric ", 0) == 0) out.push_back(line);
        if (line.rfind("note ", 0) != 0) continue;
        std::istringstream in(line);
        std::string word;
        int channel = 0, pitch = 0, start = 0, end = 0, program = 0;
        in >> word >> channel >> pitch >> start >> end >> program;
        out.push_back("note " + std::to_string(channel) + " " + std::to_string(pitch) + " " + std::to_string(start) +
                      " " + std::to_string(program));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Each small file written as notation, every staff transcribed as the soloists of a composition
// are (those that play notes), then played from its written notes alone and exported: every
// note is struck at the pitch and time the file plays it, on its channel with its program, and
// every syllable is sung once at its time. The pitch written is the pitch played, a tied note's too.
TEST_F(MidiFileFidelity, TheNotationPlaysThePitchesOfTheFile)
{
    const std::string dir = mido_output_dir("fidelity-");
    const std::vector<FidelityCase> cases = fidelity_cases();
    // Every case is written as notation and exported first, then every file is read at once.
    std::vector<std::string> ins, outs;
    for (size_t i = 0; i < cases.size(); i++) {
        const FidelityCase& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string stem = std::to_string(i) + "-" + std::string(c.name).substr(0, std::strlen(c.name) - 4);
        ins.push_back(dir + "/" + std::to_string(i) + "-" + c.name);
        outs.push_back(dir + "/written-" + stem + ".mid");
        write_bytes(ins.back(), c.file);
        int tied = 0;
        through_notation(ins.back(), outs.back(), &tied);
        if (std::string(c.name) == "tied.mid") {
            EXPECT_EQ(tied, 2) << "the D flat and the D sharp are each tied over a bar line";
        }
    }
    const std::vector<std::vector<std::string>> read = read_cases_with_mido(dir, cases, ins),
                                                back = read_many_with_mido(dir, outs);
    for (size_t i = 0; i < cases.size(); i++) {
        const FidelityCase& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::vector<std::string> played = c.expected.empty() ? read[i] : c.expected;
        EXPECT_FALSE(played.empty());
        if (played.empty()) continue;
        if (c.off_grid) {
            const StrikeDifference d = compare_strikes(strikes_of(played), strikes_of(back[i]), {kGridLeeway, 0});
            EXPECT_EQ(std::vector<int>({d.lost, d.invented, d.repitched, d.rechannelled}),
                      std::vector<int>({0, 0, 0, 0}))
                << "lost, invented, re-pitched and re-channelled of " << d.notes << " notes";
            continue;
        }
        EXPECT_EQ(strikes(back[i]), strikes(played));
    }
}

}  // namespace

namespace {

// The track of 40,000 events written as notation on the staff the import makes and the one
// that continues it: every note is written, at the pitch, time, channel and program it plays.
TEST_F(MidiFileFidelity, ALongTrackIsWrittenWhole)
{
    const std::string dir = mido_output_dir("fidelity-");
    SmfTrack t;
    t.tempo(0, 500000).program(0, 3, 5);
    for (int i = 0; i < 20000; i++) t.on(0, 3, 48 + i % 24).off(120, 3, 48 + i % 24);
    write_bytes(dir + "/long.mid", smf(0, 480, {t.end()}));
    through_notation(dir + "/long.mid", dir + "/written.mid");
    const std::vector<std::vector<std::string>> read =
        read_many_with_mido(dir, {dir + "/long.mid", dir + "/written.mid"});
    const std::vector<std::string> expected = strikes(read[0]);
    EXPECT_EQ(expected.size(), 20000u);
    EXPECT_EQ(strikes(read[1]), expected);
}

}  // namespace

namespace {

// The starts of mido's notes in milliseconds by "channel pitch program", each list in order.
std::map<std::string, std::vector<int>> starts_by_sound(const std::vector<std::string>& lines)
{
    std::map<std::string, std::vector<int>> out;
    for (const std::string& line : lines) {
        if (line.rfind("note ", 0) != 0) continue;
        std::istringstream in(line);
        std::string word;
        int channel = 0, pitch = 0, start = 0, end = 0, program = 0;
        in >> word >> channel >> pitch >> start >> end >> program;
        out[std::to_string(channel) + " " + std::to_string(pitch) + " " + std::to_string(program)].push_back(start);
    }
    for (auto& [sound, starts] : out) std::sort(starts.begin(), starts.end());
    return out;
}

// Every MIDI file the program ships (the theme bank and the accompaniment styles) written as
// notation: each note is struck at the pitch, channel and program the file plays it, and at its
// time as far as the notation's grid holds it.
TEST_F(MidiFileFidelity, TheFilesThatShipAreWrittenAsTheyPlay)
{
    const std::string dir = mido_output_dir("fidelity-");
    std::vector<std::string> shipped, ins, outs;
    for (const auto& e : std::filesystem::recursive_directory_iterator(build_data_dir())) {
        std::string ext = e.path().extension().string();
        if (ext != ".mid" && ext != ".MID") continue;
        SCOPED_TRACE(e.path().string());
        shipped.push_back(e.path().string());
        ins.push_back(dir + "/" + std::to_string(shipped.size()) + ".mid");
        outs.push_back(dir + "/written-" + std::to_string(shipped.size()) + ".mid");
        std::filesystem::copy_file(e.path(), ins.back());
        through_notation(ins.back(), outs.back());
    }
    const std::vector<std::vector<std::string>> read = read_many_with_mido(dir, ins),
                                                back = read_many_with_mido(dir, outs);
    for (size_t file = 0; file < shipped.size(); file++) {
        SCOPED_TRACE(shipped[file]);
        const auto expected = starts_by_sound(read[file]);
        const auto written = starts_by_sound(back[file]);
        EXPECT_FALSE(expected.empty());
        std::vector<std::string> sounds, written_sounds;
        for (const auto& [sound, starts] : expected) sounds.push_back(sound + " x" + std::to_string(starts.size()));
        for (const auto& [sound, starts] : written)
            written_sounds.push_back(sound + " x" + std::to_string(starts.size()));
        ASSERT_EQ(written_sounds, sounds) << "channel, pitch and program of each note, and how many";
        for (const auto& [sound, starts] : expected)
            for (size_t i = 0; i < starts.size(); i++)
                EXPECT_NEAR(written.at(sound)[i], starts[i], kGridLeeway) << sound << ", note " << i;
    }
    EXPECT_GE(shipped.size(), 1u);
}

}  // namespace

namespace {

TEST(StrikeComparison, CountsEachKindOfDifference)
{
    struct Row {
        const char* what;
        std::vector<Strike> file, exported;
        int lost, invented, repitched, rechannelled;
    };
    const std::vector<Row> rows = {
        {"the same notes", {{0, 60, 0}, {0, 60, 500}}, {{0, 60, 0}, {0, 60, 500}}, 0, 0, 0, 0},
        {"a start moved within the leeway", {{0, 60, 0}}, {{0, 60, 150}}, 0, 0, 0, 0},
        {"a start moved past the leeway", {{0, 60, 0}}, {{0, 60, 250}}, 1, 1, 0, 0},
        {"a re-attack dropped", {{0, 60, 0}, {0, 60, 500}}, {{0, 60, 0}}, 1, 0, 0, 0},
        {"a held note struck twice", {{0, 60, 0}}, {{0, 60, 0}, {0, 60, 2000}}, 0, 1, 0, 0},
        {"another pitch", {{0, 60, 0}}, {{0, 61, 0}}, 0, 0, 1, 0},
        {"another channel", {{0, 60, 0}}, {{3, 60, 0}}, 0, 0, 0, 1},
        {"another channel and pitch", {{0, 60, 0}}, {{3, 61, 0}}, 1, 1, 0, 0},
        {"ten minutes in, moved within the drift", {{0, 60, 600000}}, {{0, 60, 600250}}, 0, 0, 0, 0},
        {"ten minutes in, moved past the drift", {{0, 60, 600000}}, {{0, 60, 600350}}, 1, 1, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const StrikeDifference d = compare_strikes(r.file, r.exported, {200, 10});
        EXPECT_EQ(d.notes, (int)r.file.size());
        EXPECT_EQ(std::vector<int>({d.lost, d.invented, d.repitched, d.rechannelled}),
                  std::vector<int>({r.lost, r.invented, r.repitched, r.rechannelled}));
    }
}

std::vector<std::filesystem::path> real_midi_files()
{
    for (const char* folder : kRealMidiFolders)
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder << " is missing: run scripts/setup-deps";
    return real_midi_files_present();
}

// Imports each real file as the program opens it and exports it again, each staff playing its
// track (`written` false) or every staff written as notation as a composition's soloists are
// (`written` true); counts how its notes differ, writes a line a file under the test's output
// and returns the sums.
class RealMidiFiles : public MidiFileFidelity {
protected:
    StrikeDifference check_each(bool written, const std::vector<std::string>& left_out = {})
    {
        const std::string dir = mido_output_dir("fidelity-");
        std::vector<std::filesystem::path> files = real_midi_files();
        files.erase(std::remove_if(files.begin(), files.end(),
                                   [&](const std::filesystem::path& f) {
                                       return std::find(left_out.begin(), left_out.end(), f.filename().string()) !=
                                           left_out.end();
                                   }),
                    files.end());
        EXPECT_GE(files.size() + left_out.size(), 40u);
        std::ofstream figures(dir + "/figures.txt");
        figures << "file notes lost invented repitched rechannelled\n";
        // Every file goes through first, then all are read at once.
        std::vector<std::string> ins, outs;
        for (size_t k = 0; k < files.size(); k++) {
            SCOPED_TRACE(files[k].string());
            ins.push_back(dir + "/" + std::to_string(k + 1) + ".mid");
            outs.push_back(dir + "/back-" + std::to_string(k + 1) + ".mid");
            std::filesystem::copy_file(files[k], ins.back());
            if (written)
                through_notation(ins.back(), outs.back());
            else
                round_trip(ins.back(), outs.back());
        }
        const std::vector<std::vector<std::string>> read = read_many_with_mido(dir, ins),
                                                    back = read_many_with_mido(dir, outs);
        StrikeDifference sum;
        for (size_t k = 0; k < files.size(); k++) {
            SCOPED_TRACE(files[k].string());
            const StrikeDifference d = compare_strikes(strikes_of(read[k]), strikes_of(back[k]),
                                                       {written ? kGridLeeway : kTickLeeway, kTempoDriftPerMinute});
            figures << files[k].filename().string() << " " << d.notes << " " << d.lost << " " << d.invented << " "
                    << d.repitched << " " << d.rechannelled << "\n";
            EXPECT_GT(d.notes, 0);
            EXPECT_EQ(std::vector<int>({d.lost, d.invented, d.repitched, d.rechannelled}),
                      std::vector<int>({0, 0, 0, 0}))
                << "lost, invented, re-pitched and re-channelled of " << d.notes << " notes";
            sum.notes += d.notes, sum.lost += d.lost, sum.invented += d.invented;
            sum.repitched += d.repitched, sum.rechannelled += d.rechannelled;
        }
        figures << "all " << sum.notes << " " << sum.lost << " " << sum.invented << " " << sum.repitched << " "
                << sum.rechannelled << "\n";
        return sum;
    }
};

TEST_F(RealMidiFiles, ComeBackWithEveryNote)
{
    check_each(false);
}

// Written as notation, every file is whole, each note playing as it reads.
TEST_F(RealMidiFiles, WrittenAsNotationPlayEveryNote)
{
    check_each(true);
}

}  // namespace
namespace {

// Notes struck a little off a bar line, written as notation: each is struck within the
// notation's grid of its time, on the side of the bar line it is nearest to.
TEST_F(RealMidiFiles, NotesNearABarLineAreWrittenOnItsNearSide)
{
    struct Row {
        const char* what;
        Bytes file;
    };
    std::vector<Row> rows;
    {  // Quarters, then a note struck 45 ticks before the bar line.
        SmfTrack t;
        t.tempo(0, 500000).time_sig(0, 4, 2).note(0, 0, 60, 480).note(0, 0, 62, 480).note(0, 0, 64, 480);
        t.note(0, 0, 65, 435).note(0, 0, 67, 525).note(0, 0, 65, 480).note(0, 0, 64, 960).end();
        rows.push_back({"struck just before the bar line", smf(0, 480, {t})});
    }
    {  // A chord of two notes struck just before the bar line and held over it.
        SmfTrack t;
        t.tempo(0, 500000).time_sig(0, 3, 2).note(0, 0, 55, 960).note(0, 0, 57, 450);
        t.on(0, 0, 59).on(0, 0, 62).off(1470, 0, 59).off(0, 0, 62).note(0, 0, 60, 480).end();
        rows.push_back({"a chord struck just before the bar line, held over it", smf(0, 480, {t})});
    }
    const std::string dir = mido_output_dir("fidelity-");
    std::vector<std::string> ins, outs;
    for (size_t k = 0; k < rows.size(); k++) {
        SCOPED_TRACE(rows[k].what);
        ins.push_back(dir + "/near-" + std::to_string(k + 1) + ".mid");
        outs.push_back(dir + "/written-" + std::to_string(k + 1) + ".mid");
        write_bytes(ins.back(), rows[k].file);
        through_notation(ins.back(), outs.back());
    }
    const std::vector<std::vector<std::string>> read = read_many_with_mido(dir, ins),
                                                back = read_many_with_mido(dir, outs);
    for (size_t k = 0; k < rows.size(); k++) {
        SCOPED_TRACE(rows[k].what);
        const StrikeDifference d = compare_strikes(strikes_of(read[k]), strikes_of(back[k]), {kGridLeeway, 0});
        EXPECT_GT(d.notes, 0);
        EXPECT_EQ(std::vector<int>({d.lost, d.invented, d.repitched, d.rechannelled}), std::vector<int>({0, 0, 0, 0}))
            << "lost, invented, re-pitched and re-channelled of " << d.notes << " notes";
    }
}

}  // namespace
