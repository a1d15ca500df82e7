// The composition assistant arranging a composition in the real program on a private X server:
// a composition with C, E and G in its first measure opens again as the last document, the
// assistant is opened over it (Ctrl+C), its proposals shade the chord grid for the current
// measure, a chord and a style variation are written into the measure, a progression is chosen
// from the view's pop-up menu and written from there, and the composition is exported as a
// MIDI file, which an outside reader (Python's mido) finds the accompaniment in, measure after
// measure, playing the progression's chords, with a program change for every accompaniment
// channel, and rendered offline as a WAV file whose accompaniment sox hears. The screenshots are
// written for a person to look at.
#include "platform/TempFolder.h"
#include "support/TestPaths.h"
#include "platform/XvfbServer.h"
#include "framework/XKeys.h"
#include "XWindows.h"
#include "support/ProgramOnX.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "support/CommandOutput.h"
#include "support/FileBytes.h"

namespace composer_arrangement_on_x {

namespace {

constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kWhite = 0xFFFFFF;
// How far below its top the assistant's window shows nothing in red: the rows from there down
// show the score under it, where the chords written are labelled in red.
constexpr int kUnderAssistant = 500;

// Per measure of 1920 ticks (4/4), the channels (1-16) that start notes in it: "m c c c"; then
// "P c p" for each program change (channel and program 1-based), "T s" the seconds a quarter
// note lasts at the first tempo, and per measure the pitch classes the accompaniment (every
// channel but the melody's and the drums') starts: "C m pc pc pc".
const char* kReader = R"(import sys
import mido
f = mido.MidiFile(sys.argv[1])
measures = {}
classes = {}
programs = []
tempo = 500000
for track in f.tracks:
    now = 0
    for m in track:
        now += m.time
        if m.type == 'note_on' and m.velocity > 0:
            measures.setdefault(now // 1920 + 1, set()).add(m.channel + 1)
            if m.channel not in (0, 9):
                classes.setdefault(now // 1920 + 1, set()).add(m.note % 12)
        elif m.type == 'program_change':
            programs.append((m.channel + 1, m.program + 1))
        elif m.type == 'set_tempo' and now == 0:
            tempo = m.tempo
for k in sorted(measures):
    print(k, ' '.join(str(c) for c in sorted(measures[k])))
for c, p in programs:
    print('P', c, p)
print('T', tempo / 1e6 * 480 / f.ticks_per_beat)
for k in sorted(classes):
    print('C', k, ' '.join(str(c) for c in sorted(classes[k])))
)";

// A WAV file whose header the export has completed: its sizes match the file.
bool finished_wav(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> head(44);
    if (!in.read(reinterpret_cast<char*>(head.data()), 44)) return false;
    const auto size = std::filesystem::file_size(path);
    return size > 44 && le32(head, 4) == size - 8 && le32(head, 40) == size - 44;
}

// The RMS amplitude sox finds in `seconds` of a WAV file from `from` on.
double rms_between(const std::string& wav, double from, double seconds)
{
    const std::string stat =
        run("sox '" + wav + "' -n trim " + std::to_string(from) + " " + std::to_string(seconds) + " stat 2>&1");
    const size_t at = stat.find("RMS     amplitude");
    double rms = -1;
    if (at != std::string::npos) std::sscanf(stat.c_str() + at, "RMS     amplitude: %lf", &rms);
    return rms;
}

class ComposerArrangementOnX : public ::testing::Test, protected ProgramOnX {
protected:
    XWindow frame() const { return largest_shown_window(server.display()); }
    std::string png(const std::string& name) const { return kOutput + "/arrangement_" + name + ".png"; }
    std::string step_picture() const override { return png("step"); }
};

TEST_F(ComposerArrangementOnX, ProposalsProgressionAndTheArrangedAccompanimentExported)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb runs";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is installed";
    const std::string program_dir = program_folder();

    // A new composition with C, E and G as quarters in its first measure, kept in "Mes
    // compositions" and named as the last document.
    std::stringstream model;
    model << std::ifstream(program_dir + "/misc/Compo-1024x768.bcc").rdbuf();
    std::string text = model.str();
    const size_t time_sig = text.find("t(x=32)");
    ASSERT_NE(time_sig, std::string::npos);
    const size_t line_end = text.find('\n', time_sig);
    text.insert(line_end + 1,
                "n(x=60,y=32,f=60,v=1)\r\nn(x=85,y=26,f=64,de=480,v=1)\r\nn(x=110,y=20,f=67,de=960,v=1)\r\n");
    // The check value of the header follows the file's length.
    char check[8];
    std::snprintf(check, sizeof check, "M%03d", (int)(((int32_t)text.size() ^ 0x05D3A61C) % 1000));
    text.replace(0, 4, check);
    const std::string folder = home / "data/brindlecot/Mes compositions";
    std::filesystem::create_directories(folder);
    const std::string composition = folder + "/Essai.bcc";
    std::ofstream(composition, std::ios::binary) << text;
    std::filesystem::create_directories(home / "config/brindlecot");
    std::ofstream(home / "config/brindlecot/LastDoc.txt") << composition << "\n";

    const pid_t pid = start_program_on_x(home, server.display(), program_dir, {});
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0; })) << "the program shows";
    ASSERT_TRUE(wait_for([&] { return staff_shown(kNoPicture); })) << "the score is drawn";
    take_screenshot(server.display(), png("composition"));

    // Ctrl+C: the assistant, its current measure the first.
    key("c", true);
    int gx = 0, gy = 0;
    ASSERT_TRUE(wait_for([&] { return take_screenshot(server.display(), kNoPicture).first_area(kBlue, &gx, &gy); }))
        << "the assistant shows its chord grid";
    EXPECT_TRUE(settled()) << "the drawing is finished";
    ASSERT_TRUE(take_screenshot(server.display(), png("open")).first_area(kBlue, &gx, &gy));
    const int panel_x = gx - 34, panel_y = gy - 24;  // the grid panel (item 2 at 4, 28)
    const int dialog_x = panel_x - 4, dialog_y = panel_y - 28;
    const XWindow assistant = top_window();
    auto cell = [&](int c) { return std::make_pair(panel_x + 33 + (c - 1) * 58 + 4, panel_y + 23 + 4); };

    // "Propositions": C major keeps the full blue, D minor goes white, E minor a paler blue.
    click(server.display(), assistant, dialog_x + 486 + 55, dialog_y + 60 + 12);
    ASSERT_TRUE(wait_for([&] {
        const ScreenShot s = take_screenshot(server.display(), png("proposals"));
        return s.at(cell(3).first, cell(3).second) != kWhite && s.at(cell(3).first, cell(3).second) != kBlue;
    })) << "the proposals shade the grid";
    const ScreenShot proposals = take_screenshot(server.display(), png("proposals"));
    EXPECT_EQ(proposals.at(cell(1).first, cell(1).second), kBlue) << "C: 100";
    EXPECT_EQ(proposals.at(cell(2).first, cell(2).second), kWhite) << "D minor: none";
    const uint32_t em = proposals.at(cell(3).first, cell(3).second);
    EXPECT_EQ(em & 0xFF, 0xFFu) << "E minor: a shade of blue";
    EXPECT_GT((em >> 16) & 0xFF, 0x40u);

    // The style's "Couplet A" plays; "Écrire dans la mesure" writes the chord and the style.
    const int v_x = panel_x + 2 * 106 + 40, v_y = panel_y + 186 + 7;
    click(server.display(), assistant, v_x, v_y);
    ASSERT_TRUE(wait_for([&] { return take_screenshot(server.display(), kNoPicture).at(v_x, v_y) == kBlue; }))
        << "the variation plays";
    const auto labels = [&] {
        return red_ink_from(take_screenshot(server.display(), kNoPicture), dialog_y + kUnderAssistant);
    };
    const int unlabelled = labels();
    click(server.display(), assistant, dialog_x + 602 + 75, dialog_y + 60 + 12);
    ASSERT_TRUE(wait_for([&] { return labels() > unlabelled; })) << "the chord and style are written";
    EXPECT_TRUE(settled()) << "the drawing is finished";
    take_screenshot(server.display(), png("written"));
    const int written = labels();

    // A right click in the view under the assistant, where no palette set beside the assistant
    // covers it: its pop-up menu offers the progressions.
    const XWindow whole = frame();
    const int view_x = 900;
    int view_y = whole.y + whole.height - 12;
    while (view_y > dialog_y + 490 && window_at(server.display(), view_x, view_y).id != whole.id) view_y -= 4;
    ASSERT_GT(view_y, dialog_y + 490) << "the view shows under the assistant";
    ASSERT_TRUE(menu_opens([&] { right_click(server.display(), whole, view_x - whole.x, view_y - whole.y); }))
        << "the menu shows";
    take_screenshot(server.display(), png("menu"));
    key("Down");
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the progressions dialog shows";
    take_screenshot(server.display(), png("dialog"));
    // Return, OK: the first progression (C, F, G, C) from the current measure on. The labels of
    // measures 2 to 4 lie under the palettes set in the band under the assistant: what the
    // accompaniment plays in each of them, read from the MIDI export below, tells the chords
    // written.
    ASSERT_TRUE(dialog_closes([&] { key("Return"); })) << "the progressions dialog closes";
    EXPECT_TRUE(settled()) << "the drawing is finished";
    EXPECT_GE(labels(), written) << "no chord label is taken away";
    take_screenshot(server.display(), png("progression"));

    // "Fichier" > "Exporter en MIDI...", one track a staff, named "arrangement".
    auto on_frame = [&](const char* k) { send_x_key(server.display(), frame().id, k); };
    ASSERT_TRUE(menu_opens([&] { click(server.display(), frame(), 30, 32); })) << "the menu opens";
    ASSERT_TRUE(menu_lights(10, [&] {
        for (int i = 0; i < 11; i++) on_frame("Down");
    }));
    take_screenshot(server.display(), png("export_menu"));
    ASSERT_TRUE(dialog_opens([&] { on_frame("Return"); })) << "the kind of file is asked";
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the file name is asked";
    for (const char* k : {"a", "r", "r", "a", "n", "g", "e"}) key(k);
    key("Return");
    auto find = [&](const std::string& name) {
        std::string found;
        std::error_code ignored;
        for (const auto& e : std::filesystem::recursive_directory_iterator(home.path(), ignored))
            if (e.path().filename() == name) found = e.path().string();
        return found;
    };
    std::string exported;
    ASSERT_TRUE(wait_for([&] { return !(exported = find("arrange.mid")).empty(); })) << "the file is written";
    ASSERT_TRUE(wait_for([&] { return midi_file_complete(exported); })) << "the file is written to its end";

    // "Exporter en AUDIO...", the item after it: the arrangement rendered offline into a WAV file,
    // the assistant closed first so that its preview of the style is not heard in it.
    key("c", true);
    ASSERT_TRUE(wait_for([&] { return top_window().id == frame().id; })) << "the assistant closes";
    ASSERT_TRUE(menu_opens([&] { click(server.display(), frame(), 30, 32); })) << "the menu opens";
    ASSERT_TRUE(menu_lights(11, [&] {
        for (int i = 0; i < 12; i++) on_frame("Down");
    }));
    take_screenshot(server.display(), png("audio_menu"));
    ASSERT_TRUE(dialog_opens([&] { on_frame("Return"); })) << "the file name is asked";
    for (const char* k : {"BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "w"}) key(k);
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the export dialog opens";
    take_screenshot(server.display(), png("audio_dialog"));
    click(server.display(), {top_window().id, 0, 0, 0, 0}, 674, 529);  // "Exporter"
    std::string wav;
    ASSERT_TRUE(wait_for(
        [&] {
            for (const auto& e : std::filesystem::recursive_directory_iterator(home / "data"))
                if (e.path().extension() == ".wav") wav = e.path().string();
            return !wav.empty() && finished_wav(wav);
        },
        std::chrono::seconds(120)))
        << "the arrangement is rendered";
    take_screenshot(server.display(), png("audio_done"));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);

    // The melody in measure 1, and accompaniment channels in every measure of the range.
    const std::vector<std::string> lines = python_lines(kReader, exported);
    ASSERT_GE(lines.size(), 4u);
    for (int m = 1; m <= 4; m++) {
        const std::string& line = lines[(size_t)m - 1];
        std::istringstream in(line);
        int measure = 0;
        in >> measure;
        EXPECT_EQ(measure, m) << line;
        int channel = 0, others = 0;
        bool melody = false;
        while (in >> channel) {
            melody |= channel == 1;
            others += channel != 1;
        }
        EXPECT_GE(others, 2) << "accompaniment in measure " << m << ": " << line;
        if (m == 1) {
            EXPECT_TRUE(melody) << line;
        }
    }
    // Every accompaniment channel that plays has its instrument: a program change in the file.
    // The style's instruments are not all the piano of the model.
    std::vector<int> programmed;
    double quarter = 0;
    int styled = 0;
    for (const std::string& line : lines) {
        int channel = 0, program = 0;
        if (std::sscanf(line.c_str(), "P %d %d", &channel, &program) == 2) {
            programmed.push_back(channel);
            styled += channel != 1 && channel != 10 && program != 1;
        }
        std::sscanf(line.c_str(), "T %lf", &quarter);
    }
    EXPECT_GE(styled, 2) << "the accompaniment's own instruments";
    // The progression's chords, C, F, G and C, one a measure: what the accompaniment plays.
    const char* const kChordClasses[] = {"C 1 0 4 7", "C 2 0 5 9", "C 3 2 7 11", "C 4 0 4 7"};
    for (const char* chord : kChordClasses)
        EXPECT_TRUE(std::find(lines.begin(), lines.end(), chord) != lines.end()) << "the accompaniment plays " << chord;
    for (int m = 2; m <= 4; m++) {
        std::istringstream in(lines[(size_t)m - 1]);
        int channel = 0;
        in >> channel;
        while (in >> channel) {
            if (channel == 10) continue;
            EXPECT_NE(std::find(programmed.begin(), programmed.end(), channel), programmed.end())
                << "channel " << channel << " plays without a program change";
        }
    }

    // The WAV file, read by sox: measures 2 to 4 hold the accompaniment alone, and it sounds.
    ASSERT_GT(quarter, 0.0);
    const double measure_seconds = 4 * quarter;
    EXPECT_EQ(run("soxi -t '" + wav + "'"), "wav\n");
    const double rms = rms_between(wav, measure_seconds + 0.2, 2 * measure_seconds);
    std::string duration = run("soxi -D '" + wav + "'");
    if (!duration.empty()) duration.pop_back();
    std::printf("arranged WAV of %s s, RMS amplitude of measures 2 and 3: %.4f\n", duration.c_str(), rms);
    EXPECT_GT(rms, 0.002) << "the accompaniment is heard in the render";
    std::filesystem::copy_file(exported, kOutput + "/arrangement_exported.mid",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(wav, kOutput + "/arrangement_exported.wav",
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace

}  // namespace composer_arrangement_on_x
