// The head-up display's twelve steps, in the overlay pass.
#include "vehicles/drivers/driver_hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/wide_string.h"
#include "engine/maths/matrix.h"
#include "framework/core/engine.h"
#include "render/models/camera.h"
#include "render/models/mesh.h"
#include "render/text/font.h"
#include "render/video/sprite_batcher.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "script/messages/orientation_message.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/car/car.h"
#include "vehicles/drivers/player.h"
#include "world/session/frame_messages.h"
#include "world/session/game.h"
#include "world/session/game_session.h"

namespace {

constexpr qzColour kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr qzColour kRed{1.0f, 0.0f, 0.0f, 1.0f};
constexpr qzColour kBlack{0.0f, 0.0f, 0.0f, 1.0f};
// The game's fonts, by the order the session makes them.
constexpr int32_t kSpeedFont = 7, kGearFont = 9, kSmallFont = 5;
// The dial's hub from the bottom-left corner.
const qzVector2 kHub{76.0f, -76.0f};

qzRect Whole(const qzTexture* t) { return qzRect{0.0f, 0.0f, t->GetWidth(), t->GetHeight()}; }

// Text longer than 31 characters is cut to fit the buffer.
qzWideString Text(const char* format, double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, value);
  return qzWideFromUtf8(buffer);
}

}  // namespace

// Without a video nothing is loaded. The drawing steps test each image before using it, so a
// missing one drops only its own part of the display.
qzDriverHud::qzDriverHud() {
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  if (!video) return;
  dashboard = video->LoadTexture(u"HUD_main.QZT");
  needle = video->LoadTexture(u"HUD_tachoarrow.QZT");
  damageBar = video->LoadTexture(u"HUD_damage.QZT");
  arrow = std::make_unique<qzMesh>(u"Models\\Arrow.QZM", u"");
  if (g_gameSession) arrow->SetParent(&g_gameSession->World());
}

// The display owns its three textures and deletes them here; the arrow goes with its unique_ptr.
qzDriverHud::~qzDriverHud() {
  delete dashboard;
  delete needle;
  delete damageBar;
}

// Linear in the engine speed: about 128.6 degrees at 0 rpm, less 25.7 degrees for each 1000 rpm.
// The angle is 0 at 5000 rpm and negative above that.
float qzDriverHud::NeedleAngle(float rpm) {
  return (kPi / 2.0f) * 10.0f / 7.0f - rpm * 0.001f * (kPi / 2.0f) * 2.0f / 7.0f;
}

// Compares squared distances, which saves the roots. The output is written only when a checkpoint
// is found, so the caller must look at the result first. Checkpoints beyond about 316,000 units,
// the root of the starting limit, are not considered.
bool qzDriverHud::NearestCheckpoint(const qzCar& car, qzVector3& out) {
  qzVector3 at;
  car.GetPosition(at);
  float best = 1.0e11f;
  bool found = false;
  for (int32_t id : car.checkpoints) {
    qzOrientation where;
    if (!SendOrientation(car.GetScene(), id, &where, 0)) continue;  // gone or silent: skipped
    const qzVector3 d = where.position - at;
    const float squared = Dot(d, d);
    // Written as a negated test so that a distance that is not a number is skipped too.
    if (!(squared <= best)) continue;  // the later of equals wins
    best = squared;
    out = where.position;
    found = true;
  }
  return found;
}

// Finds where the map picture must go for the eye's place on it to fall on c. The eye's offset
// from the world's centre is scaled from half extents to half the picture: 500 units along x in a
// world of half extent 1000, on a picture 512 wide, moves the picture by -128 before turning.
qzVector2 qzDriverHud::MapOffset(const qzVector3& eye, const qzBox& world, const qzVector2& mapSize, const qzVector2& c,
                                 float m00, float m01, float m10, float m11) {
  // No world, no map scale: the picture stays on the centre.
  if (world.halfExtents.x == 0.0f || world.halfExtents.z == 0.0f) return c;
  const float p = -((eye.x - world.centre.x) / world.halfExtents.x) * mapSize.x * 0.5f;
  const float q = ((eye.z - world.centre.z) / world.halfExtents.z) * mapSize.y * 0.5f;
  // The shift is turned by the same matrix the picture is drawn with; otherwise the eye's place
  // would drift off c as the camera turns.
  const qzVector2 turned{p * m00 + q * m10, p * m01 + q * m11};
  if (!std::isfinite(turned.x) || !std::isfinite(turned.y)) return c;
  return qzVector2{c.x + turned.x, c.y + turned.y};
}

void qzDriverHud::Render(const qzRender& render, qzPlayer* player, qzEntityCamera* camera, float flash) {
  // A player on foot passes these tests and still gets the damage flash; the later steps need a
  // car.
  if (render.pass != kHudPass || !player) return;
  qzCar* car = player->GetCar();
  if (!car && !player->GetCharacter()) return;
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  if (!video || !batcher) return;

  // 1. The damage flash over the whole viewport.
  if (flash > 0.0f && std::isfinite(flash)) {
    const qzRect all{0.0f, 0.0f, static_cast<float>(video->ViewportWidth()),
                     static_cast<float>(video->ViewportHeight())};
    // The root lifts weak flashes: 0.04 gives an opacity of 0.1, 0.25 gives 0.25 and 1 gives 0.5.
    // Drawn before the virtual resolution is set, as the rectangle is in viewport pixels.
    batcher->DrawRect(all, qzColour{1.0f, 0.0f, 0.0f, std::sqrt(flash) * 0.5f}, batcher->AlphaShader());
  }
  // 2. The rest while the display is on.
  qzGame* game = g_gameSession ? g_gameSession->currentGame : nullptr;
  if (!car || !game || !game->display || !camera) return;
  DrawArrow(*car, *camera);
  // The dashboard and the map are laid out on 800 by 600 units whatever the real viewport is. The
  // reset below must follow, or later sprites would be scaled as well.
  batcher->SetVirtualResolution(800.0f, 600.0f);
  DrawDashboard(*car);
  DrawMiniMap(*camera);
  batcher->ResetVirtualResolution();
}

void qzDriverHud::DrawArrow(const qzCar& car, qzEntityCamera& camera) {
  qzVector3 target;
  // The checkpoint search comes last because it sends a message to each checkpoint. A car with
  // none left shows no arrow.
  if (!arrow || !arrow->Data() || !g_gameSession || !NearestCheckpoint(car, target)) return;
  qzVideo* video = g_engine->Video();
  qzCamera lens;
  lens.SetNearClip(0.01f);
  lens.SetFarClip(50.0f);
  lens.SetFov(45.0f * kPi / 180.0f);
  const qzIntRect& v = camera.Viewport();
  lens.SetViewport(v.left, v.top, v.right, v.bottom);
  lens.SetFov(camera.Fov());
  lens.Update();
  // Clears depth so that the world already drawn cannot hide the arrow; the colour is not among
  // the flags, so the picture stays.
  video->Clear(qzClearDepth | qzClearStencil, qzColour{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);

  // The target's direction from the camera's heading, on the ground: the
  // arrow (tip along its -z) turns the same way before the unturned lens.
  const qzMatrix& view = camera.View();
  // The first and third columns of the view matrix are the camera's right and forward axes in the
  // world. Dropping y lays them on the ground.
  qzVector3 right(view.m[0][0], 0.0f, view.m[2][0]), forward(view.m[0][2], 0.0f, view.m[2][2]);
  qzVector3 d = target - camera.Position();
  d.y = 0.0f;
  // With the target right above or below the camera, or the camera looking straight up or down,
  // there is no heading to normalize. Leaving here is also before the world's matrices are
  // changed.
  if (Dot(d, d) < 1e-8f || Dot(forward, forward) < 1e-8f) return;
  d.Normalize();
  right.Normalize();
  forward.Normalize();
  // Seen through the lens, screen right is -x and ahead is -z.
  const qzVector3 onScreen(-Dot(d, right), 0.0f, -Dot(d, forward));
  qzMatrix turn;
  // The matrix takes its z axis from the vector given, and the tip lies along -z, hence the
  // negation. A target dead ahead gives (0, 0, -1) on screen and (0, 0, 1) here.
  qzMatrix::FromForward(onScreen.Negated(), turn);
  // Set after the turn has filled the matrix. As a translation it keeps the arrow in one place, 6
  // units ahead of the lens, while it rotates.
  turn.m[3][0] = 4.5f;
  turn.m[3][1] = 1.5f;
  turn.m[3][2] = -6.0f;
  qzWorldScene& world = g_gameSession->World();
  world.SetViewAndProjection(lens.View(), lens.Projection());
  arrow->Render(turn, 2, arrow->StyleId());
  // Gives the world its camera back, so that whatever is drawn next does not use the arrow's lens.
  world.SetViewAndProjection(camera.View(), camera.Projection());
}

void qzDriverHud::DrawDashboard(const qzCar& car) {
  qzSpriteBatcher* batcher = g_engine->SpriteBatcher();
  qzShaderInstance* alpha = batcher->AlphaShader();
  // 5. The dial on the bottom-left corner; 6. its needle about the hub.
  if (dashboard) batcher->DrawSpriteAligned(dashboard, Whole(dashboard), 12, qzVector2{0.0f, 0.0f}, 12, kWhite, alpha);
  if (needle) {
    // An engine speed that is not finite would spoil the whole rotation, so the needle rests at 0
    // rpm instead.
    const float rpm = std::isfinite(car.displayRpm) ? car.displayRpm : 0.0f;
    const float a = NeedleAngle(rpm);
    const qzMatrix2 m{std::cos(a), -std::sin(a), std::sin(a), std::cos(a)};
    batcher->DrawSpriteRotated(needle, Whole(needle), 9, kHub, m, 12, kWhite, alpha);
  }
  // 7. The speed under the hub.
  qzFont* speedFont = qzGameFont(kSpeedFont);
  qzVector3 velocity;
  car.GetVelocity(velocity);
  if (speedFont) {
    const qzWideString speed = Text("%.0f", static_cast<double>(velocity.Length() * 0.18f));
    // Taking off half the measured width keeps the number centred on the hub as its digits change.
    const qzVector2 at{kHub.x - speedFont->Measure(speed) / 2.0f, kHub.y - speedFont->Height()};
    batcher->DrawTextAligned(speed, speedFont, at, 12, kWhite, alpha, true);
  }
  // 8. The gear, red when another gear would suit; 9. its suffix.
  qzFont* gearFont = qzGameFont(kGearFont);
  if (gearFont) {
    const int32_t gear = car.gear;
    // Gears -1 and 0 have texts of their own; forward gears are shown as numbers.
    qzWideString text = gear == -1  ? EngineLanguageText(60040)
                        : gear == 0 ? EngineLanguageText(60041)
                                    : Text("%.0f", static_cast<double>(gear));
    // Compares with the gear the computer drivers would choose by the same call. Gears 0 and -1
    // give no hint.
    const bool hint = gear > 0 && car.ChooseGear(0.0f) != gear;
    const qzColour colour = hint ? kRed : kWhite;
    const float width = gearFont->Measure(text);
    const qzVector2 at{kHub.x - width / 2.0f, -20.0f - gearFont->Height()};
    batcher->DrawTextAligned(text, gearFont, at, 12, colour, alpha, true);
    qzFont* small = qzGameFont(kSmallFont);
    if (gear > 0 && small) {
      // Gears 1, 2 and 3 take texts 60042 to 60044; from gear 4 on they share 60045.
      const qzWideString suffix = EngineLanguageText(60041 + std::min(gear, 4));
      const float y = at.y + gearFont->Height() - static_cast<float>(static_cast<int32_t>(small->Height()) / 2);
      batcher->DrawTextAligned(suffix, small, qzVector2{at.x + width * 1.25f, y}, 12, colour, alpha, true);
    }
  }
  // 10. The damage bar: the lower part of the image, as much as health is left.
  if (damageBar) {
    // A car without maximum health counts as empty, which avoids the division by zero.
    float ratio = car.maxHealth > 0.0f ? car.health / car.maxHealth : 0.0f;
    ratio = std::isfinite(ratio) ? Clamp(ratio, 0.0f, 1.0f) : 0.0f;
    const qzVector2 size = damageBar->GetSize();
    // The top edge moves down as health falls: at a quarter of the health, an image 200 high shows
    // rows 150 to 200.
    const qzRect source{0.0f, size.y * (1.0f - ratio), size.x, size.y};
    if (ratio > 0.0f) batcher->DrawSpriteAligned(damageBar, source, 12, qzVector2{0.0f, 0.0f}, 12, kWhite, alpha);
  }
}

void qzDriverHud::DrawMiniMap(qzEntityCamera& camera) {
  // Relies on Render having checked the session, its game and the batcher.
  qzGame* game = g_gameSession->currentGame;
  qzSpriteBatcher* batcher = g_engine->SpriteBatcher();
  qzTexture* mask = game->MapMaskTexture();
  qzTexture* map = game->MapTexture();
  // The camera's heading points up the map.
  qzMatrix rotation;
  rotation.SetRotation(camera.Orientation());
  qzVector3 heading(rotation.m[0][2], 0.0f, rotation.m[2][2]);
  heading.Normalize();
  qzMatrix facing;
  qzMatrix::FromForward(heading, facing);
  // Keeps only the x and z parts of the turn, since the map is a picture of the ground.
  const qzMatrix2 turn{-facing.m[0][0], -facing.m[0][2], -facing.m[2][0], -facing.m[2][2]};
  const qzVector2 maskSize = mask ? mask->GetSize() : qzVector2{};
  // Half the mask's size in from the bottom-right corner: a mask of 128 by 128 puts the centre at
  // (736, 536). Without a mask its size is zero and the centre is the corner itself.
  const qzVector2 c{800.0f - maskSize.x / 2.0f, 600.0f - maskSize.y / 2.0f};
  const qzVector2 mapSize = map ? map->GetSize() : qzVector2{};
  const qzVector2 offset =
      MapOffset(camera.Position(), g_gameSession->World().worldBox, mapSize, c, turn.m00, turn.m01, turn.m10, turn.m11);
  if (mask) batcher->DrawSpriteAligned(mask, Whole(mask), 18, c, 9, kWhite, game->mapMaskShader);
  if (map) batcher->DrawSpriteRotated(map, Whole(map), 9, offset, turn, 9, kWhite, game->mapShader);
  if (game->mapBorder)
    batcher->DrawSpriteAligned(game->mapBorder, Whole(game->mapBorder), 36, qzVector2{0.0f, 0.0f}, 36, kWhite,
                               batcher->AlphaShader());
  // A square of 3 by 3 units around the centre marks the camera's place; it stays put while the
  // map moves beneath it, and is drawn last so that nothing covers it.
  batcher->DrawRect(qzRect{c.x - 1.0f, c.y - 1.0f, c.x + 2.0f, c.y + 2.0f}, kBlack, batcher->SolidShader());
}
