/*
 * Keeps the table of chord types read from a definition file and builds from it the drawing of a
 * chord's symbol. Identifiers, names, interval lists and drawings sit in parallel lists, so one
 * index describes one chord type across them. Loading empties the table, reads the settings and
 * the symbol template, then appends the types. Symbol creation copies that template, fills its
 * text elements from left to right while a running x tracks the width used, and may replace the
 * type's text with the type's own drawing. Without a loaded template no symbol can be made.
 */
#include "score/CChordLibrary.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/CString.h"
#include "framework/CUserPanel.h"
#include "platform/FileSystem.h"
#include "score/CChord.h"
#include "score/MusicGlobals.h"
#include "score/NoteCodes.h"
#include "framework/Arrays.h"
#include "framework/Vector.h"
#include "framework/ProgramPath.h"

ChordServices chord_services;

CChordLibrary::CChordLibrary()
{
    uid = 604;
}

CChordLibrary::~CChordLibrary()
{
    clear();
}

// The interval lists and drawings are owned here but stored as plain integers, so they must be
// deleted before the lists are emptied. Types without a drawing hold null in their slot. Resetting
// the template pointer lets this run repeatedly, as it does when a load is followed by
// destruction.
void CChordLibrary::clear()
{
    for (short i = 1; i <= def.total(); i++) delete (CArrayInt*)def.get(i);
    for (short i = 1; i <= sym.total(); i++) delete_vect_dessin((Vect_dessin*)sym.get(i));
    delete_vect_dessin(sym_def);
    sym_def = nullptr;
    id.clear();
    name.clear();
    def.clear();
    sym.clear();
}

// The first entry with the identifier wins, and null means it is unknown. The list returned still
// belongs to the library and dies at the next clear or load.
CArrayInt* CChordLibrary::get_table_id(short identifier)
{
    for (short i = 1; i <= total(); i++)
        if (id.get(i) == identifier) return (CArrayInt*)def.get(i);
    return nullptr;
}

char* CChordLibrary::get_name_id(short identifier)
{
    for (short i = 1; i <= total(); i++)
        if (id.get(i) == identifier) return name.get(i)->get();
    return nullptr;
}

// The intervals are copied, so the caller keeps its own list, and null gives an empty one. The
// drawing is not copied: the library takes it over and deletes it in clear. All four lists must
// grow together, or the shared index breaks.
void CChordLibrary::add_chord(short identifier, const char* type_name, CArrayInt* intervals, Vect_dessin* drawing)
{
    CArrayInt* copy = new CArrayInt;
    for (short i = 1; intervals && i <= intervals->total(); i++) copy->add(intervals->get(i));
    id.add(identifier);
    name.add();
    name.get(name.total())->set(type_name);
    def.add((intptr_t)copy);
    sym.add((intptr_t)drawing);
}

short CChordLibrary::load()
{
    // Clearing comes before the file is opened, so a missing file leaves an empty table rather
    // than the former one.
    clear();
    CString path;
    program_path(&path, "misc", "CHORDS.DEF");
    FILE* f = platform::open_file(path.get(), "rb");
    if (!f) return 0;
    short ok = load(f);
    std::fclose(f);
    return ok;
}

short CChordLibrary::load(FILE* f)
{
    clear();
    char header[12];
    if (std::fread(header, 1, sizeof header, f) != sizeof header) return 0;
    // Bytes 0 to 5 and 7 to 9 of the header are compared; byte 6 and the last two may hold
    // anything.
    if (std::memcmp(header, "D910-T", 6) != 0 || std::memcmp(header + 7, "003", 3) != 0) return 0;
    if (std::fscanf(f, "\n%hd\n%hd\n%hd\n", &notation, &default_pos, &justi) != 3) return 0;
    sym_def = read_texte_vect_dessin(f);
    if (!sym_def) return 0;
    short count;
    if (std::fscanf(f, "%hd\n", &count) != 1) return 0;
    std::string text;
    for (short i = 0; i < count; i++) {
        if (std::fgetc(f) != '"') return 0;
        text.clear();
        for (int c; (c = std::fgetc(f)) != EOF && c != '"';) {
            // A name of exactly CHORD_TYPE_NAME_MAX characters passes, and one more fails the
            // load. If the file ends inside a name, the loop stops and the number scan below
            // fails.
            if (text.size() == (size_t)CHORD_TYPE_NAME_MAX) return 0;
            text += (char)c;
        }
        short identifier, drawn, k;
        if (std::fscanf(f, "%hd%hd%hd", &identifier, &drawn, &k) != 3 || k < 0) return 0;
        CArrayInt intervals;
        for (short j = 0; j < k; j++) {
            short v;
            if (std::fscanf(f, "%hd", &v) != 1) return 0;
            intervals.add(v);
        }
        // Skips the line end, so that the next read starts on the drawing or on the next type's
        // opening quote, which is tested as a single character.
        std::fscanf(f, "\n");
        Vect_dessin* drawing = nullptr;
        if (drawn && !(drawing = read_texte_vect_dessin(f))) return 0;
        add_chord(identifier, text.c_str(), &intervals, drawing);
    }
    return 1;
}

// Hands the choice to the installed service; with none installed the answer is 0.
short CChordLibrary::choose_chord(short* offset, CChord* chord, short beat_length, short beats)
{
    return chord_services.choose_chord ? chord_services.choose_chord(this, offset, chord, beat_length, beats) : 0;
}

// ---- Chord symbols ------------------------------------------------------------------------

const char* chord_alteration_text(short alteration)
{
    switch (alteration) {
    case 1: return "#";
    case -1: return "b";
    case 2: return "e";
    case -2: return "d";
    default: return "";
    }
}

namespace {

// The music font and its flat glyphs, and how the glyph stands against the template's text of
// an alteration (a raised small letter): larger, and lower by the room the glyph's stem takes.
constexpr char kMusicFont[] = "Marcatino";
constexpr char kMusicFlat[] = "b";
constexpr char kMusicDoubleFlat[] = "w";
constexpr float kFlatScale = 1.6f;
constexpr short kFlatDrop = 3;

// The letter of a note: entry (step mod 7) + 1 of the note names.
void note_letter(short code, CString* out)
{
    // The step is the signed high byte of the code. A high byte of 0xFF is step -1, which the next
    // line wraps to 6, giving entry 7; step 8 wraps to 1, giving entry 2.
    short step = (short)(signed char)((code >> 8) & 0xFF);
    short degree = (short)(((step % 7) + 7) % 7);
    out->set(note_names ? note_names->get((short)(degree + 1))->get() : "");
}

short text_width(CUserPanel* measure, Vect_texte* t)
{
    // The width depends on the font current in the panel, so the element's own font is set before
    // each measurement.
    measure->set_font(t->police, t->taille, t->style);
    return measure->string_width(t->s);
}

// Moves the elements of `from` to the end of `to` (the drawing that holds them all is
// returned); `from` is left without elements.
Vect_dessin* move_vect_elements(Vect_dessin* from, Vect_dessin* to)
{
    for (short i = 1; i <= from->tot; i++)
        if (from->v[i]) {
            to = add_vecteur_dessin(from->v[i], to);
            // Clearing the slot hands ownership over, so deleting the emptied drawing later does
            // not delete the moved elements.
            from->v[i] = nullptr;
        }
    return to;
}

}  // namespace

// The caller owns the returned drawing. Template elements 1 to 6 are, in order, root letter, root
// alteration, type name, separator, bass letter and bass alteration. A template with fewer
// elements gets just the parts it has room for, and a null chord yields the copy with its texts
// untouched.
Vect_dessin* CChordLibrary::create_chord_symbol(CChord* chord)
{
    if (!sym_def) return nullptr;
    Vect_dessin* d = dupliquer_vect_dessin(sym_def);
    CUserPanel measure(nullptr);
    short x = 0;
    if (!d) return nullptr;
    short elements = d->tot;
    auto text = [&](short k) { return k <= d->tot ? static_cast<Vect_texte*>(d->v[k]) : nullptr; };
    // Gives element k the text s (a text record is sized for its text).
    auto retext = [&](short k, const char* s) {
        // The old record serves as the model for the new one and is then deleted, so pointers
        // fetched earlier with text(k) go stale. If creation fails, the old record stays in place.
        Vect_texte* old = text(k);
        Vect_texte* t = create_vect_texte(s, old);
        if (!t) return old;
        d->v[k] = t;
        delete_vect_element(old);
        return t;
    };
    // Places element k's text at the running x and moves past it; an empty text (a root
    // without an accidental, a type without a name) takes no room, so that the chord's quality
    // is set against its root.
    auto place = [&](short k, const char* s) {
        Vect_texte* t = text(k);
        if (!t || vect_kind(t) != VECT_TEXTE) return;
        t = retext(k, s);
        t->x = x;
        // The extra unit is the gap between elements: at x 0, a text 10 wide puts the next one at
        // 11.
        if (s[0]) x = (short)(x + text_width(&measure, t) + 1);
    };
    // Element k shows the alteration of a note: a flat or a double flat is the music font's
    // glyph, a little larger than the template's letter and lowered so that its bowl stands
    // beside the letter's upper half; other alterations keep the template's text.
    auto place_alteration = [&](short k, short alteration) {
        Vect_texte* t = text(k);
        if (!t || vect_kind(t) != VECT_TEXTE) return;
        if (alteration != -1 && alteration != -2) {
            place(k, chord_alteration_text(alteration));
            return;
        }
        t = retext(k, alteration == -1 ? kMusicFlat : kMusicDoubleFlat);
        std::snprintf(t->police, sizeof t->police, "%s", kMusicFont);
        // The size is cut to a whole number: 12 becomes 19. Font, size and style must all be set
        // before the width is measured below.
        t->taille = (short)(t->taille * kFlatScale);
        t->y = (short)(t->y + kFlatDrop);
        t->style = 0;
        t->x = x;
        x = (short)(x + text_width(&measure, t) + 1);
    };
    // The element is kept with an empty text instead of being removed, so the numbering of the
    // others holds.
    auto empty = [&](short k) {
        Vect_texte* t = text(k);
        if (!t || vect_kind(t) != VECT_TEXTE) return;
        retext(k, "");
    };
    if (chord && elements >= 1) {
        CString s;
        note_letter(chord->base_note, &s);
        place(1, s.get());
        if (elements >= 2) place_alteration(2, note_alteration(chord->base_note));
        if (elements >= 3) {
            const char* type_name = get_name_id(chord->chord_id);
            s.set("");
            // A type absent from the table gets a name composed from the chord's intervals.
            if (!type_name) {
                char last = ' ';
                add_chord_type_name(&chord->chord_def, &s, &last);
            }
            place(3, type_name ? type_name : s.get());
        }
        bool bass = chord->alt_bass != -1;
        if (elements >= 4) {
            if (bass && text(4) && vect_kind(text(4)) == VECT_TEXTE) {
                // The separator needs its own copy, because place deletes the record holding the
                // text and still reads the string afterwards.
                CString sep;
                sep.set(text(4)->s);
                place(4, sep.get());
            } else {
                empty(4);
            }
        }
        if (elements >= 5) {
            note_letter(chord->alt_bass, &s);
            if (bass)
                place(5, s.get());
            else
                empty(5);
        }
        if (elements >= 6) {
            if (bass)
                place_alteration(6, note_alteration(chord->alt_bass));
            else
                empty(6);
        }
        if (elements >= 6) {
            Vect_dessin* type_drawing = nullptr;
            for (short i = 1; i <= total(); i++)
                if (id.get(i) == chord->chord_id) {
                    type_drawing = (Vect_dessin*)sym.get(i);
                    break;
                }
            Vect_texte* t3 = text(3);
            if (chord->chord_id != 0 && type_drawing && t3 && vect_kind(t3) == VECT_TEXTE) {
                Vect_dessin* type_copy = dupliquer_vect_dessin(type_drawing);
                // The difference between the drawing's width and the room the text took, including
                // its gap. With a drawing 30 wide and a text 20 wide, g is 9, and the elements
                // after the type move right by 9; a narrower drawing moves them left. It has to be
                // computed before element 3 is emptied.
                short g = (short)(type_copy->x2 - type_copy->x1 - text_width(&measure, t3) - 1);
                empty(3);
                t3 = text(3);  // emptying gave element 3 a new record
                for (short k = 4; k <= 6; k++)
                    if (text(k)) text(k)->x = (short)(text(k)->x + g);
                x = (short)(x + g);
                offset_dessin(type_copy, (short)(t3->x - 2), (short)-type_copy->oy);
                // Both sets of elements move into a new drawing, the template's first, so elements
                // 1 to 6 keep their order. The two emptied drawings are then deleted.
                Vect_dessin* joined = create_vect_dessin(0, d->nom, 0, 0, d->x2, d->y2, d->ox, d->oy);
                joined = move_vect_elements(d, joined);
                joined = move_vect_elements(type_copy, joined);
                delete_vect_dessin(d);
                delete_vect_dessin(type_copy);
                d = joined;
            }
            // The width now follows the running x, and the horizontal origin below relies on it.
            d->x2 = (short)(d->x1 + x);
        }
    }
    // The origin goes to the left edge for 1, to the right edge for 3, and otherwise to half the
    // width: edges 0 and 40 give 20.
    if (justi == 1)
        d->ox = d->x1;
    else if (justi == 3)
        d->ox = d->x2;
    else
        d->ox = (short)((d->x2 - d->x1) / 2);
    d->oy = (short)(d->y2 - d->y1);
    return d;
}
