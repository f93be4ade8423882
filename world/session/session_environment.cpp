// The reflection map: the sky seen from the camera's place in six directions,
// at half brightness, rendered into the world scene's cube target.
//
// How the world's shaders look it up: the cube is laid out in the camera's
// own turned frame, not in the world. A world direction d is looked up as
// d turned by the camera's rotation (the upper 3x3 of "View") with x and z
// then negated; so what the camera sees straight ahead lies along -Z of the
// cube, what it sees to its right along -X, and above it along +Y. Each face
// camera's rotation is the camera's rotation, then the half turn about y
// (which undoes the one every camera adds to look along -Z), then the face's
// look rotation.
#include "framework/core/engine.h"
#include "render/models/camera.h"
#include "render/video/sprite_batcher.h"
#include "render/video/texture.h"
#include "world/environment/sky_set.h"
#include "world/session/game_session.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr int32_t kFaceSize = 512;

struct FaceLook {
  qzVector3 forward;
  qzVector3 up;
};

const FaceLook kFaces[6] = {
    {{-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}, {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
    {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}}, {{0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
    {{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}},  {{0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}},
};

}  // namespace

void qzGameSession::RenderEnvironmentMap(qzCamera* source) {
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  qzTexture* cube = world_.ReflectionCube();
  if (!video || !cube || !source) return;
  qzMatrix cameraRotation, halfTurn;
  cameraRotation.SetRotation(source->Orientation());
  halfTurn.SetRotation(qzQuaternion(0.0f, -1.0f, 0.0f, 0.0f));
  const qzRect faceRect{0.0f, 0.0f, static_cast<float>(kFaceSize), static_cast<float>(kFaceSize)};

  for (int32_t face = 0; face < 6; ++face) {
    qzTexture* surface = cube->GetFace(face);
    if (!surface) continue;
    qzCamera faceCamera;
    faceCamera.SetFov(kHalfPi);
    faceCamera.SetViewport(0, 0, kFaceSize, kFaceSize);
    faceCamera.SetNearClip(1.0f);
    faceCamera.SetFarClip(source->FarClip());
    faceCamera.SetPosition(qzVector3::Zero);
    qzMatrix look;
    qzMatrix::FromForwardUp(kFaces[face].forward, kFaces[face].up, look);
    qzQuaternion rotation;
    rotation.FromMatrix(cameraRotation * halfTurn * look);
    faceCamera.SetOrientation(rotation);
    faceCamera.Update();

    world_.SetViewAndProjection(faceCamera.View(), faceCamera.Projection());
    video->SetRenderTarget(surface);
    video->SetViewport(&world_, faceRect, 0.0f, 1.0f);
    video->BeginScene();
    video->Clear(qzClearDepth | qzClearStencil, qzColour{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
    if (qzSkySet* sky = world_.SkySet()) sky->DrawSky(&faceCamera);
    if (batcher) batcher->DrawRect(faceRect, qzColour{0.0f, 0.0f, 0.0f, 0.5f}, batcher->AlphaShader());
    video->EndScene();
  }
  video->SetRenderTarget(nullptr);
}
