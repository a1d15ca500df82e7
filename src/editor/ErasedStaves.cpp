/*
 * Turns one flag per staff into the staves an edit touches. Transposing and pasting both fall back
 * on the erase rule, so a change to it alters all three.
 */
#include "editor/ErasedStaves.h"

#include <algorithm>

std::vector<bool> staves_erased(const std::vector<bool>& played_from_notation)
{
    const bool notation =
        std::find(played_from_notation.begin(), played_from_notation.end(), true) != played_from_notation.end();
    // Flags {false, false} give {true, true}, while {true, false} comes back unchanged.
    if (!notation) return std::vector<bool>(played_from_notation.size(), true);
    return played_from_notation;
}

std::vector<bool> staves_transposed(const std::vector<bool>& played_from_notation, bool every_staff)
{
    if (every_staff) return std::vector<bool>(played_from_notation.size(), true);
    return staves_erased(played_from_notation);
}

std::vector<bool> staves_pasted(const std::vector<bool>& played_from_notation)
{
    return staves_erased(played_from_notation);
}
