#include "midi/ScoreEditCommands.h"

#include "editor/Editeur.h"
#include "editor/EditorServices.h"
#include "editor/PasteFit.h"
#include "framework/CUndoManager.h"
#include "framework/CUserPanel.h"
#include "layout/StructureEditing.h"
#include "layout/UtilitairesPartition.h"
#include "midi/BlockCommands.h"
#include "midi/PlayRecordManager.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/CMeasure.h"
#include "score/Extracts.h"
#include "score/MusicGlobals.h"

#include <algorithm>
#include <vector>

namespace {

// The undo manager of the editor's extract.
CUndoManager* undo_of(Editeur* e)
{
    if (doc && doc->sub_doc && e->sub_id >= 1 && e->sub_id <= doc->tot_sub_doc && doc->sub_doc[e->sub_id].undo)
        return doc->sub_doc[e->sub_id].undo;
    return e->undo;
}

CUndoManager* level(Editeur* e, short operation)
{
    CUndoManager* u = undo_of(e);
    if (u) u->new_level(operation, 3);
    return u;
}

// The commands that run over the selection take the whole score when nothing is selected.
class Block {
public:
    explicit Block(Editeur* e) : e(e)
    {
        if (e->selection_vide()) {
            e->tout_selectionner();
            whole = true;
        }
    }
    ~Block()
    {
        if (whole) e->nouvelle_selection_mesures(0, 0, 0, 0, 1);
    }

private:
    Editeur* e;
    bool whole = false;
};

// The column and staff the editor works at (edit_place).
void place(Editeur* e, short* column, short* staff)
{
    EditPlaceFacts f;
    f.selection_column = e->sel_first_m;
    f.selection_staff = e->sel_first_p;
    f.selection_shown = e->selection_shown();
    f.step_entry = doc->curseur != 0;
    f.cursor_column = doc->curseur_ma;
    f.cursor_staff = doc->curseur_pa;
    f.framed_column = editeur_hooks.framed_column ? editeur_hooks.framed_column(e) : (short)0;
    f.document_column = doc->cur_mes;
    f.columns = nombre_colonnes();
    f.staves = nombre_portees(doc);
    const EditPlace p = edit_place(f);
    *column = p.column;
    *staff = p.staff;
}

}  // namespace

EditPlace edit_place(const EditPlaceFacts& f)
{
    const auto within = [](short v, short last) { return std::clamp<short>(v, 1, std::max<short>(last, 1)); };
    const auto at = [&](short column, short staff) {
        return EditPlace{within(column, f.columns), within(staff, f.staves)};
    };
    const bool selected = f.selection_column >= 1 && f.selection_staff >= 1;
    if (f.step_entry && f.cursor_column >= 1 && f.cursor_staff >= 1) return at(f.cursor_column, f.cursor_staff);
    if (selected && f.selection_shown) return at(f.selection_column, f.selection_staff);
    if (f.framed_column >= 1) return at(f.framed_column, 1);
    if (selected) return at(f.selection_column, f.selection_staff);
    return at(f.document_column, 1);
}

short commande_edition(Editeur* e, int32_t id)
{
    if (id < CMD_COPIER_MESURES || id > CMD_JUSTIFIER) return 0;
    if (!e || !set_cur_doc(e->id, e->sub_id) || !doc || !doc->sys || !doc->sys[1] || nombre_colonnes() < 1) return 1;
    short column = 1, staff = 1;
    // Every command but the copy changes the measures or the tracks that the play-along's
    // player reads on its own thread: each change is made with the player paused, after the
    // command's dialog (a dialog open would leave its notes hanging).
    switch (id) {
    case CMD_COPIER_MESURES: e->copier_editeur(); break;
    case CMD_COLLER_MESURES: coller_edition(e, nullptr); break;
    case CMD_EFFACER_MESURES: effacer_edition(e, 0); break;
    case CMD_AJOUTER_EFFACER: {
        place(e, &column, &staff);
        const short measure = doc->por[doc->sys[1]->por[staff]]->mes[column];
        AjoutEffacement choice;
        if (dialogue_ajouter_effacer(&choice)) ajouter_effacer_edition(e, measure, choice);
        break;
    }
    case CMD_TRANSPOSER: transposer_edition(e, nullptr); break;
    case CMD_TRANSCRIRE: {
        TrackPlayerPause pause;
        Block block(e);
        transcrire_proc(e, level(e, UNDO_OP_TRANSCRIRE));
        break;
    }
    case CMD_REGENERER_PISTES: {
        TrackPlayerPause pause;
        Block block(e);
        detranscrire_proc(e, level(e, UNDO_OP_REGENERER), 0);
        break;
    }
    case CMD_JUSTIFIER: {
        TrackPlayerPause pause;
        Block block(e);
        justifier_proc(e, level(e, UNDO_OP_JUSTIFIER));
        break;
    }
    default: break;
    }
    if (e->up) e->up->dirty(1);
    return 1;
}

void ajouter_effacer_edition(Editeur* e, short measure, const AjoutEffacement& choice)
{
    if (!e || !set_cur_doc(e->id, e->sub_id) || !doc) return;
    {
        TrackPlayerPause pause;
        ajouter_effacer(measure, 1.0f, 1.0f, e->up, choice);
    }
    e->nouvelle_selection_mesures(0, 0, 0, 0, 1);
    e->dirty_page_lin();
    e->adjust_scroll();
}

bool coller_edition(Editeur* e, PastedBlock* pasted, short last_staff)
{
    if (!e || !set_cur_doc(e->id, e->sub_id) || !doc || !doc->sys || !doc->sys[1] || nombre_colonnes() < 1)
        return false;
    if (!sm.mes || sm.w < 1 || sm.h < 1) return false;
    short column = 1, staff = 1;
    place(e, &column, &staff);
    const short columns = nombre_colonnes();
    const short staves = last_staff >= 1 ? std::min(last_staff, nombre_portees(doc)) : nombre_portees(doc);
    // A block that does not land whole is pasted only when the user wants the rest (asked
    // before the player pauses: a question open would leave its notes hanging).
    const short rows = rows_to_place(sm.h, sm.music_rows, last_staff >= 1);
    if (!paste_what_fits(paste_fit(sm.w, rows, column, staff, columns, staves))) return false;
    if (!clipboard_metres_fit(column, 1)) return false;
    {
        TrackPlayerPause pause;
        e->coller_glisser_edit(column, staff, 1, staves);
    }
    // The measures pasted are laid out on the page afresh, as after any change of the measures:
    // the page kept from before would show what they held.
    e->dirty_page_lin();
    if (e->up) e->up->dirty(1);
    if (pasted) {
        pasted->first = column;
        pasted->last = std::min<short>((short)(column + sm.w - 1), columns);
        pasted->first_staff = staff;
        pasted->last_staff = std::min<short>((short)(staff + sm.h - 1), staves);
    }
    return true;
}

void effacer_edition(Editeur* e, short all)
{
    if (!e || !set_cur_doc(e->id, e->sub_id) || !doc) return;
    TrackPlayerPause pause;  // the player reads the measures and tracks erased
    e->effacer_editeur(all);
}

bool clipboard_metres_fit(short column, short copies)
{
    if (!doc || !sm.mes || sm.w < 1) return true;
    // A measure of the block longer than the one it lands on, whose metre it takes, is asked for.
    std::vector<Metre> copied, landing;
    const short columns = nombre_colonnes();
    // The copies past the last column land nowhere: their count may pass any column number.
    for (int k = 0; k < copies && column + k * sm.w <= columns; k++)
        for (short c = 1; c <= sm.w; c++) {
            const int at = column + k * sm.w + c - 1;
            const CMeasure* from = sm.mes[c];
            const CMeasure* to = at <= columns ? mesure_maitre(doc, (short)at, 1) : nullptr;
            if (!from || !to) continue;
            copied.push_back({from->tot_beat, from->length_beat});
            landing.push_back({to->tot_beat, to->length_beat});
        }
    return paste_longer_measures(copied, landing);
}

bool transposer_edition(Editeur* e, TransposedBlock* moved)
{
    if (!e || !set_cur_doc(e->id, e->sub_id) || !doc || !doc->sys || !doc->sys[1] || nombre_colonnes() < 1)
        return false;
    Block block(e);
    const TransposedBlock span{e->sel_first_m, e->sel_last_m, e->sel_first_p, e->sel_last_p};
    CUndoManager* u = level(e, UNDO_OP_TRANSPOSER);
    if (!transposer_proc(e, u)) return false;
    // Notes taken an octave or two down may stand on their syllables, and notes taken up or down
    // on the staff next to theirs: the pages make room as they do for a note written there.
    e->make_room_in_block(span.first, span.last, span.first_staff, span.last_staff, u);
    if (moved) *moved = span;
    return true;
}
