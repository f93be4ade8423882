// The visibility set: the entities worth asking whether they are visible
// this frame (the world's objects, and the scene's self-testing and always
// drawn entities it watches as a scene observer), the grid of cells read from
// the ".QZV" file, and the three messages of the visibility dialogue.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/core/type_record.h"
#include "engine/maths/matrix.h"
#include "engine/maths/small_types.h"

class qzCamera;
struct qzRender;

// What CollectVisible sorts the asked entities into.
struct qzVisibleLists {
  std::vector<qzEntity*> hidden;
  std::vector<qzEntity*> visible;
};

// Is the receiver visible from the camera (payload qzVisTest).
QZ_MESSAGE(qzVisTest);
// The receiver's occluder box (payload qzOcclusionData).
QZ_MESSAGE(qzOcclusionData);
// Draw the receiver's occlusion geometry (payload qzOcclusionRender).
QZ_MESSAGE(qzOcclusionRender);

struct qzVisTest {
  qzCamera* camera = nullptr;
  int32_t valueA = 0;  // passed through from the caller
  int32_t valueB = 0;
  uint8_t answered = 0;  // the receiver sets it when it takes part
  uint8_t visible = 1;   // the receiver clears it when it is not visible
  int32_t flag = 0;      // a sender's request flag; a receiver may decline a request that carries one
};

struct qzOcclusionData {
  qzBox box;  // object space
  qzMatrix matrix;
  float distanceFactor = 0.0f;
};

struct qzOcclusionRender {
  qzCamera* camera = nullptr;
  int32_t pass = 0;
  uint32_t passBit = 0;
};

struct qzVisibilityCell {
  qzBox box;
  std::vector<qzEntity*> entities;
  std::vector<int32_t> pathNodes;
};

// The settings the next grid build or compile uses, changed by the console
// commands the first grid build in test mode registers.
extern int32_t qzVisSplitCount;  // cells along the box's shorter side
extern float qzVisViewDistance;  // the compile cameras' far clip
extern float qzVisFieldOfView;   // the compile cameras' field of view, degrees
extern float qzVisOffsetScale;   // how far towards its corners a cell is seen from

// The most cells a grid may have: a larger one (a very flat or unbounded
// box) is not built.
constexpr int64_t kMaxVisibilityCells = 1048576;

// The grid over the box: trunc(split x h / min(hx, hz)) cells along each
// side. False, with both counts 0, when the box has no area, the split count
// is below 1 or the grid would have more than kMaxVisibilityCells cells.
bool qzVisibilityGridSize(int32_t splitCount, const qzBox& box, int32_t& cellsX, int32_t& cellsZ);

class qzConsoleCommand;

class qzVisibility : public qzSceneObserver {
 public:
  qzVisibility();
  ~qzVisibility() override;

  // The world's objects when no visibility file exists: tested every frame.
  // The lowest entity ID among them becomes the base ID.
  void AddWorldObject(qzEntity* entity);
  void AddTested(qzEntity* entity);
  void RemoveTested(qzEntity* entity);
  // Empty cells over the box by the grid rule, with the split count of the
  // setting; a box that gives no grid leaves no cells and says so.
  void BuildGrid(const qzBox& box);
  // Reads the file; false when it was not accepted, and the cells are left as
  // they were. A file that exists but is refused is logged, naming it.
  bool Read(const qzWideString& fileName);
  // Writes the cells (version 3); with merge, each interior cell first gains
  // its 8 neighbours' entities.
  bool Write(const qzWideString& fileName, bool merge);
  // Each cell's sets from occlusion queries over the world's objects, seen
  // from four points in the cell.
  void Compile();
  // The world was released: its objects, the cells and the base ID go; the
  // scene's entities the set watches stay.
  void ForgetWorld();

  // Asks the camera's cell's entities, the tested entities and the world
  // objects with qzVisTest (values A and B passed through) and sorts them
  // into the lists, the set's own when none are given.
  void CollectVisible(qzCamera* camera, int32_t valueA, int32_t valueB, qzVisibleLists* lists = nullptr);
  // qzRender to every visible entity (of the lists, or the set's own), then
  // to every always-rendered entity.
  void RenderVisible(qzRender& payload, qzVisibleLists* lists = nullptr);
  // The edges of every cell in the camera's view: red for a cell that sees
  // nothing, white otherwise.
  void DrawCells(qzCamera* camera);
  // The cell the position lies in, or -1 outside the grid.
  int32_t CellAt(const qzVector3& position) const;

  // Scene observer: entities answering occlusion requests are the world's and
  // ignored here; self-testing ones are tested every frame, others that draw
  // are always drawn.
  void EntityAdded(qzEntity* entity) override;
  void EntityRemoved(qzEntity* entity) override;
  void EntityUnlinked(qzEntity* entity) override;

  const std::vector<qzEntity*>& WorldObjects() const { return worldObjects_; }
  const std::vector<qzEntity*>& Tested() const { return tested_; }
  const std::vector<qzEntity*>& AlwaysRendered() const { return alwaysRendered_; }
  int32_t BaseEntityId() const { return baseEntityId_; }
  void SetBaseEntityId(int32_t id) { baseEntityId_ = id; }

  qzBox worldBox;
  int32_t splitCount;
  std::vector<qzVisibilityCell> cells;
  int32_t cellsX = 0;  // the grid's size, zero while it has no cells
  int32_t cellsZ = 0;
  qzVisibleLists own;  // filled when CollectVisible gets no lists

 private:
  std::vector<qzEntity*>* ListFor(qzEntity* entity);
  void AddCommands();

  // The test-mode commands, on the game session's map from the first grid
  // build until the set goes.
  std::vector<std::unique_ptr<qzConsoleCommand>> commands_;

  std::vector<qzEntity*> worldObjects_;
  std::vector<qzEntity*> tested_;
  std::vector<qzEntity*> alwaysRendered_;
  int32_t baseEntityId_ = 10000000;
};
