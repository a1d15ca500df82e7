// Writing a score of notation to a MIDI file, one track a staff (and the tempo map), at 600,
// 2,000 and 8,000 measures of a grand staff (a treble staff of eighths and quarters over a
// bass staff of quarters, halves and chords): events per second, which stay the same however
// long the score.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <cstdio>
#include <memory>
#include <string>

#include "BenchMachine.h"
#include "GrandStaffScore.h"
#include "HeadlessApplication.h"
#include "midi/CMidiFile.h"
#include "midi/MidiExport.h"
#include "score/Document.h"
#include "score/ScoreBuilder.h"

namespace {

std::string export_path()
{
    struct stat st;
    return std::string(stat("/dev/shm", &st) == 0 ? "/dev/shm" : "/tmp") + "/bench_midi_export.mid";
}

void BM_ExportNotationByLength(benchmark::State& state)
{
    HeadlessApplication app;
    const short columns = (short)state.range(0);
    std::unique_ptr<ScoreBuilder> score = grand_staff_score(columns);
    const std::string out = export_path();
    for (auto _ : state) {
        const char* why = nullptr;
        if (!exporter_midi_document(score->d, out.c_str(), 3, &why)) state.SkipWithError(why);
    }
    // The events of the file, counted by reading it back.
    int64_t events = 0;
    CMidiFile f;
    if (f.open(out.c_str()))
        for (short t = 1; t <= f.total(); t++) events += f.get(t)->tot;
    std::remove(out.c_str());
    state.counters["measures"] = columns;
    state.counters["events"] = (double)events;
    state.counters["events_per_second"] =
        benchmark::Counter((double)events * (double)state.iterations(), benchmark::Counter::kIsRate);
    report_machine(state);
}
BENCHMARK(BM_ExportNotationByLength)->Arg(600)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
