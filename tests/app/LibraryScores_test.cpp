// The scores that come with the program ("Bibliothèque d'origine", as the build writes them),
// opened as a user opens them: their eighths are beamed beat by beat and their stems turn as
// the layout turns them. A picture of one melody is written for a person to look at.
#include "ShellFixture.h"
#include "support/TestPaths.h"

#include "platform/Cp1252.h"
#include "support/ScreenPicture.h"

#include "../midi/MidoReader.h"
#include "app/AssistantMeasureCommands.h"
#include "app/FloatingPanels.h"
#include "app/MenuCommands.h"
#include "app/OpenDocument.h"
#include "app/ViewBrindlecot.h"
#include "app/StyleArrangement.h"
#include "app/ViewArrangement.h"
#include "layout/MidiConversion.h"
#include "midi/MidiExport.h"
#include "midi/ScoreEditCommands.h"
#include "midi/TrackTransfer.h"
#include "score/CChord.h"
#include "score/CLibrary.h"
#include "score/MeasureBlocks.h"
#include "score/MeasureFlags.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace {

using LibraryScores = ShellFixture;

// The built library folder, as the program names it.
std::string origin_folder()
{
    return std::string(std::getenv("BRINDLECOT_DATA")) + "/Biblioth\xE8que d'origine";
}

struct Beaming {
    int short_notes = 0;  // eighths and shorter
    int groups = 0;  // beam items
};

// Checks every measure of staff 1 of the open document and counts what it met. In a measure,
// two short notes next to each other in one beat share a beam group; a short note whose beat
// holds no other short note beside it keeps its flag; each group has its beam item and one stem
// direction; a note outside a group stems down from the middle line up, else up.
Beaming check_beaming(const std::string& score)
{
    Beaming seen;
    const short columns = doc->por[doc->sys[1]->por[1]]->tot_mes;
    for (short c = 1; c <= columns; c++) {
        CMeasure* m = mesure_maitre(doc, c, 1);
        const int32_t beat = m->length_beat * ((m->length_beat < 480 && m->tot_beat % 3 == 0) ? 3 : 1);
        const std::string where = score + ", measure " + std::to_string(c);
        std::vector<CNote*> notes;
        std::set<short> beams;
        for (short i = 1; i <= m->total(); i++) {
            if (CNote* n = m->get_note_item(i)) notes.push_back(n);
            if (m->get_rest_item(i)) notes.push_back(nullptr);  // a rest parts the notes
            if (CBeams* b = m->get_beams_item(i)) beams.insert(b->gid);
        }
        std::map<short, std::set<short>> directions;
        for (size_t k = 0; k < notes.size(); k++) {
            CNote* n = notes[k];
            if (!n) continue;
            const bool short_note = n->rythm >= 4;
            seen.short_notes += short_note;
            const auto partner = [&](size_t j) {
                return j < notes.size() && notes[j] && notes[j]->rythm >= 4 &&
                    notes[j]->start / beat == n->start / beat;
            };
            const bool joined = k > 0 && partner(k - 1);
            const bool alone = !joined && !partner(k + 1);
            if (short_note && joined) {
                EXPECT_EQ(n->gid, notes[k - 1]->gid) << where;
            }
            if (!short_note || alone) {
                EXPECT_EQ(n->gid, 0) << where;
                EXPECT_EQ(n->dir, n->y < 13 ? 1 : 0) << where << ", note at y " << n->y;
            } else {
                EXPECT_NE(n->gid, 0) << where;
                EXPECT_EQ(beams.count(n->gid), 1u) << where;
                directions[n->gid].insert(n->dir);
            }
        }
        for (const auto& [gid, dirs] : directions) EXPECT_EQ(dirs.size(), 1u) << where << ", group " << gid;
        EXPECT_EQ(beams.size(), directions.size()) << where;
        seen.groups += (int)beams.size();
    }
    return seen;
}

TEST_F(LibraryScores, EighthsAreBeamedByBeatAndStemsTurnAsTheLayoutTurnsThem)
{
    // The melodies and the beam groups a musician expects in each.
    struct Case {
        const char* name;
        int groups;
    };
    const Case cases[] = {
        {"Menuet en sol", 20}, {"Fr\xE8re Jacques", 4}, {"Amazing Grace", 5},          {"Berceuse de Brahms", 12},
        {"Jingle Bells", 2},   {"Ode \xE0 la joie", 2}, {"Largo du Nouveau Monde", 0}, {"Au clair de la lune", 0},
    };
    for (const Case& c : cases) {
        const std::string path = origin_folder() + "/" + c.name + ".bcc";
        ASSERT_EQ(load_document(path.c_str()), 1) << c.name;
        const Beaming seen = check_beaming(c.name);
        EXPECT_EQ(seen.groups, c.groups) << c.name;
    }
}

// The pitches of a melody source ("D5q G4e ..."), with the sharps or flats of its key line: what
// a musician reads in it, worked out without the score's clefs.
std::vector<short> melody_pitches(const std::string& source)
{
    std::ifstream in(source);
    std::vector<short> pitches;
    int key = 0;
    const std::string letters = "CDEFGAB";
    const short semitone[7] = {0, 2, 4, 5, 7, 9, 11};
    const std::string sharps = "FCGDAEB", flats = "BEADGCF";
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string w;
        words >> w;
        if (w == "key") {
            words >> key;
            continue;
        }
        // The other staff, the chords, the style and the page texts are not the melody.
        if (w == "time" || w == "tempo" || w == "empty" || w == "instruments" || w == "bass" || w == "chords" ||
            w == "style" || w == "title" || w == "origin")
            continue;
        std::istringstream tokens(line);
        while (tokens >> w) {
            const size_t step = letters.find(w[0]);
            if (w.size() < 2 || step == std::string::npos || !std::isdigit((unsigned char)w[1])) continue;
            int alteration = 0;
            if (key > 0 && sharps.substr(0, key).find(w[0]) != std::string::npos) alteration = 1;
            if (key < 0 && flats.substr(0, -key).find(w[0]) != std::string::npos) alteration = -1;
            pitches.push_back((short)(12 * (w[1] - '0' + 1) + semitone[step] + alteration));
        }
    }
    return pitches;
}

// Every clef kind of the open document, in its clefs and in the clefs its key signatures are
// laid out for.
std::set<short> clef_kinds()
{
    std::set<short> kinds;
    for (short i = 1; i <= doc->max_mes; i++) {
        CMeasure* m = doc->mes[i];
        for (short k = 1; m && k <= m->total(); k++) {
            if (CClef* c = m->get_clef_item(k)) kinds.insert(c->id);
            if (CKeySig* key = m->get_keysig_item(k)) kinds.insert(key->clef);
        }
    }
    return kinds;
}

struct StaffNote {
    short column;
    short pitch;
    short start;  // ticks from the start of the measure
    short length;  // ticks
};

// The notes of a staff as the notation converts them, column by column, item by item.
std::vector<StaffNote> converted_notes(short staff)
{
    std::vector<StaffNote> notes;
    const short columns = doc->por[doc->sys[1]->por[1]]->tot_mes;
    for (short c = 1; c <= columns; c++) {
        CMeasure* m = mesure_maitre(doc, c, staff);
        if (!m) continue;
        m->change_mes_flags(0, 0x2);
        conversion_graphique_midi(c, staff, 1);
        for (short i = 1; i <= m->total(); i++)
            if (CNote* n = m->get_note_item(i)) notes.push_back({c, n->pitch, n->start, n->length});
    }
    return notes;
}

// The pitches of staff 1 as the notation converts them.
std::vector<short> converted_pitches()
{
    std::vector<short> pitches;
    for (const StaffNote& n : converted_notes(1)) pitches.push_back(n.pitch);
    return pitches;
}

// No shipped score nor model has the F clef on the middle line: what corrected that clef's
// constant changes no pitch of theirs. Each melody sounds as its source reads.
TEST_F(LibraryScores, NoShippedScoreUsesTheMiddleLineFClefAndEveryPitchIsAsWritten)
{
    const std::string sources = library_sources_dir();
    int scores = 0;
    for (const auto& entry : std::filesystem::directory_iterator(sources + "/origin")) {
        const std::string name = entry.path().stem().string();
        const std::string path = origin_folder() + "/" + platform::utf8_to_cp1252(name) + ".bcc";
        ASSERT_EQ(load_document(path.c_str()), 1) << name;
        EXPECT_EQ(clef_kinds().count(3), 0u) << name;
        const std::vector<short> expected = melody_pitches(entry.path().string());
        EXPECT_FALSE(expected.empty()) << name;
        EXPECT_EQ(converted_pitches(), expected) << name;
        scores++;
    }
    EXPECT_GE(scores, 13);
    for (const auto& entry : std::filesystem::directory_iterator(sources + "/models")) {
        const std::string name = entry.path().stem().string();
        const std::string path = std::string(std::getenv("BRINDLECOT_DATA")) + "/misc/" + name + ".bcc";
        ASSERT_EQ(load_document(path.c_str()), 1) << name;
        EXPECT_EQ(clef_kinds().count(3), 0u) << name;
        EXPECT_EQ(converted_pitches(), melody_pitches(entry.path().string())) << name;
    }
}

// The library's scores whose source writes a second staff (a left hand or a bass line).
std::vector<std::string> scores_with_a_second_staff()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(library_sources_dir()) + "/origin")) {
        std::ifstream in(entry.path());
        bool second_staff = false;
        for (std::string line; std::getline(in, line);) second_staff = second_staff || line.rfind("bass ", 0) == 0;
        if (second_staff) names.push_back(entry.path().stem().string());
    }
    return names;
}

// The scores with a second staff (a left hand or a bass line) sound each of its notes once: in
// their MIDI file (which the player renders as it plays) the second staff's channel holds as many
// notes as the staff shows, none doubled, and Start plays that staff with the band while the
// melody is left to the finger.
TEST_F(LibraryScores, ASecondStaffSoundsEachOfItsNotesOnceAndPlaysWithTheBand)
{
    const std::string dir = mido_output_dir("library_");
    constexpr short kSecond = 2;
    constexpr short kOneTrackAStaff = 3;
    int scores = 0;
    for (const std::string& name : scores_with_a_second_staff()) {
        const std::string path = origin_folder() + "/" + platform::utf8_to_cp1252(name) + ".bcc";
        ASSERT_EQ(load_document(path.c_str()), 1) << name;
        ASSERT_GE(doc->tot_ins, kSecond) << name;
        // The notes that begin a sound on the second staff (a tied continuation begins none).
        int shown = 0;
        const short columns = doc->por[doc->sys[1]->por[1]]->tot_mes;
        for (short c = 1; c <= columns; c++) {
            CMeasure* m = mesure_maitre(doc, c, kSecond);
            for (short i = 1; m && i <= m->total(); i++)
                if (CNote* n = m->get_note_item(i)) shown += (n->flags & 0x0A) != 0x0A;
        }
        EXPECT_GT(shown, 0) << name;
        const std::string out = dir + "/score" + std::to_string(scores) + ".mid";
        const char* why = nullptr;
        ASSERT_EQ(exporter_midi_document(doc, out.c_str(), kOneTrackAStaff, &why), 1)
            << name << ": " << (why ? why : "");
        const std::string channel = "note " + std::to_string(doc->ins[kSecond].canal - 1) + " ";
        int heard = 0;
        for (const std::string& line : read_with_mido(dir, out)) {
            heard += line.rfind(channel, 0) == 0;
            EXPECT_NE(line.rfind("unended", 0), 0u) << name << ": " << line;
        }
        EXPECT_EQ(heard, shown) << name << ": each note of the second staff sounds once";
        const StartPlan plan = start_plan(doc->ins, doc->tot_ins, 0, 0, StartScope::PlayAlong);
        EXPECT_EQ(plan.plays[1], 0) << name << ": Start leaves the melody to the finger";
        EXPECT_EQ(plan.plays[kSecond], 1) << name << ": Start plays the second staff with the band";
        scores++;
    }
    EXPECT_EQ(scores, 3);
}

// Older library scores put the notes of their second staff into that staff's track as well,
// so a variation saved from one sounded each of them twice (from the notation and from the
// track). Such a variation, opened now, sounds each once, and Start still plays the staff with
// the band; what the melody and the band play is the same as from the library score.
TEST_F(LibraryScores, AnOlderVariationWithItsSecondStaffInItsTrackSoundsThatStaffOnce)
{
    const std::string dir = mido_output_dir("older_variation_");
    constexpr short kSecond = 2;
    constexpr short kOneTrackAStaff = 3;
    int scores = 0;
    for (const std::string& name : scores_with_a_second_staff()) {
        const std::string path = origin_folder() + "/" + platform::utf8_to_cp1252(name) + ".bcc";
        ASSERT_EQ(load_document(path.c_str()), 1) << name;
        const std::string library_midi = dir + "/library" + std::to_string(scores) + ".mid";
        const char* why = nullptr;
        ASSERT_EQ(exporter_midi_document(doc, library_midi.c_str(), kOneTrackAStaff, &why), 1) << name;

        // The second staff as older library scores held it: an accompaniment staff whose track
        // plays the staff's notes.
        Ins& second = doc->ins[kSecond];
        second.in_roll = 0;
        second.color = 255;
        doc->piste[kSecond]->tot = 0;
        const short columns = doc->por[doc->sys[1]->por[1]]->tot_mes;
        transfert_mesures_piste(1, columns, kSecond);
        const std::string older = data + "/Mes variations/older" + std::to_string(scores) + ".bcc";
        std::filesystem::create_directories(data + "/Mes variations");
        ASSERT_EQ(save_to(doc, older), 1) << name;

        ASSERT_EQ(load_document(older.c_str()), 1) << name;
        const std::string out = dir + "/older" + std::to_string(scores) + ".mid";
        ASSERT_EQ(exporter_midi_document(doc, out.c_str(), kOneTrackAStaff, &why), 1)
            << name << ": " << (why ? why : "");
        EXPECT_EQ(read_with_mido(dir, out), read_with_mido(dir, library_midi))
            << name << ": each note of the second staff sounds once, as from the library score";
        const StartPlan plan = start_plan(doc->ins, doc->tot_ins, 0, 0, StartScope::PlayAlong);
        EXPECT_EQ(plan.plays[1], 0) << name << ": Start leaves the melody to the finger";
        EXPECT_EQ(plan.plays[kSecond], 1) << name << ": Start plays the second staff with the band";
        scores++;
    }
    EXPECT_EQ(scores, 3);
}

// The chord symbol written in a column of the first staff, or "" when it has none.
std::string chord_symbol(short column)
{
    const std::vector<CTextBloc*> blocks = measure_blocks(mesure_maitre(doc, column, 1), annotation::Chord);
    return blocks.empty() ? "" : blocks.front()->text.get();
}

constexpr int kOctave = 12;

// The pitch classes of a chord symbol as the program reads it, its root first.
std::vector<int> chord_tones(const std::string& symbol)
{
    CChord chord;
    std::vector<char> text(symbol.begin(), symbol.end());
    text.push_back('\0');
    std::vector<int> tones;
    if (!chord.set_chord_name(text.data())) return tones;
    for (short i = 1; i <= chord.get_chord_total(); i++) tones.push_back((chord.get_chord_note(i) & 0x7F) % kOctave);
    return tones;
}

bool holds(const std::vector<int>& tones, short pitch)
{
    return std::find(tones.begin(), tones.end(), pitch % kOctave) != tones.end();
}

// Each piece of the library is the whole tune a musician knows, so that playing along comes to
// its end: every strain and its return, ending on the key's tonic in the melody and in the last
// chord symbol.
TEST_F(LibraryScores, EachPieceIsTheWholeTuneAndEndsOnItsTonic)
{
    enum PitchClass { C = 0, Db = 1, F = 5, G = 7 };
    struct Case {
        const char* name;
        short measures;
        int tonic;
    };
    const Case cases[] = {
        {"Ah vous dirai-je maman", 12, C}, {"Amazing Grace", 16, F},    {"Au clair de la lune", 16, G},
        {"Berceuse de Brahms", 17, C},     {"Fr\xE8re Jacques", 8, C},  {"Jingle Bells", 16, G},
        {"Largo du Nouveau Monde", 8, Db}, {"London Bridge", 8, C},     {"Mary Had a Little Lamb", 8, C},
        {"Menuet en sol", 16, G},          {"Ode \xE0 la joie", 16, C}, {"Old MacDonald", 16, C},
        {"Quand les saints", 16, F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = origin_folder() + "/" + c.name + ".bcc";
        ASSERT_EQ(load_document(path.c_str()), 1);
        const short columns = doc->por[doc->sys[1]->por[1]]->tot_mes;
        EXPECT_EQ(columns, c.measures);
        const std::vector<StaffNote> melody = converted_notes(1);
        ASSERT_FALSE(melody.empty());
        EXPECT_EQ(melody.back().pitch % kOctave, c.tonic) << "the melody's last note";
        const std::vector<int> last_chord = chord_tones(chord_symbol(columns));
        ASSERT_FALSE(last_chord.empty()) << chord_symbol(columns);
        EXPECT_EQ(last_chord.front(), c.tonic) << "the last chord " << chord_symbol(columns);
    }
}

// The words of a label, split at its spaces.
// The score files of the built library folder. The folder's name on the disk is UTF-8; the
// program names its files in its own code page.
std::vector<std::filesystem::path> built_scores()
{
    std::vector<std::filesystem::path> scores;
    for (const auto& entry : std::filesystem::directory_iterator(platform::cp1252_to_utf8(origin_folder())))
        if (entry.path().extension() == ".bcc") scores.push_back(entry.path());
    return scores;
}

std::vector<std::string> label_words(const std::string& label)
{
    std::istringstream in(label);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The chords of a composition library's chord element say what the piece plays: each chord its
// label names ("Do Sol7") is one of the piece's chord symbols, the same tones from the same root.
TEST_F(LibraryScores, AChordElementsLabelNamesOnlyChordsThePiecePlays)
{
    int labels = 0;
    for (const std::filesystem::path& score : built_scores()) {
        SCOPED_TRACE(score.stem().string());
        ASSERT_EQ(load_document(platform::utf8_to_cp1252(score.string()).c_str()), 1);
        std::set<std::vector<int>> played;
        const short columns = doc->por[doc->sys[1]->por[1]]->tot_mes;
        for (short c = 1; c <= columns; c++)
            if (const std::vector<int> tones = chord_tones(chord_symbol(c)); !tones.empty()) played.insert(tones);
        for (short k = 1; k <= doc->tot_lib; k++) {
            const CLibChord* element = object_as<CLibChord>(doc->lib[k]);
            if (!element) continue;
            labels++;
            const std::string label = element->name.get();
            for (const std::string& word : label_words(label)) {
                const std::vector<int> tones = chord_tones(word);
                EXPECT_FALSE(tones.empty()) << "the label \"" << label << "\": " << word << " reads as a chord";
                EXPECT_EQ(played.count(tones), 1u)
                    << "the label \"" << label << "\" names " << word << ", which the piece never plays";
            }
        }
    }
    EXPECT_GE(labels, 1) << "the library's chord elements";
}

// A piece whose second staff shows its composition library ("Frère Jacques") opens with no staff
// name beside the labels. Arranged again, as a transposition or a chord or style dropped on it
// arranges it, the band's tracks are named after the style's as before, but the labels' staff,
// whose channel the bass may take, stays nameless: a name there would stand beside the labels
// and push every system right.
TEST_F(LibraryScores, ArrangingAgainLeavesTheLibrarysStaffWithoutAName)
{
    int library_staves = 0;
    for (const std::filesystem::path& score : built_scores()) {
        SCOPED_TRACE(score.stem().string());
        ASSERT_EQ(load_document(platform::utf8_to_cp1252(score.string()).c_str()), 1);
        std::vector<short> shown;  // the staves whose measures draw the library's labels
        for (short s = 1; s <= doc->tot_ins; s++)
            if (CMeasure* m = mesure_maitre(doc, 1, s); m && (m->flags & measure_flag::LibraryMarkers))
                shown.push_back(s);
        for (short s : shown) EXPECT_STREQ(doc->ins[s].nom, "") << "staff " << s << " as the piece opens";
        const short columns = doc->por[doc->sys[1]->por[1]]->tot_mes;
        ASSERT_EQ(arrange_document(doc, 1, columns), 1);
        for (short s : shown) EXPECT_STREQ(doc->ins[s].nom, "") << "staff " << s << " arranged again";
        bool band_named = false;
        for (short s = 2; s <= doc->tot_ins; s++)
            band_named = band_named || (doc->ins[s].nom[0] && std::find(shown.begin(), shown.end(), s) == shown.end());
        EXPECT_TRUE(band_named) << "the band's tracks keep the style's names";
        library_staves += (int)shown.size();
    }
    EXPECT_GE(library_staves, 1);
}

// Where a piece has a left hand or a bass line, the band plays the chord symbols with it: every
// note of that staff that begins a measure, or that is reached by a leap, belongs to the
// measure's chord (only a note reached and left by a step may pass between two of them).
TEST_F(LibraryScores, TheChordSymbolsHoldTheNotesOfTheSecondStaff)
{
    constexpr int kStep = 2;
    int scores = 0;
    for (const std::string& name : scores_with_a_second_staff()) {
        SCOPED_TRACE(name);
        const std::string path = origin_folder() + "/" + platform::utf8_to_cp1252(name) + ".bcc";
        ASSERT_EQ(load_document(path.c_str()), 1);
        const std::vector<StaffNote> bass = converted_notes(2);
        ASSERT_FALSE(bass.empty());
        for (size_t k = 0; k < bass.size(); k++) {
            const StaffNote& n = bass[k];
            const bool first_of_measure = k == 0 || bass[k - 1].column != n.column;
            const auto by_step = [&](size_t j) {
                return j < bass.size() && std::abs(bass[j].pitch - n.pitch) <= kStep;
            };
            const bool passing = !first_of_measure && by_step(k - 1) && by_step(k + 1);
            if (passing) continue;
            const std::string symbol = chord_symbol(n.column);
            EXPECT_TRUE(holds(chord_tones(symbol), n.pitch))
                << "measure " << n.column << ": note " << n.pitch << " is not in " << symbol;
        }
        scores++;
    }
    EXPECT_EQ(scores, 3);
}

// The melody rings over the band without a clash that a musician hears at once: no note that
// begins a measure, nor any note held a half note or longer, lies a semitone above a note of its
// measure's chord, unless it goes on by a step to the next note (a suspension that resolves).
TEST_F(LibraryScores, NoMelodyNoteGrindsASemitoneAboveItsChord)
{
    constexpr short kHalfNote = 960;
    constexpr int kStep = 2;
    int scores = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(library_sources_dir()) + "/origin")) {
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const std::string path = origin_folder() + "/" + platform::utf8_to_cp1252(name) + ".bcc";
        ASSERT_EQ(load_document(path.c_str()), 1);
        const std::vector<StaffNote> melody = converted_notes(1);
        for (size_t k = 0; k < melody.size(); k++) {
            const StaffNote& n = melody[k];
            if (n.start != 0 && n.length < kHalfNote) continue;
            const bool resolves = k + 1 < melody.size() && melody[k + 1].pitch != n.pitch &&
                std::abs(melody[k + 1].pitch - n.pitch) <= kStep;
            if (resolves) continue;
            const std::string symbol = chord_symbol(n.column);
            const std::vector<int> tones = chord_tones(symbol);
            ASSERT_FALSE(tones.empty()) << "measure " << n.column;
            EXPECT_TRUE(holds(tones, n.pitch) || !holds(tones, n.pitch - 1))
                << "measure " << n.column << ": note " << n.pitch << " grinds against " << symbol;
        }
        scores++;
    }
    EXPECT_GE(scores, 13);
}

// Prints each pitch class that a channel begins in a measure as "measure channel class", once,
// the measures numbered from 1 by the time signature (a library piece keeps the one it starts in).
const std::string kClassesByMeasure = std::string(R"(import sys
import mido
f = mido.MidiFile(sys.argv[1])
)") +
    kMidoEventsByTick + R"(measure = 4 * f.ticks_per_beat
seen = set()
for tick, _, _, m in events:
    if m.type == 'time_signature':
        measure = 4 * f.ticks_per_beat * m.numerator // m.denominator
    elif m.type == 'note_on' and m.velocity > 0:
        seen.add((tick // measure + 1, m.channel, m.note % 12))
for line in sorted(seen):
    print('%d %d %d' % line)
)";

// The band that Start and a touched measure play is the chord the measure shows: in each measure
// of each piece, the channels of the accompaniment (all but the drums' and those of the staves
// played from their notation) sound every note of the chord symbol in force, the seventh of a
// seventh chord too, and no other note; and nothing sounds after the last measure.
TEST_F(LibraryScores, TheBandPlaysEveryNoteOfTheChordInForceAndNoOther)
{
    const std::string dir = mido_output_dir("band_chords_");
    constexpr short kOneTrackAStaff = 3;
    constexpr int kDrumChannel = 9;  // 0-based, as in the status byte
    struct Piece {
        std::string name;
        std::vector<std::string> symbols;  // the chord in force in each column, from column 1
        std::set<int> notation_channels;  // 0-based
    };
    std::vector<Piece> pieces;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(library_sources_dir() + std::string("/origin"))) {
        Piece piece;
        piece.name = entry.path().stem().string();
        const std::string path = origin_folder() + "/" + platform::utf8_to_cp1252(piece.name) + ".bcc";
        ASSERT_EQ(load_document(path.c_str()), 1) << piece.name;
        const short columns = doc->por[doc->sys[1]->por[1]]->tot_mes;
        std::string in_force;
        for (short c = 1; c <= columns; c++) {
            if (const std::string symbol = chord_symbol(c); !symbol.empty()) in_force = symbol;
            piece.symbols.push_back(in_force);
        }
        for (short s = 1; s <= doc->tot_ins; s++)
            if (doc->ins[s].in_roll & 1) piece.notation_channels.insert(doc->ins[s].canal - 1);
        const std::string out = dir + "/score" + std::to_string(files.size()) + ".mid";
        const char* why = nullptr;
        ASSERT_EQ(exporter_midi_document(doc, out.c_str(), kOneTrackAStaff, &why), 1)
            << piece.name << ": " << (why ? why : "");
        pieces.push_back(piece);
        files.push_back(out);
    }
    EXPECT_GE(pieces.size(), 13u);
    const std::vector<std::vector<std::string>> read = mido_script_on_files(dir, "band", kClassesByMeasure, files);
    ASSERT_EQ(read.size(), pieces.size());
    for (size_t i = 0; i < pieces.size(); i++) {
        const Piece& piece = pieces[i];
        std::map<size_t, std::set<int>> band;  // by measure, from 1
        for (const std::string& line : read[i]) {
            std::istringstream words(line);
            size_t measure = 0;
            int channel = 0, pitch_class = 0;
            words >> measure >> channel >> pitch_class;
            if (channel != kDrumChannel && !piece.notation_channels.count(channel)) band[measure].insert(pitch_class);
        }
        for (size_t k = 0; k < piece.symbols.size(); k++) {
            const std::vector<int> tones = chord_tones(piece.symbols[k]);
            EXPECT_EQ(band[k + 1], std::set<int>(tones.begin(), tones.end()))
                << piece.name << ", measure " << k + 1 << ": the band under " << piece.symbols[k];
        }
        ASSERT_FALSE(band.empty()) << piece.name << ": the band plays";
        EXPECT_LE(band.rbegin()->first, piece.symbols.size()) << piece.name << ": the band plays past the last measure";
    }
}

// Lists each Note Off (or Note On at velocity 0) that ends no note of its channel and pitch
// sounding at that moment, as "unbegun channel pitch tick".
const std::string kUnbegunNotes = std::string(R"(import sys
import mido
f = mido.MidiFile(sys.argv[1])
)") +
    kMidoEventsByTick + R"(sounding = {}
for tick, _, _, m in events:
    if m.type == 'note_on' and m.velocity > 0:
        sounding[(m.channel, m.note)] = sounding.get((m.channel, m.note), 0) + 1
    elif m.type in ('note_on', 'note_off'):
        if sounding.get((m.channel, m.note), 0) > 0:
            sounding[(m.channel, m.note)] -= 1
        else:
            print('unbegun %d %d %d' % (m.channel, m.note, tick))
)";

// What a library piece plays, written as a MIDI file, ends only notes it began: the
// accompaniment arranged part by part (a style from one measure, another from a later one) leaves
// no Note Off behind from the part that the next one replaced.
TEST_F(LibraryScores, EveryNoteOffEndsANoteThePieceBegan)
{
    const std::string dir = mido_output_dir("unbegun_");
    constexpr short kOneTrack = 1;
    std::vector<std::string> names, files;
    for (const auto& entry : std::filesystem::directory_iterator(library_sources_dir() + std::string("/origin"))) {
        const std::string name = entry.path().stem().string();
        const std::string path = origin_folder() + "/" + platform::utf8_to_cp1252(name) + ".bcc";
        ASSERT_EQ(load_document(path.c_str()), 1) << name;
        const std::string out = dir + "/score" + std::to_string(files.size()) + ".mid";
        const char* why = nullptr;
        ASSERT_EQ(exporter_midi_document(doc, out.c_str(), kOneTrack, &why), 1) << name << ": " << (why ? why : "");
        names.push_back(name);
        files.push_back(out);
    }
    EXPECT_GE(files.size(), 13u);
    const std::vector<std::vector<std::string>> read = mido_script_on_files(dir, "unbegun", kUnbegunNotes, files);
    for (size_t i = 0; i < read.size(); i++)
        for (const std::string& line : read[i]) ADD_FAILURE() << names[i] << ": " << line;
}

// The notes each track of the open document plays (its Note On events), track by track.
std::vector<int> track_notes()
{
    std::vector<int> notes;
    for (short p = 1; p <= doc->tot_piste; p++) {
        int n = 0;
        for (int e = 1; doc->piste[p] && e <= doc->piste[p]->tot; e++) {
            const MidiEvent& ev = doc->piste[p]->event[e];
            n += ev.buf[3] == 0xFF && (ev.buf[0] & 0xF0) == 0x90 && ev.buf[2] != 0;
        }
        notes.push_back(n);
    }
    return notes;
}

// The notes that the first `staves` staves show.
int shown_notes(short staves)
{
    int n = 0;
    const short columns = doc->por[doc->sys[1]->por[1]]->tot_mes;
    for (short s = 1; s <= staves; s++)
        for (short c = 1; c <= columns; c++)
            if (CMeasure* m = mesure_maitre(doc, c, s))
                for (short i = 1; i <= m->total(); i++) n += m->get_note_item(i) != nullptr;
    return n;
}

TEST(LastNotationStaff, TheStavesPlayedFromTheirNotationEndAtTheLastOfThem)
{
    const struct {
        std::vector<short> in_roll;  // staves 1, 2 ...
        short last;
    } cases[] = {
        {{3, 0, 0}, 1}, {{3, 3, 0, 0}, 2}, {{0, 0}, 0}, {{0, 1, 0, 1, 0}, 4}, {{2, 0}, 0}, {{}, 0},
    };
    for (const auto& c : cases) {
        std::vector<Ins> ins(c.in_roll.size() + 1);
        for (size_t s = 0; s < c.in_roll.size(); s++) ins[s + 1].in_roll = c.in_roll[s];
        EXPECT_EQ(last_notation_staff(ins.data(), (short)c.in_roll.size()), c.last)
            << ::testing::PrintToString(c.in_roll);
    }
}

// "Transcrire les pistes" and "Régénérer les pistes" with nothing selected in the play-along view
// take the melody's staves, whose tracks the view makes again from the notation, and leave the
// band's tracks as they were: transcribed, they were emptied into staves the view does not show,
// and every touched measure went silent.
TEST_F(LibraryScores, TheEditMenusTrackCommandsInThePlayAlongLeaveTheBandPlaying)
{
    const std::string path = origin_folder() + "/Fr\xE8re Jacques.bcc";
    ASSERT_EQ(load_document(path.c_str(), DocumentShown::PlayAlong), 1);
    Brindlecot* v = play_along_view();
    ASSERT_NE(v, nullptr);
    const short melody = last_notation_staff(doc->ins, doc->tot_ins);
    ASSERT_EQ(melody, 1);
    const std::vector<int> before = track_notes();
    const int shown = shown_notes(doc->tot_ins);
    ASSERT_GT(before[0], 0) << "the view plays the melody from its track";
    ASSERT_GT(before[1], 0) << "and the band from its own";
    for (const int32_t command : {CMD_TRANSCRIRE, CMD_REGENERER_PISTES, CMD_TRANSCRIRE}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(v->selection_vide());
        to_be_transfered = 0;
        menu_handler(command);
        EXPECT_TRUE(v->selection_vide()) << "the selection is left as it was";
        EXPECT_EQ(shown_notes(doc->tot_ins), shown) << "the staves show what they showed";
        std::vector<int> after = track_notes();
        for (size_t t = 1; t < after.size(); t++) EXPECT_EQ(after[t], before[t]) << "track " << t + 1;
        EXPECT_EQ(to_be_transfered, 1) << "the view makes its tracks again once it plays";
        v->transfert();
        EXPECT_EQ(track_notes(), before) << "then the melody plays as it did";
    }
}

// The notes (start, pitch) of column 1 of staff 1 of the open document, as written and as its
// track plays them.
using Sounded = std::vector<std::pair<int32_t, int>>;
Sounded written_in_first_measure()
{
    Sounded notes;
    CMeasure* m = mesure_maitre(doc, 1, 1);
    for (short i = 1; m && i <= m->total(); i++)
        if (CNote* n = m->get_note_item(i)) notes.emplace_back(n->start, n->pitch);
    std::sort(notes.begin(), notes.end());
    return notes;
}
Sounded played_in_first_measure()
{
    Sounded notes;
    const int32_t end = mesure_maitre(doc, 1, 1)->length;
    for (int e = 1; doc->piste[1] && e <= doc->piste[1]->tot; e++) {
        const MidiEvent& ev = doc->piste[1]->event[e];
        if (ev.time < end && ev.buf[3] == 0xFF && (ev.buf[0] & 0xF0) == 0x90 && ev.buf[2] != 0)
            notes.emplace_back(ev.time, ev.buf[1]);
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

// The Note Ons of the first measure (1,920 ticks) of track `track` as the score file at `path`
// stores them: "piste(count", then for each event a line end and ",time,byte,byte...", times in
// decimal, bytes in hex.
Sounded stored_in_first_measure(const std::string& path, int track)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    int seen = 0;
    while (std::getline(in, line) && !(line.rfind("piste(", 0) == 0 && ++seen == track)) {}
    Sounded notes;
    std::istringstream events(line);
    std::string event;
    std::getline(events, event, '\r');  // the count
    while (std::getline(events, event, '\r')) {
        std::replace(event.begin(), event.end(), ',', ' ');
        std::replace(event.begin(), event.end(), ')', ' ');
        std::istringstream fields(event);
        int32_t time = 0;
        std::string status, key, velocity;
        if (!(fields >> time >> status >> key >> velocity)) continue;
        const int st = std::stoi(status, nullptr, 16), k = std::stoi(key, nullptr, 16);
        if (time < 1920 && (st & 0xF0) == 0x90 && std::stoi(velocity, nullptr, 16) != 0) notes.emplace_back(time, k);
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

// A note raised in the play-along view (the accidental tool's "Hausser"), while the view waits to
// play again, reaches the melody's track before a command reads it: "Transcrire les pistes" wrote
// the old G beside the new G sharp, a chord on each note the sharp holds for, and a save kept the
// old G in the file's track.
TEST_F(LibraryScores, ANoteRaisedInThePlayAlongReachesTheTrackBeforeItIsReadOrSaved)
{
    const std::string path = origin_folder() + "/Au clair de la lune.bcc";
    // Four quarters, G G G A; the sharp written on the second G holds for the third.
    const Sounded raised = {{0, 67}, {480, 68}, {960, 68}, {1440, 69}};
    const struct {
        const char* name;
        std::function<Sounded()> after;
    } cases[] = {
        {"transcribed",
         [] {
             menu_handler(CMD_TRANSCRIRE);
             return written_in_first_measure();
         }},
        {"saved",
         [this] {
             doc->path->set((home / "raised.bcc").c_str());
             EXPECT_EQ(save_shown_document(doc), 1);
             return stored_in_first_measure(home / "raised.bcc", 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(load_document(path.c_str(), DocumentShown::PlayAlong), 1);
        ASSERT_NE(play_along_view(), nullptr);
        ASSERT_EQ(played_in_first_measure(), (Sounded{{0, 67}, {480, 67}, {960, 67}, {1440, 69}}));
        CMeasure* m = mesure_maitre(doc, 1, 1);
        CNote* second = nullptr;
        for (short i = 1; i <= m->total() && !second; i++)
            if (CNote* n = m->get_note_item(i); n && n->start == 480) second = n;
        ASSERT_NE(second, nullptr);
        second->alt = 4;  // a sharp, as the raising tool writes it
        m->change_mes_flags(0, measure_flag::MidiCurrent);
        hauteurs_changees(1, 1);
        doc->modif = 1;
        to_be_transfered = 1;  // as an edit in the view leaves it
        ASSERT_EQ(written_in_first_measure(), raised);
        EXPECT_EQ(c.after(), raised);
        to_be_transfered = 0;
        discard_document();
    }
}

TEST_F(LibraryScores, PictureOfTheMenuet)
{
    const std::string path = origin_folder() + "/Menuet en sol.bcc";
    ASSERT_EQ(load_document(path.c_str()), 1);
    ASSERT_TRUE(write_screen_picture(*wm, "library_menuet_en_sol.png"));
    // The first measure: a quarter, then two beams of two eighths.
    CMeasure* first = mesure_maitre(doc, 1, 1);
    int beams = 0;
    for (short i = 1; i <= first->total(); i++) beams += first->get_beams_item(i) != nullptr;
    EXPECT_EQ(beams, 2);
}

}  // namespace

// Arranging a piece again from its first measure (as a chord changed there does) leaves each
// instrument of the band on the staff it played on: a staff that holds only the set-up of a
// track silent in the last section does not draw that instrument away from its own staff, whose
// volume and name the user may have set.
TEST_F(LibraryScores, ArrangingAgainKeepsEachInstrumentOnItsStaff)
{
    const auto notes_by_staff = [] {
        std::map<short, int> notes;
        for (short c = 2; c <= doc->tot_piste; c++)
            if (const int n = track_note_ons(c)) notes[c] = n;
        return notes;
    };
    for (const std::filesystem::path& score : built_scores()) {
        SCOPED_TRACE(score.stem().string());
        ASSERT_EQ(load_document(platform::utf8_to_cp1252(score.string()).c_str()), 1);
        const std::map<short, int> before = notes_by_staff();
        const short columns = doc->por[doc->sys[1]->por[1]]->tot_mes;
        ASSERT_EQ(arrange_document(doc, 1, columns), 1);
        EXPECT_EQ(notes_by_staff(), before);
    }
}
