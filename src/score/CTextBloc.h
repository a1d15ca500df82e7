#pragma once
// A block of text in a frame, an item of a measure or a document-level block of a page.

#include <cstdint>

#include "framework/CFont.h"
#include "framework/CString.h"
#include "score/CDataObject.h"

class CTextBloc : public CDataObject {
public:
    static constexpr short KIND = KIND_TEXTBLOC;
    CTextBloc() { uid = KIND; }
    CDataObject* duplicate() override;
    short read(FILE* f) override;
    short write(FILE* f) override;

    // Fits the frame to the text (unless `align` is 4): as wide as its widest line, as high as
    // its lines stand with the block's line spacing.
    void ajuster_cadre_texte();

    short x = 0, y = 0, w = 100, h = 20;
    CFont font;
    int32_t color = 0;
    short type = 2;
    short meas = 1, staff = 1, page = 1;  // what the block is attached to
    short align = 1;  // 4: the frame keeps its size
    short flags = 0;
    CString text;  // lines separated by line feeds
    short interligne = 100;  // line spacing in percent
};

// The height of a frame that holds `line_feeds` + 1 lines of a font of `size`, spaced by
// `interligne` percent of the size as the drawing spaces them: the first line's height, then one
// step per line below it.
short text_frame_height(short size, short line_feeds, short interligne);

// The composer's name a new composition proposes until the user types one: shown on the page
// as an invitation to write it, never printed.
extern const char kComposerPrompt[];

// Whether a block goes onto printed paper: every block but one that still holds the composer
// prompt.
bool bloc_imprimable(const CTextBloc& t);

// The colours that tell apart the annotations the band's arrangement writes into the measures
// of the first staff: the chord's name, the style chosen (hidden far above the page), the
// style's label shown over the staff, and a comment.
namespace annotation {
constexpr int32_t Chord = 0x0000FF;
constexpr int32_t StyleBlock = 0xFFFFFF;
constexpr int32_t StyleLabel = 0xFF0000;
constexpr int32_t Comment = 0x010101;
}  // namespace annotation

// Whether a block is one of those annotations, which belong over the first staff only.
bool first_staff_annotation(const CTextBloc& t);
// Whether a block is the hidden style block or the style label: they choose the band's style
// from their measure on.
bool style_annotation(const CTextBloc& t);
