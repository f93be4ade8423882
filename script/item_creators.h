// The item creators and give operations: a car weapon or the rock special,
// taken from its class's pool or made, added to the game scene under the ID
// given and attached to the car. Scripts, the console, pick-ups and the
// network's set-weapon message give items through them.
#pragma once

#include <cstdint>

class qzCar;
class qzCarWeapon;
class qzCarRock;

// flag: 1 when a script node or a developer command gives the item, 0 for a
// pick-up or a client's set-weapon message.
qzCarWeapon* CreateAirStrikeItem(qzCar* car, int32_t flag, int32_t entityId);
qzCarWeapon* CreateMissileItem(qzCar* car, int32_t flag, int32_t entityId);
qzCarWeapon* CreateRocketItem(qzCar* car, int32_t flag, int32_t entityId);
qzCarWeapon* CreateMineItem(qzCar* car, int32_t flag, int32_t entityId);
qzCarWeapon* CreateFlamerItem(qzCar* car, int32_t flag, int32_t entityId);
qzCarWeapon* CreateMiniGunItem(qzCar* car, int32_t flag, int32_t entityId);
qzCarRock* CreateRockItem(qzCar* car, int32_t flag, int32_t entityId);

// The same with a fresh entity ID of the car's scene; null without a car in
// a scene.
qzCarWeapon* GiveAirStrikeItem(qzCar* car, int32_t flag);
qzCarWeapon* GiveMissileItem(qzCar* car, int32_t flag);
qzCarWeapon* GiveRocketItem(qzCar* car, int32_t flag);
qzCarWeapon* GiveMineItem(qzCar* car, int32_t flag);
qzCarWeapon* GiveFlamerItem(qzCar* car, int32_t flag);
qzCarWeapon* GiveMiniGunItem(qzCar* car, int32_t flag);
qzCarRock* GiveRockItem(qzCar* car, int32_t flag);
