#pragma once
// Key codes, modifier bits and the built-in keyboard layout that turns a key into its
// Windows-1252 character. Letters and digits use their upper-case ASCII code, the other
// character keys the ASCII code of their unshifted character; keys without a character
// lie above 255.

#include <cstdint>

namespace platform {

enum Key : int32_t {
    KeyNone = 0,
    KeyBackspace = 8,
    KeyTab = 9,
    KeyReturn = 13,
    KeyEscape = 27,
    KeySpace = 32,
    KeyQuote = '\'',
    KeyComma = ',',
    KeyMinus = '-',
    KeyPeriod = '.',
    KeySlash = '/',
    Key0 = '0',  // Key0 + n for the digit n
    KeySemicolon = ';',
    KeyEquals = '=',
    KeyA = 'A',  // KeyA + n for the (n+1)-th letter
    KeyLeftBracket = '[',
    KeyBackslash = '\\',
    KeyRightBracket = ']',
    KeyBackquote = '`',
    KeyLeft = 256,
    KeyRight,
    KeyUp,
    KeyDown,
    KeyPageUp,
    KeyPageDown,
    KeyHome,
    KeyEnd,
    KeyInsert,
    KeyDelete,
    KeyShift,
    KeyControl,
    KeyAlt,
    KeyF1 = 300,  // KeyF1 + n - 1 for Fn, n from 1 to 15
    KeyF15 = KeyF1 + 14,
    KeyOther = 319,  // a key of the display's keyboard without a code here (it may type)
    KeyCodeLimit = 320  // every key code is below this
};

// Modifier bits, as carried by input messages.
enum Modifier : int32_t {
    ModShift = 0x1,
    ModControl = 0x2,
    ModAlt = 0x4,
};

inline Key function_key(int n)
{
    return static_cast<Key>(KeyF1 + n - 1);
}

// The Windows-1252 character that `key` types with `modifiers`, or -1 when it types none.
// Control with a letter gives the control code (Ctrl+A is 1); Alt gives no character.
int32_t key_character(Key key, int32_t modifiers);

// The key and the Shift state that type `character`, for injecting text; false when the
// built-in layout has no key for it.
bool key_for_character(unsigned char character, Key* key, bool* shift);

// The character of a key pressed or let go on the display, given the one its layout typed (-1:
// none). Pressed without Ctrl or Alt (`plain_press`), Tab types its character with Shift too,
// where the layout gives the key no text (X sends Shift+Tab as a key of its own, with no
// character). Delete types none, whatever the modifiers, as in the built-in layout: X gives it
// the DEL control code, which a syllable being typed would take for a letter.
int32_t pressed_key_character(Key key, int32_t typed, bool plain_press);

// Whether a key pressed with `modifiers` types the character its layout gives: not with Alt
// held, as with the built-in layout, whatever the display's layout says; Alt with a letter is
// a menu key (Alt+F4), never a letter typed into the score (Alt+F put no forte where the pointer
// stands) or a field. Ctrl+Alt, AltGr on a layout without a key of its own for it, types.
bool types_character(int32_t modifiers);

// Whether the key pressed with `modifiers` selects the whole text of the field that has the
// keyboard: Ctrl+A, in every text field alike.
bool selects_all_text(Key key, int32_t modifiers);

// Whether the key pressed with `modifiers` stays with the text field that has the keyboard
// (`in_text_field`) rather than going to the menu command it is the shortcut of: the field's
// own keys (Ctrl+A) are the field's wherever it stands, in a modal dialog or in a window beside
// the others.
bool field_keeps_key(Key key, int32_t modifiers, bool in_text_field);

}  // namespace platform
