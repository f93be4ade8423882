/*
 * Drives the single-player hub through the fixture's engine, from the profile in g_settings to
 * what the screen shows, locks, plays and writes back. A test fills g_settings first, because
 * OpenHub reads the stored choices while it builds the sections; after that, profile changes,
 * queued console commands and pressed keys take effect in a following Frame. Results are read
 * through Menu, Section and Missions, the recorded sounds and the engine's current screen. A test
 * that builds the hub more than once hands the engine to the idle screen before it deletes the old
 * one.
 */
#include "tests/frontend/hub/hub_fixture.h"
#include "tests/support/log_capture.h"
#include "world/environment/sky_set.h"

namespace {

// Reads the captions the rows carry rather than the mission records, so a comparison also checks
// the order on screen; UTF-8 keeps a failed comparison readable.
std::vector<std::string> RowNames(qzNewListBox& list) {
  std::vector<std::string> names;
  for (qzNewListItem& item : list.items) names.push_back(qzWideToUtf8(item.text.GetText()));
  return names;
}

class Hub : public HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    // Name, class, number of colours: Alpha and Beta share class 1, and Beta's colours are 0 and
    // 1.
    MakeCars({{"Alpha", 1, 3}, {"Beta", 1, 2}, {"Gamma", 2, 1}});
    MakeSampleMissions();
    // The highest contact index the player can reach: 1 opens contacts 0 and 1.
    g_settings.homies = 1;
    // A row needs progress of at least its own index, so 2 leaves rows 0 to 2 to be locked by
    // money or respect alone.
    g_settings.progress = 2;
    g_settings.playerName = u"Olvek";
  }
};

TEST_F(Hub, EnteringInSinglePlayerBuildsTheCarSectionFromTheProfileAndRestoresTheLastChoice) {
  // A parameter left by the last game goes when a hub is built.
  auto* stale = new qzRushCreatePlayerParameter;
  g_gameSession->Scene()->AddEntity(stale);
  // Kept as a number because the build takes the entity out of the scene; afterwards the test
  // looks for the ID and leaves the pointer alone.
  const int32_t staleId = stale->GetId();
  qzPlayerParameterIds.push_back(staleId);
  // Car, colour and row are deliberately not the first ones: a hub that ignored the profile would
  // show Alpha and row 0 and fail below.
  g_settings.currentCar = u"Beta";
  g_settings.carColour = 1;
  g_settings.carOption = true;
  g_settings.lastContact = 0;
  g_settings.lastMission = 2;
  OpenHub();

  EXPECT_EQ(hub->Name(), u"Hub");
  ASSERT_NE(g_gameSession->World().SkySet(), nullptr);
  EXPECT_EQ(g_gameSession->World().SkySet()->folder, u"Skies\\Evening1") << "the preview's light";
  EXPECT_EQ(Menu().backButton.text.GetText(), EngineLanguageText(50000));
  EXPECT_EQ(g_gameSession->Scene()->FindEntity(staleId), nullptr);
  EXPECT_TRUE(qzPlayerParameterIds.empty());
  EXPECT_GE(hub->opacity, 1.0f) << "covers the screens below at once";
  for (const char16_t* command : {u"QUID", u"RESPECK", u"CAR", u"SHOWRACES"})
    EXPECT_EQ(hub->Commands().count(command), 1u) << qzWideToUtf8(command);
  ASSERT_NE(Menu().CarSection(), nullptr);
  EXPECT_EQ(Menu().CarSection(), Menu().SinglePlayerSection());
  EXPECT_EQ(ListedCars(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"})) << "no owned cars: every car";
  qzWideString car;
  // No colour has this index, so the check for 1 passes only if GetCarName wrote the value.
  int32_t colour = -1;
  ASSERT_TRUE(Section().GetCarName(car, colour));
  EXPECT_EQ(car, u"Beta");
  EXPECT_EQ(colour, 1);
  EXPECT_TRUE(Section().carOption);
  EXPECT_EQ(Section().playerName.GetText(), u"Olvek");
  EXPECT_EQ(Missions().currentContact, 0);
  EXPECT_EQ(Missions().SelectedRow(), 2);
  EXPECT_EQ(RowNames(*Missions().contacts[0].list),
            (std::vector<std::string>{"Mission 70001", "Mission 70002", "Mission 70003"}))
      << "C missions first, then B1, B2";
  EXPECT_EQ(RowNames(*Missions().contacts[1].list), (std::vector<std::string>{"Mission 70004", "Mission 70005"}));
  // Contacts without missions still own a list, and they still count towards the five lists of the
  // catalogue.
  for (int c = 2; c < 5; ++c) EXPECT_TRUE(Missions().contacts[static_cast<size_t>(c)].list->items.empty());
  ASSERT_EQ(g_settings.missionCatalogue.size(), 5u);
  ASSERT_EQ(g_settings.missionCatalogue[0].size(), 3u);
  // The catalogue keeps the order of the rows: index 2 is the B2 mission shown third.
  EXPECT_EQ(g_settings.missionCatalogue[0][2].name, u"Scripts\\Contact1_B2.qzScript");
  EXPECT_EQ(g_settings.missionCatalogue[0][2].money, 500);
  EXPECT_TRUE(g_settings.missionCatalogue[0][0].playOnce);
  EXPECT_EQ(Missions().contacts[0].missions[2].forcedCars[0].hash, HashNameUpper(u"Beta"));
}

TEST_F(Hub, TheBackButtonSlidesInFromNineHundredAndRestsAtFiveHundredForty) {
  OpenHub();
  EXPECT_EQ(Menu().backButton.placement.x, 900.0f);
  float last = 900.0f;
  // 300 frames of 0.05 s make 15 seconds of slide. The button may stand still or move left, but a
  // step back to the right or past 540 fails at once; the last check leaves 0.01 for an approach
  // that ends just short.
  for (int i = 0; i < 300; ++i) {
    Frame(0.05);
    const float x = Menu().backButton.placement.x;
    EXPECT_LE(x, last);
    EXPECT_GE(x, 540.0f);
    last = x;
  }
  EXPECT_NEAR(last, 540.0f, 0.01f);
}

// The catalogue lives in g_settings and outlasts the hub, so a build that only appended would
// leave 5 + 5 = 10 lists after the second opening.
TEST_F(Hub, EachBuildEmptiesTheMissionCatalogueBeforeAppendingItsFiveLists) {
  OpenHub();
  // The engine has to let go of the hub before it is deleted, or it would keep a freed screen as
  // its current one.
  engine.SetMLP(&idle, false);
  delete hub;
  hub = nullptr;
  OpenHub();
  EXPECT_EQ(g_settings.missionCatalogue.size(), 5u);
}

// A mission is playable when progress reaches its row index and money and respect reach what it
// asks: 299 respect keeps row 1 locked, 300 opens it. Completion is a separate flag that does not
// enter into this.
TEST_F(Hub, MissionsLockByMoneyRespectAndProgressAndACompletedOneStaysPlayable) {
  // The stored path is in capitals to show that a result finds its mission whatever the case.
  g_settings.raceResults = {{u"SCRIPTS\\CONTACT1_C1.QZSCRIPT", 1}};
  const struct {
    const char* name;
    int32_t money, respect, progress, row;
    bool playable, completed;
  } cases[] = {
      {"mission 0 needs nothing", 0, 0, 0, 0, true, true},
      {"mission 1 needs respect 300", 0, 299, 5, 1, false, false},
      {"respect met", 0, 300, 5, 1, true, false},
      {"progress below the row locks whatever the rest", 10000, 10000, 0, 1, false, false},
      {"mission 2 needs money 500", 499, 10000, 5, 2, false, false},
      {"money met", 500, 0, 2, 2, true, false},
      {"a negative progress locks even row 0 of nothing", 0, 0, -1, 0, false, true},
  };
  OpenHub();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_settings.money = c.money;
    g_settings.respect = c.respect;
    g_settings.progress = c.progress;
    Missions().SelectContact(0, 0, c.row);
    // The locks follow the profile on the hub's update; without this frame the checks would still
    // see the previous case.
    Frame();
    EXPECT_EQ(Missions().IsPlayable(), c.playable);
    const qzMissionRecord* mission = Missions().SelectedMission();
    ASSERT_NE(mission, nullptr);
    EXPECT_EQ(mission->completed, c.completed);
    const qzNewListItem* item = Missions().contacts[0].list->GetItem(c.row);
    EXPECT_EQ(item->normalColour.a, c.playable && !c.completed ? 1.0f : 0.6f) << "locked or completed rows are dimmed";
  }
}

// A stored contact is clamped to the five that exist, while a stored row wraps round the list's
// length, except that -1 stays "no row". Page Down then walks from the restored contact to the
// highest one that homies opens.
TEST_F(Hub, StoredSelectionsOutsideTheListsComeBackInsideAndNothingSelectedIsNotPlayable) {
  const struct {
    const char* name;
    int32_t lastContact, lastMission, homies;
    int32_t contact;
    bool playable;
    int32_t nextContacts;  // how many steps Page Down takes
  } cases[] = {
      {"contact -1 is the first", -1, 0, 1, 0, true, 1},
      {"contact 5 is the last", 5, 0, 4, 4, false, 0},
      {"mission -1 selects nothing", 0, -1, 1, 0, false, 1},
      {"mission 99 comes round to row 0 (99 mod 3), the one open", 0, 99, 1, 0, true, 1},
      {"negative homies open only the first contact", 0, 0, -1, 0, true, 0},
      {"homies 9 open the five", 0, 0, 9, 0, true, 4},
      {"an empty contact has nothing to play", 3, 0, 4, 3, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Goes through the profile loader, so the out-of-range numbers arrive as they would from a
    // file. No money and no respect leave row 0 as the one open mission of contact 0.
    LoadProfile({"lastContact=" + std::to_string(c.lastContact), "lastMission=" + std::to_string(c.lastMission),
                 "homies=" + std::to_string(c.homies), "respect=0", "money=0", "progress=2"});
    OpenHub();
    Frame();
    EXPECT_EQ(Missions().currentContact, c.contact);
    EXPECT_EQ(Missions().IsPlayable(), c.playable);
    int32_t steps = 0;
    // Five contacts allow four steps at most, so six tries are enough to reach the refusal that
    // ends the walk.
    for (int i = 0; i < 6; ++i) {
      if (!Missions().NextContact()) break;
      ++steps;
      // Lets the slide finish so that each step starts from rest; the limit of 40 frames keeps a
      // stuck slide from hanging the test.
      for (int k = 0; k < 40 && Missions().slideState != 0; ++k) Frame(0.05);
    }
    EXPECT_EQ(steps, c.nextContacts);
    EXPECT_EQ(Missions().nextContactButton.IsVisible(), false) << "hidden at the last open contact";
    engine.SetMLP(&idle, false);
    delete hub;
    hub = nullptr;
  }
}

// One file reads well but holds only a time trigger, the other breaks off after its first bytes.
// Both still get a row, with the defaults checked below, so the rows stay in step with the files.
TEST_F(Hub, AMissionFileWithoutAStartTriggerListsAnEmptyRowThatNeedsNothing) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(WriteMission("roots t\nnode t qzTimeTrigger\n", bytes, error)) << error;
  Write("Scripts/Contact3_C1.qzScript", std::string(bytes.begin(), bytes.end()));
  Write("Scripts/Contact3_C2.qzScript", "QZ2 and then nothing a reader can use");
  LogCapture log;
  OpenHub();
  const std::vector<qzMissionRecord>& missions = Missions().contacts[2].missions;
  ASSERT_EQ(missions.size(), 2u);
  for (const qzMissionRecord& mission : missions) {
    EXPECT_TRUE(mission.name.empty());
    EXPECT_EQ(mission.respectNeeded, 0);
    EXPECT_EQ(mission.moneyNeeded, 0);
    EXPECT_EQ(mission.opponentMode, 2);
    EXPECT_FALSE(mission.completed);
    EXPECT_EQ(mission.forcedCars[0].hash, 0);
  }
  EXPECT_TRUE(log.Saw("Scripts\\Contact3_C1.qzScript has no start trigger")) << log.All();
  EXPECT_TRUE(g_settings.missionCatalogue[2][0].name.empty());
  // Looks up the ID just below the next free one: an entity left over from reading the headers
  // would still be found there.
  EXPECT_EQ(g_gameSession->Scene()->Entities().count(g_gameSession->Scene()->NextId() - 1), 0u)
      << "the roots read for the header are gone again";
}

TEST_F(Hub, KeysRouteToContactsCarsAndTheWayOut) {
  g_settings.homies = 0;
  OpenHub();
  Frame();
  audio->played.clear();
  input.Press({kPageDown});
  Frame();
  EXPECT_EQ(Missions().slideState, 0) << "with homies 0 only the first contact is reachable";
  EXPECT_EQ(audio->Count("click.wav"), 0);

  g_settings.homies = 1;
  // The hub must see the new homies before the key arrives.
  Frame();
  input.Press({kPageDown});
  Frame();
  EXPECT_EQ(Missions().slideState, 1);
  EXPECT_EQ(audio->Count("click.wav"), 1);
  // 40 frames of 0.05 s give the slide two seconds to end; the contact is compared only after
  // that.
  for (int i = 0; i < 40; ++i) Frame(0.05);
  EXPECT_EQ(Missions().currentContact, 1);
  input.Press({kPageUp});
  for (int i = 0; i < 40; ++i) Frame(0.05);
  EXPECT_EQ(Missions().currentContact, 0);

  qzWideString car;
  int32_t colour = 0;
  Section().GetCarName(car, colour);
  EXPECT_EQ(car, u"Alpha");
  input.Press({kRight});
  Frame();
  Section().GetCarName(car, colour);
  EXPECT_EQ(car, u"Beta");
  // Each press gets its own frame: the first goes from Beta back to Alpha, the second wraps to
  // Gamma.
  input.Press({kLeft});
  Frame();
  input.Press({kLeft});
  Frame();
  Section().GetCarName(car, colour);
  EXPECT_EQ(car, u"Gamma") << "previous from the first wraps to the last";

  // Typing a name, Left and Right stay in the field.
  hub->panels.Push(&Section().playerName);
  // The name field is on top of the panel stack and takes the key, so the car stays Gamma until
  // the field is popped.
  input.Press({kRight});
  Frame();
  Section().GetCarName(car, colour);
  EXPECT_EQ(car, u"Gamma");
  hub->panels.Pop();

  input.Press({kDown});
  Frame();
  EXPECT_EQ(Missions().SelectedRow(), 1);

  audio->played.clear();
  input.Press({kEscape});
  Frame();
  EXPECT_EQ(audio->Count("click.wav"), 1);
  EXPECT_EQ(engine.CurrentMLP(), GetMainMenu());
  EXPECT_TRUE(Menu().leaving);
}

TEST_F(Hub, ReturnOnALockedMissionRefusesWithTheFalseSoundAndStays) {
  OpenHub();
  Missions().SelectContact(0, 0, 1);  // needs respect 300
  Frame();
  audio->played.clear();
  input.Press({kReturn});
  Frame();
  EXPECT_EQ(audio->Count("false.wav"), 1);
  EXPECT_EQ(engine.CurrentMLP(), hub);
  EXPECT_TRUE(Menu().SinglePlayerSection()->startButton.refused) << "a click on start would refuse too";

  // "RESPECK" unlocks it on the next frame; Return then starts it.
  Console().QueueCommand(u"RESPECK 300");
  // The first frame runs the command, the second lets the hub take over the new respect and unlock
  // the row.
  Frame();
  Frame();
  audio->played.clear();
  input.Press({kReturn});
  Frame();
  EXPECT_EQ(audio->Count("click.wav"), 1);
  auto* loading = dynamic_cast<qzLoadScreen*>(engine.CurrentMLP());
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(loading->scriptPath, u"Scripts\\Contact1_B1.qzScript");
  EXPECT_EQ(g_settings.lastMission, 1);
}

TEST_F(Hub, AMissionThatForcesACarLocksTheChoiceAndOthersGiveItBack) {
  // Covers the 500 that row 2 asks, so that mission is not locked for want of money.
  g_settings.money = 1000;
  OpenHub();
  Frame();
  qzNewCarSection& section = Section();
  EXPECT_FALSE(section.preview->IsLocked());
  Missions().SelectContact(0, 0, 2);  // forces Beta in colour 1
  Frame();
  EXPECT_TRUE(section.preview->IsLocked());
  EXPECT_EQ(section.preview->shown->name, u"Beta");
  EXPECT_EQ(section.preview->shownColour, 1);
  EXPECT_FALSE(section.nextCarButton.IsEnabled());
  EXPECT_EQ(section.nextCarButton.text.GetColour().r, 0.5f);
  EXPECT_FALSE(Menu().LockCarChoice(HashNameUpper(u"Beta"), 1)) << "already locked onto it";
  input.Press({kRight});
  Frame();
  // The lock changes what the preview shows and leaves currentCar at Alpha; that kept index is
  // what the unlock below returns to.
  EXPECT_EQ(section.preview->currentCar, 0) << "the keys do not change a locked choice";

  Missions().SelectContact(0, 0, 0);
  Frame();
  EXPECT_FALSE(section.preview->IsLocked());
  EXPECT_EQ(section.preview->shown->name, u"Alpha");
  EXPECT_TRUE(section.nextCarButton.IsEnabled());
  EXPECT_EQ(section.nextCarButton.text.GetColour().r, 1.0f);
  EXPECT_FALSE(Menu().UnlockCarChoice()) << "not locked";
}

// The commands add to the profile, and the cases build on each other without a reset. In the last
// one 2147483547 + 200 = 2147483747, which less 2^32 is -2147483549.
TEST_F(Hub, ProfileCommandsChangeTheProfileWriteItAndNeedTheHub) {
  LogCapture log;
  Console().QueueCommand(u"QUID 5");
  Frame();
  const std::vector<qzWideString>& lines = Console().Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), u"Command not recognized"), lines.end())
      << "no hub, no profile commands";
  EXPECT_EQ(g_settings.money, 0);

  OpenHub();
  const struct {
    const char16_t* line;
    int32_t money, respect;
  } cases[] = {
      {u"QUID", 0, 0},
      {u"QUID ABC", 0, 0},
      {u"QUID 250", 250, 0},
      {u"RESPECK -100", 250, -100},
      {u"RESPECK 2147483647", 250, 2147483547},
      {u"RESPECK 200", 250, -2147483549},  // the sum wraps at 32 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qzWideToUtf8(c.line));
    // With the file removed first, its presence afterwards proves that this very command wrote it,
    // even one that added 0.
    std::filesystem::remove(Path("Misc/Config.OVS"));
    Console().QueueCommand(c.line);
    Frame();
    EXPECT_EQ(g_settings.money, c.money);
    EXPECT_EQ(g_settings.respect, c.respect);
    EXPECT_TRUE(std::filesystem::exists(Path("Misc/Config.OVS"))) << "written at once";
  }
  Frame();
  EXPECT_EQ(Menu().respect, g_settings.respect) << "the hub's copy follows on its next update";

  // CAR replaces the owned list with the whole catalogue, so a name without a car disappears.
  g_settings.ownedCars = {u"Gone"};
  Console().QueueCommand(u"CAR");
  Frame();
  EXPECT_EQ(g_settings.ownedCars, (std::vector<qzWideString>{u"Alpha", u"Beta", u"Gamma"}));

  log.lines.clear();
  Console().QueueCommand(u"SHOWRACES");
  Frame();
  EXPECT_FALSE(log.Saw(": Won") || log.Saw(": Lost")) << "no results, no lines";
  g_settings.raceResults = {{u"Scripts\\A.qzScript", 1}, {u"Scripts\\B.qzScript", 0}};
  Console().QueueCommand(u"SHOWRACES");
  Frame();
  EXPECT_TRUE(log.Saw("Scripts\\A.qzScript: Won")) << log.All();
  EXPECT_TRUE(log.Saw("Scripts\\B.qzScript: Lost"));
}

}  // namespace
