// Starts ODE once for the process and closes it at exit.
#include "engine/physics/ode_bridge.h"

namespace {

struct OdeLifetime {
  OdeLifetime() {
    dInitODE2(0);
    // The trimesh collider keeps per-thread data; physics runs on the main thread.
    dAllocateODEDataForThread(dAllocateMaskAll);
  }
  ~OdeLifetime() { dCloseODE(); }
};

}  // namespace

void qzStartOde() { static OdeLifetime lifetime; }
