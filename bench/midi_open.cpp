// Opening a one-track MIDI file of sixteenth notes as the program opens it from the shell: the
// import from the template, staff 1 as the soloist (the choice dialog accepted as it comes),
// its transcription into notation over the staves that continue it, the justification of every
// column and the page layout. 10,000 events up to 87,956, the longest such file a score holds (a
// staff holds 7,997 events, the rest continues on staves of its own, each with a measure in
// every column, and a score holds 32,000 measures: 11 staves of 2,749 columns; with one note
// more the file is refused). Reports the microseconds per event, which stay flat when the work
// grows with the file only: the measures of the staves that wait grow with its square. With
// BRINDLECOT_BENCH_KEEP naming a folder, the opened score of each length is saved there once, to
// compare two builds' layouts byte for byte.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchMachine.h"
#include "HeadlessApplication.h"
#include "KeptExports.h"
#include "LongTrackFile.h"
#include "ProgramFolder.h"
#include "midi/MidiComposition.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/MusicClasses.h"
#include "score/MusicGlobals.h"
#include "score/DocumentWriter.h"
#include "score/Records.h"

namespace {

// The longest file of the kind that opens: 43,978 sixteenths on 11 staves of 2,749 columns.
constexpr int kMostEventsAScoreHolds = 87956;

// Saves the opened score under the bench's kept files, the measures' changing value drawn from a
// fixed seed, so that two builds that lay it out alike write the same bytes.
void keep_opened_score(Document* d, const std::string& folder, int events)
{
    if (!std::getenv("BRINDLECOT_BENCH_KEEP")) return;
    const std::string path = folder + "/opened.bcc";
    d->path->set(path.c_str());
    seed_measure_noise(7);
    if (save_document(d)) keep_export(path, "opened-" + std::to_string(events) + ".bcc");
    std::remove(path.c_str());
}

void BM_OpenLongMidiFile(benchmark::State& state)
{
    const int events = (int)state.range(0);
    HeadlessApplication app;
    ProgramFolder program;
    init_music_classes();
    midi_composition_hooks = default_midi_composition_hooks();
    midi_composition_hooks.choose_soloists = accepter_sans_choix;
    // A folder of the run's own, the file's name the same in every run: the score takes its
    // title from it.
    const std::string folder = "/tmp/brindlecot-bench-open-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/long-track.mid";
    write_track_file(path, events / 2);
    short staves = 0, columns = 0;
    double opening_s = 0;
    bool kept = false;
    for (auto _ : state) {
        doc = nullptr;
        const auto start = std::chrono::steady_clock::now();
        const short opened = load_midi_document(path.c_str());
        opening_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (opened != 1 || !doc) {
            state.SkipWithError("the file does not open");
            break;
        }
        state.PauseTiming();
        if (!kept) keep_opened_score(doc, folder, events);
        kept = true;
        staves = doc->sys[1]->tot_por;
        columns = doc->por[doc->sys[1]->por[1]]->tot_mes;
        destroy_document(doc);
        doc = nullptr;
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
    state.counters["events"] = events;
    state.counters["staves"] = staves;
    state.counters["columns"] = columns;
    state.counters["us_per_event"] =
        opening_s * 1e6 / ((double)events * (double)std::max<int64_t>(state.iterations(), 1));
    report_machine(state);
    quit_music_classes();
}
BENCHMARK(BM_OpenLongMidiFile)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(80000)
    ->Arg(kMostEventsAScoreHolds)
    ->Unit(benchmark::kMillisecond);

}  // namespace
