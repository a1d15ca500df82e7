/*
 * Answers what drawing code asks about colour, thickness and visibility from the global settings,
 * without changing them. Several answers rest on on_screen, and the functions that read doc test
 * it for null first, falling back to black, 1 or false.
 */
#include "layout/DrawingRules.h"

#include <algorithm>

#include "framework/CUserPanel.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "score/ToolsManager.h"

bool on_screen(CUserPanel* panel)
{
    return panel->uid == 7;
}

bool document_colors_apply(CUserPanel* panel)
{
    return doc && (on_screen(panel) || doc->print_color != 0);
}

int32_t document_color(CUserPanel* panel, short entry)
{
    return document_colors_apply(panel) ? doc->col[entry] : BLACK;
}

bool print_in_black(CUserPanel* panel)
{
    return doc && !on_screen(panel) && doc->print_color == 0;
}

short thickness(short Document::*setting, float scale)
{
    if (!doc) return 1;
    // A setting of 5 at scale 2 gives 2.83, truncated to 2; the minimum is applied before
    // truncation, so a line never vanishes.
    return T(std::max(1.0, doc->*setting * 2.8346f * scale / 10.0));
}

int32_t voice_color(short voice)
{
    static const int32_t colors[9] = {
        BLACK, RED, BLUE, rgb(0, 255, 0), rgb(255, 255, 0), rgb(128, 0, 128), rgb(0, 255, 255), rgb(128, 128, 0),
        SILVER};
    return voice >= 0 && voice <= 8 ? colors[voice] : BLACK;
}

int32_t note_color(short voice)
{
    if (couleur_notes == -1) return voice_color(voice);
    // These values single out one voice: -2 leaves voice 1 black and -9 voice 8, with the others
    // silver.
    if (couleur_notes >= -9 && couleur_notes <= -2) return voice == -1 - couleur_notes ? BLACK : SILVER;
    return couleur_notes;
}

static bool invisible_symbols_shown(CUserPanel* panel)
{
    return on_screen(panel) && doc && doc->voir_symboles_invisibles != 0;
}

bool voice_drawn(CUserPanel* panel, short voice)
{
    // Bit voice - 1 holds the voice's visibility; numbers outside 1 to 16 have no bit and are
    // drawn.
    if (voice < 1 || voice > 16 || (voix_visibles & (1 << (voice - 1)))) return true;
    return invisible_symbols_shown(panel);
}

bool invisible_drawn(CUserPanel* panel, short mode)
{
    return mode == 1 || invisible_symbols_shown(panel);
}

bool marks_shown(CUserPanel* panel)
{
    return on_screen(panel) && pal && pal->get_reperes_tool() != 0;
}

short cut_tie_depth(short depth, short length)
{
    // A length of 7 allows 3 pixels either way, so a depth of -10 becomes -3.
    const short most = (short)std::max(1, length / 2);
    return depth < 0 ? (short)std::max<int>(depth, -most) : (short)std::min<int>(depth, most);
}
