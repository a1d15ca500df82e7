/*
 * Overwrites the score folder's global tables and pointers with default, empty or null values. The
 * document and the views are only forgotten here, so whoever owns them must still destroy them.
 */
#include "score/ScoreHooks.h"

#include "score/CChordLibrary.h"
#include "score/CDataObject.h"
#include "framework/FrameworkHooks.h"
#include "score/DocumentServices.h"
#include "score/MusicClasses.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "score/SymbolPlacement.h"
#include "score/ToolsManager.h"

void reset_score_globals()
{
    reset_framework_globals();
    score_drawing = nullptr;
    symbol_editor_scale = nullptr;
    document_view_hooks = default_document_view_hooks();
    play_record_hooks = {};
    palette_window_hooks = {};
    chord_services = ChordServices{};
    doc = nullptr;
    for (View*& v : vue) v = nullptr;
    cur_mes_draw = nullptr;
    last_ma = 0;
    last_pa = 0;
}
