// Shared by the effects tests: a game session over the GUI test engine (the
// recording device unless a test asks for OpenGL), the effects' own shader
// files in the game folder, qzRand from seed 1, a camera, and the session's
// update, render and reset as the game sends them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "effects/decals/decal_renderer.h"
#include "effects/particles/particle.h"
#include "effects/particles/particle_makers.h"
#include "effects/particles/particle_renderer.h"
#include "engine/maths/random.h"
#include "render/models/camera.h"
#include "render/video/buffers.h"
#include "render/video/qzt_decoder.h"
#include "tests/engine/gui/gui_fixture.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

// The effects' shaders and programs (content/effects) in the game folder's Shaders.
inline void CopyEffectShaders() {
  const std::filesystem::path source = std::getenv("CORVANTIS_SOURCE_DIR") ? std::getenv("CORVANTIS_SOURCE_DIR") : ".";
  std::filesystem::create_directories("Shaders");
  for (const auto& entry : std::filesystem::directory_iterator(source / "content/effects")) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".QZS" || ext == ".vsh" || ext == ".psh")
      std::filesystem::copy_file(entry.path(), "Shaders" / entry.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
  }
}

// The Windows runtime's rand from seed 1, apart from the engine's.
class ReferenceRand {
 public:
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }

 private:
  uint32_t state_ = 1;
};

// The built game folder's textures, the sample ones and the effects' own.
inline void CopyGameTextures() {
  const char* game = std::getenv("CORVANTIS_GAME_DIR");
  ASSERT_NE(game, nullptr);
  std::filesystem::copy(std::filesystem::path(game) / "Textures", "Textures",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

inline void CopyGameModels() {
  const char* game = std::getenv("CORVANTIS_GAME_DIR");
  ASSERT_NE(game, nullptr);
  std::filesystem::copy(std::filesystem::path(game) / "Models", "Models",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  // Their shaders too ("Unit.QZS", "Model.QZS").
  std::filesystem::copy(std::filesystem::path(game) / "Shaders", "Shaders",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

template <class Base>
class EffectsTestOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    CopyEffectShaders();
    CopyGameTextures();
    if (WantsModels()) CopyGameModels();
    RegisterTextureDecoders();  // the program's video does this when it is made
    this->video->SetFloatVertexColours(FloatColours());
    session = std::make_unique<qzGameSession>();
    camera.SetViewport(0, 0, 800, 600);
    camera.SetFov(1.2f);
    camera.SetFarClip(4000.0f);
    camera.Update();
    qzSrand(1);
  }
  void TearDown() override {
    session.reset();
    Base::TearDown();
  }
  virtual bool FloatColours() const { return false; }
  // The built game folder's models (the unit box among them) before the session loads them.
  virtual bool WantsModels() const { return false; }

  qzScene& Scene() { return *session->Scene(); }
  void Step(float dt) {
    qzUpdate update{dt};
    Scene().Broadcast(qzUpdateMessage.id, &update, static_cast<int32_t>(sizeof update), 0);
  }
  void Render(int32_t pass) {
    qzRender render(&camera, pass);
    Scene().Broadcast(qzRenderMessage.id, &render, static_cast<int32_t>(sizeof render), 0);
  }
  void GameReset() { session->SendGameReset(); }

  // Bytes of a buffer's vertices, read back through a lock.
  static std::vector<uint8_t> ReadVertices(qzVertexBuffer* buffer, int32_t first, int32_t count) {
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * static_cast<size_t>(buffer->VertexSize()));
    void* bits = buffer->Lock(qzRange{first, count}, 0);
    if (!bits) return {};
    std::memcpy(bytes.data(), bits, bytes.size());
    buffer->Unlock();
    return bytes;
  }
  // Recorded calls that start with the prefix.
  std::vector<std::string> CallsStarting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& call : this->Calls())
      if (call.compare(0, prefix.size(), prefix) == 0) out.push_back(call);
    return out;
  }

  std::unique_ptr<qzGameSession> session;
  qzCamera camera;
};

using EffectsTest = EffectsTestOn<GuiTest>;
