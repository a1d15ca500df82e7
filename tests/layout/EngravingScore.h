#pragma once
// A 40-measure piece for two staves as a musician writes one, laid out on A4 pages: a sung
// treble staff ("Chant") over a bass staff ("Piano"), joined by a brace, in 4/4, one sharp
// until measure 20 and two flats from measure 21. The treble varies its rhythm from measure to
// measure (quarters, beamed eighths with accidentals, a dotted quarter and eighth, a two-note
// chord tied over the bar line, sixteenths, rests) against a bass of halves, quarters, chords
// and low beamed eighths; syllables stand under both staves, a chord symbol (with flats) over
// the treble at every bar and over the bass at every other, and a tempo text over the first
// measure. Articulations (staccato, tenuto, accent, fermata) and dynamics are put on notes of
// both staves as the symbol tool binds them, with the program's shipped symbols (loaded when
// no tools are). Every column is justified and the whole score laid out.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/CUserPanel.h"
#include "layout/Justification.h"
#include "layout/PageLayout.h"
#include "score/CChord.h"
#include "score/CChordProgression.h"
#include "score/MusicGlobals.h"
#include "score/CNote.h"
#include "score/CSymbol.h"
#include "score/ScoreBuilder.h"
#include "score/ToolsManager.h"

// The program's shipped palettes and symbols (TOOL.PAL, TOOL.DEF of the built data folder),
// loaded while it lives when no tools are loaded.
struct ShippedSymbols {
    ShippedSymbols()
    {
        if (pal) return;
        const char* data = std::getenv("BRINDLECOT_DATA");
        if (!data) return;
        pal = own = new CToolsManager;
        const std::string misc = std::string(data) + "/misc/";
        if (FILE* f = std::fopen((misc + "TOOL.PAL").c_str(), "rb")) {
            pal->read_palettes(f);
            std::fclose(f);
        }
        if (FILE* f = std::fopen((misc + "TOOL.DEF").c_str(), "rb")) {
            read_definitions(pal, f);
            std::fclose(f);
        }
    }
    ~ShippedSymbols()
    {
        if (own && pal == own) pal = nullptr;
        delete own;
    }
    ShippedSymbols(const ShippedSymbols&) = delete;
    ShippedSymbols& operator=(const ShippedSymbols&) = delete;
    CToolsManager* own = nullptr;
};

struct EngravingScore : private ShippedSymbols, ScoreBuilder {
    static constexpr short COLUMNS = 40;
    static constexpr short KEY_CHANGE = 21;
    // The shipped symbols put on the notes.
    enum Symbol : short {
        Staccato = 2200,
        Tenuto = 2202,
        Accent = 2203,
        Fermata = 2205,
        Piano = 2102,
        MezzoForte = 2104,
        Forte = 2105,
    };

    // `columns` longer than 40 repeats the piece's patterns (the key stays two flats).
    explicit EngravingScore(CUserPanel* measuring, short columns = COLUMNS) : ScoreBuilder(2, columns)
    {
        Sub_document& sd = d->sub_doc[d->cur_sub_doc];
        sd.mx = 595;
        sd.my = 841;
        sd.mi_g = sd.mi_d = sd.mi_s = sd.mi_i = 40;
        sd.me_g = sd.me_d = sd.me_s = sd.me_i = 0;
        sd.mes_par_por = sd.sys_par_pag = sd.reserve_titre = 0;
        sd.dist_syst = 4;
        d->justi_liga = 1;
        d->auto_pos_alterations = 1;
        d->ins[1].dy = 0;
        d->ins[2].dy = 76;  // room for the syllables and chord symbols between the staves
        std::strcpy(d->ins[1].nom, "Chant");
        std::strcpy(d->ins[2].nom, "Piano");
        std::strcpy(d->ins[1].abrege, "Ch.");
        std::strcpy(d->ins[2].abrege, "Pno");
        d->ins[1].accol_type = 1;  // a brace over both staves
        d->ins[1].accol_tot = 2;
        clef(1, 1, 1);
        clef(1, 2, 2);
        for (short p = 1; p <= 2; p++) {
            key(1, p, 1);
            time(1, p, 4, 4);
            if (columns >= KEY_CHANGE) key(KEY_CHANGE, p, -2);
        }
        CTextBloc* tempo = new CTextBloc;
        tempo->text.set("Allegretto");
        tempo->x = 10;
        tempo->y = -30;
        tempo->w = 90;
        measure(1, 1)->add(tempo);
        for (short c = 1; c <= columns; c++) {
            treble(c);
            bass(c);
        }
        ColumnRun run;
        for (short c = 1; c <= columns; c++) justifier_mesure(c, 1, 1, 1, 1.0f, 1.0f, measuring, nullptr, &run);
        mise_en_page(1.0f, 1.0f, measuring);
    }

    // The syllables sung, in turn.
    const char* syllable()
    {
        static const char* const kWords[] = {"Au", "clair", "de",    "la",      "lu-", "ne,", "mon", "a-",
                                             "mi", "Pier-", "rot,",  "pr\xEA-", "te-", "moi", "ta",  "plu-",
                                             "me", "pour",  "\xE9-", "crire",   "un",  "mot."};
        return kWords[next_word++ % (sizeof kWords / sizeof kWords[0])];
    }

    void chord_symbol(short c, short p, const char* name)
    {
        CChordUse* use = new CChordUse;
        use->x = 20;
        use->y = -12;
        measure(c, p)->add(use);
        if (!name) return;
        CChord chord;
        std::vector<char> text(name, name + std::strlen(name) + 1);
        chord.set_chord_name(text.data());
        d->sub_doc[d->cur_sub_doc].chprog->set_chord(c, 0, &chord);
    }

    // A symbol of the shipped tools bound to note `n` of measure (c, p), as the symbol tool binds
    // it; the layout places it on the note.
    void symbol(short c, short p, CNote* n, short tool)
    {
        CMeasure* m = measure(c, p);
        if (!n->sid) {
            short top = 0;
            for (short i = 1; i <= m->total(); i++) {
                if (CSymbol* s = m->get_symbol_item(i)) top = std::max(top, s->note_id);
                if (CNote* o = m->get_note_item(i)) top = std::max(top, o->sid);
            }
            n->sid = (short)(top + 1);
        }
        CSymbol* s = new CSymbol;
        s->tool_id = tool;
        s->note_id = n->sid;
        s->set_local_param(1, n->x);
        s->set_local_param(2, n->y);
        m->add(s);
        symbols++;
    }

    void treble(short c)
    {
        static const char* const kChords[] = {"G", "Em", "Am7", "D7", "Bb", "Eb", "F7", "Gm"};
        chord_symbol(c, 1, kChords[(c - 1) % 4 + (c >= KEY_CHANGE ? 4 : 0)]);
        switch (c % 5) {
        case 0: {  // four quarters, sung: an accent, a tenuto and a staccato; the last a fermata
            std::vector<CNote*> quarters;
            for (short y : {14, 11, 8, 11}) {
                quarters.push_back(note(c, 1, y, 3));
                lyric(c, 1, quarters.back(), syllable());
            }
            symbol(c, 1, quarters[0], Accent);
            symbol(c, 1, quarters[1], Tenuto);
            symbol(c, 1, quarters[2], Staccato);
            if (c == COLUMNS) symbol(c, 1, quarters[3], Fermata);
            break;
        }
        case 1: {  // beamed eighths with a sharp and a natural
            short k = 0;
            for (short y : {20, 17, 14, 17, 11, 8, 11, 14}) {
                CNote* n = note(c, 1, y, 4);
                if (k == 2) n->alt = 4;
                if (k == 5) n->alt = 3;
                if (k % 2 == 0) lyric(c, 1, n, syllable());
                k++;
            }
            break;
        }
        case 2: {  // a dotted quarter and an eighth, a two-note chord tied over the bar line
            CNote* dotted = note(c, 1, 11, 3);
            dotted->point = 1;
            dotted->length = 720;
            dotted->adjust();
            lyric(c, 1, dotted, syllable());
            symbol(c, 1, dotted, Tenuto);
            symbol(c, 1, note(c, 1, 14, 4), Staccato);
            for (CNote* n : chord(c, 1, {11, 17}, 2)) n->flags |= 1;
            break;
        }
        case 3:  // the tied chord ends, then a quarter with a flat
            for (CNote* n : chord(c, 1, {11, 17}, 2)) n->flags |= 2;
            lyric(c, 1, note(c, 1, 8, 3), syllable());
            note(c, 1, 11, 3)->alt = 2;
            break;
        default:  // sixteenths, an eighth rest, an eighth and a half note
            for (short y : {23, 20, 17, 14}) {
                note(c, 1, y, 5);
            }
            rest(c, 1, 4);
            symbol(c, 1, note(c, 1, 11, 4), Accent);
            lyric(c, 1, note(c, 1, 14, 2), syllable());
            break;
        }
    }

    void bass(short c)
    {
        if (c % 2 == 0) chord_symbol(c, 2, nullptr);  // the column's chord again
        switch (c % 3) {
        case 0:  // four quarters, the second sung, the first short
            symbol(c, 2, note(c, 2, 20, 3), Staccato);
            lyric(c, 2, note(c, 2, 14, 3), "oh");
            note(c, 2, 17, 3)->alt = c % 2 ? 4 : 2;
            note(c, 2, 26, 3);
            break;
        case 1: {  // two half notes, the first a chord, accented, under a dynamic now and then
            const std::vector<CNote*> both = chord(c, 2, {14, 20}, 2);
            symbol(c, 2, both[0], Accent);
            if (c % 4 == 1) symbol(c, 2, both[0], c % 8 == 1 ? Piano : MezzoForte);
            note(c, 2, 23, 2);
            break;
        }
        default:  // a low beamed pair of eighths, a quarter and a half
            note(c, 2, 29, 4);
            note(c, 2, 32, 4);
            if (c % 6 == 2)
                symbol(c, 2, note(c, 2, 20, 3), Forte);
            else
                note(c, 2, 20, 3);
            note(c, 2, 14, 2);
            break;
        }
    }

    short next_word = 0;
    int symbols = 0;  // the symbols put on notes
};
