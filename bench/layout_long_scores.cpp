// Cost of laying out generated grand staves (a treble staff of eighths and quarters over a bass
// staff of quarters, halves and chords, on A4 pages) of 600, 1,000, 2,000, 4,000 and 8,000 measures:
// the complete layout (every column justified in score order, then lines, headers, pages and
// fitting), and the relayout after the content of one measure changes (its column justified,
// the layout rebuilt from its page on). Complete layout should grow with the score, no faster;
// the relayout should not grow with it at all.
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchMachine.h"
#include "support/GrandStaffScore.h"
#include "LayoutEdits.h"
#include "score/ScoreBuilder.h"
#include "framework/Arrays.h"
#include "framework/CUserPanel.h"
#include "layout/Justification.h"
#include "layout/PageBreaking.h"
#include "layout/PageFitting.h"
#include "layout/PageLayout.h"

namespace {

// The grand staff on A4 pages, its bass staff 60 units under the treble.
std::unique_ptr<ScoreBuilder> grand_staff(short columns)
{
    std::unique_ptr<ScoreBuilder> score = grand_staff_score(columns);
    set_a4_pages(score->d);
    score->d->ins[2].dy = 60;
    return score;
}

void justify_all(short columns, CUserPanel* panel)
{
    ColumnRun run;
    for (short c = 1; c <= columns; c++) justifier_mesure(c, 1, 1, 1, 1.0f, 1.0f, panel, nullptr, &run);
}

void BM_CompleteLayout(benchmark::State& state)
{
    const short columns = (short)state.range(0);
    std::unique_ptr<ScoreBuilder> score = grand_staff(columns);
    CUserPanel panel(nullptr);
    for (auto _ : state) {
        justify_all(columns, &panel);
        mise_en_page(1.0f, 1.0f, &panel);
    }
    state.counters["pages"] = score->d->tot_pag;
    state.counters["columns"] = columns;
}
BENCHMARK(BM_CompleteLayout)->Arg(600)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

// Every column justified on its own, as an edit justifies its column, in score order: what is
// in force at each column is found without a run carrying it. Microseconds per column.
void BM_JustifyColumnByColumnWithoutRun(benchmark::State& state)
{
    const short columns = (short)state.range(0);
    std::unique_ptr<ScoreBuilder> score = grand_staff(columns);
    CUserPanel panel(nullptr);
    for (auto _ : state)
        for (short c = 1; c <= columns; c++) justifier_mesure(c, 1, 1, 1, 1.0f, 1.0f, &panel, nullptr);
    state.counters["us_per_measure"] = benchmark::Counter((double)columns * (double)state.iterations(),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    report_machine(state);
}
BENCHMARK(BM_JustifyColumnByColumnWithoutRun)->Arg(600)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// A part of eighths on the first staff and whole rests on every other, as a long part continued
// on staves of its own leaves them: 2,500 columns, on 2 staves and on 11. What an 11-staff
// layout costs beyond the 2-staff one is the cost of 22,500 measures of one whole rest.
std::unique_ptr<ScoreBuilder> part_over_rests(short staves, short columns)
{
    std::unique_ptr<ScoreBuilder> score(new ScoreBuilder(staves, columns));
    set_a4_pages(score->d);
    for (short p = 1; p <= staves; p++) {
        score->d->ins[p].dy = (short)(60 * (p - 1));
        score->clef(1, p, 1);
        score->time(1, p, 4, 4);
        for (short c = 1; c <= columns; c++)
            if (p > 1) score->rest(c, p, 1);
    }
    for (short c = 1; c <= columns; c++)
        for (int i = 0; i < 8; i++) score->note(c, 1, (short)(2 + 3 * ((c + i) % 9)), 4);
    return score;
}

constexpr short kRestColumns = 2500;

void BM_CompleteLayoutOverRests(benchmark::State& state)
{
    const short staves = (short)state.range(0);
    std::unique_ptr<ScoreBuilder> score = part_over_rests(staves, kRestColumns);
    CUserPanel panel(nullptr);
    for (auto _ : state) {
        justify_all(kRestColumns, &panel);
        mise_en_page(1.0f, 1.0f, &panel);
    }
    state.counters["pages"] = score->d->tot_pag;
    state.counters["us_per_measure"] = benchmark::Counter((double)kRestColumns * staves * (double)state.iterations(),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    report_machine(state);
}
BENCHMARK(BM_CompleteLayoutOverRests)->Arg(2)->Arg(11)->Unit(benchmark::kMillisecond);

// Steps between the columns edited in turn: prime, so that a few dozen edits reach every part
// of the score, its first and last pages included.
constexpr short kEditStride = 97;

// A note of one measure moves; the edited columns are taken in turn over the whole score.
void BM_RelayoutAfterEdit(benchmark::State& state)
{
    const short columns = (short)state.range(0);
    std::unique_ptr<ScoreBuilder> score = grand_staff(columns);
    CUserPanel panel(nullptr);
    justify_all(columns, &panel);
    mise_en_page(1.0f, 1.0f, &panel);
    short c = 1;
    for (auto _ : state) {
        edit_and_relayout(*score, c, &panel);
        c = (short)((c - 1 + kEditStride) % columns + 1);
    }
    state.counters["pages"] = score->d->tot_pag;
}
BENCHMARK(BM_RelayoutAfterEdit)->Arg(600)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
