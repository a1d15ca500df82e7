/*
 * Turns a click in a measure into a change of time signature. The tool's handler finds the measure
 * under the press, lets the dialog edit a copy of the signature in force there and, after OK,
 * passes that copy on with its column, staff and range. The change then keeps a fixed order: the
 * undo level is opened, the old column times are read, the signatures are placed staff by staff,
 * and only then are the lengths recomputed and the tracks moved.
 */
#include "tools/ScoreDispatchTimeSignatures.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

#include "editor/Editeur.h"
#include "editor/ItemHitTest.h"
#include "framework/CApplication.h"
#include "framework/CDialog.h"
#include "framework/CString.h"
#include "framework/CTextedit.h"
#include "framework/CUndoManager.h"
#include "framework/CUserPanel.h"
#include "framework/DefaultHandlers.h"
#include "framework/Dial_res.h"
#include "framework/Event.h"
#include "layout/ColumnTimes.h"
#include "layout/UtilitairesPartition.h"
#include "score/CMeasure.h"
#include "score/CTimeSig.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/MusicClasses.h"
#include "score/Signatures.h"
#include "score/ToolNumbers.h"
#include "score/ToolsManager.h"
#include "score/ValueRanges.h"
#include "tools/ToolContext.h"

namespace {

constexpr short kTimeDialog = 44;  // the time-signature dialog of "MUSIC.RES"
constexpr short kBadTermsWarning = 193;  // string: the terms are refused
constexpr short kUndoTimeSignature = 29;  // undo operation of a change of time signature
constexpr short kTimeUndoActionMany = 2;  // the level holds measures of several staves
constexpr short kTimeLeftMargin = 9;  // pixels kept between a time signature and the bar lines
constexpr short kTimeRightMargin = 10;

// Range choices of the dialog's radio group.
enum RangeChoice : short { ChoiceToTheEnd = 1, ChoiceCount = 2, ChoiceThisMeasure = 3 };

// The time signature in force before the change written back into m, the first measure after
// the range: unless m holds a time signature of its own, which stays in force from m on.
void restore_time(CMeasure* m, const CTimeSig& restore)
{
    for (short i = 1; i <= m->total(); i++)
        if (m->get_timesig_item(i)) return;
    m->insert(new CTimeSig(restore), 1);
}

void remove_times(CMeasure* m)
{
    // Runs from the last item down, so that a removal cannot shift an item still to be visited.
    // Taking the item out does not free it, hence the delete.
    for (short i = m->total(); i >= 1; i--)
        if (CTimeSig* t = m->get_timesig_item(i)) {
            m->remove(i);
            delete t;
        }
}

void record_time_signature(CUndoManager* undo, short id)
{
    // An id of 0 stands for no measure in that column and records nothing, as does a null undo.
    // What is handed over is the address of the slot in doc->mes, not the measure itself.
    if (undo && id) undo->add_obj(reinterpret_cast<void**>(&doc->mes[id]), kUndoKindMeasure, 0, 0);
}

// The dialog's working: its controls are bound to the variables of this frame.
short edit_temps_dialog(CTimeSig* ts, short* range, short* staff_only)
{
    std::unique_ptr<Dial_res> own;
    if (!gdr) {
        own = std::make_unique<Dial_res>();
        own->create();
        gdr = own.get();
    }
    char upper[kTimeTextMax + 13] = {}, lower[kTimeTextMax + 13] = {};
    std::snprintf(upper, sizeof upper, "%s", time_terms_text(ts->upper + 1).c_str());
    std::snprintf(lower, sizeof lower, "%s", time_terms_text(ts->lower + 1).c_str());
    short ok = 0, ko = 0, common = (short)(ts->flags & 1);
    short choice = *range == 0 ? ChoiceThisMeasure : *range < 0 ? ChoiceToTheEnd : ChoiceCount;
    short count = *range > 0 ? *range : (short)1;
    short only = *staff_only;
    // Bound variables 1 to 8, in the dialog's order.
    void* table[10] = {nullptr, &ok, upper, lower, &ko, &common, &choice, &count, &only, nullptr};
    // The slots as they stand before opening; the new dialog is then found as the slot whose
    // pointer differs from this copy.
    CDialog* before[Dial_res::kSlots + 1];
    std::copy(gdr->dial, gdr->dial + Dial_res::kSlots + 1, before);
    short accepted = 0;
    if (gdr->ouvrir("MISC", "MUSIC.RES", kTimeDialog, table, 0)) {
        CDialog* d = nullptr;
        for (short s = 1; s <= Dial_res::kSlots && !d; s++)
            if (gdr->dial[s] && gdr->dial[s] != before[s]) d = gdr->dial[s];
        Event ev;
        short up_terms[kTimeTerms] = {}, low_terms[kTimeTerms] = {};
        while (d && !ko) {
            if (!ok) {
                if (!d->run_modal(&ev)) break;  // closed another way: as Annuler
                default_event_handler(d, &ev);
                continue;
            }
            gdr->update_var();
            CString text;
            if (CTextedit* t = d->te(2)) t->get_text(&text), std::snprintf(upper, sizeof upper, "%s", text.get());
            if (CTextedit* t = d->te(3)) t->get_text(&text), std::snprintf(lower, sizeof lower, "%s", text.get());
            // Both texts must parse before their terms are compared with the longest measure. ts
            // is still untouched here, so a refusal or a later cancel leaves it as it came.
            if (parse_time_terms(lower, low_terms) && parse_time_terms(upper, up_terms) &&
                time_terms_fit(up_terms, low_terms)) {
                accepted = 1;
                break;
            }
            if (application) application->warning(gs(kBadTermsWarning));
            ok = 0;
        }
        gdr->fermer(kTimeDialog);
        if (accepted) {
            std::copy(up_terms, up_terms + kTimeTerms, ts->upper + 1);
            std::copy(low_terms, low_terms + kTimeTerms, ts->lower + 1);
            ts->flags = common ? 1 : 0;
            *range = choice == ChoiceToTheEnd ? kToTheEnd : choice == ChoiceCount ? count : (short)0;
            *staff_only = only ? 1 : 0;
        }
    }
    if (own) gdr = nullptr;
    return accepted;
}

}  // namespace

short (*edit_temps)(CTimeSig* ts, short* range, short* staff_only) = edit_temps_dialog;
TimeSignatureHooks time_signature_hooks;

// Checks the whole text first, then reads up to five terms into a local array. "3+2+2" gives 3, 2,
// 2, 0, 0; "3 +2" gives just 3, because the blank after the 3 ends the reading; "0+3" gives 4, 3,
// 0, 0, 0.
bool parse_time_terms(const char* text, short terms[kTimeTerms])
{
    for (const char* p = text; *p; p++)
        if (!std::isdigit((unsigned char)*p) && *p != '+' && *p != ' ') return false;
    short read[kTimeTerms] = {};
    int sum = 0;
    const char* p = text;
    // As "%hd+%hd+...": blanks before a term are skipped; a term ends the reading unless a "+"
    // follows it at once.
    for (short k = 0; k < kTimeTerms; k++) {
        while (*p == ' ') p++;
        if (!std::isdigit((unsigned char)*p)) break;
        int value = 0;
        // Capping at 10000 keeps a long row of digits from overflowing the int, and a capped value
        // is still above kTimeTermMax, so it is refused.
        for (; std::isdigit((unsigned char)*p); p++) value = std::min(value * 10 + (*p - '0'), 10000);
        sum += value;
        if (value > kTimeTermMax || sum > kTimeSumMax) return false;
        read[k] = (short)value;
        if (*p != '+') break;
        p++;
    }
    if (read[0] == 0) read[0] = 4;
    std::copy(read, read + kTimeTerms, terms);
    return true;
}

bool time_terms_fit(const short upper[kTimeTerms], const short lower[kTimeTerms])
{
    int32_t beats = 0;
    for (short k = 0; k < kTimeTerms; k++) beats += upper[k];
    return beats * beat_length(lower[0]) <= longest_measure;
}

std::string time_terms_text(const short terms[kTimeTerms])
{
    std::string text = std::to_string(terms[0]);
    for (short k = 1; k < kTimeTerms; k++)
        if (terms[k]) text += "+" + std::to_string(terms[k]);
    return text;
}

// With 8 columns, ma 3 and range 2, a changed staff gets a copy of ts in column 3, column 4 simply
// follows it, and column 5 takes back the signature that was in force there.
void poser_temps(const CTimeSig& ts, short ma, short pa, short range, bool staff_only, CUndoManager* undo)
{
    const short columns = nombre_colonnes();
    const short staves = doc && doc->sys && doc->sys[1] ? doc->sys[1]->tot_por : (short)0;
    // To the end: with 8 columns and ma 3 this gives 6, so ma + range is 9, past the last column,
    // and nothing is written back.
    if (range < 0) range = (short)(columns - ma + 1);
    for (short k = 1; k <= staves; k++) {
        if (staff_only && k != pa) {
            // These staves keep their signatures, yet their measures from ma on join the undo
            // level as well.
            for (short j = ma; j <= columns; j++) record_time_signature(undo, column_measure(j, k));
            continue;
        }
        // What to write back after the range, read before this staff changes.
        CTimeSig restore;
        restore.flags = 1;
        // Copied by value, since the signature in force may sit inside the range, where
        // remove_times can delete it.
        if (range > 0 && ma + range <= columns)
            if (CTimeSig* after = get_mesure_start((short)(ma + range), k)) restore = *after;
        for (short j = ma; j <= columns; j++) {
            const short id = column_measure(j, k);
            if (!id) break;
            // Recorded before anything in the measure changes; this also covers the first measure
            // after the range, which restore_time may alter.
            record_time_signature(undo, id);
            CMeasure* m = doc->mes[id];
            if (range == 0 && j > ma) break;
            if (range > 0 && j >= ma + range) {
                restore_time(m, restore);
                break;
            }
            // Has to come before the add, or the new signature in column ma would be removed with
            // the old ones.
            if (doc->entete_mesure_automatique) remove_times(m);
            if (j == ma) m->add(new CTimeSig(ts));
        }
    }
}

short dispatch_editeur_temps(Editeur* v, Event* e)
{
    ToolContext c;
    if (!c.begin(v, e)) return tool_result::NotMine;
    ShownMeasure hit;
    const bool found = walk_shown(v, [&](const ShownMeasure& s) {
        const short left = (short)(s.mx - v->ox), top = (short)(s.my - v->oy);
        if (c.x < left || c.x >= left + s.mw || c.y < top || c.y >= top + 24 * v->scaley * s.ss) return false;
        hit = s;
        return true;
    });
    if (!found || is_refused(hit.m)) return tool_result::NotMine;
    if (c.tool == tool::Pointer || c.erase) return tool_result::NotMine;
    short ma = 0, pa = 0;
    localiser_mesure(hit.index, &ma, &pa);
    CTimeSig ts;
    if (CTimeSig* in_force = get_mesure_start(ma, pa)) ts = *in_force;
    const short at = (short)(c.x - hit.mx + v->ox);
    // Kept within the margins: in a measure 100 pixels wide a press at 3 gives 9 and one at 95
    // gives 90. In a measure narrower than 19 pixels the left margin wins.
    ts.x = std::max(kTimeLeftMargin, std::min(at, (short)(hit.mw - kTimeRightMargin)));
    short range = 0, staff_only = 0;
    v->offset = 0;
    const short accepted = edit_temps(&ts, &range, &staff_only);
    // Set back before the answer is tested, so that a cancelled dialog restores it too.
    v->offset = 1;
    if (!accepted) return tool_result::Handled;
    localiser_mesure(hit.index, &ma, &pa);
    apply_time_signature(v, ts, ma, pa, range, staff_only != 0);
    return tool_result::Handled;
}

void apply_time_signature(Editeur* v, const CTimeSig& ts, short ma, short pa, short range, bool staff_only)
{
    doc->modif = 1;
    if (v->undo) v->undo->set_operation(kUndoTimeSignature, kTimeUndoActionMany);
    // Has to be read before the signatures change: the tracks are moved by these old times, and
    // the hook below is called only if the new ones differ. Going from 3/4 to 6/8, for example,
    // leaves a measure as long as it was.
    const std::vector<int32_t> columns_before = column_times(doc);
    poser_temps(ts, ma, pa, range, staff_only, v->undo);
    v->dirty_page_lin();
    if (v->up) v->up->dirty(1);
    maj_duree_mesures();
    // What the staves' tracks play (a band) keeps its place in the measures that moved.
    tracks_follow_columns(columns_before, v->undo);
    if (time_signature_hooks.measures_changed && column_times(doc) != columns_before)
        time_signature_hooks.measures_changed(ma);
}
