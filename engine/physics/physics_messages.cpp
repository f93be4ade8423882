// Names of the collision messages for the process-wide ID-to-name map.
#include "engine/physics/physics_messages.h"

void RegisterPhysicsMessageNames() {
  static const bool registered = [] {
    for (const qzTypeRecord* record : {&qzCollisionCullMessage, &qzCollisionMessage, &qzContactMessage,
                                       &qzTriangleContactMessage, &qzPhysicsForceMessage}) {
      qzMessageNames().Add(record->id, record->Name());
    }
    return true;
  }();
  (void)registered;
}
