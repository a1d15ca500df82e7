// Every binary dialog of the program's "MUSIC.RES", and the tests' dialog with one control of
// each kind, opened by the binary dialogs' manager: the dialog's place, size and keys, and each
// control it builds (kind, number, rectangle, shown, enabled, value, the control after it in
// keyboard order), as the records give them.
#include "DialogFixture.h"
#include "TestResources.h"

#include "framework/CButton.h"
#include "framework/CList.h"
#include "framework/CResFile.h"
#include "framework/CScroll.h"
#include "framework/CSlider.h"
#include "framework/CTextedit.h"
#include "framework/Dial_res.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace binary_dialog_layouts {

// The resource type asked of size_res, and the last number the scan tries; a dialog numbered above
// it would go unnoticed.
constexpr short kBinaryDialog = 2;
constexpr short kHighestNumber = 999;

// A resource file as both size_res and the dialogs' manager take it: folder and file name apart.
struct Source {
    const char* folder;
    const char* file;
};

// The kinds of control, by their class numbers.
enum Kind : short {
    // These must equal the uid of the control classes, because value_of picks its cast by them.
    // The enum is unscoped so that its names fit the short fields of the tables and the case
    // labels without a cast.
    Button = 8,
    List = 9,
    Popup = 10,
    Check = 11,
    Radio = 12,
    Scroll = 13,
    Field = 14,
    Label = 20,
    Line = 21,
    Picture = 22,
    Slider = 23,
};

// A dialog: its number, place and size, the items Enter and Escape press, the item the keyboard
// opens on, and its help topic (page * 65536 + anchor).
struct Frame {
    // The fields stand in the order of the table's columns and of describe(). Enter, esc and
    // first_focus are item numbers, not positions among the children.
    short dialog, x, y, w, h, enter, esc, first_focus;
    // Dialog 44 has 22937601, which is 350 * 65536 + 1: page 350, anchor 1. The value is far
    // beyond a short, and 0 stands in the rows that have no topic.
    int32_t help;
};

// A control, in the order its dialog's children are: the dialog's number, the control's kind,
// item number, place and size, whether it is shown and enabled, its value (value_of) and the item
// after it in keyboard order.
struct Control {
    // Repeated in each row because the rows of all dialogs form one flat list; it also tells at
    // once which dialog a differing line belongs to.
    short dialog;
    // Labels, lines and pictures have item number 0, so several children of one dialog can share
    // it and only their order tells them apart.
    short kind, id, x, y, w, h;
    bool shown, enabled;
    // Value is 0 for kinds that value_of doesn't read. Next is an item number, and labels have one
    // too: the first label of dialog 44 leads to field 2.
    short value, next;
};

// The rows follow the scan: ascending numbers in the program's file, then the tests' own dialog
// 900. Each dialog is centred on (400, 300); dialog 2, 260 by 150, starts at 400 - 130 = 270 and
// 300 - 75 = 225. Escape presses item 2 except in dialog 44, where item 2 is a text field and the
// second button is 11.
const Frame kFrames[] = {
    {2, 270, 225, 260, 150, 1, 2, 3, 0},          {44, 210, 135, 380, 330, 1, 11, 2, 22937601},
    {47, 220, 150, 360, 300, 1, 2, 3, 4587521},   {96, 250, 190, 300, 220, 1, 2, 3, 19660801},
    {105, 230, 175, 340, 250, 1, 2, 3, 30146561}, {106, 200, 180, 400, 240, 1, 2, 3, 36700161},
    {119, 190, 110, 420, 380, 1, 2, 3, 34078721}, {129, 5, 135, 790, 330, 1, 2, 11, 45875202},
    {134, 270, 225, 260, 150, 1, 2, 3, 24903682}, {156, 250, 155, 300, 290, 1, 2, 3, 14417923},
    {900, 180, 120, 440, 360, 1, 2, 10, 0},
};

// Dialogs come in the same order as in kFrames, and the controls of each in the order of its
// children, since lines are compared by position. The next column forms a ring: in dialog 2 it
// runs 3, 1, 2 and back to 3. It need not follow the order of the rows: dialog 129 lists its
// fields column by column, but the keyboard goes across, 11, 18, 25, 32, 39, then 12. In a row of
// radio buttons the value 1 marks the chosen one, as item 6 against 7 and 9 in dialog 44.
const Control kControls[] = {
    {2, Label, 0, 20, 14, 120, 18, true, true, 0, 3},       {2, Field, 3, 150, 14, 60, 20, true, true, 1, 1},
    {2, Button, 1, 20, 70, 90, 26, true, true, 0, 2},       {2, Button, 2, 140, 70, 90, 26, true, true, 0, 3},
    {44, Label, 0, 20, 24, 130, 20, true, true, 0, 2},      {44, Field, 2, 160, 24, 190, 20, true, true, 0, 3},
    {44, Label, 0, 20, 60, 130, 20, true, true, 0, 3},      {44, Field, 3, 160, 60, 190, 20, true, true, 0, 5},
    {44, Check, 5, 20, 112, 340, 20, true, true, 1, 6},     {44, Radio, 6, 20, 150, 340, 20, true, true, 1, 7},
    {44, Radio, 7, 20, 180, 180, 20, true, true, 0, 8},     {44, Field, 8, 210, 180, 60, 20, true, true, 1, 9},
    {44, Radio, 9, 20, 210, 340, 20, true, true, 0, 10},    {44, Check, 10, 20, 244, 340, 20, true, true, 1, 1},
    {44, Button, 1, 70, 280, 90, 26, true, true, 0, 11},    {44, Button, 11, 220, 280, 90, 26, true, true, 0, 2},
    {47, Label, 0, 20, 20, 180, 20, true, true, 0, 3},      {47, Field, 3, 220, 20, 70, 20, true, true, 1, 4},
    {47, Label, 0, 20, 52, 180, 20, true, true, 0, 4},      {47, Field, 4, 220, 52, 70, 20, true, true, 1, 5},
    {47, Radio, 5, 20, 90, 160, 20, true, true, 1, 6},      {47, Radio, 6, 190, 90, 150, 20, true, true, 0, 7},
    {47, Label, 0, 20, 126, 180, 20, true, true, 0, 7},     {47, Field, 7, 220, 126, 70, 20, true, true, 1, 8},
    {47, Radio, 8, 20, 164, 160, 20, true, true, 1, 9},     {47, Radio, 9, 190, 164, 150, 20, true, true, 0, 1},
    {47, Button, 1, 60, 226, 90, 26, true, true, 0, 2},     {47, Button, 2, 200, 226, 90, 26, true, true, 0, 3},
    {96, Label, 0, 44, 4, 88, 18, true, true, 0, 3},        {96, Check, 3, 44, 72, 246, 20, true, true, 1, 5},
    {96, Check, 5, 44, 98, 246, 20, true, true, 1, 6},      {96, Check, 6, 44, 124, 246, 20, true, true, 1, 1},
    {96, Button, 1, 50, 158, 90, 26, true, true, 0, 2},     {96, Button, 2, 160, 158, 90, 26, true, true, 0, 3},
    {105, Label, 0, 20, 24, 100, 20, true, true, 0, 3},     {105, Popup, 3, 130, 21, 190, 22, true, true, 1, 4},
    {105, Label, 0, 20, 58, 100, 20, true, true, 0, 4},     {105, Popup, 4, 130, 55, 190, 22, true, true, 1, 6},
    {105, Label, 0, 20, 92, 100, 20, true, true, 0, 6},     {105, Popup, 6, 130, 89, 190, 22, true, true, 1, 5},
    {105, Radio, 5, 20, 130, 140, 20, true, true, 1, 7},    {105, Radio, 7, 170, 130, 150, 20, true, true, 0, 1},
    {105, Button, 1, 60, 176, 90, 26, true, true, 0, 2},    {105, Button, 2, 190, 176, 90, 26, true, true, 0, 3},
    {106, Label, 0, 20, 20, 360, 20, true, true, 0, 3},     {106, Radio, 3, 40, 54, 340, 20, true, true, 1, 4},
    {106, Radio, 4, 40, 84, 340, 20, true, true, 0, 5},     {106, Radio, 5, 40, 114, 340, 20, true, true, 0, 1},
    {106, Button, 1, 90, 166, 90, 26, true, true, 0, 2},    {106, Button, 2, 220, 166, 90, 26, true, true, 0, 3},
    {119, Label, 0, 170, 10, 130, 20, true, true, 0, 3},    {119, Field, 3, 310, 10, 70, 20, true, true, 1, 4},
    {119, Label, 0, 170, 40, 130, 20, true, true, 0, 4},    {119, Field, 4, 310, 40, 70, 20, true, true, 1, 5},
    {119, Label, 0, 20, 80, 130, 20, true, true, 0, 5},     {119, Popup, 5, 160, 77, 220, 22, true, true, 2, 6},
    {119, Label, 0, 20, 110, 130, 20, true, true, 0, 6},    {119, Popup, 6, 160, 107, 220, 22, true, true, 2, 7},
    {119, Label, 0, 20, 146, 380, 20, true, true, 0, 7},    {119, Label, 0, 20, 176, 40, 20, true, true, 0, 7},
    {119, Field, 7, 60, 176, 60, 20, true, true, 1, 12},    {119, Label, 0, 20, 206, 40, 20, true, true, 0, 8},
    {119, Field, 8, 60, 206, 60, 20, true, true, 1, 13},    {119, Label, 0, 20, 236, 40, 20, true, true, 0, 9},
    {119, Field, 9, 60, 236, 60, 20, true, true, 1, 14},    {119, Label, 0, 20, 266, 40, 20, true, true, 0, 10},
    {119, Field, 10, 60, 266, 60, 20, true, true, 1, 15},   {119, Label, 0, 20, 296, 40, 20, true, true, 0, 11},
    {119, Field, 11, 60, 296, 60, 20, true, true, 1, 16},   {119, Label, 0, 160, 176, 40, 20, true, true, 0, 12},
    {119, Field, 12, 200, 176, 60, 20, true, true, 1, 8},   {119, Label, 0, 160, 206, 40, 20, true, true, 0, 13},
    {119, Field, 13, 200, 206, 60, 20, true, true, 1, 9},   {119, Label, 0, 160, 236, 40, 20, true, true, 0, 14},
    {119, Field, 14, 200, 236, 60, 20, true, true, 1, 10},  {119, Label, 0, 160, 266, 40, 20, true, true, 0, 15},
    {119, Field, 15, 200, 266, 60, 20, true, true, 1, 1},   {119, Label, 0, 160, 296, 40, 20, true, true, 0, 16},
    {119, Field, 16, 200, 296, 60, 20, true, true, 1, 2},   {119, Button, 1, 300, 276, 90, 26, true, true, 0, 11},
    {119, Button, 2, 300, 314, 90, 26, true, true, 0, 3},   {129, Label, 0, 20, 22, 86, 18, true, true, 0, 11},
    {129, Field, 11, 108, 20, 52, 20, true, true, 1, 18},   {129, Label, 0, 20, 52, 86, 18, true, true, 0, 12},
    {129, Field, 12, 108, 50, 52, 20, true, true, 1, 19},   {129, Label, 0, 20, 82, 86, 18, true, true, 0, 13},
    {129, Field, 13, 108, 80, 52, 20, true, true, 1, 20},   {129, Label, 0, 20, 112, 86, 18, true, true, 0, 14},
    {129, Field, 14, 108, 110, 52, 20, true, true, 1, 21},  {129, Label, 0, 20, 142, 86, 18, true, true, 0, 15},
    {129, Field, 15, 108, 140, 52, 20, true, true, 1, 22},  {129, Label, 0, 20, 172, 86, 18, true, true, 0, 16},
    {129, Field, 16, 108, 170, 52, 20, true, true, 1, 23},  {129, Label, 0, 20, 202, 86, 18, true, true, 0, 17},
    {129, Field, 17, 108, 200, 52, 20, true, true, 1, 24},  {129, Label, 0, 172, 22, 86, 18, true, true, 0, 18},
    {129, Field, 18, 260, 20, 52, 20, true, true, 1, 25},   {129, Label, 0, 172, 52, 86, 18, true, true, 0, 19},
    {129, Field, 19, 260, 50, 52, 20, true, true, 1, 26},   {129, Label, 0, 172, 82, 86, 18, true, true, 0, 20},
    {129, Field, 20, 260, 80, 52, 20, true, true, 1, 27},   {129, Label, 0, 172, 112, 86, 18, true, true, 0, 21},
    {129, Field, 21, 260, 110, 52, 20, true, true, 1, 28},  {129, Label, 0, 172, 142, 86, 18, true, true, 0, 22},
    {129, Field, 22, 260, 140, 52, 20, true, true, 1, 29},  {129, Label, 0, 172, 172, 86, 18, true, true, 0, 23},
    {129, Field, 23, 260, 170, 52, 20, true, true, 1, 30},  {129, Label, 0, 172, 202, 86, 18, true, true, 0, 24},
    {129, Field, 24, 260, 200, 52, 20, true, true, 1, 31},  {129, Label, 0, 324, 22, 86, 18, true, true, 0, 25},
    {129, Field, 25, 412, 20, 52, 20, true, true, 1, 32},   {129, Label, 0, 324, 52, 86, 18, true, true, 0, 26},
    {129, Field, 26, 412, 50, 52, 20, true, true, 1, 33},   {129, Label, 0, 324, 82, 86, 18, true, true, 0, 27},
    {129, Field, 27, 412, 80, 52, 20, true, true, 1, 34},   {129, Label, 0, 324, 112, 86, 18, true, true, 0, 28},
    {129, Field, 28, 412, 110, 52, 20, true, true, 1, 35},  {129, Label, 0, 324, 142, 86, 18, true, true, 0, 29},
    {129, Field, 29, 412, 140, 52, 20, true, true, 1, 36},  {129, Label, 0, 324, 172, 86, 18, true, true, 0, 30},
    {129, Field, 30, 412, 170, 52, 20, true, true, 1, 37},  {129, Label, 0, 324, 202, 86, 18, true, true, 0, 31},
    {129, Field, 31, 412, 200, 52, 20, true, true, 1, 38},  {129, Label, 0, 476, 22, 86, 18, true, true, 0, 32},
    {129, Field, 32, 564, 20, 52, 20, true, true, 1, 39},   {129, Label, 0, 476, 52, 86, 18, true, true, 0, 33},
    {129, Field, 33, 564, 50, 52, 20, true, true, 1, 40},   {129, Label, 0, 476, 82, 86, 18, true, true, 0, 34},
    {129, Field, 34, 564, 80, 52, 20, true, true, 1, 41},   {129, Label, 0, 476, 112, 86, 18, true, true, 0, 35},
    {129, Field, 35, 564, 110, 52, 20, true, true, 1, 42},  {129, Label, 0, 476, 142, 86, 18, true, true, 0, 36},
    {129, Field, 36, 564, 140, 52, 20, true, true, 1, 43},  {129, Label, 0, 476, 172, 86, 18, true, true, 0, 37},
    {129, Field, 37, 564, 170, 52, 20, true, true, 1, 44},  {129, Label, 0, 476, 202, 86, 18, true, true, 0, 38},
    {129, Field, 38, 564, 200, 52, 20, true, true, 1, 45},  {129, Label, 0, 628, 22, 86, 18, true, true, 0, 39},
    {129, Field, 39, 716, 20, 52, 20, true, true, 1, 12},   {129, Label, 0, 628, 52, 86, 18, true, true, 0, 40},
    {129, Field, 40, 716, 50, 52, 20, true, true, 1, 13},   {129, Label, 0, 628, 82, 86, 18, true, true, 0, 41},
    {129, Field, 41, 716, 80, 52, 20, true, true, 1, 14},   {129, Label, 0, 628, 112, 86, 18, true, true, 0, 42},
    {129, Field, 42, 716, 110, 52, 20, true, true, 1, 15},  {129, Label, 0, 628, 142, 86, 18, true, true, 0, 43},
    {129, Field, 43, 716, 140, 52, 20, true, true, 1, 16},  {129, Label, 0, 628, 172, 86, 18, true, true, 0, 44},
    {129, Field, 44, 716, 170, 52, 20, true, true, 1, 17},  {129, Label, 0, 628, 202, 86, 18, true, true, 0, 45},
    {129, Field, 45, 716, 200, 52, 20, true, true, 1, 1},   {129, Button, 1, 540, 266, 100, 26, true, true, 0, 2},
    {129, Button, 2, 660, 266, 100, 26, true, true, 0, 11}, {134, Label, 0, 20, 14, 125, 18, true, true, 0, 3},
    {134, Field, 3, 150, 14, 60, 20, true, true, 1, 1},     {134, Button, 1, 20, 70, 90, 26, true, true, 0, 2},
    {134, Button, 2, 140, 70, 90, 26, true, true, 0, 3},    {156, Radio, 3, 25, 20, 125, 20, true, true, 1, 4},
    {156, Radio, 4, 160, 20, 130, 20, true, true, 0, 5},    {156, Check, 5, 25, 156, 255, 20, true, true, 1, 6},
    {156, Check, 6, 25, 180, 255, 20, true, true, 1, 1},    {156, Button, 1, 40, 216, 90, 26, true, true, 0, 2},
    {156, Button, 2, 170, 216, 90, 26, true, true, 0, 3},   {900, Check, 3, 20, 20, 140, 20, true, true, 1, 4},
    {900, Radio, 4, 20, 44, 140, 20, true, true, 1, 6},     {900, Radio, 5, 20, 68, 140, 20, true, true, 0, 10},
    {900, Label, 0, 180, 20, 120, 20, true, true, 0, 4},    {900, List, 6, 180, 40, 120, 100, true, true, 2, 5},
    {900, Popup, 7, 180, 167, 120, 22, true, true, 1, 1},   {900, Slider, 8, 20, 110, 140, 20, true, true, 1, 10},
    {900, Slider, 9, 320, 20, 24, 140, true, true, 1, 4},   {900, Field, 10, 20, 150, 140, 20, true, true, 1, 7},
    {900, Label, 0, 20, 180, 42, 20, true, true, 0, 1},     {900, Line, 0, 20, 210, 380, 1, true, false, 0, 1},
    {900, Picture, 0, 360, 20, 20, 20, true, true, 0, 4},   {900, Scroll, 11, 20, 230, 280, 16, true, true, 1, 1},
    {900, Scroll, 12, 380, 60, 16, 120, true, true, 1, 5},  {900, Button, 1, 20, 280, 90, 26, true, true, 0, 2},
    {900, Button, 2, 130, 280, 90, 26, true, true, 0, 13},  {900, Button, 13, 240, 280, 90, 26, true, true, 0, 3},
};

// Writes the frame as a row of kFrames, braces and trailing comma included. Comparing text lets
// frames and controls share one list, shows all fields of a differing row at once, and gives the
// failure listing the form of the table.
std::string describe(const Frame& f)
{
    std::ostringstream s;
    s << "{" << f.dialog << ", " << f.x << ", " << f.y << ", " << f.w << ", " << f.h << ", " << f.enter << ", " << f.esc
      << ", " << f.first_focus << ", " << f.help << "},";
    return s.str();
}

// Does the same for a row of kControls: the first one becomes {2, Label, 0, 20, 14, 120, 18, true,
// true, 0, 3}, with single spaces. Expected and built controls both pass through here, so the
// spacing in the table itself doesn't matter.
std::string describe(const Control& c)
{
    // A kind added to the enum needs its name here too, or its rows are listed with a bare number.
    static const std::pair<short, const char*> kNames[] = {
        {Button, "Button"}, {List, "List"},       {Popup, "Popup"},   {Check, "Check"},
        {Radio, "Radio"},   {Scroll, "Scroll"},   {Field, "Field"},   {Label, "Label"},
        {Line, "Line"},     {Picture, "Picture"}, {Slider, "Slider"},
    };
    // The number stays as the text when no name matches, so a control of an unlisted kind still
    // gives a readable line instead of stopping the test.
    std::string kind = std::to_string(c.kind);
    for (const auto& [k, name] : kNames)
        if (k == c.kind) kind = name;
    std::ostringstream s;
    s << "{" << c.dialog << ", " << kind << ", " << c.id << ", " << c.x << ", " << c.y << ", " << c.w << ", " << c.h
      << ", " << (c.shown ? "true" : "false") << ", " << (c.enabled ? "true" : "false") << ", " << c.value << ", "
      << c.next << "},";
    return s.str();
}

// Adds to the fixture the variables that dialogs are bound to. Open() refills them, opens one
// dialog through the manager gdr and finds it again; the test reads the dialog and closes it by
// number before opening the next.
class BinaryDialogLayouts : public OwnDialogsFixture {
protected:
    // Opens dialog `number` with every variable a control may be bound to a number 1, or a text
    // buffer holding it (the cells that received the controls of the dialog before are new).
    CDialog* open(const Source& source, short number)
    {
        // Done before each opening, so that no dialog starts from what the one before left in the
        // variables and the values in the table don't depend on the order of opening.
        for (size_t i = 0; i < kCells; i++) {
            const short one = 1;
            // Clears all 64 bytes first: only the leading short is written next, and the rest must
            // not keep old content.
            std::memset(storage[i], 0, sizeof storage[i]);
            // Copies the bytes of the short, because the storage is declared as plain characters.
            std::memcpy(storage[i], &one, sizeof one);
            // The pointers are set again as well as the contents, since an entry may have been
            // replaced during the last opening.
            cells[i] = storage[i];
        }
        // Any answer but 1 counts as a failure; the caller gets null and reports the file and
        // number.
        if (gdr->ouvrir(source.folder, source.file, number, cells, 0) != 1) return nullptr;
        // The dialog is looked up in the manager's own list, which can have empty places. The
        // pointer is only borrowed: the test closes the dialog with fermer() and doesn't delete
        // it.
        for (CDialog* d : gdr->dial)
            if (d && d->id_dial == number) return d;
        // Also reached when the opening succeeded but no listed dialog has this number.
        return nullptr;
    }

    // Has to cover the variables of the largest dialog; dialog 129 alone has 35 fields, items 11
    // to 45.
    static constexpr size_t kCells = 40;
    // Aligned so that each cell can be read as a short: 64 is a multiple of its size, so every row
    // starts aligned.
    alignas(short) char storage[kCells][64];
    void* cells[kCells];
};

// What a control shows of its variable: the state of a box or button, the choice of a list, the
// place of a slider or scroll bar, the number a field holds; 0 for the others.
short value_of(CPanel* c)
{
    // The uid decides which class the panel is cast to. The cast itself checks nothing, so a case
    // must name exactly the class that carries that number.
    switch (c->uid) {
    case Check: return static_cast<CCheck*>(c)->get_value();
    case Radio: return static_cast<CRadio*>(c)->get_value();
    // Both kinds of list share the base class that keeps the current choice, so one cast serves
    // them. The result is a position: dialog 900 gives 2 for its list and 1 for its popup.
    case List:
    case Popup: return static_cast<CListBase*>(c)->get_cur();
    case Scroll: return static_cast<CScroll*>(c)->get_value();
    case Slider: return static_cast<CSlider*>(c)->get_value();
    // Reads the field's content as a number, so the binding is checked along with the layout.
    case Field: return static_cast<CTextedit*>(c)->get_integer();
    // Buttons, labels, lines and pictures end here, as does a kind the enum doesn't know.
    default: return 0;
    }
}

// Each dialog is built as its record says: the lines that describe the built dialogs are the
// table's lines, in order.
TEST_F(BinaryDialogLayouts, EachDialogIsBuiltAsItsRecordSays)
{
    // The order matters: the tables have the program's dialogs first and dialog 900 last.
    const Source sources[] = {{"MISC", "MUSIC.RES"}, {kTestResourceFolder, kTestResourceFile}};
    std::vector<std::string> expected, frames, controls;
    // All frames go before all controls, and the built lines are joined in the same way below.
    for (const Frame& f : kFrames) expected.push_back(describe(f));
    for (const Control& c : kControls) expected.push_back(describe(c));
    for (const Source& source : sources)
        for (short number = 1; number <= kHighestNumber; number++) {
            // A size of 0 or less means that the file has no dialog of this number. Scanning the
            // numbers, instead of opening just those in the table, makes a dialog without a row
            // appear as an extra line.
            if (size_res(source.folder, source.file, kBinaryDialog, number) <= 0) continue;
            CDialog* d = open(source, number);
            // Fatal, because the next lines read through the pointer.
            ASSERT_NE(d, nullptr) << source.file << " " << number;
            // Read while the dialog is open and turned into text at once; nothing may refer to it
            // after fermer().
            frames.push_back(describe(Frame{number, d->get_x(), d->get_y(), d->get_width(), d->get_height(),
                                            d->enter_item, d->esc_item, d->first_focus, d->help_reference}));
            // The children are numbered from 1 to total().
            for (short i = 1; i <= d->children.total(); i++) {
                // The array stores its items as integers wide enough for a pointer, hence the cast
                // back.
                CPanel* c = (CPanel*)d->children.get(i);
                // The flags vis and en are reduced to true or false, so any nonzero value matches
                // a true in the table.
                controls.push_back(
                    describe(Control{number, c->uid, c->item_id, c->get_x(), c->get_y(), c->get_width(),
                                     c->get_height(), c->vis != 0, c->en != 0, value_of(c), c->next_item}));
            }
            // Closed before the next number is tried, so the dialogs don't pile up and each is
            // built with no earlier one still open.
            gdr->fermer(number);
            // Handles the messages waiting after the close before another dialog is opened.
            pump();
        }
    std::vector<std::string> got = frames;
    got.insert(got.end(), controls.begin(), controls.end());
    // Stops at the end of the shorter list. One missing or added control shifts all later lines,
    // so the first difference reported is the one to look at.
    for (size_t i = 0; i < got.size() && i < expected.size(); i++) EXPECT_EQ(got[i], expected[i]) << "line " << i;
    // Both conditions are needed: with an extra line at the very end the loop finds no difference,
    // and only the sizes tell.
    if (got.size() == expected.size() && !HasFailure()) return;
    // Prints everything that was built, not just the differing lines; after an intended change of
    // layout the rows can be taken over into the two tables, frames first.
    std::string listing;
    for (const std::string& line : got) listing += line + "\n";
    ADD_FAILURE() << got.size() << " lines for " << expected.size() << " expected; the dialogs as built:\n" << listing;
}

}  // namespace binary_dialog_layouts
