#include "audio/ExportAudio.h"

#include "audio/AudioProgram.h"
#include "audio/CAudioManager.h"
#include "audio/OfflineDrive.h"
#include "audio/SynthLoopback.h"
#include "app/FloatingPanels.h"
#include "app/ViewBrindlecot.h"
#include "chords/CComposer.h"
#include "editor/View.h"
#include "framework/CApplication.h"
#include "framework/CButton.h"
#include "framework/CDialog.h"
#include "framework/CList.h"
#include "framework/CSlider.h"
#include "framework/CResFile.h"
#include "framework/ControlHandlers.h"
#include "framework/DefaultHandlers.h"
#include "framework/FileDialog.h"
#include "framework/ProgramFiles.h"
#include "framework/UserInput.h"
#include "midi/CMidi.h"
#include "midi/PlayRecordManager.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/FileSystem.h"
#include "platform/MidiDevices.h"
#include "platform/MidiSynth.h"
#include "platform/WindowManager.h"
#include "score/Document.h"
#include "score/MusicClasses.h"
#include "score/MusicGlobals.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

// ---- Decisions ----

std::string wav_file_path(const std::string& chosen)
{
    const size_t slash = chosen.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
    const bool has = name.size() > 4 &&
        (name.compare(name.size() - 4, 4, ".wav") == 0 || name.compare(name.size() - 4, 4, ".WAV") == 0);
    return has ? chosen : chosen + ".wav";
}

int32_t gained_16(int32_t sample, int32_t percent)
{
    const int64_t v = static_cast<int64_t>(sample) * percent / 100;
    return static_cast<int32_t>(std::clamp<int64_t>(v, -32768, 32767));
}

int32_t gained_8(int32_t sample, int32_t percent)
{
    const int64_t v = static_cast<int64_t>(sample - 128) * percent / 100 + 128;
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255));
}

void apply_gains(unsigned char* buffer, int32_t bytes, const PcmFormat& f, int32_t left, int32_t right)
{
    if (left == 100 && right == 100) return;
    const int32_t sample_bytes = f.bits == 16 ? 2 : 1;
    const int32_t samples = bytes / sample_bytes;
    for (int32_t i = 0; i < samples; i++) {
        const int32_t percent = f.channels == 2 && i % 2 ? right : left;
        unsigned char* p = buffer + static_cast<size_t>(i) * sample_bytes;
        if (f.bits == 16) {
            const int32_t s = static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
            const int32_t v = gained_16(s, percent);
            p[0] = static_cast<unsigned char>(v & 0xFF);
            p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
        } else {
            p[0] = static_cast<unsigned char>(gained_8(p[0], percent));
        }
    }
}

namespace {

int32_t sample_16(const unsigned char* p)
{
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

// The largest magnitude among samples `first`, `first` + `step`, ... of a buffer of `samples`
// samples (8-bit ones scaled to the 16-bit range), held to 32,767.
int32_t channel_peak(const unsigned char* buffer, int32_t samples, int32_t first, int32_t step, bool sixteen)
{
    int32_t peak = 0;
    if (sixteen) {
        for (int32_t i = first; i < samples; i += step)
            peak = std::max(peak, std::abs(sample_16(buffer + 2 * static_cast<size_t>(i))));
    } else {
        for (int32_t i = first; i < samples; i += step) peak = std::max(peak, std::abs((buffer[i] - 128) * 256));
    }
    return std::min(peak, 32767);
}

}  // namespace

void measure_peaks(const unsigned char* buffer, int32_t bytes, const PcmFormat& f, int32_t* left, int32_t* right)
{
    const bool sixteen = f.bits == 16;
    const int32_t samples = bytes / (sixteen ? 2 : 1);
    const int32_t step = f.channels == 2 ? 2 : 1;
    *left = channel_peak(buffer, samples, 0, step, sixteen);
    *right = step == 2 ? channel_peak(buffer, samples, 1, step, sixteen) : *left;
}

short meter_value(int32_t peak)
{
    return static_cast<short>(std::clamp(peak, 0, 32767) * 100 / 32768);
}

WriteFailure write_failure_text(bool full)
{
    if (full)
        return {"Le morceau est trop long pour un fichier WAV, qui ne d\xE9passe pas 2 Go "
                "(3 h 22 min en 44100 Hz, st\xE9r\xE9o, 16 bits).",
                "Le fichier incomplet est supprim\xE9. En 22050 Hz, en mono ou en 8 bits, un fichier WAV "
                "dure plus longtemps."};
    return {"L'\xE9"
            "criture du fichier audio a \xE9"
            "chou\xE9 (disque plein ?).",
            "Le fichier incomplet est supprim\xE9."};
}

bool meters_moving(const MeterLevels& m)
{
    return m.playing || m.exporting || meter_value(m.peak_left) != 0 || meter_value(m.peak_right) != 0 ||
        m.shown_left != 0 || m.shown_right != 0;
}

ExportPlay export_play_route(bool play_along_view, bool effects_panel)
{
    return play_along_view && effects_panel ? ExportPlay::Automatic : ExportPlay::Score;
}

LeavingPlay leaving_play(bool exporting, bool listening_started_here)
{
    if (exporting) return LeavingPlay::FinishExport;
    return listening_started_here ? LeavingPlay::StopListening : LeavingPlay::LeaveAlone;
}

PcmFormat export_file_format(short rate_entry, short channels_entry, short bits_entry)
{
    PcmFormat f;
    f.rate = rate_entry == 1 ? 11025 : rate_entry == 2 ? 22050 : 44100;
    f.channels = channels_entry == 1 ? 1 : 2;
    f.bits = bits_entry == 1 ? 8 : 16;
    return f;
}

std::vector<uint32_t> presets_given_back(const ChannelPresets& before, const ChannelPresets& now)
{
    constexpr uint32_t kControl = 0xB0, kProgram = 0xC0, kBankMsb = 0, kBankLsb = 32, kLastData = 127;
    std::vector<uint32_t> out;
    for (uint32_t ch = 0; ch < before.size(); ch++) {
        const ChannelPreset& was = before[ch];
        const ChannelPreset& is = now[ch];
        if (was.program < 0 || is.program < 0 || (was.program == is.program && was.bank == is.bank)) continue;
        if (was.bank >= 0 && was.bank <= static_cast<int>(kLastData)) {
            out.push_back(kControl | ch | kBankMsb << 8 | static_cast<uint32_t>(was.bank) << 16);
            out.push_back(kControl | ch | kBankLsb << 8);
        }
        out.push_back(kProgram | ch | (static_cast<uint32_t>(was.program) & kLastData) << 8);
    }
    return out;
}

int32_t AudioExport::record(void* self, short* buffer, int32_t bytes)
{
    auto* e = static_cast<AudioExport*>(self);
    unsigned char* samples = reinterpret_cast<unsigned char*>(buffer);
    apply_gains(samples, bytes, e->recording, e->gain_left.load(), e->gain_right.load());
    int32_t l = 0, r = 0;
    measure_peaks(samples, bytes, e->recording, &l, &r);
    e->peak_left.store(l);
    e->peak_right.store(r);
    if (CAudioFile* f = e->file.load(std::memory_order_acquire)) {
        f->write_data(samples, bytes, false, static_cast<int32_t>(e->recording.rate),
                      static_cast<short>(e->recording.channels), static_cast<short>(e->recording.bits));
        e->bytes_recorded.fetch_add(bytes);
    }
    return bytes;
}

// ---- The command ----

namespace {

constexpr short kExportDialog = 34;
constexpr short kExportPrompt = 283;
// The lines of the program's texts that ask whether to replace a file already there.
constexpr short kReplaceTexts = 65;
constexpr short kReplaceFirstLine = 7;
constexpr short kReplaceLines = 4;
enum ExportItem : short {
    kRatePopup = 2,
    kChannelsPopup = 3,
    kBitsPopup = 4,
    kLeftMeter = 5,
    kRightMeter = 8,
    kLeftGain = 9,
    kRightGain = 10,
    kCancel = 11,
    kPlay = 12,
    kStop = 13,
    kExport = 14,
    kLinkGains = 15,
};
constexpr int32_t kMeterFill = 0x00FF00;
constexpr int32_t kMeterBack = 0x000000;
constexpr int32_t kTailMs = 1000;
constexpr int32_t kDriveBudgetMs = 60;  // rendering per idle turn, so that the dialog lives
constexpr int32_t kRecordingStopMs = 60000;  // a generous limit for the worker to let go

void pump_play()
{
    if (mpr && mpr->get_cur_play_mes()) mpr->play_temps_reel();
}

// The dialog's timer that brings the drive's next turn, and its period.
constexpr int32_t kTurnTimer = 1;
constexpr int32_t kTurnMs = 1;

// Asks the dialog's loop for its next turn at once: while an export renders, each turn of the
// drive follows the one before as soon as what came meanwhile is handled, instead of waiting
// for the next message to come. The turn comes as a timer's tick, which the loop takes after
// the user's input and the paints: a message posted for it would come before the input, and
// Arrêter, Escape or a click would wait until the export ends.
void ask_next_turn(const CDialog& dialog)
{
    platform::WindowManager* wm = platform::WindowManager::current();
    if (!wm || !dialog.hwnd) return;
    wm->set_timer(dialog.hwnd, kTurnTimer, kTurnMs);
}

// Whether the user's input waits for the dialog's loop: the drive's turn waits for it (the
// score-following marks that the play posts meanwhile come before it in the loop).
bool user_input_waits()
{
    platform::WindowManager* wm = platform::WindowManager::current();
    return wm && wm->input_waiting();
}

// No more turns: the export has ended.
void end_turns(const CDialog* dialog)
{
    platform::WindowManager* wm = platform::WindowManager::current();
    if (wm && dialog && dialog->hwnd) wm->kill_timer(dialog->hwnd, kTurnTimer);
}

// The instruments the built-in synthesizer's channels play now (all unknown without it).
ChannelPresets live_presets()
{
    ChannelPresets p;
    if (auto* synth = dynamic_cast<platform::MidiSynthDevice*>(platform::midi_out_device(0)))
        for (size_t ch = 0; ch < p.size(); ch++)
            p[ch] = {synth->bank_of(static_cast<int>(ch)), synth->program_of(static_cast<int>(ch))};
    return p;
}

// Gives the built-in synthesizer back the instruments it played before the dialog's listening.
void give_back_presets(const ChannelPresets& before)
{
    auto* synth = dynamic_cast<platform::MidiSynthDevice*>(platform::midi_out_device(0));
    if (!synth) return;
    const std::vector<uint32_t> messages = presets_given_back(before, live_presets());
    for (uint32_t m : messages) synth->short_msg(m);
    // The MIDI layer sends each controller again, the bank selects' values being no longer its own.
    if (!messages.empty() && application && application->midi) application->midi->forget_controllers();
}

bool playing()
{
    return mpr && mpr->get_play_but();
}

bool automatic_playing()
{
    const Brindlecot* v = play_along_view();
    return v && v->play.jeu_auto;
}

// Starts the whole score as the effects panel's Start does, the soloists with the band (nobody
// plays along with an export), or as the score's own playback where the play-along is not open
// (or its Start is refused, as while an editing tool is in hand).
void start_play()
{
    if (playing() || automatic_playing()) return;
    if (export_play_route(play_along_view() != nullptr, paneffect != nullptr) == ExportPlay::Automatic)
        start_whole_score_automatic();
    if (mpr && !playing() && !automatic_playing()) mpr->start_playing(0);
}

// Stops what `start_play` started: automatic play through the effects panel's Stop, which
// gives its button the title "Start" again.
void stop_play()
{
    if (automatic_playing())
        start_stop_automatic();
    else if (playing())
        mpr->stop_playing();
}

// The composition assistant's style preview stops before the take: the file holds the score
// alone, as its MIDI export does, and not a loop of the style that the take would record over it.
void stop_style_preview()
{
    if (composer) composer->preview().stop_variations();
}

// The ending of the file an export writes beside the one it is to replace.
constexpr char kPartEnding[] = ".part";

// The file an export to `path` (as the program spells it) ends in, as the system names it:
// where a symbolic link there leads, the link kept.
std::string written_file(const std::string& path)
{
    std::string real;
    return platform::linked_file(platform::resolve_path(path, &real) ? real : platform::cp1252_to_utf8(path));
}

// One run of the command: its dialog, the shared state, the file and the drive.
class ExportRun {
public:
    ExportRun(CAudioManager* m, std::string p) : man(m), path(std::move(p)), target(written_file(path)) {}
    void run();

private:
    void open_dialog();
    void on_idle();
    void on_item(short item);
    void on_gain(short moved, short other);
    void start_export();
    void finish_export();
    void stop_recording();
    void tail();
    void set_meters();
    bool moving();
    short popup_entry(short id);

    CAudioManager* man;
    std::string path;
    // The file the export puts in place of the user's once written whole, where a link there
    // leads (as the system names it), and the one it writes meanwhile beside it: a failed
    // export leaves the user's file as it was.
    std::string target;
    std::string part = target + kPartEnding;
    AudioExport shared;
    std::unique_ptr<CDialog> dial;
    std::unique_ptr<CAudioFile> file;
    std::unique_ptr<OfflineDrive> drive;
    SynthLoopbackInput* loopback = nullptr;
    bool monitoring = false;
    bool listening = false;  // the score plays from the dialog's Écouter
    // "Exporter" pressed while the listening played: the export starts from the score's start
    // once the listening has stopped and its sound has died away.
    bool export_waiting = false;
    // The live synthesizer's instruments before the first listening, given back at the end.
    std::optional<ChannelPresets> before_listening;
    bool done = false;
};

short ExportRun::popup_entry(short id)
{
    CPopup* p = dial->popup(id);
    return p ? p->get_cur() : 0;
}

void ExportRun::open_dialog()
{
    dial = std::make_unique<CDialog>("MISC", "MUSIC.RES", kExportDialog, default_dialog_handler, 0);
    for (short id : {kLeftMeter, kRightMeter})
        if (CProgress* meter = dial->progress(id)) {
            meter->fill_color = kMeterFill;
            meter->set_back_color(kMeterBack);
        }
}

void ExportRun::set_meters()
{
    if (CProgress* l = dial->progress(kLeftMeter)) l->set_value(meter_value(shared.peak_left.load()));
    if (CProgress* r = dial->progress(kRightMeter)) r->set_value(meter_value(shared.peak_right.load()));
}

bool ExportRun::moving()
{
    MeterLevels m;
    m.playing = playing() || automatic_playing() || export_waiting;
    m.exporting = file != nullptr;
    m.peak_left = shared.peak_left.load();
    m.peak_right = shared.peak_right.load();
    CProgress* l = dial ? dial->progress(kLeftMeter) : nullptr;
    CProgress* r = dial ? dial->progress(kRightMeter) : nullptr;
    m.shown_left = l ? l->get_value() : 0;
    m.shown_right = r ? r->get_value() : 0;
    return meters_moving(m);
}

void ExportRun::on_gain(short moved, short other)
{
    CSlider* from = dial->slider(moved);
    if (!from) return;
    CCheck* link = dial->check(kLinkGains);
    if (link && link->get_value())
        if (CSlider* to = dial->slider(other)) to->set_value(from->get_value());
    if (CSlider* l = dial->slider(kLeftGain)) shared.gain_left.store(l->get_value());
    if (CSlider* r = dial->slider(kRightGain)) shared.gain_right.store(r->get_value());
}

void ExportRun::start_export()
{
    if (!man->recording.load()) {
        application->warning("L'enregistrement n'a pas d\xE9mar\x72\xE9 : aucune entr\xE9"
                             "e audio.",
                             "Aucun fichier n'est \xE9"
                             "crit.");
        return;
    }
    const PcmFormat format =
        export_file_format(popup_entry(kRatePopup), popup_entry(kChannelsPopup), popup_entry(kBitsPopup));
    file = std::make_unique<CAudioFile>();
    if (!file->Create(platform::utf8_to_cp1252(part).c_str(), format.rate, format.bits, format.channels, 0)) {
        file.reset();
        application->warning("Le fichier audio ne peut pas \xEAtre cr\xE9\xE9 :", platform::system_path(path).c_str());
        return;
    }
    for (short id : {kPlay, kCancel, kExport, kRatePopup, kChannelsPopup, kBitsPopup})
        if (CPanel* item = dial->find_child_all(id)) item->disable();
    stop_style_preview();
    loopback = dynamic_cast<SynthLoopbackInput*>(man->input_device());
    if (loopback) {
        // The file starts with the play: the recording that fed the meters at the wall clock's
        // pace ends, and a new one starts held by the drive, so that no frame of it comes
        // before the play's first millisecond.
        stop_recording();
        drive =
            std::make_unique<OfflineDrive>(loopback, application ? &application->timer : nullptr, pump_play, playing);
        drive->begin();
        if (!man->start_recording(&AudioExport::record, &shared)) {
            application->warning("L'enregistrement n'a pas d\xE9mar\x72\xE9 : aucune entr\xE9"
                                 "e audio.",
                                 "Aucun fichier n'est \xE9"
                                 "crit.");
            drive.reset();  // ends the drive
            file->Close();
            file.reset();
            std::remove(part.c_str());
            done = true;
            return;
        }
    }
    shared.file.store(file.get(), std::memory_order_release);
    start_play();
    if (!playing()) {
        application->warning("La lecture de la partition n'a pas pu d\xE9marrer.",
                             "Aucun fichier n'est \xE9"
                             "crit.");
        finish_export();
        std::remove(part.c_str());
    }
}

void ExportRun::tail()
{
    if (drive) {
        for (int32_t left = kTailMs; left > 0;) left -= drive->advance(kDriveBudgetMs, left);
        drive->settle(kRecordingStopMs);  // what the drive rendered ahead of the worker
    } else {
        platform::sleep_ms(kTailMs);
    }
}

void ExportRun::stop_recording()
{
    man->stop_recording();
    man->wait_recording_stopped(kRecordingStopMs);
    shared.peak_left.store(0);
    shared.peak_right.store(0);
}

void ExportRun::finish_export()
{
    tail();
    stop_recording();
    if (drive) drive->end();
    shared.file.store(nullptr, std::memory_order_release);
    const PcmFormat f = man->format();
    file->write_data(nullptr, 0, true, static_cast<int32_t>(f.rate), static_cast<short>(f.channels),
                     static_cast<short>(f.bits));
    const bool full = file->full();
    const bool failed = !file->Close() || file->failed();
    file.reset();
    if (failed || !platform::take_place_of(part, target)) {
        std::remove(part.c_str());
        const WriteFailure text = write_failure_text(full);
        application->warning(text.what, text.then);
    }
    stop_play();
    drive.reset();
    end_turns(dial.get());
    done = true;
}

void ExportRun::on_idle()
{
    if (file) {
        // The drive's turn is long and comes after every message: what waits to be drawn (the
        // controls Export greyed, the meters) is drawn before it, the user's input kept for
        // the loop, so that no window waits behind the meters until the export ends.
        if (drive) {
            wait_ms_keeping_input(0);
            if (!user_input_waits()) drive->advance(kDriveBudgetMs);
            ask_next_turn(*dial);
        }
        if (!playing() || file->failed()) {
            finish_export();
            return;
        }
    }
    set_meters();
    if (export_waiting && !playing() && !automatic_playing() && shared.peak_left.load() == 0 &&
        shared.peak_right.load() == 0) {
        export_waiting = false;
        start_export();
    }
}

void ExportRun::on_item(short item)
{
    switch (item) {
    case kLeftGain: on_gain(kLeftGain, kRightGain); break;
    case kRightGain: on_gain(kRightGain, kLeftGain); break;
    case kCancel:
        if (!file) done = true;
        break;
    case kExport:
        if (file || export_waiting) break;
        if (playing() || automatic_playing()) {
            // The file holds the whole score from its start, not from where the listening came.
            stop_play();
            listening = false;
            export_waiting = true;
        } else {
            start_export();
        }
        break;
    case kPlay:
        if (!export_waiting && !playing() && !automatic_playing()) {
            if (!before_listening) before_listening = live_presets();
            start_play();
            listening = playing() || automatic_playing();
        }
        break;
    case kStop:
        if (file)
            finish_export();
        else
            stop_play();
        listening = false;
        break;
    default: break;
    }
}

void ExportRun::run()
{
    open_dialog();
    shared.recording = man->format();
    monitoring = man->start_recording(&AudioExport::record, &shared);
    application->add_to_idle(dial.get());
    // The meters keep the frame timer, whose turns draw them, until they have fallen back.
    const Motion::Say meters(application->motion, [this] { return moving(); });
    Event ev;
    while (!done && dial->run_modal(&ev)) {
        if (ev.type == EvIdle || ev.type == 8)
            on_idle();
        else if (ev.type == EvControl || ev.type == EvSliderMoved)
            on_item(ev.item);
    }
    // Annuler, the window closed or the program quitting: as Stop while exporting; else the
    // listening started here ends with the dialog.
    switch (leaving_play(file != nullptr, listening)) {
    case LeavingPlay::FinishExport: finish_export(); break;
    case LeavingPlay::StopListening: stop_play(); break;
    case LeavingPlay::LeaveAlone: break;
    }
    if (monitoring && man->recording.load()) stop_recording();
    if (before_listening) give_back_presets(*before_listening);
    application->remove_from_idle(dial.get());
    dial.reset();
}

}  // namespace

namespace {

// Whether the user replaces the file already there.
bool replace_asked()
{
    CString lines[kReplaceLines];
    for (short k = 0; k < kReplaceLines; k++)
        gr_string("MISC", "MUSIC.RES", kReplaceTexts, (short)(kReplaceFirstLine + k), &lines[k]);
    return application && application->question(lines[0].get(), lines[1].get(), lines[2].get(), lines[3].get());
}

}  // namespace

std::string ask_export_file(const char* proposed)
{
    File_dialog_struct fd;
    const std::string name = file_name_of_document(proposed ? proposed : "");
    fd.name.set(name.c_str());
    fd.path.set(name.c_str());
    fd.prompt.set(gs(kExportPrompt));
    fd.ext[1].set(".WAV");
    if (!save_file_dialog(&fd, data_dir ? data_dir : "")) return {};
    const std::string path = wav_file_path(fd.path.get());
    if (platform::file_exists(path) && !platform::is_directory(path) && !replace_asked()) return {};
    if (!platform::may_take_place_of(written_file(path))) {
        application->warning("Le fichier est prot\xE9g\xE9 en \xE9"
                             "criture : exportez sous un autre nom ou ailleurs.",
                             platform::system_path(path).c_str());
        return {};
    }
    return path;
}

void exporter_audio()
{
    View* v = find_view(0, 0, 0, 0, 0);
    CAudioManager* man = audio_manager();
    if (!v || !v->get_doc_id() || !v->get_sub_doc_id() || !doc || !man || !application) return;
    const std::string path = ask_export_file(doc->nom ? doc->nom->get() : "");
    if (path.empty()) return;
    ExportRun run(man, path);
    run.run();
}
