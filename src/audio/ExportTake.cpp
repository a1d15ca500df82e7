/*
 * Spools float samples to disk while tracking their peak, then reads them back in blocks converted
 * to 16 bits. A scale computed from `peak()` holds for the whole take only after the last `add`.
 */
#include "audio/ExportTake.h"

#include <algorithm>
#include <cmath>

float normalising_scale(float peak)
{
    // A peak of 0.5 gives 1.782; the test keeps silence from dividing by zero.
    return peak > 0.0f ? kExportPeak / peak : 1.0f;
}

void scaled_to_16(const float* in, int16_t* out, size_t count, float scale)
{
    for (size_t i = 0; i < count; i++)
        out[i] = static_cast<int16_t>(std::lrint(std::clamp(in[i] * scale * 32768.0f, -32768.0f, 32767.0f)));
}

ExportTake::ExportTake() : file(std::tmpfile()) {}

ExportTake::~ExportTake()
{
    if (file) std::fclose(file);
}

void ExportTake::add(const float* samples, int32_t frames)
{
    if (!ok() || frames <= 0) return;
    const size_t count = static_cast<size_t>(frames) * 2;
    if (std::fwrite(samples, sizeof(float), count, file) != count) {
        // Sticky: later `add` and `replay` calls refuse the take.
        failed = true;
        return;
    }
    for (size_t i = 0; i < count; i++) loudest = std::max(loudest, std::fabs(samples[i]));
    kept += frames;
}

bool ExportTake::replay(float scale, int32_t block_frames, const std::function<void(unsigned char*, int32_t)>& block)
{
    // A stream just written to must be flushed or repositioned before it is read.
    if (!ok() || block_frames <= 0 || std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0) return false;
    std::vector<float> in(static_cast<size_t>(block_frames) * 2);
    std::vector<int16_t> out(in.size());
    for (int64_t left = kept; left > 0;) {
        // The last block may be shorter: 2,500 frames in blocks of 1,024 end with 452.
        const size_t count = static_cast<size_t>(std::min<int64_t>(left, block_frames)) * 2;
        if (std::fread(in.data(), sizeof(float), count, file) != count) return false;
        scaled_to_16(in.data(), out.data(), count, scale);
        block(reinterpret_cast<unsigned char*>(out.data()), static_cast<int32_t>(count * sizeof(int16_t)));
        left -= static_cast<int64_t>(count / 2);
    }
    // Back to the end, so that a later `add` appends.
    std::fseek(file, 0, SEEK_END);
    return true;
}
