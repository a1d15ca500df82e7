// The page-setup and print dialogs of the program's resources, worked as a user would.
#include "framework/CButton.h"
#include "framework/CList.h"
#include "framework/CPrinter.h"
#include "framework/CTextedit.h"

#include "EditorScript.h"

namespace {

class PrinterDialogs : public EditorScript {
protected:
    CUserPanel* editor() override { return nullptr; }
    // The screen with the dialog and its controls, once they have all been painted.
    void picture_of_dialog(const std::string& name)
    {
        for (int i = 0; i < 5; i++) settle();
        screen_picture(name);
    }
    void escape()
    {
        steps.push_back([=] {
            wm->inject_key(platform::KeyEscape, true);
            wm->inject_key(platform::KeyEscape, false);
        });
        settle();
    }
    const std::vector<std::string> printers{"PDF file", "Bureau", "Atelier"};
};

TEST_F(PrinterDialogs, PageSetupShowsTheSettingsAndGivesBackTheChoice)
{
    PageSetupChoice choice;
    choice.printer = "Bureau";
    choice.landscape = 1;
    choice.paper_width = 2970, choice.paper_height = 4200;
    picture_of_dialog("page-setup-dialog.png");
    step([] {
        CDialog* d = open_dialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->popup(4)->total(), 3);
        EXPECT_EQ(d->popup(4)->get_cur(), 2);
        EXPECT_EQ(d->popup(6)->get_cur(), 2);  // A3
        EXPECT_EQ(d->radio(8)->get_group_value(), 2);
        d->popup(4)->set_cur(3);
        d->popup(6)->set_cur(4);  // letter
        d->radio(8)->set_group_value(1);
    });
    click_dialog_item(1);
    ASSERT_EQ(run_page_setup_dialog(printers, &choice), 1);
    EXPECT_EQ(choice.printer, "Atelier");
    EXPECT_EQ(choice.paper_width, 2159);
    EXPECT_EQ(choice.paper_height, 2794);
    EXPECT_EQ(choice.landscape, 0);

    // Cancelled, by its button or by Escape, nothing changes.
    const PageSetupChoice before = choice;
    step([] { open_dialog()->popup(6)->set_cur(1); });
    click_dialog_item(2);
    EXPECT_EQ(run_page_setup_dialog(printers, &choice), 0);
    step([] { open_dialog()->radio(8)->set_group_value(2); });
    escape();
    EXPECT_EQ(run_page_setup_dialog(printers, &choice), 0);
    EXPECT_EQ(choice.printer, before.printer);
    EXPECT_EQ(choice.paper_width, before.paper_width);
    EXPECT_EQ(choice.landscape, before.landscape);

    // A paper of a size of its own is offered as it is and kept.
    choice.paper_width = 2000, choice.paper_height = 2500;
    step([] {
        EXPECT_EQ(open_dialog()->popup(6)->total(), 6);
        EXPECT_EQ(open_dialog()->popup(6)->get_cur(), 6);
    });
    click_dialog_item(1);
    ASSERT_EQ(run_page_setup_dialog(printers, &choice), 1);
    EXPECT_EQ(choice.paper_width, 2000);
    EXPECT_EQ(choice.paper_height, 2500);
}

TEST_F(PrinterDialogs, PrintDialogGivesThePrinterTheRangeAndTheCopies)
{
    PrintChoice choice;
    choice.printer = "PDF file";
    choice.first = 1, choice.last = 5, choice.copies = 2;
    picture_of_dialog("print-dialog.png");
    step([] {
        CDialog* d = open_dialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->popup(4)->get_cur(), 1);
        EXPECT_EQ(d->radio(6)->get_group_value(), 1);
        EXPECT_EQ(d->te(8)->get_integer(), 1);
        EXPECT_EQ(d->te(10)->get_integer(), 5);
        EXPECT_EQ(d->te(12)->get_integer(), 2);
    });
    struct Case {
        const char *first, *last, *copies;
        short range_first, range_last, copies_given;
    } cases[] = {
        {"2", "3", "1", 2, 3, 1},
        {"4", "2", "150", 2, 4, 99},  // given backwards; too many copies
        {"0", "9", "0", 1, 5, 1},  // outside the document's pages
    };
    for (const Case& c : cases) {
        step([c] {
            CDialog* d = open_dialog();
            d->popup(4)->set_cur(2);
            d->radio(6)->set_group_value(2);
            d->te(8)->set_text(c.first);
            d->te(10)->set_text(c.last);
            d->te(12)->set_text(c.copies);
        });
        click_dialog_item(1);
        ASSERT_EQ(run_print_dialog(printers, 1, 5, &choice), 1) << c.first;
        EXPECT_EQ(choice.printer, "Bureau");
        EXPECT_EQ(choice.range, 1);
        EXPECT_EQ(choice.first, c.range_first) << c.first;
        EXPECT_EQ(choice.last, c.range_last) << c.first;
        EXPECT_EQ(choice.copies, c.copies_given) << c.first;
    }
    step([] { open_dialog()->radio(6)->set_group_value(1); });
    click_dialog_item(1);
    ASSERT_EQ(run_print_dialog(printers, 1, 5, &choice), 1);
    EXPECT_EQ(choice.range, 0);
    escape();
    EXPECT_EQ(run_print_dialog(printers, 1, 5, &choice), 0);
}

TEST(PrintRangeButton, PagesTypedChooseTheRange)
{
    const struct {
        short checked;
        const char *written, *shown;
        short after;
    } cases[] = {
        {1, "1", "1", 1},  // the dialog's own writing: "Toutes" stays
        {1, "1", "2", 2},  // a page typed: "De la page"
        {1, "5", "", 2},  // a field emptied to be typed into
        {2, "1", "3", 2},  // already the range
        {2, "1", "1", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(range_after_page_edit(c.checked, c.written, c.shown), c.after) << c.written << " -> " << c.shown;
}

TEST_F(PrinterDialogs, PagesTypedIntoTheRangeFieldsPrintThosePages)
{
    // "Toutes" checked, the user types pages into the fields of "De la page" and confirms: the
    // pages typed are the ones printed.
    PrintChoice choice;
    choice.printer = "PDF file";
    choice.first = 1, choice.last = 5, choice.copies = 1;
    const struct {
        short field;
        char typed;
        short first, last;
    } cases[] = {{8, '2', 2, 5}, {10, '3', 1, 3}};
    for (const auto& c : cases) {
        choice.range = 0, choice.first = 1, choice.last = 5;
        click_dialog_item(c.field);
        step([c] {
            CDialog* d = open_dialog();
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->radio(6)->get_group_value(), 1) << "opens on Toutes";
            d->te(c.field)->select_all();
        });
        key(c.typed);
        step([c] { EXPECT_EQ(open_dialog()->radio(6)->get_group_value(), 2) << "field " << c.field; });
        click_dialog_item(1);
        ASSERT_EQ(run_print_dialog(printers, 1, 5, &choice), 1);
        EXPECT_EQ(choice.range, 1) << "field " << c.field;
        EXPECT_EQ(choice.first, c.first) << "field " << c.field;
        EXPECT_EQ(choice.last, c.last) << "field " << c.field;
    }
    // Opened and confirmed untouched, "Toutes" prints every page.
    choice.range = 0;
    click_dialog_item(1);
    ASSERT_EQ(run_print_dialog(printers, 1, 5, &choice), 1);
    EXPECT_EQ(choice.range, 0);
}

TEST_F(PrinterDialogs, PrintDialogOpensOnTheCheckedRangeButton)
{
    // The page fields serve "De la page" only: the dialog opens with the keyboard on the range
    // chosen, "Toutes" or "De la page", as the user left it.
    PrintChoice choice;
    choice.printer = "PDF file";
    choice.first = 1, choice.last = 5, choice.copies = 1;
    const struct {
        short range, focused;
    } cases[] = {{0, 6}, {1, 7}};
    for (const auto& c : cases) {
        choice.range = c.range;
        short focused = 0;
        step([&] {
            CDialog* d = open_dialog();
            ASSERT_NE(d, nullptr);
            CPanel* p = get_cpan_from_handle(platform::WindowManager::current()->focus());
            focused = p ? p->item_id : 0;
        });
        escape();
        EXPECT_EQ(run_print_dialog(printers, 1, 5, &choice), 0);
        EXPECT_EQ(focused, c.focused) << "range " << c.range;
    }
}

}  // namespace
