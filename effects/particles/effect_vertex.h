// The vertex the particle and decal renderers share (position, colour as four
// floats or one packed value, texture coordinate) and the static quad index
// buffer both draw their quads with.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/maths/small_types.h"
#include "engine/maths/vector3.h"

class qzVideo;
class qzIndexBuffer;
struct qzVertexElement;

// 36 bytes with float colours, 24 with packed ones.
int32_t EffectVertexSize(bool floatColour);
std::vector<qzVertexElement> EffectVertexElements(bool floatColour);

// Each channel brought to 0..1 (NaN to 0) first, so an over-bright colour
// packs as full rather than as its low 8 bits.
uint32_t PackClampedColour(const qzColour& colour);

// Writes one vertex and returns the address after it.
uint8_t* WriteEffectVertex(uint8_t* out, bool floatColour, const qzVector3& position, const qzColour& colour, float u,
                           float v);

// A managed index buffer of 6 x quads 16-bit indices, 0, 1, 2, 1, 3, 2 with
// +4 per quad; null without a video or when the device refuses.
qzIndexBuffer* MakeQuadIndexBuffer(qzVideo* video, int32_t quads);
