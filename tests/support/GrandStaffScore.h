#pragma once
// The generated grand staff the long-score benchmarks and the export's byte check share: a
// treble staff of eighths and quarters over a bass staff of quarters, halves and chords, in 4/4,
// `columns` measures long.
#include <memory>

#include "score/ScoreBuilder.h"

inline std::unique_ptr<ScoreBuilder> grand_staff_score(short columns)
{
    std::unique_ptr<ScoreBuilder> score(new ScoreBuilder(2, columns));
    score->clef(1, 1, 1);
    score->clef(1, 2, 2);
    score->time(1, 1, 4, 4);
    score->time(1, 2, 4, 4);
    for (short c = 1; c <= columns; c++) {
        if (c % 2) {
            for (int i = 0; i < 8; i++) score->note(c, 1, (short)(2 + 3 * ((c + i) % 9)), 4);
        } else {
            score->note(c, 1, 14, 3);
            score->note(c, 1, 11, 3);
            score->note(c, 1, 8, 2);
        }
        if (c % 4 == 0) {
            score->chord(c, 2, {14, 20, 26}, 1);
        } else {
            for (int i = 0; i < 2; i++) score->note(c, 2, (short)(8 + 3 * i), 3);
            score->note(c, 2, 20, 2);
        }
    }
    return score;
}
