// World-loading stage 9: the markers, then the visibility set from the
// world's visibility file or, without one, from every world object, and the
// drop points' road names.
#include "characters/pedestrian_type.h"
#include "engine/core/format.h"
#include "engine/files/file_system.h"
#include "world/city/world_contents.h"
#include "world/city/world_file.h"
#include "world/city/world_load.h"
#include "world/city/world_markers.h"
#include "world/city/world_object.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

float qzWorldScene::LoadMarkers(qzWorldScene* scene, int32_t* step) {
  ++*step;
  qzWorldContents& c = scene->contents;
  if (!c.stream) return 1.0f;
  const qzWideString& world = scene->worldFile;
  qzWideString visibilityFile;
  qzFormat(visibilityFile, "%s.QZV", world.substr(0, world.size() < 4 ? 0 : world.size() - 4));
  if (qzVisibilityFileExists < 0) qzVisibilityFileExists = qzFileSystem::Exists(visibilityFile) ? 1 : 0;
  LoadPedestrianTypes();

  qzWorldFileReader reader(*c.stream);
  int32_t count = 0;
  if (!reader.ReadCount(count, kMarkerBytes)) return RefuseWorld(*scene, "markers", 0, reader);
  c.markers.resize(static_cast<size_t>(count));
  int32_t seed = 0;
  for (int32_t i = 0; i < count; ++i) {
    qzTape& marker = c.markers[static_cast<size_t>(i)];
    if (!reader.ReadMarker(marker)) return RefuseWorld(*scene, "markers", i, reader);
    PlaceMarker(marker, seed, qzVisibilityFileExists == 0);
  }
  c.stream.reset();
  scene->Physics().CleanSpace();

  if (qzVisibility* visibility = scene->Visibility()) {
    // A file that is not accepted leaves the set as without one, so the
    // city is still drawn.
    if (qzVisibilityFileExists && visibility->Read(visibilityFile)) {
      visibility->worldBox = scene->worldBox;
    } else {
      for (const auto& object : c.worldObjects) visibility->AddWorldObject(object.get());
      for (const auto& object : c.dynamicObjects) visibility->AddWorldObject(object.get());
      visibility->BuildGrid(scene->worldBox);
    }
  }
  NameDropPoints(c.markers);
  return 1.0f;
}
