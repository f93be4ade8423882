/*
 * Lays skid strips into one vertex and one index buffer, each filled from start to end and then
 * begun again, and draws them while they fade. Each mark adds a pair of vertices across the path,
 * and from a strip's second mark on also two triangles back to the pair before. EndStrip closes a
 * strip so that the next mark opens another. Objects go round through a queue: Acquire takes one
 * from the front and Recycle puts it at the back, still in its scene so that its old marks go on
 * ageing and showing.
 */
#include "effects/ground/skid_marks.h"

#include <algorithm>

#include "effects/ground/ground_vertex.h"
#include "engine/maths/matrix.h"
#include "render/models/mesh.h"
#include "render/video/buffers.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "sys/video/device_values.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

// Distance from the middle of a mark to each of its two vertices, so a strip is 5.5 wide.
constexpr float kHalfWidth = 2.75f;
constexpr float kStripLife = 40.0f;

std::vector<qzSkidMarks*>& Queue() {
  static std::vector<qzSkidMarks*> queue;
  return queue;
}

bool Within(int32_t value, int32_t start, int32_t count) { return value >= start && value <= start + count; }

}  // namespace

qzSkidMarks::qzSkidMarks() {
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzSkidMarks, &qzSkidMarks::Update>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForward<qzSkidMarks, &qzSkidMarks::Render>));
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (qzForward<qzSkidMarks, &qzSkidMarks::Reset>));
  AttachToRenderEnvironment(this);
  const int32_t textureId = AddVariable(u"Tex0", qzShaderTexture, false);
  alphaId_ = AddVariable(u"Alpha", qzShaderScalar, false);
  worldId_ = AddVariable(u"World", qzShaderMatrix, false);
  video_ = qzModelVideo();
  if (!video_) return;
  vertices_ = video_->CreateVertexBuffer(sizeof(qzGroundVertex), kVertices, true, true);
  indices_ = video_->CreateIndexBuffer(kIndices, kVertices, true, true);
  format_ = video_->CreateVertexFormat(GroundVertexElements());
  texture_.reset(video_->LoadTexture(u"Skid.QZT"));
  SetTexture(textureId, texture_.get());
  shader_.reset(video_->LoadShader(u"qzSkidMarks.QZS"));
  if (shader_) shader_->SetParameterSource(this);
}

qzSkidMarks::~qzSkidMarks() {
  std::vector<qzSkidMarks*>& queue = Queue();
  queue.erase(std::remove(queue.begin(), queue.end(), this), queue.end());
  delete format_;
  delete indices_;
  delete vertices_;
}

qzSkidMarks* qzSkidMarks::Acquire() {
  std::vector<qzSkidMarks*>& queue = Queue();
  qzScene* scene = g_gameSession ? g_gameSession->Scene() : nullptr;
  if (!queue.empty()) {
    // The front has waited longest since it was recycled, so its marks have had the most time to
    // fade before new ones join them.
    qzSkidMarks* marks = queue.front();
    queue.erase(queue.begin());
    // A reset took it out of the scene: without its updates and renders its
    // marks would never age or show again.
    if (!marks->GetScene() && scene) {
      // The session may not be the one the object was built under, so the parent block is set
      // again.
      AttachToRenderEnvironment(marks);
      scene->AddEntity(marks);
    }
    return marks;
  }
  auto* marks = new qzSkidMarks;
  if (scene) scene->AddEntity(marks);
  return marks;
}

void qzSkidMarks::ReleasePool() {
  // A copy, because the destructor erases from the queue. Objects still in a scene are passed
  // over.
  std::vector<qzSkidMarks*> waiting = Queue();
  for (qzSkidMarks* marks : waiting)
    if (!marks->GetScene()) delete marks;
}

const std::vector<qzSkidMarks*>& qzSkidMarks::FreeQueue() { return Queue(); }

// To be called once for each Acquire: an object queued twice would be handed to two users.
void qzSkidMarks::Recycle() { Queue().push_back(this); }

// The strips stay and go on fading; only the link to the last pair and the running texture
// distance are dropped.
void qzSkidMarks::EndStrip() {
  active_ = false;
  distance_ = 0.0f;
}

void qzSkidMarks::Empty() {
  active_ = false;
  distance_ = 0.0f;
  strips_.clear();
}

void qzSkidMarks::ClearStrips() { Empty(); }
void qzSkidMarks::DropStrips() { Empty(); }

// Does not touch the queue. An object waiting there stays available, and Acquire puts it back into
// a scene.
int32_t qzSkidMarks::Reset(void*) {
  if (qzScene* scene = GetScene()) scene->RemoveEntity(this);
  Empty();
  return 1;
}

// Strips already laid are kept and still drawn. distance_ is kept as well, so the texture does not
// jump back to its start in the strip that follows.
void qzSkidMarks::Wrap() {
  nextVertex_ = 0;
  indexCursor_ = 0;
  active_ = false;
}

void qzSkidMarks::AddMark(const qzVector3& position, const qzVector3& normal, const qzVector3& forward, float lift) {
  if (!shader_ || shader_->GetPassMask(0) == 0 || !vertices_ || !indices_) return;
  // A wrap starts the buffers over; the same mark then begins the new strip.
  if (!Place(position, normal, forward, lift)) Place(position, normal, forward, lift);
}

// Returns false when the buffers were wrapped, and the caller must then place the same mark again.
// That second try starts at vertex 0 with no strip open, so it ends before the index part and
// cannot wrap again.
bool qzSkidMarks::Place(const qzVector3& p0, const qzVector3& normal, const qzVector3& forward, float lift) {
  // New strips go to the back, so the front is the oldest. A lone strip is spared because it may
  // be the one being laid.
  if (strips_.size() > 1) {
    const qzSkidStrip& oldest = strips_.front();
    if (Within(nextVertex_, oldest.vertexStart, oldest.vertexCount) ||
        Within(indexCursor_, oldest.indexStart, oldest.indexCount)) {
      strips_.erase(strips_.begin());
    }
  }
  // One-point strips use vertices but no indices, so the index wrap below
  // may never come: the vertex end wraps the buffers the same way.
  if (nextVertex_ + 2 >= kVertices) {
    Wrap();
    return false;
  }
  qzMatrix r;
  qzMatrix::FromUpForward(forward, normal, r);
  const qzVector3 side(r.m[0][0], r.m[0][1], r.m[0][2]);
  const qzVector3 p = p0 + normal * lift;
  // Ten units of path move the texture on by 1. The first mark of a strip has no earlier point to
  // measure from and adds nothing.
  if (active_) distance_ += (p - lastPoint_).Length() * 0.1f;
  const int32_t b = nextVertex_;
  // The no-overwrite flag promises the driver that vertices still in use by earlier draws are left
  // alone, so only the new pair is locked and earlier pairs are not edited.
  auto* out = static_cast<qzGroundVertex*>(vertices_->Lock(qzRange{b, 2}, qzLockNoOverwrite));
  if (out) {
    out[0] = GroundVertex(p - side * kHalfWidth, 0.0f, distance_);
    out[1] = GroundVertex(p + side * kHalfWidth, 1.0f, distance_);
    vertices_->Unlock();
  }
  lastPoint_ = p;
  nextVertex_ += 2;
  // One pair makes no triangle, so a new strip opens with zero counts and draws nothing yet. The
  // second mark sets the counts from the cursors and takes in this pair: 4 vertices and 6 indices.
  if (!active_) {
    strips_.push_back({b, 0, indexCursor_, 0, kStripLife});
    active_ = true;
    return true;
  }
  auto* index = static_cast<uint16_t*>(indices_->Lock(qzRange{indexCursor_, 6}, qzLockNoOverwrite));
  if (index) {
    // Joins the previous pair to the new one with two triangles of the same winding. For b = 10
    // they are 8, 10, 9 and 9, 10, 11. Indices are 16 bits wide, so kVertices must not exceed
    // 65536.
    const int32_t order[6] = {b - 2, b, b - 1, b - 1, b, b + 1};
    for (int i = 0; i < 6; ++i) index[i] = static_cast<uint16_t>(order[i]);
    indices_->Unlock();
  }
  indexCursor_ += 6;
  qzSkidStrip& newest = strips_.back();
  // Each mark renews the whole strip, which therefore ages as one piece from its last mark.
  newest.life = kStripLife;
  newest.vertexCount = nextVertex_ - newest.vertexStart;
  newest.indexCount = indexCursor_ - newest.indexStart;
  // The test for equality works because the cursor moves in sixes, so kIndices must be a multiple
  // of 6. The last piece is complete by now, and repeating the mark at the buffer start leaves no
  // gap in the trail.
  if (indexCursor_ == kIndices) {
    Wrap();
    return false;
  }
  return true;
}

int32_t qzSkidMarks::Update(void* data) {
  const float dt = static_cast<const qzUpdate*>(data)->time;
  for (qzSkidStrip& strip : strips_) strip.life -= dt;
  strips_.erase(std::remove_if(strips_.begin(), strips_.end(), [](const qzSkidStrip& s) { return s.life <= 0.0f; }),
                strips_.end());
  // The strip being laid has the most life left: when it went, every strip
  // went, and the next mark must open a new one instead of extending nothing.
  if (strips_.empty()) active_ = false;
  return 1;
}

int32_t qzSkidMarks::Render(void* data) {
  const qzRender& render = *static_cast<const qzRender*>(data);
  if (!shader_ || !(shader_->GetPassMask(render.style) & render.passBit) || strips_.empty()) return 1;
  SetMatrix(worldId_, kIdentityMatrix);
  for (const qzSkidStrip& strip : strips_) {
    video_->SetVertexBuffer(0, vertices_);
    video_->SetIndexBuffer(indices_);
    video_->SetVertexFormat(format_);
    // Full strength until 20 s are left, then a straight fade: 10 s left gives 0.5. The factor is
    // 1/20, so there is no jump where the fade begins.
    SetValue(alphaId_, strip.life >= 20.0f ? 1.0f : strip.life * 0.05f);
    // Set again for each strip, after its alpha, so that every draw uses the alpha of its own
    // strip.
    video_->SetShader(shader_.get(), render.pass, 0);
    video_->DrawIndexed(qzRange{strip.indexStart, strip.indexCount}, qzRange{strip.vertexStart, strip.vertexCount},
                        sysPrimTriangleList);
  }
  return 1;
}
