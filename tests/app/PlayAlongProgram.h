#pragma once
// What the play-along display tests share: the score they play (a melody of whole notes over an
// accompaniment track of one low note a measure), and the built-in synthesizer's MIDI log that
// the program writes when BRINDLECOT_MIDI_LOG names a file ("ms status data1 data2" a line).

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "framework/CRect.h"
#include "support/MidiLog.h"
#include "score/DocumentFileSupport.h"
#include "score/Piste.h"
#include "score/ScoreBuilder.h"

// Writes to `path` a two-staff score of `columns` 4/4 measures at `tempo`, opened maximised:
// staff 1 a melody of whole notes that rises `step` positions a measure (its pitches are added
// to `melody` when given), staff 2 silent on the page with the accompaniment in its track on
// channel 2, one note a measure (40 + the measure's number) lasting `accompaniment_ticks` from
// the measure's start. With `change` a column and a tempo, the accompaniment's track changes the
// tempo at the start of that column. 1 when it is saved.
struct TempoChange {
    short column = 0, tempo = 0;
};
inline short write_play_along_score(const std::string& path, short columns, short tempo, short step,
                                    std::vector<int>* melody = nullptr, TempoChange change = {},
                                    int32_t accompaniment_ticks = 1800)
{
    ScoreBuilder score(2, columns);
    score.clef(1, 1, 1);
    score.clef(1, 2, 2);
    for (short c = 1; c <= columns; c++) {
        const int pitch = score.note(c, 1, (short)(26 - step * c), 1)->pitch;
        if (melody) melody->push_back(pitch);
        score.note(c, 2, 14, 1);
    }
    Document* d = score.d;
    d->tempo = tempo;
    d->sub_doc[d->cur_sub_doc].tempo = tempo;
    d->sub_doc[d->cur_sub_doc].rpar = CRect{};
    d->sub_doc[d->cur_sub_doc].rpar.x2 = -1;  // maximised
    d->ins[1].in_roll = 3;
    d->ins[1].canal = 1;
    d->ins[2].in_roll = 0;
    d->ins[2].canal = 2;
    if (!d->piste[2]) d->piste[2] = creer_piste(100);
    for (short c = 1; c <= columns; c++) {
        char on[3] = {(char)0x91, (char)(40 + c), 70};
        char off[3] = {(char)0x81, (char)(40 + c), 0};
        d->piste[2] = inserer_dans_piste((c - 1) * 1920, 3, on, d->piste[2]);
        d->piste[2] = inserer_dans_piste((c - 1) * 1920 + accompaniment_ticks, 3, off, d->piste[2]);
    }
    if (change.column >= 1) {
        char marker[4] = {1, (char)(change.tempo >> 8), (char)(change.tempo & 0xFF), 0};
        d->piste[2] = inserer_dans_piste((change.column - 1) * 1920, 4, marker, d->piste[2]);
    }
    return save_to(d, path);
}

// Whether a program change to `program` (1-based) is in the log from its line `from` on.
inline bool program_change(const std::string& log, size_t from, int program)
{
    for (const LoggedMessage& h : logged_messages(log, from))
        if (h.status == 0xC0 && h.d1 == program - 1) return true;
    return false;
}
