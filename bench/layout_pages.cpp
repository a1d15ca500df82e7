// Cost of laying out a generated score of 600 columns and 4 staves on A4 pages: the complete
// layout (every column justified, headers, lines, pages, fitting), and the relayout after the
// content of one measure changes (its column justified, the layout rebuilt from its page on).
#include <benchmark/benchmark.h>

#include <memory>

#include "LayoutEdits.h"
#include "score/ScoreBuilder.h"
#include "framework/Arrays.h"
#include "framework/CUserPanel.h"
#include "layout/Justification.h"
#include "layout/PageBreaking.h"
#include "layout/PageFitting.h"
#include "layout/PageLayout.h"

namespace {

constexpr short kColumns = 600;

std::unique_ptr<ScoreBuilder> generated_score()
{
    std::unique_ptr<ScoreBuilder> score(new ScoreBuilder(4, kColumns));
    Document* d = score->d;
    set_a4_pages(d);
    for (short p = 1; p <= 4; p++) {
        d->ins[p].dy = (short)(60 * (p - 1));
        score->clef(1, p, p <= 2 ? 1 : 2);
        score->time(1, p, 4, 4);
    }
    for (short c = 1; c <= kColumns; c++) {
        for (int i = 0; i < 8; i++) score->note(c, 1, (short)(2 + 3 * ((c + i) % 9)), 4);
        for (int i = 0; i < 4; i++) score->note(c, 2, (short)(8 + 3 * i), 3);
        score->chord(c, 3, {14, 20, 26}, 2);
        score->note(c, 3, 11, 2);
        score->note(c, 4, 8, 1);
    }
    return score;
}

void BM_CompleteLayout(benchmark::State& state)
{
    std::unique_ptr<ScoreBuilder> score = generated_score();
    CUserPanel panel(nullptr);
    for (auto _ : state) {
        for (short c = 1; c <= kColumns; c++) justifier_mesure(c, 1, 1, 1, 1.0f, 1.0f, &panel, nullptr);
        mise_en_page(1.0f, 1.0f, &panel);
    }
    state.counters["pages"] = score->d->tot_pag;
}
BENCHMARK(BM_CompleteLayout)->Unit(benchmark::kMillisecond);

// A note of one measure moves; the columns are taken in turn over the score.
void BM_RelayoutAfterOneMeasure(benchmark::State& state)
{
    std::unique_ptr<ScoreBuilder> score = generated_score();
    CUserPanel panel(nullptr);
    for (short c = 1; c <= kColumns; c++) justifier_mesure(c, 1, 1, 1, 1.0f, 1.0f, &panel, nullptr);
    mise_en_page(1.0f, 1.0f, &panel);
    short c = 1;
    for (auto _ : state) {
        edit_and_relayout(*score, c, &panel);
        c = (short)(c % kColumns + 1);
    }
}
BENCHMARK(BM_RelayoutAfterOneMeasure)->Unit(benchmark::kMillisecond);

}  // namespace
