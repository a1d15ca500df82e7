/*
 * Checks the WAV reader and the player that uses it, with no sound card. Small builders put a WAV
 * file together in memory from little-endian numbers, chunks and a RIFF wrapper, so that a test
 * can spoil one field and keep the rest valid. The reader tests give these bytes to the parser
 * directly or through a file in a temporary folder. Most player tests share a recording sink with
 * the player, wait on it with a time limit, then compare what it holds with the bytes sent; the
 * last one goes through ALSA into a file.
 */
#include "platform/SoundPlayer.h"
#include "platform/SoundTestSink.h"

#include "platform/TempFolder.h"
#include "support/WaitUntil.h"
#include "support/WrittenFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace platform;

namespace {

// Low byte first, with anything above 16 bits dropped: 44100 is 0xAC44 and gives the bytes 44 AC.
// Built from a list of characters, the string keeps zero bytes.
std::string le16(uint32_t v)
{
    return {char(v & 0xFF), char((v >> 8) & 0xFF)};
}
std::string le32(uint32_t v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// Takes the length apart from the body, so that a header can claim more than follows: "data" with
// 9 over 8 bytes. Adds no padding.
std::string chunk(const std::string& id, const std::string& body, uint32_t length)
{
    return id + le32(length) + body;
}
std::string chunk(const std::string& id, const std::string& body)
{
    // A chunk of odd size gets a zero byte that its length does not count: "odd" is stored with
    // length 3 and takes 8 + 3 + 1 = 12 bytes.
    return chunk(id, body, uint32_t(body.size())) + (body.size() % 2 ? std::string(1, '\0') : "");
}

std::string fmt(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits, int32_t block = -1)
{
    // A negative block size asks for the one that fits: 2 channels of 16 bits give 4 bytes a
    // frame. Passing a value makes a header that contradicts itself, or keeps the block size
    // plausible when the channels are 0.
    if (block < 0) block = int32_t(channels * bits / 8);
    return chunk("fmt ", le16(tag) + le16(channels) + le32(rate) + le32(rate * block) + le16(block) + le16(bits));
}

std::string riff(const std::string& chunks)
{
    // The size counts "WAVE" and the chunks but not the 8 bytes before them. For kGood that is 4 +
    // 24 + 16 = 44, in a file of 52 bytes.
    return "RIFF" + le32(uint32_t(4 + chunks.size())) + "WAVE" + chunks;
}

// The samples 1, 2, -2 and -32768. The length must be given, since the zero bytes would otherwise
// end the string early.
const std::string kFourFrames("\x01\x00\x02\x00\xFE\xFF\x00\x80", 8);  // 16-bit mono
const std::string kGood = riff(fmt(1, 1, 44100, 16) + chunk("data", kFourFrames));

// Parses a copy of exactly `bytes`, so that the sanitizer sees any read past the end.
WavResult parse(const std::string& bytes, WavSound* sound)
{
    std::vector<unsigned char> exact(bytes.begin(), bytes.end());
    // An empty vector may still return a non-null pointer, so the empty file is passed explicitly
    // as null with size 0.
    return parse_wav(exact.empty() ? nullptr : exact.data(), exact.size(), sound);
}

std::shared_ptr<WavSound> sound_of(int32_t frames, short channels = 1)
{
    auto s = std::make_shared<WavSound>();
    s->format = {8000, channels, 16};
    // Since 7 is odd, the bytes run through all 256 values before they repeat, so lost or shifted
    // data shows in a comparison.
    for (int32_t i = 0; i < frames * channels * 2; ++i) s->data.push_back(static_cast<unsigned char>(i * 7 + 3));
    return s;
}

}  // namespace

TEST(WavReader, HeadersReadOrRefused)
{
    struct Case {
        const char* what;
        std::string bytes;
        WavResult result;
        // Compared only when the result is Ok. Five bytes of 16-bit mono make 2 frames and leave
        // one byte over; six bytes of 8-bit stereo make 3.
        int32_t frames;
    } cases[] = {
        {"16-bit mono", kGood, WavResult::Ok, 4},
        {"8-bit stereo at 8 kHz", riff(fmt(1, 2, 8000, 8) + chunk("data", "abcdef")), WavResult::Ok, 3},
        {"other chunks and odd padding first",
         riff(chunk("LIST", "odd") + fmt(1, 1, 22050, 16) + chunk("fact", "1234") + chunk("data", kFourFrames)),
         WavResult::Ok, 4},
        {"a torn last frame left out", riff(fmt(1, 1, 44100, 16) + chunk("data", kFourFrames.substr(0, 5))),
         WavResult::Ok, 2},
        {"no frames", riff(fmt(1, 2, 48000, 16) + chunk("data", "")), WavResult::Ok, 0},
        {"empty file", "", WavResult::Truncated, 0},
        {"RIFF only", std::string("RIFF\x10\0\0\0", 8), WavResult::Truncated, 0},
        {"wrong magic", "RIFX" + kGood.substr(4), WavResult::NotWave, 0},
        {"not WAVE", kGood.substr(0, 8) + "AVI " + kGood.substr(12), WavResult::NotWave, 0},
        {"text file", "Hello, world", WavResult::NotWave, 0},
        {"floating point", riff(fmt(3, 1, 44100, 32) + chunk("data", kFourFrames)), WavResult::NotPcm, 0},
        {"extensible", riff(fmt(0xFFFE, 1, 44100, 16) + chunk("data", kFourFrames)), WavResult::NotPcm, 0},
        {"zero channels", riff(fmt(1, 0, 44100, 16, 2) + chunk("data", kFourFrames)), WavResult::BadFormat, 0},
        {"three channels", riff(fmt(1, 3, 44100, 16) + chunk("data", kFourFrames)), WavResult::BadFormat, 0},
        {"24 bits", riff(fmt(1, 1, 44100, 24) + chunk("data", kFourFrames)), WavResult::BadFormat, 0},
        {"rate 0", riff(fmt(1, 1, 0, 16) + chunk("data", kFourFrames)), WavResult::BadFormat, 0},
        {"block size wrong", riff(fmt(1, 2, 44100, 16, 2) + chunk("data", kFourFrames)), WavResult::BadFormat, 0},
        {"short format chunk", riff(chunk("fmt ", fmt(1, 1, 44100, 16).substr(8, 14)) + chunk("data", kFourFrames)),
         WavResult::Truncated, 0},
        {"format chunk past the end", riff(chunk("fmt ", "", 16)), WavResult::Truncated, 0},
        {"data before format", riff(chunk("data", kFourFrames) + fmt(1, 1, 44100, 16)), WavResult::NoFormat, 0},
        {"no data", riff(fmt(1, 1, 44100, 16)), WavResult::NoData, 0},
        {"data longer than the file", riff(fmt(1, 1, 44100, 16) + chunk("data", kFourFrames, 9)),
         WavResult::DataPastEnd, 0},
        {"data size all ones", riff(fmt(1, 1, 44100, 16) + chunk("data", kFourFrames, 0xFFFFFFFF)),
         WavResult::DataPastEnd, 0},
    };
    for (const Case& c : cases) {
        WavSound sound;
        EXPECT_EQ(parse(c.bytes, &sound), c.result) << c.what;
        if (c.result == WavResult::Ok) {
            EXPECT_EQ(sound.frames(), c.frames) << c.what;
        }
    }
    WavSound sound;
    ASSERT_EQ(parse(kGood, &sound), WavResult::Ok);
    EXPECT_EQ(sound.format.rate, 44100);
    EXPECT_EQ(sound.format.channels, 1);
    EXPECT_EQ(sound.format.bits, 16);
    EXPECT_EQ(std::string(sound.data.begin(), sound.data.end()), kFourFrames);
}

TEST(WavReader, EveryCutFileIsRefused)
{
    // Stops one short of the full size. Even with just the last byte gone, the data chunk still
    // claims 8 bytes and has 7.
    for (size_t n = 0; n < kGood.size(); ++n) {
        WavSound sound;
        EXPECT_NE(parse(kGood.substr(0, n), &sound), WavResult::Ok) << n << " bytes";
    }
}

TEST(WavReader, FilesByTheProgramsNames)
{
    TempFolder folder;
    write_file(folder / "Tick.wav", kGood);
    WavSound sound;
    // The name differs from the file on disk in case and uses a backslash, so the reader has to
    // find the file despite both.
    EXPECT_EQ(read_wav_file(folder.path() + "\\TICK.WAV", &sound), WavResult::Ok);
    EXPECT_EQ(sound.frames(), 4);
    EXPECT_EQ(read_wav_file(folder / "absent.wav", &sound), WavResult::Unreadable);
    write_file(folder / "big.wav", kGood);
    // Growing the file leaves its valid header in place, so its size, one byte over the limit, is
    // the reason to refuse it.
    std::filesystem::resize_file(folder / "big.wav", kLargestWavFile + 1);
    EXPECT_EQ(read_wav_file(folder / "big.wav", &sound), WavResult::TooLarge);
}

TEST(SoundPlayer, TheSinkReceivesExactlyTheFilesFrames)
{
    TempFolder folder;
    // 12 bytes, which are 3 frames of 16-bit stereo.
    const std::string frames = std::string(kFourFrames) + "\x10\x20\x30\x40";
    write_file(folder / "s.wav", riff(fmt(1, 2, 11025, 16) + chunk("LIST", "info") + chunk("data", frames)));
    auto sink = std::make_shared<RecordingSoundSink>();
    SoundPlayer player(sink);
    EXPECT_EQ(player.play_file(folder / "s.wav"), WavResult::Ok);
    // Counts the sounds ended since the sink was made, which is why the later wait asks for 2.
    ASSERT_TRUE(sink->wait_for_ended(1, kGenerousWaitMs));
    const auto sounds = sink->sounds();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].format.rate, 11025);
    EXPECT_EQ(sounds[0].format.channels, 2);
    EXPECT_EQ(sounds[0].format.bits, 16);
    EXPECT_EQ(std::string(sounds[0].data.begin(), sounds[0].data.end()), frames);

    // A file that cannot be played reaches nobody: the next sound that plays is the second the
    // sink hears.
    write_file(folder / "bad.wav", "RIFX" + kGood.substr(4));
    EXPECT_EQ(player.play_file(folder / "bad.wav"), WavResult::NotWave);
    EXPECT_EQ(player.play_file(folder / "none.wav"), WavResult::Unreadable);
    EXPECT_EQ(player.play_file(folder / "s.wav"), WavResult::Ok);
    ASSERT_TRUE(sink->wait_for_ended(2, kGenerousWaitMs));
    const auto after = sink->sounds();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(std::string(after[1].data.begin(), after[1].data.end()), frames);
}

TEST(SoundPlayer, ANewSoundStopsTheOnePlaying)
{
    auto sink = std::make_shared<RecordingSoundSink>(8);  // 8 frames a millisecond: the long one lasts 10 s
    SoundPlayer player(sink);
    const auto longer = sound_of(80000), shorter = sound_of(40, 2);
    player.play(longer);
    // Makes sure that the first sound has begun before it is replaced; otherwise there might be
    // nothing to cut.
    ASSERT_TRUE(sink->wait_for_bytes(0, 64, kGenerousWaitMs));
    player.play(shorter);
    ASSERT_TRUE(sink->wait_for_ended(2, kGenerousWaitMs));
    const auto sounds = sink->sounds();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_TRUE(sounds[0].ended);
    // Fewer than the 160000 bytes of the whole sound means that it was cut.
    EXPECT_LT(sounds[0].data.size(), longer->data.size());
    EXPECT_TRUE(std::equal(sounds[0].data.begin(), sounds[0].data.end(), longer->data.begin()))
        << "the first sound was played from its start until it was cut";
    EXPECT_EQ(sounds[1].format.channels, 2);
    EXPECT_EQ(sounds[1].data, shorter->data);
}

TEST(SoundPlayer, StoppingAndDestroyingEndTheSoundAtOnce)
{
    auto sink = std::make_shared<RecordingSoundSink>(8);
    const auto start = std::chrono::steady_clock::now();
    {
        SoundPlayer player(sink);
        player.play(sound_of(80000));
        ASSERT_TRUE(sink->wait_for_bytes(0, 16, kGenerousWaitMs));
        player.stop();
        ASSERT_TRUE(sink->wait_for_ended(1, kGenerousWaitMs));
        player.play(sound_of(80000));
        // Leaves the second sound playing at the end of the block, so that the player's destructor
        // has to end it.
        ASSERT_TRUE(sink->wait_for_bytes(1, 16, kGenerousWaitMs));
    }
    // Either sound would last 10 s if played out, so a total under 5 s shows that neither was
    // waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Read without a wait: the second sound must already have ended when the destructor returns.
    const auto sounds = sink->sounds();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_TRUE(sounds[0].ended && sounds[1].ended);
    EXPECT_LT(sounds[1].data.size(), 80000u * 2);

    SoundPlayer silent(nullptr);  // no sink: nothing is heard, nothing fails
    silent.play(sound_of(10));
}

TEST(SoundPlayer, ThroughAlsa)
{
    // ALSA's file device writes what it is given into a file, as a sound card would play it.
    TempFolder folder;
    const std::string out = folder / "out.raw";
    const auto sound = sound_of(3000);
    {
        SoundPlayer player(make_alsa_sound_sink("file:'" + out + "'"));
        player.play(sound);
        wait_until(
            [&] {
                std::ifstream f(out, std::ios::binary | std::ios::ate);
                // If the file cannot be opened yet, tellg() gives -1, which as a size_t would pass
                // for a huge size; hence the test of the stream first.
                return f && size_t(f.tellg()) >= sound->data.size();
            },
            std::chrono::milliseconds(10));
    }
    std::ifstream f(out, std::ios::binary);
    // The extra parentheses keep this from being read as the declaration of a function.
    const std::vector<unsigned char> written((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, sound->data);

    // A device that does not exist: nothing is heard, the player goes on.
    auto missing = make_alsa_sound_sink("brindlecot_no_such_device");
    EXPECT_FALSE(missing->start(sound->format));
    SoundPlayer player(missing);
    // Passes if neither playing to a sink that cannot start nor destroying the player afterwards
    // crashes or hangs.
    player.play(sound);
}
