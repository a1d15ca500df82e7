// Cost of an audio export: a three-minute arranged composition (90 measures of 4/4 at 120 to
// the quarter on sixteen instruments: a melody of quarters, a chord a measure and the style
// "Pop" ("Couplet"), arranged into the accompaniment tracks as the play-along view does it)
// exported as a WAV file at 44.1 kHz, 16 bits, stereo, the way "Exporter en AUDIO..." does it
// through the built-in synthesizer's loopback: the play manager plays the composition, the
// offline drive runs the play clock from the frames rendered, the audio worker hands each
// recorded buffer to the export's callback, which writes it to the file; one second of tail.
// Reported: the music's duration against the wall clock (how many times faster than real
// time), and as the peer figure the synthesizer's own file renderer (`fluidsynth -F`, same
// SoundFont, its reverb and chorus on as in the program, in rooms of its own that cost the
// same) on the same composition exported as a MIDI file, in the same run, with the core count
// and the load (the peer's time holds its start and the loading of its SoundFont, which the
// program has done before an export; `speed_vs_peer` is the peer's time over the export's, 1
// when as fast), and the processor time of each (every thread of the export; the peer's
// process), which the machine's load does not change as it changes the wall clock's. The same
// composition cut to 10 measures (20 seconds) shows the fixed cost of a short export; it runs
// five times, for the median and the worst (the longest export, the lowest speed against the
// peer). How often and how long the drive waited for the loopback's buffers (`drive_waits`,
// `drive_waited_s`) tells whether the export renders or waits for the worker that writes the
// file.
// The phases of the last export (`phase_*_s`) and the processor time of the thread that drives it
// (`drive_cpu_s`, `start_cpu_s` up to the start of the play) show where its fixed costs go.
// BRINDLECOT_BENCH_KEEP keeps the WAV files written (KeptExports.h), "export-<measures>.wav".
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "score/ScoreBuilder.h"
#include "BenchMachine.h"
#include "HeadlessApplication.h"
#include "KeptExports.h"
#include "app/StyleArrangement.h"
#include "app/ViewBrindlecot.h"
#include "audio/CAudioFile.h"
#include "audio/CAudioManager.h"
#include "audio/ExportAudio.h"
#include "audio/OfflineDrive.h"
#include "audio/SynthLoopback.h"
#include "midi/CMidi.h"
#include "midi/MidiExport.h"
#include "midi/PlayRecordManager.h"
#include "platform/FileSystem.h"
#include "platform/HeadlessBackend.h"
#include "platform/Locations.h"
#include "platform/MidiSynth.h"
#include "platform/WindowManager.h"
#include "score/CTextBloc.h"
#include "score/MusicClasses.h"
#include "score/MusicSettings.h"
#include "framework/ProgramFiles.h"

namespace {

constexpr short kInstruments = 16, kTempo = 120;
constexpr int32_t kTailMs = 1000;
constexpr int32_t kDriveBudgetMs = 50;

void add_block(ScoreBuilder& score, short m, int32_t color, const char* text)
{
    CTextBloc* b = new CTextBloc;
    b->color = color;
    b->text.set(text);
    score.measure(m, 1)->add(b);
}

// The melody rises and falls a step a beat; the chords go C, F, G7, C; the style from measure 1.
void fill_composition(ScoreBuilder& score, short measures)
{
    Document* d = score.d;
    d->tempo = kTempo;
    d->sub_doc[d->cur_sub_doc].tempo = kTempo;  // what the play takes from the view's extract
    for (short s = 1; s <= kInstruments; s++) {
        d->ins[s].canal = s;
        d->ins[s].in_roll = s == 1 ? 1 : 0;
        score.clef(1, s, 1);
        score.time(1, s, 4, 4);
    }
    const char* chords[] = {"C", "F", "G7", "C"};
    for (short m = 1; m <= measures; m++) {
        for (short beat = 0; beat < 4; beat++) score.note(m, 1, (short)(8 + 3 * ((m + beat) % 5)), 3);
        add_block(score, m, annotation::Chord, chords[(m - 1) % 4]);
    }
    add_block(score, 1, annotation::StyleBlock, "Pop@Couplet");
    add_block(score, 1, annotation::StyleLabel, "Pop\r\nCouplet");
}

// The accompaniment's events in the composition's tracks.
int32_t accompaniment_events(const Document* d)
{
    int32_t n = 0;
    for (short t = 2; t <= kInstruments && t <= d->tot_piste; t++)
        if (d->piste[t]) n += d->piste[t]->tot;
    return n;
}

void pump_play()
{
    if (mpr && mpr->get_cur_play_mes()) mpr->play_temps_reel();
}

// The processor time (user and system) used so far by this process's threads, or by the
// children it waited for.
double cpu_seconds(int who)
{
    rusage use{};
    getrusage(who, &use);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// The processor time used so far by the calling thread.
double thread_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The WAV file's duration as sox reads it; 0 when it cannot be read.
double wav_seconds(const std::string& path)
{
    double seconds = 0;
    if (FILE* p = popen(("soxi -D '" + path + "' 2>/dev/null").c_str(), "r")) {
        if (std::fscanf(p, "%lf", &seconds) != 1) seconds = 0;
        pclose(p);
    }
    return seconds;
}

// The wall clock from the export's start to the end of each of its phases: the drive begun and
// the play started; the play rendered to its end; the tail rendered; the recording stopped
// (the worker's last buffers written); the drive ended (the synthesizer of the take let go).
// And the processor time of the thread that drives the export (the GUI thread's in the
// program), in all and up to the play's start, which the machine's load does not change.
struct ExportPhases {
    double started_s = 0, played_s = 0, tail_s = 0, stopped_s = 0, ended_s = 0;
    double start_cpu_s = 0, drive_cpu_s = 0;
};

void BM_ExportToWav(benchmark::State& state)
{
    const short measures = (short)state.range(0);
    const double music_seconds = measures * 4 * 60.0 / kTempo;
    HeadlessApplication app;
    platform::WindowManager wm(std::make_unique<platform::HeadlessBackend>(platform::Point{1280, 1024}));
    const std::string dir = "/tmp/brindlecot-bench-audio-" + std::to_string(getpid());
    const std::string styles = platform::program_directory() + "/misc/Styles";
    std::system(("mkdir -p " + dir + "/MISC && printf '1\\n1 0000 0 0 0 0 0 \"GM-1\"\\n' > " + dir +
                 "/MISC/MIDIWIN.PFR && ln -s '" + styles + "' " + dir + "/MISC/Styles")
                    .c_str());
    main_dir = const_cast<char*>(dir.c_str());
    // The music classes read the symbol tables from the program's folder.
    const std::string before = platform::current_directory();
    platform::set_current_directory(platform::program_directory());
    init_music_classes();
    const std::string wav = dir + "/composition.wav", mid = dir + "/composition.mid", peer_wav = dir + "/peer.wav";
    double export_s = 0, peer_s = 0, exported_s = 0, waited_s = 0, export_cpu_s = 0, peer_cpu_s = 0;
    int64_t waits = 0;
    int32_t events = 0;
    ExportPhases phases;
    for (auto _ : state) {
        ScoreBuilder score(kInstruments, measures);
        fill_composition(score, measures);
        Brindlecot view;
        view.init_vue();
        view.id = 1;
        view.sub_id = 1;
        if (!find_style("Pop") || view.arrange(1, 10000) != 1) {
            state.SkipWithError("the composition is not arranged (no style Pop in the program directory?)");
            break;
        }
        events = accompaniment_events(score.d);
        auto midi = std::make_unique<CMidi>();
        application->midi = midi.get();
        auto manager = std::make_unique<CPlayRecordManager>();
        midi->tempo = kTempo;  // after the manager, which starts the layer at 60
        mpr = manager.get();
        manager->id = manager->sub_id = 1;
        manager->compter = 0;
        CAudioManager audio;
        if (!audio.open()) {
            state.SkipWithError("the wave devices do not open");
            break;
        }
        auto* loopback = dynamic_cast<SynthLoopbackInput*>(audio.input_device());
        if (!loopback) {
            state.SkipWithError("the standard input is not the synthesizer's loopback");
            break;
        }
        AudioExport shared;
        shared.recording = audio.format();
        CAudioFile file;
        if (!file.Create(wav.c_str(), 44100, 16, 2, 0)) {
            state.SkipWithError("the WAV file cannot be created");
            break;
        }

        const auto start = std::chrono::steady_clock::now();
        const double cpu_before = cpu_seconds(RUSAGE_SELF), drive_cpu_before = thread_cpu_seconds();
        shared.file.store(&file);
        OfflineDrive drive(loopback, &application->timer, pump_play, [] { return mpr && mpr->get_play_but(); });
        drive.begin();
        audio.start_recording(&AudioExport::record, &shared);
        manager->set_play_but(1);
        manager->play(0);
        phases.started_s = seconds_since(start);
        phases.start_cpu_s = thread_cpu_seconds() - drive_cpu_before;
        while (manager->get_play_but()) drive.advance(kDriveBudgetMs);
        phases.played_s = seconds_since(start);
        for (int32_t left = kTailMs; left > 0;) left -= drive.advance(kDriveBudgetMs, left);
        drive.settle(60000);
        phases.tail_s = seconds_since(start);
        audio.stop_recording();
        audio.wait_recording_stopped(60000);
        waits = drive.buffer_waits();
        waited_s = drive.buffer_wait_seconds();
        phases.stopped_s = seconds_since(start);
        drive.end();
        phases.ended_s = seconds_since(start);
        shared.file.store(nullptr);
        file.write_data(nullptr, 0, true, 44100, 2, 16);
        file.Close();
        export_s = seconds_since(start);
        phases.drive_cpu_s = thread_cpu_seconds() - drive_cpu_before;
        export_cpu_s = cpu_seconds(RUSAGE_SELF) - cpu_before;
        state.SetIterationTime(export_s);
        exported_s = wav_seconds(wav);
        keep_export(wav, "export-" + std::to_string(measures) + ".wav");

        // The peer: the same score as a MIDI file (a track a staff), rendered by the synthesizer.
        const char* why = nullptr;
        if (exporter_midi_document(score.d, mid.c_str(), 3, &why) != 1) {
            state.SkipWithError("the MIDI export failed");
            break;
        }
        const std::string render = "fluidsynth -ni -q -r 44100 -F '" + peer_wav + "' '" +
            platform::midi_soundfont_path() + "' '" + mid + "' >/dev/null 2>&1";
        const auto peer_start = std::chrono::steady_clock::now();
        const double children_before = cpu_seconds(RUSAGE_CHILDREN);
        const int rc = std::system(render.c_str());
        peer_s = seconds_since(peer_start);
        peer_cpu_s = cpu_seconds(RUSAGE_CHILDREN) - children_before;
        if (rc != 0) state.SkipWithError("fluidsynth -F did not render the MIDI file");

        audio.stop();
        mpr = nullptr;
        application->midi = nullptr;
    }
    state.counters["music_s"] = music_seconds;
    state.counters["wav_s"] = exported_s;
    state.counters["export_s"] = export_s;
    state.counters["times_real_time"] = export_s > 0 ? music_seconds / export_s : 0;
    state.counters["export_cpu_s"] = export_cpu_s;
    state.counters["peer_s"] = peer_s;
    state.counters["peer_cpu_s"] = peer_cpu_s;
    state.counters["peer_times_real_time"] = peer_s > 0 ? music_seconds / peer_s : 0;
    // How fast the export runs against the peer on the same music (1: as fast; more: faster).
    state.counters["speed_vs_peer"] = export_s > 0 ? peer_s / export_s : 0;
    state.counters["peer_wav_s"] = wav_seconds(peer_wav);
    state.counters["accompaniment_events"] = events;
    state.counters["drive_waits"] = static_cast<double>(waits);
    state.counters["drive_waited_s"] = waited_s;
    // Where the wall clock of the last export went, phase by phase.
    state.counters["phase_start_s"] = phases.started_s;
    state.counters["phase_play_s"] = phases.played_s - phases.started_s;
    state.counters["phase_tail_s"] = phases.tail_s - phases.played_s;
    state.counters["phase_stop_s"] = phases.stopped_s - phases.tail_s;
    state.counters["phase_end_s"] = phases.ended_s - phases.stopped_s;
    state.counters["phase_close_s"] = export_s - phases.ended_s;
    state.counters["start_cpu_s"] = phases.start_cpu_s;
    state.counters["drive_cpu_s"] = phases.drive_cpu_s;
    report_machine(state);
    quit_music_classes();
    platform::set_current_directory(before);
    main_dir = nullptr;
    std::system(("rm -rf " + dir).c_str());
}

// The worst of the repetitions: the longest export, and the lowest of each counter (the speed
// against the peer among them).
double longest(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}
double lowest(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

}  // namespace

BENCHMARK(BM_ExportToWav)->Arg(90)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
// The twenty seconds five times over: the median and the worst of the export and of its speed
// against the peer, each repetition beside a run of the peer.
BENCHMARK(BM_ExportToWav)
    ->Arg(10)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("max", longest)
    ->ComputeStatistics("min", lowest)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
