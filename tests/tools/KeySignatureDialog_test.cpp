// The key-signature dialog worked by injected clicks: the scroll bar of sharps and flats gives
// the standard key, also after the free kind was chosen and left again.
#include <gtest/gtest.h>

#include <memory>

#include "support/DialogScript.h"
#include "framework/CScroll.h"
#include "score/CKeySig.h"
#include "tools/KeySignatureDialog.h"

namespace {

constexpr short kKeyScrollItem = 3, kKeyStandardItem = 7, kKeyFreeItem = 8, kKeyOkItem = 22;

class KeySignatureDialog : public DialogScript {
public:
    CDialog* dialog() { return find_dialog(kKeyScrollItem, kKeyFreeItem, kKeyOkItem); }
    std::function<void()> press(short id)
    {
        return [this, id] { click(dialog()->find_child(id), 8, 12); };
    }
    // A click on an arrow of the scroll bar: toward the sharps (left) or the flats (right).
    std::function<void()> arrow(bool flats)
    {
        return [this, flats] {
            CPanel* bar = dialog()->find_child(kKeyScrollItem);
            click(bar, flats ? bar->get_width() - 6 : 6, bar->get_height() / 2);
        };
    }
};

}  // namespace

TEST_F(KeySignatureDialog, TheScrollBarChoosesTheKeyAfterTheFreeKindWasLeft)
{
    struct Case {
        const char* what;
        Steps steps;
        short value;  // sharps, negative for flats
    };
    const Case cases[] = {
        {"one flat", {arrow(true)}, -1},
        {"free, standard, then one flat", {press(kKeyFreeItem), press(kKeyStandardItem), arrow(true)}, -1},
        {"free, standard, then two sharps",
         {press(kKeyFreeItem), press(kKeyStandardItem), arrow(false), arrow(false)},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool bar_usable = false;
        Steps steps = c.steps;
        steps.push_back([&] {
            CPanel* bar = dialog()->find_child(kKeyScrollItem);
            bar_usable = bar->visible() && bar->enabled();
        });
        steps.push_back([this] { click(dialog()->find_child(kKeyOkItem)); });
        short total = 0, unique = 0, transpo = 0;
        std::unique_ptr<CKeySig> key;
        run(
            {steps}, [this] { return dialog() != nullptr; },
            [&] { key.reset(editer_armure(nullptr, 40, 1, &total, &unique, &transpo)); });
        ASSERT_NE(key, nullptr);
        EXPECT_TRUE(bar_usable) << "the scroll bar is shown and takes clicks";
        EXPECT_EQ(key->type, 1) << "standard";
        EXPECT_EQ(key->value, c.value);
        EXPECT_EQ(key->total(), std::abs(c.value));
    }
}
