// Writing a score of notation to a MIDI file, one track a staff (and the tempo map), at 600,
// 2,000 and 8,000 measures of a grand staff (a treble staff of eighths and quarters over a
// bass staff of quarters, halves and chords): events per second, which stay the same however
// long the score. Also the real MIDI files the tests read (41 files of two Debian music sets),
// each imported as a score whose staves play their tracks and exported again; and the long
// one-track file of sixteenths (10,000 to 80,000 events) opened as the program opens it, its
// soloist transcribed into notation over 2 to 11 staves, exported again.
// The first export after a score is built converts its measures (their notes' times and pitches,
// their ties): it is measured on its own, and done before the timing of the others, whose
// figure then stays the same however many turns the timing takes.
// Each runs in the program's folder, as the program does. BRINDLECOT_BENCH_KEEP keeps the files
// written (KeptExports.h).
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchMachine.h"
#include "support/GrandStaffScore.h"
#include "HeadlessApplication.h"
#include "KeptExports.h"
#include "LongTrackFile.h"
#include "ProgramFolder.h"
#include "midi/CMidiFile.h"
#include "midi/MidiExport.h"
#include "midi/MidiComposition.h"
#include "midi/MidiImport.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/MusicClasses.h"
#include "score/MusicGlobals.h"
#include "score/ScoreBuilder.h"
#include "support/RealMidiFolders.h"

namespace {

std::string export_path()
{
    struct stat st;
    // Of this run alone: two runs at once would read each other's files.
    return std::string(stat("/dev/shm", &st) == 0 ? "/dev/shm" : "/tmp") + "/bench_midi_export-" +
        std::to_string(getpid()) + ".mid";
}

int64_t events_in(const std::string& file)
{
    int64_t events = 0;
    CMidiFile f;
    if (f.open(file.c_str()))
        for (short t = 1; t <= f.total(); t++) events += f.get(t)->tot;
    return events;
}

// The events written in a turn, and how many a second the timing's turns wrote; the machine.
void report_events(benchmark::State& state, int64_t events)
{
    state.counters["events"] = (double)events;
    state.counters["events_per_second"] =
        benchmark::Counter((double)events * (double)state.iterations(), benchmark::Counter::kIsRate);
    report_machine(state);
}

// Exports `d` to `out` in each turn of the timing, once first outside it.
void exports_after_the_first(benchmark::State& state, Document* d, const std::string& out)
{
    const char* why = nullptr;
    if (!exporter_midi_document(d, out.c_str(), 3, &why)) state.SkipWithError(why);
    for (auto _ : state)
        if (!exporter_midi_document(d, out.c_str(), 3, &why)) state.SkipWithError(why);
}

void BM_ExportNotationByLength(benchmark::State& state)
{
    HeadlessApplication app;
    ProgramFolder program;
    const short columns = (short)state.range(0);
    std::unique_ptr<ScoreBuilder> score = grand_staff_score(columns);
    const std::string out = export_path();
    exports_after_the_first(state, score->d, out);
    // The events of the file, counted by reading it back.
    const int64_t events = events_in(out);
    keep_export(out, "grand-staff-" + std::to_string(columns) + ".mid");
    std::remove(out.c_str());
    state.counters["measures"] = columns;
    report_events(state, events);
}
BENCHMARK(BM_ExportNotationByLength)->Arg(600)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// The grand staff's first export after it is built, which converts every measure; the building
// is outside the timing.
void BM_FirstExportOfNotation(benchmark::State& state)
{
    HeadlessApplication app;
    ProgramFolder program;
    const short columns = (short)state.range(0);
    const std::string out = export_path();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ScoreBuilder> score = grand_staff_score(columns);
        state.ResumeTiming();
        const char* why = nullptr;
        if (!exporter_midi_document(score->d, out.c_str(), 3, &why)) state.SkipWithError(why);
        state.PauseTiming();
        score.reset();
        state.ResumeTiming();
    }
    const int64_t events = events_in(out);
    std::remove(out.c_str());
    state.counters["measures"] = columns;
    report_events(state, events);
}
BENCHMARK(BM_FirstExportOfNotation)->Arg(600)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// The real files, each imported once as the program opens a MIDI file into a score of one
// staff, every staff then playing its own track (no soloists), and exported in each turn.
void BM_ExportRealFiles(benchmark::State& state)
{
    HeadlessApplication app;
    ProgramFolder program;
    init_music_classes();
    const std::vector<std::filesystem::path> files = real_midi_files_present();
    std::vector<std::unique_ptr<ScoreBuilder>> scores;
    for (const std::filesystem::path& file : files) {
        std::unique_ptr<ScoreBuilder> score(new ScoreBuilder(1, 1));
        score->clef(1, 1, 1);
        if (importer_midi(score->d, file.c_str()) != 1) {
            state.SkipWithError((file.string() + ": " + midi_import_error()).c_str());
            break;
        }
        for (short n = 1; n <= score->d->tot_ins; n++) score->d->ins[n].in_roll &= ~3;
        scores.push_back(std::move(score));
    }
    if (files.empty()) state.SkipWithError("the real MIDI files are missing: run scripts/setup-deps");
    // A first export of each, outside the timing, counts the events written.
    const std::string out = export_path();
    int64_t events = 0;
    for (size_t k = 0; k < scores.size(); k++) {
        const char* why = nullptr;
        if (!exporter_midi_document(scores[k]->d, out.c_str(), 3, &why)) state.SkipWithError(why);
        events += events_in(out);
        keep_export(out, files[k].filename().string());
    }
    for (auto _ : state)
        for (const std::unique_ptr<ScoreBuilder>& score : scores) {
            const char* why = nullptr;
            if (!exporter_midi_document(score->d, out.c_str(), 3, &why)) state.SkipWithError(why);
        }
    std::remove(out.c_str());
    scores.clear();
    quit_music_classes();
    state.counters["files"] = (double)files.size();
    report_events(state, events);
}
BENCHMARK(BM_ExportRealFiles)->Unit(benchmark::kMillisecond);

// The long track as the user has it after opening it (staff 1 the soloist, the choice dialog
// accepted as it comes), exported in each turn: events per second, the same at every length
// when the export is linear in the events.
void BM_ExportLongTrack(benchmark::State& state)
{
    HeadlessApplication app;
    ProgramFolder program;
    init_music_classes();
    midi_composition_hooks = default_midi_composition_hooks();
    midi_composition_hooks.choose_soloists = accepter_sans_choix;
    const std::string folder = "/tmp/brindlecot-bench-export-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const std::string source = folder + "/long-track.mid";
    write_track_file(source, (int)state.range(0) / 2);
    doc = nullptr;
    if (load_midi_document(source.c_str()) != 1 || !doc) state.SkipWithError("the file does not open");
    const std::string out = export_path();
    exports_after_the_first(state, doc, out);
    const int64_t events = events_in(out);
    keep_export(out, "long-track-" + std::to_string(state.range(0)) + ".mid");
    std::remove(out.c_str());
    if (doc) {
        state.counters["staves"] = doc->sys[1]->tot_por;
        destroy_document(doc);
        doc = nullptr;
    }
    std::filesystem::remove_all(folder);
    quit_music_classes();
    report_events(state, events);
}
BENCHMARK(BM_ExportLongTrack)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace
