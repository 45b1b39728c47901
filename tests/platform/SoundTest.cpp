/*
 * Builds small WAV files byte by byte in memory and checks how they are parsed and played. The
 * builders nest: a format body goes into a chunk, chunks go into a RIFF wrapper, and the resulting
 * string is parsed straight from memory or written to a temporary folder for playback. The
 * playback tests point an ALSA device at a capture file and compare its bytes with the samples
 * sent. That file is shared by successive plays within a test, so each comparison must come before
 * the next play, and a background sample must be waited for first.
 */
#include "platform/ProgramSounds.h"
#include "platform/SoundOutput.h"
#include "platform/WaveFormat.h"
#include "support/TempDir.h"
#include "ui/DeviceSoundPlayer.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

using platform::WaveLayout;

// Appends the low 16 bits of value, least significant byte first as RIFF requires; higher bits are
// dropped.
void Put16(std::string& out, uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
// The low half goes first, so 0x12345678 is written as 78 56 34 12.
void Put32(std::string& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A chunk with its size, padded to an even length; `declared` gives a size that is not the body's.
std::string Chunk(const std::string& id, const std::string& body,
                  std::optional<uint32_t> declared = std::nullopt) {
    std::string out = id;
    Put32(out, declared.value_or(static_cast<uint32_t>(body.size())));
    out += body;
    // With a declared size no pad byte is added, so the caller controls exactly what follows the
    // body. Chunk("data", "", 0xFFFFFFFF) yields just the 8-byte header.
    if (body.size() % 2 == 1 && !declared)
        out.push_back('\0');
    return out;
}

// Builds the 16-byte format body. A negative blockAlign means the frame size is worked out from
// the channels and bits; zero or more is written as given, which lets a test state a frame size
// that contradicts the other fields.
std::string Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                int blockAlign = -1) {
    std::string out;
    Put16(out, tag);
    Put16(out, channels);
    Put32(out, rate);
    // Two channels of 24 bits give 2 * 24 / 8 = 6. The division rounds down, so mono 12-bit would
    // give 1 and needs an explicit value.
    const uint16_t align =
        blockAlign >= 0 ? static_cast<uint16_t>(blockAlign) : channels * bits / 8;
    Put32(out, rate * align);
    Put16(out, align);
    Put16(out, bits);
    return out;
}

// The outer tag only says that the real encoding is in the extension, where subFormat carries it.
std::string Extensible(uint16_t subFormat, uint16_t channels, uint32_t rate, uint16_t bits) {
    std::string out = Fmt(0xFFFE, channels, rate, bits);
    // Size of the extension that follows: 2 + 4 + 2 + 14 = 22 bytes.
    Put16(out, 22);
    Put16(out, bits);
    Put32(out, 3);
    Put16(out, subFormat);
    // The explicit length is needed because the bytes start with a zero, which would otherwise end
    // the string at once.
    out += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    return out;
}

std::string Riff(const std::string& chunks) {
    std::string out = "RIFF";
    // The RIFF size counts the "WAVE" tag and the chunks, but not the 8 bytes of "RIFF" and the
    // size itself.
    Put32(out, static_cast<uint32_t>(4 + chunks.size()));
    return out + "WAVE" + chunks;
}

std::optional<WaveLayout> Layout(const std::string& file) {
    return platform::ReadWaveLayout(platform::ReadAtMemory(file), file.size());
}

TEST(WaveFormat, ReadsPlayableLayouts) {
    const std::string pcm =
        Riff(Chunk("fmt ", Fmt(1, 1, 22050, 16)) + Chunk("data", std::string(1000, 'x')));
    std::optional<WaveLayout> layout = Layout(pcm);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->encoding, WaveLayout::Encoding::SignedInt);
    EXPECT_EQ(layout->channels, 1);
    EXPECT_EQ(layout->sampleRate, 22050u);
    // 12 bytes of RIFF header, 8 + 16 of format chunk and 8 of data chunk header.
    EXPECT_EQ(layout->dataOffset, 44u);
    EXPECT_EQ(layout->dataBytes, 1000u);

    // An odd-sized chunk before the format is padded; the data chunk may come before "fmt ".
    const std::string padded = Riff(Chunk("LIST", "abcde") + Chunk("data", std::string(12, 'x')) +
                                    Chunk("fmt ", Fmt(1, 2, 44100, 24)));
    layout = Layout(padded);
    ASSERT_TRUE(layout);
    // The LIST chunk takes 8 + 5 + 1 pad = 14 bytes. A parser that ignored the pad would look for
    // the next chunk one byte early.
    EXPECT_EQ(layout->dataOffset, 12u + 14u + 8u);
    EXPECT_EQ(layout->dataBytes, 12u);
    EXPECT_EQ(layout->blockAlign, 6);

    layout = Layout(
        Riff(Chunk("fmt ", Extensible(3, 2, 48000, 32)) + Chunk("data", std::string(16, 'x'))));
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->encoding, WaveLayout::Encoding::Float);
    EXPECT_EQ(layout->bitsPerSample, 32);

    layout = Layout(Riff(Chunk("fmt ", Fmt(7, 1, 8000, 8)) + Chunk("data", "ab")));
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->encoding, WaveLayout::Encoding::MuLaw);
}

TEST(WaveFormat, DataLongerThanTheFileIsCutToWholeFrames) {
    // A writer that never went back to fill in its sizes leaves them too small or 0xFFFFFFFF.
    std::string file = Riff(Chunk("fmt ", Fmt(1, 2, 8000, 16)) + Chunk("data", "", 0xFFFFFFFF) +
                            std::string(4 * 25 + 3, 'x'));
    const std::optional<WaveLayout> layout = Layout(file);
    ASSERT_TRUE(layout);
    // 103 bytes follow the data header and a frame is 4 bytes, so 25 whole frames remain and the
    // last 3 bytes are dropped.
    EXPECT_EQ(layout->dataBytes, 100u);
    EXPECT_DOUBLE_EQ(layout->seconds(), 25.0 / 8000);
}

TEST(WaveFormat, RefusesWhatCannotBePlayed) {
    const std::string data = Chunk("data", std::string(8, 'x'));
    // The base for the damaged variants. Its format body starts at byte 20, so the cut at 10 falls
    // inside the "WAVE" tag and the cut at 30 falls 10 bytes into the format.
    const std::string good = Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16)) + data);
    // Cases that pass a frame size do so to aim at one field: "no channels" would otherwise
    // compute 0, while "frame size disagrees" states 2 where 2 channels of 16 bits need 4.
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"empty", ""},
        {"cut in the header", good.substr(0, 10)},
        {"cut in the format", good.substr(0, 30)},
        {"not RIFF", "RIFX" + good.substr(4)},
        {"not WAVE", good.substr(0, 8) + "AVI " + good.substr(12)},
        {"no data chunk", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16)))},
        {"no format chunk", Riff(data)},
        {"short format", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16).substr(0, 14)) + data)},
        {"12-bit PCM", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 12, 2)) + data)},
        {"no channels", Riff(Chunk("fmt ", Fmt(1, 0, 8000, 16, 2)) + data)},
        {"nine channels", Riff(Chunk("fmt ", Fmt(1, 9, 8000, 16)) + data)},
        {"frame size disagrees", Riff(Chunk("fmt ", Fmt(1, 2, 8000, 16, 2)) + data)},
        {"rate of 0", Riff(Chunk("fmt ", Fmt(1, 1, 0, 16)) + data)},
        {"compressed (ADPCM)", Riff(Chunk("fmt ", Fmt(2, 1, 8000, 4, 0)) + data)},
        {"16-bit float", Riff(Chunk("fmt ", Fmt(3, 1, 8000, 16)) + data)},
        {"extensible without its extension", Riff(Chunk("fmt ", Fmt(0xFFFE, 1, 8000, 16)) + data)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(Layout(c.file)) << c.what;
}

TEST(ProgramSounds, EachIsAShortPlayableWave) {
    for (const char* name : {"blp", "clm", "zaaz", "rml"}) {
        const std::string_view wave = platform::ProgramSound(name);
        const std::optional<WaveLayout> layout = Layout(std::string(wave));
        // Must be an ASSERT, since the lines below dereference the layout.
        ASSERT_TRUE(layout) << name;
        EXPECT_GT(layout->seconds(), 0.1) << name;
        EXPECT_LT(layout->seconds(), 3.0) << name;
    }
    EXPECT_EQ(platform::ProgramSound("RML"), platform::ProgramSound("rml"));
    EXPECT_TRUE(platform::ProgramSound("nosuch").empty());
}

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// ALSA's "file" device takes samples like a sound card and writes them to a file, so the whole
// path from the WAV file to the device is checked here byte for byte without sound hardware.
TEST(SoundOutput, PlaysToADeviceAndIsSilentWhenItCannot) {
    testsupport::TempDir dir;
    std::string samples;
    // Each value is one stereo frame of 4 bytes. The multiplication wraps modulo 2^32 and its
    // factor is odd, so all frames differ and a lost, repeated or swapped one shows in the
    // comparison.
    for (uint32_t i = 0; i < 3000; ++i)
        Put32(samples, i * 2654435761u);
    const std::string wave = dir.file("tone.wav");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is played. The odd-sized LIST chunk puts a pad byte ahead of the data.
    std::ofstream(wave, std::ios::binary)
        << Riff(Chunk("fmt ", Fmt(1, 2, 8000, 16)) + Chunk("LIST", "x") + Chunk("data", samples));
    std::ofstream(dir.file("text.wav")) << "not a wave\n";
    ASSERT_EQ(mkfifo(dir.file("fifo.wav").c_str(), 0600), 0);

    const std::string captured = dir.file("device.raw");
    platform::SoundOutput device("file:'" + captured + "',raw");
    EXPECT_TRUE(device.playWaveFile(wave));
    EXPECT_EQ(ReadAll(captured), samples);

    EXPECT_TRUE(device.playProgramSound("clm"));
    const std::string clm(platform::ProgramSound("clm"));
    // Equality with this sound alone also shows that nothing of the previous play is left in the
    // capture.
    EXPECT_EQ(ReadAll(captured), clm.substr(Layout(clm)->dataOffset));

    for (const char* name : {"missing.wav", "text.wav", "fifo.wav", ""}) // the FIFO is never opened
        EXPECT_FALSE(device.playWaveFile(dir.file(name))) << name;
    EXPECT_FALSE(device.playProgramSound("nosuch"));

    platform::SoundOutput missing("hw:CARD=NoSuchCard,DEV=0");
    EXPECT_FALSE(missing.playProgramSound("rml"));
    EXPECT_FALSE(missing.playWaveFile(wave));

    // The program's player sends each kind of request to its own source.
    ui::DeviceSoundPlayer player("file:'" + captured + "',raw");
    player.play({ui::SoundRequest::Source::File, wave});
    EXPECT_EQ(ReadAll(captured), samples);
    // The capture holds the file's samples at this point, so a request that played nothing would
    // fail the next check.
    player.play({ui::SoundRequest::Source::Resource, "clm"});
    EXPECT_EQ(ReadAll(captured), clm.substr(Layout(clm)->dataOffset));
}

// Samples play on a thread of their own: a start returns at once, a FIFO named as the file is never
// opened, and a new sample replaces the one before rather than queueing behind it, so the device
// ends with the last sample whole.
TEST(SoundOutput, SamplesPlayInTheBackgroundAndTheLastOneIsHeard) {
    testsupport::TempDir dir;
    std::string longSamples, shortSamples;
    // 400000 frames at 8000 a second are 50 seconds of sound, against a quarter of a second for
    // the short sample.
    for (uint32_t i = 0; i < 400000; ++i)
        Put32(longSamples, i);
    for (uint32_t i = 0; i < 2000; ++i)
        Put32(shortSamples, i * 2654435761u);
    const std::string longWave = dir.file("long.wav"), shortWave = dir.file("short.wav");
    std::ofstream(longWave, std::ios::binary)
        << Riff(Chunk("fmt ", Fmt(1, 2, 8000, 16)) + Chunk("data", longSamples));
    std::ofstream(shortWave, std::ios::binary)
        << Riff(Chunk("fmt ", Fmt(1, 2, 8000, 16)) + Chunk("data", shortSamples));
    ASSERT_EQ(mkfifo(dir.file("fifo.wav").c_str(), 0600), 0);

    const std::string captured = dir.file("device.raw");
    platform::SoundOutput device("file:'" + captured + "',raw");
    device.startWaveFile(dir.file("fifo.wav")); // would hang here if the FIFO were opened
    device.waitForSample();
    EXPECT_EQ(ReadAll(captured), "") << "a FIFO plays nothing";
    device.startWaveFile(longWave);
    // Started without waiting, so that it has to replace the long sample.
    device.startWaveFile(shortWave);
    // The capture may be read only after this, as the background thread could still be writing to
    // it.
    device.waitForSample();
    EXPECT_EQ(ReadAll(captured), shortSamples);

    device.startProgramSound("clm");
    device.waitForSample();
    const std::string clm(platform::ProgramSound("clm"));
    EXPECT_EQ(ReadAll(captured), clm.substr(Layout(clm)->dataOffset));
}

} // namespace
