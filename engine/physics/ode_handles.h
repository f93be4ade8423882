// The opaque ODE handles the physics headers name, so that code using the
// wrappers never sees ODE's double-precision types; only the wrappers'
// sources include ODE itself.
#pragma once

struct dxWorld;
struct dxSpace;
struct dxBody;
struct dxGeom;
struct dxJoint;
struct dxJointGroup;
struct dxTriMeshData;
struct dJointFeedback;
