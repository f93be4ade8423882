// Temporary stand-in for the world's drawing: the render object keeps its
// lists and pools but builds and draws nothing yet. The world rendering
// replaces this file.
#include "world/city/world_render.h"

void qzWorldRender::BuildDynamicGeometry() {}

void qzWorldRender::SetFrameConstants(qzCamera*) {}

void qzWorldRender::Render(const qzRender&, qzRenderList*) {}
