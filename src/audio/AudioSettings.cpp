/*
 * Shows the audio settings dialog, turns its entries into the manager's fields and writes them to
 * a text file. `CAudioManager::edit` drives it: it stops the manager, runs a `SettingsDialog`,
 * saves after OK and opens the devices again. Inside `run`, the popups are filled from the wave
 * devices and set from the manager, then the formats on offer are worked out from the output
 * device chosen. `take` alone copies the choices back, so Cancel leaves the manager's settings
 * untouched. The free functions hold the rules on plain values, without the dialog.
 */
#include "audio/AudioSettings.h"

#include <algorithm>
#include <memory>

#include "audio/CAudioManager.h"
#include "audio/WaveDevices.h"
#include "framework/CApplication.h"
#include "framework/CButton.h"
#include "framework/CDialog.h"
#include "framework/CList.h"
#include "framework/CTextedit.h"
#include "framework/ControlHandlers.h"
#include "framework/MessageBoxes.h"
#include "framework/UserFiles.h"
#include "platform/FileSystem.h"

using namespace audio_settings;

namespace {

constexpr short kSettingsDialog = 35;
constexpr short kNoDeviceEntry = 1, kStandardEntry = 2;
constexpr short kDefaultRingEntry = 2, kDefaultFlightEntry = 2;  // 3 buffers, 2 in flight
constexpr short kStereoGroup = 2;
constexpr uint32_t kDefaultRate = 44100;
constexpr uint16_t kDefaultBits = 16;

// The format bits of each choice: the three rate groups, then the channel counts and sample
// sizes across the 11.025, 22.05, 44.1 and 96 kHz groups.
constexpr uint32_t k11kFormats = 0x00F, k22kFormats = 0x0F0, k44kFormats = 0xF00;
// Each hex digit is one rate group, and its four bits run from the lowest: 8-bit mono, 8-bit
// stereo, 16-bit mono, 16-bit stereo. Hence 5 for mono, A for stereo, 3 for 8 bits and C for 16.
// The zero digit, between the 44.1 and 96 kHz groups, is a group that no mask here counts.
constexpr uint32_t kMonoFormats = 0x50555, kStereoFormats = 0xA0AAA;
constexpr uint32_t k8BitFormats = 0x30333, k16BitFormats = 0xC0CCC;

struct RateChoice {
    uint32_t mask, rate;
    const char* text;
};
constexpr RateChoice kRates[] = {
    {k11kFormats, 11025, "11025 Hz"}, {k22kFormats, 22050, "22050 Hz"}, {k44kFormats, 44100, "44100 Hz"}};
struct BitsChoice {
    uint32_t mask;
    uint16_t bits;
    const char* text;
};
constexpr BitsChoice kSizes[] = {{k8BitFormats, 8, "8 bits"}, {k16BitFormats, 16, "16 bits"}};

const char kNoDevice[] = "----";
const char kStandardOutput[] = "Sortie audio standard";
const char kStandardInput[] = "Entr\xE9"
                              "e audio standard";

// The dialog of one run of `CAudioManager::edit`.
class SettingsDialog {
public:
    explicit SettingsDialog(CAudioManager& m) : man(m) {}
    // True when the user chose OK; the manager's settings are then the dialog's.
    bool run();

private:
    void fill_devices();
    void show_settings();
    void refresh();
    void defaults();
    void take();
    void keep_flight_below_ring(short ring, short flight);
    short entry(short id);
    std::string entry_text(short id);
    void select(short id, short n);
    void select_text(short id, const char* text);

    CAudioManager& man;
    // Made by `run` and gone before it returns; the helpers use it without a test, so they may run
    // only in between.
    std::unique_ptr<CDialog> dial;
    bool refresh_needed = true;
};

short SettingsDialog::entry(short id)
{
    CPopup* p = dial->popup(id);
    return p ? p->get_cur() : 0;
}

// Empty when the popup is missing or has no current entry, which `rate_of_entry` and
// `bits_of_entry` then turn into their defaults.
std::string SettingsDialog::entry_text(short id)
{
    CPopup* p = dial->popup(id);
    if (!p || p->get_cur() < 1) return std::string();
    CString text;
    p->get_item(p->get_cur(), &text);
    return text.get() ? text.get() : "";
}

void SettingsDialog::select(short id, short n)
{
    if (CPopup* p = dial->popup(id)) p->set_cur(n);
}

// Selects the first entry that contains `text`, and leaves the current one when none does, as for
// a rate the device lacks.
void SettingsDialog::select_text(short id, const char* text)
{
    CPopup* p = dial->popup(id);
    if (!p) return;
    for (short k = 1; k <= p->total(); k++) {
        CString entry_text;
        p->get_item(k, &entry_text);
        if (entry_text.get() && std::string(entry_text.get()).find(text) != std::string::npos) {
            p->set_cur(k);
            return;
        }
    }
}

void SettingsDialog::fill_devices()
{
    WaveDeviceSystem& devices = wave_devices();
    const struct {
        short id;
        const char* standard;
        bool output;
    } popups[] = {{kOutputDevice, kStandardOutput, true}, {kInputDevice, kStandardInput, false}};
    for (const auto& d : popups) {
        CPopup* p = dial->popup(d.id);
        if (!p) continue;
        p->clear();
        // These two must come first and in this order: `device_of_entry` counts on device 0 being
        // entry 3.
        p->add(kNoDevice);
        p->add(d.standard);
        const short count = d.output ? devices.output_count() : devices.input_count();
        for (short k = 0; k < count; k++) {
            WaveDeviceCaps caps;
            const bool known = d.output ? devices.output_caps(k, &caps) : devices.input_caps(k, &caps);
            // A device whose name cannot be had still gets an entry; skipping it would shift the
            // later devices to wrong numbers.
            p->add(known && !caps.name.empty() ? caps.name.c_str() : "?");
        }
    }
}

void SettingsDialog::show_settings()
{
    select(kOutputDevice, entry_of_device(man.outID));
    select(kInputDevice, entry_of_device(man.inID));
    if (CTextedit* t = dial->te(kOutSize)) t->set_long(static_cast<int32_t>(man.outBufferSize));
    if (CTextedit* t = dial->te(kInSize)) t->set_long(static_cast<int32_t>(man.inBufferSize));
    // Ring entry k means k + 1 buffers: a ring of 3 is entry 2. The in-flight entry is the count
    // itself.
    select(kOutRing, static_cast<short>(man.outTotalBuffer - 1));
    select(kInRing, static_cast<short>(man.inTotalBuffer - 1));
    select(kOutFlight, man.outConsecutiveBuffers);
    select(kInFlight, man.inConsecutiveBuffers);
}

void SettingsDialog::refresh()
{
    refresh_needed = false;
    WaveDeviceCaps caps;
    const bool known = wave_devices().output_caps(device_of_entry(entry(kOutputDevice)), &caps);
    const FormatChoices c = format_choices(known, caps.formats, man.sampleFrequency, man.sampleBits, man.sampleMode);
    const struct {
        short id;
        const std::vector<std::string>& texts;
        short selected;
    } lists[] = {{kRate, c.rates, c.rate_entry}, {kBits, c.bits, c.bits_entry}};
    for (const auto& l : lists)
        if (CPopup* p = dial->popup(l.id)) {
            p->clear();
            for (const std::string& t : l.texts) p->add(t.c_str());
            // A `selected` of 0 means that the manager's value is not offered: the first entry is
            // taken instead, or none when the list is empty.
            p->set_cur(l.selected ? l.selected : (p->total() ? 1 : 0));
        }
    const struct {
        short id;
        bool enabled;
    } buttons[] = {{kMono, c.mono}, {kStereo, c.stereo}};
    for (const auto& b : buttons)
        if (CRadio* r = dial->radio(b.id)) {
            if (b.enabled)
                r->enable();
            else
                r->disable();
        }
    if (CRadio* r = dial->radio(kMono)) r->set_group_value(c.channels);
}

void SettingsDialog::defaults()
{
    select(kOutputDevice, kStandardEntry);
    select(kInputDevice, kStandardEntry);
    select_text(kRate, "44100 Hz");
    select_text(kBits, "16 bits");
    if (CRadio* r = dial->radio(kMono)) r->set_group_value(kStereoGroup);
    for (short id : {kOutSize, kInSize})
        if (CTextedit* t = dial->te(id)) t->set_long(kDefaultsBufferSize);
    for (short id : {kOutRing, kInRing}) select(id, kDefaultRingEntry);
    for (short id : {kOutFlight, kInFlight}) select(id, kDefaultFlightEntry);
}

// Called when either popup changes, since a smaller ring can make the in-flight count too large as
// well: with 4 in flight, going down to ring entry 2 selects 2.
void SettingsDialog::keep_flight_below_ring(short ring, short flight)
{
    const short corrected = in_flight_entry(entry(ring), entry(flight));
    if (corrected != entry(flight)) select(flight, corrected);
}

void SettingsDialog::take()
{
    man.outID = device_of_entry(entry(kOutputDevice));
    man.inID = device_of_entry(entry(kInputDevice));
    CTextedit* out_size = dial->te(kOutSize);
    CTextedit* in_size = dial->te(kInSize);
    man.outBufferSize = typed_buffer_size(out_size ? out_size->get_long() : 0);
    man.inBufferSize = typed_buffer_size(in_size ? in_size->get_long() : 0);
    man.outTotalBuffer = static_cast<short>(entry(kOutRing) + 1);
    man.inTotalBuffer = static_cast<short>(entry(kInRing) + 1);
    // The limit is applied again because the values shown at the start have not passed through
    // `keep_flight_below_ring`.
    man.outConsecutiveBuffers = in_flight_entry(entry(kOutRing), entry(kOutFlight));
    man.inConsecutiveBuffers = in_flight_entry(entry(kInRing), entry(kInFlight));
    man.sampleFrequency = rate_of_entry(entry_text(kRate));
    man.sampleBits = bits_of_entry(entry_text(kBits));
    CRadio* mono = dial->radio(kMono);
    man.sampleMode = static_cast<uint16_t>(mono ? mono->get_group_value() : kStereoGroup);
}

bool SettingsDialog::run()
{
    dial = std::make_unique<CDialog>("MISC", "MUSIC.RES", kSettingsDialog, default_dialog_handler, 0);
    // The order matters: entries must exist before one is selected, and `refresh` reads the output
    // device that `show_settings` selected.
    fill_devices();
    show_settings();
    refresh();
    dial->first_focus = kOk;
    application->add_to_idle(dial.get());
    bool chosen = false, done = false;
    Event ev;
    while (!done && dial->run_modal(&ev)) {
        if (ev.type != EvControl) continue;
        switch (ev.item) {
        case kOk:
            take();
            chosen = done = true;
            break;
        case kCancel: done = true; break;
        case kOutputDevice:
        case kInputDevice: refresh_needed = true; break;
        case kOutRing:
        case kOutFlight: keep_flight_below_ring(kOutRing, kOutFlight); break;
        case kInRing:
        case kInFlight: keep_flight_below_ring(kInRing, kInFlight); break;
        case kDefaults: defaults(); break;
        default: break;
        }
        if (refresh_needed) refresh();
    }
    // Taken off the idle list before it is deleted, so that the list is not left with a dangling
    // pointer.
    application->remove_from_idle(dial.get());
    dial.reset();
    return chosen;
}

}  // namespace

std::string audio_settings_path()
{
    return user_file("Prefs\\Audio.dat");
}

std::vector<int32_t> audio_settings_values(const CAudioManager& m)
{
    return {static_cast<int32_t>(m.sampleFrequency),
            m.sampleBits,
            m.sampleMode,
            m.outID,
            m.outTotalBuffer,
            static_cast<int32_t>(m.outBufferSize),
            m.outConsecutiveBuffers,
            m.inID,
            m.inTotalBuffer,
            static_cast<int32_t>(m.inBufferSize),
            m.inConsecutiveBuffers};
}

short device_of_entry(short entry)
{
    return static_cast<short>(entry - kFirstDeviceEntry);
}
short entry_of_device(short device)
{
    return static_cast<short>(device + kFirstDeviceEntry);
}

// Entries are counted from 1 over the rates really offered: with the mask 0xFF0 and a rate of
// 44100, the list holds 22050 and 44100 Hz and `rate_entry` is 2. One set bit in a group is enough
// to offer its rate, so a listed rate need not exist at every size and channel count.
FormatChoices format_choices(bool known, uint32_t formats, uint32_t rate, uint16_t bits, uint16_t channels)
{
    FormatChoices c;
    if (!known) return c;
    for (const RateChoice& r : kRates)
        if (formats & r.mask) {
            c.rates.push_back(r.text);
            if (rate == r.rate) c.rate_entry = static_cast<short>(c.rates.size());
        }
    for (const BitsChoice& b : kSizes)
        if (formats & b.mask) {
            c.bits.push_back(b.text);
            if (bits == b.bits) c.bits_entry = static_cast<short>(c.bits.size());
        }
    c.mono = (formats & kMonoFormats) != 0;
    c.stereo = (formats & kStereoFormats) != 0;
    if (c.mono && channels == 1) c.channels = 1;
    if (c.stereo && channels == 2) c.channels = 2;
    return c;
}

uint32_t rate_of_entry(const std::string& text)
{
    for (const RateChoice& r : kRates)
        if (text.find(r.text) != std::string::npos) return r.rate;
    return kDefaultRate;
}

uint16_t bits_of_entry(const std::string& text)
{
    // "16 bits" does not contain "8 bits", so searching for the shorter name first cannot mistake
    // one size for the other.
    for (const BitsChoice& b : kSizes)
        if (text.find(b.text) != std::string::npos) return b.bits;
    return kDefaultBits;
}

// The conversion to unsigned comes first: -1 becomes 4,294,967,295 and is cut to the largest size,
// while the 0 that `take` passes for a missing field gives the smallest.
uint32_t typed_buffer_size(int32_t typed)
{
    return std::clamp(static_cast<uint32_t>(typed), CAudioManager::kSmallestBuffer, CAudioManager::kLargestBuffer);
}

// Ring entry 2 (3 buffers) with in-flight entry 3 gives 2. The upper bound is kept at 1 or more
// because `std::clamp` needs its bounds in order, even for the 0 of a missing ring popup.
short in_flight_entry(short ring_entry, short flight_entry)
{
    return std::clamp<short>(flight_entry, 1, std::max<short>(ring_entry, 1));
}

void CAudioManager::edit()
{
    stop();  // the worker closes both devices, frees the buffers and ends
    // `save` runs only after OK; a cancelled dialog writes nothing and gives no message.
    const bool unwritten = SettingsDialog(*this).run() && !save();
    // Needed after Cancel too, since `stop` has closed the devices in either case.
    open();
    // Once the dialog is gone: the choice holds until the program ends.
    if (unwritten) tell_settings_unwritten("audio", platform::system_path(audio_settings_path()));
}

bool CAudioManager::save() const
{
    const std::string path = audio_settings_path();
    const size_t folder_end = path.find_last_of('\\');
    if (folder_end != std::string::npos) platform::make_directory(path.substr(0, folder_end));
    std::string text;
    // One number a line, without names: a value is known by its place alone, so the order of
    // `audio_settings_values` is the file format.
    for (int32_t v : audio_settings_values(*this)) text += std::to_string(v) + "\n";
    // Whole or not at all: a full disk or a crash leaves the settings written before.
    return platform::write_text_whole(path, text);
}
