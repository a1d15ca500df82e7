#include "midi/MidiComposition.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "OpeningMidiScore.h"
#include "SmfBuilder.h"
#include "framework/CApplication.h"
#include "framework/CPrinter.h"
#include "framework/CUserPanel.h"
#include "layout/PageBreaking.h"
#include "layout/PageSetup.h"
#include "layout/ScoreDrawing.h"
#include "platform/TempFolder.h"
#include "midi/CMidi.h"
#include "midi/MidiExport.h"
#include "score/CKeySig.h"
#include "score/CMeasure.h"
#include "score/CNote.h"
#include "score/ScoreItems.h"
#include "score/Document.h"
#include "score/DocumentReader.h"
#include "score/DocumentServices.h"
#include "score/DocumentWriter.h"
#include "score/Records.h"
#include "score/MusicGlobals.h"
#include "score/Piste.h"
#include "framework/ProgramFiles.h"
#include "support/ProgramGlobals.h"
#include "support/StaffLines.h"

namespace {

// Opening a MIDI file of its own ("Nocturne.MID") as a score.
class MidiComposition : public OpeningMidiScore {
protected:
    std::string file(const Bytes& b)
    {
        write_bytes(folder / "Nocturne.MID", b);
        return folder / "Nocturne.MID";
    }
    static Bytes song()
    {
        SmfTrack tempo, melody, bass;
        tempo.tempo(0, 750000).time_sig(0, 3, 2).end();
        melody.text(0, 0x03, "Piano").cc(0, 0, 91, 40);
        for (int i = 0; i < 6; i++) melody.note(0, 0, 72 + i, 480);
        bass.text(0, 0x03, "Basse").cc(0, 1, 7, 0);
        for (int i = 0; i < 3; i++) bass.note(0, 1, 40, 960);
        return smf(1, 480, {tempo, melody.end(), bass.end()});
    }
    short staves() { return doc->sys[1]->tot_por; }
    short columns(short s) { return doc->por[doc->sys[1]->por[s]]->tot_mes; }
};

TEST_F(MidiComposition, OpensTheFileFromTheTemplateWithStaffOneAsSoloist)
{
    ASSERT_EQ(load_midi_document(file(song()).c_str()), 1);
    ASSERT_NE(doc, before);
    EXPECT_STREQ(doc->nom->get(), "Nocturne");
    EXPECT_EQ(doc->tempo, 80);
    ASSERT_EQ(staves(), 2);
    EXPECT_EQ(doc->ins[1].in_roll & 3, 3);
    EXPECT_EQ(doc->ins[2].in_roll & 3, 0);
    EXPECT_EQ(doc->ins[1].effet[91], 100);  // the soloist's effects are set for playing along
    EXPECT_EQ(doc->ins[1].effet[93], 0);
    EXPECT_EQ(doc->ins[2].effet[7], 64);  // a silent accompaniment is made audible
    for (short s = 1; s <= 2; s++) {
        EXPECT_STREQ(doc->ins[s].nom, "");
        EXPECT_EQ(doc->ins[s].num_type, -2) << "measures numbered at the start of each line only";
        EXPECT_EQ(doc->ins[s].num_dx, -4);
        ASSERT_EQ(columns(s), 2);
        int32_t start = 0;
        for (short c = 1; c <= 2; c++) {
            CMeasure* m = mesure_maitre(doc, c, s);
            EXPECT_EQ(m->flags & 0x4, 0);
            EXPECT_EQ(m->pa, s);
            EXPECT_EQ(m->start, start);
            start += m->length;
        }
        EXPECT_EQ(mesure_maitre(doc, 2, s)->end_bar, 4);
    }
    EXPECT_EQ(doc->sub_doc[1].tot_piste, 2);
    EXPECT_EQ(working_mode, 8);
    EXPECT_EQ(doc->modif, 1);
    EXPECT_EQ(doc->sans_titre, 1);
    EXPECT_EQ(file_opening, 0);
}

TEST_F(MidiComposition, ADamagedFileIsSaidAndTheOpenScoreStays)
{
    short warnings = application->shown.warnings;
    Bytes damaged = song();
    damaged.resize(damaged.size() - 10);
    EXPECT_EQ(load_midi_document(file(damaged).c_str()), 0);
    EXPECT_EQ(doc, before);
    EXPECT_EQ(application->shown.warnings, warnings + 1);
    EXPECT_NE(std::string(application->shown.last_warning.get()).find("fin du fichier"), std::string::npos)
        << application->shown.last_warning.get();
    EXPECT_EQ(file_opening, 0);
}

TEST_F(MidiComposition, RefusalsLeaveTheOpenScore)
{
    file_opening = 1;  // another load runs
    EXPECT_EQ(load_midi_document(file(song()).c_str()), 0);
    file_opening = 0;
    midi_composition_hooks.close_document = [] { return (short)0; };  // the user keeps it
    EXPECT_EQ(load_midi_document(file(song()).c_str()), 0);
    EXPECT_EQ(doc, before);
    midi_composition_hooks = default_midi_composition_hooks();
    midi_composition_hooks.choose_soloists = [](Document*, MidiCompositionChoice*) { return (short)0; };  // cancel
    EXPECT_EQ(load_midi_document(file(song()).c_str()), 0);
    EXPECT_EQ(file_opening, 0);
    doc = before;
}

TEST_F(MidiComposition, VariationsStaffCopiesTheSoloist)
{
    midi_composition_hooks.choose_soloists = [](Document* d, MidiCompositionChoice* choice) {
        d->ins[2].in_roll |= 3;
        choice->variations = 1;
        return (short)1;
    };
    ASSERT_EQ(load_midi_document(file(song()).c_str()), 1);
    ASSERT_EQ(staves(), 3);
    EXPECT_EQ(columns(3), 2);
    EXPECT_EQ(doc->ins[3].color, 0xFF0000);
    EXPECT_EQ(doc->ins[3].canal, doc->ins[2].canal);
    EXPECT_EQ(doc->ins[3].effet[91], 100);
    EXPECT_EQ(doc->ins[1].in_roll & 1, 0);
}

// A file of sixteen parts whose tenth plays the drums opens with the drums at the percussion
// mixer's levels, 100 each, as it opens again once saved: the mixer shows what plays. A file of
// other parts keeps the drums as written.
TEST_F(MidiComposition, TheDrumsOfSixteenPartsOpenAtTheMixersLevels)
{
    constexpr short kDrums = 10;
    constexpr int kDrumChannel = 9;  // channel 10, from 0 in the file
    const struct {
        const char* what;
        int parts, drums;  // the part on the drum channel
        bool levels;
    } cases[] = {
        {"sixteen parts, the tenth on the drum channel", 16, 10, true},
        {"fifteen parts", 15, 10, false},
        {"sixteen parts, the eleventh on the drum channel", 16, 11, false},
    };
    for (const auto& c : cases) {
        SmfTrack tempo;
        tempo.tempo(0, 500000).time_sig(0, 4, 2).end();
        std::vector<SmfTrack> parts{tempo};
        for (int t = 1; t <= c.parts; t++) {
            // Each part on a channel of its own: the drums' and the tenth's trade places.
            const int channel = t == c.drums ? kDrumChannel : t == kDrums ? c.drums - 1 : t - 1;
            SmfTrack part;
            for (int i = 0; i < 4; i++) part.note(0, channel, channel == kDrumChannel ? 36 + 2 * (i % 2) : 48 + t, 480);
            parts.push_back(part.end());
        }
        if (doc != before) destroy_document(doc);
        doc = before;
        ASSERT_EQ(load_midi_document(file(smf(1, 480, parts)).c_str()), 1) << c.what;
        ASSERT_GE(doc->tot_ins, kDrums) << c.what;
        EXPECT_EQ(drum_levels_apply(doc), c.levels) << c.what;
        EXPECT_EQ(doc->ins[kDrums].percu != 0, c.levels) << c.what;
        for (int key = 0; c.levels && key < 128; key++)
            EXPECT_EQ(doc->ins[kDrums].map[key], 100) << c.what << ", key " << key;
    }
}

// Where a measure of a page stands, from its page's left and top edges.
struct MeasurePlace {
    short page, left, right, top;
};

// Every measure of every system of every page, where it stands.
std::vector<MeasurePlace> measure_places(Document* d)
{
    std::vector<MeasurePlace> out;
    for (short p = 1; p <= d->tot_pag; p++)
        for (short k = 1; d->pag[p] && k <= d->pag[p]->tot_sys; k++) {
            Systeme* sys = d->sys[d->pag[p]->sys[k]];
            for (short j = 1; j <= sys->tot_por; j++) {
                Portee* staff = d->por[sys->por[j]];
                for (short i = 1; i <= staff->tot_mes; i++) {
                    CMeasure* m = d->mes[staff->mes[i]];
                    out.push_back({p, m->x, (short)(m->x + m->width), m->py});
                }
            }
        }
    return out;
}

// A soloist's track too long for one staff goes on on the staff the import adds for it: both
// are soloists and both are written out, so that the notation holds every note of the file to
// its last measure.
TEST_F(MidiComposition, ASoloistTooLongForOneStaffGoesOnInNotation)
{
    const int notes = PISTE_MAX_EVENTS / 2 + 400;  // 16ths: 284 measures
    SmfTrack tempo, melody, bass;
    tempo.tempo(0, 500000).time_sig(0, 4, 2).end();
    melody.text(0, 0x03, "Flute");
    for (int i = 0; i < notes; i++) melody.note(0, 0, 72 + i % 12, 120);
    bass.text(0, 0x03, "Basse");
    bass.note(0, 1, 40, 1920);
    ASSERT_EQ(load_midi_document(file(smf(1, 480, {tempo, melody.end(), bass.end()})).c_str()), 1);
    ASSERT_EQ(staves(), 3) << "the melody, its continuation and the bass";
    const short measures = columns(1);
    EXPECT_EQ(measures, notes * 120 / 1920 + (notes * 120 % 1920 != 0));
    short continuation = 0;
    for (short s = 2; s <= staves(); s++)
        if (doc->ins[s].canal == doc->ins[1].canal) continuation = s;
    ASSERT_NE(continuation, 0);
    EXPECT_EQ(doc->ins[continuation].in_roll & 3, 3) << "a soloist as the staff it continues";
    EXPECT_EQ(doc->ins[5 - continuation].in_roll & 3, 0) << "the bass stays accompaniment";
    // Every note of the file written (a soloist's track gives its notes to the notation), the
    // last measures on the continuing staff.
    int written = 0;
    short last_written = 0;
    for (short s : {(short)1, continuation})
        for (short c = 1; c <= measures; c++) {
            CMeasure* m = mesure_maitre(doc, c, s);
            for (short i = 1; i <= m->total(); i++)
                if (m->get_note_item(i)) {
                    written++;
                    if (s == continuation) last_written = std::max(last_written, c);
                }
        }
    EXPECT_EQ(written, notes);
    EXPECT_EQ(last_written, measures) << "written to the last measure";
}

// A part long enough for three staves opens with each of them at its own place in every line
// of every page, one under another, whether it plays there or waits.
TEST_F(MidiComposition, TheStavesOfALongPartStandOneUnderAnotherInEveryLine)
{
    const int notes = PISTE_MAX_EVENTS + 400;  // three staves of events
    SmfTrack melody;
    for (int i = 0; i < notes; i++) melody.note(0, 0, 48 + (i * 5) % 36, 120);
    ASSERT_EQ(load_midi_document(file(smf(0, 480, {melody.end()})).c_str()), 1);
    ASSERT_EQ(staves(), 3);
    ASSERT_GE(doc->tot_pag, 2);
    int lines = 0;
    for (short p = 1; p <= doc->tot_pag; p++)
        for (short k = 1; k <= doc->pag[p]->tot_sys; k++) {
            ASSERT_EQ(doc->sys[doc->pag[p]->sys[k]]->tot_por, 3) << "page " << p << ", line " << k;
            lines++;
        }
    EXPECT_GE(lines, 2);
    EXPECT_EQ(staves_not_apart(doc), "");
}

// The kind of a page block shown on its page and on every page after it.
constexpr short kRepeatedFromItsPage = 3;

// The composition is laid out in pages as it opens. When the program sets the margins, a page
// is the template's paper (A4, 1190 by 1683 units at 50 %) less 10 mm all round, with room for
// the title, page number and composer above the first system, whatever the size of the window;
// else the template's margins stay. Every measure stands inside its page's margins, on
// staves of several soloists too. The pages are numbered when there are several, each of them.
TEST_F(MidiComposition, LaysThePagesOutOnThePaper)
{
    struct Case {
        const char* name;
        short preset, measures, soloists;
        short mm_left, mm_right, mm_top, mm_bottom, mm_inner_top;
        bool several_pages;
    } cases[] = {
        {"preset", 1, 6, 1, 10, 10, 10, 10, 8, false},
        {"template's margins", 0, 6, 1, 15, 15, 15, 15, 0, false},
        {"a long piece", 1, 96, 1, 10, 10, 10, 10, 8, true},
        {"a long piece of three soloists", 1, 96, 3, 10, 10, 10, 10, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        static short preset_choice, soloist_count;
        preset_choice = c.preset;
        soloist_count = c.soloists;
        midi_composition_hooks.choose_soloists = [](Document* d, MidiCompositionChoice* choice) {
            accepter_sans_choix(d, choice);
            for (short n = 2; n <= soloist_count && n <= d->tot_ins; n++) d->ins[n].in_roll |= 3;
            choice->preset_pages = preset_choice;
            choice->title = "Nocturne en mi";
            choice->composer = "F. C.";
            return (short)1;
        };
        SmfTrack tempo;
        tempo.tempo(0, 500000).time_sig(0, 4, 2).end();
        SmfTrack parts[4];
        for (int t = 0; t < 4; t++) {
            SmfTrack& part = parts[t];
            part.text(0, 0x03, "Piano");
            // Quavers, and a run of semiquavers every other measure, over two octaves.
            for (int i = 0; i < 8 * c.measures; i++)
                if (i % 16 < 8)
                    part.note(0, t, 48 + 12 * (t % 3) + i % 24, 240);
                else
                    part.note(0, t, 48 + 12 * (t % 3) + i % 24, 120).note(0, t, 50 + i % 20, 120);
            part.end();
        }
        if (doc != before) destroy_document(doc);
        doc = before;
        ASSERT_EQ(load_midi_document(file(smf(1, 480, {tempo, parts[0], parts[1], parts[2], parts[3]})).c_str()), 1);
        const Sub_document& s = doc->sub_doc[1];
        EXPECT_EQ(s.reduction, 50);
        EXPECT_EQ(s.opti_sys, 1);
        EXPECT_EQ(s.mme_g, c.mm_left);
        EXPECT_EQ(s.mme_d, c.mm_right);
        EXPECT_EQ(s.mme_s, c.mm_top);
        EXPECT_EQ(s.mme_i, c.mm_bottom);
        EXPECT_EQ(s.mmi_s, c.mm_inner_top);
        EXPECT_EQ(s.mx, 1190) << "210 mm at 50 %";
        EXPECT_EQ(s.rmx, 1190);
        EXPECT_EQ(s.rmy, 1683);
        EXPECT_EQ(s.printer_setup, nullptr) << "printed on the user's own printer";
        EXPECT_EQ(doc->mise_en_page_ok, 1);
        EXPECT_EQ(doc->cur_pag, 1) << "the first page is shown";
        ASSERT_GE(doc->tot_pag, 1);
        EXPECT_EQ(doc->tot_pag > 1, c.several_pages) << doc->tot_pag << " pages, " << columns(1) << " measures";
        const std::vector<MeasurePlace> places = measure_places(doc);
        EXPECT_GE(places.size(), (size_t)c.measures);
        for (const MeasurePlace& m : places) {
            EXPECT_GE(m.left, s.me_g + s.mi_g) << "page " << m.page;
            EXPECT_LE(m.right, s.mx - s.me_d - s.mi_d) << "page " << m.page;
            EXPECT_GE(m.top, s.me_s + s.mi_s) << "page " << m.page;
            EXPECT_LE(m.top + 24, s.my - s.me_i - s.mi_i) << "page " << m.page << ": the staff's five lines";
        }
        ASSERT_GE(doc->tot_ptx, 3);
        EXPECT_STREQ(doc->nom->get(), "Nocturne en mi");
        EXPECT_STREQ(doc->ptx[1]->text.get(), "Nocturne en mi");
        EXPECT_STREQ(doc->ptx[3]->text.get(), "F. C.");
        // Counted on a page alone too, where it shows nothing (a later paper may make pages).
        EXPECT_EQ(doc->ptx[2]->text.get(), "- $1 / " + std::to_string(doc->tot_pag) + " -");
        // The page number stands on every page, not on the first alone.
        EXPECT_EQ(doc->ptx[2]->type, kRepeatedFromItsPage);
        EXPECT_EQ(doc->ptx[2]->page, 1);
        // The title centred at the top margin, the number and the composer on either side,
        // all three inside the paper.
        EXPECT_EQ(doc->ptx[1]->x, (s.mx - doc->ptx[1]->w) / 2);
        EXPECT_EQ(doc->ptx[1]->y, s.me_s);
        EXPECT_EQ(doc->ptx[2]->x, s.me_g);
        // The page number clear of the number of the measure that begins each page's first
        // line, which stands over the staff's left end: its font and its lift over the staff.
        const short number_room = (short)(doc->num_font->get_size() - doc->ins[1].num_dy);
        EXPECT_GT(number_room, 0);
        EXPECT_EQ(doc->ptx[2]->y + doc->ptx[2]->h, s.me_s + s.mi_s - number_room);
        EXPECT_EQ(doc->ptx[3]->x + doc->ptx[3]->w, s.mx - s.me_d);
        EXPECT_EQ(doc->ptx[3]->y + doc->ptx[3]->h, s.me_s + s.mi_s);
        // The title above the first line of page 1 and the number of its first measure, in
        // the template's margins too.
        short first_line = SHRT_MAX;
        for (const MeasurePlace& m : places)
            if (m.page == 1) first_line = std::min(first_line, m.top);
        EXPECT_LE(doc->ptx[1]->y + doc->ptx[1]->h + number_room, first_line) << "the title clear of the music";
        for (short b = 1; b <= 3; b++) {
            EXPECT_GE(doc->ptx[b]->x, 0) << "block " << b;
            EXPECT_LE(doc->ptx[b]->x + doc->ptx[b]->w, s.mx) << "block " << b;
        }
    }
}

// A composition that opens on one page, given a smaller paper in the page setup, runs onto
// several: its page number counts them on each, as it does for a composition that opens on
// several; a larger paper that brings it back onto one page shows no number again.
TEST_F(MidiComposition, ThePageNumberFollowsAPaperThatMakesThePagesSeveral)
{
    midi_composition_hooks.choose_soloists = [](Document* d, MidiCompositionChoice* choice) {
        accepter_sans_choix(d, choice);
        choice->preset_pages = 1;
        return (short)1;
    };
    SmfTrack tempo, melody;
    tempo.tempo(0, 500000).time_sig(0, 4, 2).end();
    melody.text(0, 0x03, "Hautbois");
    for (int i = 0; i < 8 * 64; i++) melody.note(0, 0, 60 + (i * 3) % 24, 240);
    if (doc != before) destroy_document(doc);
    doc = before;
    ASSERT_EQ(load_midi_document(file(smf(1, 480, {tempo, melody.end()})).c_str()), 1);
    ASSERT_EQ(doc->tot_pag, 1) << "one page of A4";
    ASSERT_GE(doc->tot_ptx, 2);
    const PrinterDialogs dialogs = printer_dialogs;
    static PageSetupChoice paper;
    printer_dialogs.page_setup = [](const std::vector<std::string>&, PageSetupChoice* choice) {
        choice->landscape = paper.landscape;
        choice->paper_width = paper.paper_width;
        choice->paper_height = paper.paper_height;
        return (short)1;
    };
    struct Case {
        const char* paper;
        short width, height, landscape;  // tenths of a millimetre
        bool several_pages;
    } cases[] = {{"A5", 1480, 2100, 0, true}, {"A3 landscape", 2970, 4200, 1, false}};
    CUserPanel measuring(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paper);
        paper.paper_width = c.width;
        paper.paper_height = c.height;
        paper.landscape = c.landscape;
        CPrinter setup;
        ASSERT_EQ(setup.setup_printer(1), 1);
        prendre_papier_imprimante(setup, 1.0f, 1.0f, &measuring);
        EXPECT_EQ(doc->tot_pag > 1, c.several_pages) << doc->tot_pag << " pages";
        EXPECT_EQ(doc->ptx[2]->text.get(), page_count_text(doc->tot_pag));
        const char* text = doc->ptx[2]->text.get();
        // What the first page shows.
        EXPECT_EQ(shown_page_text(text, (short)std::strlen(text), 1),
                  c.several_pages ? "- 1 / " + std::to_string(doc->tot_pag) + " -" : std::string());
    }
    printer_dialogs = dialogs;
}

// The notes a file strikes as another program reads them: "channel pitch tick", sorted.
std::vector<std::string> strikes_read_by_mido(const std::string& folder, const std::string& file)
{
    const std::string script = folder + "/strikes.py", listing = file + ".txt";
    std::ofstream(script)
        << "import sys, mido\n"
           "now, out = 0, []\n"
           "for m in mido.merge_tracks(mido.MidiFile(sys.argv[1]).tracks):\n"
           "    now += m.time\n"
           "    if m.type == 'note_on' and m.velocity: out.append('%d %d %d' % (m.channel, m.note, now))\n"
           "print('\\n'.join(sorted(out)))\n";
    EXPECT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + file + "' > '" + listing + "'").c_str()), 0);
    std::vector<std::string> lines;
    std::ifstream in(listing);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) lines.push_back(l);
    return lines;
}

// Sixteen measures of a piano part on one track, in G major: the right hand's quavers from G4
// up to C6 over the left hand's half notes from C2 to G3, and a bass on a track of its own.
Bytes piano_song(int channel, int program, bool left_hand)
{
    constexpr int kBars = 16;
    SmfTrack tempo, piano, bass;
    tempo.tempo(0, 500000).time_sig(0, 4, 2).key_sig(0, 1, 0).end();
    piano.text(0, 0x03, "Piano").program(0, channel, program);
    const int right[] = {67, 71, 74, 79, 83, 84, 83, 79};
    const int left[] = {36, 43, 48, 55, 38, 45, 50, 54};
    for (int bar = 0; bar < kBars; bar++)
        for (int half = 0; half < 2; half++) {
            const int low = left[(bar * 2 + half) % 8];
            if (left_hand) piano.on(0, channel, low);
            for (int q = 0; q < 4; q++) piano.note(0, channel, right[(half * 4 + q + bar) % 8], 240);
            if (left_hand) piano.off(0, channel, low);
        }
    bass.text(0, 0x03, "Basse").program(0, 1, 32);
    for (int bar = 0; bar < kBars; bar++) bass.note(0, 1, 31 + bar % 4 * 2, 1920);
    return smf(1, 480, {tempo, piano.end(), bass.end()});
}

// A piano part that a file gives on one track, played by both hands, is written over two staves
// joined by a brace, as a pianist reads it: the notes from middle C up on the upper staff in the
// treble clef, those below it on a staff added underneath in the bass clef, with the part's
// instrument, key and soloist role. Its notation plays every note of the file at its pitch, time
// and channel, and every measure of the pages stands inside the margins. A part for one hand over
// the same range, and drums, keep their one staff.
TEST_F(MidiComposition, APianoPartOnOneTrackIsWrittenOnTwoStaves)
{
    struct Case {
        const char* what;
        int channel, program;
        bool left_hand;
        bool two_staves;
    } cases[] = {
        {"both hands", 0, 0, true, true},
        {"the right hand alone", 0, 0, false, false},
        {"drums", 9, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (doc != before) destroy_document(doc);
        doc = before;
        const Bytes song = piano_song(c.channel, c.program, c.left_hand);
        const std::string path = file(song);
        ASSERT_EQ(load_midi_document(path.c_str()), 1);
        const short piano_staves = c.two_staves ? 2 : 1;
        ASSERT_EQ(staves(), piano_staves + 1) << "the piano's and the bass's";
        const short bass = (short)(piano_staves + 1);
        EXPECT_EQ(doc->ins[bass].in_roll & 3, 0) << "the bass stays accompaniment";
        EXPECT_EQ(doc->ins[1].accol_type != 0 && doc->ins[1].accol_tot == 2, c.two_staves) << "a brace";
        // Each staff's written notes lie on its side of middle C, in its clef, with the key.
        for (short s = 1; s <= piano_staves; s++) {
            SCOPED_TRACE(s);
            EXPECT_EQ(doc->ins[s].in_roll & 3, 3) << "a soloist";
            EXPECT_EQ(doc->ins[s].canal, c.channel + 1);
            EXPECT_EQ(doc->ins[s].patch, doc->ins[1].patch);
            EXPECT_EQ(doc->ins[s].effet[91], 100);
            CMeasure* first = mesure_maitre(doc, 1, s);
            short clef = 1, key = 0;
            for (short i = 1; i <= first->total(); i++) {
                if (CClef* k = first->get_clef_item(i)) clef = k->id;
                if (CKeySig* k = first->get_keysig_item(i)) key = k->value;
            }
            if (c.two_staves) {
                EXPECT_EQ(clef, s == 1 ? 1 : 2);
            }
            EXPECT_EQ(key, 1);
            int written = 0;
            for (short m = 1; m <= columns(s); m++) {
                CMeasure* measure = mesure_maitre(doc, m, s);
                for (short i = 1; i <= measure->total(); i++)
                    if (CNote* n = measure->get_note_item(i)) {
                        written += (n->flags & 2) == 0;  // not the tied end of a note
                        if (c.two_staves) {
                            EXPECT_EQ(n->pitch >= 60, s == 1) << "pitch " << n->pitch;
                        }
                    }
            }
            const int expected = c.two_staves ? (s == 1 ? 128 : 32) : (c.left_hand ? 160 : 128);
            EXPECT_EQ(written, expected);
        }
        const Sub_document& page = doc->sub_doc[1];
        for (const MeasurePlace& m : measure_places(doc)) {
            EXPECT_GE(m.left, page.me_g + page.mi_g) << "page " << m.page;
            EXPECT_LE(m.right, page.mx - page.me_d - page.mi_d) << "page " << m.page;
        }
        const std::string out = folder / "back.mid";
        const char* why = nullptr;
        ASSERT_EQ(exporter_midi_document(doc, out.c_str(), 3, &why), 1) << (why ? why : "");
        EXPECT_EQ(strikes_read_by_mido(folder.path(), out), strikes_read_by_mido(folder.path(), path));
    }
}

// The variations staff plays as the first soloist but stands on its own: a piano soloist's brace
// stays over the piano's staves and none opens on the variations staff.
TEST_F(MidiComposition, TheVariationsStaffTakesNoBraceFromThePianoSoloist)
{
    struct Case {
        const char* what;
        bool left_hand;
        short piano_staves;
    } cases[] = {
        {"a piano for both hands, on two staves", true, 2},
        {"a piano for the right hand, on one staff", false, 1},
    };
    midi_composition_hooks.choose_soloists = [](Document* d, MidiCompositionChoice* choice) {
        d->ins[1].in_roll |= 3;
        choice->variations = 1;
        return (short)1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (doc != before) destroy_document(doc);
        doc = before;
        ASSERT_EQ(load_midi_document(file(piano_song(0, 0, c.left_hand)).c_str()), 1);
        const short variations = staves();
        ASSERT_EQ(variations, c.piano_staves + 2) << "the piano's, the bass's and the variations staff";
        EXPECT_EQ(doc->ins[variations].color, 0xFF0000);
        EXPECT_EQ(doc->ins[variations].canal, doc->ins[1].canal);
        EXPECT_EQ(doc->ins[variations].accol_type, 0) << "no brace on the variations staff";
        EXPECT_EQ(doc->ins[variations].accol_tot, 0);
        EXPECT_EQ(doc->ins[1].accol_type != 0 && doc->ins[1].accol_tot == 2, c.piano_staves == 2)
            << "the piano keeps its own";
    }
}

// The variations staff stands under the last staff of the score, where the linear view draws it,
// whether the soloist takes one staff or two.
TEST_F(MidiComposition, TheVariationsStaffStandsUnderTheLastStaff)
{
    struct Case {
        const char* what;
        bool left_hand;
    } cases[] = {
        {"a piano for both hands, on two staves", true},
        {"a piano for the right hand, on one staff", false},
    };
    midi_composition_hooks.choose_soloists = [](Document* d, MidiCompositionChoice* choice) {
        d->ins[1].in_roll |= 3;
        choice->variations = 1;
        return (short)1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (doc != before) destroy_document(doc);
        doc = before;
        ASSERT_EQ(load_midi_document(file(piano_song(0, 0, c.left_hand)).c_str()), 1);
        const short variations = staves();
        ASSERT_GE(variations, 2);
        EXPECT_EQ(doc->ins[variations].dx, doc->ins[1].dx);
        for (short s = 1; s < variations; s++) EXPECT_GT(doc->ins[variations].dy, doc->ins[s].dy) << "over staff " << s;
    }
}

// The file `path`'s bytes.
std::string bytes_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Saves `d` at `path`, the measures' changing value drawn from a fixed seed; the bytes written.
std::string saved_bytes(Document* d, const std::string& path)
{
    d->path->set(path.c_str());
    seed_measure_noise(7);
    if (!save_document(d)) return "";
    return bytes_of(path);
}

// Saves the open score, reads the file back and saves that again: the two files' bytes are the
// same, or the first place where they differ is told.
void expect_same_after_a_reload(TempFolder& folder)
{
    Document* opened = doc;
    const std::string first = saved_bytes(opened, folder / "first.bcc");
    ASSERT_FALSE(first.empty());
    destroy_document(opened);
    doc = creer_document((folder / "first.bcc").c_str(), "first.bcc");
    ASSERT_EQ(ouvrir_document_texte(doc), 1);
    const std::string second = saved_bytes(doc, folder / "second.bcc");
    if (first == second) return;
    size_t at = 0;
    while (at < first.size() && at < second.size() && first[at] == second[at]) at++;
    ADD_FAILURE() << "differs at byte " << at << ": \"" << first.substr(at > 80 ? at - 80 : 0, 160) << "\" against \""
                  << second.substr(at > 80 ? at - 80 : 0, 160) << "\"";
}

// A piano part for both hands whose last note comes so late that its staff fills more than half
// of the measures a score holds: the staff for the left hand, which would need as many again, is
// not added, and the part stays whole on one staff (once the left hand's staff got the measures
// that were left, shorter than the other, and the page layout read measures it did not have).
TEST_F(MidiComposition, APianoPartTooLongForASecondStaffStaysOnOne)
{
    constexpr int kLastBar = 17000;
    SmfTrack piano;
    piano.text(0, 0x03, "Piano");
    for (int bar = 0; bar < 2; bar++) {
        piano.on(0, 0, 43);
        for (int q = 0; q < 4; q++) piano.note(0, 0, 67 + q * 2, 480);
        piano.off(0, 0, 43);
    }
    piano.note((kLastBar - 2) * 1920, 0, 72, 1920);
    ASSERT_EQ(load_midi_document(file(smf(0, 480, {piano.end()})).c_str()), 1);
    ASSERT_EQ(staves(), 1);
    EXPECT_GE(columns(1), kLastBar);
    for (short c = 1; c <= columns(1); c++) ASSERT_NE(mesure_maitre(doc, c, 1), nullptr) << "column " << c;
    EXPECT_GE(doc->tot_pag, 1);
    expect_same_after_a_reload(folder);
}

// Every MIDI file the program ships (the theme bank and the styles) opens as a score that,
// saved, read back and saved again, writes the same bytes: what the import made is what the
// file keeps.
TEST_F(MidiComposition, EveryShippedMidiFileSavesTheSameAfterAReload)
{
    std::vector<std::string> files;
    for (const char* sub : {"/Banque de th\xC3\xA8mes", "/misc/Styles"}) {
        const std::string dir = program + sub;
        DIR* d = opendir(dir.c_str());
        ASSERT_NE(d, nullptr) << dir;
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mid") == 0) files.push_back(dir + "/" + name);
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        if (doc != before) destroy_document(doc);
        doc = before;
        if (!load_midi_document(path.c_str())) continue;  // a style's file that holds no music
        expect_same_after_a_reload(folder);
    }
}

// Files made here whose import once wrote what did not read back the same: opened, saved, read
// back and saved again, the same bytes; the score keeps what its measures can hold.
TEST_F(MidiComposition, MadeFilesSaveTheSameAfterAReload)
{
    SmfTrack whole_notes_64, halves_80, quarters_140, eighths_255, second_measure;
    const struct {
        const char* what;
        Bytes file;
        int32_t first_length;  // the first measure's length once opened
        int notes;
    } cases[] = {
        // Longer than a measure holds: the signature is left out, the notes stay.
        {"64 whole notes", smf(0, 480, {whole_notes_64.time_sig(0, 64, 0).note(0, 0, 64, 480).end()}), 1920, 1},
        {"80 half notes", smf(0, 480, {halves_80.time_sig(0, 80, 1).note(0, 0, 64, 480).end()}), 1920, 1},
        {"140 quarter notes", smf(0, 480, {quarters_140.time_sig(0, 140, 2).note(0, 0, 64, 480).end()}), 1920, 1},
        // The longest measures that are kept.
        {"255 eighth notes", smf(0, 480, {eighths_255.time_sig(0, 255, 3).note(0, 0, 64, 480).end()}), 255 * 240, 1},
        {"34 whole notes in the second measure",
         smf(0, 480, {second_measure.note(0, 0, 64, 480).time_sig(1440, 34, 0).note(0, 0, 67, 480).end()}), 1920, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (doc != before) destroy_document(doc);
        doc = before;
        ASSERT_EQ(load_midi_document(file(c.file).c_str()), 1);
        EXPECT_EQ(mesure_maitre(doc, 1, 1)->length, c.first_length);
        int notes = 0;
        for (short column = 1; column <= columns(1); column++) {
            CMeasure* m = mesure_maitre(doc, column, 1);
            for (short i = 1; m && i <= m->total(); i++) notes += object_as<CNote>(m->get_item(i)) != nullptr;
        }
        EXPECT_EQ(notes, c.notes);
        expect_same_after_a_reload(folder);
    }
}

}  // namespace
