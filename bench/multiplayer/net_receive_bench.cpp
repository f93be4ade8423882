// 10,000 qzCarInput frames from a client through the host's whole receive
// path (recv over scripted sockets, frame cutting, the wire table, the owner
// query, the copy and the delivery), against a bare loop over the same bytes
// that reads each header, finds the entity and hands it the message.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "multiplayer/net/net_host.h"
#include "multiplayer/net/net_host_node.h"
#include "multiplayer/net/net_messages.h"
#include "sys/net_fake_sockets.h"
#include "vehicles/car/car_messages.h"

namespace {

constexpr int kFrames = 10000;
constexpr int kCarId = 5000;

// A car as far as the network sees it: it takes input and answers whose it is.
class Car : public qzEntity {
  QZ_DECLARE_TYPE(Car)
  QZ_DECLARE_DISPATCH(Car, qzEntity)

 public:
  Car() {
    QZ_REGISTER_HANDLER(s_messages, qzCarInputMessage.id, (&qzForward<Car, &Car::OnInput>));
    QZ_REGISTER_HANDLER(s_messages, qzNetOwnerQueryMessage.id, (&qzForward<Car, &Car::OnOwnerQuery>));
  }
  virtual int32_t OnInput(void* data) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    throttle += bytes[0];
    ++inputs;
    return 1;
  }
  virtual int32_t OnOwnerQuery(void* data) {
    static_cast<qzNetOwnerQuery*>(data)->clientId = owner;
    return 1;
  }
  int32_t owner = 0;
  int64_t throttle = 0;
  int64_t inputs = 0;
};

class Bystander : public qzEntity {
  QZ_DECLARE_TYPE(Bystander)
};

// A game scene of a thousand entities with the car among them, and the
// frames a client sends it, cut into the chunks one recv hands out.
struct Game {
  Game() {
    for (int i = 0; i < 1000; ++i) {
      others.push_back(std::make_unique<Bystander>());
      scene.AddEntity(others.back().get());
    }
    scene.AddEntityWithId(&car, kCarId);
    for (int i = 0; i < kFrames; ++i) {
      uint8_t frame[12 + kCarInputSize] = {};
      WriteWireInt(frame, kCarId);
      WriteWireInt(frame + 4, qzCarInputMessage.id);
      WriteWireInt(frame + 8, sizeof(frame));
      frame[12] = static_cast<uint8_t>(i);
      bytes.insert(bytes.end(), frame, frame + sizeof(frame));
    }
    for (size_t at = 0; at < bytes.size(); at += kMaxFrameSize)
      chunks.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + kMaxFrameSize)));
  }
  qzNetHostNode scene;
  std::vector<std::unique_ptr<Bystander>> others;
  Car car;
  std::vector<uint8_t> bytes;
  std::vector<std::vector<uint8_t>> chunks;
};

void BM_CarInputThroughTheHost(benchmark::State& state) {
  sysFakeSockets fake;
  sysSetNet(&fake);
  {
    Game game;
    qzNetHost host;
    game.scene.SetConnection(&host);
    host.Start(u"", kSysGamePort, false);
    const int socket = fake.QueueConnection(host.ListeningSocket(), 0x0100007Fu);
    host.Poll(0.01f);
    game.car.owner = host.Slots()[0].clientId;
    sysFakeSockets::Socket& client = fake.Get(socket);
    for (auto _ : state) {
      state.PauseTiming();
      for (const std::vector<uint8_t>& chunk : game.chunks) client.incoming.push_back(chunk);
      state.ResumeTiming();
      while (!client.incoming.empty()) host.Poll(0.01f);
    }
    if (game.car.inputs != static_cast<int64_t>(state.iterations()) * kFrames) state.SkipWithError("inputs lost");
    benchmark::DoNotOptimize(game.car.throttle);
  }
  sysSetNet(nullptr);
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_CarInputThroughTheHost)->Unit(benchmark::kMicrosecond);

void BM_CarInputBareLoop(benchmark::State& state) {
  Game game;
  for (auto _ : state) {
    const uint8_t* at = game.bytes.data();
    const uint8_t* end = at + game.bytes.size();
    while (at < end) {
      const int32_t target = ReadWireInt(at), id = ReadWireInt(at + 4), length = ReadWireInt(at + 8);
      if (qzEntity* entity = game.scene.FindEntity(target))
        entity->HandleMessage(id, const_cast<uint8_t*>(at + 12), length - 12, 0);
      at += length;
    }
  }
  if (game.car.inputs != static_cast<int64_t>(state.iterations()) * kFrames) state.SkipWithError("inputs lost");
  benchmark::DoNotOptimize(game.car.throttle);
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_CarInputBareLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
