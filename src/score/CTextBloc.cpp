/*
 * Sizes text blocks and sorts them by content and colour. A block has no field for its role: the
 * composer prompt is known by its exact text and the annotations by their colour value, so
 * changing either changes how the block is treated. ajuster_cadre_texte measures the characters
 * for the width and leaves the height to text_frame_height.
 */
#include "score/CTextBloc.h"

#include "framework/CUserPanel.h"

#include <algorithm>
#include <climits>
#include <cstring>

const char kComposerPrompt[] = "Compositeur";

bool bloc_imprimable(const CTextBloc& t)
{
    const char* text = t.text.get();
    // A block without text counts as printable, and strcmp is not reached with null.
    return !text || std::strcmp(text, kComposerPrompt) != 0;
}

short text_frame_height(short size, short line_feeds, short interligne)
{
    // The step of the drawing of the lines, cut as it cuts it; a step below nothing counts none.
    const float f = interligne / 100.0f;
    // Size 12 at 150 percent gives a step of 18, so two line feeds make a height of 12 + 2 * 18 =
    // 48.
    const int32_t step = std::max<int32_t>((int32_t)(size * f), 0);
    // The cap stops a very long text from wrapping to a negative height in the short.
    return (short)std::min<int32_t>(size + line_feeds * step, SHRT_MAX);
}

bool first_staff_annotation(const CTextBloc& t)
{
    return t.color == annotation::Chord || t.color == annotation::StyleBlock || t.color == annotation::StyleLabel ||
        t.color == annotation::Comment;
}

bool style_annotation(const CTextBloc& t)
{
    return t.color == annotation::StyleBlock || t.color == annotation::StyleLabel;
}

CDataObject* CTextBloc::duplicate()
{
    CTextBloc* copy = new CTextBloc;
    copy->x = x;
    copy->y = y;
    copy->w = w;
    copy->h = h;
    copy->font.set(&font);
    copy->color = color;
    copy->type = type;
    copy->meas = meas;
    copy->staff = staff;
    copy->page = page;
    copy->align = align;
    copy->text.set(text.get());
    copy->flags = flags;
    copy->interligne = interligne;
    return copy;
}

void CTextBloc::ajuster_cadre_texte()
{
    if (align == 4) return;
    // The panel serves only to measure characters in the block's font at scale 1 and is deleted
    // below.
    CUserPanel* scratch = new CUserPanel(nullptr);
    scratch->set_font(&font, 1.0f);
    short widest = 0, line = 0, line_feeds = 0;
    for (const char* c = text.get(); *c; c++) {
        if (*c == '\n' || *c == '\r') {
            // A carriage return restarts the width but adds no line, so a CR LF pair counts once.
            if (*c == '\n') line_feeds++;
            line = 0;
            continue;
        }
        line = (short)(line + scratch->char_width(*c));
        if (line > widest) widest = line;
    }
    w = widest;
    h = text_frame_height(font.get_size(), line_feeds, interligne);
    delete scratch;
}
