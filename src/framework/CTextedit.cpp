/*
 * Wraps a native edit control whose text is the only store of the field's value: numbers are
 * formatted into it by the setters and parsed back out by the getters. Each method looks the
 * control up again through edit_control and skips the control call when there is none.
 * copy_to_buffer carries the text on into a buffer that the caller owns.
 */
#include "framework/CTextedit.h"

#include "framework/NativeControl.h"
#include "platform/TypedNumber.h"

#include <cstdio>
#include <cstdint>
#include <climits>
#include <algorithm>
#include <cstring>
#include <string>

using namespace platform;

namespace {
constexpr NumberRange kLongRange{INT32_MIN, INT32_MAX};
}

CTextedit::CTextedit(CPanel* parent_panel, short id, short multi, short wrap, short upper)
    : CPanel(parent_panel), mul(multi), wrap_text(wrap)
{
    uid = 14;
    item_id = id;
    uint32_t flags = 0;
    if (!wrap) flags |= CtlAutoHScroll;
    if (multi) flags |= CtlMultiLine;
    if (upper) flags |= CtlUpperCase;
    create_native_control(this, ControlKind::Edit, flags, 40, 20);
}

CTextedit::~CTextedit()
{
    destroy_native_control(this);
}

void CTextedit::set_text(const char* s)
{
    if (EditControl* c = edit_control(this)) c->set_text(s ? s : "");
}

short CTextedit::get_text(CString* out)
{
    EditControl* c = edit_control(this);
    std::string text = c ? c->text() : std::string();
    // Longer text is cut to its first 32767 bytes; with no control the caller gets an empty
    // string, and the result is still 1.
    if (text.size() > 32767) text.resize(32767);  // lengths are 16-bit
    out->set(text.c_str());
    return 1;
}

void CTextedit::set_integer(short v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%hd", v);
    set_text(text);
    // Asked for on each call, so a field last filled by set_long goes back to the 16-bit range.
    refuse_numbers_past_short();
}

short CTextedit::get_integer()
{
    CString text;
    get_text(&text);
    return typed_short(text.get()).value_or(0);
}

void CTextedit::set_long(int32_t v)
{
    // The longest value, -2147483648, takes 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", v);
    set_text(text);
    if (EditControl* c = edit_control(this)) c->set_number_range(kLongRange);
}

int32_t CTextedit::get_long()
{
    // The number the text starts with (0 when none), held to 32 bits.
    CString text;
    get_text(&text);
    return static_cast<int32_t>(typed_number(text.get(), kLongRange).value_or(0));
}

void CTextedit::select_all()
{
    set_selection(0, -1);
}

void CTextedit::set_selection(short from, short to)
{
    if (EditControl* c = edit_control(this)) c->set_selection(from, to);
}

void CTextedit::set_max_char(short n)
{
    // Stored as given, even without a control, because copy_to_buffer falls back on it when no
    // buffer size was set; the control itself gets 0 for a negative n.
    max_char = n;
    if (EditControl* c = edit_control(this)) c->set_limit(n > 0 ? n : 0);
}

void CTextedit::set_read_only(short on)
{
    read_only = on;
    if (EditControl* c = edit_control(this)) c->set_read_only(on != 0);
}

void CTextedit::refuse_numbers_past_short()
{
    if (EditControl* c = edit_control(this)) c->set_number_range(kShortRange);
}

void CTextedit::accept_digits_only()
{
    if (EditControl* c = edit_control(this)) c->set_digits_only(true);
}

void CTextedit::set_string_ptr(char* buffer, short size)
{
    // Only the address is kept, so the buffer must outlive the binding; a null pointer ends it.
    string_ptr = buffer;
    string_size = size;
}

void CTextedit::copy_to_buffer()
{
    if (!string_ptr) return;
    // Room excludes the terminator: a string_size of 10 allows 9 characters. With string_size 0, a
    // max_char of 8 allows 8, so the buffer must then hold 9 bytes.
    const int32_t room = string_size > 0 ? string_size - 1 : max_char;
    if (room <= 0) return;  // no size known: nothing can be written safely
    CString text;
    get_text(&text);
    const size_t n = std::min<size_t>(std::strlen(text.get()), (size_t)room);
    std::memcpy(string_ptr, text.get(), n);
    string_ptr[n] = 0;
}
