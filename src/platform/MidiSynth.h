#pragma once
// The built-in General MIDI synthesizer: FluidSynth with a General MIDI SoundFont from the
// system. It plays to the sound server or to ALSA when one answers, and silently otherwise;
// a second form renders into a WAV file, in step with the MIDI clock, for checks by ear or sox.
// With BRINDLECOT_MIDI_LOG naming a file, every short message it receives is also appended to
// that file as a line "milliseconds status data1 data2" (decimal), for checks of what was heard;
// a reset of the synthesizer is written as a system reset, status 255.
//
// Fields and threads: `lock` guards the synthesizers and the fields marked "under lock"; the
// program's threads (the GUI, the timer, a loopback's pace) send and pull under it. The worker
// `spare_maker` owns, while it runs, the synthesizer of an ended take that it deletes and
// `spare`, the next take's synthesizer that it makes; a thread holding the lock joins it before
// it reads `spare` or starts it again. So ending a take (`end_take`, on the GUI thread at the end
// of an audio export) only silences the take and hands it over: deleting a synthesizer takes
// milliseconds, which the GUI thread does not wait for.

#include "platform/MidiDevices.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_sfont_t;
struct _fluid_audio_driver_t;
struct _fluid_file_renderer_t;

namespace platform {

// The SoundFont the synthesizer loads: the larger Fluid set when installed, else TimGM6mb;
// empty when none is found.
std::string midi_soundfont_path();

// What decides whether the live synthesizer is heard.
struct SynthSound {
    bool started = false;  // the synthesizer was made
    bool sound_bank = false;  // a General MIDI SoundFont was loaded into it
    bool headless = false;  // the run asked for no audio driver (BRINDLECOT_HEADLESS)
    std::string driver;  // the audio driver that answered; empty when none
};

// Why a live synthesizer in that state is not heard, in a few words for the user (UTF-8, at
// most about forty characters); empty when it is heard.
std::string synth_silence(const SynthSound& sound);

// The level of the synthesizer's sound (its gain on every voice): one setting for what is heard
// live and what its loopback records, so that an audio export is exactly as loud as the play.
// It leaves room for a dense arrangement (sixteen instruments at once) and every score of the
// shipped library to sound without reaching full scale.
constexpr double kSynthGain = 0.5;

class MidiSynthDevice : public MidiOutDevice {
public:
    // Plays live (no audio driver when BRINDLECOT_HEADLESS is set or none answers).
    MidiSynthDevice();
    // Renders into a WAV file at 44,100 Hz: each message sounds at the MIDI clock's time.
    explicit MidiSynthDevice(const std::string& wav_path);
    ~MidiSynthDevice() override;

    const char* name() const override;
    short technology() const override { return MIDI_TECH_WAVETABLE; }
    int short_msg(uint32_t msg) override;
    int long_msg(const unsigned char* data, int len) override;
    // Lifts the sustain pedal and silences every voice (during a take, lets every note go into
    // its release instead); the channels keep their programs.
    void reset() override;
    // The program channel `channel` (0-15) plays, -1 when the synthesizer has none.
    int program_of(int channel) const;
    // The bank of that program, -1 when the synthesizer has none.
    int bank_of(int channel) const;

    // File form: renders the sound up to that clock time (milliseconds).
    void render_until(int32_t ms);
    // The loopback of the sound: while a tap is attached, the live audio driver is let go and
    // the sound is pulled by render_float instead, at 44,100 Hz, stereo, interleaved, full
    // scale 1.0 (silence when the synthesizer did not start). Any thread; messages and pulls
    // take the same lock.
    void attach_tap();
    void detach_tap();
    void render_float(float* out, int frames);
    // Drops what is left of the synthesizer's block of 64 frames that the pulls reached, so
    // that the next pull starts on a block: a message then sounds at the same frame of the
    // pulls that follow whatever was pulled before (the synthesizer takes messages in at its
    // blocks' starts).
    void align_tap();
    // A take: from `start_take` to `end_take` the messages and the pulls go to a synthesizer
    // made afresh, which plays from the SoundFont already loaded (not read again). Every take
    // starts from the same state whatever was played before (a voice used earlier would start
    // its first block from the level it last had), and the synthesizer of the live play keeps
    // its own state meanwhile. Any thread; a second start begins a new take. The synthesizer of
    // the next take is made ahead: the first with the live one, the next on a thread of its own
    // after each take, which deletes the ended take's first; a take starts without the time it
    // takes to make one, and ends without the time it takes to delete one.
    void start_take();
    void end_take();
    static constexpr int kTapRate = 44100;
    // Called before each message (short, long or a reset) reaches the synthesizer, on the thread
    // that sends it, before the synthesizer is locked: a loopback that pulls lazily pulls what
    // it owes first, so that the message sounds at the frame it would have had if every pull
    // had been made at once. One hook at a time; null removes it, once a call under way ended.
    using BeforeMessage = void (*)(void* client);
    void set_before_message(BeforeMessage hook, void* client);

    // Where the sound goes, in words for the user (UTF-8).
    std::string destination() const;
    // Why the live synthesizer is not heard (synth_silence); empty for the file form, whose
    // sound goes into its file, and while the device is closed.
    std::string why_unheard() const override;

protected:
    bool do_open() override;
    void do_close() override;

    // A synthesizer with its own settings.
    struct Fluid {
        _fluid_hashtable_t* settings = nullptr;
        _fluid_synth_t* synth = nullptr;
    };
    static void delete_fluid(Fluid f);
    // Deletes the synthesizer of an ended take: on `spare_maker`, or on the thread that closes
    // the device. A device of a test may watch it; one that does closes itself before it goes.
    virtual void delete_take(Fluid ended);

private:
    void render_to_now();
    void before_message();  // calls the hook, if any
    void start_live_driver();  // under lock
    // Takes the take's synthesizer out of play, silenced and without the lent SoundFont, and
    // returns it (none when no take runs); under lock.
    Fluid retire_take();
    static Fluid make_fluid();  // as every take starts; none when it cannot be made
    // Starts `spare_maker` once the last one ended: it deletes `ended` (may be none), then makes
    // the next take's synthesizer when `make_next` and none is made (under lock).
    void to_worker(Fluid ended, bool make_next);
    // The synthesizer made ahead (made now when there is none); under lock.
    Fluid spare_take();
    void drop_spare();  // lets the synthesizer made ahead go (under lock)
    // The synthesizer that takes the messages and the pulls: the take's while one runs.
    _fluid_synth_t* heard() const { return take ? take : synth; }

    std::string wav_path;
    std::string driver_name;  // the audio driver that answered; empty when none
    bool sound_bank = false;  // a SoundFont was loaded
    bool headless = false;  // opened without an audio driver on purpose
    mutable std::mutex lock;
    _fluid_hashtable_t* settings = nullptr;
    _fluid_synth_t* synth = nullptr;
    _fluid_audio_driver_t* driver = nullptr;
    _fluid_file_renderer_t* renderer = nullptr;
    int sound_font = -1;  // the SoundFont's number in `synth`
    _fluid_hashtable_t* take_settings = nullptr;
    _fluid_synth_t* take = nullptr;
    // Deletes an ended take's synthesizer and makes `spare`; joined before `spare` is read or made
    // again.
    std::thread spare_maker;
    Fluid spare;  // the next take's synthesizer, never played (written by `spare_maker` only)
    _fluid_sfont_t* lent_font = nullptr;  // the SoundFont of `synth` that the take plays
    int64_t live_tap_frames = 0;  // `tap_frames` of `synth` while a take runs
    int64_t frames_done = 0;  // file form: frames rendered so far
    int32_t start_ms = 0;  // file form: clock time of frame 0
    int period = 64;  // frames per rendered block
    int taps = 0;  // loopbacks attached (under lock)
    int64_t tap_frames = 0;  // frames pulled since the synthesizer was made or its driver let go (under lock)
    std::vector<float> tap_samples;  // under lock
    std::FILE* message_log = nullptr;  // under lock
    std::mutex hook_lock;  // the hook and its client; held while the hook runs
    BeforeMessage hook = nullptr;
    void* hook_client = nullptr;
};

}  // namespace platform
