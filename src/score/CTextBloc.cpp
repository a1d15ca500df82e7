#include "score/CTextBloc.h"

#include "framework/CUserPanel.h"

#include <cstring>

const char kComposerPrompt[] = "Compositeur";

bool bloc_imprimable(const CTextBloc& t)
{
    const char* text = t.text.get();
    return !text || std::strcmp(text, kComposerPrompt) != 0;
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
    CUserPanel* scratch = new CUserPanel(nullptr);
    scratch->set_font(&font, 1.0f);
    short widest = 0, line = 0, line_feeds = 0;
    for (const char* c = text.get(); *c; c++) {
        if (*c == '\n' || *c == '\r') {
            if (*c == '\n') line_feeds++;
            line = 0;
            continue;
        }
        line = (short)(line + scratch->char_width(*c));
        if (line > widest) widest = line;
    }
    w = widest;
    h = (short)((line_feeds + 1) * font.get_size());
    delete scratch;
}
