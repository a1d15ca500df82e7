/*
 * Gives the score code its link to the views and converts an instrument from one synthesizer's
 * patch table to another's. The document code calls the views through one global table of
 * functions, which starts out filled with functions that do nothing. The conversion goes from the
 * old patch to a sound id and from that id to a patch of the new table.
 */
#include "score/DocumentServices.h"

#include "score/Document.h"
#include "score/Synthe.h"

#include <cstdio>
#include <cstring>

#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/Extracts.h"
#include "score/MusicGlobals.h"
#include "score/Records.h"

// ---- Supervisor and working mode ---------------------------------------------------------

short working_mode = 2;

bool score_at_work(short mode)
{
    return (mode & (kScoreWorkingMode | kMidiScoreWorkingMode)) != 0;
}

// ---- Views -------------------------------------------------------------------------------

DocumentViewHooks default_document_view_hooks()
{
    // Every entry gets a function, so callers call through the table without testing for null.
    DocumentViewHooks h{};
    h.get_type = [](View*) -> short { return 0; };
    h.calculer_page_0 = [](View*) {};
    h.invalider_lineaire = [](View*) {};
    h.dirty_page_lin = [](View*) {};
    h.repaint = [](View*) {};
    return h;
}
DocumentViewHooks document_view_hooks = default_document_view_hooks();

short set_cur_doc(short, short sub_id)
{
    permuter_contexte(doc, sub_id);
    return 1;
}

void trouver_nouvelle_position(short*, short*, CRect*, short) {}

// ---- Playback and MIDI set-up -----------------------------------------------------------

void convertir_instrument(Ins* ins, const char* synth)
{
    // The sound of the instrument in its present definition: its common number and group.
    short id = 0, group = 0;
    // This must be read before the end of the function overwrites ins->synthe. An instrument whose
    // groupe is 0 matches on the patch number alone, and the first match wins.
    if (Synthe* from = get_synthe(ins->synthe))
        for (short k = 1; k <= from->tot_instr; k++) {
            const Instrument& r = from->instr[k];
            if (r.num == ins->patch && (ins->groupe == 0 || r.groupe == ins->groupe)) {
                id = r.id;
                group = r.groupe;
                break;
            }
        }
    // With no sound id there is nothing to look for: `to` stays null and the three searches below
    // are skipped.
    Synthe* to = id ? get_synthe(synth) : nullptr;
    const Instrument* found = nullptr;
    for (short k = 1; to && !found && k <= to->tot_instr; k++)
        if (to->instr[k].id == id && to->instr[k].groupe == group) found = &to->instr[k];
    for (short k = 1; to && !found && k <= to->tot_instr; k++)
        if (to->instr[k].id == id) found = &to->instr[k];
    // A variant (above 128) falls back on its base sound.
    for (short base = (short)(id - 128); to && !found && base >= 1; base = (short)(base - 128))
        for (short k = 1; !found && k <= to->tot_instr; k++)
            if (to->instr[k].id == base) found = &to->instr[k];
    // When no equivalent was found, the patch, group and bank stay as they were and only the
    // synthesizer's name changes.
    if (found) {
        ins->groupe = found->groupe;
        ins->patch = found->num;
        ins->bank = found->bank;
        ins->bank_select = -1;
    }
    std::snprintf(ins->synthe, sizeof ins->synthe, "%s", synth);
}
