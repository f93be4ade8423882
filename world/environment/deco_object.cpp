/*
 * Drives a model along the decoration path graph with no outside steering. Reset puts the object
 * on the path's first node and aims it at the second; after that Update takes each new target from
 * the links of the one just reached. A dead end sends the reset message again, so the trip starts
 * over. ObjectMatrix turns the position and orientation kept by Update into the matrix that
 * VisTest and Render share.
 */
#include "world/environment/deco_object.h"

#include <algorithm>

#include "engine/maths/geometry.h"
#include "engine/maths/scalar.h"
#include "render/models/camera.h"
#include "world/city/path_graph.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"

namespace {

// The graph's node at path entry i, or none when the path or graph lacks it.
qzDecoPathNode* PathNode(const std::vector<int32_t>& path, size_t i) {
  if (!g_decoPathGraph || i >= path.size() || path[i] < 0) return nullptr;
  const size_t index = static_cast<size_t>(path[i]);
  return index < g_decoPathGraph->nodes.size() ? &g_decoPathGraph->nodes[index] : nullptr;
}

qzQuaternion Facing(const qzVector3& from, const qzVector3& to) {
  qzVector3 forward = to - from;
  forward.Normalize();
  qzMatrix m = qzMatrix::Identity;
  qzMatrix::FromForward(forward, m);
  qzQuaternion q;
  q.FromMatrix(m);
  return q;
}

}  // namespace

qzDecoObject::qzDecoObject() {
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (qzForward<qzDecoObject, &qzDecoObject::Reset>));
  QZ_REGISTER_HANDLER(s_messages, qzSceneAddMessage.id, (qzForward<qzDecoObject, &qzDecoObject::OnSceneAdd>));
  QZ_REGISTER_HANDLER(s_messages, qzSceneDelMessage.id, (qzForward<qzDecoObject, &qzDecoObject::OnSceneDel>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzDecoObject, &qzDecoObject::Update>));
  QZ_REGISTER_HANDLER(s_messages, qzVisTestMessage.id, (qzForward<qzDecoObject, &qzDecoObject::VisTest>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForward<qzDecoObject, &qzDecoObject::Render>));
}

qzDecoObject::~qzDecoObject() = default;

int32_t qzDecoObject::Reset(void*) {
  speed = 0.0f;
  qzDecoPathNode* start = PathNode(path, 0);
  // Without a second node the target becomes null, and Update then leaves the object where it is.
  target = PathNode(path, 1);
  if (!start || !target) return 1;
  position = start->position;
  orientation = Facing(position, target->position);
  return 1;
}

int32_t qzDecoObject::OnSceneAdd(void*) {
  qzGameReset reset;
  HandleMessage(qzGameResetMessage.id, &reset, static_cast<int32_t>(sizeof reset), 0);
  return 1;
}

int32_t qzDecoObject::OnSceneDel(void*) { return 1; }

int32_t qzDecoObject::Update(void* data) {
  if (!target) return 1;
  const float dt = static_cast<qzUpdate*>(data)->time;
  qzQuaternion turned;
  orientation.Slerp(Facing(position, target->position), 5.0f * dt, turned);
  orientation = turned;
  qzMatrix rotation;
  orientation.ToMatrix(rotation);
  const qzVector3 forward(rotation.m[2][0], rotation.m[2][1], rotation.m[2][2]);
  position = position + forward * (speed * dt);

  // The squared half sizes against twice the speed, not its square.
  const qzVector3 half = model ? model->Bounds().halfExtents : qzVector3();
  // This is compared with a squared distance: half sizes of 1, 1 and 2 give 6, but at speed 10 the
  // 20 wins, so the target counts as reached from about 4.5 units away.
  const float reach = std::max(Dot(half, half), 2.0f * speed);
  const qzVector3 to = target->position - position;
  if (Dot(to, to) < reach) {
    qzDecoPathNode* next = qzDecoPathNode::PickLink(target->links, 1);
    if (next) {
      target = next;
    } else {
      qzGameReset reset;
      HandleMessage(qzGameResetMessage.id, &reset, static_cast<int32_t>(sizeof reset), 0);
      // The reset can leave the target null, and the speed step below reads it.
      if (!target) return 1;
    }
  }
  // A step of 0.02 s closes 5 percent of the gap, so 0 becomes 0.5 for a node speed of 10. The
  // clamp makes steps of 0.4 s or more land on the node's speed instead of passing it.
  speed += Clamp(2.5f * dt, 0.0f, 1.0f) * (target->nodeFloat - speed);
  return 1;
}

qzMatrix qzDecoObject::ObjectMatrix() const {
  qzMatrix m;
  orientation.ToMatrix(m);
  m.m[3][0] = position.x;
  m.m[3][1] = position.y;
  m.m[3][2] = position.z;
  m.PreRotateAxis(qzVector3(0.0f, 1.0f, 0.0f), kPi);
  return m;
}

int32_t qzDecoObject::VisTest(void* data) {
  qzVisTest& test = *static_cast<qzVisTest*>(data);
  // Without a model or a camera the answer stays as the sender left it.
  if (!model || !test.camera) return 1;
  const qzBox box = TransformBox(model->Bounds(), ObjectMatrix());
  test.answered = test.camera->Frustum().IsBoxVisible(box) ? 1 : 0;
  return 1;
}

int32_t qzDecoObject::Render(void* data) {
  const qzRender& pass = *static_cast<qzRender*>(data);
  if (model) model->Render(ObjectMatrix(), pass.pass, 0);
  return 1;
}
