// The presentation nodes' overlays read back from the OpenGL device over a
// white screen: the cut-scene bars with a three-line message as subtitle,
// a black screen image at half its fade, and a HUD link's text in the top
// right corner. The pictures are kept in test-pictures.
#include <algorithm>

#include "effects/messages/entity_messages.h"
#include "script/message_nodes.h"
#include "script/mp_nodes.h"
#include "tests/engine/gui/gui_fixture.h"
#include "tests/script/script_fixture.h"
#include "world/session/frame_messages.h"
#include "world/session/game.h"

namespace {

class OverlayPictures : public GLGuiTest {
 protected:
  void SetUp() override {
    GLGuiTest::SetUp();
    session = std::make_unique<qzGameSession>();
    game = new qzGame;
    session->Scene()->AddEntity(game);
    session->currentGame = game;
  }
  void TearDown() override {
    session.reset();
    GLGuiTest::TearDown();
  }
  // What the entity draws in its pass over white, as 800 x 600 pixels.
  std::vector<uint32_t> Shot(qzEntity& entity, int32_t pass, const char* picture, bool minimap = false) {
    video->BeginScene();
    video->Clear(qzClearTarget | qzClearStencil, qzColour{1, 1, 1, 1}, 1.0f, 0);
    if (minimap) DrawMinimapWindow();
    qzRender render;
    render.pass = pass;
    render.passBit = 1u << pass;
    entity.HandleMessage(qzRenderMessage.id, &render, sizeof(render), 0);
    video->EndScene();
    video->Present();
    std::vector<uint32_t> shot;
    EXPECT_TRUE(video->ReadFrontBuffer(shot));
    if (shot.size() == 800u * 600u) SavePicture(picture, shot, 800, 600);
    return shot;
  }
  // The scene deletes it.
  template <class T>
  T& Add(T* entity) {
    session->Scene()->AddEntity(entity);
    return *entity;
  }
  // The minimap's mask, as the HUD draws it before its markers: it opens the
  // window the markers' shader draws in.
  void DrawMinimapWindow() {
    qzTexture* mask = game->MapMaskTexture();
    ASSERT_NE(mask, nullptr);
    const qzVector2 size = mask->GetSize();
    Batcher().SetVirtualResolution(800.0f, 600.0f);
    Batcher().DrawSpriteAligned(mask, mask->GetFullRect(), 18,
                                qzVector2{800.0f - size.x / 2.0f, 600.0f - size.y / 2.0f}, 9, qzColour{1, 1, 1, 1},
                                game->mapMaskShader);
    Batcher().ResetVirtualResolution();
  }
  static bool Black(uint32_t p) { return (p & 0xFFFFFF) == 0; }
  // Pixels of rows [top, bottom) and columns [left, right) that pass.
  template <class Test>
  static int Counted(const std::vector<uint32_t>& shot, int left, int top, int right, int bottom, Test test) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += test(shot[static_cast<size_t>(y * 800 + x)]);
    return n;
  }

  std::unique_ptr<qzGameSession> session;
  qzGame* game = nullptr;
};

// The bars fill the top and bottom sixths with black whether or not a
// message is current; the message's lines, 32 apart from 533, are white
// inside the lower bar, broken so that none passes 785.
TEST_F(OverlayPictures, TheBarsCarryTheMessageInLinesInsideTheLowerBar) {
  auto& bars = Add(new qzCutSceneBars);
  bars.showing = 1;
  std::vector<uint32_t> shot = Shot(bars, kOverlayPass, "cut_scene_bars_empty");
  ASSERT_EQ(shot.size(), 800u * 600u);
  EXPECT_EQ(Counted(shot, 0, 0, 800, 100, Black), 800 * 100);
  EXPECT_EQ(Counted(shot, 0, 500, 800, 600, Black), 800 * 100);
  EXPECT_EQ(Counted(shot, 0, 100, 800, 500, Black), 0);

  qzWideString text;
  for (int i = 0; i < 40; ++i) text += u"Wheels over cobbles ";
  game->messages.assign(1, qzGameMessage{0, text});
  shot = Shot(bars, kOverlayPass, "cut_scene_bars_message");
  const auto white = [](uint32_t p) { return (p & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && ((p >> 16) & 0xFF) > 200; };
  EXPECT_GT(Counted(shot, 15, 533, 785, 565, white), 200) << "the first line";
  EXPECT_GT(Counted(shot, 15, 565, 785, 597, white), 200) << "the second line";
  EXPECT_EQ(Counted(shot, 785, 500, 800, 600, white), 0) << "no line passes 785";
  EXPECT_EQ(Counted(shot, 0, 500, 15, 600, white), 0) << "the lines start at 15";
  EXPECT_EQ(Counted(shot, 0, 0, 800, 100, white), 0);
  bars.showing = 0;
  shot = Shot(bars, kOverlayPass, "cut_scene_bars_reset");
  EXPECT_EQ(Counted(shot, 0, 0, 800, 600, Black), 0);
}

// A black image halfway through its fade-in halves white over the whole
// viewport; a pass other than its own draws nothing.
TEST_F(OverlayPictures, AScreenImageFillsTheViewportAtItsOpacity) {
  auto& image = Add(new qzScreenImage);
  image.colour = qzColour{0, 0, 0, 1};
  image.fadeIn = 1.0f;
  int32_t activator = 0;
  image.HandleMessage(qzTriggerMessageMessage.id, &activator, 4, 0);
  float step = 0.5f;
  image.OnUpdate(&step);
  std::vector<uint32_t> shot = Shot(image, kScreenImagePass, "screen_image_half");
  ASSERT_EQ(shot.size(), 800u * 600u);
  EXPECT_NEAR(static_cast<int>(shot.front() & 0xFF), 128, 3);
  EXPECT_EQ(shot.front(), shot.back());
  shot = Shot(image, kOverlayPass, "screen_image_other_pass");
  EXPECT_EQ(shot.front() & 0xFFFFFF, 0xFFFFFFu);
}

// At the end of a team game the scores show in pass 31: each team's name at
// x + 80 and its score at x + 280, the second team's column 400 to the right,
// the first row from 100; nothing while neither Tab nor the end shows them.
TEST_F(OverlayPictures, TheScoreMenuShowsEachTeamsNameAndScoreInItsColumn) {
  auto& reds = Add(new qzMPCreateCar);
  auto& blues = Add(new qzMPCreateCar);
  reds.teamName = u"Reds";
  reds.score = 12;
  blues.teamName = u"Blues";
  blues.score = -3;
  auto& menu = Add(new qzMPScoreMenu);
  menu.teams = {reds.GetId(), blues.GetId()};
  // The text is white: on white only its drop shadow shows.
  const auto dark = [](uint32_t p) { return (p & 0xFF) < 200; };
  std::vector<uint32_t> shot = Shot(menu, qzMPScoreMenu::kHudPass, "mp_scores_hidden");
  ASSERT_EQ(shot.size(), 800u * 600u);
  EXPECT_EQ(Counted(shot, 0, 0, 800, 600, dark), 0);
  menu.showing = 1;
  shot = Shot(menu, qzMPScoreMenu::kHudPass, "mp_scores");
  EXPECT_GT(Counted(shot, 80, 100, 270, 140, dark), 0) << "the first team's name";
  EXPECT_GT(Counted(shot, 280, 100, 400, 140, dark), 0) << "its score";
  EXPECT_GT(Counted(shot, 480, 100, 670, 140, dark), 0) << "the second team's name";
  EXPECT_GT(Counted(shot, 680, 100, 800, 140, dark), 0) << "its score";
  EXPECT_EQ(Counted(shot, 0, 0, 800, 98, dark), 0);
  EXPECT_EQ(Counted(shot, 0, 0, 78, 600, dark), 0);
  EXPECT_EQ(Counted(shot, 0, 160, 800, 600, dark), 0) << "two teams fill one row";
  shot = Shot(menu, kOverlayPass, "mp_scores_other_pass");
  EXPECT_EQ(Counted(shot, 0, 0, 800, 600, dark), 0);
}

// A node that answers the text query: what a HUD link shows.
class Answering : public qzEntity {
  QZ_DECLARE_TYPE(Answering)

 public:
  bool CanHandle(int32_t id) override { return id == qzTriggerTextMessage.id; }
  int32_t HandleMessage(int32_t id, void* data, int32_t, int32_t) override {
    if (id != qzTriggerTextMessage.id) return 0;
    static_cast<qzTriggerText*>(data)->text = u"88/99";
    return 1;
  }
};

// "Space 1" puts the answer right-aligned 10 from the right edge, at 10 from
// the top; "Space 2" at 60.
TEST_F(OverlayPictures, AHudLinksTextStandsRightAlignedInItsSpace) {
  auto& answer = Add(new Answering);
  auto& link = Add(new qzHUDLink);
  link.showing = 1;
  link.linked = {answer.GetId()};
  link.kind = qzHUDLink::kSpace1;
  // The text is white: on white only its drop shadow shows.
  const auto dark = [](uint32_t p) { return (p & 0xFF) < 200; };
  std::vector<uint32_t> shot = Shot(link, kOverlayPass, "hud_link_space1");
  ASSERT_EQ(shot.size(), 800u * 600u);
  EXPECT_GT(Counted(shot, 600, 10, 790, 50, dark), 0) << "its drop shadow on white";
  EXPECT_EQ(Counted(shot, 0, 0, 400, 600, dark), 0);
  EXPECT_EQ(Counted(shot, 600, 60, 800, 600, dark), 0);
  link.kind = qzHUDLink::kSpace2;
  shot = Shot(link, kOverlayPass, "hud_link_space2");
  EXPECT_GT(Counted(shot, 600, 60, 790, 100, dark), 0);
  EXPECT_EQ(Counted(shot, 0, 0, 800, 55, dark), 0);
}

// A target whose health the test sets: what the map icons are drawn for.
class MapTarget : public qzEntity {
  QZ_DECLARE_TYPE(MapTarget)

 public:
  bool CanHandle(int32_t id) override { return id == qzTargetMessageMessage.id || id == qzGetTriggerTargetMessage.id; }
  int32_t HandleMessage(int32_t id, void* data, int32_t, int32_t) override {
    if (id == qzGetTriggerTargetMessage.id) {
      static_cast<std::vector<int32_t>*>(data)->push_back(GetId());
      return 1;
    }
    if (id != qzTargetMessageMessage.id) return 0;
    static_cast<qzTargetMessage*>(data)->health = health;
    return 1;
  }
  float health = 50.0f;
};

// "Map" draws the icon at each living answered entity's point on the
// minimap, inside the window its mask opened;
// a dead one, "Weapon" and "Arrow" draw nothing.
TEST_F(OverlayPictures, AHudLinksMapIconStandsForEachLivingTarget) {
  auto& target = Add(new MapTarget);
  auto& link = Add(new qzHUDLink);
  link.imageName = u"Dot.QZT";  // missing: the checkerboard stands in
  link.colour = qzColour{0, 0, 1, 1};
  int32_t activator = target.GetId();
  link.HandleMessage(qzTriggerMessageMessage.id, &activator, 4, 0);
  ASSERT_NE(link.Texture(), nullptr);
  const auto blue = [](uint32_t p) { return (p & 0xFF) > 100 && ((p >> 16) & 0xFF) < 60; };
  std::vector<uint32_t> shot = Shot(link, kOverlayPass, "hud_link_map", true);
  ASSERT_EQ(shot.size(), 800u * 600u);
  qzVector2 at;
  MinimapScreenPosition(at, qzVector3());
  const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
  EXPECT_GT(Counted(shot, std::max(x - 40, 0), std::max(y - 40, 0), std::min(x + 40, 800), std::min(y + 40, 600), blue),
            100);
  EXPECT_EQ(Counted(shot, 0, 0, 800, 600, blue), Counted(shot, std::max(x - 40, 0), std::max(y - 40, 0),
                                                         std::min(x + 40, 800), std::min(y + 40, 600), blue));
  target.health = 0.0f;
  shot = Shot(link, kOverlayPass, "hud_link_map_dead", true);
  EXPECT_EQ(Counted(shot, 0, 0, 800, 600, blue), 0);
  target.health = 50.0f;
  for (int32_t kind : {qzHUDLink::kWeapon, qzHUDLink::kArrow}) {
    link.kind = kind;
    shot = Shot(link, kOverlayPass, "hud_link_weapon", true);
    EXPECT_EQ(Counted(shot, 0, 0, 800, 600, blue), 0) << kind;
  }
}

}  // namespace
