// A MIDI file opened as a composition writes each pitch on the line of its key: the raised
// degrees of a major key as sharps, its lowered seventh as a flat, a minor key's leading note
// and raised sixth as sharps; the signs shown follow the key and the notes before them on the
// line. A score written with sharps, exported and opened again, reads as it was written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OpeningMidiScore.h"
#include "SmfBuilder.h"
#include "midi/MidiExport.h"
#include "score/CMeasure.h"
#include "score/CNote.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "score/ScoreBuilder.h"
#include "score/ScoreItems.h"
#include "score/Signatures.h"
#include "layout/UtilitairesPartition.h"

namespace {

using Names = std::vector<std::string>;

int floor_div(int a, int b)
{
    return a >= 0 ? a / b : -((b - 1 - a) / b);
}

// The name a reader gives a written note: the letter of its line under `clef` and the
// alteration from that line's natural note to the pitch it sounds ("C#", "Bb", "E").
std::string written_name(const CNote* n, short clef)
{
    const int line = 45 - floor_div(n->y - 2, 3) + clef_constant(clef);
    const int octave = floor_div(line, 7), letter = line - 7 * octave;
    const int natural = 12 * octave + tab_gamme_midi[letter];
    std::string name(1, "CDEFGAB"[letter]);
    for (int a = natural; a < n->pitch; a++) name += "#";
    for (int a = natural; a > n->pitch; a--) name += "b";
    return name;
}

// The sign drawn before a note: "" none, "#", "b", "n" natural, "x", "bb".
std::string shown_sign(const CNote* n)
{
    static const char* signs[] = {"", "bb", "b", "n", "#", "x"};
    return n->alt >= 0 && n->alt <= 5 ? signs[n->alt] : "?";
}

// The notes of staff 1, column after column, in the order they are read.
std::vector<const CNote*> notes_of_staff_one(Document* d)
{
    std::vector<const CNote*> out;
    for (short c = 1; c <= d->por[d->sys[1]->por[1]]->tot_mes; c++) {
        CMeasure* m = mesure_maitre(d, c, 1);
        for (short i = 1; i <= m->total(); i++)
            if (const CNote* n = m->get_note_item(i)) out.push_back(n);
    }
    return out;
}

class OpenedMidiSpelling : public OpeningMidiScore {
protected:
    // Opens a file of one melody in quarter notes under the key of `sharps` (flats below 0),
    // minor when `minor`, or without a key signature when `keyed` is false.
    void open_melody(const std::vector<int>& pitches, int sharps, bool minor, bool keyed = true)
    {
        SmfTrack tempo, melody;
        tempo.tempo(0, 500000).time_sig(0, 4, 2);
        if (keyed) tempo.key_sig(0, sharps, minor ? 1 : 0);
        melody.text(0, 0x03, "Piano");
        for (int p : pitches) melody.note(0, 0, p, 480);
        write_bytes(folder / "Melodie.mid", smf(1, 480, {tempo.end(), melody.end()}));
        if (doc != before) destroy_document(doc);  // the file opened before this one
        doc = before;
        ASSERT_EQ(load_midi_document((folder / "Melodie.mid").c_str()), 1);
    }
    void read(Names& names, Names& signs)
    {
        for (const CNote* n : notes_of_staff_one(doc)) {
            names.push_back(written_name(n, get_clef_start(1, 1)));
            signs.push_back(shown_sign(n));
        }
    }
};

TEST_F(OpenedMidiSpelling, EachPitchIsSpelledByItsKeyAndShowsTheSignsItsLineCallsFor)
{
    struct Case {
        const char* what;
        int sharps;
        bool minor, keyed;
        std::vector<int> pitches;
        Names names, signs;
    };
    const std::vector<Case> cases = {
        {"C major: a rising chromatic step; the second C sharp keeps the sign before it",
         0,
         false,
         true,
         {60, 61, 62, 61},
         {"C", "C#", "D", "C#"},
         {"", "#", "", ""}},
        {"C major: the same step falling; the C after the C sharp shows its natural",
         0,
         false,
         true,
         {62, 61, 60, 63},
         {"D", "C#", "C", "D#"},
         {"", "#", "n", "#"}},
        {"C major: the raised fourth and fifth, the lowered seventh",
         0,
         false,
         true,
         {66, 67, 68, 70},
         {"F#", "G", "G#", "Bb"},
         {"#", "", "#", "b"}},
        {"no key signature reads as C major",
         0,
         false,
         false,
         {61, 66, 68, 70},
         {"C#", "F#", "G#", "Bb"},
         {"#", "#", "#", "b"}},
        {"G major: the key's F sharp unsigned, F shows its natural, the raised tonic and fourth",
         1,
         false,
         true,
         {66, 65, 68, 73},
         {"F#", "F", "G#", "C#"},
         {"", "n", "#", "#"}},
        {"D major: the raised fifth and the lowered seventh",
         2,
         false,
         true,
         {70, 72, 74, 73},
         {"A#", "C", "D", "C#"},
         {"#", "n", "", "#"}},
        {"F major: the key's B flat, B natural raised, E flat lowered, C sharp raised",
         -1,
         false,
         true,
         {70, 71, 75, 73},
         {"Bb", "B", "Eb", "C#"},
         {"", "n", "b", "#"}},
        {"B flat major: A flat lowered, E natural raised",
         -2,
         false,
         true,
         {68, 64, 63, 66},
         {"Ab", "E", "Eb", "F#"},
         {"b", "n", "b", "#"}},
        {"A minor: the leading note and raised sixth sharp, the lowered second flat",
         0,
         true,
         true,
         {68, 69, 66, 70},
         {"G#", "A", "F#", "Bb"},
         {"#", "", "#", "b"}},
        {"D minor: the leading note C sharp, B natural raised",
         -1,
         true,
         true,
         {73, 74, 71, 70},
         {"C#", "D", "B", "Bb"},
         {"#", "", "n", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open_melody(c.pitches, c.sharps, c.minor, c.keyed);
        Names names, signs;
        read(names, signs);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(signs, c.signs);
    }
}

// Sets the sign of note `n` of a score in C major and the pitch it then sounds.
void sign(CNote* n, short alt)
{
    n->alt = alt;
    n->pitch = (short)(n->pitch + (alt == 4 ? 1 : alt == 2 ? -1 : 0));
}

TEST_F(OpenedMidiSpelling, AScoreWrittenWithSharpsIsOpenedAgainAsWritten)
{
    Names written;
    {
        ScoreBuilder score(1, 3);
        score.clef(1, 1, 1);
        score.key(1, 1, 0);
        // C C# D D# | E F F# G | G# A Bb B, the B with its natural after the B flat (y 32 is
        // middle C, 3 units a step).
        const short ys[12] = {32, 32, 29, 29, 26, 23, 23, 20, 20, 17, 14, 14};
        const short signs[12] = {0, 4, 0, 4, 0, 0, 4, 0, 4, 0, 2, 3};
        for (short k = 0; k < 12; k++) sign(score.note((short)(1 + k / 4), 1, ys[k]), signs[k]);
        Document* d = score.d;
        for (const CNote* n : notes_of_staff_one(d)) written.push_back(written_name(n, 1));
        ASSERT_EQ(written, (Names{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "Bb", "B"}));
        const char* why = nullptr;
        ASSERT_EQ(exporter_midi_document(d, (folder / "Gamme.mid").c_str(), 3, &why), 1) << why;
    }
    doc = before;  // the open score the file is opened over
    ASSERT_EQ(load_midi_document((folder / "Gamme.mid").c_str()), 1);
    Names opened, signs;
    for (const CNote* n : notes_of_staff_one(doc)) {
        opened.push_back(written_name(n, get_clef_start(1, 1)));
        signs.push_back(shown_sign(n));
    }
    EXPECT_EQ(opened, written);
    EXPECT_EQ(signs, (Names{"", "#", "", "#", "", "", "#", "", "#", "", "b", "n"}));
}

}  // namespace
