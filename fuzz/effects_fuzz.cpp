// Byte-coded scripts of the effects' calls on the recording device: particle
// allocation in every mode with odd fields, steps of any length, renders of
// any pass, resets, decals by real and made-up IDs, shadow quads, skid marks
// and trail rings with NaN and zero vectors. Nothing may crash, and every
// ring's write position stays inside its buffer.
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>

#include "effects/decals/decal_renderer.h"
#include "effects/ground/car_shadow.h"
#include "effects/ground/skid_marks.h"
#include "effects/ground/speed_trail.h"
#include "effects/particles/particle_makers.h"
#include "effects/particles/particle_renderer.h"
#include "engine/files/folder_source.h"
#include "engine/files/resource_factory.h"
#include "engine/platform/window.h"
#include "fuzz/fuzz_reader.h"
#include "render/models/camera.h"
#include "render/models/mesh.h"
#include "render/video/buffers.h"
#include "render/video/d3d9_video.h"
#include "sys/video/recording_device.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

namespace {

// The floats the script draws from.
const float kValues[] = {0.0f,
                         1.0f,
                         -1.0f,
                         0.5f,
                         100.0f,
                         -1e30f,
                         1e30f,
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         1.0f / 75.0f,
                         40.0f,
                         7186.0f};

struct World {
  qzWindow* window = nullptr;
  std::unique_ptr<D3D9Video> video;
  qzGameSession* session = nullptr;
  qzCamera camera;
  qzDecalMaterial materials[2];
  qzSkidMarks* marks[2] = {};
  qzSpeedTrail* trails[2] = {};

  World() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "corvantis_effects_fuzz";
    std::filesystem::create_directories(dir / "Shaders");
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(CORVANTIS_SOURCE_DIR) / "content/effects")) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".QZS" || ext == ".vsh" || ext == ".psh")
        std::filesystem::copy_file(entry.path(), dir / "Shaders" / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // Only the start reads files; libFuzzer reads its corpus by relative
    // paths later, so the folder is left again after it.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    qzFileSystem::AddSource(new qzFolderSource);
    qzShaderFactory().AddFolder(u"Shaders");
    window = qzWindow::Create(u"effects fuzz", qzIntRect{0, 0, 64, 48}, false);
    sysRecordingScript script;
    script.countOnly = true;
    video = std::make_unique<D3D9Video>(std::make_unique<sysRecordingAdapter>(script));
    video->CreateOrReset(window, qzVideoSize{64, 48}, nullptr);
    qzSetModelVideo(video.get());
    session = new qzGameSession;
    // Without an engine the session's renderer has no video: one on the recording device.
    delete qzShared.particleRenderer;
    qzShared.particleRenderer = new qzParticleRenderer(video.get());
    for (qzDecalMaterial& m : materials) {
      m.shader = session->DecalRenderer()->LoadShader(u"qzDecal_Mod.QZS");
      session->DecalRenderer()->AddMaterial(&m);
    }
    // One skid-mark object and one trail with their shaders, waiting in their queues.
    qzSkidMarks::Acquire()->Recycle();
    qzSpeedTrail::Acquire()->Recycle();
    // The pools' queues are statics that exit destroys; objects a reset took
    // out of the scene are held by nothing else then. The game frees its
    // pools when the session ends: this run never ends its session, so it
    // frees them before the queues go (handlers run in reverse order).
    std::atexit([] {
      qzSkidMarks::ReleasePool();
      qzSpeedTrail::ReleasePool();
    });
    std::filesystem::current_path(previous);
    camera.SetViewport(0, 0, 64, 48);
    camera.Update();
  }

  qzParticleGroup* Group(uint8_t b) {
    qzParticleGroup* groups[6] = {qzShared.bloodMaker, qzShared.fireMaker, qzShared.smokeMaker,
                                  qzShared.sparkMaker, qzShared.halos[0],  qzShared.halos[4]};
    return groups[b % 6];
  }
  void Broadcast(int32_t id, void* data, int32_t size) { session->Scene()->Broadcast(id, data, size, 0); }
  void Reset() {
    qzGameReset reset{0};
    Broadcast(qzGameResetMessage.id, &reset, static_cast<int32_t>(sizeof reset));
    session->Scene()->DeletePending();
    for (qzSpeedTrail*& trail : trails) trail = nullptr;  // a reset destroys trails
  }
  void Check() const {
    if (qzShared.particleRenderer->Ring()->position > 4 * qzParticleRenderer::kMaxQuads) __builtin_trap();
    if (session->DecalRenderer()->Ring()->position > 4 * qzDecalRenderer::kMaxQuads) __builtin_trap();
    if (qzShared.carShadow->Ring()->position > 3072) __builtin_trap();
    for (qzSkidMarks* m : marks)
      if (m && (m->NextVertex() > qzSkidMarks::kVertices || m->IndexCursor() > qzSkidMarks::kIndices)) __builtin_trap();
    for (qzSpeedTrail* t : trails)
      if (t && (t->VertexCursor() > qzSpeedTrail::kVertices || t->IndexCursor() > qzSpeedTrail::kIndices))
        __builtin_trap();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  static World* world = new World;
  World& w = *world;
  // Each input starts from a reset game with no decals queued.
  for (qzSkidMarks*& m : w.marks) {
    if (m) m->Recycle();
    m = nullptr;
  }
  for (qzSpeedTrail*& t : w.trails) {
    if (t) t->Recycle();
    t = nullptr;
  }
  w.Reset();
  for (int i = 0; i < 5; ++i) qzShared.halos[i]->FreeAll();
  w.session->DecalRenderer()->ClearFrame();
  // Records keep their sub-quad arrays when freed: drop the large ones an
  // earlier input left, so memory stays bounded over a long run.
  for (uint8_t g = 0; g < 6; ++g)
    for (const std::unique_ptr<qzParticle>& p : w.Group(g)->FreeList()) std::vector<qzParticleSubQuad>().swap(p->quads);

  FuzzReader in(data, size, kValues);
  while (!in.Empty()) {
    switch (in.Byte() % 14) {
      case 0: {
        qzParticleGroup* group = w.Group(in.Byte());
        const int32_t mode = in.Byte() % 3;
        if (mode == 2 && group->Live().size() > 20000) break;
        if (qzParticle* p = group->Allocate(mode)) p->position = in.Vector();
        break;
      }
      case 1: {
        qzParticleGroup* group = w.Group(in.Byte());
        if (group->Live().empty()) break;
        qzParticle& p = *group->Live()[in.Byte() % group->Live().size()];
        p.velocity = in.Vector();
        p.angle = in.Value();
        p.colour = qzColour{in.Value(), in.Value(), in.Value(), in.Value()};
        const uint8_t low = in.Byte();
        p.flags = static_cast<uint16_t>(low | in.Byte() << 8);
        p.blend = in.Byte();
        const int quads = in.Byte() % 4 == 0 ? in.Byte() * 80 : in.Byte() % 3;
        p.quads.resize(static_cast<size_t>(quads), {0, 0, 1, 1, in.Value(), in.Value(), in.Value(), in.Value()});
        break;
      }
      case 2: {
        qzParticleGroup* group = w.Group(in.Byte());
        const uint8_t how = in.Byte();
        if (how % 3 == 0) group->FreeAll();
        else if (how % 3 == 1) group->FreeAt(static_cast<int32_t>(in.Byte()) - 8);
        else if (!group->Live().empty()) group->Free(group->Live()[in.Byte() % group->Live().size()].get());
        break;
      }
      case 3: {
        qzUpdate update{in.Value()};
        w.Broadcast(qzUpdateMessage.id, &update, static_cast<int32_t>(sizeof update));
        w.session->Scene()->DeletePending();
        break;
      }
      case 4: {
        qzRender render(&w.camera, in.Byte() % 32);
        w.Broadcast(qzRenderMessage.id, &render, static_cast<int32_t>(sizeof render));
        break;
      }
      case 5: w.Reset(); break;
      case 6: {
        qzDecal* decal = qzDecalRenderer::AllocDecal(&w.materials[in.Byte() % 2]);
        for (qzVector3& corner : decal->corners) corner = in.Vector();
        decal->colour = qzColour{in.Value(), in.Value(), in.Value(), in.Value()};
        break;
      }
      case 7: {
        const int32_t ids[4] = {qzDecalCount - 1 - in.Byte() * 20, -1, INT_MIN, qzDecalCount + in.Byte()};
        const int32_t id = ids[in.Byte() % 4];
        const int repeat = in.Byte() % 8 == 0 ? 0x4001 : 1;
        if (qzDecalFrame.size() > 200000) break;
        for (int i = 0; i < repeat; ++i) qzDecalRenderer::QueueDecal(id);
        break;
      }
      case 8: {
        const qzVector3 corners[4] = {in.Vector(), in.Vector(), in.Vector(), in.Vector()};
        const int count = in.Byte() % 70;
        for (int i = 0; i < count; ++i) qzShared.carShadow->AddQuad(corners);
        break;
      }
      case 9: {
        qzSkidMarks*& m = w.marks[in.Byte() % 2];
        const uint8_t how = in.Byte();
        if (!m) {
          m = qzSkidMarks::Acquire();
        } else if (how % 8 == 0) {
          m->Recycle();
          m = nullptr;
        } else if (how % 8 == 1) {
          m->EndStrip();
        } else {
          const int count = how % 8 == 2 ? 600 : 1;
          const qzVector3 p = in.Vector(), n = in.Vector(), f = in.Vector();
          const float lift = in.Value();
          for (int i = 0; i < count; ++i) {
            m->AddMark(p, n, f, lift);
            if (how & 0x80) m->EndStrip();
          }
        }
        break;
      }
      case 10: {
        qzSpeedTrail*& t = w.trails[in.Byte() % 2];
        const uint8_t how = in.Byte();
        if (!t) {
          t = qzSpeedTrail::Acquire();
        } else if (how % 8 == 0) {
          t->Recycle();
          t = nullptr;
        } else {
          const int count = how % 8 == 1 ? 200 : 1;
          const qzVector3 centre = in.Vector(), axis = in.Vector();
          const float a = in.Value(), b = in.Value();
          for (int i = 0; i < count; ++i) t->AddRing(centre, axis, a, b);
        }
        break;
      }
      case 11: w.session->DecalRenderer()->ClearFrame(); break;
      case 12: w.session->ClearDecals(); break;
      default: {
        w.camera.SetPosition(in.Vector());
        const qzQuaternion q{in.Value(), in.Value(), in.Value(), in.Value()};
        w.camera.SetOrientation(q);
        w.camera.Update();
        break;
      }
    }
    w.Check();
  }
  return 0;
}
