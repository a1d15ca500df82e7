/*
 * Translates between key codes and Windows-1252 characters for a US keyboard, and decides which
 * presses type and which stay with a text field. Both directions share the two punctuation tables,
 * and none of the functions keeps state.
 */
#include "platform/Keys.h"

#include <cstring>

namespace platform {

namespace {

// Unshifted and shifted characters of the punctuation and digit keys (US layout).
const char kPlain[] = "`1234567890-=[]\\;',./";
// Must keep the order of kPlain, since the index in one table is used in the other: '2' and '@'
// both stand at index 2.
const char kShifted[] = "~!@#$%^&*()_+{}|:\"<>?";

}  // namespace

// Alt is tested first, so Ctrl+Alt gives no character here either. Ctrl+C gives 3, with or without
// Shift.
int32_t key_character(Key key, int32_t modifiers)
{
    if (modifiers & ModAlt) return -1;
    const bool shift = (modifiers & ModShift) != 0;
    const bool control = (modifiers & ModControl) != 0;
    if (key >= KeyA && key <= KeyA + 25) {
        if (control) return key - KeyA + 1;
        return shift ? key : key - 'A' + 'a';
    }
    if (control) return -1;
    switch (key) {
    case KeyBackspace:
    case KeyTab:
    case KeyReturn:
    case KeyEscape:
    case KeySpace: return key;
    default: break;
    }
    // Zero is kept out because strchr would find the table's closing zero.
    if (key > 0 && key < 128) {
        const char* at = std::strchr(kPlain, static_cast<char>(key));
        if (at) return shift ? kShifted[at - kPlain] : *at;
    }
    return -1;
}

bool key_for_character(unsigned char character, Key* key, bool* shift)
{
    *shift = false;
    if (character >= 'a' && character <= 'z') {
        *key = static_cast<Key>(character - 'a' + 'A');
        return true;
    }
    if (character >= 'A' && character <= 'Z') {
        *key = static_cast<Key>(character);
        *shift = true;
        return true;
    }
    switch (character) {
    case '\b':
    case '\t':
    case '\r':
    case 27:
    case ' ': *key = static_cast<Key>(character); return true;
    default: break;
    }
    // As in key_character, zero would match the end of the table.
    if (character == 0) return false;
    if (const char* at = std::strchr(kPlain, static_cast<char>(character))) {
        *key = static_cast<Key>(*at);
        return true;
    }
    if (const char* at = std::strchr(kShifted, static_cast<char>(character))) {
        *key = static_cast<Key>(kPlain[at - kShifted]);
        *shift = true;
        return true;
    }
    return false;
}

int32_t pressed_key_character(Key key, int32_t typed, bool plain_press)
{
    if (key == KeyDelete) return -1;
    if (typed >= 0 || !plain_press) return typed;
    return key == KeyTab ? KeyTab : typed;
}

bool types_character(int32_t modifiers)
{
    // False for Alt without Control; Shift makes no difference.
    return (modifiers & (ModAlt | ModControl)) != ModAlt;
}

bool selects_all_text(Key key, int32_t modifiers)
{
    // Control must be the only one of the three held: Ctrl+Shift+A does not count.
    return key == KeyA && (modifiers & (ModControl | ModShift | ModAlt)) == ModControl;
}

bool field_keeps_key(Key key, int32_t modifiers, bool in_text_field)
{
    return in_text_field && selects_all_text(key, modifiers);
}

}  // namespace platform
