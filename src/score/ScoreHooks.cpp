#include "score/ScoreHooks.h"

#include "score/CChordLibrary.h"
#include "score/CDataObject.h"
#include "score/DocumentServices.h"
#include "score/MusicClasses.h"
#include "score/SymbolPlacement.h"
#include "score/ToolsManager.h"

void reset_score_hooks()
{
    score_drawing = nullptr;
    symbol_editor_scale = nullptr;
    document_view_hooks = default_document_view_hooks();
    play_record_hooks = {};
    palette_window_hooks = {};
    chord_services = ChordServices{};
}
