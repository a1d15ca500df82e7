#include "app/AssistantMeasureCommands.h"

#include <algorithm>

#include "app/OpenDocument.h"
#include "app/ChordBlockCommands.h"
#include "app/StyleArrangement.h"
#include "app/ViewArrangement.h"
#include "app/ViewBrindlecot.h"
#include "chords/CComposer.h"
#include "editor/NoteRestMenus.h"
#include "framework/CApplication.h"
#include "framework/CDialog.h"
#include "framework/CMenu.h"
#include "framework/CString.h"
#include "framework/CTextedit.h"
#include "framework/ControlHandlers.h"
#include "framework/Event.h"
#include "layout/UtilitairesPartition.h"
#include "midi/BlockCommands.h"
#include "midi/ScoreEditCommands.h"
#include "score/CChord.h"
#include "score/CChordProgression.h"
#include "score/CMeasure.h"
#include "score/CTextBloc.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/MusicGlobals.h"
#include "score/Signatures.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

struct MenuEntry {
    short command;
    const char* text;
};
constexpr MenuEntry kMenu[] = {
    {measure_command::ProposeProgression, "Proposer une progression d'accords..."},
    {measure_command::HoldChord, "Maintenir cet accord..."},
    {measure_command::Transpose, "Transposer..."},
    {measure_command::EraseScore, "Effacer cette partition..."},
};
constexpr short kScriptMenuCommand = 22;
const char* const kEraseQuestion1 = "D\xE9sirez-vous vraiment";
const char* const kEraseQuestion2 = "effacer le contenu de cette partition ?";

// The first chord block of column m of the first staff, or null.
CTextBloc* chord_block(Document* d, short m)
{
    CMeasure* M = mesure_maitre(d, m, 1);
    for (short i = 1; M && i <= M->total(); i++)
        if (CTextBloc* b = M->get_textbloc_item(i))
            if (b->color == annotation::Chord) return b;
    return nullptr;
}

// Takes the chord block of column m out of its measure (the caller owns it), or null.
CTextBloc* take_chord_block(Document* d, short m)
{
    CMeasure* M = mesure_maitre(d, m, 1);
    for (short i = 1; M && i <= M->total(); i++)
        if (CTextBloc* b = M->get_textbloc_item(i))
            if (b->color == annotation::Chord) {
                M->remove(i);
                return b;
            }
    return nullptr;
}

short columns(Document* d)
{
    return d && d->sys && d->sys[1] && d->sys[1]->tot_por ? d->por[d->sys[1]->por[1]]->tot_mes : 0;
}

// The chord at the start of column m in the progression: none, or the chord named `name`.
void set_progression_chord(Document* d, short m, const std::string& name)
{
    CChordProgression* prog = d->sub_doc[1].chprog;
    if (!prog) return;
    const short at = prog->get_chord_index(m, 0, 1);
    if (at > 0) prog->remove_chord(at);
    if (name.empty()) return;
    std::vector<char> text(name.begin(), name.end());
    text.push_back(0);
    CChord chord;
    if (chord.set_chord_name(text.data())) prog->set_chord(m, 0, &chord);
}

std::string block_text(const CTextBloc* b)
{
    return b && b->text.get() ? b->text.get() : "";
}

// Runs a dialog of numbers: the fields start at `start`; on OK their values, 0 where not a
// number. False on Cancel or a close.
bool ask_numbers(short number, const std::vector<short>& fields, const std::vector<short>& start,
                 std::vector<short>* out)
{
    CDialog* d = new CDialog("MISC", "Brindlecot.res", number, default_dialog_handler, 0);
    for (size_t i = 0; i < fields.size(); i++)
        if (CTextedit* t = d->te(fields[i])) t->set_integer(start[i]);
    bool ok = false;
    Event ev;
    while (d->run_modal(&ev)) {
        if (ev.type != EvControl || (ev.item != hold_dialog::Ok && ev.item != hold_dialog::Cancel)) continue;
        ok = ev.item == hold_dialog::Ok;
        break;
    }
    out->clear();
    for (short f : fields) {
        CTextedit* t = d->te(f);
        out->push_back(t ? t->get_integer() : (short)0);
    }
    delete d;
    return ok;
}

void after_change(Brindlecot* v)
{
    if (v->up) v->up->dirty();
    if (doc && doc->modif) modification = 1;
    // Measures added, erased or changed: the view makes its play data again once it plays, so
    // that a touch finds each measure in the column it now stands in and plays its notes.
    to_be_transfered = 1;
    if (composer) composer->data_to_window();
}

void erase_score(Brindlecot* v)
{
    if (!application || !application->question(kEraseQuestion1, kEraseQuestion2)) return;
    v->tout_selectionner();
    v->effacer(1, 1, nullptr);
    v->selectionner(0, 0, 0, 0);
    after_change(v);
}

void hold_chord_command(Brindlecot* v)
{
    std::vector<short> n;
    if (!composer || !ask_numbers(hold_dialog::Number, {hold_dialog::Measures}, {1}, &n)) return;
    if (n[0] > 0) hold_current_chord(v, composer->current_measure(), n[0]);
    after_change(v);
}

void transpose_command(Brindlecot* v)
{
    if (!composer) return;
    const short cur = composer->current_measure();
    std::vector<short> span;
    if (!ask_numbers(transpose_dialog::Number, {transpose_dialog::First, transpose_dialog::Last}, {cur, cur}, &span))
        return;
    const short first = span[0], last = span[1];
    if (!set_cur_doc(v->id, v->sub_id) || first < 1 || first > last || last > columns(doc)) return;
    v->selectionner(first, last, 1, 1);
    const bool transposed = transposer_proc(v, nullptr) != 0;
    v->selectionner(0, 0, 0, 0);
    if (!transposed) return;
    transpose_chord_blocks(v, first, last);
    v->give_labels_room(first);
    v->arrange(first, columns(doc), last);
    after_change(v);
}

// The chord block of each column of the first staff, "" for none.
std::vector<std::string> chord_block_names()
{
    std::vector<std::string> names;
    for (short m = 1; m <= columns(doc); m++) {
        CTextBloc* b = chord_block(doc, m);
        names.push_back(b ? block_text(b) : std::string());
    }
    return names;
}

// Runs `edit` on the measures of view `v`; it answers whether it reached the first staff and
// from which column to which. When it changed a chord block there, `follow` makes the
// accompaniment play the chords now shown.
void edit_chord_blocks(Brindlecot* v, const std::function<bool(short*, short*)>& edit,
                       const std::function<void(short, short)>& follow)
{
    if (!v || !set_cur_doc(v->id, v->sub_id) || !doc) return;
    const std::vector<std::string> before = chord_block_names();
    short first = 0, last = 0;
    const bool first_staff = edit(&first, &last);
    if (first_staff && first >= 1 && set_cur_doc(v->id, v->sub_id) && doc && chord_block_names() != before) {
        v->give_labels_room(first);
        follow(first, last);
    }
    after_change(v);
}

}  // namespace

void hold_current_chord(Brindlecot* v, short current, short n)
{
    if (n < 1 || !set_cur_doc(v->id, v->sub_id) || !doc) return;
    Document* d = doc;
    const short N = columns(d);
    for (short c = N; c >= current + 1 && c >= 1; c--) {
        // What is still here would pass the last column: it is dropped.
        delete take_chord_block(d, c);
        std::string name;
        if (c >= current + 1 + n) {
            CTextBloc* moved = take_chord_block(d, (short)(c - n));
            if (CMeasure* M = mesure_maitre(d, c, 1); moved && M) {
                moved->meas = c;
                M->add(moved);
                name = block_text(moved);
            } else {
                delete moved;
            }
        }
        set_progression_chord(d, c, name);
    }
    d->modif = 1;
    v->give_labels_room((short)(current + 1));
    v->arrange(current < 1 ? 1 : current, N, N);
}

short transpose_chord_blocks(Editeur* v, short first, short last)
{
    if (!set_cur_doc(v->id, v->sub_id) || !doc) return 0;
    Document* d = doc;
    const IntervalChoice interval{d->valeur_intervalle, d->type_intervalle, d->octave_intervalle, d->sens_intervalle};
    const Transposition t = transposition_of(interval);
    short rewritten = 0;
    for (short m = first; m <= last; m++)
        if (CTextBloc* b = chord_block(d, m)) {
            // The key in force over the column's notes, as their transposition reads it.
            const KeyLetters key = key_letters(get_armure_start((short)(m + 1), 1));
            b->text.set(transposed_chord_name(block_text(b), t, key).c_str());
            rewritten++;
        }
    d->modif = 1;
    return rewritten;
}

void transpose_selection_command(Brindlecot* v)
{
    TransposedBlock moved;
    if (!v || !transposer_edition(v, &moved)) return;
    const bool open = set_cur_doc(v->id, v->sub_id) && doc;
    const short rewritten =
        open && moved.first_staff == 1 ? transpose_chord_blocks(v, moved.first, moved.last) : (short)0;
    if (open && band_follows_transposition(doc, moved.first_staff, moved.last_staff, rewritten)) {
        const short from = chord_block_in_force(doc, moved.first);
        v->give_labels_room(from);
        v->arrange(from, columns(doc), moved.last);
    }
    after_change(v);
}

short last_notation_staff(const Ins* ins, short count)
{
    short last = 0;
    for (short s = 1; ins && s <= count; s++)
        if (ins[s].in_roll & 1) last = s;
    return last;
}

void notation_selection_command(Brindlecot* v, int32_t command)
{
    if (!v || !set_cur_doc(v->id, v->sub_id) || !doc) return;
    v->tracks_follow_edits();
    const short last = v->selection_vide() ? last_notation_staff(doc->ins, std::min(doc->tot_ins, doc->tot_piste)) : 0;
    if (last > 0) v->selectionner(1, columns(doc), 1, last);
    commande_edition(v, command);
    if (last > 0) v->nouvelle_selection_mesures(0, 0, 0, 0, 1);
    to_be_transfered = 1;
    after_change(v);
}

void paste_selection_command(Brindlecot* v)
{
    const auto paste = [v](short* first, short* last) {
        PastedBlock pasted;
        // The staves of the band, which the pages leave out, take none of the block's rows.
        if (!coller_edition(v, &pasted, last_staff_on_pages(doc)) || pasted.first_staff != 1) return false;
        *first = pasted.first;
        *last = pasted.last;
        return true;
    };
    edit_chord_blocks(v, paste, [v](short first, short last) { v->arrange(first, columns(doc), last); });
}

void erase_selection_command(Brindlecot* v)
{
    erase_selection_block(v, 0);
}

void erase_selection_block(Brindlecot* v, short all)
{
    const auto erase = [v, all](short* first, short* last) {
        const bool first_staff = !v->selection_vide() && v->sel_first_p == 1;
        *first = v->sel_first_m;
        *last = v->sel_last_m;
        effacer_edition(v, all);
        return first_staff;
    };
    edit_chord_blocks(v, erase, [v](short first, short last) { v->chord_blocks_erased(first, last); });
}

void follow_measure_count(Brindlecot* v, short columns_before)
{
    if (!v || !set_cur_doc(v->id, v->sub_id) || !doc || columns(doc) == columns_before) return;
    if (!arranged_from_styles(doc)) return;  // tracks of its own, which the styles would wipe
    v->give_labels_room(1);
    v->arrange(1, columns(doc), columns(doc));
}

void add_erase_measures_command(Brindlecot* v)
{
    if (!v || !set_cur_doc(v->id, v->sub_id) || !doc) return;
    const short before = columns(doc);
    commande_edition(v, CMD_AJOUTER_EFFACER);
    if (compo_active && composer) composer->follow_columns();
    follow_measure_count(v, before);
    after_change(v);
}

void show_assistant_measure_menu(Brindlecot* v, short x, short y)
{
    CMenu& menu = *new_context_menu();
    short position = 1;  // each entry after the one before
    for (const MenuEntry& e : kMenu) menu.insert_item(e.text, 0, e.command, 1, position++);
    menu.track_popup(v->up, x, y, 1);
}

short assistant_measure_command(Brindlecot* v, short command)
{
    if (command < measure_command::ProposeProgression || command > measure_command::Transpose) return 0;
    if (!v || !compo_active || !composer) return 1;
    if (application) application->script.record_event(kScriptMenuCommand, command);
    switch (command) {
    case measure_command::ProposeProgression: {
        // The progression is written from the current measure on.
        const short from = std::max<short>(composer->current_measure(), 1);
        composer->proposer_progression();
        v->give_labels_room(from);
        after_change(v);
        break;
    }
    case measure_command::EraseScore: erase_score(v); break;
    case measure_command::HoldChord: hold_chord_command(v); break;
    case measure_command::Transpose: transpose_command(v); break;
    default: break;
    }
    return 1;
}
