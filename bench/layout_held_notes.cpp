// Cost of working out the MIDI values of a staff that holds one note tied through all of its
// 1,000 to 16,000 measures, column after column with the clef and key in force carried, as the
// justification of every column does: each tied note sounds the pitch its tie began with. It
// should grow with the number of measures, no faster.
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchMachine.h"
#include "score/ScoreBuilder.h"
#include "layout/MidiConversion.h"

namespace {

constexpr short kTieAsked = 0x1, kContinuesTie = 0xA, kSharp = 4, kTreble = 1;

// One staff whose every measure holds a whole F sharp tied into the next.
std::unique_ptr<ScoreBuilder> held_note(short columns)
{
    std::unique_ptr<ScoreBuilder> score(new ScoreBuilder(1, columns));
    score->clef(1, 1, kTreble);
    for (short c = 1; c <= columns; c++) {
        CNote* n = score->note(c, 1, 2, 1);
        n->alt = c == 1 ? kSharp : 0;
        n->flags = (short)((c > 1 ? kContinuesTie : 0) | (c < columns ? kTieAsked : 0));
    }
    return score;
}

void BM_ConvertAStaffHoldingOneNote(benchmark::State& state)
{
    const short columns = (short)state.range(0);
    std::unique_ptr<ScoreBuilder> score = held_note(columns);
    for (auto _ : state) {
        for (short c = 1; c <= columns; c++) score->measure(c, 1)->flags &= (short)~0x02;
        for (short c = 1; c <= columns; c++) conversion_graphique_midi(c, 1, 1, kTreble, nullptr);
    }
    state.SetComplexityN(columns);
    state.counters["columns"] = columns;
    report_machine(state);
}
BENCHMARK(BM_ConvertAStaffHoldingOneNote)
    ->RangeMultiplier(2)
    ->Range(1000, 16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
