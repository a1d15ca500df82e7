#include "app/EditorChordBlocks.h"

#include <algorithm>
#include <functional>
#include <vector>
#include <string>

#include "app/AssistantMeasureCommands.h"
#include "app/OpenDocument.h"
#include "app/ViewArrangement.h"
#include "app/ViewBrindlecot.h"
#include "editor/Editeur.h"
#include "layout/PageFitting.h"
#include "midi/PlayRecordManager.h"
#include "midi/ScoreEditCommands.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/CChordProgression.h"
#include "score/CMeasure.h"
#include "score/CTextBloc.h"
#include "score/MeasureBlocks.h"
#include "layout/UtilitairesPartition.h"

namespace {

// The score's last column, as far as an arrangement may reach.
constexpr short kToTheEnd = 1000;
// Past any score's last column: an arrangement of the whole score.
constexpr short kWholeScore = 10000;

// The chord blocks of columns first..changed of editor `e`'s score were written again: a band
// arranged from styles is arranged again from `first` (keeping its mix when `styles` is given)
// and the pages are laid out again from there, the labels taking their room.
void band_follows_chord_blocks(Editeur* e, short first, short changed, const std::vector<std::string>* styles)
{
    if (!set_cur_doc(e->id, e->sub_id) || !doc) return;
    if (arranged_from_styles(doc)) {
        TrackPlayerPause pause;  // the tracks change under the player's feet
        arrange_document(doc, first, kToTheEnd, nullptr, changed, styles);
    }
    lay_out_again_from_column(first, e->scalex, e->scaley, e->up);
    e->dirty_page_lin();
    if (e->up) e->up->dirty(1);
}

// A chord inside column `column` of the current score changed, its blocks not: a band arranged
// from styles is arranged again from there (keeping its mix).
void band_follows_chords_inside(short column, const std::vector<std::string>* styles)
{
    if (!doc || !arranged_from_styles(doc)) return;
    TrackPlayerPause pause;  // the tracks change under the player's feet
    arrange_document(doc, column, kToTheEnd, nullptr, column, styles);
}

// The text of the first chord block of each column of the first staff, "" for none.
std::vector<std::string> chord_block_texts(Document* d)
{
    std::vector<std::string> texts;
    for (short m = 1;; m++) {
        CMeasure* M = mesure_maitre(d, m, 1);
        if (!M) break;
        const std::vector<CTextBloc*> found = measure_blocks(M, annotation::Chord);
        texts.push_back(found.empty() || !found.front()->text.get() ? std::string() : found.front()->text.get());
    }
    return texts;
}

// Runs `edit` on editor `e`'s measures; it answers whether it reached the first staff and from
// which column to which. When a chord block changed there, `follow` brings the chord progression
// along, and a band arranged from styles is arranged again over the columns, keeping its mix.
// With `done`, the blocks were changed before the call: they are not compared.
void edit_chord_blocks_in_editor(Editeur* e, const std::function<bool(short*, short*)>& edit,
                                 const std::function<void(short, short)>& follow, bool done = false)
{
    if (!e || !set_cur_doc(e->id, e->sub_id) || !doc) return;
    const std::vector<std::string> before = chord_block_texts(doc);
    const std::vector<std::string> styles = document_styles(doc);
    short first = 0, last = 0;
    const bool first_staff = edit(&first, &last);
    if (!first_staff || first < 1 || !set_cur_doc(e->id, e->sub_id) || !doc ||
        (!done && chord_block_texts(doc) == before))
        return;
    follow(first, last);
    // The band's patterns run from where the chord now in force over `first` begins.
    const std::vector<std::string> after = chord_block_texts(doc);
    short from = first;
    while (from > 1 && (size_t)from <= after.size() && after[(size_t)from - 1].empty()) from--;
    band_follows_chord_blocks(e, from, last, &styles);
}

}  // namespace

void paste_editor_selection_command(Editeur* e)
{
    const auto paste = [e](short* first, short* last) {
        PastedBlock pasted;
        if (!coller_edition(e, &pasted) || pasted.first_staff != 1) return false;
        *first = pasted.first;
        *last = pasted.last;
        return true;
    };
    // The chord progression takes the chords of the blocks pasted, so that the chord symbols show
    // them too.
    const auto progression_follows = [](short first, short last) {
        for (short column = first; column <= last; column++) {
            CMeasure* M = mesure_maitre(doc, column, 1);
            const std::vector<CTextBloc*> found = M ? measure_blocks(M, annotation::Chord) : std::vector<CTextBloc*>{};
            if (!found.empty() && found.front()->text.get()) {
                place_chord_annotation(doc, column, found.front()->text.get());
            } else if (CChordProgression* prog = doc->sub_doc[1].chprog) {
                if (const short at = prog->get_chord_index(column, 0, 1)) prog->remove_chord(at);
            }
        }
    };
    edit_chord_blocks_in_editor(e, paste, progression_follows);
}

namespace {

// A column of editor `e`'s score left without a chord block loses its chord in the progression.
void progression_follows_erased_blocks(short first, short last)
{
    CChordProgression* prog = doc->sub_doc[1].chprog;
    for (short column = first; prog && column <= last; column++)
        if (CMeasure* M = mesure_maitre(doc, column, 1); M && measure_blocks(M, annotation::Chord).empty())
            if (const short at = prog->get_chord_index(column, 0, 1)) prog->remove_chord(at);
}

}  // namespace

void erase_editor_selection_command(Editeur* e)
{
    erase_editor_selection_block(e, 0);
}

void erase_editor_selection_block(Editeur* e, short all)
{
    const auto erase = [e, all](short* first, short* last) {
        const bool first_staff = !e->selection_vide() && e->sel_first_p == 1;
        *first = e->sel_first_m;
        *last = e->sel_last_m;
        effacer_edition(e, all);
        return first_staff;
    };
    // A column left without its block loses its chord: the chord before it plays on.
    edit_chord_blocks_in_editor(e, erase, progression_follows_erased_blocks);
}

void editor_follows_chord_block_erased(Editeur* e, short column)
{
    const auto erased = [column](short* first, short* last) {
        *first = *last = column;
        return true;
    };
    edit_chord_blocks_in_editor(e, erased, progression_follows_erased_blocks, true);
}

void transpose_editor_selection_command(Editeur* e)
{
    TransposedBlock moved;
    if (!e || !transposer_edition(e, &moved) || !set_cur_doc(e->id, e->sub_id) || !doc) return;
    const short rewritten = moved.first_staff == 1 ? transpose_chord_blocks(e, moved.first, moved.last) : 0;
    if (band_follows_transposition(doc, moved.first_staff, moved.last_staff, rewritten))
        band_follows_chord_blocks(e, chord_block_in_force(doc, moved.first), moved.last, nullptr);
}

void editor_follows_transposed_music(Editeur* e, short first, short last)
{
    if (!e || first < 1 || !set_cur_doc(e->id, e->sub_id) || !doc) return;
    short changed_from = first;
    const short rewritten = chord_blocks_follow_progression(doc, first, &changed_from);
    band_follows_chord_blocks(e, std::min(first, changed_from), std::max(last, rewritten), nullptr);
}

void editor_follows_chord_symbols(Editeur* e, short column)
{
    if (!e || column < 1 || !set_cur_doc(e->id, e->sub_id) || !doc) return;
    short first = 0;
    const short last = chord_blocks_follow_progression(doc, column, &first);
    const std::vector<std::string> styles = document_styles(doc);
    if (!last) {
        // The blocks stay, but a chord on a later beat of the column changed: the band plays it
        // from its beat.
        band_follows_chords_inside(column, &styles);
        return;
    }
    // From the column itself: a chord on a later beat of it plays from there.
    band_follows_chord_blocks(e, std::min(column, first), last, &styles);
}

void follow_transposed_music_in_view(short first, short last)
{
    if (play_along_view())
        follow_transposed_music_on_play_along(first, last);
    else
        editor_follows_transposed_music(view, first, last);
}

void erase_block_in_view(Editeur* v, short all)
{
    if (Brindlecot* b = play_along_view(); b && static_cast<Editeur*>(b) == v)
        erase_selection_block(b, all);
    else
        erase_editor_selection_block(v, all);
}

void chord_block_erased_in_view(short column)
{
    if (play_along_view())
        chord_block_erased_on_play_along(column);
    else
        editor_follows_chord_block_erased(view, column);
}

void band_follows_measure_lengths(short column)
{
    if (!doc || column < 1 || !arranged_from_styles(doc)) return;
    const std::vector<std::string> styles = document_styles(doc);
    if (Brindlecot* v = play_along_view()) {
        v->arrange(1, kWholeScore, kWholeScore, &styles);
        return;
    }
    TrackPlayerPause pause;  // the tracks change under the player's feet
    arrange_document(doc, 1, kWholeScore, nullptr, kWholeScore, &styles);
}

void follow_chord_symbols_in_view(short column)
{
    if (play_along_view())
        follow_chord_symbols_on_play_along(column);
    else
        editor_follows_chord_symbols(view, column);
}
