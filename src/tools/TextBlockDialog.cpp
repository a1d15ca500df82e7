/*
 * Runs the modal dialog that edits one text block. The block's values are loaded into the
 * controls, while its colour and font are copied into a local Preview that the sample panel paints
 * from. The event loop changes only the controls, the Preview and the shared memory; the block
 * itself is written by fill_block after OK. The memory outlives the dialog and carries the copied
 * block and the last chosen font and colour to later calls.
 */
#include "tools/TextBlockDialog.h"

#include <cstring>

#include "framework/CButton.h"
#include "framework/CDialog.h"
#include "framework/CFont.h"
#include "framework/CList.h"
#include "framework/CTextedit.h"
#include "framework/CUserPanel.h"
#include "framework/ColorChooser.h"
#include "framework/ControlHandlers.h"
#include "framework/DefaultHandlers.h"
#include "framework/Event.h"
#include "score/CTextBloc.h"
#include "tools/TextBlocks.h"

namespace {

constexpr short kDialog = 13;
// A longer font name is cut to this length when it is remembered.
constexpr size_t kFontNameChars = 49;
constexpr const char* kSample = "abc ABC 123...";

namespace block_item {
// The numbers are those of the dialog's controls. A radio group is addressed by its first button,
// and the three kind buttons must stay consecutive because the event loop computes the kind from
// their numbers.
enum : short {
    Ok = 1,
    Cancel = 2,
    Colour = 3,
    Font = 4,
    Centre = 5,
    Fixed = 6,
    Placement = 7,
    PlacementTop = 8,
    PlacementBottom = 9,
    KindPage = 11,
    KindMeasure = 12,
    KindFromPage = 13,
    Measure = 15,
    Staff = 17,
    Page = 18,
    FirstPage = 19,
    Align = 21,
    Text = 22,
    Preview = 23,
    Copy = 24,
    Paste = 25,
    Spacing = 27,
};
}

// The preview's data: the working colour and font.
struct Preview {
    int32_t colour = 0;
    CFont font;
};

// The controls of the dialog, looked up once.
struct Controls {
    // Borrowed: edit_bloc_texte creates and deletes the dialog, so a Controls must not be used
    // after that.
    CDialog* d;
    explicit Controls(CDialog* dialog) : d(dialog) {}
    void enable(short id, bool on)
    {
        if (CPanel* p = d->find_child(id)) on ? p->enable() : p->disable();
    }
    // An absent control is tolerated throughout: a check box or number then reads 0, a radio group
    // reads 1, and setting does nothing.
    short check(short id) { return d->check(id) ? d->check(id)->get_value() : 0; }
    void set_check(short id, short v)
    {
        if (d->check(id)) d->check(id)->set_value(v);
    }
    short radio(short first) { return d->radio(first) ? d->radio(first)->get_group_value() : 1; }
    void set_radio(short first, short n)
    {
        if (d->radio(first)) d->radio(first)->set_group_value(n);
    }
    short number(short id) { return d->te(id) ? (short)d->te(id)->get_integer() : 0; }
    void set_number(short id, short v)
    {
        if (d->te(id)) d->te(id)->set_integer(v);
    }
    void show_kind(short kind)
    {
        // Only the enabled state changes here. The numbers typed for another kind stay in their
        // fields, and fill_block still reads the measure and staff fields when they are disabled.
        const text_block::KindControls k = text_block::controls_for_kind(kind);
        for (short id :
             {block_item::Placement, block_item::PlacementTop, block_item::PlacementBottom, block_item::Centre})
            enable(id, k.placement);
        enable(block_item::Measure, k.measure_fields);
        enable(block_item::Staff, k.measure_fields);
        enable(block_item::Page, k.page_field);
        enable(block_item::FirstPage, k.first_page_field);
    }
};

// The settings shown, as OK writes them into a block.
void fill_block(Controls& c, const Preview& p, CTextBloc* t, bool raise_spacing)
{
    // The flags are rebuilt from zero, so a bit that has no control here does not survive.
    short flags = 0;
    if (c.check(block_item::Centre)) flags |= text_block::CentreAcross;
    if (c.check(block_item::Fixed)) flags |= text_block::Fixed;
    // Button 1 sets neither margin flag, so the top and bottom flags are never both set.
    const short placement = c.radio(block_item::Placement);
    if (placement == 2)
        flags |= text_block::TopMargin;
    else if (placement == 3)
        flags |= text_block::BottomMargin;
    t->flags = flags;
    if (CPopup* a = c.d->popup(block_item::Align)) t->align = a->get_cur();
    CString text;
    if (CTextedit* te = c.d->te(block_item::Text)) te->get_text(&text);
    t->text.set(text.get());
    t->type = c.radio(block_item::KindPage);
    t->meas = c.number(block_item::Measure);
    t->staff = c.number(block_item::Staff);
    // Reads the type just stored above, so this must come after it: the page comes from the
    // first-page field for a block that runs on from a page, else from the page field.
    t->page = text_block::stored_page(t->type == text_block::FromPage ? c.number(block_item::FirstPage)
                                                                      : c.number(block_item::Page));
    t->font.set(&p.font);
    t->color = p.colour;
    const short spacing = c.number(block_item::Spacing);
    // OK stores the spacing through stored_line_spacing; Copy keeps the typed number, so that a
    // paste shows what was typed.
    t->interligne = raise_spacing ? text_block::stored_line_spacing(spacing) : spacing;
}

// Loads the copied block into the controls and the preview, not into the edited block, which
// changes only on OK. The kind, measure, staff and page fields keep their values.
void paste_block(Controls& c, Preview& p, const CTextBloc* copy)
{
    if (copy->flags & text_block::CentreAcross) c.set_check(block_item::Centre, 1);
    if (copy->flags & text_block::Fixed) c.set_check(block_item::Fixed, 1);
    if (copy->flags & text_block::TopMargin)
        c.set_radio(block_item::Placement, 2);
    else if (copy->flags & text_block::BottomMargin)
        c.set_radio(block_item::Placement, 3);
    if (CPopup* a = c.d->popup(block_item::Align)) a->set_cur(copy->align);
    if (CTextedit* te = c.d->te(block_item::Text)) te->set_text(copy->text.get());
    c.set_number(block_item::Spacing, copy->interligne);
    p.font.set(&copy->font);
    p.colour = copy->color;
}

}  // namespace

TextBlockMemory& text_block_memory()
{
    // One instance for the whole program, built at the first call; callers get a reference and
    // change it in place.
    static TextBlockMemory memory;
    return memory;
}

void apply_remembered_font(CTextBloc* t)
{
    const TextBlockMemory& m = text_block_memory();
    // A remembered size of 0 leaves the block as it is, colour included, so a colour picked
    // without a font has no effect here.
    if (!m.font_size) return;
    t->font.set_name(m.font_name.c_str());
    t->font.set_size(m.font_size);
    t->font.set_style(m.font_style);
    t->font.set_color(m.font_color);
    t->color = m.font_color;
}

// Paints the sample line. The panel's data must point to a Preview; while it is null, or for other
// events, the default handler answers.
short up_color_font_text(CPanel* panel, Event* e)
{
    if (e->type != EvPaint || !panel->data) return default_event_handler(panel, e);
    CUserPanel* up = static_cast<CUserPanel*>(panel);
    const Preview* p = static_cast<const Preview*>(panel->data);
    up->set_color(0);
    up->draw_rect(0, 0, (short)(up->get_width() - 1), (short)(up->get_height() - 1), 0);
    up->go_to(4, (short)(up->get_height() - 10));
    up->set_font(&p->font, 1.0f);
    // The frame was drawn in colour 0, so the text colour has to be set after it.
    up->set_color(p->colour);
    up->draw_string(kSample, 0);
    return 1;
}

// Returns the same block after OK, and null for a null block, a dialog lacking its main controls,
// or any other ending. Font, colour and copy choices stay in the shared memory even after Cancel.
CTextBloc* edit_bloc_texte(CTextBloc* t, short creating)
{
    if (!t) return nullptr;
    TextBlockMemory& memory = text_block_memory();
    Preview preview;
    preview.font.set(&t->font);
    preview.colour = t->color;
    CDialog* d = new CDialog("MISC", "MUSIC.RES", kDialog, default_dialog_handler, 0);
    Controls c(d);
    // Without these controls fill_block would store an empty text or fall back to kind 1, so the
    // dialog is given up before the block is touched.
    if (!d->te(block_item::Text) || !d->radio(block_item::KindPage)) {
        delete d;
        return nullptr;
    }
    c.set_check(block_item::Centre, (t->flags & text_block::CentreAcross) ? 1 : 0);
    c.set_check(block_item::Fixed, (t->flags & text_block::Fixed) ? 1 : 0);
    if (t->flags & text_block::TopMargin)
        c.set_radio(block_item::Placement, 2);
    else if (t->flags & text_block::BottomMargin)
        c.set_radio(block_item::Placement, 3);
    if (CPopup* a = d->popup(block_item::Align)) a->set_cur(t->align);
    d->te(block_item::Text)->set_text(t->text.get());
    // A type outside 1 to 3 is shown as a page block.
    c.set_radio(block_item::KindPage, t->type >= 1 && t->type <= 3 ? t->type : (short)text_block::PageOnly);
    c.set_number(block_item::Spacing, t->interligne);
    c.set_number(block_item::Measure, t->meas);
    c.set_number(block_item::Staff, t->staff);
    c.set_number(block_item::Page, t->page);
    // The page number belongs to this field only for a block running on from a page; a page block
    // on page 4 shows 4 in the page field and 1 here.
    c.set_number(block_item::FirstPage, t->type == text_block::FromPage ? t->page : 1);
    for (short id :
         {block_item::Spacing, block_item::Measure, block_item::Staff, block_item::Page, block_item::FirstPage})
        if (d->te(id)) d->te(id)->accept_digits_only();
    c.show_kind(t->type);
    const text_block::KindChoices choices = text_block::kind_choices(t->type, creating != 0);
    c.enable(block_item::KindPage, choices.page_only);
    c.enable(block_item::KindMeasure, choices.in_measure);
    c.enable(block_item::KindFromPage, choices.from_page);
    CUserPanel* sample = d->up(block_item::Preview);
    if (sample) {
        // Points to a local variable, so it has to be cleared before this function returns.
        sample->data = &preview;
        sample->event_handler = up_color_font_text;
    }
    c.enable(block_item::Paste, memory.copy != nullptr);

    short result = 0;
    Event ev;
    // The loop also ends when run_modal returns false; result is then still 0, which has the same
    // effect as Cancel.
    while (!result && d->run_modal(&ev)) {
        if (ev.type != EvControl) continue;
        switch (ev.item) {
        case block_item::Ok: result = 1000; break;
        case block_item::Cancel: result = 1001; break;
        case block_item::Colour:
            edit_color(&preview.colour);
            memory.font_color = preview.colour;
            if (sample) sample->dirty();
            break;
        case block_item::Font:
            // The text colour is kept apart in preview.colour, so the font goes into its dialog
            // with colour 0.
            preview.font.set_color(0);
            if (edit_font(&preview.font)) {
                memory.font_name = std::string(preview.font.get_name()).substr(0, kFontNameChars);
                memory.font_size = preview.font.get_size();
                memory.font_style = preview.font.get_style();
            }
            if (sample) sample->dirty();
            break;
        case block_item::KindPage:
        case block_item::KindMeasure:
        case block_item::KindFromPage:
            // The third button gives 13 - 11 + 1 = 3.
            c.show_kind((short)(ev.item - block_item::KindPage + 1));
            // A measure block starts with neither margin chosen, so an earlier top or bottom
            // choice does not reach its flags.
            if (ev.item == block_item::KindMeasure) c.set_radio(block_item::Placement, 1);
            break;
        case block_item::Copy: {
            // A separate block is filled from the controls, so later edits, or Cancel, do not
            // alter the copy.
            auto copy = std::make_unique<CTextBloc>();
            fill_block(c, preview, copy.get(), false);
            memory.copy = std::move(copy);
            c.enable(block_item::Paste, true);
            break;
        }
        case block_item::Paste:
            if (memory.copy) paste_block(c, preview, memory.copy.get());
            if (sample) sample->dirty();
            break;
        default: break;
        }
    }
    CTextBloc* answer = nullptr;
    if (result == 1000) {
        // Saved first because fill_block overwrites the type that the check below compares.
        const short sort_before = t->type;
        fill_block(c, preview, t, true);
        // The block stays in its list: a page block is never made a measure block, nor the
        // reverse, when it is edited.
        if (!creating && text_block::is_page_kind(sort_before) != text_block::is_page_kind(t->type))
            t->type = sort_before;
        answer = t;
    }
    // Must precede the delete: with null data a late paint goes to the default handler and does
    // not read the local Preview.
    if (sample) sample->data = nullptr;
    delete d;
    return answer;
}
