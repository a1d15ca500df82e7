// The audio settings: the choices offered for a device's formats, the typed sizes and the
// in-flight count kept below the ring, the bytes of "Audio.dat", and the dialog worked by
// injected clicks on test devices (OK writes the file and opens the devices with the choice,
// Cancel opens them with the settings of before). The dialog is written to a PNG.
#include "audio/AudioSettings.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "audio/CAudioManager.h"
#include "audio/WaveDevices.h"
#include "framework/CButton.h"
#include "framework/CTextedit.h"
#include "framework/UserFiles.h"
#include "support/AnsweredBoxes.h"
#include "support/DialogScript.h"
#include "support/FileSizeLimit.h"

using namespace audio_settings;

namespace {

// Reads the file byte for byte. A file that cannot be opened gives an empty text, not an error, so
// a missing file shows up as a failed comparison with the expected content.
std::string file_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AudioSettingsDecisions, FormatMasksGiveTheChoicesOffered)
{
    using Texts = std::vector<std::string>;
    // The fields from `known` to `channels` are what format_choices is given; the rest is what it
    // must answer. `sizes` is compared with the result's `bits`, and `group` with its `channels`.
    struct Case {
        const char* what;
        bool known;
        uint32_t mask, rate;
        uint16_t bits, channels;
        Texts rates;
        // Entries count from 1, and 0 means that the wanted value is not among the texts offered.
        // With three rates offered 44100 is entry 3; with "11025 Hz" alone it is 0.
        short rate_entry;
        Texts sizes;
        short bits_entry;
        bool mono, stereo;
        // The wanted channel count gives way to what the mask allows: 2 channels asked of a
        // mono-only device gives 1. With neither mono nor stereo on offer the answer is 1 too, as
        // the case without a device shows.
        short group;
    } cases[] = {
        {"every format",
         true,
         WAVE_FORMATS_ALL,
         44100,
         16,
         2,
         {"11025 Hz", "22050 Hz", "44100 Hz"},
         3,
         {"8 bits", "16 bits"},
         2,
         true,
         true,
         2},
        {"22.05 kHz 16-bit stereo only",
         true,
         WAVE_FORMAT_2S16,
         22050,
         16,
         2,
         {"22050 Hz"},
         1,
         {"16 bits"},
         1,
         false,
         true,
         2},
        {"mono 8-bit at 11.025 kHz, the settings not offered",
         true,
         WAVE_FORMAT_1M08,
         44100,
         16,
         2,
         {"11025 Hz"},
         0,
         {"8 bits"},
         0,
         true,
         false,
         1},
        {"mono and stereo, mono chosen",
         true,
         WAVE_FORMAT_4M16 | WAVE_FORMAT_4S16,
         44100,
         16,
         1,
         {"44100 Hz"},
         1,
         {"16 bits"},
         1,
         true,
         true,
         1},
        {"the 96 kHz bits count for channels and sizes only",
         true,
         0x40000,
         44100,
         16,
         1,
         {},
         0,
         {"16 bits"},
         1,
         true,
         false,
         1},
        {"no device", false, WAVE_FORMATS_ALL, 44100, 16, 2, {}, 0, {}, 0, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // When the device is not known the mask counts for nothing: the last case passes every
        // format and still expects empty lists.
        const FormatChoices f = format_choices(c.known, c.mask, c.rate, c.bits, c.channels);
        EXPECT_EQ(f.rates, c.rates);
        EXPECT_EQ(f.rate_entry, c.rate_entry);
        EXPECT_EQ(f.bits, c.sizes);
        EXPECT_EQ(f.bits_entry, c.bits_entry);
        EXPECT_EQ(f.mono, c.mono);
        EXPECT_EQ(f.stereo, c.stereo);
        EXPECT_EQ(f.channels, c.group);
    }
}

TEST(AudioSettingsDecisions, EntriesSizesAndBuffersInFlight)
{
    // An entry is the device number plus 3, so that the two special values come first: no device
    // (-2) is entry 1, the mapper (-1) entry 2, and the real devices, numbered from 0, start at
    // entry 3. The mapping must hold in both directions, since the dialog shows an entry and
    // stores a device.
    const struct {
        short entry, device;
    } devices[] = {{1, WAVE_NO_DEVICE}, {2, WAVE_MAPPER_ID}, {3, 0}, {5, 2}};
    for (const auto& d : devices) {
        EXPECT_EQ(device_of_entry(d.entry), d.device);
        EXPECT_EQ(entry_of_device(d.device), d.entry);
    }
    // Each text goes through both readers. A text that a reader does not recognise gives its
    // default, 44100 or 16, which is why "8 bits" expects a rate of 44100 and "11025 Hz" expects
    // 16 bits.
    const struct {
        const char* text;
        uint32_t rate;
        uint16_t bits;
    } texts[] = {{"11025 Hz", 11025, 16}, {"22050 Hz", 22050, 16}, {"44100 Hz", 44100, 16},
                 {"8 bits", 44100, 8},    {"16 bits", 44100, 16},  {"", 44100, 16}};
    for (const auto& t : texts) {
        EXPECT_EQ(rate_of_entry(t.text), t.rate) << t.text;
        EXPECT_EQ(bits_of_entry(t.text), t.bits) << t.text;
    }
    // Sizes are held within 400 to 64000. A negative number goes to the upper bound, not the
    // lower: -1 gives 64000.
    const struct {
        int32_t typed;
        uint32_t size;
    } sizes[] = {{0, 400}, {399, 400}, {400, 400}, {15000, 15000}, {64000, 64000}, {64001, 64000}, {-1, 64000}};
    for (const auto& s : sizes) EXPECT_EQ(typed_buffer_size(s.typed), s.size) << s.typed;
    // Ring entry k holds k + 1 buffers; in flight there are never as many as in the ring.
    const struct {
        // The entry kept is the smaller of the two, but at least 1. Ring entry 2 holds 3 buffers,
        // so an in-flight entry of 3 is cut to 2; an entry of 0 on either side still gives 1.
        short ring, flight, kept;
    } flights[] = {{1, 3, 1}, {1, 1, 1}, {2, 2, 2}, {2, 3, 2}, {19, 19, 19}, {5, 0, 1}, {0, 2, 1}};
    for (const auto& f : flights) EXPECT_EQ(in_flight_entry(f.ring, f.flight), f.kept) << f.ring << " " << f.flight;
}

// Runs the real dialog of a CAudioManager against test wave devices. A test lists its steps, run()
// opens the dialog and plays them, and the checks on the manager, the file and the devices follow
// once run() has returned.
class AudioSettingsDialog : public DialogScript {
public:
    std::string folder_prefix() const override { return "audio-settings"; }
    // The test devices must be in place before the manager opens, or it would open whatever
    // devices were set before. A failed open is fatal here, and gtest then skips the test body.
    void SetUp() override
    {
        DialogScript::SetUp();
        set_wave_devices(&devices);
        ASSERT_TRUE(man.open());
    }
    // The reverse of SetUp: the manager stops while the test devices are still installed, and only
    // then are they taken away.
    void TearDown() override
    {
        man.stop();
        set_wave_devices(nullptr);
        DialogScript::TearDown();
    }
    // audio_settings_path() has to be resolved before the standard file streams can use it. A
    // failure to resolve is recorded, but the caller goes on with whatever text it gets.
    std::string settings_file()
    {
        std::string resolved;
        EXPECT_TRUE(platform::resolve_path(audio_settings_path(), &resolved));
        return resolved;
    }
    // Looks for the dialog anew at each call, by three of its controls, and gives null while it is
    // not up. run() waits on that; the helpers below use the pointer unchecked, so call them only
    // from steps played while the dialog is open.
    CDialog* dialog() { return find_dialog(kOutRing, kInFlight, kDefaults); }
    // The steps are built before the dialog exists, so the base class gets a function that finds
    // the dialog when the step runs, not a pointer taken now.
    Steps choose(short id, short entry)
    {
        return DialogScript::choose([this] { return dialog(); }, id, entry);
    }
    // The second argument tells when the dialog is ready for the steps, the third opens it.
    void run(std::vector<Steps> groups)
    {
        DialogScript::run(
            std::move(groups), [this] { return dialog() != nullptr; }, [this] { man.edit(); });
    }
    short cur(short id) { return dialog()->popup(id)->get_cur(); }
    std::vector<std::string> entries(short id)
    {
        std::vector<std::string> out;
        // Popup entries count from 1 up to and including total().
        for (short n = 1; n <= dialog()->popup(id)->total(); n++) {
            CString text;
            dialog()->popup(id)->get_item(n, &text);
            out.push_back(text.get());
        }
        return out;
    }

    // Declared before the manager so that it is destroyed after it: members go in reverse order.
    TestWaveDevices devices{2, 44.1};
    CAudioManager man;
};

}  // namespace

TEST_F(AudioSettingsDialog, TheSettingsAreShownAndOkWritesAndOpensTheChoice)
{
    // The steps copy what they see into these variables, because the dialog can no longer be asked
    // once run() returns.
    std::vector<std::string> outputs, inputs, rates, sizes;
    short shown[8] = {};
    short flight_after_ring = 0;
    std::vector<std::string> rates_without_device;
    bool mono_enabled = true, stereo_enabled = true;
    // Read after SetUp has opened the devices, so that the check below counts only what the dialog
    // does.
    const int opened_before = devices.inputs_opened.load();
    run({{[&] {
             outputs = entries(kOutputDevice), inputs = entries(kInputDevice);
             rates = entries(kRate), sizes = entries(kBits);
             // The order of these ids is that of expected_shown below; change both together.
             const short ids[] = {kOutputDevice, kInputDevice, kRate, kBits, kOutRing, kInRing, kOutFlight, kInFlight};
             for (int i = 0; i < 8; i++) shown[i] = cur(ids[i]);
             snapshot(dialog(), "audio_settings.png");
         }},
         choose(kInFlight, 2),
         choose(kInRing, 1),  // 2 buffers in the ring: 1 in flight
         {[&] { flight_after_ring = cur(kInFlight); }},
         choose(kOutputDevice, 1),  // "----": no formats to offer
         {[&] {
             rates_without_device = entries(kRate);
             mono_enabled = dialog()->radio(kMono)->enabled();
             stereo_enabled = dialog()->radio(kStereo)->enabled();
             // The two texts end at opposite bounds: "-5" is stored as 64000, and "beaucoup",
             // which is no number, as 400.
             dialog()->te(kOutSize)->set_text("-5");
             dialog()->te(kInSize)->set_text("beaucoup");
             snapshot(dialog(), "audio_settings_no_output.png");
             click(dialog()->button(kOk));
         }}});

    EXPECT_EQ(outputs, (std::vector<std::string>{"----", "Sortie audio standard", "Sortie muette"}));
    // The names are in a one-byte encoding, with \xE9 for the accented e. The first literal is
    // split because a hex escape takes in every hex digit after it, and the "e" that follows would
    // be read as part of the number.
    EXPECT_EQ(inputs,
              (std::vector<std::string>{"----",
                                        "Entr\xE9"
                                        "e audio standard",
                                        "G\xE9n\xE9rateur de test 1", "G\xE9n\xE9rateur de test 2"}));
    EXPECT_EQ(rates, (std::vector<std::string>{"11025 Hz", "22050 Hz", "44100 Hz"}));
    EXPECT_EQ(sizes, (std::vector<std::string>{"8 bits", "16 bits"}));
    const short expected_shown[8] = {2, 2, 3, 2, 2, 2, 2, 2};  // standard devices, 44.1 kHz, 16 bits, 3 and 2
    for (int i = 0; i < 8; i++) EXPECT_EQ(shown[i], expected_shown[i]) << i;
    // Choosing a smaller ring lowers the in-flight entry from 2 to 1 while the dialog is still
    // open, not only on OK.
    EXPECT_EQ(flight_after_ring, 1);
    EXPECT_TRUE(rates_without_device.empty());
    EXPECT_FALSE(mono_enabled);
    EXPECT_FALSE(stereo_enabled);

    // Rate, bits and channels, then device, ring, size and in-flight count for the output, and the
    // same four for the input. The ring is written as a number of buffers, so entry 2 becomes 3.
    // Rate and bits stay 44100 and 16 although their lists had emptied with the output device.
    EXPECT_EQ(file_text(settings_file()), "44100\n16\n1\n-2\n3\n64000\n2\n-1\n2\n400\n1\n");
    EXPECT_EQ(man.outID, WAVE_NO_DEVICE);
    EXPECT_EQ(man.sampleMode, 1) << "no channel button enabled: mono";
    EXPECT_EQ(man.inTotalBuffer, 2);
    EXPECT_EQ(man.inConsecutiveBuffers, 1);
    EXPECT_EQ(devices.inputs_opened.load(), opened_before + 1) << "the input is opened again";
    EXPECT_TRUE(man.start_recording([](void*, short*, int32_t n) { return n; }, nullptr)) << "the worker runs again";
}

TEST_F(AudioSettingsDialog, CancelKeepsEverySettingAndDefaultsGiveTheDialogsDefaults)
{
    // Compares the whole list of values, so a setting that the steps do not touch is covered as
    // well.
    const std::vector<int32_t> before = audio_settings_values(man);
    const int opened_before = devices.inputs_opened.load();
    // Each choice differs from the setting in force, so one that leaked through Cancel would
    // change the values compared below.
    run({choose(kRate, 1),
         choose(kBits, 1),
         choose(kOutRing, 5),
         choose(kInputDevice, 4),
         {[&] { click(dialog()->radio(kMono)); }, [&] { click(dialog()->button(kCancel)); }}});
    EXPECT_EQ(audio_settings_values(man), before);
    EXPECT_FALSE(platform::file_exists(audio_settings_path())) << "Cancel writes nothing";
    EXPECT_EQ(devices.inputs_opened.load(), opened_before + 1) << "the devices are opened again";

    // The same manager is edited again. The choices made first must be gone once Defaults is
    // clicked, and OK then writes the defaults, not the choices.
    run({choose(kRate, 1),
         choose(kOutRing, 5),
         choose(kInputDevice, 4),
         {[&] { click(dialog()->radio(kMono)); }, [&] { click(dialog()->button(kDefaults)); },
          [&] { click(dialog()->button(kOk)); }}});
    // The dialog's default buffer size is 10000, while a manager that was never edited saves 15000
    // (see TheDefaultsAreWrittenLineByLine).
    EXPECT_EQ(file_text(settings_file()), "44100\n16\n2\n-1\n3\n10000\n2\n-1\n3\n10000\n2\n");
}

// A choice that the settings file could not take (a file the user made read-only) is told once
// the dialog is gone, with the file's name, and holds until the program ends; a choice the file
// took says nothing.
TEST_F(AudioSettingsDialog, OkSaysWhenTheSettingsFileCouldNotTakeTheChoice)
{
    // Its rate is not the 11025 Hz chosen below, so the file's content shows whether OK wrote it.
    const std::string before = "44100\n16\n2\n-1\n3\n15000\n2\n-1\n3\n15000\n2\n";
    const struct {
        const char* what;
        unsigned mode;
        bool told;
    } cases[] = {{"a file of the user's", 0644, false}, {"a read-only file", 0444, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The old file is removed first and the mode set last: the content has to be in place
        // before the file becomes read-only.
        const std::string file = settings_file();
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::filesystem::remove(file);
        std::ofstream(file, std::ios::binary) << before;
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        // Made anew for each case, so the boxes counted below belong to this case alone.
        AnsweredBoxes boxes;
        bool box_during_dialog = false;
        run({choose(kRate, 1), {[&] {
                 box_during_dialog = !boxes.asked.empty();
                 click(dialog()->button(kOk));
             }}});
        EXPECT_FALSE(box_during_dialog);
        EXPECT_EQ(man.sampleFrequency, 11025u) << "the choice holds";
        std::string chosen;
        // audio_settings_values gives the values in the order of the file, one to a line, so the
        // expected text can be built from the manager itself.
        for (int32_t v : audio_settings_values(man)) chosen += std::to_string(v) + "\n";
        EXPECT_EQ(file_text(file), c.told ? before : chosen);
        // Fatal on a mismatch, because asked[0] is read next.
        ASSERT_EQ(boxes.asked.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_NE(boxes.asked[0].text.find("r\xE9glages audio n'ont pas pu"), std::string::npos)
                << boxes.asked[0].text;
            EXPECT_NE(boxes.asked[0].text.find("/Audio.dat"), std::string::npos) << boxes.asked[0].text;
        }
        ::chmod(file.c_str(), 0644);
        // The manager lives through both cases. Without this the second would start at 11025 Hz,
        // and choosing that rate would change nothing.
        man.sampleFrequency = 44100;
    }
}

TEST(AudioSettingsFile, TheDefaultsAreWrittenLineByLine)
{
    // Never opened: saving needs no devices, and the values are those the constructor gives.
    CAudioManager man;
    const std::string folder = std::string(test_output_dir()) + "/audio-settings-file";
    std::filesystem::remove_all(folder);
    use_user_folder(folder);
    // Not a fatal check, so that a failure still reaches the line that takes the user folder back.
    // The folder was removed above, so "Prefs" is made on the way.
    EXPECT_TRUE(man.save());
    use_user_folder("");
    EXPECT_EQ(file_text(folder + "/Prefs/Audio.dat"), "44100\n16\n2\n-1\n3\n15000\n2\n-1\n3\n15000\n2\n");
    // A folder that cannot be made: false, nothing claimed.
    const std::string blocked = folder + "/blocked";
    // The temporary stream is closed at the end of this statement, so a plain file stands at the
    // path before save() tries to use it as a folder.
    std::ofstream(blocked) << "a file where the folder should be";
    use_user_folder(blocked);
    EXPECT_FALSE(man.save());
    use_user_folder("");
}

// Settings that cannot be written whole leave those written before as they were: a full disk (a
// size limit on the files a process writes stands for it) or a file the user made read-only;
// through a symbolic link they are written where it leads, the link kept.
TEST(AudioSettingsFile, TheSettingsAreWrittenWholeOrNotAtAll)
{
    // Differs from the defaults in rate and channels, so old and new content cannot be confused.
    const std::string before = "48000\n16\n1\n-1\n3\n15000\n2\n-1\n3\n15000\n2\n";
    const std::string defaults = "44100\n16\n2\n-1\n3\n15000\n2\n-1\n3\n15000\n2\n";
    const std::string folder = std::string(test_output_dir()) + "/audio-settings-whole";
    const std::string file = folder + "/Prefs/Audio.dat", elsewhere = folder + "/elsewhere.dat";
    const struct {
        const char* what;
        // The settings take 37 bytes. A limit of 20 ends inside the sixth line, after "1500" of
        // "15000", so a write straight into the file would leave a wrong size that still reads as
        // a number.
        rlim_t room;  // the largest file the process may write
        bool linked;  // "Audio.dat" a symbolic link to `elsewhere`
        unsigned mode;
        bool written;
    } cases[] = {
        {"room enough", RLIM_INFINITY, false, 0644, true},  {"no room at all", 0, false, 0644, false},
        {"room for part of it", 20, false, 0644, false},    {"a read-only file", RLIM_INFINITY, false, 0444, false},
        {"a linked file", RLIM_INFINITY, true, 0644, true}, {"a linked file without room", 0, true, 0644, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "/Prefs");
        // The file that holds the bytes: content, mode and temporary name all concern it, while
        // `file` may be only the link to it.
        const std::string target = c.linked ? elsewhere : file;
        std::ofstream(target, std::ios::binary) << before;
        if (c.linked) std::filesystem::create_symlink(elsewhere, file);
        std::filesystem::permissions(target, static_cast<std::filesystem::perms>(c.mode));
        const std::optional<bool> written = within_file_size(c.room, [&] {
            use_user_folder(folder);
            // A new manager holds the defaults, so `defaults` is what a successful save must
            // leave.
            return CAudioManager().save();
        });
        // Fatal, since the optional is dereferenced next.
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(*written, c.written);
        EXPECT_EQ(file_text(target), c.written ? defaults : before);
        // Renaming a new file onto the link's own path would put a plain file in its place; this
        // check catches that.
        EXPECT_EQ(std::filesystem::is_symlink(file), c.linked);
        // The temporary file would lie beside the target, in the linked cases too, and must be
        // gone after a failure as well as a success.
        EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));
    }
    std::filesystem::remove_all(folder);
}
