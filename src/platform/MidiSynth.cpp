#include "platform/MidiSynth.h"

#include "platform/MidiClock.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

const int sample_rate = 44100;
constexpr int64_t kSynthBlock = 64;  // the synthesizer's frames per block
constexpr int kSystemReset = 0xFF;  // the status of a system reset
constexpr int kChannels = 16;
constexpr int kSustainController = 64;

// FluidSynth's own complaints (a missing sound server, for one) and those of the ALSA library
// it tries next (no sound card) are not the user's business: the device says once where the
// sound goes instead.
void quiet_log(int, const char*, void*) {}
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

void silence_fluidsynth()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, quiet_log, nullptr);
        snd_lib_error_set_handler(quiet_alsa);
    });
}

// The room every channel's reverb send (controller 91) goes to: a middle-sized hall, its highs
// somewhat damped, wide, its return nearly at the level of the dry sound.
constexpr double kReverbRoomSize = 0.6, kReverbDamping = 0.4, kReverbWidth = 0.8, kReverbLevel = 0.9;
// The chorus every channel's chorus send (controller 93) goes to: three voices, swaying slowly
// by a few milliseconds.
constexpr int kChorusVoices = 3;
constexpr double kChorusLevel = 2.0, kChorusSpeedHz = 0.3, kChorusDepthMs = 8.0;

// The settings of every synthesizer the device makes, live or a take: its rate and gain, and
// the reverb and chorus that each channel sends as much of its sound to as its controllers 91
// and 93 say, as a General MIDI synthesizer does.
fluid_settings_t* synth_settings()
{
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", sample_rate);
    fluid_settings_setnum(settings, "synth.gain", kSynthGain);
    fluid_settings_setint(settings, "synth.reverb.active", 1);
    fluid_settings_setnum(settings, "synth.reverb.room-size", kReverbRoomSize);
    fluid_settings_setnum(settings, "synth.reverb.damp", kReverbDamping);
    fluid_settings_setnum(settings, "synth.reverb.width", kReverbWidth);
    fluid_settings_setnum(settings, "synth.reverb.level", kReverbLevel);
    fluid_settings_setint(settings, "synth.chorus.active", 1);
    fluid_settings_setint(settings, "synth.chorus.nr", kChorusVoices);
    fluid_settings_setnum(settings, "synth.chorus.level", kChorusLevel);
    fluid_settings_setnum(settings, "synth.chorus.speed", kChorusSpeedHz);
    fluid_settings_setnum(settings, "synth.chorus.depth", kChorusDepthMs);
    return settings;
}

void tell_destination_once(const std::string& where)
{
    static std::once_flag once;
    std::call_once(once, [&] { std::fprintf(stderr, "Brindlecot : %s\n", where.c_str()); });
}

}  // namespace

std::string midi_soundfont_path()
{
    for (const char* path : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                             "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/soundfonts/default.sf2"}) {
        if (access(path, R_OK) == 0) return path;
    }
    return std::string();
}

std::string synth_silence(const SynthSound& sound)
{
    if (!sound.started) return "le synthétiseur intégré n'a pas démarré";
    if (!sound.sound_bank) return "aucune banque de sons General MIDI installée";
    if (sound.headless) return "le programme tourne sans son (BRINDLECOT_HEADLESS)";
    if (sound.driver.empty()) return "aucune sortie audio n'a répondu";
    return std::string();
}

MidiSynthDevice::MidiSynthDevice() = default;

MidiSynthDevice::MidiSynthDevice(const std::string& path) : wav_path(path) {}

MidiSynthDevice::~MidiSynthDevice()
{
    close();
    drop_spare();
}

const char* MidiSynthDevice::name() const
{
    return "Synth\xE9tiseur GM int\xE9gr\xE9";
}

std::string MidiSynthDevice::destination() const
{
    if (!wav_path.empty()) return "le son MIDI est rendu dans le fichier " + wav_path;
    if (!synth) return "le synthétiseur intégré n'a pas pu démarrer : le son MIDI est perdu";
    if (driver_name.empty()) return "le son MIDI va au synthétiseur intégré, sans sortie audio (rien ne s'entend)";
    return "le son MIDI va au synthétiseur intégré, sortie audio " + driver_name;
}

std::string MidiSynthDevice::why_unheard() const
{
    if (!wav_path.empty() || !is_open()) return std::string();
    std::lock_guard<std::mutex> g(lock);
    return synth_silence({synth != nullptr, sound_bank, headless, driver_name});
}

bool MidiSynthDevice::do_open()
{
    std::lock_guard<std::mutex> g(lock);
    silence_fluidsynth();
    settings = synth_settings();
    if (!wav_path.empty()) {
        fluid_settings_setstr(settings, "audio.file.name", wav_path.c_str());
        fluid_settings_setstr(settings, "audio.file.type", "wav");
        fluid_settings_getint(settings, "audio.period-size", &period);
    }
    synth = new_fluid_synth(settings);
    // A new synthesizer starts its blocks afresh: the loopback's block count starts with it.
    tap_frames = 0;
    std::string sf = midi_soundfont_path();
    sound_font = synth && !sf.empty() ? fluid_synth_sfload(synth, sf.c_str(), 1) : FLUID_FAILED;
    sound_bank = sound_font != FLUID_FAILED;
    headless = std::getenv("BRINDLECOT_HEADLESS") != nullptr;
    if (synth && !wav_path.empty()) {
        renderer = new_fluid_file_renderer(synth);
        frames_done = 0;
        start_ms = midi_clock()->now_ms();
    } else if (synth && !headless && taps == 0) {
        start_live_driver();
    }
    // The first take's synthesizer is made with the live one, whose SoundFont takes far longer.
    if (synth && !renderer) spare = make_fluid();
    if (const char* log = std::getenv("BRINDLECOT_MIDI_LOG"))
        if (*log && !message_log) message_log = std::fopen(log, "a");
    tell_destination_once(destination());
    // A synthesizer that could not start still counts as open: its messages are dropped.
    return true;
}

void MidiSynthDevice::start_live_driver()
{
    for (const char* name : {"pulseaudio", "pipewire", "alsa"}) {
        fluid_settings_setstr(settings, "audio.driver", name);
        driver = new_fluid_audio_driver(settings, synth);
        if (driver) {
            driver_name = name;
            break;
        }
    }
}

void MidiSynthDevice::attach_tap()
{
    std::lock_guard<std::mutex> g(lock);
    if (taps++ == 0 && driver) {
        // The live driver renders whole periods of whole blocks.
        delete_fluid_audio_driver(driver);
        driver = nullptr;
        (take ? live_tap_frames : tap_frames) = 0;
    }
}

MidiSynthDevice::Fluid MidiSynthDevice::make_fluid()
{
    Fluid f;
    f.settings = synth_settings();
    f.synth = new_fluid_synth(f.settings);
    if (!f.synth) {
        delete_fluid_settings(f.settings);
        f.settings = nullptr;
    }
    return f;
}

void MidiSynthDevice::delete_fluid(Fluid f)
{
    if (f.synth) delete_fluid_synth(f.synth);
    if (f.settings) delete_fluid_settings(f.settings);
}

void MidiSynthDevice::delete_take(Fluid ended)
{
    delete_fluid(ended);
}

void MidiSynthDevice::to_worker(Fluid ended, bool make_next)
{
    if (spare_maker.joinable()) spare_maker.join();
    make_next = make_next && !spare.synth;
    if (!ended.synth && !make_next) return;
    // Neither deleting a synthesizer that plays nothing any more nor making one touches anything
    // of this device's but `spare`, nor the SoundFont.
    spare_maker = std::thread([this, ended, make_next] {
        if (ended.synth) delete_take(ended);
        if (make_next) spare = make_fluid();
    });
}

MidiSynthDevice::Fluid MidiSynthDevice::spare_take()
{
    if (spare_maker.joinable()) spare_maker.join();
    const Fluid made = spare;
    spare = Fluid{};
    return made.synth ? made : make_fluid();
}

void MidiSynthDevice::drop_spare()
{
    if (spare_maker.joinable()) spare_maker.join();
    delete_fluid(spare);
    spare = Fluid{};
}

void MidiSynthDevice::start_take()
{
    std::lock_guard<std::mutex> g(lock);
    if (!synth || renderer) return;
    const Fluid ended = retire_take();
    const Fluid made = spare_take();
    to_worker(ended, false);
    take_settings = made.settings;
    take = made.synth;
    if (!take) return;
    // The take plays the live synthesizer's SoundFont, lent for the take's life.
    lent_font = sound_bank ? fluid_synth_get_sfont_by_id(synth, sound_font) : nullptr;
    if (lent_font && fluid_synth_add_sfont(take, lent_font) == FLUID_FAILED) lent_font = nullptr;
    // Its blocks start with it.
    live_tap_frames = tap_frames;
    tap_frames = 0;
}

void MidiSynthDevice::end_take()
{
    std::lock_guard<std::mutex> g(lock);
    to_worker(retire_take(), true);
}

MidiSynthDevice::Fluid MidiSynthDevice::retire_take()
{
    if (!take) return Fluid{};
    // What the take still plays ends here, where the live synthesizer plays: its voices let the
    // SoundFont's samples go (a voice switched off is done with at the synthesizer's next block),
    // and the SoundFont goes back, since only the live synthesizer frees it. What is left belongs
    // to the take alone.
    fluid_synth_all_sounds_off(take, -1);
    float scratch[2 * kSynthBlock];
    for (int block = 0; block < 2; block++)
        fluid_synth_write_float(take, static_cast<int>(kSynthBlock), scratch, 0, 2, scratch, 1, 2);
    if (lent_font) fluid_synth_remove_sfont(take, lent_font);
    const Fluid ended{take_settings, take};
    take = nullptr;
    take_settings = nullptr;
    lent_font = nullptr;
    tap_frames = live_tap_frames;
    return ended;
}

void MidiSynthDevice::align_tap()
{
    std::lock_guard<std::mutex> g(lock);
    const int left = static_cast<int>((kSynthBlock - tap_frames % kSynthBlock) % kSynthBlock);
    if (!heard() || renderer || left == 0) return;
    tap_samples.resize(static_cast<size_t>(left) * 2);
    fluid_synth_write_float(heard(), left, tap_samples.data(), 0, 2, tap_samples.data(), 1, 2);
    tap_frames += left;
}

void MidiSynthDevice::detach_tap()
{
    std::lock_guard<std::mutex> g(lock);
    if (taps > 0 && --taps == 0 && !driver_name.empty() && synth && !driver) start_live_driver();
}

void MidiSynthDevice::set_before_message(BeforeMessage h, void* client)
{
    std::lock_guard<std::mutex> g(hook_lock);
    hook = h;
    hook_client = client;
}

void MidiSynthDevice::before_message()
{
    std::lock_guard<std::mutex> g(hook_lock);
    if (hook) hook(hook_client);
}

void MidiSynthDevice::render_float(float* out, int frames)
{
    std::lock_guard<std::mutex> g(lock);
    if (frames <= 0) return;
    if (!heard() || renderer) {
        std::fill(out, out + 2 * frames, 0.0f);
        return;
    }
    fluid_synth_write_float(heard(), frames, out, 0, 2, out, 1, 2);
    tap_frames += frames;
}

void MidiSynthDevice::do_close()
{
    if (renderer) render_to_now();
    std::lock_guard<std::mutex> g(lock);
    if (message_log) {
        std::fclose(message_log);
        message_log = nullptr;
    }
    // The take and the synthesizer made ahead go before the live synthesizer, whose SoundFont
    // they played.
    delete_take(retire_take());
    drop_spare();
    if (driver) delete_fluid_audio_driver(driver);
    if (renderer) delete_fluid_file_renderer(renderer);
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
    driver = nullptr;
    renderer = nullptr;
    synth = nullptr;
    settings = nullptr;
    driver_name.clear();
    sound_bank = false;
    sound_font = -1;
}

void MidiSynthDevice::render_until(int32_t ms)
{
    std::lock_guard<std::mutex> g(lock);
    if (!renderer) return;
    int64_t target = static_cast<int64_t>(ms - start_ms) * sample_rate / 1000;
    while (frames_done + period <= target) {
        if (fluid_file_renderer_process_block(renderer) != FLUID_OK) break;
        frames_done += period;
    }
}

void MidiSynthDevice::render_to_now()
{
    render_until(midi_clock()->now_ms());
}

int MidiSynthDevice::short_msg(uint32_t msg)
{
    if (renderer) render_to_now();
    before_message();
    std::lock_guard<std::mutex> g(lock);
    int status = msg & 0xFF, d1 = (msg >> 8) & 0x7F, d2 = (msg >> 16) & 0x7F;
    if (message_log) {
        std::fprintf(message_log, "%ld %d %d %d\n", (long)midi_clock()->now_ms(), status, d1, d2);
        std::fflush(message_log);
    }
    fluid_synth_t* to = heard();
    if (!to) return 0;
    int chan = status & 0x0F;
    switch (status & 0xF0) {
    case 0x80: fluid_synth_noteoff(to, chan, d1); break;
    case 0x90:
        if (d2)
            fluid_synth_noteon(to, chan, d1, d2);
        else
            fluid_synth_noteoff(to, chan, d1);
        break;
    case 0xA0: fluid_synth_key_pressure(to, chan, d1, d2); break;
    case 0xB0: fluid_synth_cc(to, chan, d1, d2); break;
    case 0xC0: fluid_synth_program_change(to, chan, d1); break;
    case 0xD0: fluid_synth_channel_pressure(to, chan, d1); break;
    case 0xE0: fluid_synth_pitch_bend(to, chan, d1 | (d2 << 7)); break;
    default:
        if (status == kSystemReset) fluid_synth_system_reset(to);
        break;
    }
    return 0;
}

int MidiSynthDevice::long_msg(const unsigned char* data, int len)
{
    before_message();
    std::lock_guard<std::mutex> g(lock);
    if (!heard() || len < 2 || data[0] != 0xF0) return 0;
    // FluidSynth takes the message without its F0 and F7 bytes.
    int body = len - 1 - (data[len - 1] == 0xF7 ? 1 : 0);
    fluid_synth_sysex(heard(), reinterpret_cast<const char*>(data + 1), body, nullptr, nullptr, nullptr, 0);
    return 0;
}

void MidiSynthDevice::reset()
{
    before_message();
    std::lock_guard<std::mutex> g(lock);
    if (message_log) {
        std::fprintf(message_log, "%ld %d 0 0\n", (long)midi_clock()->now_ms(), kSystemReset);
        std::fflush(message_log);
    }
    // Silence only, as an outside instrument's port is silenced: every channel keeps its
    // program, bank and controllers, so that what plays next sounds on the score's
    // instruments without their set-up again (a system reset message still resets them all).
    // A take records a play into a file, whose tail is there for the end of the sound: the
    // play's end lets its notes go as note-offs do, and their release rings into the tail.
    // Live, every voice stops at once.
    if (fluid_synth_t* s = heard())
        for (int chan = 0; chan < kChannels; chan++) {
            fluid_synth_cc(s, chan, kSustainController, 0);
            if (take)
                fluid_synth_all_notes_off(s, chan);
            else
                fluid_synth_all_sounds_off(s, chan);
        }
}

int MidiSynthDevice::program_of(int channel) const
{
    std::lock_guard<std::mutex> g(lock);
    int font = 0, bank = 0, program = -1;
    if (heard() && fluid_synth_get_program(heard(), channel, &font, &bank, &program) != FLUID_OK) return -1;
    return program;
}

int MidiSynthDevice::bank_of(int channel) const
{
    std::lock_guard<std::mutex> g(lock);
    int font = 0, bank = -1, program = 0;
    if (heard() && fluid_synth_get_program(heard(), channel, &font, &bank, &program) != FLUID_OK) return -1;
    return bank;
}

}  // namespace platform
