// The control item over our test car: which cars it reaches and what each
// item does to them.
#include <memory>

#include "script/logic_triggers.h"
#include "tests/script/script_fixture.h"
#include "tests/vehicles/car/test_car.h"
#include "vehicles/car/car.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/drivers/player.h"

namespace {

using Weapon = cartest::NotingWeapon;

class ControlItem : public ScriptTest {
 protected:
  // A car of the session's physics with its player, driver and weapon;
  // its boost and horn start off.
  qzCar* MakeCar() {
    qzCar* car = qzCar::Create(type_.get(), 0);
    EXPECT_NE(car, nullptr);
    scene.AddEntity(car);
    auto* driver = new qzDriver;
    scene.AddEntity(driver);
    auto* player = new qzPlayer;
    scene.AddEntity(player);
    player->driverId = driver->GetId();
    car->SetPlayer(player);
    auto* weapon = new Weapon;
    scene.AddEntity(weapon);
    car->SetWeapon(weapon);
    car->boost.active = false;
    return car;
  }
  static qzDriver* DriverOf(qzCar* car) { return dynamic_cast<qzDriver*>(car->GetDriver()); }
  static Weapon* WeaponOf(qzCar* car) { return dynamic_cast<Weapon*>(car->GetWeapon()); }
  // A node that stands for the given entities.
  Probe* Source(std::vector<int32_t> ids) {
    Probe* source = AddProbe();
    source->answers = true;
    source->stands = std::move(ids);
    return source;
  }
  // Each trigger of the item, then the state it left: boost, horn.
  static void Note(qzCar* car, std::vector<bool>& boost, std::vector<bool>& horn) {
    boost.push_back(car->GetBoost()->active);
    horn.push_back(car->GetSpecial()->on != 0);
  }

  std::unique_ptr<qzCarType> type_ = cartest::MakeTestCarType();
};

TEST_F(ControlItem, EachItemReachesItsPartOfTheCar) {
  qzCar* car = MakeCar();
  auto* item = new qzControlItem;
  scene.AddEntity(item);
  item->subjects = {Source({car->GetId()})->GetId()};
  std::vector<bool> boost, horn;
  for (int32_t kind : {0, 1, 2, 3}) {
    for (int32_t action : {1, 0}) {
      item->item = kind;
      item->action = action;
      Trigger(item, 5);
      Note(car, boost, horn);
    }
  }
  // The boost follows item 0, the horn item 3; the special item does nothing.
  EXPECT_EQ(boost, (std::vector<bool>{true, false, false, false, false, false, false, false}));
  EXPECT_EQ(horn, (std::vector<bool>{false, false, false, false, false, false, true, false}));
  EXPECT_EQ(WeaponOf(car)->commands, (std::vector<int32_t>{1, 0}));
}

TEST_F(ControlItem, EveryCarOfEverySubjectOrTheLastOnlyAndNothingElse) {
  qzCar* a = MakeCar();
  qzCar* b = MakeCar();
  Probe* notACar = AddProbe();
  auto* item = new qzControlItem;
  scene.AddEntity(item);
  item->item = 0;
  item->action = 1;
  item->subjects = {Source({a->GetId(), notACar->GetId(), 4040})->GetId(), Source({b->GetId()})->GetId()};
  item->targets = {AddProbe()->GetId()};
  Trigger(item, 66);
  EXPECT_TRUE(a->boost.active);
  EXPECT_TRUE(b->boost.active);
  EXPECT_EQ(deliveries, (std::vector<Delivery>{{item->targets[0], 66}}));
  a->boost.active = b->boost.active = false;
  item->lastEntityOnly = 1;
  item->subjects = {Source({a->GetId(), b->GetId()})->GetId()};
  Trigger(item, 66);
  EXPECT_FALSE(a->boost.active);
  EXPECT_TRUE(b->boost.active);
}

TEST_F(ControlItem, WithoutSubjectsTheActivatorIsAskedAndTheDriverAimsAtTheLastTarget) {
  qzCar* car = MakeCar();
  auto* item = new qzControlItem;
  scene.AddEntity(item);
  item->driverTargetSource = Source({71, 72})->GetId();
  Trigger(item, Source({car->GetId()})->GetId());
  EXPECT_EQ(DriverOf(car)->aim.target, 72);
  EXPECT_EQ(DriverOf(car)->aimTargetCopy, 72);
  EXPECT_EQ(WeaponOf(car)->commands, (std::vector<int32_t>{1}));
  Send1(item, qzTriggerDisableMessage);
  Trigger(item, Source({car->GetId()})->GetId());
  EXPECT_EQ(WeaponOf(car)->commands.size(), 1u);
}

}  // namespace
