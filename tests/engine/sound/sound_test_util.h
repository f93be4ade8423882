// Shared pieces of the sound tests: WAV bytes built in memory (with fields
// that can lie), a log capture, running the Debian sound tools, and mixing
// the mixer's output by hand.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/log/log_hub.h"
#include "engine/sound/ds8_audio.h"
#include "engine/sound/sound_mixer.h"
#include "tests/support/command_output.h"
#include "tests/support/log_capture.h"

namespace soundtest {

// Waits for something another thread does: polls done() every millisecond
// until it holds, false after a minute of wall-clock time. A count of polls
// is no bound here: each sleep lasts as long as the machine lets it, and a
// loaded machine can hold a loader or mixer thread back for seconds.
inline bool Eventually(const std::function<bool()>& done, double seconds = 60.0) {
  const auto deadline =
      std::chrono::steady_clock::now() +
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

struct WavSpec {
  int channels = 1;
  int rate = 22050;
  int bits = 16;
  // Lying or unusual header fields; -1 means "as the format says".
  int formatTag = 1;
  int fmtSize = 16;
  int blockAlign = -1;
  int avgBytes = -1;
  int64_t dataSize = -1;
  std::string chunkBeforeData;  // a whole chunk, inserted between "fmt " and "data"
};

inline void PutLE(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A RIFF WAVE file holding pcm (raw little-endian bytes) as its data chunk.
inline std::string WavBytes(const WavSpec& s, const std::string& pcm) {
  const int align = s.blockAlign >= 0 ? s.blockAlign : s.channels * s.bits / 8;
  std::string body = "WAVEfmt ";
  PutLE(body, static_cast<uint32_t>(s.fmtSize), 4);
  PutLE(body, static_cast<uint32_t>(s.formatTag), 2);
  PutLE(body, static_cast<uint32_t>(s.channels), 2);
  PutLE(body, static_cast<uint32_t>(s.rate), 4);
  PutLE(body, static_cast<uint32_t>(s.avgBytes >= 0 ? s.avgBytes : s.rate * align), 4);
  PutLE(body, static_cast<uint32_t>(align), 2);
  PutLE(body, static_cast<uint32_t>(s.bits), 2);
  for (int i = 16; i < s.fmtSize; ++i) body.push_back('\0');
  body += s.chunkBeforeData;
  body += "data";
  PutLE(body, static_cast<uint32_t>(s.dataSize >= 0 ? s.dataSize : static_cast<int64_t>(pcm.size())), 4);
  body += pcm;
  std::string file = "RIFF";
  PutLE(file, static_cast<uint32_t>(body.size()), 4);
  return file + body;
}

// 16-bit samples as little-endian bytes.
inline std::string Pcm16(const std::vector<int16_t>& samples) {
  std::string out;
  for (int16_t v : samples) PutLE(out, static_cast<uint16_t>(v), 2);
  return out;
}

// A WAV of one held 16-bit mono sample value.
inline std::string Tone(int frames, int16_t value, int rate = 44100) {
  WavSpec spec;
  spec.rate = rate;
  return WavBytes(spec, Pcm16(std::vector<int16_t>(frames, value)));
}

// A 44100 Hz stereo WAV ramp: frame i holds (i + 1, -(i + 1)), so every
// output frame says which source frame it was.
inline std::string StereoRamp(int frames) {
  WavSpec spec;
  spec.channels = 2;
  spec.rate = 44100;
  std::vector<int16_t> pcm;
  for (int i = 0; i < frames; ++i) {
    pcm.push_back(static_cast<int16_t>(i + 1));
    pcm.push_back(static_cast<int16_t>(-(i + 1)));
  }
  return WavBytes(spec, Pcm16(pcm));
}

inline std::vector<int16_t> Samples16(const std::string& bytes) {
  std::vector<int16_t> out(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  }
  return out;
}

// Runs a shell command; true when it succeeded.
inline bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// What a command prints on its standard output and error.
inline std::string Output(const std::string& command) {
  std::string all;
  ReadCommandOutput(command + " 2>&1", &all);  // what it printed, however it ended
  return all;
}

// Mixes frames output frames in blocks of at most block frames and returns
// the interleaved left, right samples the mixer writes.
inline std::vector<int16_t> MixFrames(qzSoundMixer& mixer, int frames, int block = 882) {
  std::vector<int16_t> out;
  std::vector<uint8_t> bytes(static_cast<size_t>(block) * 4);
  for (int done = 0; done < frames; done += block) {
    const int n = std::min(block, frames - done);
    mixer.Mix(n * 4);
    mixer.Write(bytes.data());
    const std::vector<int16_t> part = Samples16(std::string(bytes.begin(), bytes.begin() + n * 4));
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

// What the outputs record (SDL's disk driver, the stepped output): the
// mixed output, 16-bit stereo at 44.1 kHz.
constexpr double kRecordedRate = 44100.0;

// The window, in seconds, over which the recording tests measure band levels.
constexpr double kBandWindow = 0.05;

// Seconds of sound in a recording so far.
inline double Recorded(const std::string& path) {
  std::error_code error;
  const auto bytes = std::filesystem::file_size(path, error);
  return error ? 0.0 : static_cast<double>(bytes) / (kRecordedRate * 4);
}

// Waits (bounded) until SDL's disk driver has recorded seconds more than it
// had at mark: the device's own clock, for the tests of the real output.
inline void WaitRecorded(const std::string& path, double mark, double seconds) {
  Eventually([&] { return Recorded(path) >= mark + seconds; });
}

// The recording's interleaved left, right samples.
inline std::vector<int16_t> RecordedSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Samples16(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// The highest sample of either channel between two frames.
inline int Peak(const std::vector<int16_t>& samples, int64_t from, int64_t to) {
  const size_t end = std::min(samples.size(), 2 * static_cast<size_t>(std::max<int64_t>(to, 0)));
  int peak = 0;
  for (size_t i = 2 * static_cast<size_t>(std::max<int64_t>(from, 0)); i < end; ++i)
    peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  return peak;
}

// The first frame from `from` on where either channel is not silent (-1
// when none): where a sound begins after digital silence, to the frame.
inline int64_t FirstSounding(const std::vector<int16_t>& samples, int64_t from) {
  for (size_t i = 2 * static_cast<size_t>(std::max<int64_t>(from, 0)); i < samples.size(); ++i)
    if (samples[i] != 0) return static_cast<int64_t>(i / 2);
  return -1;
}

// The frames into a sound file where its first sample that is not zero
// plays at the output rate (a sine begins with one at zero): where, after
// the frame it starts at, a sound is first heard. -1 when it is silent.
inline int64_t FirstSoundedFrame(const std::string& wavPath) {
  std::ifstream in(wavPath, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The canonical 44-byte header that sox writes: rate at 24, channels at 22.
  if (bytes.size() < 44) return -1;
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
                                 static_cast<uint8_t>(bytes[at + 2]) << 16 | static_cast<uint8_t>(bytes[at + 3]) << 24);
  };
  const uint32_t rate = u32(24), channels = static_cast<uint8_t>(bytes[22]);
  const std::vector<int16_t> pcm = Samples16(bytes.substr(44));
  for (size_t i = 0; i < pcm.size(); ++i)
    if (pcm[i] != 0) return static_cast<int64_t>(i / channels) * static_cast<int64_t>(kRecordedRate) / rate;
  return -1;
}

// The left channel's frequency between from and from + seconds: rising zero
// crossings over the time between the first and the last, for a pure tone
// (sox's "Rough frequency" is several per cent off for one); 0 without two.
inline double RecordedFrequency(const std::string& path, double from, double seconds) {
  const std::vector<int16_t> samples = RecordedSamples(path);
  const size_t begin = 2 * static_cast<size_t>(from * kRecordedRate);
  const size_t end = std::min(samples.size(), 2 * static_cast<size_t>((from + seconds) * kRecordedRate));
  double first = -1.0, last = -1.0;
  int crossings = 0;
  for (size_t i = begin + 2; i < end; i += 2) {
    const double a = samples[i - 2], b = samples[i];
    if (a < 0.0 && b >= 0.0) {
      const double at = static_cast<double>(i / 2 - 1) + a / (a - b);
      if (first < 0.0) first = at;
      last = at;
      ++crossings;
    }
  }
  return crossings > 1 ? (crossings - 1) / ((last - first) / kRecordedRate) : 0.0;
}

// The recording's left channel in the band low..high Hz, window by window:
// sox filters it and numpy measures each window (tests/support/band_levels.py,
// run by Debian's python, which has numpy).
inline std::vector<double> BandLevels(const std::string& recording, int low, int high, double window) {
  const char* source = std::getenv("CORVANTIS_SOURCE_DIR");
  const std::string script = std::string(source ? source : ".") + "/tests/support/band_levels.py";
  const std::string out = CommandOutput("/usr/bin/python3 '" + script + "' '" + recording + "' " + std::to_string(low) +
                                        " " + std::to_string(high) + " " + std::to_string(window));
  std::vector<double> levels;
  std::istringstream in(out);
  for (double level; in >> level;) levels.push_back(level);
  EXPECT_FALSE(levels.empty()) << "nothing measured";
  return levels;
}

// The level over a stretch of a band: the root mean square of the levels of
// the whole windows in it.
inline double BandLevel(const std::vector<double>& levels, double window, double from, double to) {
  const size_t first = static_cast<size_t>(std::ceil(from / window));
  const size_t last = std::min(levels.size(), static_cast<size_t>(to / window));
  if (last <= first) return 0.0;
  double sum = 0.0;
  for (size_t i = first; i < last; ++i) sum += levels[i] * levels[i];
  return std::sqrt(sum / static_cast<double>(last - first));
}

// The value sox's "stat" prints after label (such as "RMS     amplitude:"), -1 without it.
inline double Stat(const std::string& report, const std::string& label) {
  const size_t at = report.find(label);
  return at == std::string::npos ? -1.0 : std::atof(report.c_str() + at + label.size());
}

// A fixture whose engine plays into a stepped output that records
// "out.raw" in the test's folder (Base's dir_): every Frame plays its length
// of sound, so the recording keeps the game's time to the frame, however
// busy the machine; Hear plays on without frames.
template <class Base>
class SteppedRecording : public Base {
 protected:
  std::string SoundRecording() override {
    recording_ = this->dir_.File("out.raw");
    return recording_;
  }
  // Frames and seconds recorded so far.
  int64_t Frames() const { return this->heard_->Frames(); }
  double Recorded() const { return static_cast<double>(Frames()) / kRecordedRate; }
  static int64_t FrameAt(double seconds) { return std::llround(seconds * kRecordedRate); }
  const std::vector<int16_t>& Samples() const { return this->heard_->Samples(); }
  int Peak(double from, double to) const { return soundtest::Peak(Samples(), FrameAt(from), FrameAt(to)); }

  std::string recording_;
};

}  // namespace soundtest
