// Vector drawings: the model's operations, the text form (exact bytes, round trips, empty
// slots, the older form, damaged input) and the flat form.
#include "framework/Vector.h"

#include "framework/CFont.h"
#include "framework/Colors.h"

#include "TextForms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include "support/OwnedDessin.h"

using text_forms::read_from;
using text_forms::written;

namespace {

// Checks the drawing model by building drawings in memory, sending them through the text form or
// the flat byte form, and comparing what comes back. Text tests write with text_of and read with
// read_drawing; flat tests put bytes together with Flat and hand them to unflat. expect_same
// compares two drawings slot by slot. The readers answer bad input with a null drawing, which the
// tests see as an empty Dessin. maj_version_vecteur is a global that switches the text reader to
// the older form, so a test that sets it puts it back to 0 right after reading.
Dessin read_drawing(const std::string& text)
{
    return Dessin(read_from<Vect_dessin*>(text, read_texte_vect_dessin));
}

std::string text_of(Vect_dessin* d)
{
    return written([&](FILE* f) { write_texte_vect_dessin(f, d); });
}

Vect_rectangle* rectangle(short x1, short y1, short x2, short y2, short w, int32_t col, int32_t fill)
{
    Vect_rectangle* r = create_vect_rectangle();
    r->x1 = x1, r->y1 = y1, r->x2 = x2, r->y2 = y2, r->w = w, r->col = col, r->col_fill = fill;
    return r;
}

// strcpy checks no length, so the font name with its NUL has to fit police; the flat form gives
// that name 50 bytes.
Vect_texte* texte(const char* s, short x, short y, short justi, short size, const char* font)
{
    Vect_texte* t = create_vect_texte(s, nullptr);
    t->x = x, t->y = y, t->justi = justi, t->taille = size;
    std::strcpy(t->police, font);
    return t;
}

// Slots of p count from 1, so points[0] goes to p[1] and the last point to p[n].
Vect_polygone* polygone(std::vector<Vect_point> points, short w, int32_t col, int32_t fill)
{
    Vect_polygone* p = create_vect_polygone(static_cast<short>(points.size()));
    for (size_t i = 0; i < points.size(); i++) p->p[i + 1] = points[i];
    p->w = w, p->col = col, p->col_fill = fill;
    return p;
}

// The example icon: a white-filled rectangle with a black outline 0.3 mm wide and the black text
// A centred on (20, 25) in 12-point Arial.
Dessin icone()
{
    Vect_dessin* d = create_vect_dessin(2, "Icone", 0, 0, 40, 30, 20, 15);
    d = add_vecteur_dessin(rectangle(0, 0, 40, 30, 3, 0, 16777215), d);
    return Dessin(add_vecteur_dessin(texte("A", 20, 25, 2, 12, "Arial"), d));
}

// A drawing of every kind of element.
Dessin every_kind()
{
    Vect_dessin* d = create_vect_dessin(5, "all", 0, 0, 100, 60, 50, 30);
    d = add_vecteur_dessin(rectangle(1, 2, 30, 40, 7, 0x0000FF, -1), d);
    Vect_ellipse* e = create_vect_ellipse();
    e->x1 = 5, e->y1 = 6, e->x2 = 50, e->y2 = 45, e->w = 10, e->col = 0x123456, e->col_fill = 0xFFFFFF;
    d = add_vecteur_dessin(e, d);
    Vect_ligne* l = create_vect_ligne();
    l->x1 = -4, l->y1 = 10, l->x2 = 90, l->y2 = 10, l->w = -3, l->col = 0x00FF00;
    d = add_vecteur_dessin(l, d);
    // The text holds a comma, brackets and a line end: a reader that looked for a delimiter would
    // stop after the a, so only the count of 7 can find its end.
    Vect_texte* t = texte("a,(b)\rc", 10, 55, 1, 14, "Times New Roman");
    t->style = 3;
    t->col = 0x808080;
    d = add_vecteur_dessin(t, d);
    return Dessin(add_vecteur_dessin(polygone({{0, 0}, {10, -5}, {20, 0}}, 4, 0, 0x00FFFF), d));
}

// Both drawings need the same slots empty, not just the same elements. An ASSERT that fails leaves
// only this function, so the calling test goes on.
void expect_same(Vect_dessin* a, Vect_dessin* b)
{
    EXPECT_STREQ(a->nom, b->nom);
    EXPECT_EQ(a->tot, b->tot);
    EXPECT_EQ(std::vector<short>({a->x1, a->y1, a->x2, a->y2, a->ox, a->oy}),
              std::vector<short>({b->x1, b->y1, b->x2, b->y2, b->ox, b->oy}));
    for (short i = 1; i <= a->tot && i <= b->tot; i++) {
        ASSERT_EQ(!a->v[i], !b->v[i]) << i;
        if (!a->v[i]) continue;
        ASSERT_EQ(vect_element_size(a->v[i]), vect_element_size(b->v[i])) << i;
        if (vect_kind(a->v[i]) == VECT_TEXTE) {
            // The font field holds text up to its NUL; what follows is not part of the record's value.
            const Vect_texte* x = static_cast<const Vect_texte*>(a->v[i]);
            const Vect_texte* y = static_cast<const Vect_texte*>(b->v[i]);
            EXPECT_EQ(std::string(x->s, x->n), std::string(y->s, y->n));
            EXPECT_STREQ(x->police, y->police);
            EXPECT_EQ(std::vector<int32_t>({x->n, x->x, x->y, x->justi, x->taille, x->style, x->col}),
                      std::vector<int32_t>({y->n, y->x, y->y, y->justi, y->taille, y->style, y->col}));
        } else {
            // Elements of the other kinds are compared as whole records, so a field added to one
            // is covered without a change here.
            EXPECT_EQ(std::memcmp(a->v[i], b->v[i], vect_element_size(a->v[i])), 0) << i;
        }
    }
}

}  // namespace

TEST(VectorDrawing, ExampleIconIsWrittenByteExactAndReadBack)
{
    Dessin d = icone();
    const std::string text = text_of(d.get());
    EXPECT_EQ(text,
              "dessin(Icone,2,0,0,40,30,20,15)\r"
              "rectangle(0,0,40,30,3,0,16777215)\r"
              "texte(1,A,20,25,2,12,0,Arial,0)\r");
    Dessin back = read_drawing(text);
    ASSERT_TRUE(back);
    expect_same(d.get(), back.get());
    // Line ends of CR LF or LF, and blank lines between records, read the same.
    std::string crlf;
    // Each CR becomes CR LF LF, which makes one CR LF line end followed by a blank line ended by
    // LF.
    for (char c : text) crlf += c == '\r' ? std::string("\r\n\n") : std::string(1, c);
    Dessin other = read_drawing(crlf);
    ASSERT_TRUE(other);
    expect_same(d.get(), other.get());
}

TEST(VectorDrawing, EveryKindRoundTripsAndTextsAreReadByLength)
{
    Dessin d = every_kind();
    const std::string text = text_of(d.get());
    // Seven characters follow the first comma, delimiters and all, and the next field starts after
    // them. The colour 0x808080 is written in decimal, 8421504.
    EXPECT_NE(text.find("texte(7,a,(b)\rc,10,55,1,14,3,Times New Roman,8421504)\r"), std::string::npos);
    EXPECT_NE(text.find("polygone(3,0,0,10,-5,20,0,4,0,65535)\r"), std::string::npos);
    EXPECT_NE(text.find("rectangle(1,2,30,40,7,255,-1)\r"), std::string::npos);
    Dessin back = read_drawing(text);
    ASSERT_TRUE(back);
    expect_same(d.get(), back.get());
    EXPECT_EQ(text_of(back.get()), text);
}

TEST(VectorDrawing, EmptySlotsAreKeptByCopiesAndSkippedInTheTextForm)
{
    Vect_dessin* d = create_vect_dessin(5, "gaps", 0, 0, 10, 10, 0, 0);
    d->v[1] = rectangle(0, 0, 1, 1, 1, 0, -1);
    d->v[2] = rectangle(0, 0, 2, 2, 1, 0, -1);
    d->v[4] = rectangle(0, 0, 4, 4, 1, 0, -1);
    d->v[5] = rectangle(0, 0, 5, 5, 1, 0, -1);
    Dessin owner(d);
    Dessin copy(dupliquer_vect_dessin(d));
    ASSERT_EQ(copy->tot, 5);
    EXPECT_EQ(copy->v[3], nullptr);
    EXPECT_NE(copy->v[5], d->v[5]);
    expect_same(d, copy.get());
    // Every element is saved, those after the gap too.
    const std::string text = text_of(d);
    // The header says 4, the elements written, not the 5 slots; with 5 the reader would look for a
    // fifth record and refuse the text.
    EXPECT_EQ(text,
              "dessin(gaps,4,0,0,10,10,0,0)\r"
              "rectangle(0,0,1,1,1,0,-1)\r"
              "rectangle(0,0,2,2,1,0,-1)\r"
              "rectangle(0,0,4,4,1,0,-1)\r"
              "rectangle(0,0,5,5,1,0,-1)\r");
    Dessin back = read_drawing(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->tot, 4);
    // Reading closes the gap: the element from slot 5 comes back in slot 4.
    EXPECT_EQ(static_cast<Vect_rectangle*>(back->v[4])->x2, 5);
}

TEST(VectorDrawing, AddingGrowsAFullDrawingAndOffsetMovesEveryPoint)
{
    Vect_dessin* d = create_vect_dessin(1, "n", 0, 0, 40, 30, 20, 15);
    Vect_dessin* same = add_vecteur_dessin(rectangle(0, 0, 40, 30, 1, 0, -1), d);
    EXPECT_EQ(same, d);
    // Now the drawing is full: a larger header is made, name and origin are carried over, and only
    // the returned pointer may be used from here on.
    Vect_dessin* grown = add_vecteur_dessin(polygone({{1, 1}, {2, 3}}, 1, 0, -1), same);
    EXPECT_NE(grown, d);  // the old header is freed
    Dessin owner(grown);
    EXPECT_EQ(grown->tot, 2);
    EXPECT_STREQ(grown->nom, "n");
    EXPECT_EQ(grown->ox, 20);
    Vect_ligne* l = create_vect_ligne();
    l->x1 = 3, l->y1 = 4, l->x2 = 5, l->y2 = 6;
    grown = add_vecteur_dessin(l, grown);
    // add_vecteur_dessin has already freed the header that owner still points to, so owner must
    // let go of it before it takes the new one; reset alone would free it twice.
    owner.release();
    owner.reset(grown);
    grown = add_vecteur_dessin(texte("t", 7, 8, 0, 10, "Arial"), grown);
    owner.release();
    owner.reset(grown);
    offset_dessin(grown, 5, -3);
    const Vect_rectangle* r = static_cast<Vect_rectangle*>(grown->v[1]);
    EXPECT_EQ(std::vector<short>({r->x1, r->y1, r->x2, r->y2}), std::vector<short>({5, -3, 45, 27}));
    const Vect_polygone* p = static_cast<Vect_polygone*>(grown->v[2]);
    EXPECT_EQ(std::vector<short>({p->p[1].x, p->p[1].y, p->p[2].x, p->p[2].y}), std::vector<short>({6, -2, 7, 0}));
    // Growing carries over the element pointers, not copies, so l is still the drawing's own line
    // and shows the move.
    EXPECT_EQ(std::vector<short>({l->x1, l->y1, l->x2, l->y2}), std::vector<short>({8, 1, 10, 3}));
    const Vect_texte* t = static_cast<Vect_texte*>(grown->v[4]);
    EXPECT_EQ(t->x, 12);
    EXPECT_EQ(t->y, 5);
    EXPECT_EQ(std::vector<short>({grown->ox, grown->oy, grown->x2, grown->y2}), std::vector<short>({20, 15, 40, 30}));
}

TEST(VectorDrawing, TextReaderKeepsFifteenCharactersOfTheNameAndRefusesDamage)
{
    // Only the first 15 characters of the name are kept, yet the reader goes on to the comma, as
    // oy = 2 shows.
    Dessin named = read_drawing("dessin(twenty_characters_20,1,0,0,9,9,1,2)\rligne(0,0,9,9,1,255)\r");
    ASSERT_TRUE(named);
    EXPECT_STREQ(named->nom, "twenty_characte");
    EXPECT_EQ(named->oy, 2);
    const std::string refused[] = {
        "dessin(x,1,0,0,9,9,0,0)\rcercle(0,0,9,9,1,0,-1)\r",  // not one of the five kinds
        "dessin(x,2,0,0,9,9,0,0)\rligne(0,0,9,9,1,0)\r",  // fewer elements than the count
        "dessin(x,1,0,0,9,9,0,0)\r(0,0,9,9,1,0)\r",  // an empty keyword
        "dessin(x,1,0,0,9,9,0,0)\rrectangles(0,0,9,9,1,0,-1)\r",  // too long to be a keyword
        "dessin(x,-1,0,0,9,9,0,0)\r",  // a negative count
        "dessin(x,1,0,0,9,9,0,0)\rligne(0,zero,9,9,1,0)\r",  // a number that does not read
        "dessin(x,1,0,0,9,9,0,0)\rtexte(50,short,1,2,0,12,0,Arial,0)\r",  // a text longer than the file
        "dessin(x,1,0,0,9,9,0,0)\rtexte(-3,abc,1,2,0,12,0,Arial,0)\r",
        "dessin(x,1,0,0,9,9,0,0)\rpolygone(9,0,0,1,1,1,0,-1)\r",  // fewer points than its count
        "dessin(x,1,0,0,9,9,0,0)\rpolygone(-2,1,0,-1)\r",
        std::string("dessin(a\0b,0,0,0,9,9,0,0)\r", 26),  // a NUL in the name
        "dessin(noname",
        "dessin(x,1,0,0,9,9,0,0)\rligne",
    };
    for (const std::string& text : refused) EXPECT_FALSE(read_drawing(text)) << text;
}

TEST(VectorDrawing, OlderTextFormTakesColourNumbersPixelWidthsAndFontNumbers)
{
    maj_version_vecteur = 1;
    Dessin d = read_drawing("dessin(old,4,0,0,40,30,0,0)\r"
                            "rectangle(0,0,40,30,2,0,15)\r"
                            "ligne(0,0,9,9,1,-1)\r"
                            "texte(1,A,20,25,2,12,0,2,4)\r"
                            "texte(1,B,20,25,2,12,0,9,4)\r");
    // The flag goes back before any check, because a failing ASSERT_TRUE returns from the test and
    // would leave the older form on for the tests that follow.
    maj_version_vecteur = 0;
    ASSERT_TRUE(d);
    const Vect_rectangle* r = static_cast<Vect_rectangle*>(d->v[1]);
    // Two pixels become 7 tenths of a millimetre and one becomes 3, in line with 254 / 72 = 3.53
    // units a pixel, fraction dropped. A colour of -1 is not looked up as a colour number but
    // kept.
    EXPECT_EQ(r->w, 7);
    EXPECT_EQ(r->col, 0x000000);
    EXPECT_EQ(r->col_fill, 0xFFFFFF);
    const Vect_ligne* l = static_cast<Vect_ligne*>(d->v[2]);
    EXPECT_EQ(l->w, 3);
    EXPECT_EQ(l->col, -1);
    EXPECT_STREQ(static_cast<Vect_texte*>(d->v[3])->police, translate_font(2));
    EXPECT_EQ(static_cast<Vect_texte*>(d->v[3])->col, translate_color(4));
    EXPECT_STREQ(static_cast<Vect_texte*>(d->v[4])->police, "Arial");

    // Pixel widths whose units a short cannot hold stay at the widest.
    maj_version_vecteur = 1;
    // At about 3.5 units a pixel, 20000 would be some 70000 units. The sign is kept, because a
    // negative width means dashes.
    Dessin wide = read_drawing("dessin(old,2,0,0,40,30,0,0)\r"
                               "ligne(0,0,9,9,20000,-1)\r"
                               "ligne(0,0,9,9,-20000,-1)\r");
    maj_version_vecteur = 0;
    ASSERT_TRUE(wide);
    EXPECT_EQ(static_cast<Vect_ligne*>(wide->v[1])->w, 32767);
    EXPECT_EQ(static_cast<Vect_ligne*>(wide->v[2])->w, -32768);
}

namespace {

struct Flat {
    std::string bytes;
    // Low byte first, whatever the machine: w(300) appends 2C 01 and w(-1) appends FF FF.
    void w(int v)
    {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>((v >> 8) & 0xFF);
    }
    // A colour is two signed words with high * 65536 + low = v. When low comes out negative, high
    // is one more than v >> 16: 0x808080 gives low -32640 and high 129, not 128. -1 gives low -1
    // and high 0.
    void colour(int32_t v)
    {
        short low = static_cast<short>(v & 0xFFFF);
        w(low);
        w((v - low) / 65536);
    }
    // The header takes 30 bytes: the count, a name field of 16 and six words for the frame (0, 0,
    // 40, 30) and the origin (20, 15). Copying at most 15 characters into a zeroed field keeps a
    // NUL at its end.
    void header(short tot, const char* name)
    {
        w(tot);
        char field[16] = {};
        std::strncpy(field, name, 15);
        bytes.append(field, 16);
        for (int v : {0, 0, 40, 30, 20, 15}) w(v);
    }
};

// consumed works both ways: it carries in the size of the data, or 0 when the size is not told,
// and comes back as the number of bytes used. The reader takes a non-const pointer, hence the
// copy.
Dessin unflat(const std::string& bytes, short* consumed, bool tell_size = true)
{
    *consumed = tell_size ? static_cast<short>(bytes.size()) : 0;
    std::vector<char> copy(bytes.begin(), bytes.end());
    return Dessin(unflat_ptr_to_vect_dessin(copy.data(), consumed));
}

}  // namespace

TEST(VectorDrawing, FlatFormInBothVariants)
{
    Flat current;
    current.header(4, "Bouton");
    current.w(1);
    for (int v : {1, 2, 3, 4, 5}) current.w(v);
    current.colour(0x00FFFFFF);
    current.colour(-1);
    current.w(9);  // an unknown kind: skipped, its slot stays empty
    // Kind 4, a text: its length, the characters with a NUL, position, justification, size and
    // style, then the font name in 50 bytes and the colour.
    current.w(4);
    current.w(3);
    current.bytes += std::string("abc\0", 4);
    for (int v : {10, 20, 2, 12, 1}) current.w(v);
    char font[50] = "Times New Roman";
    current.bytes.append(font, 50);
    current.colour(0x0000FF);
    current.w(5);
    current.w(2);
    for (int v : {1, 2, 3, 4, 7}) current.w(v);
    current.colour(0x808080);
    current.colour(-1);
    short consumed;
    // The four extra bytes must stay unread: consumed ends at the last element, not at the size
    // passed in.
    Dessin d = unflat(current.bytes + "tail", &consumed);
    ASSERT_TRUE(d);
    EXPECT_EQ(consumed, static_cast<short>(current.bytes.size()));
    EXPECT_STREQ(d->nom, "Bouton");
    EXPECT_EQ(d->ox, 20);
    const Vect_rectangle* r = static_cast<Vect_rectangle*>(d->v[1]);
    EXPECT_EQ(r->col, 0x00FFFFFF);
    EXPECT_EQ(r->col_fill, -1);
    EXPECT_EQ(d->v[2], nullptr);
    const Vect_texte* t = static_cast<Vect_texte*>(d->v[3]);
    EXPECT_EQ(std::string(t->s), "abc");
    EXPECT_STREQ(t->police, "Times New Roman");
    EXPECT_EQ(t->col, 0x0000FF);
    EXPECT_EQ(static_cast<Vect_polygone*>(d->v[4])->p[2].y, 4);

    // The older layout, read here with the size given as 0: a font is one number instead of 50
    // bytes, and a colour is one word, a colour number, with -1 still for none.
    Flat legacy;
    legacy.header(2, "");
    legacy.w(4);
    legacy.w(1);
    legacy.bytes += std::string("Z\0", 2);
    for (int v : {10, 20, 2, 12, 0}) legacy.w(v);
    legacy.w(7);  // a font number outside 1 to 3 is taken as 3
    legacy.w(12);
    legacy.w(2);
    for (int v : {1, 2, 3, 4, 5}) legacy.w(v);
    legacy.w(15);
    legacy.w(-1);
    Dessin old = unflat(legacy.bytes, &consumed, false);
    ASSERT_TRUE(old);
    EXPECT_EQ(consumed, static_cast<short>(legacy.bytes.size()));
    EXPECT_STREQ(static_cast<Vect_texte*>(old->v[1])->police, translate_font(3));
    EXPECT_EQ(static_cast<Vect_texte*>(old->v[1])->col, translate_color(12));
    EXPECT_EQ(static_cast<Vect_ellipse*>(old->v[2])->col, 0xFFFFFF);
    EXPECT_EQ(static_cast<Vect_ellipse*>(old->v[2])->col_fill, -1);

    // Cut anywhere, the data is refused instead of read past its end.
    for (size_t cut = 1; cut < current.bytes.size(); cut++)
        EXPECT_FALSE(unflat(current.bytes.substr(0, cut), &consumed)) << cut;
}

TEST(VectorDrawing, FuzzedFormsEndCleanly)
{
    // The fixed seed gives the same random numbers on every run, so a failure can be repeated.
    std::mt19937 rng(151);
    const std::string seeds[] = {text_of(every_kind().get()), text_of(icone().get())};
    int read = 0;
    for (int i = 0; i < 3000; i++) {
        // Each fifth round reads the older form. As 5 and 2 share no factor, both seeds meet both
        // forms.
        maj_version_vecteur = static_cast<short>(i % 5 == 0);
        Dessin d = read_drawing(text_forms::mutate(seeds[i % 2], rng));
        maj_version_vecteur = 0;
        if (!d) continue;
        read++;
        text_of(d.get());
        Dessin copy(dupliquer_vect_dessin(d.get()));
        offset_dessin(copy.get(), 1, 1);
    }
    // Were every changed text refused, the steps after the read would never have run.
    EXPECT_GT(read, 0);
    Flat flat;
    flat.header(3, "f");
    flat.w(5);
    flat.w(2);
    for (int v : {1, 2, 3, 4, 7, 0, 0, 0, 0}) flat.w(v);
    flat.w(4);
    flat.w(2);
    flat.bytes += "ab";
    for (int v : {1, 2, 0, 12, 0}) flat.w(v);
    flat.bytes.append(50, 'x');
    flat.colour(0);
    flat.w(3);
    for (int v : {1, 2, 3, 4, 5, 0, 0}) flat.w(v);
    for (int i = 0; i < 3000; i++) {
        std::string bytes = text_forms::mutate(flat.bytes, rng);
        short consumed;
        // An empty input would pass the size 0, which tells the reader that the size is not known.
        if (bytes.empty()) continue;
        Dessin d = unflat(bytes, &consumed);
        if (d) {
            EXPECT_LE(consumed, static_cast<short>(bytes.size()));
        }
    }
}

namespace {

// A drawing whose name holds what ends a name or a record in the text form is still written in
// a form that reads back: the delimiters become spaces, and every element comes back.
TEST(VectorTextForm, NamesWithDelimitersReadBack)
{
    const struct {
        const char* name;
        const char* read;
    } cases[] = {{"a,b", "a b"},   {"(x)", " x "},
                 {"fin)", "fin "}, {"ligne\rdeux", "ligne deux"},
                 {"sans", "sans"}, {"quinze-octets-ok", "quinze-octets-o"}};
    for (const auto& c : cases) {
        Vect_dessin* d = create_vect_dessin(0, c.name, 0, 0, 40, 30, 20, 15);
        Dessin drawing(add_vecteur_dessin(rectangle(0, 0, 40, 30, 3, 0, 16777215), d));
        // Each delimiter turns into one space, so (x) stays three characters long; the 16
        // characters of the last name are cut to 15.
        EXPECT_EQ(vect_name_for_text(drawing->nom), c.read) << c.name;
        Dessin back = read_drawing(text_of(drawing.get()));
        ASSERT_NE(back, nullptr) << c.name << ": " << text_of(drawing.get());
        EXPECT_STREQ(back->nom, c.read) << c.name;
        EXPECT_EQ(back->tot, 1) << c.name;
    }
    // A text's font name too (a damaged flat drawing can hold any bytes there).
    Vect_dessin* d = create_vect_dessin(0, "police", 0, 0, 40, 30, 20, 15);
    Dessin drawing(add_vecteur_dessin(texte("la", 1, 2, 0, 12, "Times,New(Roman)"), d));
    const std::string first = text_of(drawing.get());
    Dessin back = read_drawing(first);
    ASSERT_NE(back, nullptr) << first;
    ASSERT_EQ(back->tot, 1);
    EXPECT_STREQ(static_cast<Vect_texte*>(back->v[1])->police, "Times New Roman ");
    // The replaced name holds no delimiter any more, so a second writing changes nothing.
    EXPECT_EQ(text_of(back.get()), first);
}

// Counts at a short's largest value: a loop counting up to one never ends, so the readers refuse
// them, whatever follows, and a count one less is read.
TEST(VectorDrawing, CountsPastTheLargestAreRefused)
{
    const auto flat_of = [](short tot, const std::vector<int>& words) {
        Flat f;
        f.header(tot, "plein");
        for (int v : words) f.w(v);
        return f.bytes;
    };
    const std::string points(4 * 8, '\0');
    const struct {
        const char* what;
        std::string bytes;
        bool text;
    } refused[] = {
        {"flat, elements cut short", flat_of(32767, {1, 0, 0, 4, 4, 1, 0, 0, 0, 0}), false},
        {"flat, no element", flat_of(32767, {}), false},
        {"flat polygon", flat_of(1, {5, 32767}) + points, false},
        {"text, elements cut short", "dessin(plein,32767,0,0,40,30,0,0)\rrectangle(0,0,4,4,1,0,0)\r", true},
        {"text polygon", "dessin(plein,1,0,0,40,30,0,0)\rpolygone(32767,1,2,3,4,1,0,0)\r", true},
    };
    for (const auto& c : refused) {
        short consumed = 0;
        Dessin d = c.text ? read_drawing(c.bytes) : unflat(c.bytes, &consumed);
        EXPECT_FALSE(d) << c.what;
    }

    // The largest count is read: slots of unknown kinds, trusted data of a known whole.
    std::vector<int> kinds(VECT_MAX_COUNT, 9);
    // An unknown kind is one word and leaves its slot empty, so this is the shortest data for the
    // count. It still runs past 60000 bytes, more than a short can tell, so unflat is called
    // without the size.
    const std::string largest = flat_of(VECT_MAX_COUNT, kinds);
    short consumed = 0;
    Dessin d = unflat(largest, &consumed, false);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->tot, VECT_MAX_COUNT);
    EXPECT_FALSE(create_vect_dessin(32767, "", 0, 0, 1, 1, 0, 0));
    EXPECT_FALSE(create_vect_polygone(32767));

    // A full drawing of the largest count takes no more elements: it stays as it was.
    Vect_dessin* full = d.release();
    // The slots were all empty; they are filled so that the next add finds none free. i can pass
    // tot and end the loop because the largest count is below 32767.
    for (short i = 1; i <= full->tot; i++) full->v[i] = create_vect_ligne();
    Vect_dessin* after = add_vecteur_dessin(rectangle(0, 0, 1, 1, 1, 0, 0), full);
    EXPECT_EQ(after, full);
    EXPECT_EQ(after->tot, VECT_MAX_COUNT);
    delete_vect_dessin(after);
}

}  // namespace
