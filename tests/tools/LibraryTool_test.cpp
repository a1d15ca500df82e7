// The library-marker tool: labels laid out in rows that wrap at the measure's width; the eraser
// takes an element out of the marker with its results; a label dragged onto another measure adds
// its element there once; with Ctrl it moves, and goes back where it was when the drop finds no
// measure; a measure not in library mode takes no press.
#include "ToolBench.h"

#include "../editor/ScorePages.h"
#include "../score/DocumentFileSupport.h"
#include "score/CLibUse.h"
#include "score/CLibrary.h"
#include "score/Document.h"
#include "tools/ScoreDispatchLibrary.h"

TEST(LibraryLabels, LabelsWrapAtTheMeasuresWidthAndTheFirstOfALineNever)
{
    struct Box {
        short x1, y1, x2, y2;
    };
    struct Case {
        const char* what;
        std::vector<short> widths;
        std::vector<Box> boxes;
    } cases[] = {
        {"three labels, the third wraps", {30, 40, 50}, {{100, 50, 135, 62}, {135, 50, 180, 62}, {100, 62, 155, 74}}},
        {"a label wider than the measure stays first", {150, 10}, {{100, 50, 255, 62}, {100, 62, 115, 74}}},
        {"an entry without an element takes no room",
         {30, -1, 40},
         {{100, 50, 135, 62}, {0, 0, 0, 0}, {135, 50, 180, 62}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<LabelBox> got = layout_labels(c.widths, 100, 50, 100, 1.0f, 1.0f);
        ASSERT_EQ(got.size(), c.boxes.size());
        for (size_t k = 0; k < got.size(); k++) {
            EXPECT_EQ(got[k].entry, (short)(k + 1));
            EXPECT_EQ(got[k].box.x1, c.boxes[k].x1) << k;
            EXPECT_EQ(got[k].box.y1, c.boxes[k].y1) << k;
            EXPECT_EQ(got[k].box.x2, c.boxes[k].x2) << k;
            EXPECT_EQ(got[k].box.y2, c.boxes[k].y2) << k;
        }
    }
    // A larger staff: 12 units of height are 18 pixels.
    const std::vector<LabelBox> big = layout_labels({30, 80}, 0, 0, 100, 1.5f, 1.5f);
    EXPECT_EQ(big[1].box.y1, 18);
    EXPECT_EQ(big[0].box.x2, 37);
}

TEST(LibraryLabels, EachElementKindHasItsPrefix)
{
    struct Case {
        CLibrary* lib;
        short type;
        const char* label;
    } cases[] = {
        {new CLibRythm, 1, "R:x"}, {new CLibRythm, 2, "CR:x"}, {new CLibMelody, 1, "M:x"}, {new CLibMelody, 3, "CM:x"},
        {new CLibChord, 1, "A:x"}, {new CLibChord, 2, "PA:x"}, {new CLibTheme, 1, "T:x"},  {new CLibTheme, 2, "CT:x"},
    };
    for (const Case& c : cases) {
        c.lib->type = c.type;
        c.lib->name.set("x");
        EXPECT_EQ(library_label(c.lib), c.label);
        delete c.lib;
    }
}

namespace {

// The tool's bench: the markers of the measures and the labels' places on the screen.
class LibraryBench : public ToolBench {
protected:
    CLibUse* marker(short column, short staff)
    {
        CMeasure* m = at_measure(column, staff);
        for (short i = 1; i <= m->total(); i++)
            if (CLibUse* u = m->get_libuse_item(i)) return u;
        return nullptr;
    }
    std::vector<short> listed(short column, short staff)
    {
        std::vector<short> out;
        CLibUse* u = marker(column, staff);
        for (short i = 1; u && i <= u->total(); i++) out.push_back((short)u->libid.get(i));
        return out;
    }
    platform::Point label_point(short column, short staff, short entry)
    {
        return library_label_point(column, staff, entry);
    }
    void drag_label(platform::Point from, platform::Point to, short flags = 0)
    {
        Gesture(this, from, flags).move_px(to.x - from.x, to.y - from.y).release();
    }
    // The labels of the marker of measure (column, staff), as drawn.
    std::vector<std::string> labels(short column, short staff)
    {
        std::vector<std::string> out;
        for (short id : listed(column, staff))
            out.push_back(id >= 1 && id <= score->d->max_lib && score->d->lib[id] ? library_label(score->d->lib[id])
                                                                                  : "");
        return out;
    }
};

class LibraryTool : public LibraryBench {
protected:
    void SetUp() override
    {
        ToolBench::SetUp();
        Document* d = make_score(2, 4);
        build_pages(d, 2, 2);
        const char* names[] = {"Do", "Valse", "Blues", "Ode"};
        CLibrary* kinds[] = {new CLibMelody, new CLibRythm, new CLibChord, new CLibTheme};
        for (short k = 0; k < 4; k++) {
            d->lib[k + 1] = kinds[k];
            kinds[k]->name.set(names[k]);
        }
        d->tot_lib = 4;
        d->cur_pag = 1;
        open_score();
        editor->draw();
        for (short c = 1; c <= 2; c++) at_measure(c, 1)->flags = 0x8;
        CLibUse* use = new CLibUse;
        for (short id : {1, 2, 3}) {
            use->libid.add(id);
            for (short k = 0; k < 4; k++) use->tres[k].add((short)(10 * id + k));
        }
        at_measure(1, 1)->add(use);
        d->modif = 0;
        pal->set_tool(tool::LibraryMarker, 0);
    }
};

}  // namespace

TEST_F(LibraryTool, TheEraserTakesAnElementAndItsResultsOut)
{
    pal->set_tool(tool::Eraser, 0);
    Gesture(this, label_point(1, 1, 2), 0).release();
    EXPECT_EQ(listed(1, 1), (std::vector<short>{1, 3}));
    CLibUse* u = marker(1, 1);
    for (short k = 0; k < 4; k++) {
        EXPECT_EQ(u->tres[k].total(), 2);
        EXPECT_EQ(u->tres[k].get(2), 30 + k) << "the results follow their element";
    }
    ASSERT_FALSE(levels().empty());
    EXPECT_EQ(levels().back().opid, library_undo::Changed);
    EXPECT_EQ(levels().back().slots, std::vector<void**>{slot_of(1, 1)});
    EXPECT_EQ(score->d->modif, 1);
}

TEST_F(LibraryTool, ALabelDraggedOntoAMeasureAddsItsElementOnce)
{
    const platform::Point target = screen_point(panel_point(2, 1, 75, 12));
    drag_label(label_point(1, 1, 1), target);
    EXPECT_EQ(listed(2, 1), (std::vector<short>{1}));
    EXPECT_EQ(listed(1, 1), (std::vector<short>{1, 2, 3}));
    drag_label(label_point(1, 1, 1), target);
    EXPECT_EQ(listed(2, 1), (std::vector<short>{1})) << "already there: nothing added";
    // With Ctrl the element moves.
    drag_label(label_point(1, 1, 3), target, EvfCtrl);
    EXPECT_EQ(listed(1, 1), (std::vector<short>{1, 2}));
    EXPECT_EQ(listed(2, 1), (std::vector<short>{1, 3}));
}

// The release read in one batch with the user's next clicks: the label lands where the button
// came up, whether the pointer went on to empty paper or onto another label.
TEST_F(LibraryTool, TheDropLandsWhereTheButtonCameUpWhateverFollows)
{
    const platform::Point target = screen_point(panel_point(2, 1, 75, 12));
    const struct {
        const char* what;
        short entry;  // the label dragged, of measure 1
        platform::Point click;
        std::vector<short> landed;  // measure 2's elements after
    } cases[] = {
        {"below every system", 1, {target.x, target.y + 400}, {1}},
        {"onto a label of measure 1", 2, label_point(1, 1, 3), {1, 2}},
    };
    for (const auto& c : cases) {
        const platform::Point from = label_point(1, 1, c.entry);
        Gesture(this, from, 0).move_px(target.x - from.x, target.y - from.y).then_click(c.click).release();
        EXPECT_EQ(listed(2, 1), c.landed) << c.what;
        EXPECT_EQ(listed(1, 1), (std::vector<short>{1, 2, 3})) << c.what;
    }
}

TEST_F(LibraryTool, AMoveThatFindsNoMeasureGoesBack)
{
    const size_t before = levels().size();
    const platform::Point from = label_point(1, 1, 2);
    drag_label(from, {from.x, from.y + 400}, EvfCtrl);  // below every system of the page
    EXPECT_EQ(listed(1, 1), (std::vector<short>{1, 2, 3}));
    EXPECT_EQ(marker(1, 1)->tres[0].get(2), 20);
    EXPECT_EQ(levels().size(), before);
    EXPECT_EQ(score->d->modif, 0);
}

TEST_F(LibraryTool, AMeasureNotInLibraryModeTakesNoPress)
{
    const platform::Point p = label_point(1, 1, 1);
    at_measure(1, 1)->flags = 0;
    pal->set_tool(tool::Eraser, 0);
    Gesture(this, p, 0).release();
    EXPECT_EQ(listed(1, 1), (std::vector<short>{1, 2, 3}));
    EXPECT_TRUE(levels().empty());
}

namespace {

// "Frère Jacques" as the program ships it, opened on its first page: its second staff shows the
// composition library of the round in every measure.
class ShippedLibrary : public LibraryBench {
protected:
    void SetUp() override
    {
        ToolBench::SetUp();
        const std::string path =
            std::string(std::getenv("BRINDLECOT_DATA")) + "/Biblioth\xC3\xA8que d'origine/Fr\xC3\xA8re Jacques.bcc";
        // The builder's own score is closed only once the shipped one is read and in hand, so
        // that no closed score is ever the one in hand.
        score = std::make_unique<ScoreBuilder>(1, 1);
        Document* built = score->d;
        score->d = load_from(path);
        doc = score->d;
        destroy_document(built);
        ASSERT_NE(score->d, nullptr) << path;
        score->d->cur_pag = 1;
        open_score(1000, 700);
        pal->set_tool(tool::LibraryMarker, 0);
    }
};

}  // namespace

// Every measure of the second staff is in library mode; the round's theme, its four phrases
// and its chords stand where they begin. The melody's staff is not in library mode.
TEST_F(ShippedLibrary, TheRoundShowsItsLibraryOnTheSecondStaff)
{
    const std::vector<std::vector<std::string>> expected = {{"T:Fr\xE8re Jacques", "M:Fr\xE8re Jacques"},
                                                            {},
                                                            {"M:Dormez-vous"},
                                                            {},
                                                            {"M:Sonnez les matines", "PA:Do"},
                                                            {},
                                                            {"M:Ding dong"},
                                                            {}};
    for (short c = 1; c <= 8; c++) {
        EXPECT_TRUE(at_measure(c, 2)->flags & 0x8) << "measure " << c;
        EXPECT_FALSE(at_measure(c, 1)->flags & 0x8) << "measure " << c;
        EXPECT_EQ(labels(c, 2), expected[c - 1]) << "measure " << c;
    }
    // The labels are drawn on the page.
    for (const char* label : {"M:Dormez-vous", "PA:Do"}) EXPECT_EQ(texts(label).size(), 1u) << label;
}

// The tool on the shipped round: "M:Dormez-vous" dragged onto measure 4 is copied there;
// "PA:Do" dragged with Ctrl onto measure 7 moves there; the eraser takes the theme out of
// measure 1. A press of the tool on the melody takes nothing. The score saved and opened again
// keeps what the tool did.
TEST_F(ShippedLibrary, TheToolCopiesMovesAndErasesItsLabels)
{
    pal->set_tool(tool::LibraryMarker, 0);
    const size_t before = levels().size();
    click(2, 1, 40, 12);
    EXPECT_EQ(levels().size(), before) << "the melody is not in library mode";

    drag_label(label_point(3, 2, 1), screen_point(panel_point(4, 2, 40, 6)));
    EXPECT_EQ(labels(4, 2), std::vector<std::string>{"M:Dormez-vous"});
    EXPECT_EQ(labels(3, 2), std::vector<std::string>{"M:Dormez-vous"});

    drag_label(label_point(5, 2, 2), screen_point(panel_point(7, 2, 60, 6)), EvfCtrl);
    EXPECT_EQ(labels(5, 2), std::vector<std::string>{"M:Sonnez les matines"});
    EXPECT_EQ(labels(7, 2), (std::vector<std::string>{"M:Ding dong", "PA:Do"}));

    pal->set_tool(tool::Eraser, 0);
    Gesture(this, label_point(1, 2, 1), 0).release();
    EXPECT_EQ(labels(1, 2), std::vector<std::string>{"M:Fr\xE8re Jacques"});
    EXPECT_EQ(score->d->modif, 1);

    clear_image();
    editor->draw();
    image->write_png(output("library_tool_frere_jacques.png"));

    const std::string saved = output("library_tool_frere_jacques.bcc");
    ASSERT_EQ(save_to(score->d, saved), 1);
    Document* again = load_from(saved);
    ASSERT_NE(again, nullptr);
    std::swap(score->d, again);
    doc = score->d;
    EXPECT_EQ(labels(1, 2), std::vector<std::string>{"M:Fr\xE8re Jacques"});
    EXPECT_EQ(labels(4, 2), std::vector<std::string>{"M:Dormez-vous"});
    EXPECT_EQ(labels(5, 2), std::vector<std::string>{"M:Sonnez les matines"});
    EXPECT_EQ(labels(7, 2), (std::vector<std::string>{"M:Ding dong", "PA:Do"}));
    std::swap(score->d, again);
    doc = score->d;
    free_loaded(again);
    doc = score->d;
}

// A label dropped on the melody, whose measures do not show labels, lands nowhere: a copy adds
// nothing that no one could see or reach again, and a move leaves the label where it was, the
// score unchanged.
TEST_F(ShippedLibrary, ADropOnAMeasureThatShowsNoLabelsTakesNothing)
{
    const std::vector<std::vector<std::string>> row = {{"T:Fr\xE8re Jacques", "M:Fr\xE8re Jacques"},
                                                       {},
                                                       {"M:Dormez-vous"},
                                                       {},
                                                       {"M:Sonnez les matines", "PA:Do"},
                                                       {},
                                                       {"M:Ding dong"},
                                                       {}};
    const struct {
        const char* what;
        short column, entry;  // the label dragged, on the second staff
        short onto;  // the melody's measure it is dropped on
        short flags;
    } cases[] = {
        {"a copy onto the melody's measure 4", 3, 1, 4, 0},
        {"a move onto the melody's measure 3, over its own label", 3, 1, 3, EvfCtrl},
        {"a move onto the melody's measure 8", 5, 2, 8, EvfCtrl},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = levels().size();
        score->d->modif = 0;
        drag_label(label_point(c.column, 2, c.entry), screen_point(panel_point(c.onto, 1, 40, 12)), c.flags);
        for (short m = 1; m <= 8; m++) {
            EXPECT_EQ(labels(m, 2), row[m - 1]) << "measure " << m;
            EXPECT_EQ(marker(m, 1), nullptr) << "the melody's measure " << m;
        }
        EXPECT_EQ(levels().size(), before);
        EXPECT_EQ(score->d->modif, 0);
    }
}
