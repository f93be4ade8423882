// The control item over the car stand-ins: which cars it reaches and what
// each item does to them.
#include "script/logic_triggers.h"
#include "tests/script/script_fixture.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/drivers/player.h"
#include "vehicles/vehicles_standin.h"

namespace {

// A weapon that notes the commands it receives.
class Weapon : public qzEntity {
  QZ_DECLARE_TYPE(Weapon)

 public:
  int32_t HandleMessage(int32_t id, void* data, int32_t, int32_t) override {
    if (id != qzCarWeaponFireMessage.id) return 0;
    commands.push_back(*static_cast<int32_t*>(data));
    return 1;
  }
  std::vector<int32_t> commands;
};

class ControlItem : public ScriptTest {
 protected:
  qzCar* MakeCar() {
    auto* car = new qzCar;
    scene.AddEntity(car);
    auto* driver = new qzDriver;
    scene.AddEntity(driver);
    auto* player = new qzPlayer;
    scene.AddEntity(player);
    player->driverId = driver->GetId();
    car->SetPlayer(player);
    auto* weapon = new Weapon;
    scene.AddEntity(weapon);
    car->weaponId = weapon->GetId();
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
};

TEST_F(ControlItem, EachItemReachesItsPartOfTheCar) {
  qzCar* car = MakeCar();
  auto* item = new qzControlItem;
  scene.AddEntity(item);
  item->subjects = {Source({car->GetId()})->GetId()};
  for (int32_t kind : {0, 1, 2, 3}) {
    for (int32_t action : {1, 0}) {
      item->item = kind;
      item->action = action;
      Trigger(item, 5);
    }
  }
  EXPECT_EQ(car->boost.setActiveCalls, (std::vector<bool>{true, false}));
  EXPECT_EQ(WeaponOf(car)->commands, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(car->special.triggers, (std::vector<std::pair<bool, bool>>{{true, true}, {false, false}}));
}

TEST_F(ControlItem, EveryCarOfEverySubjectOrTheLastOnlyAndNothingElse) {
  qzCar* a = MakeCar();
  qzCar* b = MakeCar();
  Probe* notACar = AddProbe();
  auto* item = new qzControlItem;
  scene.AddEntity(item);
  item->item = 0;
  item->subjects = {Source({a->GetId(), notACar->GetId(), 4040})->GetId(), Source({b->GetId()})->GetId()};
  item->targets = {AddProbe()->GetId()};
  Trigger(item, 66);
  EXPECT_EQ(a->boost.setActiveCalls.size(), 1u);
  EXPECT_EQ(b->boost.setActiveCalls.size(), 1u);
  EXPECT_EQ(deliveries, (std::vector<Delivery>{{item->targets[0], 66}}));
  item->lastEntityOnly = 1;
  item->subjects = {Source({a->GetId(), b->GetId()})->GetId()};
  Trigger(item, 66);
  EXPECT_EQ(a->boost.setActiveCalls.size(), 1u);
  EXPECT_EQ(b->boost.setActiveCalls.size(), 2u);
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
