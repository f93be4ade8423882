/*
 * Checks how the hub's car section lists, selects, shows and turns cars, using three made cars
 * with different colour counts. The profile or settings are filled in before OpenHub, because the
 * opening hub takes its car list and first selection from them. After that the tests act through
 * direct selection calls, item-click messages or mouse state played over frames. Results are read
 * back from the preview: its cars, shown colour, count of built meshes and angle.
 */
#include "tests/frontend/hub/hub_fixture.h"

namespace {

class CarSection : public HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    // Colour indices start at 0, so the highest valid ones are 2 for Alpha, 1 for Beta and 0 for
    // Gamma. The expected clamps, wraps and swatch counts below depend on these numbers and on
    // this order.
    MakeCars({{"Alpha", 1, 3}, {"Beta", 1, 2}, {"Gamma", 2, 1}});
    MakeMission("Contact1_C1", "missionName 70001\n");
  }
};

// The profiles come from the player's file, as the construct description
// writes it.
TEST_F(CarSection, TheListHoldsTheOwnedCarsTheCatalogueKnowsOrEveryCarWithoutAny) {
  const struct {
    const char* name;
    const char* owned;
    std::vector<std::string> listed;
  } cases[] = {
      {"owning none lists every car in catalogue order", "", {"Alpha", "Beta", "Gamma"}},
      {"owned cars in the profile's order, unknown ones skipped", "Gamma,Nope,,Alpha", {"Gamma", "Alpha"}},
      {"owned cars all unknown list nothing", "Nope", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoadProfile({std::string("ownedCars=") + c.owned, "currentCar=Alpha"});
    OpenHub();
    EXPECT_EQ(ListedCars(), c.listed);
    // The idle state replaces the hub before the delete, so the engine isn't left running a
    // destroyed one. Clearing the pointer keeps TearDown from looking for it again.
    engine.SetMLP(&idle, false);
    delete hub;
    hub = nullptr;
  }
}

TEST_F(CarSection, TheProfilesCarAndColourAreSelectedWithinWhatTheCarHas) {
  const struct {
    const char* car;
    int32_t colour;
    const char* shown;
    int32_t shownColour;
  } cases[] = {
      {"Beta", 1, "Beta", 1},    {"Alpha", 7, "Alpha", 2},
      {"Alpha", -1, "Alpha", 0}, {"Nope", 1, "Alpha", 0},  // unknown: car 0 in colour 0
      {"", 2, "Alpha", 0},       {"beta", 1, "Alpha", 0},  // names compare exactly
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.car) + " " + std::to_string(c.colour));
    // An empty ownedCars puts the whole catalogue in the list, so car 0 is Alpha. Colour 7 on
    // Alpha, which has three, is clamped to 2, and -1 to 0.
    LoadProfile({std::string("currentCar=") + c.car, "carColour=" + std::to_string(c.colour), "ownedCars="});
    OpenHub();
    ASSERT_NE(Section().preview->shown, nullptr);
    EXPECT_EQ(qzWideToUtf8(Section().preview->shown->name), c.shown);
    EXPECT_EQ(Section().preview->shownColour, c.shownColour);
    qzWideString name;
    int32_t colour = -1;
    ASSERT_TRUE(Section().GetCarName(name, colour));
    EXPECT_EQ(colour, c.shownColour) << "what the profile stores next is a colour the car has";
    engine.SetMLP(&idle, false);
    delete hub;
    hub = nullptr;
  }
}

TEST_F(CarSection, NextAndPreviousWrapPickColourZeroAndTheSameChoiceBuildsNoNewModel) {
  // Gamma is the last of the three cars, at index 2, so the first step forward has to wrap to
  // index 0.
  g_settings.currentCar = u"Gamma";
  OpenHub();
  for (int i = 0; i < 200; ++i) Frame(0.05);
  EXPECT_NEAR(Section().previewWidth, 420.0f, 0.01f) << "grown to full size once the panel arrived";
  const int32_t built = Section().preview->meshesBuilt;
  Section().SelectCar(2, 0);
  EXPECT_EQ(Section().preview->meshesBuilt, built) << "already shown";
  Section().SelectNextCar();
  EXPECT_EQ(Section().preview->currentCar, 0);
  EXPECT_EQ(Section().preview->currentColour, 0);
  EXPECT_EQ(Section().previewWidth, 0.0f) << "the preview grows in again";
  Section().SelectCar(0, 2);
  Section().SelectPreviousCar();
  EXPECT_EQ(Section().preview->currentCar, 2);
  EXPECT_EQ(Section().preview->currentColour, 0);
  // Three selections changed the model: Gamma to Alpha, Alpha to colour 2, and back to Gamma.
  // Selecting Gamma in colour 0 while it was shown added nothing.
  EXPECT_EQ(Section().preview->meshesBuilt, built + 3);
}

TEST_F(CarSection, SwatchesExistForCarsOfSeveralColoursAndAClickOnOneSelectsIt) {
  OpenHub();
  ASSERT_EQ(Section().colourRows.size(), 3u);
  EXPECT_EQ(Section().colourRows[0].swatches.size(), 3u);
  EXPECT_EQ(Section().colourRows[1].swatches.size(), 2u);
  EXPECT_TRUE(Section().colourRows[2].swatches.empty()) << "a car of one colour has no swatches";
  qzItemClicked click{Section().colourRows[0].swatches[2]->GetId()};
  Menu().HandleMessage(qzItemClickedMessage.id, &click, sizeof click, 0);
  EXPECT_EQ(Section().preview->currentColour, 2);
  // A short payload is dropped.
  qzItemClicked other{Section().colourRows[0].swatches[1]->GetId()};
  // The size of 2 bytes is less than a qzItemClicked, so the click on swatch 1 must leave colour 2
  // selected.
  Menu().HandleMessage(qzItemClickedMessage.id, &other, 2, 0);
  EXPECT_EQ(Section().preview->currentColour, 2);
}

TEST_F(CarSection, ADragBelowTheCaptionStripTurnsTheCarAndOneInItDoesNot) {
  OpenHub();
  for (int i = 0; i < 200; ++i) Frame(0.05);
  qzCarPreview& preview = *Section().preview;
  const struct {
    const char* name;
    float dy;  // below the preview's top
    bool turns;
  } cases[] = {{"in the top 30 pixels", 10.0f, false}, {"below them", 60.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    input.mouse = qzIntPoint{static_cast<int32_t>(preview.x + 100.0f), static_cast<int32_t>(preview.y + c.dy)};
    input.Press({kLeftButton});
    input.held.insert(kLeftButton);
    // The press gets a frame of its own with no motion, so dragging is settled before the angle is
    // sampled. The zero time step keeps elapsed time from adding to the turn.
    Frame(0.0);
    EXPECT_EQ(preview.dragging, c.turns);
    const float before = preview.angle;
    input.motion = qzVector3{10.0f, 0.0f, 0.0f};
    Frame(0.0);
    input.motion = qzVector3();
    if (c.turns) {
      // Ten units of motion to the right lower the angle by 0.1.
      EXPECT_NEAR(preview.angle - before, -0.1f, 1e-5f);
    }
    input.held.clear();
    input.Release({kLeftButton});
    Frame(0.0);
    EXPECT_FALSE(preview.dragging);
  }
}

}  // namespace
