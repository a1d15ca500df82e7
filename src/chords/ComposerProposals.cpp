// The assistant and the score's current measure: its chord and style made current, the
// chords proposed for its melody, and the progressions written from it. Members of `CComposer` (chords/CComposer.h).
#include "chords/CComposer.h"

#include "chords/ChordProposals.h"
#include "chords/ComposerParts.h"
#include "chords/HarmonyGrid.h"
#include "chords/ProgressionWriting.h"
#include "framework/CButton.h"
#include "framework/CList.h"
#include "framework/CString.h"
#include "framework/ControlHandlers.h"
#include "framework/MessageBoxes.h"
#include "framework/UserInput.h"
#include "score/CChord.h"
#include "score/CChordProgression.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"

#include <algorithm>

using namespace composer_parts;

// ---- Current measure, proposals and progressions ----

namespace {

// The first block of `colour` of measures k = from down to 1, with its text.
bool last_block_text(Document* d, short from, int32_t colour, CString* out)
{
    for (short k = from; k >= 1; k--) {
        CMeasure* m = mesure_maitre(d, k, 1);
        for (short i = 1; m && i <= m->total(); i++)
            if (CTextBloc* b = m->get_textbloc_item(i))
                if (b->color == colour) {
                    out->set(b->text.get() ? b->text.get() : "");
                    return true;
                }
    }
    return false;
}

// The name of the chord that the chord symbols of measure `measure` stand on (the chord in
// force at its start, else the first one inside it), from the first extract's chord
// progression; false when it holds none there.
bool progression_chord_name(Document* d, short measure, std::string* out)
{
    CChordProgression* prog = d->sub_doc ? d->sub_doc[1].chprog : nullptr;
    if (!prog) return false;
    std::vector<ProgressionPlace> places;
    for (short i = 1; i <= prog->total(); i++)
        places.push_back({prog->get_chord_measure(i), prog->get_chord_offset(i)});
    CChord* chord = prog->get_chord(grid_chord_of_measure(places, measure));
    CString name;
    if (!chord || !chord->get_chord_name(&name) || !name.get()) return false;
    *out = shown_chord_name(name.get());
    return !out->empty();
}

}  // namespace

void CComposer::set_cur_mes(short m)
{
    Document* d = doc;
    if (!d) return;
    const bool had = cur_mes != 0;
    cur_mes = m;
    cur_meas = m ? mesure_maitre(d, m, 1) : nullptr;
    if (!cur_meas) cur_mes = 0;
    composer_hooks.redraw_view();
    if (last_cur_mes == cur_mes) return;
    last_cur_mes = cur_mes;
    chord_off_grid = 0;
    // The grid follows the measure under the pointer, the measure the assistant opens on
    // included (so that "Écrire dans la mesure" at once writes that measure's chord back), and
    // under the touch-play tool, which a press with the pointer on a measure takes before the
    // measure pressed comes here.
    const short t = composer_hooks.current_tool();
    if (!last_cur_mes || (t != tool::Pointer && t != tool::TouchPlay)) return;
    CString text;
    std::string symbols_chord;
    if (last_block_text(d, last_cur_mes, kChordBlock, &text)) {
        if (!activer_accord(text.get())) chord_off_grid = last_cur_mes;
        framed_chord = next_chord;
        if (cur_chord) construire_gamme(cur_chord);
    } else if (progression_chord_name(d, last_cur_mes, &symbols_chord)) {
        // No chord block yet (no style written): the grid follows the chord symbols, so that
        // "Écrire dans la mesure" writes the measure's own chord back, not the last one clicked.
        if (!activer_accord(symbols_chord.c_str())) chord_off_grid = last_cur_mes;
        framed_chord = next_chord;
        if (cur_chord) construire_gamme(cur_chord);
    }
    // Under touch play the band has the sound: the variations are not chosen from here.
    if (t != tool::Pointer) return;
    CPopup* destination = popup(kDestinationPopup);
    if (destination && destination->get_cur() == 3) return;
    // A measure of another style than the one shown: its style is shown, so that its variations
    // show as chosen and "Écrire dans la mesure" keeps them rather than writing none.
    if (last_block_text(d, last_cur_mes, kStyleBlock, &text)) show_style_of(&text);
    if (last_block_text(d, last_cur_mes, kStyleBlock, &text) && !had) {
        // The measure the assistant opens on: its variations show as chosen, so that "Écrire
        // dans la mesure" keeps them, but its style is not heard before the user asks for it.
        style_preview.show_variations(variations_of(&text));
        if (upstyle) upstyle->dirty();
    } else if (last_block_text(d, last_cur_mes, kStyleBlock, &text)) {
        EcouterAccord("", 0);
        if (CCheck* c = check(kAuditionCheck)) c->set_value(0);
        activer_variations(&text);
    }
}

void CComposer::show_style_of(CString* text)
{
    const std::string name = style_named(text && text->get() ? text->get() : "");
    CStyleFile* s = name.empty() ? nullptr : FindStyle(name.c_str());
    if (!s || s == style) return;
    choose_style(s);
    set_style_scroll();
    if (upstyle) upstyle->dirty();
}

void CComposer::follow_columns()
{
    Document* d = doc;
    if (!d || !cur_mes) return;
    short columns = 0, framed = 0;
    while (CMeasure* m = mesure_maitre(d, (short)(columns + 1), 1)) {
        columns++;
        if (m == cur_meas) framed = columns;
    }
    const short now = measure_after_columns_change(framed, cur_mes, columns);
    if (framed) {
        // The same measure, where it now stands: its chord and style are the grid's already.
        cur_mes = now;
        cur_meas = mesure_maitre(d, now, 1);
        if (last_cur_mes) last_cur_mes = now;
        composer_hooks.redraw_view();
        return;
    }
    // The measure framed went: the measure now at its place is taken as the assistant takes the
    // measure it opens on (its chord the grid's, its variations shown chosen, silent).
    cur_mes = last_cur_mes = 0;
    cur_meas = nullptr;
    set_cur_mes(now);
}

void CComposer::proposer_accords()
{
    if (!cur_mes || !doc) return;
    CMeasure* m = mesure_maitre(doc, cur_mes, 1);
    if (!m) return;
    harmony.marks = proposal_marks(harmony, measure_pitch_shares(m));
    if (upchords) upchords->dirty();
}

short CComposer::appliquer_progression(short p)
{
    Document* d = doc;
    if (!d) return 0;
    if (!progressions_found || p < 1 || p > (short)prog.size()) {
        // Nothing to write: the document stays as it is.
        MessageBoxRequest box;
        box.text = progressions_found ? "Aucune progression d'accords n'est choisie."
                                      : "Le fichier des progressions d'accords \"Progressions.dat\" est introuvable.";
        tell_user(box);
        return 0;
    }
    CCheck* play = check(kPreviewCheck);
    const bool was_playing = play && play->get_value() && style_preview.playing();
    auto send_play_check = [&](short value) {
        if (!play) return;
        play->set_value(value);
        Event e;
        e.type = EvControl;
        e.item = kPreviewCheck;
        handle(&e);
    };
    if (was_playing) send_play_check(0);
    const short first = cur_mes > 0 ? cur_mes : 1;
    const short written = write_progression(d, first, prog[(size_t)p - 1].chords);
    d->modif = 1;
    composer_hooks.arrange(first, 1000, (short)(first + std::max<short>(written, 1) - 1));
    composer_hooks.redraw_view();
    if (was_playing) {
        wait_ms_keeping_input(kRestartWaitMs);  // a key typed meanwhile is read afterwards
        send_play_check(1);
    }
    return 1;
}

void CComposer::proposer_progression()
{
    CDialog* d = new CDialog("MISC", "Brindlecot.res", kProgressionDialog, default_dialog_handler, 0);
    CList* list = d->list(kProgressionList);
    if (list) {
        list->clear();
        for (const ChordProgressionEntry& e : prog) list->add(e.name.c_str());
        if (!prog.empty()) list->set_cur(1);
    }
    auto selected = [&]() -> short { return list ? list->get_cur() : 0; };
    auto listening = [&]() { return d->check(kProgressionListen) && d->check(kProgressionListen)->get_value(); };
    short apply = 0;
    Event ev;
    while (d->run_modal(&ev)) {
        if (ev.type != EvControl && ev.type != EvListDouble) continue;
        if (ev.item == kProgressionOk && ev.type == EvControl) {
            apply = 1;
            break;
        }
        if (ev.item == kProgressionCancel) break;
        if (ev.item == kProgressionList) {
            if (ev.type == EvListDouble) {
                apply = 1;
                break;
            }
            if (listening() && selected()) EcouterAccord("", selected());
        } else if (ev.item == kProgressionListen) {
            if (listening() && selected())
                EcouterAccord("", selected());
            else
                EcouterAccord("", 0);
        }
    }
    const short chosen = selected();
    EcouterAccord("", 0);
    delete d;
    if (apply) appliquer_progression(chosen);
}
