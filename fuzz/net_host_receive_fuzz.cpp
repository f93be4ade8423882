// The host's receive path on arbitrary bytes: a client's stream cut into
// recv chunks the input chooses, a socket that takes what the input says,
// and handlers that answer, drop clients or close the host as the payloads
// say. Every delivery must be one the wire table admits, carrying the
// sender's ID where the record has one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "multiplayer/net/net_host.h"
#include "multiplayer/net/net_host_node.h"
#include "multiplayer/net/net_messages.h"
#include "sys/net_fake_sockets.h"

namespace {

qzNetHost* g_host = nullptr;

class Checker : public qzEntity {
  QZ_DECLARE_TYPE(Checker)

 public:
  explicit Checker(int32_t target) : target_(target) {}
  bool CanHandle(int32_t) override { return true; }
  int32_t HandleMessage(int32_t id, void* data, int32_t size, int32_t extra) override {
    if (id == qzNetOwnerQueryMessage.id) {
      static_cast<qzNetOwnerQuery*>(data)->clientId = owner;
      return 1;
    }
    // The host's own records reach the listener without the table.
    if (id == qzSceneAddMessage.id || id == qzSceneDelMessage.id || id == qzConnectMessageMessage.id ||
        id == qzServerMessageMessage.id)
      return 0;
    const int32_t target = GetScene() ? GetId() : target_;
    const qzWireVerdict verdict =
        CheckWireFrame(qzNetDirection::ToHost, GetScene() ? GetScene() : scene, target, id, size, extra);
    if (verdict.refusal != qzWireRefusal::None) __builtin_trap();
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (verdict.stampSender && ReadWireInt(bytes) != extra) __builtin_trap();
    unsigned sum = 0;
    for (int32_t i = 0; i < size; ++i) sum += bytes[i];
    switch (size > 0 ? bytes[size - 1] % 8 : 0) {
      case 1: g_host->DropClient(extra); break;
      case 2: g_host->SendReliable(1, id, data, size, extra); break;
      case 3: g_host->SendUnreliable(1, id, data, size, 0); break;
      case 4:
        if (sum % 5 == 0) g_host->Close();
        break;
      default: break;
    }
    return 1;
  }
  int32_t owner = 0;
  qzScene* scene = nullptr;

 private:
  int32_t target_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  sysFakeSockets fake;
  sysSetNet(&fake);
  {
    qzNetHostNode scene;
    Checker listener(0);
    listener.scene = &scene;
    Checker probe(0);
    scene.AddEntityWithId(&probe, 3);
    qzNetHost host;
    g_host = &host;
    scene.SetConnection(&host);
    scene.SetDefaultListener(&listener);
    host.Start(u"", 24958, false);
    const int first = fake.QueueConnection(host.ListeningSocket(), 0x0100007Fu);
    host.Poll(0.01f);
    const int second = fake.QueueConnection(host.ListeningSocket(), 0x0200007Fu);
    host.Poll(0.01f);
    if (!host.Slots().empty()) probe.owner = host.Slots()[0].clientId;
    fake.Get(first).room = data[1] * 64;
    fake.Feed(second, {1, 0, 0, 0});

    // Chunk sizes from a generator the first byte seeds.
    uint32_t x = data[0];
    size_t at = 2;
    while (at < size) {
      x = x * 1664525u + 1013904223u;
      const size_t n = std::min<size_t>(size - at, 1 + (x >> 16) % 300);
      fake.Feed(first, std::vector<uint8_t>(data + at, data + at + n));
      at += n;
    }
    for (int i = 0; i < 64 && !fake.Get(first).incoming.empty() && fake.Get(first).open; ++i) host.Poll(0.01f);
    g_host = nullptr;
  }
  sysSetNet(nullptr);
  return 0;
}
