// The control classes' own operations: list entries, radio groups, titles and widths, labels
// and frames as drawn.
#include "DialogFixture.h"
#include "support/TestPaths.h"

#include <filesystem>

#include "framework/CBitmap.h"
#include "framework/CButton.h"
#include "framework/CLabel.h"
#include "framework/CList.h"
#include "framework/CSlider.h"
#include "framework/ControlHandlers.h"
#include "framework/ProgramFiles.h"
#include "platform/FileSystem.h"
#include "platform/WindowManager.h"

using namespace platform;

namespace {

// Gives each test a shown dialog, 400 by 300, to use as the parent of its controls. The tests
// create controls with new and leave them to the dialog, which is deleted before the base fixture
// is torn down.
class ControlClasses : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        d = new CDialog(nullptr, nullptr, 0, default_dialog_handler, 0);
        d->set_rect(50, 50, 450, 350);
        d->show();
    }
    void TearDown() override
    {
        delete d;
        DialogFixture::TearDown();
    }
    CDialog* d = nullptr;
};

TEST_F(ControlClasses, ListEntriesAreOneBased)
{
    CList* list = new CList(d, 1);
    for (const char* s : {"Do", "Ré", "Mi"}) list->add(s);
    // Adding entries selects none, and 0 stands for that since entries count from 1.
    EXPECT_EQ(list->get_cur(), 0);
    // Inserting at 1 puts the entry first: Si, Do, Ré, Mi. Entry 3 is then Ré, the one selected
    // and replaced below.
    EXPECT_EQ(list->insert("Si", 1), 1);
    EXPECT_EQ(list->total(), 4);
    CString s;
    list->get_item(1, &s);
    EXPECT_STREQ(s.get(), "Si");
    list->set_cur(3);
    list->set_item("Mi bémol", 3);
    EXPECT_EQ(list->get_cur(), 3) << "the selected entry stays selected";
    list->get_item(3, &s);
    EXPECT_STREQ(s.get(), "Mi bémol");
    list->set_item("Fa", 1);
    EXPECT_EQ(list->get_cur(), 3);
    // A position past the end removes nothing.
    list->remove(9);
    EXPECT_EQ(list->total(), 4);
    CPopup* popup = new CPopup(d, 2);
    for (const char* t : {"Piano", "Orgue", "Guitare"}) popup->add(t);
    // Past the end the string is emptied, so the "Mi bémol" left in s from the list doesn't
    // survive.
    EXPECT_EQ(popup->get_item(9, &s), 1);
    EXPECT_STREQ(s.get(), "");
    short chosen = 2;
    // Binding the variable selects the entry it holds, here the second.
    popup->set_var_ptr(&chosen);
    EXPECT_EQ(popup->get_cur(), 2);
    popup->clear();
    EXPECT_EQ(popup->total(), 0);
    EXPECT_EQ(popup->get_cur(), 0);
}

TEST_F(ControlClasses, RadioGroupsEndAtTheNextHead)
{
    CRadio* r[4];
    // Items 5 to 8, with the head flag on 5 and 8: the groups are 5, 6, 7 and 8 alone.
    for (short i = 0; i < 4; i++) r[i] = new CRadio(d, (short)(5 + i), i == 0 || i == 3 ? 1 : 0);
    r[3]->set_value(1);
    EXPECT_EQ(r[2]->get_group_value(), 1) << "nothing checked reads as 1";
    // Group values count from the head, so 2 checks item 6 and unchecks the rest of its group. Any
    // member can be asked for the value, as r[2] is below.
    r[0]->set_group_value(2);
    EXPECT_EQ(r[0]->get_value(), 0);
    EXPECT_EQ(r[1]->get_value(), 1);
    EXPECT_EQ(r[2]->get_value(), 0);
    EXPECT_EQ(r[3]->get_value(), 1) << "item 8 heads a group of its own";
    EXPECT_EQ(r[2]->get_group_value(), 2);
    // A click on the second group's head keeps it checked.
    Event e;
    // The event is handed straight to the dialog's handler, as if item 8 had been clicked; the
    // first group must not change.
    e.type = EvControl;
    e.item = 8;
    default_dialog_handler(d, &e);
    EXPECT_EQ(r[3]->get_value(), 1);
    EXPECT_EQ(r[1]->get_value(), 1);
    // Outside a dialog a radio button always reads 1.
    CWindow* w = new CWindow(WinNormal);
    CRadio* lone = new CRadio(w, 1, 0);
    // Even an explicit 0 leaves the group value at 1 here, since there is no dialog to search for
    // the other buttons.
    lone->set_value(0);
    EXPECT_EQ(lone->get_group_value(), 1);
    delete w;
}

TEST_F(ControlClasses, TitlesSetTheWidthsOfCheckBoxesAndRadioButtons)
{
    CCheck* c = new CCheck(d, 1);
    c->set_title("Avec accords");
    // The width is the title's plus a fixed allowance for the mark: 15 pixels for a check box, 16
    // for a radio button.
    EXPECT_EQ(c->get_width(), control_text_width("Avec accords") + 15);
    CRadio* r = new CRadio(d, 2, 1);
    r->set_title("Majeur");
    EXPECT_EQ(r->get_width(), control_text_width("Majeur") + 16);
    short v = 1;
    c->set_var_ptr(&v);
    EXPECT_EQ(c->get_value(), 1);
}

TEST_F(ControlClasses, LabelsResizeToTheirText)
{
    // The last argument sets the alignment: 1 is left, 0 centred. A left label shrinks to its
    // text, while a centred one keeps its 300 pixels, as shrinking it would move the text.
    CLabel* left = new CLabel(d, 1, 1);
    left->set_rect(0, 0, 300, 20);
    left->set_text("Tempo :");
    left->auto_resize();
    EXPECT_EQ(left->get_width(), left->string_width("Tempo :"));
    CLabel* centred = new CLabel(d, 2, 0);
    centred->set_rect(0, 30, 300, 50);
    centred->set_text("Tempo :");
    centred->auto_resize();
    EXPECT_EQ(centred->get_width(), 300);
}

TEST_F(ControlClasses, FramesLeaveAGapForTheirTitle)
{
    CFrame* f = new CFrame(d, 1, 5);
    f->set_rect(10, 10, 210, 110);
    f->set_text("Mode");
    f->show();
    CFrame* bare = new CFrame(d, 2, 1);
    bare->set_rect(10, 120, 210, 170);
    bare->show();
    pump_paints();
    // With a title the top line drops to about the middle of the text, at half the font size plus
    // 1. It is etched: a grey row with a white row under it.
    const short t = f->string_width("Mode"), y0 = (short)(f->font.size / 2 + 1);
    Surface* s = f->get_dc();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pixel(2, y0), 0x808080);
    EXPECT_EQ(s->pixel(2, y0 + 1), 0xFFFFFF);
    // The gap follows the title's width t: t + 6 still shows the dialog's face colour, and at t +
    // 9 the line has resumed.
    EXPECT_EQ(s->pixel(t + 6, y0), kButtonFaceColor) << "inside the gap";
    EXPECT_EQ(s->pixel(t + 9, y0), 0x808080);
    Surface* b = bare->get_dc();
    EXPECT_EQ(b->pixel(0, 0), 0) << "no title: the top line runs at 0";
    EXPECT_EQ(b->pixel(100, 0), 0);
}

TEST_F(ControlClasses, AProgressBarRedrawsOnlyForANewValue)
{
    CProgress* p = new CProgress(d, 1);
    p->set_rect(0, 0, 200, 14);
    p->show();
    // Painting first empties the update area, so what is found in it afterwards comes from
    // set_value alone.
    pump_paints();
    p->set_value(50);
    EXPECT_FALSE(wm->update_area(p->hwnd).empty());
    pump_paints();
    p->set_value(50);
    EXPECT_TRUE(wm->update_area(p->hwnd).empty());
    // Half of 200 pixels is 100, so 99 is filled and 101 is still background. Colours are
    // 0x00BBGGRR, which makes the fill red.
    EXPECT_EQ(p->get_dc()->pixel(99, 7), 0x0000FF);
    EXPECT_EQ(p->get_dc()->pixel(101, 7), 0xFFFFFF);
}

}  // namespace

namespace {

// A bitmap file of 24 bits per pixel, rows from the bottom, each padded to 4 bytes.
std::string bitmap_file(int32_t w, int32_t h, const std::vector<uint32_t>& rgb_rows_from_top)
{
    // Rounds a row up to a multiple of 4 bytes: 3 pixels take 9 bytes, stored as 12.
    const int32_t row = (w * 3 + 3) / 4 * 4;
    std::string f = "BM";
    // Appends the low bytes of v, least significant first, as the format's fields are stored.
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++) f += (char)((v >> (8 * i)) & 0xFF);
    };
    // The pixels start at 54, after a 14-byte file header and a 40-byte info header. A 3 by 2
    // picture makes a file of 54 + 12 * 2 = 78 bytes.
    put(54 + row * h, 4), put(0, 4), put(54, 4);
    put(40, 4), put(w, 4), put(h, 4), put(1, 2), put(24, 2), put(0, 4), put(row * h, 4);
    put(2834, 4), put(2834, 4), put(0, 4), put(0, 4);
    // A positive height in the header means the bottom row comes first, so the rows are written in
    // reverse.
    for (int32_t y = h - 1; y >= 0; y--) {
        for (int32_t x = 0; x < w; x++) put(rgb_rows_from_top[(size_t)y * w + x], 3);  // 0xRRGGBB: blue first
        f.append(row - w * 3, '\0');
    }
    return f;
}

TEST_F(ControlClasses, BitmapsFromFilesTakeTheirSize)
{
    const std::string folder = std::string(test_output_dir()) + "/bitmap-program";
    ASSERT_TRUE(make_directory(folder + "/MISC/BITMAPS"));
    FILE* f = std::fopen((folder + "/MISC/BITMAPS/deux.bmp").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string bytes = bitmap_file(3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0, 0xFFFFFF, 0x808080});
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    char* saved = main_dir;
    std::string dir = folder;
    // Bitmaps are looked up under main_dir while they are constructed, so it points at the test
    // folder for just these two. It points into dir, which must live until the old value is put
    // back.
    main_dir = &dir[0];
    CBitmap* b = new CBitmap(d, 1, "deux.bmp");
    CBitmap* missing = new CBitmap(d, 2, "aucun.bmp");
    main_dir = saved;
    EXPECT_EQ(b->get_width(), 3);
    EXPECT_EQ(b->get_height(), 2);
    ASSERT_TRUE(b->hbm);
    EXPECT_EQ(b->hbm->pixel(0, 0), 0x0000FF) << "red, as a program colour";
    EXPECT_EQ(b->hbm->pixel(2, 0), 0xFF0000) << "blue";
    // Second row, middle column: index 1 * 3 + 1 = 4 of the list given, which is white.
    EXPECT_EQ(b->hbm->pixel(1, 1), 0xFFFFFF);
    // A file that can't be found leaves the control without a picture, and the constructor still
    // returns.
    EXPECT_FALSE(missing->hbm);
    b->set_position(20, 30);
    b->show();
    pump_paints();
    // Coordinates in the control's own surface start at its corner, so (20, 30) in the dialog is
    // (0, 0) here.
    EXPECT_EQ(b->get_dc()->pixel(0, 0), 0x0000FF) << "drawn at its own corner";
    std::filesystem::remove_all(folder);
}

TEST_F(ControlClasses, ListsFilledWithTheFilesOfAFolder)
{
    const std::string folder = std::string(test_output_dir()) + "/fill-lists";
    // Files left by an interrupted run would upset the exact counts below.
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(make_directory(folder + "/Sous.dem"));  // a folder is never listed
    for (const char* name : {"b.DEM", "a.dem", "Z.dem", "notes.txt"})
        std::fclose(std::fopen((folder + "/" + name).c_str(), "wb"));
    // Joins the entries in list order, from 1 up to and including the total.
    auto names = [](CListBase* c) {
        std::string all;
        CString s;
        for (short i = 1; i <= c->total(); i++) {
            c->get_item(i, &s);
            all += std::string(s.get()) + ";";
        }
        return all;
    };
    CList* list = new CList(d, 1);
    // The files were created in another order, so the list is sorted: 'Z' comes before 'a' in byte
    // order. Both notes.txt and the folder Sous.dem are left out.
    EXPECT_EQ(fill_list_with_files(list, folder.c_str(), ".dem"), 3);
    EXPECT_EQ(names(list), "Z;a;b;") << "byte order, the extension cut in either case";
    CPopup* popup = new CPopup(d, 2);
    popup->add("Aucun");
    // Without an extension each file matches. The result counts the 4 files added and not "Aucun",
    // which keeps its place at the top.
    EXPECT_EQ(fill_popup_with_files(popup, folder.c_str(), nullptr, true), 4);
    EXPECT_EQ(names(popup), "Aucun;Z.dem;a.dem;b.DEM;notes.txt;") << "every file, whole names";
    CList* empty = new CList(d, 3);
    // Sous.dem serves again here as an empty folder.
    EXPECT_EQ(fill_list_with_files(empty, (folder + "/Sous.dem").c_str(), ".dem"), 0);
    EXPECT_EQ(empty->total(), 0);
    std::filesystem::remove_all(folder);
}

}  // namespace
