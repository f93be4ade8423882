// Message dispatch costs: a table hit through the one-entry cache against a
// plain virtual call, a miss that scans a 10-entry table, and a broadcast.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/scene.h"

namespace {

// The macro's argument gains a Message suffix in use: qzBenchUpdate is reached as
// qzBenchUpdateMessage, whose id is what gets dispatched.
QZ_MESSAGE(qzBenchUpdate);
QZ_MESSAGE(qzBenchM1);
QZ_MESSAGE(qzBenchM2);
QZ_MESSAGE(qzBenchM3);
QZ_MESSAGE(qzBenchM4);
QZ_MESSAGE(qzBenchM5);
QZ_MESSAGE(qzBenchM6);
QZ_MESSAGE(qzBenchM7);
QZ_MESSAGE(qzBenchM8);
QZ_MESSAGE(qzBenchM9);
// Handler registers nothing for this one, which makes it the id for the unhandled case.
QZ_MESSAGE(qzBenchMiss);

class Handler : public qzEntity {
  QZ_DECLARE_TYPE(Handler)
  QZ_DECLARE_DISPATCH(Handler, qzEntity)

 public:
  // Ten ids share one method, so the benchmarks differ in lookup and not in the work done. M9 is
  // registered ninth and the update message last.
  Handler() {
    // The parentheses around the handler are needed: without them the preprocessor would split the
    // argument at the comma between the template arguments.
    QZ_REGISTER_HANDLER(s_messages, qzBenchM1Message.id, (&qzForward<Handler, &Handler::OnMessage>));
    QZ_REGISTER_HANDLER(s_messages, qzBenchM2Message.id, (&qzForward<Handler, &Handler::OnMessage>));
    QZ_REGISTER_HANDLER(s_messages, qzBenchM3Message.id, (&qzForward<Handler, &Handler::OnMessage>));
    QZ_REGISTER_HANDLER(s_messages, qzBenchM4Message.id, (&qzForward<Handler, &Handler::OnMessage>));
    QZ_REGISTER_HANDLER(s_messages, qzBenchM5Message.id, (&qzForward<Handler, &Handler::OnMessage>));
    QZ_REGISTER_HANDLER(s_messages, qzBenchM6Message.id, (&qzForward<Handler, &Handler::OnMessage>));
    QZ_REGISTER_HANDLER(s_messages, qzBenchM7Message.id, (&qzForward<Handler, &Handler::OnMessage>));
    QZ_REGISTER_HANDLER(s_messages, qzBenchM8Message.id, (&qzForward<Handler, &Handler::OnMessage>));
    QZ_REGISTER_HANDLER(s_messages, qzBenchM9Message.id, (&qzForward<Handler, &Handler::OnMessage>));
    QZ_REGISTER_HANDLER(s_messages, qzBenchUpdateMessage.id, (&qzForward<Handler, &Handler::OnMessage>));
  }
  // The data must point to an int, which each call raises by one.
  virtual int32_t OnMessage(void* data) {
    ++*static_cast<int*>(data);
    return 1;
  }
};

// A second overrider, chosen at run time, keeps the compiler from turning the
// baseline's virtual call into a direct one.
class OtherHandler : public Handler {
 public:
  int32_t OnMessage(void* data) override {
    *static_cast<int*>(data) += 2;
    return 1;
  }
};

// If this were inlined, a constant kind of 0 would reveal the concrete type to the caller and undo
// the purpose of the second overrider.
__attribute__((noinline)) Handler* MakeHandler(int kind) { return kind == 0 ? new Handler : new OtherHandler; }

// Declares no handlers of its own; it fills the broadcast scene with entities that have no use for
// the message.
class Bystander : public qzEntity {
  QZ_DECLARE_TYPE(Bystander)
};

class Scene : public qzScene {
 public:
  int32_t NewId() override { return ++nextId_; }
};

void BM_DirectVirtualCall(benchmark::State& state) {
  std::unique_ptr<Handler> h(MakeHandler(static_cast<int>(state.range(0))));
  Handler* target = h.get();
  int counter = 0;
  for (auto _ : state) {
    // The compiler must assume the pointer may have changed here, so it can't settle the call's
    // target once outside the loop.
    benchmark::DoNotOptimize(target);
    benchmark::DoNotOptimize(target->OnMessage(&counter));
  }
  benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_DirectVirtualCall)->Arg(0);

void BM_HandleMessageCacheHit(benchmark::State& state) {
  std::unique_ptr<qzEntity> h(MakeHandler(0));
  qzEntity* target = h.get();
  int counter = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(target);
    // The id is the same on every pass, so only the first lookup has to go to the table. The 4 is
    // the size of the int passed as data.
    benchmark::DoNotOptimize(target->HandleMessage(qzBenchUpdateMessage.id, &counter, 4, 0));
  }
  benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_HandleMessageCacheHit);

// Two IDs alternate so each lookup misses the cache and scans the table.
void BM_HandleMessageCacheMiss(benchmark::State& state) {
  std::unique_ptr<qzEntity> h(MakeHandler(0));
  qzEntity* target = h.get();
  int counter = 0;
  const int32_t ids[2] = {qzBenchUpdateMessage.id, qzBenchM9Message.id};
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(target);
    benchmark::DoNotOptimize(target->HandleMessage(ids[i++ & 1], &counter, 4, 0));
  }
  benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_HandleMessageCacheMiss);

void BM_UnhandledMessageFallsThrough(benchmark::State& state) {
  std::unique_ptr<qzEntity> h(MakeHandler(0));
  qzEntity* target = h.get();
  for (auto _ : state) {
    benchmark::DoNotOptimize(target);
    // CanHandle is asked instead of sending the message, so this times the failed lookup without
    // any handler call.
    benchmark::DoNotOptimize(target->CanHandle(qzBenchMissMessage.id));
  }
}
BENCHMARK(BM_UnhandledMessageFallsThrough);

void BM_Broadcast10000(benchmark::State& state) {
  Scene scene;
  std::vector<std::unique_ptr<qzEntity>> entities;
  for (int i = 0; i < 10000; ++i) {
    // One entity in ten is a Handler: 1,000 against 9,000 bystanders. The cast gives both arms of
    // the conditional a common type, since neither class converts to the other.
    entities.emplace_back(i % 10 == 0 ? static_cast<qzEntity*>(new Handler) : new Bystander);
    scene.AddEntity(entities.back().get());
  }
  int counter = 0;
  for (auto _ : state) benchmark::DoNotOptimize(scene.Broadcast(qzBenchUpdateMessage.id, &counter, 4, 0));
  state.SetItemsProcessed(state.iterations() * 10000);
  // The scene was declared first and so outlives the vector; the entities must leave it before the
  // vector deletes them, or it would hold dangling pointers.
  for (auto& e : entities) scene.RemoveEntity(e.get());
}
BENCHMARK(BM_Broadcast10000);

}  // namespace
