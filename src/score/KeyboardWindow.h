#pragma once
// The on-screen piano keyboard window as the shared music classes see it: they write its
// preferences when the program ends. Until the window itself is built it writes nothing and
// only counts the calls.

#include "framework/CObject.h"

class CKeyboard : public CObject {
public:
    void write_prefs(short) { prefs_written++; }
    static inline int prefs_written = 0;
};
