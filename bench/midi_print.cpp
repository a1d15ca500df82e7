// Cost of printing the long one-track MIDI file to a PDF file once it is opened as the program
// opens it (staff 1 the soloist, the choice dialog accepted as it comes, laid out at the page
// setup the opening chooses): 20,000 and 80,000 events, 35 pages dense with sixteenths and their
// beams (3 staves), and 834 pages of one system each (11 staves, the part on one of them, whole
// rests on the others). The time of one iteration is the whole print; "per_page" gives a page's
// share (of the processor time), "file_kb" the size of the PDF file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchMachine.h"
#include "LongTrackFile.h"
#include "MusicDrawing.h"
#include "PdfPrint.h"
#include "ProgramFolder.h"
#include "midi/MidiComposition.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"

namespace {

void BM_PrintLongTrack(benchmark::State& state)
{
    setenv("CUPS_SERVER", "127.0.0.1:1", 1);  // "PDF file" only: no print server is asked
    setenv("BRINDLECOT_HEADLESS", "1", 0);
    ProgramFolder program;
    MusicDrawing drawing(state);
    if (!drawing.ready) return;
    couleur_notes = 0;
    voix_visibles = -1;
    midi_composition_hooks = default_midi_composition_hooks();
    midi_composition_hooks.choose_soloists = accepter_sans_choix;
    const std::string folder = "/tmp/brindlecot-bench-print-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const std::string source = folder + "/long-track.mid";
    write_track_file(source, (int)state.range(0) / 2);
    doc = nullptr;
    const std::string file =
        bench_pdf_path(("brindlecot_bench_long_track-" + std::to_string(getpid()) + ".pdf").c_str());
    short pages = 0;
    if (load_midi_document(source.c_str()) != 1 || !doc) {
        state.SkipWithError("the file does not open");
    } else {
        pages = etendue_imprimee().last_page;
        const float reduction = doc->sub_doc[doc->cur_sub_doc].reduction / 100.0f;
        for (auto _ : state)
            if (!print_pages_to_pdf(file, pages, reduction)) {
                state.SkipWithError("no PDF printer");
                break;
            }
        state.counters["file_kb"] = file_kb(file);
        destroy_document(doc);
        doc = nullptr;
    }
    // BRINDLECOT_BENCH_KEEP_PDF leaves the printed file in place, to be read or looked at.
    if (!std::getenv("BRINDLECOT_BENCH_KEEP_PDF")) std::remove(file.c_str());
    std::filesystem::remove_all(folder);
    state.counters["events"] = (double)state.range(0);
    state.counters["pages"] = pages;
    state.counters["per_page"] =
        benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    report_machine(state);
}
BENCHMARK(BM_PrintLongTrack)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace
