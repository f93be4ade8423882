// The sound system's costs: the mixer on a full house of 64 voices, half of
// them resampled from 22050 Hz, per 10 ms block ("core_share" is the share of
// one core it takes to keep up; goal 0.05 or less), and decoding a 3-minute
// Ogg Vorbis file whole into a sample against the `oggdec` process decoding
// it, in alternating rounds ("vs_oggdec", the median ratio, goal 1.2 or less).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/rounds.h"
#include "engine/files/read_stream.h"
#include "engine/log/log_hub.h"
#include "engine/sound/ogg_source.h"
#include "engine/sound/sound_mixer.h"
#include "engine/sound/sound_system.h"

namespace {

void Shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "sound_bench: %s failed\n", command.c_str());
    std::exit(1);
  }
}

void MixerBlock(benchmark::State& state) {
  constexpr int kVoices = 64;
  constexpr int kBlockFrames = qzSoundMixer::kOutputRate / 100;
  // Two seconds of noise-like data per sample, so the voices read memory as
  // real sounds do.
  qzSoundSample samples[2];
  for (int s = 0; s < 2; ++s) {
    samples[s].rate = s == 0 ? 22050 : 44100;
    samples[s].stereo = s == 1;
    samples[s].data.resize(static_cast<size_t>(samples[s].rate) * 2 * (s == 1 ? 2 : 1));
    uint32_t seed = 7 + s;
    for (int16_t& v : samples[s].data) {
      seed = seed * 1664525u + 1013904223u;
      v = static_cast<int16_t>(seed >> 20);
    }
    samples[s].UpdateFrameCount();
  }
  qzSoundMixer mixer;
  std::vector<std::unique_ptr<qzSoundVoice>> voices;
  for (int i = 0; i < kVoices; ++i) {
    auto voice = std::make_unique<qzSoundVoice>();
    voice->sample = &samples[i % 2];
    voice->SetGainPan(0.5f + 0.005f * i, (i % 9) / 4.0f - 1.0f);
    voice->loopCount = -1;
    voice->position = i * 997;
    voice->playing = true;
    mixer.AddVoice(voice.get());
    voices.push_back(std::move(voice));
  }
  std::vector<uint8_t> out(kBlockFrames * 4);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    mixer.Mix(kBlockFrames * 4);
    mixer.Write(out.data());
    benchmark::DoNotOptimize(out.data());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The baseline is the block's own playing time, 10 ms.
  state.counters["core_share"] = seconds / (static_cast<double>(state.iterations()) * 0.010);
}
BENCHMARK(MixerBlock);

// The 3-minute file, made once per run.
struct OggFile {
  std::string dir;
  std::string path;
  std::string bytes;

  OggFile() {
    dir = (std::filesystem::temp_directory_path() / "corvantis-sound-bench").string();
    std::filesystem::create_directories(dir);
    path = dir + "/music.ogg";
    Shell("sox -R -n -r 44100 -c 2 -b 16 '" + dir + "/music.wav' synth 180 pinknoise sine 440 tremolo 3 60 vol 0.5" +
          " && oggenc -Q -q 4 -o '" + path + "' '" + dir + "/music.wav'");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    bytes = all.str();
  }
  ~OggFile() { std::filesystem::remove_all(dir); }
};

OggFile& Music() {
  static OggFile file;
  return file;
}

// The whole file decoded into the sample the sound system keeps, against the
// oggdec process decoding it, the two in alternating rounds.
void OggDecode(benchmark::State& state) {
  OggFile& music = Music();
  const auto decode = [&music] {
    const qzWideString name = u"Audio\\MUSIC.OGG";
    qzOggSoundSource source(name,
                            new qzMemoryReadStream(name, music.bytes.data(), static_cast<int32_t>(music.bytes.size())));
    std::unique_ptr<qzSoundSample> sample(qzSoundSystem::CreateSample(source, false));
    benchmark::DoNotOptimize(sample->data.data());
  };
  const auto oggdec = [&music] { Shell("oggdec -Q -R -o /dev/null '" + music.path + "'"); };
  for (auto _ : state) decode();
  state.counters["vs_oggdec"] = benchrounds::MedianRatio(decode, oggdec, 5, 1);
}
BENCHMARK(OggDecode)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
