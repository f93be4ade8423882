// World objects: construction, the extension chain, and what they answer
// to visibility and occlusion requests.
#include "world/city/world_object.h"

#include "engine/log/log_hub.h"
#include "engine/maths/geometry.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "render/models/camera.h"
#include "render/models/mesh.h"
#include "render/shaders/shader_instance.h"
#include "render/video/video.h"
#include "sys/video/device_values.h"
#include "world/city/world_model.h"
#include "world/city/world_render.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

// The bodies and the space are never destroyed at exit, when the physics
// they live in may be gone; the world scene's release frees them.
std::vector<std::unique_ptr<qzPhysicsOffsetBody>>& qzFreeBodyPool =
    *new std::vector<std::unique_ptr<qzPhysicsOffsetBody>>;
std::vector<qzDynamicObject*> qzMovedObjectList;
std::unique_ptr<qzPhysicsSpace>& qzDynamicObjectSpace = *new std::unique_ptr<qzPhysicsSpace>;

qzMatrix PoseMatrix(const qzQuaternion& rotation, const qzVector3& position) {
  qzMatrix m;
  m.FromQuaternionTranslation(rotation, position);
  return m;
}

// Adds x at the end of the chain that starts at a. An extension whose canFollow is false must stay
// last, so two of them cannot share a chain: the second is refused with a log message and the
// chain is unchanged.
void qzObjectExtension::Append(qzObjectExtension* a, qzObjectExtension* x) {
  qzObjectExtension* before = nullptr;
  qzObjectExtension* last = a;
  // Ends with last on the tail and before on the extension ahead of it.
  while (last->next) {
    before = last;
    last = last->next;
  }
  if (last->canFollow) {
    last->next = x;
  } else if (!x->canFollow) {
    ConsolePrintf(g_logHub, "Extension loop not possible!!");
  } else {
    // The one that must stay last goes behind x.
    Append(x, last);
    before->next = x;
  }
}

qzWorldObject::qzWorldObject() {
  QZ_REGISTER_HANDLER(s_messages, qzOcclusionDataMessage.id,
                      (qzForward<qzWorldObject, &qzWorldObject::OnOcclusionData>));
  QZ_REGISTER_HANDLER(s_messages, qzVisTestMessage.id, (qzForward<qzWorldObject, &qzWorldObject::OnVisTest>));
  QZ_REGISTER_HANDLER(s_messages, qzOcclusionRenderMessage.id,
                      (qzForward<qzWorldObject, &qzWorldObject::OnOcclusionRender>));
}

qzMatrix qzWorldObject::HomePose() const { return PoseMatrix(homeRotation, homePosition); }

// Needs model to be set. worldMatrix receives the transposed pose, which OnOcclusionRender sends
// to the shader, while worldBox is what OnVisTest checks against the camera. After a change to the
// home pose or model, both are stale until this runs again.
void qzWorldObject::PlaceAtHome() {
  const qzMatrix pose = HomePose();
  pose.Transpose(worldMatrix);
  worldBox = TransformBox(model->box, pose);
}

// Files each part under its material's entry as this object plus a part index, so the order of
// model->parts must not change while the list is in use.
void qzWorldObject::AddPartsToRenderList() {
  if (!qzCurrentRenderList) return;
  for (size_t i = 0; i < model->parts.size(); ++i) {
    const int32_t material = model->parts[i].material;
    // A draw range without a material has no entry: it is never drawn.
    if (material < 0 || material >= static_cast<int32_t>(qzCurrentRenderList->size())) continue;
    (*qzCurrentRenderList)[static_cast<size_t>(material)].AddPart({this, static_cast<int32_t>(i), 1.0f});
  }
}

int32_t qzWorldObject::OnVisTest(void* data) {
  qzVisTest& test = *static_cast<qzVisTest*>(data);
  // The box tested is the one computed for the home pose, so a displaced object answers no here.
  // The camera is checked for null before its frustum is used.
  if (hidden || displaced || !test.camera || !test.camera->Frustum().IsBoxVisible(worldBox)) {
    test.answered = 0;
    return 0;
  }
  // A positive answer has a side effect: the parts are queued for drawing, so asking twice against
  // the same list queues them twice.
  AddPartsToRenderList();
  test.answered = 1;
  test.visible = 0;
  return 1;
}

// Gives the box in model space with the untransposed home pose, unlike worldBox and worldMatrix,
// which are already converted.
int32_t qzWorldObject::OnOcclusionData(void* data) {
  qzOcclusionData& answer = *static_cast<qzOcclusionData*>(data);
  answer.box = model->box;
  answer.matrix = HomePose();
  answer.distanceFactor = 1.0f;
  return 1;
}

int32_t qzWorldObject::OnOcclusionRender(void* data) {
  // A hidden object alone returns 0. Otherwise the answer is 1, even if every part below is
  // skipped.
  if (hidden) return 0;
  const qzOcclusionRender& request = *static_cast<qzOcclusionRender*>(data);
  qzWorldScene& world = g_gameSession->World();
  qzVideo* video = qzModelVideo();
  for (const qzWorldModelPart& part : model->parts) {
    // Besides reporting the case, this keeps a set number of -1 from being used as an index into
    // bufferSets.
    if (part.bufferSet < 0) {
      ConsolePrintf(g_logHub, "ERROR IN RENDERING OCCLUSION FROM STREAMING BUFFER");
      continue;
    }
    if (!part.shader || !video) continue;
    // The style is selected before the pass mask is read and the shader bound, so both work on the
    // occlusion style. A part whose mask lacks the requested bit is skipped.
    part.shader->SelectStyle(u"OcclusionTest");
    if (!(part.shader->GetPassMask(0) & request.passBit)) continue;
    world.SetMatrix(qzWorldVariableId, &worldMatrix.m[0][0]);
    const qzMeshBufferSet& set = world.contents.bufferSets[static_cast<size_t>(part.bufferSet)];
    // Every stream of the set is bound to the slot with its own number, and the part then draws
    // just its index and vertex ranges from these shared buffers.
    for (size_t s = 0; s < set.vertexBuffers.size(); ++s)
      video->SetVertexBuffer(static_cast<int32_t>(s), set.vertexBuffers[s].get());
    video->SetIndexBuffer(set.indices.get());
    video->SetVertexFormat(set.format.get());
    video->SetShader(part.shader, request.pass, 0);
    video->DrawIndexed(part.indices, part.vertices, sysPrimTriangleList);
  }
  return 1;
}
