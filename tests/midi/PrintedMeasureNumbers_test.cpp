// The measure numbers of printed pages stand clear of what is drawn around them: the clef that
// opens the line under each, the notes, ledger lines and clef of the staff above. A long track
// opened from a MIDI file gives lines of three staves, their numbers at the start of each line,
// the middle staff dense with low notes; and a table of the places chosen.
#include <gtest/gtest.h>

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "../bench/LongTrackFile.h"
#include "OpeningMidiScore.h"
#include "editor/ScorePrinting.h"
#include "editor/StaffFurniture.h"
#include "framework/CPrinter.h"
#include "layout/DrawingTest.h"
#include "layout/SystemHeaders.h"
#include "midi/MidiComposition.h"
#include "platform/Surface.h"
#include "support/RestoredChordNoteNames.h"

namespace printed_measure_numbers {

constexpr float kDotsPerUnit = 300.0f / 72.0f;
constexpr unsigned char kInk = 128, kAnyInk = 240;

struct Picture {
    int32_t width = 0, height = 0;
    std::vector<unsigned char> grey;
};

// Page p of the current score as printed at 300 dots per inch (at the page setup's
// reduction), in grey levels; written as a PNG file when `png` is given.
Picture printed_page(short p, const std::string& png = "")
{
    const float scale = kDotsPerUnit * doc->sub_doc[doc->cur_sub_doc].reduction / 100.0f;
    std::unique_ptr<platform::Surface> page =
        platform::Surface::create_image((int32_t)(595 * kDotsPerUnit), (int32_t)(842 * kDotsPerUnit));
    page->fill({0, 0, page->width(), page->height()}, 0xFFFFFF);
    {
        CPrinter printer;
        printer.dc = page.get();
        const HeaderPass headers;
        cur_drawing_page = p;
        dessiner_page_partition(p, &printer, scale, scale);
        printer.dc = nullptr;
    }
    page->flush();
    const std::string file = png.empty() ? drawing_test::output_file("printed_numbers_scratch.png") : png;
    EXPECT_TRUE(page->write_png(file));
    Picture out;
    cairo_surface_t* read = cairo_image_surface_create_from_png(file.c_str());
    out.width = cairo_image_surface_get_width(read);
    out.height = cairo_image_surface_get_height(read);
    out.grey.assign((size_t)(out.width * out.height), 255);
    const unsigned char* data = cairo_image_surface_get_data(read);
    const int stride = cairo_image_surface_get_stride(read);
    for (int32_t y = 0; y < out.height; y++)
        for (int32_t x = 0; x < out.width; x++) {
            const uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            out.grey[(size_t)(y * out.width + x)] =
                (unsigned char)((((px >> 16) & 0xFF) + ((px >> 8) & 0xFF) + (px & 0xFF)) / 3);
        }
    cairo_surface_destroy(read);
    return out;
}

// The ink of `with` that `without` lacks (the numbers), and how many of its pixels have ink of
// `without` at or within `reach` pixels of them.
struct NumberInk {
    int alone = 0, touching = 0;
};
NumberInk number_ink(const Picture& with, const Picture& without, int reach)
{
    NumberInk ink;
    for (int32_t y = reach; y + reach < with.height; y++)
        for (int32_t x = reach; x + reach < with.width; x++) {
            const size_t at = (size_t)(y * with.width + x);
            if (with.grey[at] > kInk || without.grey[at] <= kAnyInk) continue;
            bool near = false;
            for (int32_t dy = -reach; dy <= reach && !near; dy++)
                for (int32_t dx = -reach; dx <= reach && !near; dx++)
                    near = without.grey[(size_t)((y + dy) * with.width + x + dx)] <= kInk;
            ink.alone++;
            ink.touching += near;
        }
    return ink;
}

class PrintedMeasureNumbers : public OpeningMidiScore {
protected:
    void SetUp() override
    {
        OpeningMidiScore::SetUp();
        ASSERT_NO_FATAL_FAILURE(drawing_test::start_score_drawing());
    }
    void TearDown() override
    {
        quit_music_classes();
        OpeningMidiScore::TearDown();
    }
    RestoredChordNoteNames note_names_back;  // which the exit of the music classes takes away
};

}  // namespace printed_measure_numbers

using namespace printed_measure_numbers;

TEST_F(PrintedMeasureNumbers, StandClearOfClefsAndOfTheStaffAbove)
{
    const std::string file = folder.path() + "/long-track.mid";
    write_track_file(file, 10000);  // lines of three staves
    ASSERT_EQ(load_midi_document(file.c_str()), 1);
    ASSERT_NE(doc, before);
    ASSERT_GE(doc->tot_pag, 3);
    ASSERT_EQ(doc->sys[doc->pag[2]->sys[1]]->tot_por, 3);
    for (short p : {(short)1, (short)2, doc->tot_pag}) {
        const Picture with =
            printed_page(p, drawing_test::output_file("printed_numbers_page_" + std::to_string(p) + ".png"));
        std::vector<short> kept;
        for (short i = 1; i <= doc->tot_ins; i++) kept.push_back(doc->ins[i].num_type), doc->ins[i].num_type = 0;
        const Picture without = printed_page(p);
        for (short i = 1; i <= doc->tot_ins; i++) doc->ins[i].num_type = kept[(size_t)(i - 1)];
        const NumberInk ink = number_ink(with, without, 3);
        EXPECT_GT(ink.alone, 500) << "page " << p << ": the numbers are printed";
        EXPECT_EQ(ink.touching, 0) << "page " << p << ": number pixels at or beside other ink";
    }
}

// Where a number stands, in device units: at its offsets when nothing is in the way, right of a
// bar line coming down through it, above the clef under it, and in front of the system when the
// staff above leaves no room over the clef.
TEST(MeasureNumberPlace, ClearsBarLineClefAndTheStaffAbove)
{
    struct Case {
        const char* what;
        int32_t x;  // where its offsets put it
        bool line_through;
        int32_t clef_top, above_bottom;
        MeasureNumberPlace wanted;
    };
    // A number 30 wide and 10 high, its baseline at 195 by its offsets, over a staff starting at
    // x 100 whose clef stands from 105 to 125; a gap of 3.
    constexpr int32_t kNone = INT32_MAX, kNothing = INT32_MIN;
    const Case cases[] = {
        {"nothing around", 96, false, kNone, kNothing, {96, 195}},
        {"a clef under it, reaching above its baseline", 96, false, 190, kNothing, {96, 187}},
        {"a clef under it, staying below its baseline", 96, false, 200, kNothing, {96, 195}},
        {"a clef beside it, not under it", 60, false, 190, kNothing, {60, 195}},
        {"the staff above far enough over the raised number", 96, false, 190, 170, {96, 187}},
        {"the staff above just clear of it", 96, false, 190, 174, {96, 187}},
        {"the staff above too near over the clef", 96, false, 190, 175, {64, 195}},
        {"the staff above too near, no clef", 96, false, kNone, 185, {64, 195}},
        {"a bar line through it", 96, true, kNone, kNothing, {103, 195}},
        {"a bar line through it and a clef under it", 96, true, 190, 170, {103, 187}},
        {"a bar line through it, no room over the clef", 96, true, 190, 180, {64, 195}},
        {"a bar line, the number clear of it", 110, true, kNone, kNothing, {110, 195}},
    };
    for (const Case& c : cases) {
        MeasureNumberRoom room;
        room.x = c.x;
        room.baseline = 195;
        room.width = 30;
        room.ascent = 10;
        room.clef_left = 105;
        room.clef_right = 125;
        room.clef_top = c.clef_top;
        room.above_bottom = c.above_bottom;
        room.staff_left = 100;
        room.line_through = c.line_through;
        room.gap = 3;
        const MeasureNumberPlace at = place_measure_number(room);
        EXPECT_EQ(at.x, c.wanted.x) << c.what;
        EXPECT_EQ(at.baseline, c.wanted.baseline) << c.what;
    }
}
