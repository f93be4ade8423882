// Releasing a loaded world: entities leave the scene as they go, geoms and
// bodies before the physics world, sound instances while the sound system
// runs; the world scene is left as before the load.
#include <algorithm>

#include "effects/decals/decal_renderer.h"
#include "render/video/texture.h"
#include "world/city/path_graph.h"
#include "world/city/world_contents.h"
#include "world/city/world_geometry.h"
#include "world/city/world_light.h"
#include "world/city/world_object.h"
#include "world/city/world_render.h"
#include "world/environment/traffic_light.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

int32_t qzVisibilityFileExists = -1;

qzWorldContents::qzWorldContents() = default;
qzWorldContents::~qzWorldContents() = default;

namespace {

void ForgetDecalMaterial(std::unique_ptr<qzDecalMaterial>& material) {
  if (!material) return;
  if (qzDecalRenderer* renderer = g_gameSession ? g_gameSession->DecalRenderer() : nullptr) {
    std::vector<qzDecalMaterial*>& list = renderer->materials;
    list.erase(std::remove(list.begin(), list.end(), material.get()), list.end());
  }
  material.reset();
}

}  // namespace

void ReleaseWorld(qzWorldScene& scene) {
  qzWorldContents& c = scene.contents;
  qzMovedObjectList.clear();
  qzTLGroupList.clear();
  qzWorldLightList.clear();
  c.entities.clear();
  c.dynamicObjects.clear();
  c.worldObjects.clear();
  c.models.clear();
  c.materials.clear();
  c.bufferSets.clear();
  c.setSizes.clear();
  c.markers.clear();
  qzFreeBodyPool.clear();
  qzDynamicObjectSpace.reset();
  qzHitSoundSets.clear();
  qzRetiredHitSoundSets.clear();
  ForgetDecalMaterial(qzLightDecalMaterial);
  ForgetDecalMaterial(qzTLRedMaterial);
  ForgetDecalMaterial(qzTLGreenMaterial);
  qzDecalTextures.clear();
  scene.worldGeometry = nullptr;
  c.geometry.reset();
  g_roadGraph1.nodes.clear();
  g_roadGraph2.nodes.clear();
  g_pathGraph.Clear();
  g_decoPathGraph.reset();
  g_roadNodeIds.clear();
  qzDefaultRenderList.clear();
  qzCurrentRenderList = &qzDefaultRenderList;
  c.stream.reset();
  // The render object joined the game scene at the end of the load; its
  // pool is the world's. With the visibility set's objects and cells gone
  // too, the world scene can load again.
  if (qzWorldRender* render = scene.WorldRender()) {
    if (qzScene* game = render->GetScene()) game->RemoveEntity(render);
    render->pool.clear();
    render->poolIndices.clear();
    render->streamingFormat.reset();
  }
  if (qzVisibility* visibility = scene.Visibility()) visibility->ForgetWorld();
  scene.worldBox = qzBox();
}
