#pragma once
// A 40-measure piece for two staves as a musician writes one, laid out on A4 pages: a sung
// treble staff ("Chant") over a bass staff ("Piano"), joined by a brace, in 4/4, one sharp
// until measure 20 and two flats from measure 21. The treble varies its rhythm from measure to
// measure (quarters, beamed eighths with accidentals, a dotted quarter and eighth, a two-note
// chord tied over the bar line, sixteenths, rests) against a bass of halves, quarters, chords
// and low beamed eighths; syllables stand under both staves, a chord symbol (with flats) over
// the treble at every bar and over the bass at every other, and a tempo text over the first
// measure. Every column is justified and the whole score laid out.

#include <cstring>
#include <vector>

#include "framework/CUserPanel.h"
#include "layout/Justification.h"
#include "layout/PageLayout.h"
#include "score/CChord.h"
#include "score/CChordProgression.h"
#include "score/MusicGlobals.h"
#include "score/ScoreBuilder.h"

struct EngravingScore : ScoreBuilder {
    static constexpr short COLUMNS = 40;
    static constexpr short KEY_CHANGE = 21;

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

    void treble(short c)
    {
        static const char* const kChords[] = {"G", "Em", "Am7", "D7", "Bb", "Eb", "F7", "Gm"};
        chord_symbol(c, 1, kChords[(c - 1) % 4 + (c >= KEY_CHANGE ? 4 : 0)]);
        switch (c % 5) {
        case 0:  // four quarters, sung
            for (short y : {14, 11, 8, 11}) lyric(c, 1, note(c, 1, y, 3), syllable());
            break;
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
            note(c, 1, 14, 4);
            for (CNote* n : chord(c, 1, {11, 17}, 2)) n->flags |= 1;
            break;
        }
        case 3:  // the tied chord ends, then a quarter with a flat
            for (CNote* n : chord(c, 1, {11, 17}, 2)) n->flags |= 2;
            lyric(c, 1, note(c, 1, 8, 3), syllable());
            note(c, 1, 11, 3)->alt = 2;
            break;
        default:  // sixteenths, an eighth rest, an eighth and a half note
            for (short y : {23, 20, 17, 14}) note(c, 1, y, 5);
            rest(c, 1, 4);
            note(c, 1, 11, 4);
            lyric(c, 1, note(c, 1, 14, 2), syllable());
            break;
        }
    }

    void bass(short c)
    {
        if (c % 2 == 0) chord_symbol(c, 2, nullptr);  // the column's chord again
        switch (c % 3) {
        case 0:  // four quarters, the second sung
            note(c, 2, 20, 3);
            lyric(c, 2, note(c, 2, 14, 3), "oh");
            note(c, 2, 17, 3)->alt = c % 2 ? 4 : 2;
            note(c, 2, 26, 3);
            break;
        case 1:  // two half notes, the first a chord
            chord(c, 2, {14, 20}, 2);
            note(c, 2, 23, 2);
            break;
        default:  // a low beamed pair of eighths, a quarter and a half
            note(c, 2, 29, 4);
            note(c, 2, 32, 4);
            note(c, 2, 20, 3);
            note(c, 2, 14, 2);
            break;
        }
    }

    short next_word = 0;
};
