// Every score of "Bibliothèque d'origine" on a private X server, as a musician tries it: opened
// from its menu, its first page is drawn (a picture for a person to look at: title, chords,
// final bar); Start on the effects panel plays the band from the first measure, without the
// melody; a press on measure 3 sounds a melody note of that measure and the accompaniment of
// its chord. What the built-in synthesizer received is read from its message log.
#include "PlayAlongProgram.h"
#include "support/TestPaths.h"
#include "PlayAlongStart.h"
#include "ShellFixture.h"
#include "framework/XClose.h"
#include "framework/XKeys.h"
#include "layout/MidiConversion.h"
#include "platform/Cp1252.h"
#include "platform/TempFolder.h"
#include "platform/XvfbServer.h"
#include "score/CChord.h"
#include "score/CNote.h"
#include "score/CTextBloc.h"
#include "support/ProgramOnX.h"
#include "support/WaitUntil.h"
#include "XWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace library_band_on_x {

namespace {

constexpr int kPaletteLeft = 690;  // the palettes float to the right of it
constexpr int32_t kChordBlock = 0x0000FF;
constexpr int kMelodyChannel = 0, kDrumChannel = 9;  // 0-based, as in the status byte
// Where "Options.txt" puts the effects panel, and its Start button (item 7) in it.
constexpr int kEffectsX = 460, kEffectsY = 380, kStartX = 73, kStartY = 46;
constexpr int kButtonHalfWidth = 30, kButtonHalfHeight = 8;

// The scores of the library, in the order of its menu (byte by byte): one for each shipped
// source, read from the sources so that the list is whole when the tests are listed, before or
// after the build wrote the library.
std::vector<std::string> library_scores()
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(std::string(library_sources_dir()) + "/origin"))
        if (e.path().extension() == ".txt") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file name of plain letters for a score's picture.
std::string picture_name(const std::string& score)
{
    std::string out = "library_band_";
    for (char c : score) out += std::isalnum((unsigned char)c) ? (char)std::tolower((unsigned char)c) : '_';
    return out + ".png";
}

struct Heard {
    int channel, pitch;
};
// The note-ons of the log from line `from` on.
std::vector<Heard> notes_heard(const std::string& log, size_t from)
{
    std::vector<Heard> out;
    for (const LoggedMessage& m : logged_messages(log, from))
        if ((m.status & 0xF0) == 0x90 && m.d2 > 0) out.push_back({m.status & 0x0F, m.d1});
    return out;
}
// What was heard, for a failure's message: "channel:pitch" a note.
std::string heard_text(const std::string& log, size_t from)
{
    std::string text;
    for (const Heard& h : notes_heard(log, from))
        text += " " + std::to_string(h.channel + 1) + ":" + std::to_string(h.pitch);
    return text;
}
bool accompaniment(const Heard& h)
{
    return h.channel != kMelodyChannel && h.channel != kDrumChannel;
}
// The pitch classes of the accompaniment heard from line `from` on.
std::set<int> accompaniment_classes(const std::string& log, size_t from)
{
    std::set<int> classes;
    for (const Heard& h : notes_heard(log, from))
        if (accompaniment(h)) classes.insert(h.pitch % 12);
    return classes;
}

// What the score holds, read by the headless program of the fixture.
struct ScoreFacts {
    std::set<int> melody3;  // pitches of the melody in measure 3
    std::vector<int> chord1, chord3;  // pitch classes of the chords in force, root first
};

class LibraryBandOnX : public ShellFixture, public ::testing::WithParamInterface<std::string> {
protected:
    // The chord in force at column `column` of staff 1: the last chord block up to it.
    std::vector<int> chord_at(short column)
    {
        std::string name;
        for (short c = 1; c <= column; c++) {
            CMeasure* m = mesure_maitre(doc, c, 1);
            for (short i = 1; m && i <= m->total(); i++)
                if (CTextBloc* b = m->get_textbloc_item(i))
                    if (b->color == kChordBlock && b->text.get()) name = b->text.get();
        }
        std::vector<int> classes;
        CChord chord;
        std::vector<char> text(name.begin(), name.end());
        text.push_back(0);
        if (name.empty() || !chord.set_chord_name(text.data())) return classes;
        for (short i = 1; i <= chord.get_chord_total(); i++)
            classes.push_back((chord.get_chord_note(i) & 0x7F) % 12);  // the pitch in the low byte
        return classes;
    }
    ScoreFacts facts(const std::string& score)
    {
        ScoreFacts f;
        const std::string path = std::string(std::getenv("BRINDLECOT_DATA")) + "/Biblioth\xE8que d'origine/" +
            platform::utf8_to_cp1252(score) + ".bcc";
        if (load_document(path.c_str()) != 1) return f;
        CMeasure* m = mesure_maitre(doc, 3, 1);
        m->change_mes_flags(0, 0x2);
        conversion_graphique_midi(3, 1, 1);
        for (short i = 1; i <= m->total(); i++)
            if (CNote* n = m->get_note_item(i)) f.melody3.insert(n->pitch);
        f.chord1 = chord_at(1);
        f.chord3 = chord_at(3);
        return f;
    }
    XWindow frame() const { return largest_shown_window(server.display()); }
    // The pixels of the effects panel's Start button, which reads Stop while the band plays
    // (empty when no screen can be had).
    std::string start_button_face() const
    {
        cairo_surface_t* image = screen_image(server.display());
        if (!image) return std::string();
        const int stride = cairo_image_surface_get_stride(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        std::string face;
        for (int y = kEffectsY + kStartY - kButtonHalfHeight; y <= kEffectsY + kStartY + kButtonHalfHeight; y++)
            face.append(reinterpret_cast<const char*>(data + y * stride + (kEffectsX + kStartX - kButtonHalfWidth) * 4),
                        (size_t)(2 * kButtonHalfWidth + 1) * 4);
        cairo_surface_destroy(image);
        return face;
    }
    std::string bytes(const std::string& png) const
    {
        cairo_surface_t* image = screenshot(server.display(), png);
        if (!image) return std::string();
        const std::string out(reinterpret_cast<const char*>(cairo_image_surface_get_data(image)),
                              (size_t)cairo_image_surface_get_stride(image) * cairo_image_surface_get_height(image));
        cairo_surface_destroy(image);
        return out;
    }
    void key(const char* name) const { key_on(server.display(), frame().id, name); }
    XvfbServer server{"1024x768x24"};
    TempFolder own;
};

TEST_P(LibraryBandOnX, OpenedFromItsMenuItPlaysWithItsBand)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    const std::string score = GetParam();
    const ScoreFacts f = facts(score);
    ASSERT_FALSE(f.melody3.empty()) << score << ": measure 3 has melody notes";
    ASSERT_GE(f.chord3.size(), 3u) << score << ": measure 3 has a chord";
    ASSERT_GE(f.chord1.size(), 3u) << score << ": measure 1 has a chord";
    const std::vector<std::string> scores = library_scores();
    const size_t index = (size_t)(std::find(scores.begin(), scores.end(), score) - scores.begin());
    ASSERT_LT(index, scores.size());

    // The effects panel opens where the options put it.
    write_play_along_options(own, favourite_programs(), {20, 380, kEffectsX, kEffectsY, 20, 550});
    const std::string log = own / "midi.log";
    const pid_t pid = start_play_along_program(own, server.display(), log);
    ASSERT_TRUE(wait_until([&] { return frame().id != 0 && !bytes(kOutput + "/" + picture_name(score)).empty(); },
                           std::chrono::milliseconds(250)))
        << "the program shows";
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(log); })) << "the synthesizer's log is opened";

    // "Fichier" > "Bibliothèque d'origine" > the score.
    ASSERT_TRUE(menu_opens_on(server.display(), [&] {
        click(server.display(), {frame().id, 0, 0, 0, 0}, 30, 32);
    })) << "the file menu opens";
    ASSERT_TRUE(menu_lights_on(server.display(), 0, [&] { key("Down"); })) << "its first item lit";
    ASSERT_TRUE(menu_opens_on(server.display(), [&] { key("Right"); })) << "the library's menu opens";
    ASSERT_TRUE(menu_lights_on(server.display(), (int)index, [&] {
        for (size_t i = 0; i < index; i++) key("Down");
    })) << "the score's item lit";
    key("Return");

    // Its first page: a staff with its bar lines, read once the page is drawn whole (a page
    // still being drawn may show its last system first), kept for a person to look at.
    ScreenStaff staff;
    ASSERT_TRUE(wait_for_first_staff(server.display(), kOutput + "/" + picture_name(score), kPaletteLeft, &staff,
                                     [&] { return frame().id != 0; }))
        << score << " is shown";
    const std::vector<std::pair<int, int>> measures = note_wide_measures(staff);
    ASSERT_GE(measures.size(), 3u) << score;

    // Start: the band plays from the first measure, its first notes those of the first chord,
    // and the melody is left to the finger.
    send_x_key(server.display(), frame().id, "e", true);
    const XWindow w = frame();
    size_t mark = log_lines(log);
    // The effects panel drawn whole, its button reading Start.
    ASSERT_TRUE(wait_until([&] { return bytes(kOutput + "/library_band_effects.png").size() > 0; }));
    ASSERT_TRUE(screen_settled(server.display(), kOutput + "/library_band_effects.png"));
    const std::string start_face = start_button_face();
    click(server.display(), w, kEffectsX + kStartX - w.x, kEffectsY + kStartY - w.y);
    EXPECT_TRUE(wait_until([&] { return accompaniment_classes(log, mark).size() >= 2; }))
        << score << ": Start plays the band";
    {
        const std::vector<Heard> heard = notes_heard(log, mark);
        const auto first = std::find_if(heard.begin(), heard.end(), accompaniment);
        ASSERT_NE(first, heard.end()) << score;
        EXPECT_NE(std::find(f.chord1.begin(), f.chord1.end(), first->pitch % 12), f.chord1.end())
            << score << ": the first note of the band belongs to the first chord, heard " << first->pitch;
        for (const Heard& h : heard) EXPECT_NE(h.channel, kMelodyChannel) << score << ": the melody is not played";
    }
    // Stop: the band stops and the button offers Start again.
    ASSERT_TRUE(wait_until([&] { return start_button_face() != start_face; })) << score << ": the button reads Stop";
    click(server.display(), w, kEffectsX + kStartX - w.x, kEffectsY + kStartY - w.y);
    ASSERT_TRUE(wait_until([&] { return start_button_face() == start_face; })) << score << ": Stop stops the band";

    // A press on measure 3: one of its melody notes, and its chord's root and third in the
    // accompaniment.
    const int x3 = measures[2].first + (measures[2].second - measures[2].first) / 3;
    const int y = staff.lines[0] + 1;
    mark = log_lines(log);
    press_button(server.display(), w, x3, y);
    EXPECT_TRUE(wait_until([&] {
        for (const Heard& h : notes_heard(log, mark))
            if (h.channel == kMelodyChannel && f.melody3.count(h.pitch)) return true;
        return false;
    })) << score
        << ": a melody note of measure 3";
    EXPECT_TRUE(wait_until([&] {
        const std::set<int> classes = accompaniment_classes(log, mark);
        return classes.count(f.chord3[0]) && classes.count(f.chord3[1]);
    })) << score
        << ": the root and the third of measure 3's chord (" << f.chord3[0] << ", " << f.chord3[1] << "); heard"
        << heard_text(log, mark);
    release_button(server.display(), w, x3, y);
    close_x_windows(server.display());
    wait_program_exit(pid);
}

INSTANTIATE_TEST_SUITE_P(EveryScore, LibraryBandOnX, ::testing::ValuesIn(library_scores()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (char c : info.param)
                                 if (std::isalnum((unsigned char)c)) name += c;
                             return name;
                         });

}  // namespace

}  // namespace library_band_on_x
