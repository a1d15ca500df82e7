// Drawing of text blocks (with the text layout they use), lyrics and chord symbols.
#include <algorithm>
#include <cstring>
#include <string>

#include "framework/CUserPanel.h"
#include "layout/DrawingRules.h"
#include "layout/DrawingServices.h"
#include "layout/PageBreaking.h"
#include "layout/ScoreDrawing.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "framework/Vector.h"
#include "score/CChord.h"
#include "score/CChordProgression.h"
#include "score/CChordLibrary.h"
#include "layout/UtilitairesPartition.h"

namespace {

// The text of one line: the characters from `from` to `to` (included) without carriage
// returns and trailing blanks; line feeds become a single space when justified.
std::string line_text(const std::string& buf, size_t from, size_t to, bool justified)
{
    std::string line;
    for (size_t j = from; j <= to && j < buf.size(); j++) {
        char c = buf[j];
        if (c == '\r') continue;
        if (c == '\n') {
            // A run of line feeds gives one space, and a line feed after a kept blank gives none,
            // so "ab\n\ncd" and "ab \ncd" both become "ab cd" when justified.
            if (justified && (line.empty() || line.back() != ' ')) line += ' ';
            continue;
        }
        if (c == ' ') {
            // A blank stays only if something other than a blank or line break follows it within
            // the range. Leading blanks therefore survive, while closing ones cannot shift a
            // right-aligned or centred line.
            bool followed = false;
            for (size_t k = j + 1; k <= to && k < buf.size() && !followed; k++)
                followed = buf[k] != ' ' && buf[k] != '\n' && buf[k] != '\r';
            if (!followed) continue;
        }
        line += c;
    }
    return line;
}

void draw_line_of_text(CUserPanel* p, const std::string& line, short align, short mode, short x, short y, short w)
{
    short lw = p->string_width(line.c_str());
    short lx = align == 2 ? (short)(x + w - lw) : align == 3 ? (short)(x + (w - lw) / 2) : x;
    p->go_to(lx, y);
    if (align != 4) {
        p->draw_string(line.c_str(), mode);
        return;
    }
    // Justified: the free width spread one pixel at a time over the gaps between characters,
    // unless it is more than a third of the frame (a short last line).
    int n = (int)line.size() - 1;
    int extra = w - lw;
    if (extra > w / 3) extra = 0;
    // The remainder is carried from character to character, which avoids fractions. With 5
    // characters (n = 4) and extra = 6, the first four characters are followed by 1, 1, 2 and 1
    // steps.
    int acc = 0;
    for (char c : line) {
        p->draw_char(c, mode);
        acc += extra;
        // A single character has no gap (n = 0); without the test on n, subtracting n would never
        // bring acc down and the loop would not end.
        while (n > 0 && acc > n) {
            p->go(1, 0);
            acc -= n;
        }
    }
}

// A lyric syllable as it is shown: without line feeds and carriage returns, at most 100
// characters.
std::string syllable_text(const char* text)
{
    std::string out;
    // The limit applies to the characters kept, so skipped line breaks do not use it up.
    for (const char* c = text; *c && out.size() < 100; c++)
        if (*c != '\n' && *c != '\r') out += *c;
    return out;
}

}  // namespace

std::string shown_page_text(const char* text, short length, short page)
{
    std::string out;
    if (!text || length <= 0) return out;
    // The length is only an upper bound: the copy also stops at a terminating zero found before
    // it.
    const std::string whole(text, strnlen(text, (size_t)length));
    // A count of exactly 1 gives an empty string, and the caller then draws no line at all.
    if (counted_pages(whole.c_str()) == 1) return out;
    const std::string number = std::to_string(page);
    for (size_t i = 0; i < whole.size(); i++) {
        // Only the two characters "$1" are replaced and later digits stay, so on page 7 "$1/$10"
        // becomes "7/70".
        if (whole[i] == '$' && i + 1 < whole.size() && whole[i + 1] == '1') {
            out += number;
            i++;
        } else {
            out += whole[i];
        }
    }
    return out;
}

void draw_justifie_texte(CUserPanel* p, const char* text, short length, short align, short mode, short x, short y,
                         short* w, short*, short interligne)
{
    const std::string buf = shown_page_text(text, length, cur_drawing_page);
    const bool justified = align == 4;
    const float f = interligne / 100.0f;
    const short size = p->get_font()->get_size();
    // The first line stands one font size below y. With y 100, size 10 and interligne 120, the
    // lines fall at 110, 122, 134.
    short line_y = (short)(y + size);
    size_t start = 0;
    long brk = -1;
    int line_w = 0, word_w = 0, words = 0;
    bool word_open = false;
    // Draws the characters from start up to `to` and begins the next line after them. The widths
    // and the word count restart, but brk keeps its old value, which is harmless only because it
    // is read when words > 0.
    auto flush = [&](size_t to) {
        draw_line_of_text(p, line_text(buf, start, to, justified), align, mode, x, line_y, *w);
        line_y = T(line_y + size * f);
        start = to + 1;
        line_w = word_w = words = 0;
        word_open = false;
    };
    // Closes the open word, if there is one, so consecutive blanks do not count as several words.
    auto end_word = [&] {
        if (!word_open) return;
        line_w += word_w;
        word_w = 0;
        words++;
        word_open = false;
    };
    for (size_t i = start; i <= buf.size();) {
        if (i == buf.size()) {
            if (start < buf.size()) flush(buf.size() - 1);
            break;
        }
        char c = buf[i];
        if (c == '\r') {
            i++;
            continue;
        }
        if (c == '\n' || c == ' ') {
            end_word();
            // Set right after end_word, so whenever words > 0 the break lies on the current line.
            brk = (long)i;
            if (c == '\n' && !justified) {
                flush(i);
                i = start;
                continue;
            }
        } else {
            word_open = true;
        }
        // The width of a blank goes into word_w after the word before it was closed, so it is
        // counted together with the word that follows.
        short cw = p->char_width(c == '\n' ? ' ' : c);
        // Only justified text wraps. A first word wider than the frame is not split, since no
        // break exists yet; it runs on until the next blank.
        if (justified && line_w + word_w + cw > *w && words > 0) {
            flush((size_t)brk);
            // Goes back to the start of the unfinished word, whose characters are measured again
            // for the new line.
            i = start;
            continue;
        }
        word_w += cw;
        i++;
    }
}

void draw_textbloc(CTextBloc* t, CUserPanel* p, short mode, float sx, float sy)
{
    short px, py;
    p->get_pc(&px, &py);
    p->set_font(&t->font, 1.0f);
    p->set_font_size(T(t->font.get_size() * sy * staff_scale));
    p->set_color(print_in_black(p) ? BLACK : t->color);
    // The size of the frame follows staff_scale in both directions, but its horizontal offset
    // below follows sx alone.
    short w = T(t->w * sx * staff_scale), h = T(t->h * sy * staff_scale);
    short x = T(px + t->x * sx), y = T(py + t->y * sy * staff_scale);
    draw_justifie_texte(p, t->text.get(), (short)t->text.length(), t->align, mode, x, y, &w, &h, t->interligne);
    if (marks_shown(p)) {
        p->set_color(RED);
        p->draw_rect(x, y, (short)(x + w), (short)(y + h), mode);
        p->draw_rect((short)(x + w - 6), (short)(y + h - 6), (short)(x + w), (short)(y + h), mode);
    }
    p->go_to(px, py);
}

void draw_lyrics(CLyrics* l, CUserPanel* p, short mode, float sx, float sy)
{
    float s = sy * staff_scale;
    short t = thickness(&Document::epaisseur_autres, s);
    short px, py;
    p->get_pc(&px, &py);
    CFont fallback;
    for (short v = 0; v < CLyrics::VERSES; v++) {
        // The first verse takes colour 8 and the later ones start at 11: v = 1 gives 11, v = 2
        // gives 12.
        int32_t colour = doc ? doc->col[v == 0 ? 8 : v + 10] : BLACK;
        p->set_color(print_in_black(p) ? BLACK : colour);
        CFont* font = doc && doc->cha_font[v] ? doc->cha_font[v] : &fallback;
        p->set_font(font, 1.0f);
        p->set_font_size(T(font->get_size() * s));
        const std::string syllable = syllable_text(l->text[v].get());
        short width = p->string_width_ascii(syllable.c_str());
        // Half the measured width is taken off so that the syllable is centred on its x; the font
        // must be set before it is measured.
        p->go_to(T(px + l->x * sx - width / 2), T(py + (l->y[v] + 24) * s));
        p->draw_string_ascii(syllable.c_str(), mode);
        if (l->l[v] != -1) {
            // The pen position is read after the syllable is drawn, and is already in device
            // units, so only the added distances are scaled.
            short cx, cy;
            p->get_pc(&cx, &cy);
            p->fill_rect(T(cx + 3 * sx), cy, T(cx + (l->l[v] + 3) * sx), (short)(cy + t), mode);
        }
        if (l->d[v] != -1)
            p->fill_rect(T(px + (l->d[v] + l->x) * sx), T(py + (l->y[v] + 20) * s), T(px + (l->d[v] + l->x + 5) * sx),
                         T(t + py + (l->y[v] + 20) * s), mode);
    }
    p->go_to(px, py);
}

namespace {

// The column of the measure being drawn, whose chord a symbol in it shows; the measure a tool
// last touched when the one being drawn is not in the score.
short chord_use_column()
{
    const short at = cur_mes_draw ? id_of_measure(cur_mes_draw) : (short)0;
    if (!at) return last_ma;
    // Both start at 1, so a column of 1 is returned if localiser_mesure leaves them as they are.
    short ma = 1, pa = 1;
    localiser_mesure(at, &ma, &pa);
    return ma;
}

}  // namespace

void draw_chorduse(CChordUse* c, CUserPanel* p, short mode, float sx, float sy)
{
    short px, py;
    p->get_pc(&px, &py);
    CChordProgression* prog = doc && doc->sub_doc ? doc->sub_doc[doc->cur_sub_doc].chprog : nullptr;
    CChord* chord = prog ? prog->get_chord(prog->get_chord_index(chord_use_column(), c->offset, 0)) : nullptr;
    Vect_dessin* d = chord_library ? chord_library->create_chord_symbol(chord) : nullptr;
    if (!d) return;
    float ssx = sx * staff_scale, ssy = sy * staff_scale;
    short w = T((d->x2 - d->x1) * ssx), h = T((d->y2 - d->y1) * ssy);
    // Without a chord nothing is drawn here, but the symbol's bounds still give the frame below
    // its size.
    if (chord)
        draw_dessin_etendu(p, d, T(px + c->x * sx), T(py + c->y * ssy), T(sx * 100 * staff_scale),
                           T(sy * 100 * staff_scale), 0, 0, mode, ssx, ssy);
    if (marks_shown(p)) {
        p->set_color(RED);
        short x = T(px + c->x * sx - d->ox * ssx), y = T(py + c->y * ssy - d->oy * ssy);
        p->draw_rect(x, y, (short)(x + w), (short)(y + h), mode);
    }
    // The symbol is made anew for each drawing and belongs to this function, which must release it
    // after its last use of the bounds.
    delete_vect_dessin(d);
    p->go_to(px, py);
}
