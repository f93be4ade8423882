// The game object: its camera, pictures and local player, its reset, its
// text messages with their announcements, the mission helpers and the
// mini-map (against GLM).
#include "world/session/game.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/sound/sound_instance.h"
#include "render/shaders/shader_instance.h"
#include "render/video/texture.h"
#include "tests/support/log_capture.h"
#include "tests/world/session/session_fixture.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/drivers/player.h"

namespace {

// The scene takes the game that SetUp makes with new, and nothing in the fixture deletes it. The
// game pointer is therefore good only while the game stays in the scene. A test that removes the
// game must copy what it still needs, such as the ID, beforehand.
class GameTest : public SessionTest {
 protected:
  void SetUp() override {
    // The base must run first, because it provides the session that the next lines use.
    SessionTest::SetUp();
    game = new qzGame;
    session->Scene()->AddEntity(game);
    session->currentGame = game;
  }
  qzGame* game = nullptr;
};

// Only the text is upper-cased, so the tail must be given in upper case or no letter in it can
// match. The size test comes before the subtraction, which would otherwise wrap round for a text
// shorter than its tail.
bool EndsWith(const qzWideString& text, const char* tail) {
  std::string upper = qzWideToUtf8(text);
  // toupper is undefined for negative values, and the UTF-8 bytes above 127 are negative where
  // char is signed, hence the cast to unsigned char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string t = tail;
  return upper.size() >= t.size() && upper.compare(upper.size() - t.size(), t.size(), t) == 0;
}

TEST_F(GameTest, AGameMakesTheCameraItsPicturesAndALocalPlayer) {
  auto* first = dynamic_cast<qzEntityCamera*>(session->camera);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->firstFlag, 1);
  EXPECT_EQ(first->GetScene(), session->Scene());
  EXPECT_EQ(session->World().camera, first);
  // The ID is copied now, since the camera itself may no longer be read once the second game has
  // replaced it.
  const int32_t firstId = first->GetId();

  EXPECT_TRUE(EndsWith(game->MapMaskTexture()->Name(), "MAPMASK.QZT"));
  // This cannot pass for the mask by mistake: "MAPMASK.QZT" does not end in "MAP.QZT".
  EXPECT_TRUE(EndsWith(game->MapTexture()->Name(), "MAP.QZT"));
  EXPECT_TRUE(EndsWith(game->mapBorder->Name(), "MAPBORDER.QZT"));
  EXPECT_TRUE(EndsWith(game->mapDot->Name(), "MAPDOT.QZT"));
  for (qzShaderInstance* shader : {game->mapMaskShader, game->mapShader}) {
    ASSERT_NE(shader, nullptr);
    EXPECT_NE(shader->File(), nullptr);
    EXPECT_EQ(shader->Parent(), engine.SpriteBatcher()) << "drawn through the sprite batcher";
  }
  ASSERT_NE(game->LocalPlayer(), nullptr);
  EXPECT_EQ(game->display, 1);

  // The next game replaces the camera. The new one is told by its ID: it
  // may take the first one's freed block.
  auto* second = new qzGame;
  session->Scene()->AddEntity(second);
  EXPECT_EQ(session->Scene()->FindEntity(firstId), nullptr);
  ASSERT_NE(session->camera, nullptr);
  EXPECT_NE(session->camera->GetId(), firstId);
  // The session, the scene and the world each refer to the camera, so all three must have moved on
  // to the new one. One left behind would still point at the camera that is gone.
  EXPECT_EQ(session->Scene()->FindEntity(session->camera->GetId()), session->camera);
  EXPECT_EQ(session->World().camera, session->camera);
  second->Destroy();
}

TEST_F(GameTest, TheSessionsResetRemovesTheGameAReloadKeepsItWithANewPlayer) {
  game->AddMessage(1, u"hello");
  game->placements.resize(2);
  // The new player is told by what the old one held, not by its address,
  // which a new player may take once the old one is freed.
  game->LocalPlayer()->name = u"before the reload";
  game->LocalPlayer()->carId = 42;
  // The 1 marks a reload: the game stays in the scene but empties its messages and placements and
  // takes a new player. SendGameReset further down is the case that removes the game.
  qzGameReset reload{1};
  session->Scene()->Broadcast(qzGameResetMessage.id, &reload, sizeof reload, 0);
  EXPECT_EQ(session->Scene()->FindEntity(game->GetId()), game);
  ASSERT_NE(game->LocalPlayer(), nullptr);
  EXPECT_TRUE(game->LocalPlayer()->name.empty());
  EXPECT_EQ(game->LocalPlayer()->carId, 0);
  EXPECT_TRUE(game->messages.empty());
  EXPECT_TRUE(game->placements.empty());

  // The ID is read before the reset, because the game pointer must not be followed afterwards.
  const int32_t id = game->GetId();
  session->SendGameReset();
  EXPECT_EQ(session->Scene()->FindEntity(id), nullptr);
  EXPECT_EQ(session->currentGame, nullptr) << "the session does not keep a game that is gone";
}

TEST_F(GameTest, AMessageStaysSixSecondsTheNextReplacesItAtOnce) {
  // The update goes straight to the game and not through the scene, so only the game's own clock
  // moves.
  auto advance = [&](float seconds) {
    qzUpdate update{seconds};
    game->HandleMessage(qzUpdateMessage.id, &update, sizeof update, 0);
  };
  game->AddMessage(3, u"first");
  advance(4.0f);
  // Two seconds of the first message are left here. The second must get its own full six, which is
  // why it is still there after 5.9 more.
  game->AddMessage(4, u"second");
  ASSERT_EQ(game->messages.size(), 1u);
  EXPECT_EQ(game->messages[0].text, u"second");
  EXPECT_EQ(game->messages[0].icon, 4);
  advance(5.9f);
  EXPECT_EQ(game->messages.size(), 1u);
  // As floats, 5.9 and 3.9 lie slightly above their decimal values, so the 0.1 that follows
  // reaches the end of the time and does not fall just short of it.
  advance(0.1f);
  EXPECT_TRUE(game->messages.empty()) << "gone after 6 seconds";
  EXPECT_EQ(game->messageTimer, 4.0f) << "a later one in the list would stay 4 seconds";
  // Filling the list directly goes round AddMessage, which would leave one message and start six
  // seconds. The timer therefore still holds the 4 seconds checked above, and when they run out
  // only the front message goes.
  game->messages = {{1, u"a"}, {2, u"b"}};
  advance(3.9f);
  EXPECT_EQ(game->messages.size(), 2u);
  advance(0.1f);
  ASSERT_EQ(game->messages.size(), 1u);
  EXPECT_EQ(game->messages[0].text, u"b");
}

TEST_F(GameTest, AnAnnouncementPlaysItsOwnSoundElseTheBeep) {
  WriteSound("Audio/9900606.WAV");
  WriteSound("Audio/MessageBeep.WAV");
  // The one key serves twice: it picks the language text and names the sound file, 9900606.WAV.
  // Both sounds exist on disk, so the list of played sounds also proves that the beep stays silent
  // when the key has its own.
  game->ShowTextMessage(2, 9900606);
  ASSERT_EQ(game->messages.size(), 1u);
  EXPECT_EQ(game->messages[0].text, u"PAUSED") << "the language text of the key";
  ASSERT_EQ(audio->played, std::vector<std::string>{"9900606.WAV"});
  EXPECT_FLOAT_EQ(audio->volumes.back(), 0.6f) << "at the settings' effects volume";
  qzSoundInstance* first = game->MessageSound();
  ASSERT_NE(first, nullptr);
  // Told apart by a setting, not by address: a new instance may take the
  // block of one the sound system has freed.
  first->SetPitch(2.0f);

  game->ShowTextMessage(2, 9900606);
  EXPECT_FALSE(first->IsPlaying()) << "the previous announcement stops";
  ASSERT_NE(game->MessageSound(), nullptr);
  // The stopped instance was marked with pitch 2, so a pitch of 1 can only belong to a fresh one.
  EXPECT_EQ(game->MessageSound()->Pitch(), 1.0f) << "a new announcement, not the one stopped";
  EXPECT_EQ(audio->Count("9900606.WAV"), 2);

  qzSoundInstance* kept = game->MessageSound();
  // No sound was written for key 666, so the beep is played instead. The text is still looked up
  // and shown.
  game->ShowTextMessage(1, 666);
  EXPECT_EQ(audio->played.back(), "MESSAGEBEEP.WAV");
  EXPECT_EQ(game->MessageSound(), kept) << "the beep leaves the announcement alone";
  EXPECT_EQ(game->messages[0].text, u"Blood");
}

// Everything one search hands back: the returned index and the values it left in its output
// arguments.
struct HelperResult {
  int32_t next;
  std::string name;
  qzVector3 a, b, direction;
};

TEST_F(GameTest, MissionHelpersAreFoundByTheBeginningOfTheirNames) {
  session->World().contents.markers = {{u"HELPER_EAST", {10, 0, 0}, {0, 0, 0}},
                                       {u"HELPER_NORTH", {0, 0, 5}, {0, 0, 5}},
                                       {u"DROPPOINT", {1, 2, 3}, {4, 5, 6}}};
  // The outputs are filled with marks before the call, the name "untouched" and sevens, so that a
  // search which must leave them alone can be told from one that writes zeros or defaults.
  auto find = [&](const qzWideString& pattern, int32_t start) {
    HelperResult r{0, "untouched", {7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
    qzWideString name = u"untouched";
    r.next = game->FindMissionHelper(pattern, name, r.a, r.b, r.direction, start);
    r.name = qzWideToUtf8(name);
    return r;
  };
  LogCapture lines;
  // The result is the index after the marker found, ready to be passed as the next start: 0 finds
  // EAST and gives 1, 1 finds NORTH and gives 2, and 2 finds no more and gives -1. The name is
  // what follows the pattern. The direction is the unit vector from the second point to the first,
  // so (10,0,0) and (0,0,0) give (1,0,0).
  const struct {
    const char16_t* pattern;
    int32_t start;
    int32_t next;
    const char* name;
    qzVector3 direction;
    bool warns;
  } cases[] = {
      {u"helper_", 0, 1, "EAST", {1, 0, 0}, false},         // the pattern is upper-cased
      {u"HELPER_", 1, 2, "NORTH", {0, 0, 1}, false},        // equal points: the default direction
      {u"HELPER_", 2, -1, "untouched", {7, 7, 7}, false},   // past the helpers
      {u"NOSUCH", 0, -1, "NOSUCH", {0, 0, 1}, true},        // once per search, from the start
      {u"NOSUCH", 1, -1, "untouched", {7, 7, 7}, false},    // not again
      {u"", 0, 1, "HELPER_EAST", {1, 0, 0}, false},         // an empty pattern begins every name
      {u"HELPER_", 3, -1, "untouched", {7, 7, 7}, false},   // a start at the end
      {u"HELPER_", 99, -1, "untouched", {7, 7, 7}, false},  // or beyond
      {u"HELPER_", -1, -1, "untouched", {7, 7, 7}, false},  // a negative start names no marker
  };
  for (const auto& c : cases) {
    // The capture keeps adding lines, so an earlier warning would count for the next case unless
    // cleared.
    lines.lines.clear();
    const HelperResult r = find(c.pattern, c.start);
    const std::string what = qzWideToUtf8(c.pattern) + " from " + std::to_string(c.start);
    EXPECT_EQ(r.next, c.next) << what;
    EXPECT_EQ(r.name, c.name) << what;
    EXPECT_EQ(r.direction, c.direction) << what;
    EXPECT_EQ(lines.Saw("Cannot find missionhelper NOSUCH. Crash might result."), c.warns) << what;
    if (c.warns) {
      // A failed search from the start does write its outputs: the pattern as the name, a zero
      // point and the default direction.
      EXPECT_EQ(r.a, qzVector3::Zero);
    }
  }
  EXPECT_EQ(find(u"HELPER_E", 0).a, qzVector3(10, 0, 0));
  EXPECT_EQ(find(u"DROP", 0).b, qzVector3(4, 5, 6));
}

// The expected mini-map point worked out with GLM's rotations.
qzVector2 ExpectedMinimap(const glm::quat& q, const glm::vec3& eye, const glm::vec3& point, const glm::vec3& centre,
                          const glm::vec3& half, glm::vec2 mask, glm::vec2 map) {
  // GLM indexes the column first, so rotation[0][2] and rotation[2][2] below are the x and z of
  // the third row.
  const glm::mat3 rotation = glm::mat3_cast(q);
  // The engine's matrices are GLM's transposed: its third column is GLM's third row.
  glm::vec3 forward(rotation[0][2], 0.0f, rotation[2][2]);
  // The height was dropped, so the heading needs its length restored. A view straight up or down
  // would leave nothing to normalise; the test's pitch of 0.3 stays far from that.
  forward = glm::normalize(forward);
  const glm::vec3 right = glm::normalize(glm::cross(glm::vec3(0, 1, 0), forward));
  const float a = -right.x, b = -right.z, c = -forward.x, d = -forward.z;
  // Positions become shares of the world's half size. With the test's box, the eye at x 300 gives
  // (300 - 100) / 1000 = 0.2, and at z 100 gives (100 + 50) / 500 = 0.3.
  const float u0 = (eye.x - centre.x) / half.x, v0 = (eye.z - centre.z) / half.z;
  const float u = (point.x - centre.x) / half.x - u0, v = -((point.z - centre.z) / half.z - v0);
  const float p = map.x * 0.5f * u, s = map.y * 0.5f * v;
  // Each axis is clamped by itself, so the limit is a square and not a circle. At yaw 0, a and d
  // are -1 and b and c are 0, so a point 30 further along x has u = 0.03 and lands 0.015 map
  // widths left of the centre.
  const float x = glm::clamp(s * c + p * a, -58.0f, 58.0f), y = glm::clamp(s * d + p * b, -58.0f, 58.0f);
  return {800.0f - mask.x * 0.5f + x, 600.0f - mask.y * 0.5f + y};
}

TEST_F(GameTest, TheMiniMapIsCentredOnTheCameraTurnedWithItAndClamped) {
  qzWorldScene& world = session->World();
  // The box is given as centre and half size, so x runs from -900 to 1100 and z from -550 to 450.
  world.worldBox = qzBox{qzVector3(100, 0, -50), qzVector3(1000, 10, 500)};
  const glm::vec3 centre(100, 0, -50), half(1000, 10, 500);
  const glm::vec2 mask(game->MapMaskTexture()->GetWidth(), game->MapMaskTexture()->GetHeight());
  const glm::vec2 map(game->MapTexture()->GetWidth(), game->MapTexture()->GetHeight());
  // The literals 736 and 536 below depend on this size: 800 - 64 and 600 - 64.
  ASSERT_EQ(mask, glm::vec2(128, 128));
  ASSERT_GT(map.x, 0.0f);  // the built city's map; not square, so x and y cannot pass for each other
  ASSERT_GT(map.y, 0.0f);

  const glm::vec3 eye(300, 5, 100);
  for (float yaw : {0.0f, 0.5f, 2.0f, -1.2f}) {
    // Yaw, then a little pitch that the flattened heading must ignore.
    const glm::quat q = glm::angleAxis(0.3f, glm::vec3(1, 0, 0)) * glm::angleAxis(yaw, glm::vec3(0, 1, 0));
    session->camera->SetPosition(qzVector3(eye.x, eye.y, eye.z));
    session->camera->SetOrientation(qzQuaternion(q.x, q.y, q.z, q.w));
    // The points cover the eye itself, one axis, a change of height that must not count, both axes
    // together, and one far enough to reach the clamp.
    for (const glm::vec3& point : {eye, eye + glm::vec3(30, 0, 0), eye + glm::vec3(0, 50, -40),
                                   eye + glm::vec3(-25, 0, 60), eye + glm::vec3(5000, 0, 0)}) {
      qzVector2 out;
      MinimapScreenPosition(out, qzVector3(point.x, point.y, point.z));
      const qzVector2 expected = ExpectedMinimap(q, eye, point, centre, half, mask, map);
      EXPECT_NEAR(out.x, expected.x, 1e-3f) << yaw << " " << point.x << "," << point.z;
      EXPECT_NEAR(out.y, expected.y, 1e-3f) << yaw << " " << point.x << "," << point.z;
      EXPECT_LE(std::fabs(out.x - 736.0f), 58.0f);
      EXPECT_LE(std::fabs(out.y - 536.0f), 58.0f);
    }
    qzVector2 here;
    MinimapScreenPosition(here, qzVector3(eye.x, -300.0f, eye.z));
    EXPECT_NEAR(here.x, 736.0f, 1e-4f) << "the camera's own place is the centre";
    EXPECT_NEAR(here.y, 536.0f, 1e-4f);
    qzVector2 far;
    MinimapScreenPosition(far, qzVector3(eye.x + 100000.0f, 0.0f, eye.z + 3.0f));
    // The turn spreads the distance over both axes, and the yaw decides which one reaches the
    // limit, so either will do. The comparison can be exact because the centre and 58 are whole
    // numbers.
    EXPECT_TRUE(std::fabs(far.x - 736.0f) == 58.0f || std::fabs(far.y - 536.0f) == 58.0f) << "on the edge";
  }

  // Without a world box every point shows at the centre.
  world.worldBox = qzBox{};
  qzVector2 out;
  MinimapScreenPosition(out, qzVector3(1234, 0, -999));
  EXPECT_EQ(out.x, 736.0f);
  EXPECT_EQ(out.y, 536.0f);
}

}  // namespace
