// Cost of printing a score of 33 pages to a PDF file (the "PDF file" printer, every page drawn
// as the print command draws it), against drawing the same pages at 150 dots per inch onto a
// picture and writing each as a PNG file; and the print of the same piece four and sixteen times
// as long, whose cost a page stays the same when the print is linear in its pages. The time of
// one iteration is the whole score; the "per_page" counter gives a page's share, "file_kb" the
// size of the PDF file.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "../tests/layout/EngravingScore.h"
#include "MusicDrawing.h"
#include "PdfPrint.h"
#include "editor/ScorePrinting.h"
#include "framework/CApplication.h"
#include "framework/CPrinter.h"
#include "framework/Startup.h"
#include "layout/ScoreDrawing.h"
#include "layout/SystemHeaders.h"
#include "platform/Locations.h"
#include "platform/MusicFont.h"
#include "platform/Surface.h"
#include "score/MusicClasses.h"
#include "score/MusicSettings.h"

namespace {

constexpr short kColumns = 324;  // 33 pages of the piece's patterns
constexpr float kDotsPerUnit = 150.0f / 72.0f;

// The music font, the classes and a laid-out score for the run of `body`.
template <class Body> void with_score(benchmark::State& state, Body body, short columns = kColumns)
{
    setenv("CUPS_SERVER", "127.0.0.1:1", 1);  // "PDF file" only: no print server is asked
    MusicDrawing drawing(state);
    if (!drawing.ready) return;
    couleur_notes = 0;
    voix_visibles = -1;
    {
        CUserPanel panel(nullptr);
        EngravingScore score(&panel, columns);
        body(score);
        state.counters["pages"] = score.d->tot_pag;
        state.counters["per_page"] = benchmark::Counter(
            score.d->tot_pag, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
}

// Prints the whole score to a PDF file as the print command does, once per iteration.
void print_score(benchmark::State& state, short columns)
{
    const std::string file = bench_pdf_path("brindlecot_bench_print.pdf");
    with_score(
        state,
        [&](EngravingScore& score) {
            for (auto _ : state)
                if (!print_pages_to_pdf(file, score.d->tot_pag)) {
                    state.SkipWithError("no PDF printer");
                    return;
                }
            state.counters["file_kb"] = file_kb(file);
        },
        columns);
    // BRINDLECOT_BENCH_KEEP_PDF leaves the printed file in place, to be read or looked at.
    if (!std::getenv("BRINDLECOT_BENCH_KEEP_PDF")) std::remove(file.c_str());
}

void BM_PrintToPdf(benchmark::State& state)
{
    print_score(state, kColumns);
}
BENCHMARK(BM_PrintToPdf)->Unit(benchmark::kMillisecond);

// The piece's columns as the argument.
void BM_PrintToPdfByLength(benchmark::State& state)
{
    print_score(state, (short)state.range(0));
}
BENCHMARK(BM_PrintToPdfByLength)->Arg(kColumns)->Arg(4 * kColumns)->Arg(16 * kColumns)->Unit(benchmark::kMillisecond);

void BM_DrawPagesToPng(benchmark::State& state)
{
    const std::string file =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/brindlecot_bench_page.png";
    with_score(state, [&](EngravingScore& score) {
        for (auto _ : state) {
            for (short p = 1; p <= score.d->tot_pag; p++) {
                std::unique_ptr<platform::Surface> picture =
                    platform::Surface::create_image((int32_t)(595 * kDotsPerUnit), (int32_t)(842 * kDotsPerUnit));
                picture->fill({0, 0, picture->width(), picture->height()}, 0xFFFFFF);
                CPrinter printer;
                printer.dc = picture.get();
                cur_drawing_page = p;
                dessiner_page_partition(p, &printer, kDotsPerUnit, kDotsPerUnit);
                printer.dc = nullptr;
                picture->write_png(file);
            }
        }
    });
    std::remove(file.c_str());
}
BENCHMARK(BM_DrawPagesToPng)->Unit(benchmark::kMillisecond);

}  // namespace
