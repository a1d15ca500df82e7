/*
 * Builds, copies, frees, writes and reads vector drawings: a header with a table of slots counted
 * from 1, where a filled slot owns one heap record that begins with its kind. TextReader works on
 * a file and FlatReader on bytes in memory; both keep an `ok` flag that stays false after the
 * first failure, so a run of fields is read first and checked once. Both build elements through
 * the create functions, whose zeroed memory gives empty slots and the NUL that ends a text. The
 * older form is chosen by maj_version_vecteur for text, by an empty name for flat data.
 */
#include "framework/Vector.h"

#include <algorithm>

#include "framework/CFont.h"
#include "framework/Colors.h"

#include <cstdlib>
#include <cstring>
#include <string>

short maj_version_vecteur = 0;

namespace {

// The kind goes into the first two bytes, which works because every record type starts with its
// short `id`. The memory comes from calloc, so it has to be released with free, not delete.
void* zeroed(size_t size, short kind)
{
    void* e = std::calloc(1, size);
    if (e) std::memcpy(e, &kind, sizeof kind);
    return e;
}

// A count of elements or points that a drawing can hold.
bool vect_count_fits(short n)
{
    return n >= 0 && n <= VECT_MAX_COUNT;
}

// The extra byte is the closing NUL: with `s` starting at byte 68, a text of 5 bytes takes 68 + 5
// + 1 = 74.
size_t texte_size(short n)
{
    return offsetof(Vect_texte, s) + static_cast<size_t>(n) + 1;
}

// One point more than n, because points are numbered from 1 and slot 0 is left unused: 3 points
// take room for 4.
size_t polygone_size(short n)
{
    return offsetof(Vect_polygone, p) + sizeof(Vect_point) * (static_cast<size_t>(n) + 1);
}

// `to` must have room for `size` bytes. At most size - 1 are copied over the zeros, so the result
// ends in a NUL even when `from` is longer; a null `from` gives an empty name.
void copy_name(char* to, const char* from, size_t size)
{
    std::memset(to, 0, size);
    if (from) std::strncpy(to, from, size - 1);
}

// ---- Text form reading --------------------------------------------------------------------

struct TextReader {
    FILE* f;
    // Once false, the number readers return 0 and leave the file where it is, so a caller can read
    // a whole record and test the flag at the end.
    bool ok = true;

    // The pattern carries the separator before the number, as in ",%hd": a missing comma makes
    // fscanf match nothing and clears `ok`.
    short hd(const char* pattern)
    {
        short v = 0;
        if (ok && std::fscanf(f, pattern, &v) != 1) ok = false;
        return v;
    }
    int32_t ld(const char* pattern)
    {
        int v = 0;
        if (ok && std::fscanf(f, pattern, &v) != 1) ok = false;
        return v;
    }
    // The literal text (a "\r" in it skips white space), matched whole.
    void expect(const char* literal)
    {
        for (const char* c = literal; ok && *c; c++) {
            if (*c == '\r') {
                // The result is ignored on purpose of the match: white space may be absent, a
                // carriage return, a line feed or both, and the last record may end at the end of
                // the file.
                std::fscanf(f, " ");
                continue;
            }
            if (std::fgetc(f) != static_cast<unsigned char>(*c)) ok = false;
        }
    }
    // Characters up to `end` (consumed), keeping the first `keep`; false at the end of the file
    // or (with `stop_at_nul`) a NUL.
    bool until(char end, char* out, size_t keep, bool stop_at_nul)
    {
        // `out` needs keep + 1 bytes, the last for the NUL. Characters past `keep` are still
        // consumed, so the file position ends up after `end` whatever the length. On failure `out`
        // gets no NUL and must not be used as a string.
        size_t n = 0;
        for (;;) {
            int c = std::fgetc(f);
            if (c == EOF || (stop_at_nul && c == 0)) return ok = false;
            if (c == end) break;
            if (n < keep) out[n++] = static_cast<char>(c);
        }
        out[n] = 0;
        return true;
    }
    // A colour: a colour number in the older form.
    int32_t colour(const char* pattern)
    {
        int32_t v = ld(pattern);
        return maj_version_vecteur ? translate_color(static_cast<short>(v)) : v;
    }
    short width(const char* pattern)
    {
        // The product is computed as an int before clamping: 3 pixels give 21 / 2 = 10 units, and
        // 10000 pixels give 35000, held at 32767.
        short w = hd(pattern);
        // Older drawings give widths in pixels, 3.5 units each; a width past what a short
        // holds in units stays at the largest one.
        return maj_version_vecteur ? static_cast<short>(std::clamp(w * 7 / 2, -32768, 32767)) : w;
    }
};

// Reads the keyword up to its parenthesis, then the fields that keyword calls for. Returns a
// record the caller owns, or null. An unknown keyword gives null with r.ok still true, so the
// caller has to test the pointer and not the flag.
void* read_element(TextReader& r)
{
    char keyword[16];
    std::fscanf(r.f, " ");
    // The longest keyword, "rectangle", has 9 letters. A longer word is cut to 15 characters by
    // until() and still fails the length test.
    if (!r.until('(', keyword, sizeof keyword - 1, false) || !keyword[0] || std::strlen(keyword) > 9) return nullptr;
    std::string k = keyword;
    if (k == "rectangle" || k == "ellipse") {
        // Rectangles and ellipses have the same fields in the same order, so one local box serves
        // both. No record is allocated until the fields have been read, which leaves nothing to
        // free on failure.
        Vect_rectangle box{};
        box.x1 = r.hd("%hd");
        box.y1 = r.hd(",%hd");
        box.x2 = r.hd(",%hd");
        box.y2 = r.hd(",%hd");
        box.w = r.width(",%hd");
        box.col = r.colour(",%d");
        box.col_fill = r.colour(",%d");
        r.expect(")\r");
        if (!r.ok) return nullptr;
        void* e = k == "rectangle" ? static_cast<void*>(create_vect_rectangle()) : create_vect_ellipse();
        // Skips the first two bytes, the `id` that the create function has already set; copying
        // them would replace the kind with the box's 0.
        if (e) std::memcpy(static_cast<char*>(e) + 2, reinterpret_cast<char*>(&box) + 2, sizeof box - 2);
        return e;
    }
    if (k == "ligne") {
        Vect_ligne* l = create_vect_ligne();
        if (!l) return nullptr;
        l->x1 = r.hd("%hd");
        l->y1 = r.hd(",%hd");
        l->x2 = r.hd(",%hd");
        l->y2 = r.hd(",%hd");
        l->w = r.width(",%hd");
        l->col = r.colour(",%d");
        r.expect(")\r");
        if (r.ok) return l;
        delete_vect_element(l);
        return nullptr;
    }
    if (k == "texte") {
        short n = r.hd("%hd");
        r.expect(",");
        if (!r.ok || n < 0) return r.ok = false, nullptr;
        Vect_texte* t = create_vect_texte(n);
        if (!t) return r.ok = false, nullptr;
        // The text is taken by its byte count, not up to a delimiter, so it may contain commas,
        // parentheses and line ends. Its closing NUL is already there from the zeroed allocation.
        if (std::fread(t->s, 1, static_cast<size_t>(n), r.f) != static_cast<size_t>(n)) r.ok = false;
        t->x = r.hd(",%hd");
        t->y = r.hd(",%hd");
        t->justi = r.hd(",%hd");
        t->taille = r.hd(",%hd");
        t->style = r.hd(",%hd");
        r.expect(",");
        // until() does not look at `ok` before reading, hence the test here. It also consumes the
        // comma after the font name, which is why the colour pattern below has none.
        if (r.ok) r.until(',', t->police, VECT_FONT_SIZE - 1, false);
        // In the older form the font field is a number written as text; one that does not read, or
        // lies outside 1 to 3, becomes Arial.
        if (r.ok && maj_version_vecteur) {
            short number = 0;
            if (std::sscanf(t->police, "%hd", &number) != 1) number = 0;
            copy_name(t->police, number >= 1 && number <= 3 ? translate_font(number) : "Arial", VECT_FONT_SIZE);
        }
        t->col = r.colour("%d");
        r.expect(")\r");
        if (r.ok) return t;
        delete_vect_element(t);
        return nullptr;
    }
    if (k == "polygone") {
        short n = r.hd("%hd");
        // The count is checked before allocating, since create_vect_polygone would also return
        // null for it, and the point loop needs a short counter that can pass n.
        if (!r.ok || !vect_count_fits(n)) return r.ok = false, nullptr;
        Vect_polygone* p = create_vect_polygone(n);
        if (!p) return r.ok = false, nullptr;
        for (short i = 1; i <= n && r.ok; i++) {
            p->p[i].x = r.hd(",%hd");
            p->p[i].y = r.hd(",%hd");
        }
        p->w = r.width(",%hd");
        p->col = r.colour(",%d");
        p->col_fill = r.colour(",%d");
        r.expect(")\r");
        if (r.ok) return p;
        delete_vect_element(p);
        return nullptr;
    }
    return nullptr;
}

// ---- Flat form reading --------------------------------------------------------------------

struct FlatReader {
    const unsigned char* p;
    int32_t available;  // bytes; negative: not known
    // Offset of the next byte to read; it moves only when a read succeeds, apart from the padding
    // skipped after a text.
    int32_t at = 0;
    bool ok = true;

    bool has(int32_t bytes)
    {
        if (available >= 0 && at + bytes > available) ok = false;
        return ok;
    }
    // Puts the word together from single bytes, low byte first, so neither the alignment of `p`
    // nor the machine's byte order matters: 34 12 in hexadecimal reads as 0x1234. Returns 0 when
    // the data has run out.
    short word()
    {
        if (!has(2)) return 0;
        short v = static_cast<short>(p[at] | (p[at + 1] << 8));
        at += 2;
        return v;
    }
    // Leaves `out` untouched when fewer than n bytes remain, so callers pass buffers that are
    // already zeroed.
    void bytes(char* out, int32_t n)
    {
        if (!has(n)) return;
        std::memcpy(out, p + at, static_cast<size_t>(n));
        at += n;
    }
    int32_t colour(bool legacy)
    {
        if (legacy) return translate_color(word());
        int32_t low = word();
        int32_t high = word();
        return static_cast<int32_t>(static_cast<uint32_t>(low) + static_cast<uint32_t>(high) * 65536u);
    }
};

// Reads the fields that follow the kind word, which the caller has already taken. When the data
// ends partway a record may still be returned with r.ok false; the caller stores it in its slot,
// so freeing the drawing frees it too.
void* unflat_element(FlatReader& r, short kind, bool legacy)
{
    switch (kind) {
    case VECT_RECTANGLE:
    case VECT_ELLIPSE: {
        Vect_rectangle* b =
            kind == VECT_RECTANGLE ? create_vect_rectangle() : reinterpret_cast<Vect_rectangle*>(create_vect_ellipse());
        if (!b) return nullptr;
        // The comma operator works from left to right, so the words are taken in the order
        // written. Passing the same calls as function arguments would lose that order.
        b->x1 = r.word(), b->y1 = r.word(), b->x2 = r.word(), b->y2 = r.word(), b->w = r.word();
        b->col = r.colour(legacy);
        b->col_fill = r.colour(legacy);
        return b;
    }
    case VECT_LIGNE: {
        Vect_ligne* l = create_vect_ligne();
        if (!l) return nullptr;
        l->x1 = r.word(), l->y1 = r.word(), l->x2 = r.word(), l->y2 = r.word(), l->w = r.word();
        l->col = r.colour(legacy);
        return l;
    }
    case VECT_TEXTE: {
        short n = r.word();
        // Texts are padded to a whole number of words: 5 bytes of text occupy 6. The room is
        // checked before a record of that size is allocated.
        if (n < 0 || !r.has(n + (n & 1))) return r.ok = false, nullptr;
        Vect_texte* t = create_vect_texte(n);
        if (!t) return r.ok = false, nullptr;
        r.bytes(t->s, n);
        r.at += n & 1;
        t->x = r.word(), t->y = r.word(), t->justi = r.word(), t->taille = r.word(), t->style = r.word();
        if (legacy) {
            short number = r.word();
            // A font number outside 1 to 3 is read as font 3 here, while the text reader falls
            // back to Arial.
            copy_name(t->police, translate_font(number >= 1 && number <= 3 ? number : 3), VECT_FONT_SIZE);
        } else {
            r.bytes(t->police, VECT_FONT_SIZE);
            // The field may fill its 50 bytes without a NUL, so the last byte is forced to be one.
            t->police[VECT_FONT_SIZE - 1] = 0;
        }
        t->col = r.colour(legacy);
        return t;
    }
    case VECT_POLYGONE: {
        short n = r.word();
        // Each point is two words, 4 bytes, so 3 points need 12 bytes to be present before
        // anything is allocated.
        if (!vect_count_fits(n) || !r.has(4 * n)) return r.ok = false, nullptr;
        Vect_polygone* p = create_vect_polygone(n);
        if (!p) return r.ok = false, nullptr;
        for (short i = 1; i <= n; i++) p->p[i].x = r.word(), p->p[i].y = r.word();
        p->w = r.word();
        p->col = r.colour(legacy);
        p->col_fill = r.colour(legacy);
        return p;
    }
    // An unknown kind leaves r.ok alone: its slot stays empty and reading goes on with the next
    // word.
    default: return nullptr;
    }
}

}  // namespace

Vect_rectangle* create_vect_rectangle()
{
    return static_cast<Vect_rectangle*>(zeroed(sizeof(Vect_rectangle), VECT_RECTANGLE));
}

Vect_ellipse* create_vect_ellipse()
{
    return static_cast<Vect_ellipse*>(zeroed(sizeof(Vect_ellipse), VECT_ELLIPSE));
}

Vect_ligne* create_vect_ligne()
{
    return static_cast<Vect_ligne*>(zeroed(sizeof(Vect_ligne), VECT_LIGNE));
}

Vect_texte* create_vect_texte(short n)
{
    if (n < 0) return nullptr;
    Vect_texte* t = static_cast<Vect_texte*>(zeroed(texte_size(n), VECT_TEXTE));
    if (t) t->n = n;
    return t;
}

// `text` must not be null; `model` may be. The text is copied by length, and the NUL after it
// comes from the zeroed record.
Vect_texte* create_vect_texte(const char* text, const Vect_texte* model)
{
    size_t length = std::strlen(text);
    short n = static_cast<short>(length > 32767 ? 32767 : length);
    Vect_texte* t = create_vect_texte(n);
    if (!t) return nullptr;
    // Copies every field that precedes the text, including the model's own `n`, so `n` has to be
    // set again afterwards: a 10-byte model and the text "abc" must end with n = 3.
    if (model) std::memcpy(t, model, offsetof(Vect_texte, s));
    t->n = n;
    std::memcpy(t->s, text, static_cast<size_t>(n));
    return t;
}

Vect_polygone* create_vect_polygone(short n)
{
    if (!vect_count_fits(n)) return nullptr;
    Vect_polygone* p = static_cast<Vect_polygone*>(zeroed(polygone_size(n), VECT_POLYGONE));
    if (p) p->n = n;
    return p;
}

// Computed from the kind and, for texts and polygons, from `n`. Changing `n` in a record without
// allocating it again would make a later duplicate copy the wrong number of bytes.
size_t vect_element_size(const void* e)
{
    switch (vect_kind(e)) {
    case VECT_RECTANGLE: return sizeof(Vect_rectangle);
    case VECT_ELLIPSE: return sizeof(Vect_ellipse);
    case VECT_LIGNE: return sizeof(Vect_ligne);
    case VECT_TEXTE: return texte_size(static_cast<const Vect_texte*>(e)->n);
    case VECT_POLYGONE: return polygone_size(static_cast<const Vect_polygone*>(e)->n);
    default: return sizeof(short);
    }
}

// Records hold no pointers, so a copy of the bytes is a complete, independent element. A null
// element gives null, which lets empty slots be duplicated as they are.
void* dupliquer_vect_element(const void* e)
{
    if (!e) return nullptr;
    size_t size = vect_element_size(e);
    void* copy = std::malloc(size);
    if (copy) std::memcpy(copy, e, size);
    return copy;
}

void delete_vect_element(void* e)
{
    std::free(e);
}

// Header and slot table share one block, so a single free releases both, but not the elements. The
// table has tot + 1 entries because slot 0 is unused: 3 elements take 4 pointers.
Vect_dessin* create_vect_dessin(short tot, const char* name, short x1, short y1, short x2, short y2, short ox, short oy)
{
    if (tot < 0) tot = 0;
    if (tot > VECT_MAX_COUNT) return nullptr;
    const size_t slots = static_cast<size_t>(tot) + 1;
    char* block = static_cast<char*>(std::calloc(1, sizeof(Vect_dessin) + slots * sizeof(void*)));
    if (!block) return nullptr;
    Vect_dessin* d = reinterpret_cast<Vect_dessin*>(block);
    d->v = reinterpret_cast<void**>(block + sizeof(Vect_dessin));
    copy_name(d->nom, name, VECT_NAME_SIZE);
    d->tot = tot;
    d->x1 = x1, d->y1 = y1, d->x2 = x2, d->y2 = y2, d->ox = ox, d->oy = oy;
    return d;
}

// Goes through create_vect_dessin because `v` must point into the copy's own block; copying the
// header's bytes would leave it pointing at the table of the original.
Vect_dessin* dupliquer_vect_dessin(Vect_dessin* d)
{
    if (!d) return nullptr;
    Vect_dessin* copy = create_vect_dessin(d->tot, d->nom, d->x1, d->y1, d->x2, d->y2, d->ox, d->oy);
    if (!copy) return nullptr;
    copy->id = d->id;
    for (short i = 1; i <= d->tot; i++) copy->v[i] = dupliquer_vect_element(d->v[i]);
    return copy;
}

void delete_vect_dessin(Vect_dessin* d)
{
    if (!d) return;
    // Goes through all the slots without stopping at an empty one, since filled slots may follow
    // it; free accepts null.
    for (short i = 1; i <= d->tot; i++) delete_vect_element(d->v[i]);
    std::free(d);
}

// The caller must go on with the returned pointer, because `d` is freed when the drawing grows.
// With 3 full slots the result has 4, the new element in the last.
Vect_dessin* add_vecteur_dessin(void* element, Vect_dessin* d)
{
    for (short i = 1; i <= d->tot; i++)
        if (!d->v[i]) {
            d->v[i] = element;
            return d;
        }
    if (d->tot >= VECT_MAX_COUNT) {
        delete_vect_element(element);
        return d;
    }
    Vect_dessin* grown =
        create_vect_dessin(static_cast<short>(d->tot + 1), d->nom, d->x1, d->y1, d->x2, d->y2, d->ox, d->oy);
    if (!grown) return d;
    grown->id = d->id;
    for (short i = 1; i <= d->tot; i++) grown->v[i] = d->v[i];
    grown->v[grown->tot] = element;
    // Frees only the old block. delete_vect_dessin would also free the elements, which the new
    // drawing now holds.
    std::free(d);
    return grown;
}

void offset_dessin(Vect_dessin* d, short dx, short dy)
{
    // The test of the slot also keeps a null pointer from reaching for_each_vect_point, which
    // reads the kind straight away.
    for (short i = 1; i <= d->tot && d->v[i]; i++)
        for_each_vect_point(d->v[i], [dx, dy](short* x, short* y) {
            *x = static_cast<short>(*x + dx);
            *y = static_cast<short>(*y + dy);
        });
}

namespace {

// A name field of the text form: at most `keep` bytes, its delimiters turned into spaces.
std::string text_field(const char* name, size_t keep)
{
    // Stops at the first NUL or after `keep` bytes, so no character tested below is 0, a value
    // strchr would find at the end of the delimiters.
    std::string out(name, strnlen(name, keep));
    for (char& c : out)
        if (std::strchr(VECT_NAME_DELIMITERS, c)) c = ' ';
    return out;
}

}  // namespace

std::string vect_name_for_text(const char* name)
{
    return text_field(name, VECT_NAME_SIZE - 1);
}

// Colours and widths are written as they are, without regard to maj_version_vecteur, so the result
// reads back unchanged only while that is zero.
short write_texte_vect_dessin(FILE* f, Vect_dessin* d)
{
    // The count comes before the elements in the file, so filled slots are counted first. Empty
    // ones are not recorded: slots 1 and 3 filled give a count of 2 and come back as slots 1 and
    // 2.
    short count = 0;
    for (short i = 1; i <= d->tot; i++)
        if (d->v[i]) count++;
    std::fprintf(f, "dessin(%s,%hd,%hd,%hd,%hd,%hd,%hd,%hd)\r", vect_name_for_text(d->nom).c_str(), count, d->x1, d->y1,
                 d->x2, d->y2, d->ox, d->oy);
    for (short i = 1; i <= d->tot; i++) {
        const void* e = d->v[i];
        if (!e) continue;
        switch (vect_kind(e)) {
        case VECT_RECTANGLE:
        case VECT_ELLIPSE: {
            const Vect_rectangle* b = static_cast<const Vect_rectangle*>(e);
            std::fprintf(f, "%s(%hd,%hd,%hd,%hd,%hd,%d,%d)\r", vect_kind(e) == VECT_RECTANGLE ? "rectangle" : "ellipse",
                         b->x1, b->y1, b->x2, b->y2, b->w, b->col, b->col_fill);
            break;
        }
        case VECT_LIGNE: {
            const Vect_ligne* l = static_cast<const Vect_ligne*>(e);
            std::fprintf(f, "ligne(%hd,%hd,%hd,%hd,%hd,%d)\r", l->x1, l->y1, l->x2, l->y2, l->w, l->col);
            break;
        }
        case VECT_TEXTE: {
            const Vect_texte* t = static_cast<const Vect_texte*>(e);
            std::fprintf(f, "texte(%hd,", t->n);
            // Written by length, as the reader takes it, so a NUL or a delimiter inside the text
            // survives.
            std::fwrite(t->s, 1, static_cast<size_t>(t->n), f);
            // A font name with a comma in it (from a damaged flat drawing) would end its field early.
            std::fprintf(f, ",%hd,%hd,%hd,%hd,%hd,%s,%d)\r", t->x, t->y, t->justi, t->taille, t->style,
                         text_field(t->police, VECT_FONT_SIZE - 1).c_str(), t->col);
            break;
        }
        case VECT_POLYGONE: {
            const Vect_polygone* p = static_cast<const Vect_polygone*>(e);
            std::fprintf(f, "polygone(%hd", p->n);
            for (short k = 1; k <= p->n; k++) std::fprintf(f, ",%hd,%hd", p->p[k].x, p->p[k].y);
            std::fprintf(f, ",%hd,%d,%d)\r", p->w, p->col, p->col_fill);
            break;
        }
        }
    }
    return 0;
}

Vect_dessin* read_texte_vect_dessin(FILE* f)
{
    TextReader r{f};
    // No white space is skipped before this word, so the file must stand exactly on it; the end of
    // a preceding record has already skipped its line end.
    r.expect("dessin(");
    char name[VECT_NAME_SIZE];
    if (!r.ok || !r.until(',', name, VECT_NAME_SIZE - 1, true)) return nullptr;
    short tot = r.hd("%hd");
    short x1 = r.hd(",%hd"), y1 = r.hd(",%hd"), x2 = r.hd(",%hd"), y2 = r.hd(",%hd");
    short ox = r.hd(",%hd"), oy = r.hd(",%hd");
    r.expect(")\r");
    if (!r.ok || !vect_count_fits(tot)) return nullptr;
    Vect_dessin* d = create_vect_dessin(tot, name, x1, y1, x2, y2, ox, oy);
    if (!d) return nullptr;
    for (short i = 1; i <= tot; i++) {
        d->v[i] = read_element(r);
        if (!d->v[i]) {
            // Slots not yet read are still null, so a partly filled drawing can be freed in the
            // ordinary way.
            delete_vect_dessin(d);
            return nullptr;
        }
    }
    return d;
}

Vect_dessin* unflat_ptr_to_vect_dessin(const void* p, short* size)
{
    FlatReader r{static_cast<const unsigned char*>(p), size && *size > 0 ? *size : -1};
    short tot = r.word();
    // One byte longer than the field and zeroed, so a name that fills its 16 bytes still ends in a
    // NUL; the drawing then keeps the first 15.
    char name[VECT_NAME_SIZE + 1] = {};
    r.bytes(name, VECT_NAME_SIZE);
    short x1 = r.word(), y1 = r.word(), x2 = r.word(), y2 = r.word(), ox = r.word(), oy = r.word();
    if (!r.ok || !vect_count_fits(tot)) return nullptr;
    const bool legacy = name[0] == 0;
    Vect_dessin* d = create_vect_dessin(tot, name, x1, y1, x2, y2, ox, oy);
    if (!d) return nullptr;
    // A slot may stay null here without the drawing being refused; what decides is r.ok, tested
    // after the loop.
    for (short i = 1; i <= tot && r.ok; i++) d->v[i] = unflat_element(r, r.word(), legacy);
    if (!r.ok) {
        delete_vect_dessin(d);
        return nullptr;
    }
    if (size) *size = static_cast<short>(r.at);
    return d;
}
