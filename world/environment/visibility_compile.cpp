// The visibility compile ("VISCOMPILE"): for every cell of the grid, the
// world objects and path nodes seen from four points inside it. Objects
// whose box reaches into the cell are taken at once; the others are drawn
// twice into a small off-screen target from each point, first all of them to
// fill the depth buffer, then each inside an occlusion query, and an object
// with a pixel left over is seen.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/timer.h"
#include "engine/log/log_hub.h"
#include "engine/maths/geometry.h"
#include "engine/physics/physics_geom.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"
#include "framework/core/engine.h"
#include "render/models/camera.h"
#include "render/models/mesh.h"
#include "render/models/skeleton.h"
#include "render/video/depth_stencil.h"
#include "render/video/occlusion_query.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "world/city/path_graph.h"
#include "world/city/world_geometry.h"
#include "world/environment/visibility.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"
#include "world/session/world_scene.h"

namespace {

constexpr int32_t kTargetSize = 512;
constexpr float kDegrees = 0.017453293f;
// Cells reach this far above and below their own height when they look for
// ground: a cell over nothing is not compiled.
constexpr float kGroundReach = 10000.0f;
constexpr int32_t kMaxPolls = 100;
// Path nodes are tested between 1000 and 4000 units from the camera.
constexpr float kNodeNearSq = 1000000.0f;
// Both limits are squares, 1000 x 1000 and 4000 x 4000, so the distance test needs no square root.
constexpr float kNodeFarSq = 16000000.0f;
constexpr float kNodeBoxScale = 20.0f;

struct qzOccluder {
  qzEntity* entity = nullptr;
  qzBox box;  // object space, as answered
  qzVector3 worldCentre;
  float radius = 0.0f;
  qzMatrix matrix;
  float distanceFactor = 0.0f;
};

// One query of a cell: an entity's, or a path node's (entity none).
class qzVisibilityQuery : public qzOcclusionQuery {
 public:
  qzVisibilityQuery(qzVisibilityCell* cell, qzEntity* entity, int32_t node)
      : cell_(cell), entity_(entity), node_(node) {}

  // Writes into the cell through a bare pointer, so the cells must neither move nor go while
  // queries wait. The done flag is set for either result, as it says only that the wait is over.
  void OnResult(bool occluded) override {
    if (!occluded) {
      if (entity_) {
        // Listed once however many directions see it.
        auto it = std::find(cell_->entities.begin(), cell_->entities.end(), entity_);
        if (it != cell_->entities.end()) cell_->entities.erase(it);
        cell_->entities.push_back(entity_);
      } else {
        cell_->pathNodes.push_back(node_);
      }
    }
    if (video) video->ReleaseQuery(this);
    done = true;
  }

  bool done = false;

 private:
  qzVisibilityCell* cell_;
  qzEntity* entity_;
  int32_t node_;
};

// The cell's column, asked whether it meets the world's collision geometry:
// every contact is noted and refused.
class qzCellProbe : public qzEntity {
  QZ_DECLARE_TYPE(qzCellProbe)
  QZ_DECLARE_DISPATCH(qzCellProbe, qzEntity)

 public:
  qzCellProbe() : box(qzVector3(1.0f, 1.0f, 1.0f)) {
    QZ_REGISTER_HANDLER(s_messages, qzContactMessage.id, (qzForward<qzCellProbe, &qzCellProbe::OnContact>));
    box.flags |= qzGeomPassive | qzGeomProbe;
    box.owner = this;
  }
  int32_t OnContact(void* data) {
    auto& contact = *static_cast<qzContactInfo*>(data);
    hit = true;
    contact.accept = 0;
    return 1;
  }

  qzPhysicsBox box;
  bool hit = false;
};

// Compiles the cells one after another against a single list of occluders, which GatherOccluders
// must fill before the first CompileCell. That list must not grow while a cell is compiled, since
// candidates_ points into it.
class qzCompileRun {
 public:
  qzCompileRun(qzVisibility& visibility, qzVideo* video) : visibility_(visibility), video_(video) {}

  void GatherOccluders() {
    for (qzEntity* entity : visibility_.WorldObjects()) {
      if (!entity) continue;
      qzOcclusionData answer;
      answer.box = qzBox();
      answer.matrix = qzMatrix();
      answer.distanceFactor = 0.0f;
      if (!entity->HandleMessage(qzOcclusionDataMessage.id, &answer, static_cast<int32_t>(sizeof answer), 0)) continue;
      qzOccluder o;
      o.entity = entity;
      o.box = answer.box;
      o.matrix = answer.matrix;
      o.worldCentre = answer.box.centre.Transform(answer.matrix);
      // Half the box's diagonal, so the sphere reaches its corners: half sizes of 2, 3 and 6 give
      // a radius of 7.
      o.radius = answer.box.halfExtents.Length();
      o.distanceFactor = answer.distanceFactor;
      occluders_.push_back(o);
    }
  }

  void CompileCell(int32_t index, int32_t count) {
    qzVisibilityCell& cell = visibility_.cells[static_cast<size_t>(index)];
    cell.entities.clear();
    const qzVector3 half = cell.box.halfExtents;
    qzWorldScene& world = g_gameSession->World();

    qzCellProbe probe;
    // A grid cell is centred at height 75 with a half height of 80, so the column's half height is
    // 10080 and it runs from -10005 to 10155.
    probe.box.SetHalfExtents(qzVector3(half.x, half.y + kGroundReach, half.z));
    probe.box.SetPosition(cell.box.centre);
    // Without world geometry the probe's hit stays false and the cell is skipped with empty sets.
    if (world.worldGeometry) world.Physics().TestPair(&probe.box, world.worldGeometry);
    if (!probe.hit) {
      ConsolePrintf(g_logHub, "Ignoring block");
      return;
    }

    // Objects reaching into the cell are seen from it; the rest are asked.
    qzSphere cellSphere{cell.box.centre, half.Length()};
    qzPhysicsBox objectBox(qzVector3(1.0f, 1.0f, 1.0f));
    candidates_.clear();
    for (const qzOccluder& o : occluders_) {
      bool inside = false;
      // The spheres are compared first as a cheap way to rule objects out before the box test. The
      // probe's box is the tall column, so in height it is the sphere test that limits what counts
      // as inside.
      if (cellSphere.Intersects(qzSphere{o.worldCentre, o.radius})) {
        objectBox.SetHalfExtents(o.box.halfExtents);
        objectBox.SetRotation(o.matrix);
        objectBox.SetPosition(o.worldCentre);
        inside = qzPhysicsWorld::TestPairWithoutWorld(&objectBox, &probe.box);
      }
      if (inside) cell.entities.push_back(o.entity);
      else candidates_.push_back(&o);
    }

    queries_.clear();
    const float s = qzVisOffsetScale;
    const float corners[4][2] = {{-half.x, half.z}, {half.x, half.z}, {half.x, -half.z}, {-half.x, -half.z}};
    for (int32_t k = 0; k < 4; ++k) {
      qzCamera camera;
      // At a scale of 0.8, a cell with half sizes of 50 is seen from 40 units out along x and z; 0
      // would put all four points at the centre and 1 at the corners.
      camera.SetPosition(cell.box.centre + qzVector3(corners[k][0] * s, 0.0f, corners[k][1] * s));
      qzQuaternion turn;
      // The angles are -45, 45, 135 and 225 degrees about the vertical axis, one for each corner.
      // At a field of view of 100 degrees neighbouring directions overlap by 10, while less than
      // 90 would leave gaps between them.
      qzQuaternion::FromAxisAngle(qzVector3(0.0f, 1.0f, 0.0f), (static_cast<float>(k) * 90.0f - 45.0f) * kDegrees)
          .Conjugate(turn);
      camera.SetOrientation(turn);
      camera.SetNearClip(1.0f);
      camera.SetFarClip(qzVisViewDistance);
      camera.SetFov(qzVisFieldOfView * kDegrees);
      camera.SetViewport(0, 0, 1, 1);
      camera.Update();
      RenderDirection(camera, cell, index, count);
    }

    // The queries are destroyed on the next line and the counts are logged after that, so a result
    // that is not in by now is lost to the cell.
    WaitForQueries();
    queries_.clear();
    ConsolePrintf(g_logHub, "Block has %d visible entities", static_cast<int32_t>(cell.entities.size()));
    ConsolePrintf(g_logHub, "Block has %d visible nodes", static_cast<int32_t>(cell.pathNodes.size()));
  }

 private:
  // Both passes share a depth buffer cleared once before them. Pass 0 has to draw all the
  // candidates before pass 1 starts its queries, or an object could count as seen merely because
  // what hides it was not drawn yet.
  void RenderDirection(qzCamera& camera, qzVisibilityCell& cell, int32_t index, int32_t count) {
    qzWorldScene& world = g_gameSession->World();
    world.SetViewAndProjection(camera.View(), camera.Projection());
    video_->BeginScene();
    video_->Clear(qzClearDepth | qzClearStencil, qzColour{1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 0);
    RenderOccluders(camera, cell, 0);
    RenderOccluders(camera, cell, 1);
    video_->EndScene();
    video_->PollQueries(false);
    ConsolePrintf(g_logHub, "Sector %d / %d", index + 1, count);
  }

  void RenderOccluders(qzCamera& camera, qzVisibilityCell& cell, int32_t pass) {
    qzOcclusionRender request;
    request.camera = &camera;
    request.pass = pass;
    request.passBit = 1u << pass;
    const qzVector3& eye = camera.Position();
    for (const qzOccluder* o : candidates_) {
      // An object is considered up to its own share of the far clip, plus its radius: a factor of
      // 0.5, a far clip of 10000 and a radius of 50 give 5050. The negated test below also skips
      // an object whose distance is NaN.
      const float reach = o->distanceFactor * camera.FarClip() + o->radius;
      if (!((o->worldCentre - eye).Length() <= reach)) continue;
      if (!camera.Frustum().IsBoxVisible(TransformBox(o->box, o->matrix))) continue;
      if (pass == 0) {
        o->entity->HandleMessage(qzOcclusionRenderMessage.id, &request, static_cast<int32_t>(sizeof request), 0);
        continue;
      }
      qzVisibilityQuery& query = NewQuery(cell, o->entity, -1);
      query.Begin();
      o->entity->HandleMessage(qzOcclusionRenderMessage.id, &request, static_cast<int32_t>(sizeof request), 0);
      query.End();
    }
    // Path nodes come after the last candidate's query, so their boxes cannot hide a candidate;
    // pass 0 leaves them out.
    if (pass != 1) return;
    qzMesh* unitBox = qzShared.unitBox;
    for (size_t n = 0; n < g_pathGraph.nodes.size(); ++n) {
      const qzVector3 d = g_pathGraph.nodes[n].position - eye;
      const float distanceSq = d.x * d.x + d.y * d.y + d.z * d.z;
      if (!(distanceSq > kNodeNearSq && distanceSq < kNodeFarSq)) continue;
      qzVisibilityQuery& query = NewQuery(cell, nullptr, static_cast<int32_t>(n));
      query.Begin();
      if (unitBox) {
        qzMatrix m;
        m.Scale(qzVector3(kNodeBoxScale, kNodeBoxScale, kNodeBoxScale));
        m.Translate(g_pathGraph.nodes[n].position);
        unitBox->Render(m, 1, 0);
      }
      query.End();
    }
  }

  // The address handed to the video and the reference returned stay good while queries_ grows,
  // because the vector moves only its pointers and not the queries.
  qzVisibilityQuery& NewQuery(qzVisibilityCell& cell, qzEntity* entity, int32_t node) {
    queries_.push_back(std::make_unique<qzVisibilityQuery>(&cell, entity, node));
    video_->AcquireQuery(queries_.back().get());
    return *queries_.back();
  }

  bool AllDone() const {
    return std::all_of(queries_.begin(), queries_.end(), [](const auto& q) { return q->done; });
  }

  // Polls at most kMaxPolls times with a short sleep after each miss, so a result that never comes
  // cannot hang the compile. On giving up, the cell keeps what was reported so far. With no
  // queries AllDone is true at the first poll.
  void WaitForQueries() {
    for (int32_t poll = 1; poll <= kMaxPolls; ++poll) {
      video_->PollQueries(true);
      if (AllDone()) {
        ConsolePrintf(g_logHub, "Occlusion completed after %d runs", poll);
        return;
      }
      SleepSeconds(0.001f);
    }
    ConsolePrintf(g_logHub, "Occlusion test missed!!");
  }

  qzVisibility& visibility_;
  qzVideo* video_;
  std::vector<qzOccluder> occluders_;
  std::vector<const qzOccluder*> candidates_;
  // The cell's queries; one still waiting gives its device query back when
  // the cell is done.
  std::vector<std::unique_ptr<qzVisibilityQuery>> queries_;
};

}  // namespace

// Starts from fresh cells, which is why CompileCell has no path nodes to clear. The earlier sets
// are gone even when there is no video device to compile with.
void qzVisibility::Compile() {
  BuildGrid(worldBox);
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  if (!video || !g_gameSession) {
    ConsolePrintf(g_logHub, "VISCOMPILE needs a video device and a game session");
    return;
  }
  qzTextureDesc desc;
  desc.format = qzTextureFormatR8G8B8;
  desc.type = qzTextureKind2D;
  desc.width = desc.textureWidth = kTargetSize;
  desc.height = desc.textureHeight = kTargetSize;
  desc.levels = 1;
  desc.renderTarget = 1;
  std::unique_ptr<qzTexture> target(video->CreateTexture(&desc));
  std::unique_ptr<qzDepthStencil> depth(
      video->CreateDepthStencil(qzVideoSize{kTargetSize, kTargetSize}, qzTextureFormatD24S8, false, target.get()));
  video->SetRenderTarget(target.get());
  video->SetDepthStencil(depth.get());

  qzCompileRun run(*this, video);
  run.GatherOccluders();
  const int32_t count = static_cast<int32_t>(cells.size());
  for (int32_t i = 0; i < count; ++i) run.CompileCell(i, count);

  // The target and the depth buffer are freed when the function returns, so the video is switched
  // away from them first.
  video->SetRenderTarget(nullptr);
  video->SetDepthStencil(nullptr);
}
