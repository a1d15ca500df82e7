#pragma once
// The audio export ("Exporter en AUDIO..."): plays the open score and records the sound of the
// wave input into a WAV file, with the chosen format and gains, and two level meters.
//
// The road: the command asks for the file, opens its dialog and starts recording at once so
// that the meters show the input; Export creates the file and starts the play; the audio
// worker hands each recorded buffer to `AudioExport::record`, which applies the gains,
// measures the peaks and appends the block, converted, to the file; the export ends when the
// user stops it or when the play ends, after one more second of recording. Through the
// built-in synthesizer's loopback the whole export runs on an offline drive (OfflineDrive.h),
// as fast as the machine renders.
//
// The state the worker and the GUI thread share is an `AudioExport`: atomics only, the file
// handed over after `Create` and taken back after the worker has stopped recording.

#include "audio/CAudioFile.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CAudioManager;

// The file to write: ".wav" is appended unless the file's own name ends with ".wav" or
// ".WAV" (a folder named "x.wav" does not count).
std::string wav_file_path(const std::string& chosen);

// One sample scaled by `percent`, truncated toward zero and held to the sample's range.
int32_t gained_16(int32_t sample, int32_t percent);
int32_t gained_8(int32_t sample, int32_t percent);  // unsigned, 128 the zero
// Scales a buffer in place: the left gain on left (and mono) samples, the right on right.
void apply_gains(unsigned char* buffer, int32_t bytes, const PcmFormat& format, int32_t left_percent,
                 int32_t right_percent);
// The peak of each channel in the 16-bit range (8-bit samples scaled up; mono on both).
void measure_peaks(const unsigned char* buffer, int32_t bytes, const PcmFormat& format, int32_t* left, int32_t* right);
// A meter's value in percent of full scale.
short meter_value(int32_t peak);
// What the dialog's meters follow, for the frame timer's pace: they move while the score plays
// or the file is written, and after that while a level measured or shown is above their zero,
// as they fall back to it; then they are still.
struct MeterLevels {
    bool playing = false;
    bool exporting = false;
    int32_t peak_left = 0, peak_right = 0;  // the last measured peaks
    short shown_left = 0, shown_right = 0;  // the meters' values
};
bool meters_moving(const MeterLevels& m);
// How the export plays the score: through the play-along's automatic play, as the effects
// panel's Start does it (its soloists muted or heard and its panel volumes applied), when a
// play-along view and its effects panel are open; otherwise the score's own playback.
enum class ExportPlay { Automatic, Score };
ExportPlay export_play_route(bool play_along_view, bool effects_panel);
// What closing the dialog (Annuler, its window closed, the program quitting) does to the play: an
// export running is finished, its play stopped with the file; otherwise a play that the dialog's
// Écouter started stops with the dialog, and one it found going is left alone.
enum class LeavingPlay { FinishExport, StopListening, LeaveAlone };
LeavingPlay leaving_play(bool exporting, bool listening_started_here);
// The two lines of the box that says a WAV file could not be written to its end, from why:
// a piece too long for the format (`full`), else a write the system refused.
struct WriteFailure {
    const char* what;
    const char* then;
};
WriteFailure write_failure_text(bool full);
// The file format of the dialog's popups: rate entry 1-3, channel entry 1-2, bits entry 1-2.
PcmFormat export_file_format(short rate_entry, short channels_entry, short bits_entry);
// The instrument of each of the built-in synthesizer's sixteen channels: its bank and program,
// -1 when unknown.
struct ChannelPreset {
    int bank = -1;
    int program = -1;
};
using ChannelPresets = std::array<ChannelPreset, 16>;
// The short messages (status | data1 << 8 | data2 << 16) that give the port back the instruments
// it had before a play the dialog started on it ("Écouter" sets the score's own instruments up,
// the soloists' with them, over what the instruments panel chose): for each channel whose
// instrument changed, its bank select when the bank is a MIDI one, then its program change.
// Nothing for a channel unknown before or after.
std::vector<uint32_t> presets_given_back(const ChannelPresets& before, const ChannelPresets& now);

class AudioExport {
public:
    // The recording callback (on the audio worker): gains, peaks, then the file when set.
    static int32_t record(void* self, short* buffer, int32_t bytes);

    PcmFormat recording;  // the manager's format; set before recording starts
    std::atomic<int32_t> gain_left{100}, gain_right{100};
    std::atomic<int32_t> peak_left{0}, peak_right{0};
    std::atomic<CAudioFile*> file{nullptr};
    std::atomic<int64_t> bytes_recorded{0};
};

// The file the export is to write, asked for in the save dialog with `proposed`, the score's
// name, as its name (a slash in it made an underscore):
// empty when the user cancels, or when a file of that name is there already and the user keeps
// it (asked as the save and the MIDI export ask).
std::string ask_export_file(const char* proposed);

// The menu command: on the front view's score, with the program's wave device manager.
void exporter_audio();
