/*
 * Runs two modal dialogs: one picks an instrument of a synth by group, the other assigns
 * instruments to the favourite buttons. ChooserState holds the picking logic as plain data, so
 * that chooser_start, chooser_group_changed and chooser_choice work without a dialog, and
 * choisir_instrument only carries positions between that state and the lists. The favourites
 * dialog writes each choice straight into the shared patch_favoris; open_favourites must therefore
 * copy the old values before favourites_dialog_item handles an item. Synth tables, list entries
 * and favourites count from 1.
 */
#include "app/FavouriteInstruments.h"

#include "app/FloatingPanels.h"
#include "app/OptionFiles.h"
#include "framework/CApplication.h"
#include "framework/CButton.h"
#include "framework/CDialog.h"
#include "framework/CList.h"
#include "framework/ControlHandlers.h"
#include "framework/CResFile.h"
#include "framework/UserFiles.h"
#include "midi/CMidi.h"
#include "score/Document.h"
#include "score/Synthe.h"

short serie_favoris = 1;
short cur_patch = 1;

namespace {

// The program's texts when "Options.txt" cannot take the favourites: line 1 and 2, the file's
// path between them.
constexpr short kFavouritesFileTexts = 144;

// The user told that the options file could not take the favourites chosen (they stay in force
// for this run).
void tell_favourites_not_saved()
{
    CString first, second;
    gr_string("MISC", "Brindlecot.res", kFavouritesFileTexts, 1, &first);
    gr_string("MISC", "Brindlecot.res", kFavouritesFileTexts, 2, &second);
    // The two texts frame the path, and a null one is passed as an empty string. Without an
    // application the user is told nothing.
    if (application)
        application->warning(first.get() ? first.get() : "", user_file("Options.txt").c_str(),
                             second.get() ? second.get() : "");
}

// When several instruments share a patch number, the first in the synth's table wins. A null synth
// or an unknown number gives null.
const Instrument* first_numbered(const Synthe* syn, short patch)
{
    for (short k = 1; syn && k <= syn->tot_instr; k++)
        if (syn->instr[k].num == patch) return &syn->instr[k];
    return nullptr;
}

// Gives positions in syn->instr, not patch numbers: chooser_choice turns a position into a number
// at the end.
std::vector<short> instruments_of_group(const Synthe* syn, short group)
{
    std::vector<short> found;
    for (short k = 1; syn && k <= syn->tot_instr; k++)
        if (syn->instr[k].groupe == group) found.push_back(k);
    return found;
}

void fill_list(CList* list, const Synthe* syn, const std::vector<short>& shown)
{
    list->clear();
    for (short k : shown) list->add(syn->instr[k].nom);
}

void title_favourite(CDialog* d, const Synthe* syn, short k)
{
    if (CButton* b = d->button(favourite_button(k))) b->set_title(get_instrument_name(patch_favoris[k], syn));
}

}  // namespace

// Bit 0 of in_roll marks the entry wanted; the first one marked wins, and entry 1 stands in when
// none is. Without entries, `shown` comes back unchanged.
short soloist_shown_patch(const Ins* ins, short count, short shown)
{
    if (!ins || count < 1) return shown;
    for (short i = 1; i <= count; i++)
        if (ins[i].in_roll & 1) return ins[i].patch;
    return ins[1].patch;
}

// Series 2 starts 8 favourites further on: key 3 gives favourite 11 there, and favourite 3 in
// another series.
short favourite_of_key(short n, short series)
{
    return (short)(series == 2 ? n + 8 : n);
}

ChooserState chooser_start(const Synthe* syn, short patch)
{
    ChooserState s;
    const Instrument* in = first_numbered(syn, patch);
    s.group = in ? in->groupe : 0;
    for (short g = 1; syn && g <= syn->tot_groupe && !s.group_entry; g++)
        if (syn->groupe[g].num == s.group) s.group_entry = g;
    // An unknown patch, or one whose group is not in the table, opens the chooser on the first
    // group.
    if (!s.group_entry && syn && syn->tot_groupe) {
        s.group_entry = 1;
        s.group = syn->groupe[1].num;
    }
    s.shown = instruments_of_group(syn, s.group);
    for (size_t i = 0; i < s.shown.size() && !s.instrument_entry; i++)
        if (syn->instr[s.shown[i]].num == patch) s.instrument_entry = (short)(i + 1);
    // Entry 1 is set even when the group has no instruments, so users of the state must check
    // `shown` as well.
    if (!s.instrument_entry) s.instrument_entry = 1;
    return s;
}

void chooser_group_changed(const Synthe* syn, short entry, ChooserState* s)
{
    if (!syn || entry < 1 || entry > syn->tot_groupe) return;
    s->group_entry = entry;
    s->group = syn->groupe[entry].num;
    s->shown = instruments_of_group(syn, s->group);
    s->instrument_entry = 1;
}

// The entry counts from 1 but `shown` from 0: with positions 4, 9 and 12 shown, entry 2 gives the
// number of instr[9]. An entry outside the list, such as 0 for an empty one, gives `patch` back.
short chooser_choice(const Synthe* syn, const ChooserState& s, short patch)
{
    if (!syn || s.instrument_entry < 1 || s.instrument_entry > (short)s.shown.size()) return patch;
    return syn->instr[s.shown[s.instrument_entry - 1]].num;
}

// The name stays in the synth's table, so it must not outlive the synth. An unknown patch gives an
// empty text, never null.
const char* get_instrument_name(short patch, const Synthe* syn)
{
    const Instrument* in = first_numbered(syn, patch);
    return in ? in->nom : "";
}

Synthe* port1_synthe()
{
    if (!application || !application->midi) return nullptr;
    return get_synthe(application->midi->midi_prefs.synthe[1]);
}

short choisir_instrument(short patch, Synthe* syn)
{
    if (!syn) return patch;
    CDialog* d = new CDialog("MISC", "MUSIC.RES", kInstrumentChooser, default_dialog_handler, 0);
    CList* groups = d->list(chooser_item::Groups);
    CList* instruments = d->list(chooser_item::Instruments);
    if (!groups || !instruments) {
        delete d;
        return patch;
    }
    if (CButton* all = d->button(chooser_item::All)) all->hide();
    ChooserState s = chooser_start(syn, patch);
    for (short g = 1; g <= syn->tot_groupe; g++) groups->add(syn->groupe[g].nom);
    groups->set_cur(s.group_entry);
    fill_list(instruments, syn, s.shown);
    instruments->set_cur(s.shown.empty() ? 0 : s.instrument_entry);
    Event ev;
    // Cancelling, or the modal loop ending by itself, returns the patch that came in.
    short result = patch;
    while (d->run_modal(&ev)) {
        if (ev.type == EvControl && ev.item == chooser_item::Groups) {
            chooser_group_changed(syn, groups->get_cur(), &s);
            fill_list(instruments, syn, s.shown);
            instruments->set_cur(s.shown.empty() ? 0 : 1);
            continue;
        }
        const bool choose = (ev.type == EvListDouble && ev.item == chooser_item::Instruments) ||
            (ev.type == EvControl && ev.item == chooser_item::Ok);
        if (choose) {
            // The instrument list is read only now, so moving within it needs no handling in the
            // loop.
            s.instrument_entry = instruments->get_cur();
            result = chooser_choice(syn, s, patch);
            break;
        }
        if (ev.type == EvControl && ev.item == chooser_item::Cancel) break;
    }
    delete d;
    return result;
}

FavouritesSession open_favourites(CDialog* d, Synthe* syn)
{
    FavouritesSession s;
    s.syn = syn;
    for (short k = 1; k <= kFavourites; k++) {
        s.on_opening[k] = patch_favoris[k];
        title_favourite(d, syn, k);
    }
    return s;
}

short favourites_dialog_item(CDialog* d, short item, const FavouritesSession& s)
{
    if (item == favourites_item::Ok) {
        // Kept for this run in any case; the user is told when the next start will not have them.
        if (!write_options_file()) tell_favourites_not_saved();
        fill_label_favoris();
        return 1;
    }
    if (item == favourites_item::Cancel) {
        // The favourites as they were on opening, whatever the options file holds.
        for (short k = 1; k <= kFavourites; k++) patch_favoris[k] = s.on_opening[k];
        return 1;
    }
    for (short k = 1; k <= kFavourites; k++)
        if (item == favourite_button(k)) {
            // The answer is stored whatever it is, so a cancelled chooser has to return the patch
            // it was given, as choisir_instrument does.
            patch_favoris[k] = s.choose(patch_favoris[k], s.syn);
            title_favourite(d, s.syn, k);
        }
    return 0;
}

void choisir_instruments_favoris()
{
    Synthe* syn = port1_synthe();
    if (!syn) return;
    CDialog* d = new CDialog("MISC", "Brindlecot.res", kFavouritesDialog, default_dialog_handler, 0);
    const FavouritesSession session = open_favourites(d, syn);
    Event ev;
    while (d->run_modal(&ev))
        if (ev.type == EvControl && favourites_dialog_item(d, ev.item, session)) break;
    delete d;
}
