// The MIDI port settings ("MIDIWIN.PFR"): the input is read as the settings file by a MIDI layer
// over test devices (three outputs, two inputs), which opens whatever ports it names. What is
// read keeps a current port of 1 to 4 and names of 9 characters at most, and is written back
// as a file that reads again as the same settings.
#include "ProgramFolder.h"

#include "midi/CMidi.h"
#include "platform/MidiClock.h"
#include "platform/MidiTestDevices.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The test devices and a clock that stands still, made once.
void use_test_devices()
{
    static const bool made = [] {
        static platform::MidiVirtualClock clock;
        platform::set_midi_clock(&clock);
        platform::MidiDeviceList list;
        for (int i = 0; i < 3; i++)
            list.outputs.push_back(std::make_unique<platform::MidiRecordingDevice>("Sortie " + std::to_string(i + 1)));
        for (int i = 0; i < 2; i++) list.inputs.push_back(std::make_unique<platform::MidiInjectedDevice>());
        platform::set_midi_devices(std::move(list));
        return true;
    }();
    (void)made;
}

// One MIDI layer for the whole run, its ports closed between inputs: making a layer for each
// input (its queues, its scheduler) took half the run's time.
CMidi* layer()
{
    static CMidi* const midi = [] {
        CMidi* m = new CMidi;
        application->timer.remove_timer_task(run_midi);  // nothing runs the scheduler here
        application->midi = m;
        m->midi_quit(0);
        return m;
    }();
    return midi;
}

// The settings as the layer reads them from the settings file, opening the ports they name;
// closing the ports writes them back.
Midi_prefs read_and_write_back()
{
    CMidi* midi = layer();
    midi->midi_init(1);
    const Midi_prefs read = midi->midi_prefs;
    midi->midi_quit(1);
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_headless_program();
    use_test_devices();
    const std::string file = fuzz::program_folder() + "/MISC/MIDIWIN.PFR";
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    const Midi_prefs read = read_and_write_back();
    if (read.cur_port < 1 || read.cur_port > 4) std::abort();
    for (short p = 1; p <= 4; p++)
        if (std::strlen(read.synthe[p]) > 9) std::abort();
    const Midi_prefs again = read_and_write_back();
    for (short p = 1; p <= 4; p++)
        if (again.port[p] != read.port[p] || again.adresse[p] != read.adresse[p] || again.par1[p] != read.par1[p] ||
            again.echo[p] != read.echo[p] || again.par3[p] != read.par3[p] || again.par4[p] != read.par4[p] ||
            again.par5[p] != read.par5[p] || std::strcmp(again.synthe[p], read.synthe[p]) != 0)
            std::abort();
    return 0;
}
