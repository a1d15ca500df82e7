#include "midi/MidiConfig.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/CApplication.h"
#include "framework/CButton.h"
#include "framework/CDialog.h"
#include "framework/CLabel.h"
#include "framework/CList.h"
#include "framework/ControlHandlers.h"
#include "framework/MessageBoxes.h"
#include "framework/UserFiles.h"
#include "midi/CMidi.h"
#include "platform/Cp1252.h"
#include "platform/FileSystem.h"
#include "platform/Menu.h"
#include "platform/MidiDevices.h"
#include "score/DocumentServices.h"

namespace {

constexpr short kConfigOk = 1, kConfigCancel = 2, kInput = 5, kOutput = 6, kModel = 8, kEcho = 9, kScale = 10,
                kScaleSilence = 12;
constexpr short kResultOk = 1000, kResultCancel = 1001;
constexpr short kScalePeriod = 10;  // ms of the timer while the test scale plays
const char kOtherModel[] = "MODELE-1";

short input_count()
{
    short n = 0;
    while (platform::midi_in_device(n)) n++;
    return n;
}

// A device's name as the popup shows it; "?" for a device without one.
const char* shown_name(const char* name)
{
    return name && *name ? name : "?";
}

// Closes the ports and queues, writes the settings file, and opens them again from memory;
// whether the settings file was written.
bool restart(CMidi* midi)
{
    midi->midi_dispatch_quit();
    midi->midi_quit(0);
    const bool written = midi->write_prefs();
    midi->midi_init(0);
    midi->midi_dispatch_init();
    return written;
}

void select_output(CDialog* d, const Midi_prefs& prefs)
{
    if (CPopup* p = d->popup(kOutput)) p->set_cur(prefs.port[1] <= 0 ? 1 : (short)(prefs.port[1] + 1));
}

// Thirteen rising semitones from middle C on port 1, 85 ticks each, 100 ticks apart, from
// 500 ticks on.
void test_scale(CMidi* midi)
{
    midi->midi_prefs.cur_port = 1;
    application->timer.set_timer_resolution(kScalePeriod);
    // The clock's tick now: `time_unit` stands still while the scheduler rests.
    const int32_t now = midi->current_tick();
    for (int n = 60; n <= 72; n++) {
        char on[4] = {(char)0x90, (char)n, 0x40, 0};
        char off[4] = {(char)0x80, (char)n, 0x00, 0};
        midi->send(1, now + 500 + 100 * (n - 60), 3, on, 1);
        midi->send(1, now + 585 + 100 * (n - 60), 3, off, 1);
    }
}

// Beside the scale's button: why the scale is not heard, or nothing.
void show_scale_silence(CDialog* d, const std::string& why)
{
    if (CLabel* l = d->label(kScaleSilence)) l->set_text(why.empty() ? "" : ("Rien ne s'entend :\r" + why).c_str());
}

// The settings file as it stands, to be put back byte for byte.
struct SavedFile {
    std::string path;
    bool existed = false;
    std::string bytes;

    void take()
    {
        path = user_system_file("MIDIWIN.PFR");
        std::ifstream in(path, std::ios::binary);
        existed = !path.empty() && in.good();
        if (existed) bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Whole or not at all, and only when it no longer holds those bytes: a full disk leaves the
    // file as the dialog left it, never empty or cut. Whether the file is as it was.
    bool put_back() const
    {
        if (path.empty()) return true;
        if (!existed) {
            std::remove(path.c_str());
            return !std::ifstream(path, std::ios::binary).good();
        }
        std::ifstream in(path, std::ios::binary);
        if (in.good() && std::string(std::istreambuf_iterator<char>(in), {}) == bytes) return true;
        return platform::write_system_text_whole(path, bytes);
    }
};

}  // namespace

std::string port_silence(const CMidi& midi, short port)
{
    if (port < 1 || port > 4 || midi.midi_prefs.port[port] <= 0)
        return platform::utf8_to_cp1252("aucune sortie MIDI n'est choisie");
    const platform::MidiOutDevice* out = midi.midi_out_handle[port];
    if (!out) return platform::utf8_to_cp1252("la sortie MIDI n'a pas pu s'ouvrir");
    return platform::utf8_to_cp1252(out->why_unheard());
}

void tell_port_silence(const CMidi& midi)
{
    if (!application || !application->hwnd) return;
    const std::string why = port_silence(midi, 1);
    platform::set_menu_bar_notice(application->hwnd, why.empty() ? std::string() : "Sans son : " + why);
}

bool midi_restart_at_close(short result, bool restarted_meanwhile)
{
    return result != kResultOk && restarted_meanwhile;
}

void midi_config()
{
    CMidi* midi = application ? application->midi : nullptr;
    if (!midi) return;
    const short inputs = input_count();
    const short outputs = platform::midi_out_count();
    const Midi_prefs saved = midi->midi_prefs;
    SavedFile file;
    file.take();

    CDialog* d = new CDialog("MISC", "MUSIC.RES", MIDI_CONFIG_DIALOG, default_dialog_handler, 0);
    Midi_prefs& prefs = midi->midi_prefs;
    if (CPopup* p = d->popup(kInput)) {
        p->clear();
        p->add("---");
        for (short k = 0; k < inputs; k++) p->add(shown_name(platform::midi_in_device(k)->name()));
        p->set_cur((short)(prefs.par1[1] + 1));
    }
    if (CPopup* p = d->popup(kOutput)) {
        p->clear();
        p->add("---");
        for (short k = 0; k < outputs; k++) p->add(shown_name(platform::midi_out_device(k)->name()));
    }
    select_output(d, prefs);
    if (CCheck* c = d->check(kEcho)) c->set_value(prefs.echo[1]);
    if (CPopup* p = d->popup(kModel)) p->set_cur(std::strcmp(prefs.synthe[1], kOtherModel) == 0 ? 2 : 1);
    const short period = application->timer.get_timer_resolution();
    bool restarted = false;  // a device or echo change restarted the layer
    bool unwritten = false;  // the settings file does not hold the last change

    Event ev;
    while (d->run_modal(&ev)) {
        if (ev.type != EvControl) continue;
        switch (ev.item) {
        case kConfigOk:
            d->result = kResultOk;
            d->close();
            break;
        case kConfigCancel:
            d->result = kResultCancel;
            d->close();
            break;
        case kInput:
            prefs.par1[1] = (short)(d->popup(kInput)->get_cur() - 1);
            if (prefs.par1[1] < 0) prefs.par1[1] = 0;
            unwritten = !restart(midi);
            restarted = true;
            break;
        case kOutput:
            prefs.port[1] = (short)(d->popup(kOutput)->get_cur() - 1);
            if (prefs.port[1] < 0) prefs.port[1] = 0;
            select_output(d, prefs);
            unwritten = !restart(midi);
            restarted = true;
            show_scale_silence(d, std::string());
            tell_port_silence(*midi);
            break;
        case kEcho:
            prefs.echo[1] = d->check(kEcho)->get_value() ? 1 : 0;
            unwritten = !restart(midi);
            restarted = true;
            break;
        case kScale:
            if (prefs.port[1] != 0) test_scale(midi);
            show_scale_silence(d, port_silence(*midi, 1));
            break;
        default: break;
        }
    }

    if (application->timer.get_timer_resolution() != period) application->timer.set_timer_resolution(period);
    const bool tell_unwritten = d->result == kResultOk && unwritten;
    bool tell_not_put_back = false;
    if (d->result == kResultOk) {
        const char* model = d->popup(kModel) && d->popup(kModel)->get_cur() == 2 ? kOtherModel : "GM-1";
        std::strncpy(prefs.synthe[1], model, sizeof prefs.synthe[1] - 1);
        prefs.synthe[1][sizeof prefs.synthe[1] - 1] = 0;
    } else {
        prefs = saved;
        // The restart writes the settings of before as this program writes them.
        const bool rewritten = midi_restart_at_close(d->result, restarted) && restart(midi);
        // As it was, even when it was not written by this program; a file that took neither
        // still holds a device or an echo the user cancelled, which the next start would read.
        tell_not_put_back = !file.put_back() && !rewritten;
    }
    tell_port_silence(*midi);
    delete d;
    // Once the dialog is gone, so that the box stands alone.
    if (tell_unwritten) tell_settings_unwritten("MIDI", platform::utf8_to_cp1252(file.path));
    if (tell_not_put_back) tell_settings_not_put_back("MIDI", platform::utf8_to_cp1252(file.path));
}

void midi_config_command()
{
    working_mode = 4;
    midi_config();
    working_mode = 2;
}
