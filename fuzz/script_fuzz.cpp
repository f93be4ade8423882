// Mission files from arbitrary bytes: loaded with the game's node factories,
// the roots started, ten fixed steps run under a bound on deliveries, the
// graph saved and the saved bytes loaded again.
#include <cstddef>
#include <cstdint>

#include "engine/core/scene.h"
#include "engine/files/read_stream.h"
#include "engine/files/write_stream.h"
#include "script/script_loading.h"
#include "script/script_nesting.h"
#include "script/serialize.h"
#include "script/trigger_messages.h"
#include "world/session/session_standin.h"

namespace {

class FuzzScene : public qzScene {
 public:
  FuzzScene() { SetNextId(1000); }
  ~FuzzScene() override {
    while (!Entities().empty()) delete Entities().begin()->second;
  }
  int32_t NewId() override { return nextId_++; }
};

std::vector<int32_t> Load(qzScene& scene, const uint8_t* data, size_t size) {
  qzMemoryReadStream stream(u"Scripts\\Fuzz.qzScript", data, static_cast<int32_t>(size));
  qzSerializeLoad reader;
  reader.scene = &scene;
  RegisterScriptFactories(reader);
  std::vector<int32_t> roots;
  reader.LoadStream(stream, roots, true);
  return roots;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  BuildScriptFactoryList();
  *g_gameSession = qzGameSession();
  qzScriptParameterList.clear();
  qzSetScriptDeliveryBudget(20000);
  {
    qzEntityGroup input, update;  // outlive the scene, which tells them of deletions
    FuzzScene scene;
    g_gameSession->scene = &scene;
    input.AddMessageId(qzUserInputMessage.id);
    update.AddMessageId(qzUpdateMessage.id);
    scene.AddObserver(&input);
    scene.AddObserver(&update);
    const std::vector<int32_t> roots = Load(scene, data, size);
    for (int32_t root : roots) {
      int32_t activator = root;
      qzScriptSend(&scene, root, qzTriggerMessageMessage.id, &activator, 4);
    }
    for (int step = 0; step < 10; ++step) {
      uint8_t nobody = 0;
      scene.Broadcast(qzTriggerPreCacheMessage.id, &nobody, 1, 0);  // what waits is deleted
      float time = 1.0f / 75.0f;
      input.Send(qzUserInputMessage.id, &time, 4, 0);
      update.Send(qzUpdateMessage.id, &time, 4, 0);
    }
    qzMemoryWriteStream saved;
    qzSerializeSave writer;
    writer.scene = &scene;
    writer.SaveStream(saved, roots);
    FuzzScene again;
    g_gameSession->scene = &again;
    Load(again, saved.Bytes().data(), saved.Bytes().size());
    g_gameSession->scene = nullptr;
  }
  *g_gameSession = qzGameSession();
  qzScriptParameterList.clear();
  qzSetScriptDeliveryBudget(-1);
  return 0;
}
