// The built-in synthesizer: a scale queued through the port layer, rendered into a WAV file
// on the virtual clock, is audible and lasts as long as the play.
#include "MidiFixture.h"

#include "platform/MidiSynth.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include "support/SoxStat.h"

namespace {}  // namespace

class BuiltInSynth : public MidiFixture {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "FluidSynth loads its SoundFont with an OpenMP runtime that ThreadSanitizer cannot see into";
#endif
        MidiFixture::SetUp();
    }
};

TEST_F(BuiltInSynth, ScaleRendersAudibleWaveOfTheRightLength)
{
    ASSERT_FALSE(platform::midi_soundfont_path().empty()) << "a General MIDI SoundFont is installed";
    std::string wav = dir + "/scale.wav";
    platform::MidiDeviceList list;
    list.outputs.push_back(std::make_unique<platform::MidiSynthDevice>(wav));
    platform::set_midi_devices(std::move(list));
    write_prefs("1\n0 0000 0 0 0 0 0 \"\"\n0 0000 0 0 0 0 0 \"\"\n0 0000 0 0 0 0 0 \"\"\n0 0000 0 0 0 0 0 \"\"\n");
    make_midi();
    midi->auto_config();
    ASSERT_EQ(midi->midi_prefs.port[1], 1) << "the built-in synthesizer is chosen";
    midi->tempo = 120;
    char piano[4] = {static_cast<char>(0xC0), 0, 0, 0};
    midi->send(1, 0, 2, piano, 0);
    const int scale[8] = {60, 62, 64, 65, 67, 69, 71, 72};
    for (int i = 0; i < 8; i++) {
        send3(1, i * 480, 0x90, scale[i], 100);
        send3(1, i * 480 + 400, 0x80, scale[i], 0);
    }
    midi->run();
    run_until(4500);
    midi.reset();  // closing the port renders up to the clock's time

    EXPECT_NEAR(sox_stat(wav, "Length (seconds)"), 4.5, 0.01);
    EXPECT_GT(sox_stat(wav, "Maximum amplitude"), 0.01) << "not silent";
    EXPECT_GT(sox_stat(wav, "RMS     amplitude"), 0.001);
    // A picture of the scale for a person to look at: eight rising notes, half a second each.
    std::string png = dir + "/scale-spectrogram.png";
    std::system(("sox '" + wav + "' -n remix 1 rate 4k spectrogram -y 300 -x 600 -o '" + png + "'").c_str());
    EXPECT_EQ(access(png.c_str(), R_OK), 0);
}

// Silencing the port (a stop, the end of a touch) stops every voice at once (only the reverb's
// echo of what played dies away after it) but leaves each channel its program: what plays next sounds on the score's instruments without their set-up
// again (once every channel went back to the piano). A system reset message still resets them.
TEST_F(BuiltInSynth, SilencingThePortKeepsEachChannelsProgram)
{
    ASSERT_FALSE(platform::midi_soundfont_path().empty()) << "a General MIDI SoundFont is installed";
    const std::string wav = dir + "/silenced.wav";
    platform::MidiSynthDevice synth(wav);
    ASSERT_TRUE(synth.open());
    const auto send = [&](int status, int d1, int d2) { synth.short_msg((uint32_t)(status | d1 << 8 | d2 << 16)); };
    send(0xC2, 24, 0);  // a nylon guitar on channel 3
    send(0xC4, 32, 0);  // an acoustic bass on channel 5
    send(0xB2, 64, 127);  // its pedal down
    send(0x92, 60, 100);
    clock.set(500);
    synth.render_until(500);
    synth.reset();
    EXPECT_EQ(synth.program_of(2), 24);
    EXPECT_EQ(synth.program_of(4), 32);
    clock.set(1500);
    synth.render_until(1500);
    send(0xFF, 0, 0);  // a system reset message
    EXPECT_EQ(synth.program_of(2), 0);
    synth.close();
    const double note = sox_stat(wav, "Maximum amplitude");
    EXPECT_GT(note, 0.01) << "the note sounded";
    // Its voice stops at the reset, pedal or not; what the room's reverberation still holds of it
    // dies away within the next second.
    const std::string stopped = dir + "/silenced-stopped.wav", later = dir + "/silenced-later.wav";
    ASSERT_EQ(std::system(("sox '" + wav + "' '" + stopped + "' trim 0.6").c_str()), 0);
    ASSERT_EQ(std::system(("sox '" + wav + "' '" + later + "' trim 1.2").c_str()), 0);
    EXPECT_LT(sox_stat(stopped, "Maximum amplitude"), note / 10) << "the voice stopped at the reset";
    EXPECT_LT(sox_stat(later, "Maximum amplitude"), 0.001) << "silent soon after";
}

TEST_F(BuiltInSynth, LivePortStartsWithoutAudioDevice)
{
    platform::MidiDeviceList list;
    list.outputs.push_back(std::make_unique<platform::MidiSynthDevice>());
    platform::set_midi_devices(std::move(list));
    write_prefs("1\n1 0000 0 0 0 0 0 \"GM-1\"\n0 0000 0 0 0 0 0 \"\"\n0 0000 0 0 0 0 0 \"\"\n0 0000 0 0 0 0 0 \"\"\n");
    make_midi();
    ASSERT_NE(midi->midi_out_handle[1], nullptr);
    char note[3] = {static_cast<char>(0x90), 60, 100};
    EXPECT_EQ(midi->midi_out(3, note, 1), 1);
    midi->reset_midi_out(1, 1);
    auto* synth = static_cast<platform::MidiSynthDevice*>(midi->midi_out_handle[1]);
    EXPECT_NE(synth->destination().find("synth"), std::string::npos);
}

TEST_F(BuiltInSynth, FreshProgramDirectoryPlaysIntoTheBuiltInSynthesizer)
{
    platform::set_midi_devices(platform::midi_default_devices());
    make_midi();
    EXPECT_EQ(midi->midi_out_handle[1], nullptr) << "a new settings file names no device";
    midi->auto_config();
    ASSERT_NE(midi->midi_out_handle[1], nullptr);
    EXPECT_EQ(midi->midi_out_handle[1], platform::midi_out_device(0));
    EXPECT_EQ(platform::midi_out_device(0)->technology(), platform::MIDI_TECH_WAVETABLE);
    EXPECT_STREQ(midi->midi_prefs.synthe[1], "GM-1");
    send3(1, 0, 0x90, 60, 100);
    midi->run();
    midi.reset();
    std::ifstream f(prefs_path());
    std::string first, second;
    std::getline(f, first);
    std::getline(f, second);
    EXPECT_EQ(second, "1 0000 0 1 0 0 0 \"GM-1\"");
}

TEST(SynthSilence, SaysTheFirstThingThatKeepsTheSoundFromBeingHeard)
{
    struct Case {
        platform::SynthSound sound;
        const char* said;
    };
    const Case cases[] = {
        {{true, true, false, "pulseaudio"}, ""},
        {{true, true, false, "alsa"}, ""},
        {{true, true, false, ""}, "aucune sortie audio n'a répondu"},
        {{true, true, true, ""}, "le programme tourne sans son (BRINDLECOT_HEADLESS)"},
        {{true, false, false, "alsa"}, "aucune banque de sons General MIDI installée"},
        {{true, false, true, ""}, "aucune banque de sons General MIDI installée"},
        {{false, false, false, ""}, "le synthétiseur intégré n'a pas démarré"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        EXPECT_EQ(platform::synth_silence(c.sound), c.said);
    }
}

TEST_F(BuiltInSynth, TheLiveSynthesizerTellsWhyItIsNotHeard)
{
    // The tests run without an audio driver on purpose.
    ASSERT_NE(std::getenv("BRINDLECOT_HEADLESS"), nullptr);
    platform::MidiSynthDevice live;
    EXPECT_EQ(live.why_unheard(), "") << "closed: nothing to say";
    ASSERT_TRUE(live.open());
    const std::string expected = platform::midi_soundfont_path().empty()
        ? "aucune banque de sons General MIDI installée"
        : "le programme tourne sans son (BRINDLECOT_HEADLESS)";
    EXPECT_EQ(live.why_unheard(), expected);
    live.close();
    platform::MidiSynthDevice to_file(dir + "/silence.wav");
    ASSERT_TRUE(to_file.open());
    EXPECT_EQ(to_file.why_unheard(), "") << "the file form's sound goes into its file";
}

TEST_F(BuiltInSynth, LiveSynthesizerLooksForSoundQuietly)
{
    // Without the headless setting the synthesizer tries the sound server, then ALSA; on a
    // machine without either, only its own line may reach the standard error.
    std::string saved = std::getenv("BRINDLECOT_HEADLESS") ? std::getenv("BRINDLECOT_HEADLESS") : "";
    unsetenv("BRINDLECOT_HEADLESS");
    std::string errors = dir + "/stderr.txt";
    std::fflush(stderr);
    int kept = dup(2);
    FILE* f = std::fopen(errors.c_str(), "w");
    dup2(fileno(f), 2);
    {
        platform::MidiSynthDevice synth;
        EXPECT_TRUE(synth.open());
        EXPECT_EQ(synth.short_msg(0x90 | 60 << 8 | 1 << 16), 0);
        synth.close();
    }
    std::fflush(stderr);
    dup2(kept, 2);
    close(kept);
    std::fclose(f);
    if (!saved.empty()) setenv("BRINDLECOT_HEADLESS", saved.c_str(), 1);
    std::ifstream in(errors);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("ALSA lib"), std::string::npos) << text;
}
