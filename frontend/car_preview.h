// qzCarPreview, the turning 3-D picture of the chosen car in the career
// hub's car section: the selectable car types (the profile's owned cars, or
// every catalogue car), the shown type and colour, a lock a mission may put
// on the choice, and the render into a texture of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/models/camera.h"

class qzCarType;
class qzDepthStencil;
class qzMesh;
class qzTexture;

class qzCarPreview {
 public:
  qzCarPreview(float width, float height);
  ~qzCarPreview();
  qzCarPreview(const qzCarPreview&) = delete;
  qzCarPreview& operator=(const qzCarPreview&) = delete;

  void SetPosition(float px, float py) {
    x = px;
    y = py;
  }
  qzTexture* GetRenderTexture() const { return target_; }
  void SelectCar(int32_t car, int32_t colour);
  bool Lock(int32_t hash, int32_t colour);
  bool Unlock();
  bool IsLocked() const { return lock != -1; }
  // Shows the type in the colour, clamped into the type's colours.
  void ShowCar(qzCarType* type, int32_t colour);
  void Render(float dt);
  // The model's placement this frame: turned by the angle, in front of the
  // camera by the type's extent.
  qzMatrix ModelMatrix() const;

  bool dragging = false;
  qzCamera camera;
  float width = 0.0f, height = 0.0f;
  float x = 0.0f, y = 0.0f;
  float angle = 0.0f;
  std::vector<qzCarType*> cars;  // into the catalogue
  int32_t lock = -1;
  qzCarType* shown = nullptr;
  int32_t currentCar = -1;
  int32_t currentColour = -1;
  int32_t shownColour = -1;
  int32_t meshesBuilt = 0;  // how many models ShowCar has made

 private:
  qzTexture* target_ = nullptr;
  qzDepthStencil* depth_ = nullptr;
  std::unique_ptr<qzMesh> mesh_;
};

// The usable catalogue types the profile owns, in the profile's order; every
// usable catalogue type when it owns none.
std::vector<qzCarType*> SelectableCarTypes();
// Clamps a colour index into the type's colours (0 without any).
int32_t ClampCarColour(const qzCarType* type, int32_t colour);
