// Texture loading and streaming buffers on the OpenGL device, headless:
// a 1024 x 1024 A8R8G8B8 and a DXT5 ".QZT" with full mip chains read from
// memory into a ready texture, against copying the file's bytes once
// ("vs_copy"), with the bytes the texture holds ("device_bytes") and the
// heap it keeps once loaded ("process_bytes"); and streaming
// appends of 1,000 quads a frame against copying the same vertices
// ("vs_copy").
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/files/file_system.h"
#include "engine/platform/window.h"
#include "render/video/buffers.h"
#include "render/video/d3d9_video.h"
#include "render/video/qzt_decoder.h"
#include "tools/textures/qzt_writer.h"

namespace {

// The scene puts two generated texture files into an in-memory file source and creates a video on
// a small window. The loading benchmark passes a file name to the decoder and times loading and
// releasing the texture, while the streaming benchmark appends quads to a vertex buffer of the
// same video. Both measure their copy baseline within their own run, so they can run alone or in
// either order.
constexpr int kSide = 1024;
constexpr int kQuads = 1000;
// Four vertices of 24 bytes, 96 in all. The 24 must match the vertex size given to the streaming
// buffer.
constexpr int kQuadBytes = 4 * 24;

// Serves files held in memory.
class MemorySource : public qzFileSource {
 public:
  // Find returns pointers into this vector, and adding a file may move its elements. The scene
  // therefore adds both files before a benchmark looks one up.
  std::vector<std::pair<qzWideString, std::vector<uint8_t>>> files;
  const std::vector<uint8_t>* Find(const qzWideString& path) const {
    for (const auto& file : files) {
      if (file.first == path) return &file.second;
    }
    return nullptr;
  }
  bool Exists(const qzWideString& path) const override { return Find(path) != nullptr; }
  bool CanRead(const qzWideString& path) const override { return Find(path) != nullptr; }
  bool CanWrite(const qzWideString&) const override { return false; }
  qzReadStream* Open(const qzWideString& path) const override {
    const std::vector<uint8_t>* file = Find(path);
    // An unknown path gives null. A stream that was opened goes back through Close, which deletes
    // it.
    return file ? new qzMemoryReadStream(path, file->data(), static_cast<int32_t>(file->size())) : nullptr;
  }
  void Close(qzReadStream* stream) const override { delete stream; }
  bool List(std::vector<qzWideString>&, const qzWideString&, bool, bool) const override { return false; }
};

struct Scene {
  qzWindow* window = nullptr;
  std::unique_ptr<D3D9Video> video;
  MemorySource* source = new MemorySource;

  Scene() {
    // The final 0 keeps a driver already chosen in the environment. This has to come before the
    // window is created.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    qzFileSystem::AddSource(source);
    window = qzWindow::Create(u"texture bench", qzIntRect{0, 0, 64, 64}, false);
    video.reset(static_cast<D3D9Video*>(CreateVideo()));
    video->CreateOrReset(window, qzVideoSize{64, 64}, nullptr);

    std::vector<uint32_t> texels(static_cast<size_t>(kSide) * kSide);
    // The product is cut to its low 32 bits and the top byte is then forced to full alpha. Index 1
    // gives 0x9E3779B1, stored as 0xFF3779B1.
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint32_t>(i * 2654435761u) | 0xFF000000u;
    source->files.push_back({u"Argb.QZT", WriteQZT(MakeQZTImage(texels, kSide, kSide, 0, true))});
    qztImage dxt;
    dxt.formatCode = 10;
    dxt.imageWidth = dxt.imageHeight = kSide;
    uint32_t seed = 1;
    // There is no loop condition because the 1 x 1 level must be stored before the break. Halving
    // from 1024 down to 1 gives eleven levels.
    for (int side = kSide;; side /= 2) {
      // DXT5 stores 4 x 4 texel blocks of 16 bytes, with the side rounded up to whole blocks. Side
      // 1024 needs 65,536 blocks, or 1,048,576 bytes, while sides 4, 2 and 1 need one block each.
      const int blocks = ((side + 3) / 4) * ((side + 3) / 4);
      qztLevel level{side, side, std::vector<uint8_t>(static_cast<size_t>(blocks) * 16)};
      // Unsigned arithmetic wraps, so the fixed seed yields the same bytes on every run, starting
      // with 198. The seed carries on from one level to the next.
      for (uint8_t& b : level.bytes) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
      dxt.levels.push_back(std::move(level));
      if (side == 1) break;
    }
    source->files.push_back({u"Dxt5.QZT", WriteQZT(dxt)});
  }
  ~Scene() {
    video.reset();
    delete window;
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

double CopySeconds(const std::vector<uint8_t>& bytes, int rounds) {
  std::vector<uint8_t> copy(bytes.size());
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    // Makes the compiler treat the copied bytes as used, so that repeated copies into the same
    // buffer are not dropped.
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

// Bytes in use on the heap, mapped blocks included.
int64_t HeapBytes() {
  const struct mallinfo2 info = mallinfo2();
  // Large allocations may be mapped separately, and uordblks does not count those, so hblkhd is
  // added.
  return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

double PerIteration(std::chrono::steady_clock::time_point start, const benchmark::State& state) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return seconds / static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
}

void BM_LoadQZT(benchmark::State& state, const char16_t* name) {
  Scene& scene = TheScene();
  const std::vector<uint8_t>* file = scene.source->Find(name);
  int64_t deviceBytes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // The texture is destroyed at the end of each iteration, so its release is timed along with
    // the load.
    std::unique_ptr<qzTexture> texture(QZTDecoder().Load(name, scene.video.get()));
    if (!texture) {
      state.SkipWithError("the texture did not load");
      return;
    }
    // Worked out from the file's size, not asked of the device. With eleven levels, 48 + 12 * 10 =
    // 168 bytes are taken off.
    deviceBytes = static_cast<int64_t>(file->size()) - 48 - 12 * (texture->GetLevelCount() - 1);
  }
  const double each = PerIteration(start, state);
  state.counters["device_bytes"] = static_cast<double>(deviceBytes);
  // The heap a loaded texture keeps. The loader keeps no copy of its levels;
  // with Mesa's software rasteriser the texture's own storage is heap too.
  const int64_t before = HeapBytes();
  // Loaded after the timing has ended, and kept alive so that the second heap reading still
  // includes it.
  std::unique_ptr<qzTexture> held(QZTDecoder().Load(name, scene.video.get()));
  state.counters["process_bytes"] = static_cast<double>(HeapBytes() - before);
  state.counters["vs_copy"] = each / CopySeconds(*file, 20);
}
BENCHMARK_CAPTURE(BM_LoadQZT, A8R8G8B8, u"Argb.QZT")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadQZT, DXT5, u"Dxt5.QZT")->Unit(benchmark::kMillisecond);

void BM_StreamQuads(benchmark::State& state) {
  Scene& scene = TheScene();
  std::unique_ptr<qzStreamingBuffer> stream(scene.video->NewStreamingVertexBuffer(24, 16384, true));
  uint8_t quad[kQuadBytes];
  std::memset(quad, 0x3F, sizeof quad);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int i = 0; i < kQuads; ++i) {
      // Begin gives room for four vertices, which are filled before End closes the append, so the
      // two calls stay paired for every quad.
      void* target = stream->Begin(4);
      std::memcpy(target, quad, sizeof quad);
      stream->End();
    }
  }
  const double each = PerIteration(start, state);
  // One frame's 96,000 bytes. The baseline copies them in a single call, whereas the loop above
  // makes 1,000 copies of 96 bytes.
  const std::vector<uint8_t> frame(static_cast<size_t>(kQuads) * kQuadBytes, 0x3F);
  state.counters["vs_copy"] = each / CopySeconds(frame, 200);
}
BENCHMARK(BM_StreamQuads)->Unit(benchmark::kMicrosecond);

}  // namespace
