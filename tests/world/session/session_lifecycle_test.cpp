// The game session's construction, staged loading, reset and end, and
// entering and leaving it, on the recording device.
#include "editor/editor_app.h"
#include "editor/editor_state.h"
#include "effects/decals/decal_renderer.h"
#include "effects/explosions/explosion.h"
#include "effects/explosions/explosion_maker.h"
#include "effects/flare/lens_flare.h"
#include "effects/ground/car_shadow.h"
#include "effects/particles/particle_makers.h"
#include "effects/projectiles/bullet.h"
#include "effects/view_ray.h"
#include "frontend/game_sound_group.h"
#include "multiplayer/net/net_client.h"
#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/net_host.h"
#include "multiplayer/net/net_host_node.h"
#include "render/models/mesh.h"
#include "render/text/font.h"
#include "render/video/texture.h"
#include "script/trigger_messages.h"
#include "tests/support/log_capture.h"
#include "tests/world/session/session_fixture.h"
#include "tools/language/language_source.h"
#include "world/session/player_list.h"
#include "world/session/session_shared.h"

namespace {

// Notes the resets it hears, with their payloads.
class ResetListener : public qzEntity {
  QZ_DECLARE_TYPE(ResetListener)
  QZ_DECLARE_DISPATCH(ResetListener, qzEntity)

 public:
  // Registers its handlers for the two messages checked here; both append to the caller's log,
  // which is held by reference and must outlive any message sent to this entity.
  explicit ResetListener(std::vector<std::string>& log) : log_(log) {
    QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (&qzForward<ResetListener, &ResetListener::OnReset>));
    QZ_REGISTER_HANDLER(s_messages, qzTriggerDestroyMessage.id, (&qzForward<ResetListener, &ResetListener::OnDestroy>));
  }
  // The payload is read as a single byte, so the sender must pass a pointer to at least one; the
  // number after the name is that byte's value.
  int32_t OnReset(void* data) {
    log_.push_back("reset " + std::to_string(*static_cast<uint8_t*>(data)));
    return 1;
  }
  int32_t OnDestroy(void* data) {
    log_.push_back("destroy " + std::to_string(*static_cast<uint8_t*>(data)));
    return 1;
  }

 private:
  std::vector<std::string>& log_;
};

// Counts the scene's entities that are a T or derive from it: the cast gives null for others, and
// each comparison adds 0 or 1.
template <class T>
int CountOf(qzScene& scene) {
  int n = 0;
  for (const auto& entry : scene.Entities()) n += dynamic_cast<T*>(entry.second) != nullptr;
  return n;
}

class SessionTestMode : public SessionTest {
 protected:
  // Set in the constructor because googletest runs it before SetUp, so the flag is already in
  // place when the fixture builds the session.
  SessionTestMode() { testMode = true; }
};

TEST_F(SessionTest, ConstructionBuildsTheSceneGroupsSharedObjectsAndBlurTargets) {
  EXPECT_EQ(session->Name(), u"Game");
  EXPECT_TRUE(session->flags & kMLPOwnInput) << "the fixed step runs the input step";
  EXPECT_EQ(g_gameSession, session.get());
  qzScene& scene = *session->Scene();
  ASSERT_NE(dynamic_cast<qzNetHostNode*>(&scene), nullptr);

  // The shared entities took the first IDs from 1000, in their order; the
  // mark is where the scene's numbering stands after them.
  ASSERT_FALSE(scene.Entities().empty());
  EXPECT_EQ(scene.Entities().begin()->first, 1000);
  EXPECT_EQ(scene.FindEntity(1000), session->DecalRenderer());
  EXPECT_EQ(scene.FindEntity(1001), qzShared.fireMaker);
  EXPECT_EQ(scene.FindEntity(1005), qzShared.explosionMaker);
  EXPECT_EQ(scene.FindEntity(1006), qzShared.halos[0]);
  EXPECT_EQ(scene.FindEntity(1011), qzShared.carShadow);
  // The bullet holes' keeper is the session's too: made with a mission's
  // first hole, it held an ID the next mission handed out again.
  EXPECT_EQ(scene.FindEntity(1012), qzBulletHoles::Existing());
  EXPECT_EQ(session->entityIdMark, scene.NextId());
  // IDs 1000 to 1012 make thirteen entities, so the next free one is 1013. Adding a shared entity
  // moves this number and any ID after its place.
  EXPECT_EQ(session->entityIdMark, 1013);
  ASSERT_NE(qzShared.smokeMaker->Texture(), nullptr);
  EXPECT_NE(NotingAudio::FileName(qzShared.smokeMaker->Texture()->Name()).find("SMOKE"), std::string::npos);
  ASSERT_NE(qzShared.sparkMaker->Texture(), nullptr);
  EXPECT_NE(NotingAudio::FileName(qzShared.sparkMaker->Texture()->Name()).find("SPARK"), std::string::npos);
  // The order is the index order of the shared halo array; swapping two names would fail even
  // though all five textures were loaded.
  const char* halos[5] = {"HALO02", "HALO_COPRED", "HALO_COPBLUE", "HALO01", "STREETHALO"};
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(qzShared.halos[i]->texture, nullptr);
    EXPECT_NE(NotingAudio::FileName(qzShared.halos[i]->texture->Name()).find(halos[i]), std::string::npos) << i;
  }
  EXPECT_EQ(qzExplosion::Types().size(), 5u);
  ASSERT_NE(qzShared.viewRay, nullptr);
  ASSERT_NE(qzShared.particleRenderer, nullptr);

  // The unit models load with the world scene as their parent block and are
  // drawn in passes 0 (occluders) and 1.
  for (qzMesh* model : {qzShared.unitBox, qzShared.unitSphere}) {
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->Data(), nullptr);
    EXPECT_EQ(model->Parent(), &session->World());
    // 0x3 has bits 0 and 1 set, one for each of the two passes.
    EXPECT_EQ(model->SelectStyle(0), 0x3u);
  }
  EXPECT_EQ(session->ObjectParams().Parent(), &session->World());
  EXPECT_EQ(session->DecalRenderer()->Parent(), &session->World());

  // One reset at construction made both blur targets at the back buffer's size.
  ASSERT_NE(session->BlurSource(), nullptr);
  ASSERT_NE(session->BlurAccumulation(), nullptr);
  EXPECT_EQ(session->BlurSource()->GetImageWidth(), 800.0f);
  EXPECT_EQ(session->BlurAccumulation()->GetImageHeight(), 600.0f);
  EXPECT_EQ(Count("CreateCubeTexture"), 1) << "the reflection cube";

  // The world scene's textures, bound to their variables.
  qzWorldScene& world = session->World();
  // Looks a variable up in the world scene by its interned name. The result of Find is used at
  // once, so the variable must exist there.
  auto bound = [&](const char16_t* name) { return world.Find(InternShaderVariable(name))->Texture(); };
  for (const auto& [variable, file] :
       std::vector<std::pair<const char16_t*, const char*>>{{u"ShadowTex", "SHADOW.QZT"},
                                                            {u"DirtTex", "DETAIL.QZT"},
                                                            {u"ShininessTex", "SHINY.QZT"},
                                                            {u"RockTex", "ROCKEFFECT.QZT"}}) {
    ASSERT_NE(bound(variable), nullptr) << qzWideToUtf8(variable);
    EXPECT_EQ(NotingAudio::FileName(bound(variable)->Name()), file);
  }
  EXPECT_EQ(bound(u"ReflectionTex"), world.ReflectionCube());
  // Without this check the comparison above would also hold if both sides were null.
  ASSERT_NE(world.ReflectionCube(), nullptr);
  EXPECT_EQ(world.ReflectionCube()->Kind(), qzTextureKindCube);
  EXPECT_EQ(world.Physics().GetGravity(), qzVector3(0.0f, -147.15f, 0.0f));

  // Entities that join later reach the groups and the passes.
  auto* noting = Add(new NotingEntity);
  const auto& input = session->InputGroup().Members();
  // The input group is only searched, so the entity's place in it is left open; in the two update
  // groups a late joiner must come last.
  EXPECT_NE(std::find(input.begin(), input.end(), noting), input.end());
  EXPECT_EQ(session->UpdateGroup().Members().back(), noting);
  EXPECT_EQ(session->FinalUpdateGroup().Members().back(), noting);
}

TEST_F(SessionTest, FifteenFontsInTheirOrder) {
  const struct {
    int32_t size;
    bool bold;
    float border;
  } fonts[15] = {{18, false, 0}, {10, false, 0}, {14, false, 0}, {22, false, 3}, {10, false, 2},
                 {9, false, 2},  {27, false, 4}, {19, false, 3}, {45, true, 5},  {100, true, 10},
                 {9, false, 0},  {10, true, 2},  {12, true, 2},  {15, true, 3},  {20, true, 4}};
  // Font numbers start at 1, so row i describes font i + 1; 0 and 16 lie just outside the range
  // and give null.
  for (int i = 0; i < 15; ++i) {
    qzFont* font = qzGameFont(i + 1);
    ASSERT_NE(font, nullptr) << i + 1;
    EXPECT_EQ(font->FaceName(), u"DejaVu Sans") << i + 1;
    EXPECT_EQ(font->Size(), fonts[i].size) << i + 1;
    EXPECT_EQ(font->Bold(), fonts[i].bold) << i + 1;
    EXPECT_EQ(font->BorderWidth(), fonts[i].border) << i + 1;
    EXPECT_FALSE(font->Pages().empty()) << i + 1;
  }
  // Font 4 holds the digits only.
  EXPECT_EQ(qzGameFont(4)->GlyphCount(), 10u);
  EXPECT_EQ(qzGameFont(0), nullptr);
  EXPECT_EQ(qzGameFont(16), nullptr);
  // Destroys the session early; the lookup after it must give null rather than a font that has
  // gone.
  session.reset();
  EXPECT_EQ(qzGameFont(9), nullptr) << "the fonts go with the session";
}

TEST_F(SessionTest, OutsideTestModeOnlyBoostIsRegistered) {
  ASSERT_EQ(session->Commands().size(), 1u);
  EXPECT_EQ(session->Commands().count(u"BOOST"), 1u);
}

TEST_F(SessionTestMode, InTestModeTheDeveloperCommandsThatExistAreRegistered) {
  ASSERT_EQ(session->Commands().count(u"MISSIONEDITOR"), 1u);
  // Once the editor has run, the command only switches the game's drawing
  // of the editor's nodes; it never opens a second editor.
  const bool started = g_editorStarted, drawing = qzEditorRunning;
  // Pretends the editor has already run, which sends the command down the path that flips the
  // drawing flag: on with the first call, off with the second.
  g_editorStarted = true;
  qzEditorRunning = false;
  EXPECT_TRUE(session->TryCommand(u"MISSIONEDITOR", u""));
  EXPECT_TRUE(qzEditorRunning);
  EXPECT_TRUE(session->TryCommand(u"MISSIONEDITOR", u""));
  EXPECT_FALSE(qzEditorRunning);
  // Both flags are globals that outlive the test, so they get their earlier values back.
  g_editorStarted = started;
  qzEditorRunning = drawing;
}

TEST_F(SessionTest, BloodIsOffExactlyWhenTheLanguageSaysNoBlood) {
  EXPECT_TRUE(qzBloodOn) << "the English table says \"Blood\"";
  for (const auto& [text, on] :
       std::vector<std::pair<qzWideString, bool>>{{u"No blood", false}, {u"No blood.", true}}) {
    // The setting is decided while a session is constructed, so each case drops the old one,
    // writes the table, selects the language and only then builds a new one.
    session.reset();
    // Entry 666 is the text that decides. "No blood." with its full stop leaves blood on, so the
    // whole string is compared, not its beginning.
    std::map<int32_t, qzWideString> table = {{555661, u"DejaVu Sans"}, {555662, u"DejaVu Sans"}, {666, text}};
    ASSERT_TRUE(WriteLanguageFile(u"Misc\\English.QZL", table));
    engine.SetLanguage(u"English");
    session = std::make_unique<qzGameSession>();
    EXPECT_EQ(qzBloodOn, on) << qzWideToUtf8(text);
  }
}

// Needs two calls to finish: it counts them through step and reports half, then whole. The other
// stub leaves the counter alone and finishes at once.
float FirstStage(qzWorldScene*, int32_t* step) { return (*step)++ == 0 ? 0.5f : 1.0f; }
float Done(qzWorldScene*, int32_t*) { return 1.0f; }

TEST_F(SessionTest, LoadStepRunsTheStagesOnceAndReportsTheWholeLoadsProgress) {
  ASSERT_EQ(session->StageCount(), 9u);
  // Replaces every stage with a stub, so the progress values follow from the count alone and no
  // real stage runs.
  session->Stages().assign(9, &Done);
  session->Stages()[0] = &FirstStage;
  // Progress is finished stages plus the current fraction, over nine: 0.5 / 9 = 0.0556, then 1 / 9
  // = 0.1111.
  EXPECT_NEAR(session->LoadStep(), 0.0556f, 1e-4f);
  EXPECT_NEAR(session->LoadStep(), 0.1111f, 1e-4f);
  EXPECT_EQ(qzWorldStageStep, 0) << "a finished stage's counter starts again";
  EXPECT_FALSE(session->IsLoaded());
  for (int stage = 2; stage <= 9; ++stage) EXPECT_NEAR(session->LoadStep(), stage / 9.0f, 1e-5f) << stage;
  // The ninth stage already reports 1, yet the session counts as loaded only after one further
  // call. A caller has to test IsLoaded, not the progress.
  EXPECT_FALSE(session->IsLoaded());
  EXPECT_EQ(session->LoadStep(), 1.0f);
  EXPECT_TRUE(session->IsLoaded());
  EXPECT_GE(CountOf<qzLensFlare>(*session->Scene()), 1) << "the first stage brings the lens flare";

  // The world is loaded once per run: asked again, it is done at once.
  session->ClearWorldLoaded();
  // Counted before the repeated load, since a second flare is what running the first stage's work
  // again would leave behind.
  const int flares = CountOf<qzLensFlare>(*session->Scene());
  EXPECT_EQ(session->LoadStep(), 1.0f);
  EXPECT_TRUE(session->IsLoaded());
  EXPECT_EQ(CountOf<qzLensFlare>(*session->Scene()), flares);
}

TEST_F(SessionTest, EndingAGameResetsTheSceneAndDropsItsPlayersAndConnections) {
  std::vector<std::string> log;
  Add(new ResetListener(log));
  auto* kept = Add(new NotingEntity);
  qzPlayerParameterIds.clear();
  // Three players that exist, then a zero and an unknown ID, which the end of the game must step
  // over.
  for (int i = 0; i < 3; ++i) qzPlayerParameterIds.push_back(Add(new NotingEntity)->GetId());
  qzPlayerParameterIds.push_back(0);
  qzPlayerParameterIds.push_back(99999);  // not in the scene
  const int32_t before = static_cast<int32_t>(session->Scene()->Entities().size());
  session->flags |= kMLPUpdateWhenStacked | kMLPKeepOnStack;

  session->EndSession();
  EXPECT_EQ(log, (std::vector<std::string>{"reset 0", "destroy 0"}));
  EXPECT_TRUE(qzPlayerParameterIds.empty());
  // Only the three players are gone; the listener and the plain entity remain.
  EXPECT_EQ(static_cast<int32_t>(session->Scene()->Entities().size()), before - 3);
  EXPECT_EQ(session->Scene()->FindEntity(kept->GetId()), kept);
  EXPECT_EQ(session->flags & (kMLPUpdateWhenStacked | kMLPKeepOnStack), 0u) << "the continue entry is off";

  // With connections: the client, connected, says goodbye (twice: the second
  // finds no socket) and goes; the host closes its sockets and goes; their
  // scenes forget them.
  log.clear();
  qzNetClientNode clientScene;
  session->client = std::make_unique<qzNetClient>();
  clientScene.SetConnection(session->client.get());
  session->clientScene = &clientScene;
  ASSERT_TRUE(session->client->Connect(u"127.0.0.1", 24958));
  // The socket numbers are copied now, because the client and host that know them no longer exist
  // after EndSession.
  const int clientSocket = session->client->Socket();
  qzNetHostNode hostScene;
  session->host = std::make_unique<qzNetHost>();
  hostScene.SetConnection(session->host.get());
  session->hostScene = &hostScene;
  ASSERT_TRUE(session->host->Start(u"", 24958, true));
  const int slotSocket = fake.QueueConnection(session->host->ListeningSocket(), 0x0A01A8C0u);
  // One poll accepts the queued connection, so the host has a slot socket to close as well as its
  // own two.
  session->host->Poll(0.01f);
  ASSERT_EQ(session->host->Slots().size(), 1u);
  const int listening = session->host->ListeningSocket();
  const int broadcast = session->host->BroadcastSocket();

  session->EndSession();
  EXPECT_EQ(log, (std::vector<std::string>{"reset 0", "destroy 0"}));
  EXPECT_EQ(fake.Get(clientSocket).shutdowns.size(), 1u) << "the client's socket is shut";
  for (int socket : {clientSocket, listening, broadcast, slotSocket}) EXPECT_FALSE(fake.Get(socket).open) << socket;
  EXPECT_EQ(fake.badHandleCalls, 0) << "every socket is closed once";
  EXPECT_EQ(session->client, nullptr);
  // The session owned the client; a scene still pointing to it would hold a dangling pointer.
  EXPECT_EQ(clientScene.client, nullptr);
  EXPECT_EQ(session->host, nullptr);
  EXPECT_EQ(hostScene.host, nullptr);
  EXPECT_EQ(session->clientScene, nullptr) << "the session forgets both scenes: it is offline again";
  EXPECT_EQ(session->hostScene, nullptr);
}

TEST_F(SessionTest, EnteringSavesAndMutesTheMenusLeavingRestoresThem) {
  GameSoundGroup.SetVolume(0.8f);
  session->motionBlur = 0.5f;
  session->opacity = 0.0f;
  const std::filesystem::path saved = std::filesystem::path(dir_.Path()) / "Misc" / "Config.OVS";
  // Removed first, so that finding the file afterwards proves Enter wrote it.
  std::filesystem::remove(saved);
  session->Enter();
  EXPECT_TRUE(std::filesystem::exists(saved)) << "entering saves the settings";
  EXPECT_EQ(engine.EffectsVolume().OwnVolume(), 0.0f);
  EXPECT_EQ(session->opacity, 1.5f) << "opaque: what lies below goes";
  EXPECT_EQ(session->motionBlur, 1.0f);

  engine.SetSmoothingCount(7);
  session->Leave();
  EXPECT_EQ(engine.SmoothingCount(), 1);
  EXPECT_EQ(engine.EffectsVolume().OwnVolume(), 0.6f);
  // The game's own group, set to 0.8 above, is silent after leaving, while the effects volume
  // muted on entry is back.
  EXPECT_EQ(GameSoundGroup.OwnVolume(), 0.0f);
  EXPECT_EQ(video->BackBufferWidth(), 800);
}

TEST_F(SessionTest, ClearingDecalsCountsEveryIssuedDecalAsOverwritten) {
  qzDecalCount = 17;
  session->ClearDecals();
  // The counter moves on by a full capacity instead of returning to 0: from 17 it goes to 17 +
  // qzDecalCapacity, which puts each earlier decal a whole round behind.
  EXPECT_EQ(qzDecalCount, 17 + qzDecalCapacity);
}

}  // namespace
