// Temporary stand-in for the visibility set and the sky as the game session
// calls them. Without visibility data every scene entity that draws itself
// is drawn in every pass; the default sky draws nothing. The world rendering
// code replaces this file.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/scene.h"

class qzCamera;
struct qzRender;

class qzVisibility : public qzSceneObserver {
 public:
  qzVisibility();

  void EntityAdded(qzEntity* entity) override;
  void EntityRemoved(qzEntity* entity) override;
  void EntityUnlinked(qzEntity* entity) override;
  void Clear() override { drawn_.clear(); }

  // Collects what the camera sees for the passes (nothing to collect here).
  void CollectVisible(qzCamera* camera, int32_t firstPass, int32_t lastPass);
  // Sends qzRender to every entity that draws itself, in joining order.
  void RenderVisible(qzRender& payload);
  void DrawCells(qzCamera* camera);

  int32_t collections = 0;

 private:
  std::vector<qzEntity*> drawn_;
};

// A sky and lighting set; the default one has no sky model.
class qzSkySet {
 public:
  virtual ~qzSkySet() = default;
  virtual void DrawSky(qzCamera* camera) { (void)camera; }
};
