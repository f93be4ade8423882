// The OpenGL 3.3 core device over SDL2. The renderer draws into framebuffer
// objects whose row 0 is the top row, as Direct3D's surfaces are, so read-back
// and render targets keep Direct3D's row order; Present turns the frame right
// way up once, on its way to the window, and applies the gamma ramp there.
// Depth runs 0..1 (ARB_clip_control) as in Direct3D.
#pragma once

#include <vector>

#include "sys/video/device.h"

// Mesa keeps a few allocations of every window and context until its driver
// is unloaded, and an unloaded driver leaves the leak checker at exit with
// frames it cannot name. Whoever makes an OpenGL window or context calls this
// first: it keeps the driver loaded until the process ends, so the checker's
// suppressions can name the driver's modules.
void sysKeepGLDriverLoaded();

// Test hook: the frame as the window shows it after the last Present (flip
// and gamma applied), top row first, one 0xAARRGGBB value per pixel of the
// window's drawable area. False for a device that is not the OpenGL device.
bool sysReadWindowPixels(sysVideoDevice* device, std::vector<uint32_t>& out, int& width, int& height);

// Test hook: draws from vertex stream 0 with the bound declaration and the
// texture of stage 0 through the fixed-function pipeline in its starting
// state, with no depth test, culling or blending, for checking resources
// without the engine's shader programs. Positions are POSITIONT (x, y in
// pixels as Direct3D places them, z, rhw) and TEXCOORD0 two floats.
// False for a device that is not the OpenGL device or a draw it cannot make.
bool sysDrawBuiltIn(sysVideoDevice* device, uint32_t primitiveType, uint32_t startVertex, uint32_t primitiveCount);
