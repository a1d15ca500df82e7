// The program on a private X server opens a multi-track Standard MIDI File (a melody with its
// words, a band track on two channels with two instruments, no tempo event), shows its page and
// exports it with "Fichier" > "Exporter en MIDI..." (one track a staff); an exported file opens
// again. An outside reader (Python's mido) finds in the exported file every note of the
// original with its channel, pitch, start, end and instrument, and every syllable. A name typed
// with accents is the file's name in UTF-8. The screenshots are written for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../app/XWindows.h"
#include "support/TestPaths.h"
#include "platform/XClient.h"
#include "SmfBuilder.h"
#include "framework/XClose.h"
#include "framework/XKeys.h"
#include "midi/MidiExport.h"
#include "midi/MidiImport.h"
#include "score/ScoreBuilder.h"
#include "score/DocumentFileSupport.h"
#include "support/ProgramOnX.h"

namespace midi_export_on_x {

namespace {

// Every note as "note channel pitch start end program" in milliseconds, every syllable as
// "lyric time text", sorted.
const char* kReader = R"(import sys
import mido
f = mido.MidiFile(sys.argv[1])
events = []
for number, track in enumerate(f.tracks):
    now = 0
    for order, m in enumerate(track):
        now += m.time
        events.append((now, number, order, m))
events.sort(key=lambda e: (e[0], e[1], e[2]))
tempo, last_tick, seconds = 500000, 0, 0.0
program, sounding, out = {}, {}, []
for tick, _, _, m in events:
    seconds += (tick - last_tick) * tempo / 1e6 / f.ticks_per_beat
    last_tick = tick
    ms = round(seconds * 1000)
    if m.type == 'set_tempo':
        tempo = m.tempo
    elif m.type == 'program_change':
        program[m.channel] = m.program
    elif m.type == 'note_on' and m.velocity > 0:
        sounding.setdefault((m.channel, m.note), []).append((ms, program.get(m.channel, -1)))
    elif m.type in ('note_off', 'note_on') and sounding.get((m.channel, m.note)):
        start, p = sounding[(m.channel, m.note)].pop(0)
        out.append('note %d %d %d %d %d' % (m.channel, m.note, start, ms, p))
    elif m.type == 'lyrics':
        out.append('lyric %d %s' % (ms, m.text))
for line in sorted(out):
    print(line)
)";

// Three tracks, 4/4, no tempo event: a melody with one syllable a note (placed just before it),
// a band track playing a bass on channel 2 and drums on channel 10.
Bytes song_with_words()
{
    SmfTrack head, melody, band;
    head.time_sig(0, 4, 2).key_sig(0, 0, 0).text(0, 0x03, "Chanson").end();
    melody.text(0, 0x03, "Voix").program(0, 0, 73);
    const int tune[] = {72, 74, 76, 77, 79, 77, 76, 74, 72, 76, 79, 84, 79, 76, 72, 72};
    const char* words[] = {"Au ", "clair ", "de ",   "la ",    "lu",   "ne, ", "mon ", "a",
                           "mi ", "Pier",   "rot, ", "prete-", "moi ", "ta ",  "plu",  "me"};
    for (int i = 0; i < 16; i++) melody.text(0, 0x05, words[i]).note(0, 0, tune[i], 480);
    band.text(0, 0x03, "Groupe").program(0, 1, 33).program(0, 9, 0);
    const int bass[] = {48, 43, 45, 41, 48, 43, 48, 36};
    for (int p : bass) band.on(0, 1, p).on(0, 9, 36).off(480, 9, 36).on(0, 9, 38).off(480, 1, p).off(0, 9, 38);
    return smf(1, 480, {head, melody.end(), band.end()});
}

class MidiExportOnX : public ::testing::Test, protected ProgramOnX {
protected:
    unsigned long screen_window() const { return top_window().id; }
    std::string step_picture() const override { return kOutput + "/midi_export_step.png"; }
    // Staff lines on the screen below the window's bars (at least `lines` of them).
    bool staves_shown(const std::string& png, size_t lines)
    {
        cairo_surface_t* image = screenshot(server.display(), png);
        if (!image) return false;
        std::vector<int> rows = staff_rows(image, 120);
        cairo_surface_destroy(image);
        size_t n = 0;
        for (int y : rows) n += y >= 100;
        return n >= lines;
    }
    // Starts the program with `file`, accepts the choice of soloists and waits for the page.
    pid_t open_in_program(const std::string& file, const std::string& page_png)
    {
        pid_t pid = start_program_on_x(home, server.display(), program_dir, {file});
        EXPECT_TRUE(wait_for([&] { return screen_window() != 0 && !screen_bytes().empty(); }));
        // The choice of soloists comes up over the frame once the file is read; Return accepts it.
        EXPECT_TRUE(screen_settled(server.display(), step_png())) << "the drawing is finished";
        EXPECT_TRUE(wait_for([&] {
            for (unsigned long w : top_level_x_windows(server.display())) send_x_key(server.display(), w, "Return");
            return staves_shown(page_png, 5);
        })) << "the page shows its staves";
        return pid;
    }
    // Ends the program at once (the test has what it needs), without the question whether to
    // keep the imported score.
    static void end_program(pid_t pid)
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    std::vector<std::string> read_with_mido(const std::string& file) const { return python_lines(kReader, file); }

    const std::string program_dir = program_folder();
};

TEST_F(MidiExportOnX, AnOpenedFileIsExportedWithEveryNote)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string original = home / "Chanson.mid";
    write_bytes(original, song_with_words());
    pid_t pid = open_in_program(original, kOutput + "/midi_export_page.png");

    // "Fichier" > "Exporter en MIDI..." (the eleventh item that can be chosen), the kind offered
    // (one track a staff) with OK, then a name in the save dialog. The keys reach the program
    // in the order they are typed.
    ASSERT_TRUE(menu_opens([&] {
        click(server.display(), {screen_window(), 0, 0, 0, 0}, 30, 32);
    })) << "the menu opens";
    ASSERT_TRUE(menu_down(11));
    cairo_surface_destroy(screenshot(server.display(), kOutput + "/midi_export_menu.png"));
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the kind of file is asked";
    cairo_surface_destroy(screenshot(server.display(), kOutput + "/midi_export_kind.png"));
    // The save dialog proposes the score's name with the extension in lower case; Return takes it.
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the file name is asked";
    cairo_surface_destroy(screenshot(server.display(), kOutput + "/midi_export_name.png"));
    key("Return");
    std::string exported;
    ASSERT_TRUE(wait_for([&] {
        for (const auto& e : std::filesystem::recursive_directory_iterator(home.path()))
            if (e.path().filename() == "Chanson.mid" && e.path() != original) exported = e.path().string();
        return !exported.empty();
    })) << "the file is written";
    for (const auto& e : std::filesystem::recursive_directory_iterator(home.path()))
        EXPECT_NE(e.path().extension(), ".MID") << e.path();
    end_program(pid);

    // Every note and syllable of the original, with its channel and instrument.
    std::vector<std::string> expected = read_with_mido(original);
    ASSERT_EQ(expected.size(), 16u + 16u + 24u);
    EXPECT_EQ(read_with_mido(exported), expected);
    std::filesystem::copy_file(exported, kOutput + "/midi_export_from_program.mid",
                               std::filesystem::copy_options::overwrite_existing);
}

// A file the export wrote (one track a staff, a staff for each channel of the band track)
// opens again in the program as a score.
TEST_F(MidiExportOnX, AnExportedFileOpensAgain)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string exported = home / "export.MID";
    {
        const std::string original = home / "Chanson.mid";
        write_bytes(original, song_with_words());
        ScoreBuilder score(1, 1);
        score.clef(1, 1, 1);
        ASSERT_EQ(importer_midi(score.d, original.c_str()), 1) << midi_import_error();
        for (short n = 1; n <= score.d->tot_ins; n++) score.d->ins[n].in_roll &= ~3;
        const char* why = nullptr;
        ASSERT_EQ(exporter_midi_document(score.d, exported.c_str(), 3, &why), 1) << why;
        EXPECT_EQ(read_with_mido(exported), read_with_mido(original));
    }
    end_program(open_in_program(exported, kOutput + "/midi_export_again.png"));
}

// Every tempo change as "tempo tick microseconds".
const char* kTempoReader = R"(import sys
import mido
f = mido.MidiFile(sys.argv[1])
for track in f.tracks:
    now = 0
    for m in track:
        now += m.time
        if m.type == 'set_tempo':
            print('tempo %d %d' % (now, m.tempo))
)";

// Two tracks at 127.66 quarter notes a minute: a melody that climbs over the staff for 32
// measures, several lines of them, and a band track under it.
Bytes fine_tempo_song()
{
    SmfTrack head, melody, band;
    head.tempo(0, 470000).time_sig(0, 4, 2).key_sig(0, 0, 0).text(0, 0x03, "Valse lente").end();
    melody.text(0, 0x03, "Flute").program(0, 0, 73);
    for (int i = 0; i < 128; i++) melody.note(0, 0, 72 + (i * 5) % 17, 480);
    band.text(0, 0x03, "Basse").program(0, 1, 32);
    for (int i = 0; i < 32; i++) band.note(0, 1, 36 + (i * 7) % 12, 1920);
    return smf(1, 480, {head, melody.end(), band.end()});
}

// A file at 127.66 quarter notes a minute: its page numbers the measures at the start of each
// line, and the export writes its own tempo back, every note at its millisecond.
TEST_F(MidiExportOnX, AFileBetweenWholeTempos)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string original = home / "Valse.mid";
    write_bytes(original, fine_tempo_song());
    pid_t pid = open_in_program(original, kOutput + "/midi_fine_tempo_page.png");
    ASSERT_TRUE(menu_opens([&] {
        click(server.display(), {screen_window(), 0, 0, 0, 0}, 30, 32);
    })) << "the menu opens";
    ASSERT_TRUE(menu_down(11));
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the kind of file is asked";
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the file name is asked";
    // The name and Return: the file written under that name tells they were taken.
    for (const char* k : {"l", "e", "n", "t", "e"}) key(k);
    key("Return");
    std::string exported;
    ASSERT_TRUE(wait_for([&] {
        for (const auto& e : std::filesystem::recursive_directory_iterator(home.path()))
            if (e.path().filename() == "lente.mid") exported = e.path().string();
        return !exported.empty();
    })) << "the file is written";
    end_program(pid);

    const std::vector<std::string> tempos = python_lines(kTempoReader, exported);
    ASSERT_FALSE(tempos.empty());
    // The tempo in force from the start: the last one at tick 0.
    std::string opening;
    for (const std::string& t : tempos)
        if (t.rfind("tempo 0 ", 0) == 0) opening = t;
    EXPECT_EQ(opening, "tempo 0 469998") << "127.66 to the microsecond or so, not 128's 468750";
    std::vector<std::string> expected = read_with_mido(original);
    ASSERT_EQ(expected.size(), 128u + 32u);
    EXPECT_EQ(read_with_mido(exported), expected);
}

// A score of four (or `measures`) measures of quarter notes in 4/4, saved to `path` to open in
// the score editor.
constexpr short kExportMeasures = 4;
short write_export_score(const std::string& path, short measures = kExportMeasures)
{
    ScoreBuilder score(1, measures);
    score.clef(1, 1, 1);
    score.time(1, 1, 4, 4);
    for (short m = 1; m <= measures; m++)
        for (short i = 0; i < 4; i++) score.note(m, 1, (short)(26 - 3 * i), 3);
    Document* d = score.d;
    d->sub_doc[d->cur_sub_doc].rpar = CRect{};
    d->sub_doc[d->cur_sub_doc].rpar.x2 = -1;  // maximised
    return save_to(d, path);
}

// Every file name under `folder`, as its bytes on disk.
std::vector<std::string> names_under(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) out.push_back(e.path().filename());
    return out;
}

// "Fichier" > "Exporter en MIDI..." in the score editor, the kind offered taken with OK, then
// "Frère Jacques" typed in the save dialog by the X server's keyboard (xdotool, which types the
// accented letter as a keyboard that has it does) and Return: the file is written under that
// name in UTF-8, no name on disk is in Windows-1252, and mido reads every note of the score.
TEST_F(MidiExportOnX, AnAccentedNameTypedInTheSaveDialogIsTheFilesNameInUtf8)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string xdotool = XvfbServer::find_program("xdotool");
    ASSERT_FALSE(xdotool.empty()) << "xdotool is needed";
    const std::string name = "Fr\xC3\xA8re Jacques";  // UTF-8, as xdotool types it
    const std::string score = home / "export.bcc";
    ASSERT_EQ(write_export_score(score), 1);
    const pid_t pid = start_program_on_x(home, server.display(), program_dir, {"--editor", score});
    ASSERT_TRUE(wait_for([&] { return screen_window() != 0 && staff_shown(kNoPicture); })) << "the score";
    ASSERT_TRUE(settled());
    ASSERT_TRUE(menu_opens([&] {
        click(server.display(), {screen_window(), 0, 0, 0, 0}, 30, 32);
    })) << "the menu opens";
    // "Exporter en MIDI...": the ninth item that can be chosen, the two saving items greyed for
    // a score just opened.
    ASSERT_TRUE(menu_down(9));
    shot("midi_export_editor_menu.png");
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the kind of file is asked";
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the file name is asked";
    ASSERT_TRUE(settled()) << "the save dialog is drawn";
    const std::string focus =
        "DISPLAY=" + server.display() + " " + xdotool + " windowfocus --sync " + std::to_string(top_window().id);
    ASSERT_EQ(std::system(focus.c_str()), 0);
    // The keyboard has a key for "è", as a French one does: the program reads it whenever it
    // comes to the key, which a busy machine may put off until after the name is typed; so it is
    // here, the program held while xdotool types and let go afterwards.
    ASSERT_TRUE(give_x_key(server.display(), "egrave"));
    const std::string typed = "DISPLAY=" + server.display() + " " + xdotool + " type --delay 20 '" + name + "'";
    EXPECT_TRUE(dialog_answers([&] {
        ::kill(pid, SIGSTOP);
        EXPECT_EQ(std::system(typed.c_str()), 0);
        ::kill(pid, SIGCONT);
    })) << "the name shows as it is typed";
    shot("midi_export_accented_typed.png");
    const std::string enter = "DISPLAY=" + server.display() + " " + xdotool + " key Return";
    ASSERT_EQ(std::system(enter.c_str()), 0);
    std::string exported;
    ASSERT_TRUE(wait_for([&] { return !(exported = find_in_home(name + ".mid")).empty(); }))
        << "the file is written under its UTF-8 name; the names in the user's folder: "
        << testing::PrintToString(names_under(home / "data"));
    ASSERT_TRUE(wait_for([&] { return midi_file_complete(exported); }));
    ASSERT_TRUE(settled());
    shot("midi_export_accented.png");
    EXPECT_EQ(read_with_mido(exported).size(), 4u * kExportMeasures) << "mido reads every note of the file";
    for (const std::string& on_disk : names_under(home.path()))
        EXPECT_EQ(on_disk.find('\xE8'), std::string::npos) << "a name in Windows-1252: " << on_disk;
    end_program(pid);
}

// A score of one measure opens in the score editor: its staff, short as it is, is seen on the
// screen; the export from there writes its four notes.
TEST_F(MidiExportOnX, AScoreOfOneMeasureShowsItsStaffAndIsExported)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string score = home / "une.bcc";
    ASSERT_EQ(write_export_score(score, 1), 1);
    const pid_t pid = start_program_on_x(home, server.display(), program_dir, {"--editor", score});
    ASSERT_TRUE(wait_for([&] { return screen_window() != 0 && staff_shown(kNoPicture); })) << "the staff";
    ASSERT_TRUE(settled());
    shot("midi_export_one_measure.png");
    ASSERT_TRUE(menu_opens([&] {
        click(server.display(), {screen_window(), 0, 0, 0, 0}, 30, 32);
    })) << "the menu opens";
    ASSERT_TRUE(menu_down(9));
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the kind of file is asked";
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the file name is asked";
    key("Return");
    std::string exported;
    ASSERT_TRUE(wait_for([&] { return !(exported = find_in_home("une.mid")).empty(); })) << "the file is written";
    ASSERT_TRUE(wait_for([&] { return midi_file_complete(exported); }));
    EXPECT_EQ(read_with_mido(exported).size(), 4u);
    end_program(pid);
}

// The score of `write_export_score` whose last measure is a 100+100+100 over 32 (300 beats, more
// than a MIDI file's time signature can say) filled with quarter notes.
short write_overlong_measure_score(const std::string& path)
{
    ScoreBuilder score(1, kExportMeasures);
    score.clef(1, 1, 1);
    score.time(1, 1, 4, 4);
    for (short m = 1; m < kExportMeasures; m++)
        for (short i = 0; i < 4; i++) score.note(m, 1, (short)(26 - 3 * i), 3);
    CTimeSig* t = score.time(kExportMeasures, 1, 100, 32);
    t->upper[2] = t->upper[3] = 100;
    t->lower[2] = t->lower[3] = 32;
    CMeasure* last = score.measure(kExportMeasures, 1);
    last->tot_beat = 300;
    last->length = 300 * last->length_beat;
    for (short i = 0; i < 37; i++) score.note(kExportMeasures, 1, (short)(26 - (i % 5) * 3), 3);
    Document* d = score.d;
    d->sub_doc[d->cur_sub_doc].rpar = CRect{};
    d->sub_doc[d->cur_sub_doc].rpar.x2 = -1;  // maximised
    return save_to(d, path);
}

// A saved score ending in a 300/32 measure, exported from the score editor as the user does
// with the X server's keyboard (xdotool): the export is refused with a message the user sees,
// no file is written, and once the message is closed the program takes the next key.
TEST_F(MidiExportOnX, AMeasureOfMoreThan255BeatsIsRefusedWithAMessageAndTheProgramGoesOn)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string xdotool = XvfbServer::find_program("xdotool");
    ASSERT_FALSE(xdotool.empty()) << "xdotool is needed";
    const std::string score = home / "long.bcc";
    ASSERT_EQ(write_overlong_measure_score(score), 1);
    const pid_t pid = start_program_on_x(home, server.display(), program_dir, {"--editor", score});
    ASSERT_TRUE(wait_for([&] { return screen_window() != 0 && staff_shown(kNoPicture); })) << "the score";
    ASSERT_TRUE(settled());
    const auto x_key = [&](const char* name) {
        const std::string command = "DISPLAY=" + server.display() + " " + xdotool + " key " + name;
        EXPECT_EQ(std::system(command.c_str()), 0) << name;
    };
    ASSERT_TRUE(menu_opens([&] {
        click(server.display(), {screen_window(), 0, 0, 0, 0}, 30, 32);
    })) << "the menu opens";
    ASSERT_TRUE(menu_lights(8, [&] {
        for (int i = 0; i < 9; i++) x_key("Down");
    }));
    ASSERT_TRUE(dialog_opens([&] { x_key("Return"); })) << "the kind of file is asked";
    ASSERT_TRUE(dialog_opens([&] { x_key("Return"); })) << "the file name is asked";
    const std::string focus =
        "DISPLAY=" + server.display() + " " + xdotool + " windowfocus --sync " + std::to_string(top_window().id);
    ASSERT_EQ(std::system(focus.c_str()), 0);
    const std::string typed = "DISPLAY=" + server.display() + " " + xdotool + " type --delay 20 'Trop long'";
    EXPECT_TRUE(dialog_answers([&] { EXPECT_EQ(std::system(typed.c_str()), 0); })) << "the name shows as it is typed";
    shot("midi_export_overlong_name.png");
    EXPECT_TRUE(dialog_opens([&] { key("Return"); })) << "the refusal is shown";
    ASSERT_TRUE(settled());
    shot("midi_export_overlong_refused.png");
    EXPECT_EQ(find_in_home("Trop long.mid"), "") << "no file is written";
    // The message ends by its OK (Return), and the keys reach the program again: Ctrl+Q ends it.
    EXPECT_TRUE(dialog_closes([&] { x_key("Return"); })) << "the message closes";
    x_key("ctrl+q");
    EXPECT_TRUE(wait_program_exit(pid)) << "the program takes Ctrl+Q after the refusal";
    EXPECT_EQ(find_in_home("Trop long.mid"), "");
}

}  // namespace

}  // namespace midi_export_on_x
