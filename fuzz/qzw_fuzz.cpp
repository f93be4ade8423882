// The nine world-loading stages on arbitrary bytes as "Maps\World.QZW", on
// the recording device: whatever the file holds, every stage ends with a
// progress in 0 .. 1, the stream is closed after the last, and releasing
// what was built leaves nothing behind in the scene.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/files/file_system.h"
#include "engine/files/read_stream.h"
#include "engine/platform/window.h"
#include "fuzz/fuzz_input_file.h"
#include "render/models/mesh.h"
#include "render/video/d3d9_video.h"
#include "sys/video/recording_device.h"
#include "world/city/world_contents.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

struct Device {
  Device() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    window = qzWindow::Create(u"world fuzz", qzIntRect{0, 0, 64, 48}, false);
    auto recording = std::make_unique<sysRecordingAdapter>();
    adapter = recording.get();
    video = std::make_unique<D3D9Video>(std::move(recording));
    video->CreateOrReset(window, qzVideoSize{64, 48}, nullptr);
    qzSetModelVideo(video.get());
    FuzzInputFile::Registered(u"Maps\\World.QZW");
    session = std::make_unique<qzGameSession>();
  }
  qzWindow* window = nullptr;
  sysRecordingAdapter* adapter = nullptr;
  std::unique_ptr<D3D9Video> video;
  // One session for the run: each input is loaded into its world scene and
  // released again, which leaves the scene as before the load.
  std::unique_ptr<qzGameSession> session;
};

using Stage = float (*)(qzWorldScene*, int32_t*);
const Stage kStages[9] = {qzWorldScene::LoadHeader,        qzWorldScene::LoadCollision,      qzWorldScene::LoadGraphs,
                          qzWorldScene::LoadRenderBuffers, qzWorldScene::LoadMaterials,      qzWorldScene::LoadModels,
                          qzWorldScene::LoadWorldObjects,  qzWorldScene::LoadDynamicObjects, qzWorldScene::LoadMarkers};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static Device* device = new Device;  // kept for the whole run
  FuzzInputFile::Registered(u"Maps\\World.QZW").Serve(data, size);
  device->adapter->ClearCalls();
  qzVisibilityFileExists = -1;

  qzWorldScene& world = device->session->World();
  qzScene& scene = *device->session->Scene();
  const size_t before = scene.Entities().size();
  for (Stage stage : kStages) {
    int32_t step = 0;
    for (int calls = 0; calls < 1000000; ++calls) {
      const float progress = stage(&world, &step);
      if (!(progress >= 0.0f && progress <= 1.0f)) __builtin_trap();
      if (progress == 1.0f) break;
    }
  }
  if (world.contents.stream) __builtin_trap();
  ReleaseWorld(world);
  if (scene.Entities().size() != before) __builtin_trap();
  if (!world.Visibility()->WorldObjects().empty()) __builtin_trap();
  return 0;
}
