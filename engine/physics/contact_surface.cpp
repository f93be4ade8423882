// Surface mixing of one contact point.
#include "engine/physics/contact_surface.h"

// Fills the surface of one contact joint from both owners' records, starting with only the
// friction direction in the mode and adding a bit for each further parameter in use.
void qzMixContactSurface(dContact& contact, const qzContactInfo& a, const qzContactInfo& b) {
  dSurfaceParameters& s = contact.surface;
  s.mode = dContactFDir1;
  s.mu = a.friction * b.friction;
  const qzVector3 none;
  const qzVector3& direction = a.frictionDirection != none ? a.frictionDirection : b.frictionDirection;
  contact.fdir1[0] = direction.x;
  contact.fdir1[1] = direction.y;
  contact.fdir1[2] = direction.z;
  contact.fdir1[3] = 0.0;
  const struct {
    float sum;
    int bit;
    dReal* parameter;
  } sums[] = {
      {a.slip1 + b.slip1, dContactSlip1, &s.slip1},          {a.slip2 + b.slip2, dContactSlip2, &s.slip2},
      {a.softErp + b.softErp, dContactSoftERP, &s.soft_erp}, {a.softCfm + b.softCfm, dContactSoftCFM, &s.soft_cfm},
      {a.bounce + b.bounce, dContactBounce, &s.bounce},
  };
  for (const auto& entry : sums) {
    // ODE reads these parameters only when their mode bit is set, so a sum of zero or less can
    // leave its parameter unwritten.
    if (entry.sum > 0.0f) {
      s.mode |= entry.bit;
      *entry.parameter = entry.sum;
    }
  }
  if (s.mode & dContactBounce) s.bounce_vel = a.bounceVelocity * b.bounceVelocity;
}
