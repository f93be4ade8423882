/*
 * Keeps a global register of holds and uses it to limit how many living entities of one kind the
 * nodes of one scene have made. A hold enters the register when constructed and leaves it when
 * destroyed; Fits walks the register to count before a node makes more.
 */
#include "script/script_holds.h"

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/log/log_hub.h"
#include "script/node_checks.h"

namespace {

// Every hold while it lives; the editor's documents hold nodes too, in
// scenes of their own, which no game scene counts.
std::vector<qzScriptHold*>& Holds() {
  // The vector is allocated once and never freed, so a hold destroyed during program exit still
  // finds it to leave.
  static std::vector<qzScriptHold*>* holds = new std::vector<qzScriptHold*>;
  return *holds;
}

const char* MadeWord(qzScriptMade made) {
  switch (made) {
    case qzScriptMade::kCars: return "cars";
    case qzScriptMade::kBosses: return "bosses";
    case qzScriptMade::kCharacters: return "characters";
    case qzScriptMade::kPedestrians: return "pedestrians";
    case qzScriptMade::kVolumeDetectors: return "volume detectors";
    case qzScriptMade::kDrivers: return "drivers";
  }
  return "entities";
}

}  // namespace

size_t MostScriptMade(qzScriptMade made) {
  switch (made) {
    case qzScriptMade::kCars: return kMostScriptCars;
    case qzScriptMade::kBosses: return kMostScriptBosses;
    case qzScriptMade::kCharacters: return kMostScriptCharacters;
    case qzScriptMade::kPedestrians: return kMostScriptPedestrians;
    case qzScriptMade::kVolumeDetectors: return kMostScriptVolumeDetectors;
    case qzScriptMade::kDrivers: return kMostScriptDrivers;
  }
  // A value outside the enum gets a bound of 0, so nothing of it fits.
  return 0;
}

qzScriptHold::qzScriptHold(const qzEntity& node, std::vector<int32_t>& made, qzScriptMade kind)
    : node_(node), made_(made), kind_(kind) {
  Holds().push_back(this);
}

qzScriptHold::~qzScriptHold() {
  std::vector<qzScriptHold*>& holds = Holds();
  holds.erase(std::remove(holds.begin(), holds.end(), this), holds.end());
}

bool qzScriptHold::Fits(size_t count, const qzWideString& file) {
  qzScene* scene = node_.GetScene();
  size_t held = 0;
  for (qzScriptHold* hold : Holds()) {
    if (hold->kind_ != kind_ || hold->node_.GetScene() != scene) continue;
    // This shortens the owning nodes' lists themselves, not a copy, so a node must not rely on
    // positions in its list across a call to Fits.
    KeepLiving(scene, hold->made_);
    held += hold->made_.size();
  }
  const size_t most = MostScriptMade(kind_);
  // The bound itself is allowed: with 250 drivers alive and a bound of 256, 6 more fit and 7 do
  // not. Nothing is reserved, so the caller adds what it makes to its list.
  if (held + count <= most) {
    warned_ = false;
    return true;
  }
  if (!warned_) {
    qzWideString type;
    node_.GetTypeName(type);
    LogWarning(g_logHub, "%s: the %s node %d would hold more than %d %hs alive at once; it makes no more",
               file.empty() ? qzWideString(u"a mission") : file, type, node_.GetId(), static_cast<int32_t>(most),
               MadeWord(kind_));
  }
  warned_ = true;
  return false;
}
