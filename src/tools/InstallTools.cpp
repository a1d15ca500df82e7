/*
 * Connects the editing routines of the tool headers to the tables through which the editor reaches
 * them. It is a plain series of assignments, each to a different target, so their order is free
 * and running it again stores the same values.
 */
#include "tools/InstallTools.h"

#include "editor/EditorServices.h"
#include "editor/NoteRestMenus.h"
#include "editor/ToolDispatch.h"
#include "tools/ScoreDispatchKeySignatures.h"
#include "tools/ScoreDispatchLength.h"
#include "tools/ScoreDispatchLibrary.h"
#include "tools/ScoreDispatchLyrics.h"
#include "tools/ScoreDispatchMeasures.h"
#include "tools/ScoreDispatchAccidentals.h"
#include "tools/ScoreDispatchChordUse.h"
#include "tools/ScoreDispatchChords.h"
#include "tools/ScoreDispatchClefs.h"
#include "tools/ScoreDispatchDisposition.h"
#include "tools/ScoreDispatchEnharmonies.h"
#include "tools/ScoreDispatchMidiCursor.h"
#include "tools/ScoreDispatchMiscellaneous.h"
#include "tools/ScoreDispatchNoteHeads.h"
#include "tools/ScoreDispatchNolets.h"
#include "tools/ScoreDispatchNotes.h"
#include "tools/ScoreDispatchRests.h"
#include "tools/ScoreDispatchSelection.h"
#include "tools/ScoreDispatchSymbols.h"
#include "tools/ScoreDispatchText.h"
#include "tools/ScoreDispatchTimeSignatures.h"
#include "score/SymbolPlacement.h"

// Has to run before the first event that should reach one of these tools. A new tool needs its
// line here as well as its header above; a field not assigned here keeps the value it had.
void install_tool_handlers()
{
    tool_handlers.notes = dispatch_editeur_notes;
    tool_handlers.silences = dispatch_editeur_silences;
    tool_handlers.curseur = dispatch_editeur_curseur;
    tool_handlers.point = dispatch_editeur_point;
    tool_handlers.liaison_tenue = dispatch_editeur_liaison_tenue;
    tool_handlers.voix = dispatch_editeur_voix;
    tool_handlers.inverser = dispatch_editeur_inverser;
    tool_handlers.selection = dispatch_editeur_selection;
    tool_handlers.temps = dispatch_editeur_temps;
    tool_handlers.armures = dispatch_editeur_armures;
    tool_handlers.mesure = dispatch_editeur_mesure;
    tool_handlers.hauteurs = dispatch_editeur_hauteurs;
    tool_handlers.symbole = dispatch_editeur_symbole;
    tool_handlers.texte = dispatch_editeur_texte;
    tool_handlers.librairies = dispatch_editeur_librairies;
    // Not a handler of the tool table: this one belongs to symbol placement, which lies in the
    // score folder and gets the editor's scale through this variable.
    symbol_editor_scale = editor_symbol_scale;
    tool_handlers.nolet = dispatch_editeur_nolet;
    tool_handlers.tetes = dispatch_editeur_tetes;
    tool_handlers.reprises = dispatch_editeur_reprises;
    tool_handlers.alterations = dispatch_editeur_alterations;
    tool_handlers.bouger_alterations = dispatch_editeur_bouger_alterations;
    tool_handlers.enharmonie = dispatch_editeur_enharmonie;
    tool_handlers.accord = dispatch_editeur_accord;
    tool_handlers.clefs = dispatch_editeur_clefs;
    tool_handlers.chord_use = dispatch_editeur_chord_use;
    // These two entries serve the note menus rather than the router, so they go into a table of
    // their own.
    note_menu_hooks.open_chord_menu = open_chord_symbol_menu;
    note_menu_hooks.modify_analyse = modify_analysis_of_extract;
    tool_handlers.disposition = dispatch_editeur_disposition;
    tool_handlers.paroles = dispatch_editeur_paroles;
    // The lyrics tool needs two connections: its handler in the table above and this entry among
    // the editor's own hooks.
    editeur_hooks.curseur_paroles = curseur_paroles;
}
