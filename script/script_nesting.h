// Runaway chains: a mission graph can make its nodes deliver to one another
// in a cycle (a junction among its own targets, a place that is its own
// parent, a script that links to itself). Every script delivery and forwarded
// query passes a guard that stops the whole chain at a nesting limit.
#pragma once

#include <cstdint>

class qzEntity;
class qzScene;

// Deliveries nested deeper than this stop; the chain then unwinds without
// delivering anything more until its outermost delivery has returned.
constexpr int32_t kMaxScriptNesting = 1024;

// One level of nesting for as long as it lives. The first refused level warns,
// naming the node the delivery was for.
class qzScriptNesting {
 public:
  explicit qzScriptNesting(const qzEntity* receiver);
  ~qzScriptNesting();
  qzScriptNesting(const qzScriptNesting&) = delete;
  qzScriptNesting& operator=(const qzScriptNesting&) = delete;

  bool Allowed() const { return allowed_; }
  // The present depth, for tests.
  static int32_t Depth();

 private:
  bool allowed_;
};

// Sends one message of a script node to the entity with that ID under the
// guard; 0 when the ID is 0, the scene is missing, no entity has the ID or
// the guard refused, else the entity's result.
int32_t qzScriptSend(qzScene* scene, int32_t id, int32_t message, void* data, int32_t size);

// Tools that run untrusted graphs (the fuzz target) bound the deliveries of
// a run: after count more, every guarded delivery is refused. Negative: no
// bound (the game's setting).
void qzSetScriptDeliveryBudget(int64_t count);

// Tests and tools watch what the guarded sends deliver: called before each
// delivery the guard lets through. Null: nobody watches.
using qzScriptDeliveryObserver = void (*)(const qzEntity* receiver, int32_t message, const void* data, int32_t size);
void qzSetScriptDeliveryObserver(qzScriptDeliveryObserver observer);
