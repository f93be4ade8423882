// World-loading stages 1 to 3: the header (with the hit-sound sets and the
// world geometry), the collision mesh with the world box, and the graphs
// with the decoration objects.
#include "engine/core/format.h"
#include "engine/files/file_system.h"
#include "engine/log/log_hub.h"
#include "world/city/path_graph.h"
#include "world/city/world_contents.h"
#include "world/city/world_file.h"
#include "world/city/world_geometry.h"
#include "world/city/world_load.h"
#include "world/environment/deco_object.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

// The decoration objects' values must lie in 0 .. 10000.
constexpr int32_t kMaxDecoValue = 10000;

// Nodes of a graph from their records; links become pointers into the same graph.
template <class Node, class Record>
void LinkNodes(std::vector<Node>& nodes, const std::vector<Record>& records) {
  // The node list must already have its final size, because links are addresses into it and a
  // later reallocation would leave them dangling. Link values are used unchecked here, as the
  // record readers were given the node count to check them against.
  for (size_t i = 0; i < records.size(); ++i) {
    nodes[i].position = records[i].position;
    nodes[i].links.clear();
    for (int32_t link : records[i].links) nodes[i].links.push_back(&nodes[static_cast<size_t>(link)]);
  }
}

// Fills the graph only after every record has been read, so a refused file leaves the old graph as
// it was. A negative requiredCount accepts a graph of any size.
bool ReadRoadGraph(qzWorldScene& scene, qzWorldFileReader& reader, qzRoadGraph& graph, int32_t requiredCount) {
  int32_t count = 0;
  // The comma discards the 1.0 from RefuseWorld, so the caller gets false once the refusal is
  // logged.
  if (!reader.ReadCount(count, kRoadNodeBytes)) return RefuseWorld(scene, "road graphs", 0, reader), false;
  // The two graphs list the same road points: one of another size breaks
  // every index found in the other.
  if (requiredCount >= 0 && count != requiredCount) {
    // Puts the reason on the stream first, because RefuseWorld takes it from there for the log.
    reader.Fail("the second road graph has %d nodes, not the %d of the first", count, requiredCount);
    return RefuseWorld(scene, "road graphs", 0, reader), false;
  }
  std::vector<qzWorldRoadNodeRecord> records(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i)
    if (!reader.ReadRoadNode(count, records[static_cast<size_t>(i)]))
      return RefuseWorld(scene, "road graphs", i, reader), false;
  graph.nodes.assign(static_cast<size_t>(count), qzRoadNode());
  LinkNodes(graph.nodes, records);
  // Both road graphs write this one list, so the ids of the second replace those of the first.
  // Their equal sizes keep the indices valid for either graph.
  g_roadNodeIds.assign(static_cast<size_t>(count), 0);
  for (size_t i = 0; i < records.size(); ++i) {
    graph.nodes[i].nodeFloat = records[i].nodeFloat;
    graph.nodes[i].value = records[i].value;
    g_roadNodeIds[i] = records[i].id;
  }
  // An empty graph still gets one default node, so index 0 exists, while the id list stays empty.
  // LoadGraphs therefore takes the first graph's count from the ids; the node list would give 1
  // and make a second empty graph fail.
  if (count == 0) graph.nodes.resize(1);
  return true;
}

}  // namespace

float RefuseWorld(qzWorldScene& scene, const char* section, int32_t record, qzWorldFileReader& reader) {
  ConsolePrintf(g_logHub, "%s is not a valid world", scene.worldFile);
  LogWarning(g_logHub, "%s: %hs, record %d%s", scene.worldFile, section, record, reader.Stream().Why());
  // Must follow the log lines, which read the reason from the stream. The reader still refers to
  // the stream freed here, so callers return at once without using it again.
  scene.contents.stream.reset();
  return 1.0f;
}

// Does its whole work in one call and returns 1.0 even for a bad file. Later stages learn of a
// failure only from the empty stream pointer.
float qzWorldScene::LoadHeader(qzWorldScene* scene, int32_t* step) {
  ++*step;
  CreateHitSoundSets();
  qzWorldContents& c = scene->contents;
  // Made before the file is opened, so the scene has a geometry even when the header is refused.
  c.geometry = std::make_unique<qzWorldGeometry>();
  scene->worldGeometry = c.geometry.get();
  c.stream.reset(qzFileSystem::Open(scene->worldFile));
  switch (ReadWorldHeader(*c.stream)) {
    case qzWorldHeader::NotValid:
      ConsolePrintf(g_logHub, "%s is not a valid world%s", scene->worldFile, c.stream->Why());
      c.stream.reset();
      break;
    case qzWorldHeader::NotWorld:
      ConsolePrintf(g_logHub, "%s is not a world%s", scene->worldFile, c.stream->Why());
      c.stream.reset();
      break;
    case qzWorldHeader::Valid: break;
  }
  return 1.0f;
}

float qzWorldScene::LoadCollision(qzWorldScene* scene, int32_t* step) {
  qzWorldContents& c = scene->contents;
  if (!c.stream) return 1.0f;
  // The reader keeps only a reference to the stream and the offset of its last record, so a fresh
  // one on each call carries on where the previous call stopped reading.
  qzWorldFileReader reader(*c.stream);
  qzWorldGeometry& geometry = *c.geometry;
  switch ((*step)++) {
    case 0:
      if (!reader.ReadVertices(geometry.Vertices())) return RefuseWorld(*scene, "collision vertices", 0, reader);
      return 0.1f;
    case 1:
      // Triangles come after the vertices because their indices are checked against the number of
      // vertices just read.
      if (!reader.ReadTriangles(static_cast<int32_t>(geometry.Vertices().size()), geometry.Triangles()))
        return RefuseWorld(*scene, "collision triangles", 0, reader);
      return 0.3f;
    case 2:
      if (!reader.ReadWorldBox(scene->worldBox)) return RefuseWorld(*scene, "world box", 0, reader);
      return 0.5f;
    case 3:
      // Needs the world box from the step before. The mesh is built here, once both of its lists
      // are full, and enters the physics world only on the next call.
      scene->Physics().CreateSpace(scene->worldBox, 4);
      geometry.Build();
      return 0.9f;
    default:
      geometry.AddToWorld(&scene->Physics());
      geometry.plane.AddToWorld(&scene->Physics());
      // The mesh and the plane enter the physics separately, but they are one entity and join the
      // scene once.
      if (qzScene* game = g_gameSession->Scene()) game->AddEntity(&geometry);
      return 1.0f;
  }
}

float qzWorldScene::LoadGraphs(qzWorldScene* scene, int32_t* step) {
  qzWorldContents& c = scene->contents;
  if (!c.stream) return 1.0f;
  qzWorldFileReader reader(*c.stream);
  switch ((*step)++) {
    case 0: {
      // The refusal has already been logged inside, so the stage only has to end.
      if (!ReadRoadGraph(*scene, reader, g_roadGraph1, -1)) return 1.0f;
      const int32_t first = static_cast<int32_t>(g_roadNodeIds.size());
      if (!ReadRoadGraph(*scene, reader, g_roadGraph2, first)) return 1.0f;
      return 0.4f;
    }
    case 1: {
      int32_t count = 0;
      if (!reader.ReadCount(count, kPathNodeBytes)) return RefuseWorld(*scene, "pedestrian graph", 0, reader);
      std::vector<qzWorldPathNodeRecord> records(static_cast<size_t>(count));
      for (int32_t i = 0; i < count; ++i)
        if (!reader.ReadPathNode(count, records[static_cast<size_t>(i)]))
          return RefuseWorld(*scene, "pedestrian graph", i, reader);
      g_pathGraph.nodes.assign(static_cast<size_t>(count), qzPathNode());
      LinkNodes(g_pathGraph.nodes, records);
      return 0.5f;
    }
    case 2: {
      int32_t count = 0;
      if (!reader.ReadCount(count, kDecoNodeBytes)) return RefuseWorld(*scene, "decoration graph", 0, reader);
      std::vector<qzWorldDecoNodeRecord> records(static_cast<size_t>(count));
      for (int32_t i = 0; i < count; ++i)
        if (!reader.ReadDecoNode(count, records[static_cast<size_t>(i)]))
          return RefuseWorld(*scene, "decoration graph", i, reader);
      // Replaces the graph only after all its records have been read; a refusal above leaves the
      // earlier one in place.
      g_decoPathGraph = std::make_unique<qzDecoPathGraph>();
      g_decoPathGraph->nodes.assign(static_cast<size_t>(count), qzDecoPathNode());
      LinkNodes(g_decoPathGraph->nodes, records);
      for (size_t i = 0; i < records.size(); ++i) g_decoPathGraph->nodes[i].nodeFloat = records[i].nodeFloat;
      return 0.7f;
    }
    default: {
      int32_t count = 0;
      if (!reader.ReadCount(count, kDecoObjectBytes)) return RefuseWorld(*scene, "decoration objects", 0, reader);
      const int64_t nodes = g_decoPathGraph ? static_cast<int64_t>(g_decoPathGraph->nodes.size()) : 0;
      // Unlike the graphs, this list makes its objects while reading, so those built before a
      // refused record stay in the scene's contents.
      for (int32_t i = 0; i < count; ++i) {
        qzWorldDecoObjectRecord record;
        if (!reader.ReadDecoObject(record)) return RefuseWorld(*scene, "decoration objects", i, reader);
        auto object = std::make_unique<qzDecoObject>();
        // Turns the number into a file name: 0 gives A.QZM and 2 gives C.QZM.
        const char16_t letter[2] = {static_cast<char16_t>(u'A' + static_cast<uint32_t>(record.letter)), 0};
        qzWideString file;
        qzFormat(file, "Models\\%s.QZM", letter);
        object->model = std::make_unique<qzMesh>(file, qzWideString());
        object->model->SetParent(scene);
        object->path = record.values;
        // Its start and first target must be nodes of the decoration graph.
        bool placed = record.values.size() >= 3;
        for (int32_t v : record.values) placed = placed && v >= 0 && v <= kMaxDecoValue;
        // The size test comes first and short-circuits, so values 0 and 1 are read only when they
        // exist. With 50 nodes, the values 3, 49, 200 pass, while 3, 50, 200 fail because 50 is
        // not below 50.
        placed = placed && record.values[0] < nodes && record.values[1] < nodes;
        if (placed)
          if (qzScene* game = g_gameSession->Scene()) game->AddEntity(object.get());
        // An object that failed the test is kept too, but never joins the game scene. For the
        // others the scene holds a plain pointer, which stays good because only the owning pointer
        // moves.
        c.entities.push_back(std::move(object));
      }
      return 1.0f;
    }
  }
}
