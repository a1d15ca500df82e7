// A right click opens the context menu of the note or rest that the eye sees under it: what is
// drawn of a rest and of a note head is found on the picture of the score at four zooms, and
// clicks on it, a few pixels beside it and well away from it are decided.
#include "EditorFixture.h"

#include "editor/ItemHitTest.h"
#include "editor/NoteRestMenus.h"
#include "platform/Menu.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The pixels a drawing changes, as a box (bounds included).
struct Ink {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    void add(int x, int y)
    {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    bool empty() const { return right < 0; }
};

class ContextMenuHits : public EditorFixture {
protected:
    void TearDown() override
    {
        platform::close_menus();
        note_to_edit = nullptr, rest_to_edit = nullptr, measure_to_edit = 0;
        EditorFixture::TearDown();
    }
    std::vector<int32_t> picture()
    {
        clear_image();
        editor->draw();
        std::vector<int32_t> p;
        for (int y = 0; y < image->height(); y++)
            for (int x = 0; x < image->width(); x++) p.push_back(image->pixel(x, y));
        return p;
    }
    // What drawing the score with `hidden` hidden changes: the hidden object's ink.
    template <class Hide, class Show> Ink ink_of(const std::vector<int32_t>& whole, Hide hide, Show show)
    {
        hide();
        const std::vector<int32_t> without = picture();
        show();
        Ink ink;
        for (int y = 0; y < image->height(); y++)
            for (int x = 0; x < image->width(); x++)
                if (without[(size_t)y * image->width() + x] != whole[(size_t)y * image->width() + x]) ink.add(x, y);
        return ink;
    }
    // A right click at panel (x, y): "note", "rest" or "" as the menu opened, and for which.
    std::string right_click(int x, int y, const CNote* n, const CRest* r)
    {
        platform::close_menus();
        note_to_edit = nullptr, rest_to_edit = nullptr;
        Event e;
        e.type = EvPress;
        e.flags = EvfRight;
        e.x = (short)x, e.y = (short)y;
        const short shown = editor->dispatch(&e);
        if (!shown || !platform::menus_open()) return "";
        return note_to_edit == n ? "note" : rest_to_edit == r ? "rest" : "other";
    }
};

TEST_F(ContextMenuHits, ARightClickFindsWhatTheEyeSeesAtEveryZoom)
{
    for (const short zoom : {50, 100, 150, 200}) {
        SCOPED_TRACE(zoom);
        Document* d = make_score(1, 2);
        CNote* n = score->note(1, 1, 14, 3);  // a quarter on the third line
        CRest* r = score->rest(1, 1, 3);  // a quarter rest after it
        d->sub_doc[d->cur_sub_doc].zoom_score = zoom;
        open(900, 500);
        log_drawing();
        const std::vector<int32_t> whole = picture();
        const Ink rest = ink_of(
            whole, [&] { r->flags |= 0x01; }, [&] { r->flags &= ~0x01; });
        Ink stemmed = ink_of(
            whole, [&] { n->flags |= 0x10; }, [&] { n->flags &= ~0x10; });
        ASSERT_FALSE(rest.empty());
        ASSERT_FALSE(stemmed.empty());
        // The head: the lowest rows of the note's ink (its stem rises from it), as tall as a
        // staff space.
        Ink head = stemmed;
        head.top = head.bottom - (int)(6 * zoom / 100.0f) + 1;
        const int head_y = (head.top + head.bottom) / 2, rest_y = (rest.top + rest.bottom) / 2;

        struct Case {
            const char* where;
            int x, y;
            const char* menu;
        };
        const Case cases[] = {
            {"the rest's middle", (rest.left + rest.right) / 2, rest_y, "rest"},
            {"4 px right of the rest", rest.right + 4, rest_y, "rest"},
            {"4 px above the rest", (rest.left + rest.right) / 2, rest.top - 4, "rest"},
            {"the head's middle", (head.left + head.right) / 2, head_y, "note"},
            {"4 px left of the head", head.left - 4, head_y, "note"},
            {"4 px right of the head", head.right + 4, head_y, "note"},
            {"4 px below the head", (head.left + head.right) / 2, head.bottom + 4, "note"},
            {"12 px left of the head", head.left - 12, head_y, ""},
            {"12 px below the head", (head.left + head.right) / 2, head.bottom + 12, ""},
            {"12 px above the rest", (rest.left + rest.right) / 2, rest.top - 12, ""},
        };
        for (const Case& c : cases)
            EXPECT_EQ(right_click(c.x, c.y, n, r), c.menu) << c.where << " (" << c.x << ", " << c.y << ")";
        picture();  // the whole score again, for a person to look at
        image->write_png(output("context_menu_hits_" + std::to_string(zoom) + ".png"));
        platform::close_menus();
        editor->destroy(1);
        editor = nullptr;
        vue[1] = nullptr;
    }
}

// How far a click lies from a box: 0 inside or on its edge, else along the axis where it lies
// farther.
TEST(ContextMenuReach, DistanceToABoxIsAlongTheFartherAxis)
{
    struct Case {
        HitBox box;
        float x, y, distance;
    };
    const Case cases[] = {
        {{10, 10, 20, 30}, 15, 20, 0}, {{10, 10, 20, 30}, 10, 10, 0}, {{10, 10, 20, 30}, 6, 20, 4},
        {{10, 10, 20, 30}, 24, 35, 5}, {{10, 10, 20, 30}, 15, 2, 8},  {{10, 10, 20, 30}, 21.5f, 9, 1.5f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(box_distance(c.box, c.x, c.y), c.distance) << c.x << ", " << c.y;
}

}  // namespace
