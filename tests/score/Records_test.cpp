/*
 * Checks the text records of score objects, of the form tag(...), in both directions. Objects are
 * built in memory, written to a temporary file and compared as exact text; that text, or a record
 * typed by hand, then goes to the reader and the fields of the new object are compared. The
 * helpers written() and read_back() carry most of this, one for each direction. The reader hands
 * over an object that the caller must delete, and gives null for a record it refuses. The last
 * test goes one level lower, to the number functions in rec.
 */
#include "score/Records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "score/CLibrary.h"
#include "score/CMeasure.h"
#include "score/DocumentServices.h"

namespace {

// A file in memory: written text is read back from its start.
class MemoryFile {
public:
    MemoryFile() : f(std::tmpfile()) {}
    explicit MemoryFile(const std::string& text) : f(std::tmpfile())
    {
        std::fwrite(text.data(), 1, text.size(), f);
        // Without the rewind the first read would start behind the text and find the end of the
        // file.
        std::rewind(f);
    }
    ~MemoryFile() { std::fclose(f); }
    std::string text()
    {
        std::fflush(f);
        // The write position serves as the length, so this must be called straight after writing:
        // once rewound, a second call would give an empty string.
        long end = std::ftell(f);
        std::string s((size_t)end, 0);
        std::rewind(f);
        // A short read yields an empty string, so that a comparison fails instead of passing on
        // half a text.
        if (std::fread(&s[0], 1, s.size(), f) != s.size()) s.clear();
        std::rewind(f);
        return s;
    }
    FILE* f;
};

std::string written(CDataObject* o)
{
    MemoryFile file;
    o->write(file.f);
    return file.text();
}

// Reads one record from the text; null when it is refused.
template <class T> std::unique_ptr<T> read_back(const std::string& text)
{
    MemoryFile file(text);
    CObject* o = read_text_object(file.f);
    // The kind is compared before the cast, because static_cast checks nothing; an object of
    // another kind is deleted here and counts as refused. A null from the reader passes through
    // the cast as null.
    if (o && o->uid != T::KIND) {
        delete o;
        return nullptr;
    }
    return std::unique_ptr<T>(static_cast<T*>(o));
}

TEST(Records, DefaultObjectsAreWrittenWithoutPairs)
{
    std::unique_ptr<CDataObject> objects[] = {std::make_unique<CNote>(),     std::make_unique<CRest>(),
                                              std::make_unique<CClef>(),     std::make_unique<CNolet>(),
                                              std::make_unique<CChordUse>(), std::make_unique<CTimeSig>()};
    // The tags stand in the order of the objects above; the loop pairs them by index, so both
    // lists and the count of 6 change together.
    const char* tags[] = {"n", "s", "c", "no", "cu", "t"};
    for (size_t k = 0; k < 6; k++) {
        std::string text = written(objects[k].get());
        EXPECT_EQ(text, std::string(tags[k]) + "()\n");
        MemoryFile file(text);
        CObject* o = read_text_object(file.f);
        ASSERT_NE(o, nullptr) << tags[k];
        EXPECT_EQ(o->uid, objects[k]->uid);
        // Writing the object that was read must give the same text again, which shows that reading
        // an empty record leaves the defaults in place.
        EXPECT_EQ(written(static_cast<CDataObject*>(o)), text);
        delete o;
    }
}

TEST(Records, EmptyListsWriteNothing)
{
    CRepeat repeat;
    CLyrics lyrics;
    CLibUse use;
    for (CDataObject* o : std::initializer_list<CDataObject*>{&repeat, &lyrics, &use}) EXPECT_EQ(written(o), "");
    // A beam group without segments is kept: a file read and saved again holds the same items.
    CBeams beams;
    beams.gid = 4;
    // The t and m values are written even when they are 0, unlike the defaults that other records
    // leave out.
    EXPECT_EQ(written(&beams), "g(t=0,m=0,g=4)\n");
    auto back = read_back<CBeams>(written(&beams));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->gid, 4);
    EXPECT_EQ(back->x1.total(), 0);
}

TEST(Records, MeasureAlwaysCarriesItsNumberAndNoise)
{
    CMeasure m;
    m.pw = 0;
    std::string text = written(&m);
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // prefix.
    EXPECT_EQ(text.rfind("m(xx=", 0), 0u);
    EXPECT_NE(text.find(",lp=0,nu=1)"), std::string::npos);
    auto back = read_back<CMeasure>(text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pw, 0);  // a width of 0 is written, so it comes back
    // The length keeps the full 70000, while the width is a short and keeps the low 16 bits: 70000
    // - 65536 = 4464.
    back = read_back<CMeasure>("m(i=4,t=5,xx=99,d=70000,l=70000)\n");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->length, 70000);
    EXPECT_EQ(back->width, (short)70000);
}

TEST(Records, NoteHeightAndFlags)
{
    CNote n;
    // A height of 21 is the default and is left out of the record; one less is enough to have it
    // written.
    n.height = 20;
    EXPECT_EQ(written(&n), "n(h=20)\n");
    n.height = 21;
    EXPECT_EQ(written(&n), "n()\n");
    // 259 is 0x103, so clearing 0x100 leaves 3.
    auto back = read_back<CNote>("n(di=259,h=20)\n");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->flags, 3);  // bit 0x100 is cleared on reading
    EXPECT_EQ(back->height, 20);
}

TEST(Records, TimeSignatureEntries)
{
    CTimeSig t;
    // Only the entry that differs from its default is written, with its index in the key.
    t.lower[3] = 8;
    EXPECT_EQ(written(&t), "t(i3=8)\n");
}

TEST(Records, KeySignatureEntries)
{
    // The count of 20 is held at 15. Each x opens a new entry, so x=4 is the second one, and since
    // no y follows it, its y reads 0.
    auto k = read_back<CKeySig>("a(t=20,x=1,y=2,a=3,x=4)\n");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->total(), 15);
    EXPECT_EQ(k->x.get(2), 4);
    EXPECT_EQ(k->y.get(2), 0);
    k = read_back<CKeySig>("a(m=2,zz=5)\n");  // an unknown key is skipped with its value
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->total(), 0);
    EXPECT_EQ(k->clef, 1);
    EXPECT_EQ(k->mode, 2);
}

TEST(Records, SymbolPositions)
{
    CSymbol s;
    // A parameter number of 0 marks an unused slot: the second pair is skipped in the text and the
    // later ones move up, so 7 comes back in place 2.
    for (short p : {5, 0, 7, 9}) {
        s.param.add(p);
        s.value.add((short)(p * 10));
    }
    EXPECT_EQ(written(&s), "sy(p=5,v=50,p=7,v=70,p=9,v=90)\n");
    auto back = read_back<CSymbol>(written(&s));
    ASSERT_NE(back, nullptr);
    // Three pairs were written but the list read back has four entries, the last one with
    // parameter 0.
    ASSERT_EQ(back->param.total(), 4);
    EXPECT_EQ(back->param.get(2), 7);
    EXPECT_EQ(back->value.get(3), 90);
    EXPECT_EQ(back->param.get(4), 0);
}

TEST(Records, TextBlockTextIsCounted)
{
    CTextBloc t;
    t.text.set("a,b)c\r\nd(e");
    // A font name has no count in front of it, so the comma and the closing bracket, which would
    // end the value, are written as dots. The text after tot=10 is taken by length and keeps both,
    // line break included.
    t.font.set_name("Face, (x)");
    std::string text = written(&t);
    EXPECT_EQ(text, "tx(f=Face. (x.,tot=10,tx=a,b)c\r\nd(e)\n");
    auto back = read_back<CTextBloc>(text);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->text.get(), "a,b)c\r\nd(e");
    EXPECT_STREQ(back->font.get_name(), "Face. (x.");
}

// A zero byte inside a counted text (one damaged byte) no longer ends the text there: it reads as
// a space and what follows it, the next lines included, is kept.
TEST(Records, AZeroByteInACountedTextKeepsTheRestOfTheText)
{
    // The 14 counted bytes are 4 letters, the zero, 3 letters, the line end of 2 and 4 letters.
    // The string is built with an explicit length because the zero would otherwise cut it short.
    const char record[] = "tx(tot=14,tx=Vari\0t\xE9s\r\nPont)\n";
    auto back = read_back<CTextBloc>(std::string(record, sizeof record - 1));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->text.get(), "Vari t\xE9s\r\nPont");
}

TEST(Records, LyricsVerses)
{
    CLyrics l;
    // A verse is cut to 29 characters on writing, and the longer verse in the record below is cut
    // to the same length on reading. A bar follows each of the eight verses, so empty ones keep
    // their place; d[0] is written as d1.
    l.text[1].set("0123456789012345678901234567890123456789");
    l.d[0] = 4;
    std::string text = written(&l);
    EXPECT_EQ(text, "pa(|01234567890123456789012345678|||||||,d1=4)\n");
    auto back = read_back<CLyrics>("pa(|0123456789012345678901234567890123456789|||||||)\n");
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->text[1].get(), "01234567890123456789012345678");
}

TEST(Records, TagsAndLineEnds)
{
    // Line ends before a tag are skipped in any mix, here a pair, then a pair and a lone carriage
    // return.
    MemoryFile crlf("\r\nc(i=2)\r\n\rs()\n");
    CObject* a = read_text_object(crlf.f);
    CObject* b = read_text_object(crlf.f);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->uid, KIND_CLEF);
    EXPECT_EQ(b->uid, KIND_REST);
    delete a;
    delete b;
    MemoryFile setting("divers_1(1,2,3)\n");
    CObject* s = read_text_object(setting.f);
    ASSERT_NE(s, nullptr);
    // A setting carries its identifier negated in uid, which keeps it apart from the kinds of
    // score objects.
    EXPECT_EQ(s->uid, -SET_DIVERS_1);
    delete s;
    // Refused are tags without an object, a wrong separator, an empty value, a missing closing
    // bracket, a tag made of a digit, and a key that a clef does not know. A key signature, by
    // contrast, skips unknown keys.
    const char* refused[] = {"origine()\n", "zz()\n", "n(x=1;y=2)\n", "n(x=)\n", "n(x=1", "1()\n", "c(q=1)\n"};
    for (const char* text : refused) {
        MemoryFile file(text);
        EXPECT_EQ(read_text_object(file.f), nullptr) << text;
    }
    MemoryFile long_tag(std::string(120, 'a') + "()\n");
    // This global outlives the test, so its value is put back at the end; the checks between are
    // EXPECTs, which let the restoring line run even when they fail.
    short sup_before = last_call_sup;
    last_call_sup = 0;
    EXPECT_EQ(read_text_object(long_tag.f), nullptr);
    EXPECT_EQ(last_call_sup, 66);
    last_call_sup = sup_before;
}

TEST(Records, PairLimit)
{
    std::string many = "n(";
    // Builds 51 pairs, x=0 to x=50, which a note refuses. The second check swaps the two
    // characters of the note's opening for "no(" and the same pairs are accepted.
    for (int k = 0; k < 51; k++) many += (k ? ",x=" : "x=") + std::to_string(k);
    EXPECT_EQ(read_back<CNote>(many + ")\n"), nullptr);
    EXPECT_NE(read_back<CNolet>("no(" + many.substr(2) + ")\n"), nullptr);  // no limit
}

TEST(Records, LibraryRecords)
{
    CLibTheme theme;
    // tot counts entries, not numbers: at the default type each entry takes three numbers, so 2
    // gives six, while type 2 takes two each and writes only four of the six held. A rhythm takes
    // one number per entry.
    theme.tot_par = 2;
    for (short v : {1, 2, 3, 4, 5, 6}) theme.par.add(v);
    theme.name.set("a,b");
    EXPECT_EQ(written(&theme), "the(a.b,tot=2,1,2,3,4,5,6)\n");
    theme.type = 2;
    EXPECT_EQ(written(&theme), "the(a.b,t=2,tot=2,1,2,3,4)\n");
    CLibRythm rythm;
    rythm.tot_par = 4;
    for (short v : {1, 2, 3, 4}) rythm.par.add(v);
    rythm.name.set("r");
    EXPECT_EQ(written(&rythm), "ryt(r,tot=4,1,2,3,4)\n");
    auto melody = read_back<CLibMelody>("mel(m,tot=2,60,1,0x4100,2)\n");
    EXPECT_EQ(melody, nullptr);  // not a number
    melody = read_back<CLibMelody>("mel(m,tot=2,60,1,16640,2)\n");
    ASSERT_NE(melody, nullptr);
    // The first number of a pair comes back with 16384 (0x4000) set: 60 becomes 16444, while 16640
    // already contains it and stays as it is.
    EXPECT_EQ(melody->par.get(1), 60 + 16384);
    EXPECT_EQ(melody->par.get(3), 16640);
    EXPECT_EQ(read_back<CLibChord>("acc(c,tot=2,1,2)\n"), nullptr);  // the list ends early
    EXPECT_EQ(read_back<CLibChord>("acc(c,q=2,tot=0)\n"), nullptr);
    // Each group is a count, an identifier and four numbers, one for each tres list; the 4 that
    // ends the first group lands in tres[3].
    auto use = read_back<CLibUse>("lib(tot=1,3,1,2,3,4,tot=1,5,0,0,0,0)\n");
    ASSERT_NE(use, nullptr);
    EXPECT_EQ(use->libid.total(), 2);
    EXPECT_EQ(use->tres[3].get(1), 4);
}

// Decimal values past 32 bits hold at the limit, hexadecimal ones keep their low 32 bits; the
// byte after the number is returned, and a text without a digit is left where it was.
TEST(Records, DecimalAndHexadecimalNumbers)
{
    struct Case {
        const char* text;
        bool hex;
        // An int, so that EOF and no_number fit beside the byte values.
        int result;  // the byte after the number, or no_number
        int32_t value;
    };
    const Case cases[] = {
        {" \t-42,", false, ',', -42},
        {"+7)", false, ')', 7},
        {"99999999999 ", false, ' ', INT32_MAX},
        {"-99999999999", false, EOF, INT32_MIN},
        {"1F,", true, ',', 31},
        {"\nff", true, EOF, 255},
        {"-a)", true, ')', -10},
        {"1FFFFFFFF,", true, ',', -1},
        {"FFFFFFFF", true, EOF, -1},
        {"9g", true, 'g', 9},
        {"-x", false, rec::no_number, 0},
        {"g", true, rec::no_number, 0},
    };
    for (const Case& c : cases) {
        MemoryFile file(c.text);
        // Starting from 0 gives the cases without a digit a known value to compare with.
        int32_t v = 0;
        int got = c.hex ? rec::hex_and_next(file.f, &v) : rec::number_and_next(file.f, &v);
        EXPECT_EQ(got, c.result) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    MemoryFile rest(" 12,x");
    int32_t v = 0;
    ASSERT_TRUE(rec::number(rest.f, &v));
    EXPECT_EQ(v, 12);
    EXPECT_TRUE(rec::expect(rest.f, ','));
    // The refused hexadecimal read must not consume the x, or the next check would find the end of
    // the file.
    EXPECT_FALSE(rec::hex(rest.f, &v));
    EXPECT_TRUE(rec::expect(rest.f, 'x'));
}

}  // namespace
