#include "app/EditorChordBlocks.h"

#include <algorithm>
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

namespace {

// The score's last column, as far as an arrangement may reach.
constexpr short kToTheEnd = 1000;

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

}  // namespace

void transpose_editor_selection_command(Editeur* e)
{
    TransposedBlock moved;
    if (!e || !transposer_edition(e, &moved)) return;
    if (moved.first_staff == 1 && transpose_chord_blocks(e, moved.first, moved.last) > 0)
        band_follows_chord_blocks(e, moved.first, moved.last, nullptr);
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
    if (!last) return;
    const std::vector<std::string> styles = document_styles(doc);
    band_follows_chord_blocks(e, first, last, &styles);
}

void follow_transposed_music_in_view(short first, short last)
{
    if (play_along_view())
        follow_transposed_music_on_play_along(first, last);
    else
        editor_follows_transposed_music(view, first, last);
}

void follow_chord_symbols_in_view(short column)
{
    if (play_along_view())
        follow_chord_symbols_on_play_along(column);
    else
        editor_follows_chord_symbols(view, column);
}
