#pragma once
// The synthesizer's own samples of one audio export, kept whole so that the file can be written
// at one level for the whole take: its loudest sample just under full scale, nothing limited or
// clipped, whether the score is a lone melody or a dense arrangement.
//
// The samples (interleaved stereo floats at the synthesizer's rate, full scale 1.0) go to an
// unnamed temporary file while the export renders, on the renderer's thread; the GUI thread
// reads them back once the recording has stopped. One thread at a time: the loopback hands the
// take over under its render lock.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

// The level of an exported file's loudest sample: -1 dBFS.
constexpr float kExportPeak = 0.891f;

// The factor that brings a take whose loudest sample is `peak` to `kExportPeak`; silence keeps 1.
float normalising_scale(float peak);
// `count` samples times `scale` as 16-bit samples, rounded and held to the 16-bit range.
void scaled_to_16(const float* in, int16_t* out, size_t count, float scale);

class ExportTake {
public:
    ExportTake();
    ~ExportTake();
    ExportTake(const ExportTake&) = delete;
    ExportTake& operator=(const ExportTake&) = delete;

    // False when no temporary file could be made (nothing is kept then).
    bool ok() const { return file != nullptr && !failed; }
    // Appends `frames` interleaved stereo frames.
    void add(const float* samples, int32_t frames);
    float peak() const { return loudest; }
    int64_t frames() const { return kept; }
    // The take from its start as 16-bit stereo blocks of at most `block_frames` frames, each
    // sample times `scale`; `block` gets the bytes and their count. False when it cannot be read.
    bool replay(float scale, int32_t block_frames, const std::function<void(unsigned char*, int32_t)>& block);

private:
    std::FILE* file;
    bool failed = false;
    float loudest = 0.0f;
    int64_t kept = 0;
};
