// The layout dialog worked by injected clicks: it shows the pressed system's measures and the
// pressed page's systems with every choice but the three boxes disabled; each box enables its
// own choices; OK gives what is shown, Annuler gives nothing. The dialog is written to a PNG.
#include <gtest/gtest.h>

#include "support/DialogScript.h"
#include "framework/CButton.h"
#include "framework/CTextedit.h"
#include "tools/ScoreDispatchDisposition.h"

namespace {

// The dialog's items.
enum : short {
    kMeasures = 1,
    kMeasureCount = 2,
    kSystems = 3,
    kSystemCount = 4,
    kMeasuresScope = 5,
    kSystemsScope = 10,
    kAdjust = 16,
    kAdjustScope = 17,
    kKeepFirst = 19,
    kKeepLast = 20,
    kOk = 21,
    kCancel = 22,
    kSpread = 23,
};

class LayoutDialog : public DialogScript {
public:
    std::string folder_prefix() const override { return "layout-dialog"; }
    CDialog* dialog() { return find_dialog(kMeasures, kSystems, kAdjust); }
    std::function<void()> box(short id)
    {
        return [this, id] { click(dialog()->find_child(id), 8, 10); };
    }
    // The second choice of the radio group whose first item is `id`.
    std::function<void()> second(short id)
    {
        return [this, id] { click(dialog()->find_child((short)(id + 1)), 8, 10); };
    }
    std::function<void()> button(short id)
    {
        return [this, id] { click(dialog()->find_child(id)); };
    }
    std::function<void()> type(short id, short value)
    {
        return [this, id, value] { dialog()->te(id)->set_integer(value); };
    }
    // Which of the dependent items are enabled, in the order of `ids`.
    std::vector<bool> enabled(std::initializer_list<short> ids)
    {
        std::vector<bool> e;
        for (short id : ids) e.push_back(dialog()->find_child(id)->enabled() != 0);
        return e;
    }
};

const std::initializer_list<short> kDependent = {kMeasuresScope, kMeasureCount, kSystemsScope, kSystemCount,
                                                 kAdjustScope,   kKeepFirst,    kKeepLast,     kSpread};

}  // namespace

TEST_F(LayoutDialog, EachBoxEnablesItsChoicesAndOkGivesWhatIsShown)
{
    LayoutRequest r;
    std::vector<bool> at_first, after_boxes;
    short shown_m = 0, shown_s = 0;
    bool ok = false;
    run(
        {{[&] {
              at_first = enabled(kDependent);
              shown_m = dialog()->te(kMeasureCount)->get_integer();
              shown_s = dialog()->te(kSystemCount)->get_integer();
              snapshot(dialog(), "layout_dialog.png");
          },
          box(kMeasures), box(kSystems), box(kAdjust), [&] { after_boxes = enabled(kDependent); },
          second(kMeasuresScope), type(kMeasureCount, 3), box(kSystems), box(kKeepLast), box(kSpread),
          [&] { snapshot(dialog(), "layout_dialog_filled.png"); }, button(kOk)}},
        [this] { return dialog() != nullptr; }, [&] { ok = ask_layout(4, 2, &r); });
    EXPECT_EQ(shown_m, 4);
    EXPECT_EQ(shown_s, 2);
    EXPECT_EQ(at_first, std::vector<bool>(8, false)) << "every choice waits for its box";
    EXPECT_EQ(after_boxes, std::vector<bool>(8, true));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(r.measures);
    EXPECT_EQ(r.measures_scope, 2);
    EXPECT_EQ(r.M, 3);
    EXPECT_FALSE(r.systems) << "its box was checked twice";
    EXPECT_EQ(r.S, 2);
    EXPECT_TRUE(r.adjust);
    EXPECT_EQ(r.adjust_scope, 1);
    EXPECT_FALSE(r.keep_first);
    EXPECT_TRUE(r.keep_last);
    EXPECT_EQ(r.spread, 1);
}

TEST_F(LayoutDialog, AnnulerGivesNothingAndWithoutAdjustingTheSpreadStaysAsItIs)
{
    LayoutRequest r;
    r.M = 9;
    bool ok = true;
    run(
        {{box(kMeasures), type(kMeasureCount, 2), button(kCancel)}}, [this] { return dialog() != nullptr; },
        [&] { ok = ask_layout(4, 2, &r); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(r.M, 9) << "nothing is written back";

    run(
        {{box(kMeasures), button(kOk)}}, [this] { return dialog() != nullptr; }, [&] { ok = ask_layout(4, 2, &r); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(r.M, 4);
    EXPECT_EQ(r.spread, -1) << "a disabled spreading box leaves the extract's setting";
}
