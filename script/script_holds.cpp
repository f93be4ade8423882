#include "script/script_cars.h"

#include <algorithm>

#include "engine/log/log_hub.h"
#include "script/node_checks.h"
#include "script/trigger.h"

namespace {

// Every hold while it lives; the editor's documents hold nodes too, in
// scenes of their own, which no game scene counts.
std::vector<qzScriptCarHold*>& Holds() {
  static std::vector<qzScriptCarHold*>* holds = new std::vector<qzScriptCarHold*>;
  return *holds;
}

}  // namespace

qzScriptCarHold::qzScriptCarHold(const qzTrigger& node, std::vector<int32_t>& cars) : node_(node), cars_(cars) {
  Holds().push_back(this);
}

qzScriptCarHold::~qzScriptCarHold() {
  std::vector<qzScriptCarHold*>& holds = Holds();
  holds.erase(std::remove(holds.begin(), holds.end(), this), holds.end());
}

bool qzScriptCarHold::Fits(size_t count, const qzWideString& file) {
  qzScene* scene = node_.GetScene();
  size_t held = 0;
  for (qzScriptCarHold* hold : Holds()) {
    if (hold->node_.GetScene() != scene) continue;
    KeepLiving(scene, hold->cars_);
    held += hold->cars_.size();
  }
  if (held + count <= kMostScriptCars) {
    warned_ = false;
    return true;
  }
  if (!warned_) {
    qzWideString type;
    node_.GetTypeName(type);
    LogWarning(g_logHub, "%s: the %s node %d would hold more than %d cars alive at once; it makes no more",
               file.empty() ? qzWideString(u"a mission") : file, type, node_.GetId(),
               static_cast<int32_t>(kMostScriptCars));
  }
  warned_ = true;
  return false;
}
