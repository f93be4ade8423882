// What script nodes and heads-up displays ask the game object: the world's
// mission-helper markers by name, and where a world point shows on the
// mini-map.
#include "engine/log/log_hub.h"
#include "engine/maths/matrix.h"
#include "render/video/texture.h"
#include "vehicles/camera/entity_camera.h"
#include "world/session/game.h"
#include "world/session/game_session.h"

// To walk through all matches, pass the returned index back as startIndex until -1 comes. The
// outputs are written on a match or when a search from 0 fails, and are left alone otherwise.
int32_t qzGame::FindMissionHelper(const qzWideString& pattern, qzWideString& name, qzVector3& pointA, qzVector3& pointB,
                                  qzVector3& direction, int32_t startIndex) {
  qzWideString prefix = pattern;
  // Only the copy of the pattern is upper-cased; marker names are compared as stored.
  qzWideUpper(prefix);
  // An empty pattern begins every name. A negative start names no marker.
  const std::vector<qzTape>* markers = g_gameSession ? &g_gameSession->World().contents.markers : nullptr;
  if (startIndex < 0) return -1;
  for (size_t i = static_cast<size_t>(startIndex); markers && i < markers->size(); ++i) {
    const qzTape& marker = (*markers)[i];
    if (marker.name.compare(0, prefix.size(), prefix) != 0) continue;
    name = marker.name.substr(prefix.size());
    pointA = marker.position;
    pointB = marker.second;
    direction = pointA - pointB;
    direction.Normalize();
    // At least 1, so a continued search skips this marker and is not taken for a first one: a
    // match at index 4 returns 5.
    return static_cast<int32_t>(i) + 1;
  }
  // A first search warns and fills the outputs, with the pattern as given for the name; a later
  // one that runs out has just reached the end of the list.
  if (startIndex == 0) {
    LogWarning(g_logHub, "Cannot find missionhelper %s. Crash might result.", pattern);
    name = pattern;
    pointA = pointB = qzVector3::Zero;
    direction = qzVector3(0.0f, 0.0f, 1.0f);
  }
  return -1;
}

void MinimapScreenPosition(qzVector2& out, const qzVector3& position) {
  qzGameSession* session = g_gameSession;
  qzGame* game = session ? session->currentGame : nullptr;
  const qzVector2 mask = game && game->MapMaskTexture() ? game->MapMaskTexture()->GetSize() : qzVector2{};
  const qzVector2 centre{800.0f - mask.x * 0.5f, 600.0f - mask.y * 0.5f};
  if (!session) {
    out = centre;
    return;
  }
  // The box is scaled to -1 to 1 on both axes: with centre 100 and half extent 400, x = 300 gives
  // 0.5.
  const qzBox& box = session->World().worldBox;
  // Without a world box every point shows at the centre.
  auto mapU = [&](float x) { return box.halfExtents.x != 0.0f ? (x - box.centre.x) / box.halfExtents.x : 0.0f; };
  auto mapV = [&](float z) { return box.halfExtents.z != 0.0f ? (z - box.centre.z) / box.halfExtents.z : 0.0f; };

  const qzCamera* camera = session->camera;
  const qzVector3 eye = camera ? camera->Position() : box.centre;
  const float u0 = mapU(eye.x), v0 = mapV(eye.z);

  // The heading: the rotation's third column, flattened.
  qzMatrix rotation;
  rotation.SetRotation(camera ? camera->Orientation() : qzQuaternion::Identity);
  qzVector3 forward(rotation.m[0][2], 0.0f, rotation.m[2][2]);
  forward.Normalize();
  qzMatrix heading;
  qzMatrix::FromForward(forward, heading);
  // Negating all four ground-plane terms turns the offset by half a turn.
  const float a = -heading.m[0][0], b = -heading.m[0][2], c = -heading.m[2][0], d = -heading.m[2][2];

  const float u = mapU(position.x) - u0;
  const float v = -(mapV(position.z) - v0);
  const qzVector2 map = game && game->MapTexture() ? game->MapTexture()->GetSize() : qzVector2{};
  const float p = map.x * 0.5f * u, q = map.y * 0.5f * v;
  // Each axis is clamped alone, so far points gather on the edge of a square: an offset of (100,
  // 30) becomes (58, 30).
  const float x = Clamp(q * c + p * a, -58.0f, 58.0f);
  const float y = Clamp(q * d + p * b, -58.0f, 58.0f);
  out = qzVector2{centre.x + x, centre.y + y};
}
