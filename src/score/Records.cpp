/*
 * Reads and writes the tagged text records of a score document. read_text_object collects a tag
 * and looks it up among the score objects, whose own read takes the values, then among the setting
 * keywords, whose values it leaves in the file for the caller. The functions in rec work byte by
 * byte on the stream and put back at most one byte. They use the unlocked stdio calls, so two
 * threads must not work on one stream at a time. Field tables serve both directions: write_fields
 * goes through them in order, store_field finds a field by its key.
 */
#include "score/Records.h"

#include <cstring>

#include "score/CLibrary.h"
#include "score/CMeasure.h"
#include "score/DocumentServices.h"
#include "framework/UserInput.h"

short maj_4 = 0;

// ---- Tags ---------------------------------------------------------------------------------

namespace {

// One row of the tag table. A null `make` marks a tag that is recognised but builds nothing.
struct ObjectTag {
    const char* tag;
    CDataObject* (*make)();
    short kind;
};

template <class T> CDataObject* make()
{
    return new T;
}

template <class T> constexpr ObjectTag entry(const char* tag)
{
    return {tag, make<T>, T::KIND};
}

// Used both ways, from tag to maker when reading and from kind to tag in object_tag. Tags are
// compared whole, so "n" and "no" may stand in any order.
const ObjectTag object_tags[] = {
    entry<CMeasure>("m"),     entry<CSymbol>("sy"),    entry<CNote>("n"),       {"origine", nullptr, 0},
    entry<CTimeSig>("t"),     entry<CBeams>("g"),      entry<CRest>("s"),       entry<CClef>("c"),
    entry<CKeySig>("a"),      entry<CNolet>("no"),     entry<CRepeat>("r"),     entry<CLyrics>("pa"),
    entry<CTextBloc>("tx"),   entry<CLibUse>("lib"),   entry<CChordUse>("cu"),  entry<CLibRythm>("ryt"),
    entry<CLibMelody>("mel"), entry<CLibChord>("acc"), entry<CLibTheme>("the"),
};

// Setting keywords in the order of their codes, from 1; "dimension_page" shares code 6.
const char* const setting_keywords[] = {
    "piste",
    "i",
    "p",
    "sys",
    "page",
    "partition",
    "statut",
    "justification",
    "quantification",
    "transcription",
    "transposition",
    "espacement",
    "palette",
    "enregistreur",
    "instru",
    "clavier",
    "piano",
    "sequenceur",
    "editeur",
    "structure",
    "librairie",
    "divers_1",
    "dimensions",
    "marges_externes",
    "marges_internes",
    "impression",
    "epaisseurs",
    "rpar",
    "rseq",
    "rins",
    "rpia",
    "olib",
    "oseq",
    "opia",
    "divers_2",
    "divers_3",
    "police",
    "com",
    "cfgi",
    "divers_4",
    "rdef",
    "zoom_score",
    "chprog",
    "analyse",
    "divers_5",
    "divers_6",
    "rmain",
    "divers_7",
    "divers_8",
};

// The longest tag accepted, in bytes; the buffer in read_text_object has room for the final zero
// beyond it.
constexpr size_t tag_limit = 98;

// The next byte, past at most one line feed, one carriage return and one line feed, in that order.
int next_tag_byte(FILE* f)
{
    // Each test is made once, in this order: "\r\n" and "\n\n" are passed over, but a third "\n"
    // in a row is returned, and where a record should begin it reads as the end of the data.
    int c = rec::get(f);
    if (c == '\n') c = rec::get(f);
    if (c == '\r') c = rec::get(f);
    if (c == '\n') c = rec::get(f);
    return c;
}

// The code of a setting keyword, 0 for another tag.
short setting_code(const char* tag)
{
    // The place in the table is the code less one, so the table must keep the order of
    // SettingCode.
    for (short k = 0; k < (short)(sizeof setting_keywords / sizeof *setting_keywords); k++)
        if (std::strcmp(tag, setting_keywords[k]) == 0) return (short)(k + 1);
    // The second name stays out of the table, where it would take a code of its own and shift
    // those after it.
    return std::strcmp(tag, "dimension_page") == 0 ? SET_PARTITION : 0;
}

CObject* refuse_tag()
{
    beep();
    call_sup(66);
    return nullptr;
}

}  // namespace

CObject* read_text_object(FILE* f, RecordRead* read)
{
    RecordRead scratch;
    RecordRead& r = read ? *read : scratch;
    // Cleared first, so that a RecordRead used for an earlier record does not keep its verdict;
    // success leaves `what` at this initial value.
    r = RecordRead();
    int c = next_tag_byte(f);
    // The end of the file fails this test too. Another byte is put back for the caller, but line
    // ends passed on the way to it are gone.
    if (c < 'a' || c > 'z') {
        rec::unget(c, f);
        r.what = RecordRead::end;
        return nullptr;
    }
    char tag[tag_limit + 2];
    size_t n = 0;
    tag[n++] = (char)c;
    for (;;) {
        c = next_tag_byte(f);
        // The byte that ends the tag is consumed, so an object's read starts just after the "(". A
        // tag ended by the end of the file is still looked up.
        if (c == '(' || c == ' ' || c == EOF) break;
        if (n >= tag_limit) {
            r.what = RecordRead::unknown;
            return refuse_tag();
        }
        tag[n++] = (char)c;
    }
    tag[n] = 0;
    // A tag is recognised whole: a zero byte in it would make "rmain" read as "r", a repeat.
    if (std::memchr(tag, 0, n)) {
        r.what = RecordRead::unknown;
        return refuse_tag();
    }
    for (const ObjectTag& o : object_tags) {
        if (o.tag[0] != tag[0] || std::strcmp(tag, o.tag) != 0) continue;
        if (!o.make) {
            r.what = RecordRead::origine;
            return nullptr;
        }
        CDataObject* object = o.make();
        if (object->read(f)) return object;
        r.what = RecordRead::malformed;
        // The kind is copied before the object that holds it is deleted. The file stays where the
        // failed read left it.
        r.kind = object->uid;
        delete object;
        return nullptr;
    }
    short code = setting_code(tag);
    if (!code) {
        r.what = RecordRead::unknown;
        return refuse_tag();
    }
    CObject* setting = new CObject;
    // The sign marks a setting: "p", code 3, gives -3.
    setting->uid = (short)-code;
    return setting;
}

bool is_record_tag(const char* tag)
{
    for (const ObjectTag& o : object_tags)
        if (!std::strcmp(tag, o.tag)) return true;
    return setting_code(tag) != 0;
}

const char* object_tag(short kind)
{
    // Rows without a maker are passed over, or kind 0 would answer "origine".
    for (const ObjectTag& o : object_tags)
        if (o.make && o.kind == kind) return o.tag;
    return "";
}

const char* setting_keyword(short code)
{
    constexpr short count = (short)(sizeof setting_keywords / sizeof *setting_keywords);
    return code >= 1 && code <= count ? setting_keywords[code - 1] : "";
}

void write_text_bloc(CDataObject* object, FILE* f)
{
    if (!object) return;
    object->write(f);
    CMeasure* m = object_as<CMeasure>(object);
    // Items count from 1 and null ones are skipped. Nothing in the file closes the group: the
    // items simply follow their measure.
    for (short i = 1; m && i <= m->total(); i++)
        if (CDataObject* item = m->get_item(i)) item->write(f);
}

// ---- Reading ------------------------------------------------------------------------------

namespace rec {

namespace {

bool is_space(int c)
{
    // The range from tab to carriage return takes in the line feed, so numbers may stand on a
    // later line. EOF is no space, which ends the skipping loops.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int digit_value(int c, int base)
{
    int digit = (c >= '0' && c <= '9') ? c - '0'
        : (c >= 'A' && c <= 'F')       ? c - 'A' + 10
        : (c >= 'a' && c <= 'f')       ? c - 'a' + 10
                                       : -1;
    // The base decides which digits count: "A" is 10 in base 16 but ends a decimal number.
    return digit < base ? digit : -1;
}

// Reads an optionally signed number in `base` (10 or 16) after white space and returns the
// byte after it. Decimal values beyond 32 bits read as the nearest limit; hexadecimal ones keep
// their low 32 bits, being bit patterns.
int signed_and_next(FILE* f, int32_t* v, int base)
{
    int c = get(f);
    while (is_space(c)) c = get(f);
    bool negative = false;
    if (c == '-' || c == '+') {
        negative = c == '-';
        c = get(f);
    }
    int digit = digit_value(c, base);
    if (digit < 0) {
        // Only this byte goes back; white space and a sign already read are lost, and *v is left
        // untouched.
        unget(c, f);
        return no_number;
    }
    uint64_t n = 0;
    for (; digit >= 0; digit = digit_value(c, base)) {
        // Hexadecimal digits push the high bits out. A decimal number stops growing once past
        // INT32_MAX, so it cannot overflow 64 bits, yet its remaining digits are still consumed:
        // 99999999999 grows to 9999999999 and is then limited to 2147483647.
        if (base == 16)
            n = (n * 16 + (uint64_t)digit) & UINT32_MAX;
        else if (n <= INT32_MAX)
            n = n * 10 + (uint64_t)digit;
        c = get(f);
    }
    if (base == 16) {
        *v = (int32_t)(negative ? 0u - (uint32_t)n : (uint32_t)n);
    } else {
        // The sign is applied in 64 bits, so -2147483648 comes out exactly and not as an overflow.
        int64_t s = negative ? -(int64_t)n : (int64_t)n;
        *v = s > INT32_MAX ? INT32_MAX : s < INT32_MIN ? INT32_MIN : (int32_t)s;
    }
    return c;
}

// The reader `and_next` with the byte after the number put back.
bool unget_after(FILE* f, int32_t* v, int (*and_next)(FILE*, int32_t*))
{
    int c = and_next(f, v);
    // no_number differs from EOF, so a number that ends the file still counts as read.
    if (c == no_number) return false;
    unget(c, f);
    return true;
}

}  // namespace

void skip_space(FILE* f)
{
    int c;
    do c = get(f);
    while (is_space(c));
    unget(c, f);
}

void skip_line_ends(FILE* f)
{
    int c;
    do c = get(f);
    while (c == '\r' || c == '\n');
    unget(c, f);
}

bool number(FILE* f, int32_t* v)
{
    return unget_after(f, v, number_and_next);
}

int number_and_next(FILE* f, int32_t* v)
{
    return signed_and_next(f, v, 10);
}

bool number16(FILE* f, short* v)
{
    // The 32-bit limit applies before the cut to 16 bits: 70000 gives 4464, while 9999999999 gives
    // -1, the low half of 2147483647. On failure the field keeps its value.
    int32_t n;
    if (!number(f, &n)) return false;
    *v = (short)n;
    return true;
}

bool hex(FILE* f, int32_t* v)
{
    return unget_after(f, v, hex_and_next);
}

int hex_and_next(FILE* f, int32_t* v)
{
    return signed_and_next(f, v, 16);
}

bool expect(FILE* f, char c)
{
    int got = get(f);
    // get answers 0 to 255 while char may be signed; without the cast a byte above 127 would never
    // match.
    if (got == (unsigned char)c) return true;
    unget(got, f);
    return false;
}

bool values(FILE* f, short* const* fields, short n)
{
    for (short k = 0; k < n; k++) {
        if (!number16(f, fields[k])) return false;
        // A failure here leaves the earlier fields already changed. The line end after the ")" is
        // not consumed.
        if (!expect(f, k + 1 < n ? ',' : ')')) return false;
    }
    return true;
}

int text_until(FILE* f, const char* stops, char* out, size_t size)
{
    size_t n = 0;
    int c;
    // A zero byte is text, not a stop (strchr would find the terminator of `stops`).
    while ((c = get(f)) != EOF && (c == 0 || !std::strchr(stops, c))) {
        // Bytes that do not fit are still consumed, so the place in the file afterwards does not
        // depend on `size`.
        if (n + 1 < size) out[n++] = (char)c;
    }
    if (size) out[n] = 0;
    return c;
}

int key(FILE* f, char* out, size_t size)
{
    size_t n = 0;
    for (;;) {
        int c = get(f);
        if (c == EOF) return -1;
        if (c == '=') break;
        // A ")" right after a comma is accepted as the end, since no key has begun.
        if (c == ')') {
            // ")" ends the record only where a key would begin: after part of a key, the
            // record is damaged (a lost "=" would drop its value without a word).
            if (n) return -1;
            skip_line_ends(f);
            return 0;
        }
        // A key never runs over a line end or into another record.
        if (n + 1 >= size || c == '\r' || c == '\n' || c == '(') return -1;
        out[n++] = (char)c;
    }
    // `out` is terminated only on this path; after 0 or -1 it must not be read as a string.
    out[n] = 0;
    return 1;
}

int after_value(FILE* f)
{
    int c = get(f);
    if (c == ',') return 1;
    if (c != ')') return -1;
    skip_line_ends(f);
    return 0;
}

// ---- Writing ------------------------------------------------------------------------------

void put(FILE* f, const char* s)
{
    fputs_unlocked(s, f);
}

void put_clean(FILE* f, const char* s, const char* bad, size_t max)
{
    for (size_t n = 0; s[n] && n < max; n++) put(f, std::strchr(bad, s[n]) ? '.' : s[n]);
}

void put_int(FILE* f, int32_t v)
{
    char digits[12];
    int n = 0;
    // Negated as unsigned, because -INT32_MIN does not fit in 32 signed bits. The digits come out
    // last first, at most ten of them, and the do loop makes 0 write one digit.
    uint32_t u = v < 0 ? 0u - (uint32_t)v : (uint32_t)v;
    do {
        digits[n++] = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0) put(f, '-');
    while (n) put(f, digits[--n]);
}

void put_hex2(FILE* f, unsigned char b)
{
    static const char digits[] = "0123456789ABCDEF";
    put(f, digits[b >> 4]);
    put(f, digits[b & 15]);
}

}  // namespace rec

RecordOut::RecordOut(FILE* file, const char* tag) : f(file)
{
    // The opening is written at once; nothing writes the closing by itself, so end must be called.
    rec::put(f, tag);
    rec::put(f, '(');
}

void RecordOut::separator()
{
    if (!first) rec::put(f, ',');
    first = false;
}

void RecordOut::pair(const char* key, int32_t v)
{
    separator();
    rec::put(f, key);
    rec::put(f, '=');
    rec::put_int(f, v);
}

void RecordOut::end()
{
    rec::put(f, ')');
    rec::put(f, '\n');
}

void write_fields(RecordOut& out, const FieldRef* fields, size_t n)
{
    for (size_t k = 0; k < n; k++) {
        // One of the two pointers is set. Leaving out a field loses nothing only if the reader
        // starts it from the same omitted value.
        int32_t v = fields[k].s ? *fields[k].s : *fields[k].l;
        if (fields[k].omitted == FieldRef::always || v != fields[k].omitted) out.pair(fields[k].key, v);
    }
}

// Keys are a few bytes long: a plain loop beats the library's comparison.
static bool same_key(const char* a, const char* b)
{
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}

bool store_field(const FieldRef* fields, size_t n, const char* key, int32_t v, size_t& next)
{
    for (size_t step = 0; step < n; step++) {
        // With five fields and next at 3, the order tried is 3, 4, 0, 1, 2. `next` may equal n
        // after the last field, and the remainder brings it back to 0. A repeated key is found
        // again after a full round, and its last value stays.
        size_t k = (next + step) % n;
        if (!same_key(fields[k].key, key)) continue;
        if (fields[k].s)
            *fields[k].s = (short)v;
        else
            *fields[k].l = v;
        next = k + 1;
        return true;
    }
    // `next` is unchanged, so an unknown key does not lose the place in the table.
    return false;
}
