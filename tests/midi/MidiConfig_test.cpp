// The MIDI configuration dialog worked by injected clicks on test devices: device changes
// restart the MIDI layer and rewrite the settings file at once, the test scale queues its
// notes, OK keeps the changes and the synthesizer model, anything else puts the settings file
// and the timer period back as they were. The dialog is written to a PNG.
#include "midi/MidiConfig.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>

#include "support/AnsweredBoxes.h"
#include "support/DialogScript.h"
#include "framework/CButton.h"
#include "framework/CLabel.h"
#include "platform/Menu.h"
#include "midi/CMidi.h"
#include "platform/MidiClock.h"
#include "platform/MidiTestDevices.h"
#include "score/DocumentServices.h"
#include "framework/CString.h"

namespace {

std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Port 1 on output device 1 and input device 1, no echo, model "GM-1"; written by hand, with
// spacing of its own, so that a rewrite shows.
const char kPrefs[] = "1\n"
                      "1  0000 1 0 0 0 0 \"GM-1\"\n"
                      "2 0000 0 0 0 0 0 \"\"\n"
                      "0 0000 0 0 0 0 0 \"\"\n"
                      "0 0000 0 0 0 0 0 \"\"\n";

class MidiConfigDialog : public DialogScript {
public:
    std::string folder_prefix() const override { return "midi-config"; }
    void SetUp() override
    {
        DialogScript::SetUp();
        platform::set_midi_clock(&clock);
        platform::MidiDeviceList list;
        for (int i = 0; i < 3; i++) {
            auto dev = std::make_unique<platform::MidiRecordingDevice>("Sortie " + std::to_string(i + 1));
            out.push_back(dev.get());
            list.outputs.push_back(std::move(dev));
        }
        list.inputs.push_back(std::make_unique<platform::MidiInjectedDevice>("Clavier"));
        platform::set_midi_devices(std::move(list));
    }
    void TearDown() override
    {
        steps.stop();
        midi.reset();
        application->midi = nullptr;
        platform::set_midi_clock(nullptr);
        DialogScript::TearDown();
    }

    std::string prefs_path() const { return folder + "/MISC/MIDIWIN.PFR"; }
    // The messages waiting on port `port`, in its queue or its backlog, read under the locks the
    // timer's thread takes to move them.
    short waiting_on(short port)
    {
        Midi_node& n = midi->midi_node[port];
        std::scoped_lock lock(n.ready, n.backlog);
        return (short)(n.tot_msg + n.tot_send_backlog.load());
    }

    void start_midi(const std::string& prefs = kPrefs)
    {
        std::ofstream(prefs_path(), std::ios::binary) << prefs;
        midi = std::make_unique<CMidi>();
        application->timer.remove_timer_task(run_midi);
        application->midi = midi.get();
    }

    CDialog* dialog() { return find_dialog(10, 9, 6); }
    Steps choose(short id, short entry)
    {
        return DialogScript::choose([this] { return dialog(); }, id, entry);
    }

    // The dialog through its menu command, worked by the steps.
    void run(std::vector<Steps> groups)
    {
        DialogScript::run(
            std::move(groups), [this] { return dialog() != nullptr; }, [] { midi_config_command(); });
        application->timer.remove_timer_task(run_midi);  // the tests run the scheduler themselves
    }
    void snapshot(const std::string& name) { DialogScript::snapshot(dialog(), name); }
    std::string entry(short id, short n)
    {
        CString text;
        dialog()->popup(id)->get_item(n, &text);
        return text.get();
    }

    platform::MidiVirtualClock clock;
    std::vector<platform::MidiRecordingDevice*> out;
    std::unique_ptr<CMidi> midi;
};

}  // namespace

TEST_F(MidiConfigDialog, ChangesAreLiveAndCancelPutsFileAndTimerBack)
{
    start_midi();
    application->timer.set_timer_resolution(250);
    ASSERT_EQ(midi->midi_out_handle[1], out[0]);
    std::vector<std::string> inputs, outputs;
    short shown_output = 0, shown_input = 0, shown_model = 0, shown_echo = -1, period = 0, queued = 0;
    std::string written;
    run({{[&] {
             CDialog* d = dialog();
             for (short n = 1; n <= d->popup(5)->total(); n++) inputs.push_back(entry(5, n));
             for (short n = 1; n <= d->popup(6)->total(); n++) outputs.push_back(entry(6, n));
             shown_input = d->popup(5)->get_cur();
             shown_output = d->popup(6)->get_cur();
             shown_model = d->popup(8)->get_cur();
             shown_echo = d->check(9)->get_value();
         }},
         choose(6, 3),  // "Sortie 2"
         {[&] {
              written = read_all(prefs_path());
              click(dialog()->button(10));  // the test scale
          },
          [&] {
              period = application->timer.get_timer_resolution();
              queued = waiting_on(1);
              snapshot("midi_config.png");
              click(dialog()->check(9));  // echo on
          },
          [&] { click(dialog()->button(2)); }}});

    EXPECT_EQ(inputs, (std::vector<std::string>{"---", "Clavier"}));
    EXPECT_EQ(outputs, (std::vector<std::string>{"---", "Sortie 1", "Sortie 2", "Sortie 3"}));
    EXPECT_EQ(shown_input, 2);
    EXPECT_EQ(shown_output, 2);
    EXPECT_EQ(shown_model, 1);
    EXPECT_EQ(shown_echo, 0);
    EXPECT_EQ(written.substr(0, 8), "1\n2 0000") << "the new device is written at once:\n" << written;
    EXPECT_EQ(period, 10) << "the scale plays with a 10 ms timer";
    EXPECT_EQ(queued, 26) << "thirteen notes, each with its end";

    EXPECT_EQ(read_all(prefs_path()), kPrefs) << "Cancel puts the file back as it was";
    EXPECT_EQ(application->timer.get_timer_resolution(), 250);
    EXPECT_EQ(midi->midi_prefs.port[1], 1);
    EXPECT_EQ(midi->midi_prefs.echo[1], 0);
    EXPECT_EQ(midi->midi_out_handle[1], out[0]) << "the earlier device is open again";
    EXPECT_EQ(working_mode, 2);
}

TEST_F(MidiConfigDialog, TheTestScaleGoesOutOnTheChosenPort)
{
    start_midi();
    run({choose(6, 4),  // "Sortie 3"
         {[&] { click(dialog()->button(10)); }, [&] { click(dialog()->button(1)); }}});
    EXPECT_EQ(midi->midi_prefs.port[1], 3);
    ASSERT_EQ(midi->midi_out_handle[1], out[2]);
    out[2]->clear();
    const int32_t end = clock.now_ms() + 5000;
    for (int32_t t = clock.now_ms() + 5; t <= end; t += 5) {
        clock.set(t);
        midi->run();
    }
    std::vector<int> ons;
    for (const auto& m : out[2]->log())
        if (!m.sysex && m.bytes[0] == 0x90) ons.push_back(m.bytes[1]);
    EXPECT_EQ(ons, (std::vector<int>{60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72}));
    EXPECT_NE(read_all(prefs_path()), kPrefs);
}

// An output whose sound goes nowhere a person hears, as the built-in synthesizer without an
// audio output.
class UnheardDevice : public platform::MidiRecordingDevice {
public:
    using MidiRecordingDevice::MidiRecordingDevice;
    std::string why_unheard() const override { return "aucune sortie audio n'a r\xC3\xA9pondu"; }
};

TEST_F(MidiConfigDialog, TheTestScaleSaysWhyItIsNotHeardAndTheWindowToo)
{
    platform::MidiDeviceList list;
    list.outputs.push_back(std::make_unique<platform::MidiRecordingDevice>("Sortie 1"));
    list.outputs.push_back(std::make_unique<UnheardDevice>("Synth\xE9tiseur"));
    platform::set_midi_devices(std::move(list));
    start_midi();
    const auto label = [&] {
        const CLabel* l = dialog()->label(12);
        return l ? std::string(l->text.get()) : std::string("(no label beside the scale)");
    };
    const auto scale = [&] { click(dialog()->button(10)); };
    std::vector<std::string> said, notices;
    const auto note = [&] {
        said.push_back(label());
        notices.push_back(platform::menu_bar_notice(application->hwnd));
    };
    run({{note, scale, note},
         choose(6, 3),  // the unheard output
         {note, scale, note, [&] { snapshot("midi_config_unheard.png"); }},
         choose(6, 1),  // "---"
         {scale, note, [&] { click(dialog()->button(1)); }}});
    const std::vector<std::string> labels{"", "",  // heard: nothing to say
                                          "", "Rien ne s'entend :\raucune sortie audio n'a r\xE9pondu",
                                          "Rien ne s'entend :\raucune sortie MIDI n'est choisie"};
    EXPECT_EQ(said, labels);
    const std::vector<std::string> frame{"", "", "Sans son : aucune sortie audio n'a r\xE9pondu",
                                         "Sans son : aucune sortie audio n'a r\xE9pondu",
                                         "Sans son : aucune sortie MIDI n'est choisie"};
    EXPECT_EQ(notices, frame) << "the frame's menu bar says it as soon as the output changes";
    EXPECT_EQ(port_silence(*midi, 1), "aucune sortie MIDI n'est choisie");
    EXPECT_EQ(platform::menu_bar_notice(application->hwnd), "Sans son : aucune sortie MIDI n'est choisie");
}

// A device change that the settings file could not take (a file the user made read-only) is
// told at OK, with the file's name: the change holds until the program ends, the file is as it
// was. A change the file took says nothing.
TEST_F(MidiConfigDialog, OkSaysWhenTheSettingsFileCouldNotTakeTheChanges)
{
    const struct {
        const char* what;
        unsigned mode;
        bool told;
    } cases[] = {{"a file of the user's", 0644, false}, {"a read-only file", 0444, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_midi();
        ASSERT_EQ(::chmod(prefs_path().c_str(), c.mode), 0);
        AnsweredBoxes boxes;
        run({choose(6, 3), {[&] { click(dialog()->button(1)); }}});  // "Sortie 2", OK
        EXPECT_EQ(midi->midi_prefs.port[1], 2);
        EXPECT_EQ(read_all(prefs_path()).substr(0, 8), c.told ? "1\n1  000" : "1\n2 0000");
        ASSERT_EQ(boxes.asked.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_NE(boxes.asked[0].text.find("r\xE9glages MIDI n'ont pas pu"), std::string::npos);
            EXPECT_NE(boxes.asked[0].text.find("MIDIWIN.PFR"), std::string::npos) << boxes.asked[0].text;
        }
        ::chmod(prefs_path().c_str(), 0644);
        midi.reset();
        application->midi = nullptr;
    }
}

TEST_F(MidiConfigDialog, OkWithOnlyTheModelChangedRestartsNothing)
{
    start_midi();
    char far[4] = {(char)0x90, 60, 100, 0};
    midi->send(1, 1 << 28, 3, far, 0);  // a restart would drop it
    run({choose(8, 2), {[&] { click(dialog()->button(1)); }}});
    EXPECT_STREQ(midi->midi_prefs.synthe[1], "MODELE-1");
    EXPECT_EQ(midi->midi_node[1].tot_msg, 1);
    EXPECT_EQ(read_all(prefs_path()), kPrefs) << "the model reaches the file at the next write";
}

TEST_F(MidiConfigDialog, StoredValuesShownAndWhatTheUserEndsWith)
{
    struct Case {
        const char* prefs;
        std::vector<Steps> (*steps)(MidiConfigDialog*);
        short shown_output, shown_model;
        short port_after;
        const char* model_after;
        short queued;
    };
    auto ok = [](MidiConfigDialog* f) -> std::vector<Steps> { return {{[f] { f->click(f->dialog()->button(1)); }}}; };
    auto none_then_scale = [](MidiConfigDialog* f) -> std::vector<Steps> {
        return {f->choose(6, 1),
                {[f] { f->click(f->dialog()->button(10)); }, [f] { f->click(f->dialog()->button(1)); }}};
    };
    auto closed = [](MidiConfigDialog* f) -> std::vector<Steps> {
        return {f->choose(6, 3), {[f] { f->dialog()->close(); }}};  // neither OK nor Cancel
    };
    auto escape = [](MidiConfigDialog* f) -> std::vector<Steps> { return {f->choose(8, 2), {[f] { f->escape(); }}}; };
    const Case cases[] = {
        {"1\n-1 0000 0 0 0 0 0 \"modele-1\"\n0 0000 0 0 0 0 0 \"\"\n0 0000 0 0 0 0 0 \"\"\n0 0000 0 0 0 0 0 \"\"\n", ok,
         1, 1, -1, "GM-1", 0},
        {"1\n0 0000 0 0 0 0 0 \"MODELE-1\"\n0 0000 0 0 0 0 0 \"\"\n0 0000 0 0 0 0 0 \"\"\n0 0000 0 0 0 0 0 \"\"\n", ok,
         1, 2, 0, "MODELE-1", 0},
        {kPrefs, none_then_scale, 2, 1, 0, "GM-1", 0},
        {kPrefs, closed, 2, 1, 1, "GM-1", 0},
        {kPrefs, escape, 2, 1, 1, "GM-1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefs);
        start_midi(c.prefs);
        short shown_output = 0, shown_model = 0;
        auto steps = c.steps(this);
        steps.insert(steps.begin(), {[&] {
                         shown_output = dialog()->popup(6)->get_cur();
                         shown_model = dialog()->popup(8)->get_cur();
                     }});
        run(steps);
        EXPECT_EQ(shown_output, c.shown_output);
        EXPECT_EQ(shown_model, c.shown_model);
        EXPECT_EQ(midi->midi_prefs.port[1], c.port_after);
        EXPECT_STREQ(midi->midi_prefs.synthe[1], c.model_after);
        EXPECT_EQ(midi->midi_node[1].tot_msg, c.queued);
        midi.reset();
        application->midi = nullptr;
    }
}

TEST_F(MidiConfigDialog, ListsTheDevicesOfTheMachine)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "FluidSynth loads its SoundFont with an OpenMP runtime that ThreadSanitizer cannot see into";
#endif
    platform::set_midi_devices(platform::midi_default_devices());
    start_midi("1\n1 0000 0 0 0 0 0 \"GM-1\"\n0 0000 0 0 0 0 0 \"\"\n0 0000 0 0 0 0 0 \"\"\n0 0000 0 0 0 0 0 \"\"\n");
    std::vector<std::string> outputs;
    short inputs = 0;
    run({{[&] {
        for (short n = 1; n <= dialog()->popup(6)->total(); n++) outputs.push_back(entry(6, n));
        inputs = dialog()->popup(5)->total();
        snapshot("midi_config_devices.png");
        click(dialog()->button(1));
    }}});
    ASSERT_EQ((short)outputs.size(), platform::midi_out_count() + 1);
    EXPECT_EQ(outputs[0], "---");
    EXPECT_EQ(outputs[1], platform::midi_out_device(0)->name()) << "the built-in synthesizer comes first";
    for (short k = 1; k < platform::midi_out_count(); k++)
        EXPECT_EQ(outputs[k + 1], platform::midi_out_device(k)->name()) << "a sequencer port";
    short ins = 0;
    while (platform::midi_in_device(ins)) ins++;
    EXPECT_EQ(inputs, ins + 1);
}

TEST(MidiRestartAtClose, OnlyACancelledDialogWhoseDevicesChangedRestartsTheLayerAgain)
{
    struct Case {
        short result;
        bool restarted_meanwhile;
        bool restarts;
    };
    const Case cases[] = {
        {1000, false, false},  // OK: the changes stay
        {1000, true, false},  {1001, false, false},  // Cancel with the ports as they were: the music plays on
        {1001, true, true},  // Cancel after a device or echo change: the earlier ports again
        {0, false, false},  // closed another way, nothing changed
        {0, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(midi_restart_at_close(c.result, c.restarted_meanwhile), c.restarts)
            << c.result << " " << c.restarted_meanwhile;
}

TEST_F(MidiConfigDialog, CancelWithTheDevicesUnchangedLeavesThePlayingMusicAlone)
{
    struct Case {
        const char* how;
        std::vector<Steps> (*steps)(MidiConfigDialog*);
        short queued;  // the note queued far ahead, and the scale's notes when it was played
    };
    auto escape = [](MidiConfigDialog* f) -> std::vector<Steps> { return {{[f] { f->escape(); }}}; };
    auto cancel = [](MidiConfigDialog* f) -> std::vector<Steps> {
        return {{[f] { f->click(f->dialog()->button(2)); }}};
    };
    auto model_then_cancel = [](MidiConfigDialog* f) -> std::vector<Steps> {
        return {f->choose(8, 2), {[f] { f->click(f->dialog()->button(2)); }}};
    };
    auto scale_then_escape = [](MidiConfigDialog* f) -> std::vector<Steps> {
        return {{[f] { f->click(f->dialog()->button(10)); }, [f] { f->escape(); }}};
    };
    auto closed = [](MidiConfigDialog* f) -> std::vector<Steps> { return {{[f] { f->dialog()->close(); }}}; };
    const Case cases[] = {
        {"Escape", escape, 1},
        {"Annuler", cancel, 1},
        {"another model, then Annuler", model_then_cancel, 1},
        {"the test scale, then Escape", scale_then_escape, 27},
        {"closed", closed, 1},
    };
    constexpr int32_t kPlayedTo = 9600;  // the clock of a score that has played five measures
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        start_midi();
        midi->time_unit = kPlayedTo;
        char far[4] = {(char)0x90, 60, 100, 0};
        midi->send(1, kPlayedTo + 480, 3, far, 0);  // the next beat of the music playing
        run(c.steps(this));
        EXPECT_EQ(waiting_on(1), c.queued) << "a restart drops what is queued";
        EXPECT_GE(midi->time_unit.load(), kPlayedTo) << "a restart sets the clock back to 0";
        EXPECT_EQ(midi->midi_out_handle[1], out[0]);
        EXPECT_EQ(read_all(prefs_path()), kPrefs);
        midi.reset();
        application->midi = nullptr;
    }
}

namespace {

// Holds the files this process writes to `room` bytes while it lives, as a full disk would: a
// write beyond fails instead of stopping the process.
class FileRoom {
public:
    explicit FileRoom(rlim_t room)
    {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{room, before_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileRoom()
    {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, handler_);
    }
    FileRoom(const FileRoom&) = delete;
    FileRoom& operator=(const FileRoom&) = delete;

private:
    rlimit before_{};
    void (*handler_)(int) = SIG_DFL;
};

}  // namespace

// Cancel on a disk without room for the settings file put back leaves a whole file, never an
// empty or cut one: the file as it was when nothing changed, else the settings of before as the
// program writes them when the device change is undone.
TEST_F(MidiConfigDialog, CancelWithoutRoomOnTheDiskLeavesTheSettingsFileWhole)
{
    // kPrefs's settings as the program writes them (one byte shorter: no second blank).
    const std::string rewritten = "1\n"
                                  "1 0000 1 0 0 0 0 \"GM-1\"\n"
                                  "2 0000 0 0 0 0 0 \"\"\n"
                                  "0 0000 0 0 0 0 0 \"\"\n"
                                  "0 0000 0 0 0 0 0 \"\"\n";
    const struct {
        const char* what;
        bool device_changed;  // "Sortie 2" chosen before Annuler
        rlim_t room;  // the largest file written while Annuler is clicked
        std::string kept;
    } cases[] = {
        {"nothing changed, no room at all", false, 0, kPrefs},
        {"a device changed, room for the program's file only", true, rewritten.size(), rewritten},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_midi();
        std::vector<Steps> steps;
        if (c.device_changed) steps.push_back(choose(6, 3));
        std::unique_ptr<FileRoom> room;
        steps.push_back({[&] {
            room = std::make_unique<FileRoom>(c.room);
            click(dialog()->button(2));  // Annuler
        }});
        run(steps);
        room.reset();
        EXPECT_EQ(read_all(prefs_path()), c.kept);
        EXPECT_FALSE(std::filesystem::exists(prefs_path() + ".tmp"));
        EXPECT_EQ(midi->midi_prefs.port[1], 1);
        midi.reset();
        application->midi = nullptr;
    }
}

// Annuler after a device change on a disk that takes no file at all leaves the settings file
// holding the device cancelled, which the next start reads: a box says so, with the file's name,
// once the dialog is gone. A disk that takes the settings of before, or a dialog that changed
// nothing, says nothing.
TEST_F(MidiConfigDialog, CancelSaysWhenTheSettingsFileKeepsTheDeviceCancelled)
{
    const struct {
        const char* what;
        bool device_changed;  // "Sortie 2" chosen before Annuler
        rlim_t room;  // the largest file written while Annuler is clicked
        std::string starts;  // what the settings file starts with afterwards
        bool told;
    } cases[] = {
        {"a device changed, room enough", true, 1 << 20, "1\n1  000", false},
        {"a device changed, no room at all", true, 0, "1\n2 0000", true},
        {"nothing changed, no room at all", false, 0, "1\n1  000", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_midi();
        AnsweredBoxes boxes;
        std::vector<Steps> steps;
        if (c.device_changed) steps.push_back(choose(6, 3));
        std::unique_ptr<FileRoom> room;
        steps.push_back({[&] {
            room = std::make_unique<FileRoom>(c.room);
            click(dialog()->button(2));  // Annuler
        }});
        run(steps);
        room.reset();
        EXPECT_EQ(read_all(prefs_path()).substr(0, 8), c.starts);
        EXPECT_EQ(midi->midi_prefs.port[1], 1) << "the device of before plays until the end";
        ASSERT_EQ(boxes.asked.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_NE(boxes.asked[0].text.find("r\xE9glages MIDI d'avant n'ont pas pu"), std::string::npos)
                << boxes.asked[0].text;
            EXPECT_NE(boxes.asked[0].text.find("MIDIWIN.PFR"), std::string::npos) << boxes.asked[0].text;
        }
        midi.reset();
        application->midi = nullptr;
    }
}
