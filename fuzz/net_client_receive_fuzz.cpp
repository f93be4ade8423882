// The client's receive path on arbitrary bytes: the host's stream cut into
// recv chunks the input chooses, a socket that takes what the input says,
// and handlers that answer or disconnect as the payloads say. Every delivery
// must be one the wire table admits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "multiplayer/net/net_client.h"
#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/net_messages.h"
#include "sys/net_fake_sockets.h"

namespace {

qzNetClient* g_client = nullptr;

class Checker : public qzEntity {
  QZ_DECLARE_TYPE(Checker)

 public:
  Checker(qzScene* scene, int32_t target, bool takesAll) : scene_(scene), target_(target), takesAll_(takesAll) {}
  // With takesAll false only even message IDs are accepted, so the same stream also meets an
  // entity that turns messages down.
  bool CanHandle(int32_t id) override { return takesAll_ || id % 2 == 0; }
  int32_t HandleMessage(int32_t id, void* data, int32_t size, int32_t) override {
    if (id == qzSceneAddMessage.id || id == qzSceneDelMessage.id) return 0;
    // An entity in a scene is checked under its own ID; the default listener is never added to
    // one, so it falls back to the target it was built with.
    const int32_t target = GetScene() ? GetId() : target_;
    if (CheckWireFrame(qzNetDirection::ToClient, scene_, target, id, size, 0).refusal != qzWireRefusal::None)
      __builtin_trap();
    const auto* bytes = static_cast<const uint8_t*>(data);
    unsigned sum = 0;
    for (int32_t i = 0; i < size; ++i) sum += bytes[i];
    // The last payload byte modulo 8 picks the reaction: 9 gives 1 and echoes the message. An
    // empty payload gives 0, which keeps the index from going below zero.
    switch (size > 0 ? bytes[size - 1] % 8 : 0) {
      case 1: g_client->Send(0, id, data, size); break;
      case 2:
        if (sum % 7 == 0) g_client->Disconnect();
        break;
      default: break;
    }
    return 1;
  }

 private:
  qzScene* scene_;
  int32_t target_;
  bool takesAll_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  sysFakeSockets fake;
  sysSetNet(&fake);
  {
    // Declared before the client, so the client is destroyed first, while the scene and entities
    // it delivers to still exist.
    qzNetClientNode scene;
    Checker listener(&scene, 1, true);
    Checker loading(&scene, 0, true), car(&scene, 0, false), trigger(&scene, 0, true);
    scene.AddEntity(&loading);
    scene.AddEntity(&car);
    scene.AddEntity(&trigger);
    qzNetClient client;
    g_client = &client;
    scene.SetConnection(&client);
    scene.SetDefaultListener(&listener);
    if (client.Connect(u"127.0.0.1", 24958)) {
      const int socket = client.Socket();
      fake.Get(socket).room = data[1] * 64;
      uint32_t x = data[0];
      size_t at = 2;
      while (at < size) {
        x = x * 1664525u + 1013904223u;
        // Chunks are 1 to 300 bytes, so the loop always advances. A first byte of 0 makes x
        // 1013904223, whose upper half 15470 gives 1 + 170 = 171.
        const size_t n = std::min<size_t>(size - at, 1 + (x >> 16) % 300);
        fake.Feed(socket, std::vector<uint8_t>(data + at, data + at + n));
        at += n;
      }
      // Stops once the stream is drained or a handler has disconnected; 64 polls bound the rest.
      for (int i = 0; i < 64 && !fake.Get(socket).incoming.empty() && client.IsConnected(); ++i)
        client.Poll(0.01f, true);
    }
    g_client = nullptr;
  }
  sysSetNet(nullptr);
  return 0;
}
