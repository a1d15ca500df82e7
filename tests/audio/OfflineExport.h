#pragma once
// The open score (the global `doc`) exported to a WAV file without a display, the way
// "Exporter en AUDIO..." does it through the built-in synthesizer's loopback: the play manager
// plays the score, an offline drive runs the play clock from the frames rendered, the audio
// worker hands each recorded buffer to the export's callback, which writes the file; one second
// of tail follows the play. The caller provides the application object and a program folder
// (`main_dir`) whose MIDI settings put port 1 on the synthesizer.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio/CAudioFile.h"
#include "audio/CAudioManager.h"
#include "audio/ExportAudio.h"
#include "audio/OfflineDrive.h"
#include "audio/SynthLoopback.h"
#include "framework/CApplication.h"
#include "midi/CMidi.h"
#include "midi/PlayRecordManager.h"
#include "platform/WindowManager.h"
#include "score/MusicClasses.h"
#include "support/WaitUntil.h"

struct OfflineExportResult {
    std::string error;  // empty when the file was written
    double wall_s = 0;  // from the start of the recording to the file closed
    int64_t music_ms = 0;  // music rendered, the tail included
    int64_t play_end_ms = -1;  // where the play ended in it
    uint32_t buffer_bytes = 0;
    int64_t start_waited_ms = 0;  // the display's clock run on while the play started
};

// A play manager of the export's own, current while it lives, on `layer` at `tempo` and counting
// no measure in; the manager before it is current again, and the application without a MIDI
// layer, once it goes.
class OwnPlayManager {
public:
    OwnPlayManager(CMidi& layer, short tempo) : kept_(mpr)
    {
        application->midi = &layer;
        manager_ = std::make_unique<CPlayRecordManager>();
        layer.tempo = tempo;  // after the manager, which starts the layer at 60
        mpr = manager_.get();
        manager_->id = manager_->sub_id = 1;
        manager_->compter = 0;
    }
    ~OwnPlayManager()
    {
        mpr = kept_;
        application->midi = nullptr;
    }
    OwnPlayManager(const OwnPlayManager&) = delete;
    OwnPlayManager& operator=(const OwnPlayManager&) = delete;
    CPlayRecordManager& manager() { return *manager_; }

private:
    CPlayRecordManager* kept_;
    std::unique_ptr<CPlayRecordManager> manager_;
};

// The MIDI settings that put port 1 on the built-in synthesizer, for `main_dir`'s "MISC".
constexpr char kSynthOnPort1[] = "1\n1 0000 0 0 0 0 0 \"GM-1\"\n";

// A play recorded through the synthesizer's loopback into a WAV file: a play manager of its own
// on `layer` at `tempo`, the audio manager opened at its defaults, the file created in `format`
// (converted from what the manager records). `result().error` says what did not open; every
// ending (`finish`, `close`) stops the audio manager.
class LoopbackRecording {
public:
    LoopbackRecording(CMidi& layer, short tempo, const std::string& wav, PcmFormat format) : play_(layer, tempo)
    {
        if (!audio_.open()) {
            r_.error = "the wave devices do not open";
            return;
        }
        r_.buffer_bytes = audio_.inBufferSize;
        loopback_ = dynamic_cast<SynthLoopbackInput*>(audio_.input_device());
        if (!loopback_) {
            r_.error = "the standard input is not the synthesizer's loopback";
            return;
        }
        shared_.recording = audio_.format();
        if (!file_.Create(wav.c_str(), format.rate, static_cast<uint16_t>(format.bits),
                          static_cast<uint16_t>(format.channels), 0))
            r_.error = "the WAV file cannot be created";
    }
    LoopbackRecording(const LoopbackRecording&) = delete;
    LoopbackRecording& operator=(const LoopbackRecording&) = delete;

    OfflineExportResult& result() { return r_; }
    CPlayRecordManager& manager() { return play_.manager(); }
    SynthLoopbackInput* loopback() { return loopback_; }
    // The file takes what is recorded from now on; the time to the file closed counts from here.
    void hand_file_over()
    {
        shared_.file.store(&file_);
        start_ = std::chrono::steady_clock::now();
    }
    bool start_recording() { return audio_.start_recording(&AudioExport::record, &shared_); }
    // The manager's play started, counting how far the display's clock ran on meanwhile (the
    // wait in a headless run moves a virtual clock instead of waiting).
    void start_play()
    {
        platform::WindowManager* wm = platform::WindowManager::current();
        const int64_t before = wm ? wm->now() : 0;
        manager().set_play_but(1);
        manager().play(0);
        r_.start_waited_ms = wm ? wm->now() - before : 0;
    }
    // The recording stopped, its last buffers handed to the file.
    void stop_recording()
    {
        audio_.stop_recording();
        audio_.wait_recording_stopped(kStopMs);
    }
    // The file taken back, its header completed and the file closed; the time from the hand
    // over in the result.
    OfflineExportResult close()
    {
        shared_.file.store(nullptr);
        const PcmFormat recorded = audio_.format();
        file_.write_data(nullptr, 0, true, static_cast<int32_t>(recorded.rate), static_cast<short>(recorded.channels),
                         static_cast<short>(recorded.bits));
        const bool closed = file_.Close() && !file_.failed();
        r_.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        return finish(closed ? nullptr : "the WAV file was not written whole");
    }
    OfflineExportResult finish(const char* error)
    {
        if (error) r_.error = error;
        audio_.stop();
        return r_;
    }
    static constexpr int32_t kTailMs = 1000, kStopMs = 60000;

private:
    OwnPlayManager play_;
    CAudioManager audio_;  // records at its defaults; the file converts to the format asked
    SynthLoopbackInput* loopback_ = nullptr;
    AudioExport shared_;
    CAudioFile file_;
    OfflineExportResult r_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The export through a MIDI layer the caller keeps, as the program keeps its own from one
// export to the next (its ports, and the synthesizer on them, stay open).
inline OfflineExportResult export_offline_through(CMidi& layer, const std::string& wav, short tempo,
                                                  PcmFormat format = {44100, 2, 16})
{
    constexpr int32_t kBudgetMs = 50;
    LoopbackRecording recording(layer, tempo, wav, format);
    if (!recording.result().error.empty()) return recording.finish(nullptr);
    recording.hand_file_over();
    OfflineDrive drive(
        recording.loopback(), &application->timer,
        [] {
            if (mpr && mpr->get_cur_play_mes()) mpr->play_temps_reel();
        },
        [] { return mpr && mpr->get_play_but(); });
    // Held before it starts, the loopback records nothing at the wall clock's pace.
    drive.begin();
    if (!recording.start_recording()) return recording.finish("the recording does not start");
    recording.start_play();
    while (recording.manager().get_play_but()) drive.advance(kBudgetMs);
    for (int32_t left = LoopbackRecording::kTailMs; left > 0;) left -= drive.advance(kBudgetMs, left);
    if (!drive.settle(LoopbackRecording::kStopMs))
        return recording.finish("the recording's last buffers were not taken");
    recording.stop_recording();
    recording.result().music_ms = drive.music_ms();
    recording.result().play_end_ms = drive.play_end_ms();
    drive.end();
    return recording.close();
}

// The export through a MIDI layer of its own, opened for it.
inline OfflineExportResult export_offline(const std::string& wav, short tempo, PcmFormat format = {44100, 2, 16})
{
    CMidi layer;
    return export_offline_through(layer, wav, tempo, format);
}

// The same play captured in real time through the loopback, the way a sound card records what
// the synthesizer plays: the loopback renders at the wall clock's pace, the timer's own thread
// runs the scheduler, the pump turns every 20 ms; one second of tail, as the loopback renders
// it. The file starts when the recording does, a little before the play's first message; it
// stops once what the loopback rendered has reached the buffers.
inline OfflineExportResult capture_real_time(const std::string& wav, short tempo)
{
    constexpr int32_t kPumpMs = 20;
    CMidi layer;
    LoopbackRecording recording(layer, tempo, wav, {44100, 2, 16});
    if (!recording.result().error.empty()) return recording.finish(nullptr);
    SynthLoopbackInput* loopback = recording.loopback();
    CPlayRecordManager& manager = recording.manager();
    const auto pump = std::chrono::milliseconds(kPumpMs), stop = std::chrono::milliseconds(LoopbackRecording::kStopMs);
    recording.hand_file_over();
    if (!recording.start_recording()) return recording.finish("the recording does not start");
    recording.start_play();
    // The program's turn comes every 20 ms until the play ends; then the loopback renders the
    // tail.
    const bool ended = wait_until(
        [&] {
            if (manager.get_cur_play_mes()) manager.play_temps_reel();
            return !manager.get_play_but();
        },
        pump, stop);
    if (!ended) return recording.finish("the play does not end");
    const int64_t tail_end =
        loopback->frames_rendered() + int64_t{SynthLoopbackInput::kSynthRate} * LoopbackRecording::kTailMs / 1000;
    if (!wait_until([&] { return loopback->frames_rendered() >= tail_end; }, pump, stop))
        return recording.finish("the loopback stops rendering");
    if (!loopback->wait_backlog_taken(Doorbell::Clock::now() + stop))
        return recording.finish("the loopback's last frames were not taken");
    recording.stop_recording();
    return recording.close();
}

// The left channel of a 16-bit stereo WAV file with a 44-byte header.
inline std::vector<float> left_channel(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> out;
    for (size_t i = 44; i + 3 < bytes.size(); i += 4)
        out.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)) /
                      32768.0f);
    return out;
}

// The power of frequency f over samples [from, from + n) (Goertzel).
inline double power_at(const std::vector<float>& s, size_t from, size_t n, double f, double rate)
{
    const double w = 2 * M_PI * f / rate, c = 2 * std::cos(w);
    double a = 0, b = 0;
    for (size_t i = from; i < from + n && i < s.size(); i++) {
        const double x = s[i] + c * a - b;
        b = a;
        a = x;
    }
    return a * a + b * b - c * a * b;
}

// The onset (seconds) of the note nearest `at`, within 100 ms of it: the first millisecond whose
// sharp part (the change from one sample to the next) rises to ten times that of the 20 ms
// before it and to a hundredth of the loudest millisecond around; -1 when none does.
inline double onset_near(const std::vector<float>& s, double rate, double at)
{
    const size_t frame = static_cast<size_t>(rate / 1000);
    const auto sharp = [&](long f) {
        double e = 0;
        for (size_t i = std::max<size_t>(1, f * frame); i < (f + 1) * frame && i < s.size(); i++)
            e += (s[i] - s[i - 1]) * (s[i] - s[i - 1]);
        return e;
    };
    constexpr long kBefore = 20, kAround = 100;
    const long centre = std::lround(at * 1000);
    double loudest = 0;
    for (long f = std::max(0L, centre - kAround); f < centre + kAround; f++) loudest = std::max(loudest, sharp(f));
    for (long f = std::max(0L, centre - kAround); f < centre + kAround; f++) {
        double before = 0;
        for (long g = std::max(0L, f - kBefore); g < f; g++) before += sharp(g) / kBefore;
        const double e = sharp(f);
        if (e > 10 * before && e > loudest / 100) return static_cast<double>(f * frame) / rate;
    }
    return -1;
}
