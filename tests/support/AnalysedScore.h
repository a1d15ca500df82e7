#pragma once
// A score whose chord of one column carries a harmonic analysis and shows as a chord symbol over
// the first staff's measure there: what the analysis dialog opens on, from the chord's menu.

#include "score/CChord.h"
#include "score/CChordProgression.h"
#include "score/CMeasure.h"
#include "score/DocumentFileSupport.h"
#include "score/ScoreItems.h"

#include <string>

// The analysed passage the chord belongs to.
constexpr short kAnalysedPassage = 1;
// The chord symbol's place in its measure, in the score's units.
constexpr short kAnalysedSymbolX = 40, kAnalysedSymbolY = -12;

// The score at `from` written to `path` with the chord of its first extract's measure `column`
// made the one chord of an analysed passage (two readings, "F" and "Dm/F", in two global keys, F
// major and D minor), and a chord symbol showing it over the first staff's measure; 1 when
// written.
inline short write_analysed_score(const std::string& from, const std::string& path, short column)
{
    Document* d = load_from(from);
    if (!d) return 0;
    CChordProgression* prog = d->sub_doc[1].chprog;
    CChord* chord = prog ? prog->get_chord(prog->get_chord_index(column, 0, 1)) : nullptr;
    if (!chord) {
        free_loaded(d);
        return 0;
    }
    chord->ana_id = kAnalysedPassage;
    for (const char* reading : {"F", "Dm/F"}) {
        chord->ana_chord_names.add();
        chord->ana_chord_names.get(chord->ana_chord_names.total())->set(reading);
        chord->ana_chord_fact.add(1);
    }
    chord->ana_chord_index = 1;
    chord->ana_global_tonic.add(5);  // F major, D minor
    chord->ana_global_type.add(1);
    chord->ana_global_tonic.add(2);
    chord->ana_global_type.add(1);
    chord->ana_total_choice = 2;
    d->sub_doc[1].acc_por_symboles = 0;
    CMeasure* m = d->mes[d->por[d->sys[1]->por[1]]->mes[column]];
    CChordUse* u = new CChordUse;
    u->x = kAnalysedSymbolX, u->y = kAnalysedSymbolY, u->offset = 0;
    m->add(u);
    const short saved = save_to(d, path);
    free_loaded(d);
    return saved;
}
