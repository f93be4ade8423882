// The bodies of characters and pedestrians: a plain mesh that the graphics
// card skins when the video does hardware vertex processing, else a mesh
// skinned on the processor; and the size checks for what the physics
// library is given from their files.
#pragma once

#include <memory>

#include "engine/core/wide_string.h"
#include "engine/maths/vector3.h"
#include "render/models/mesh.h"

// The body of the file, bound to the game session's object parameters.
std::unique_ptr<qzSkinnableMesh> LoadBodyMesh(const qzWideString& path);

// A file of a figure's folder: "folder\file".
qzWideString InFolder(const qzWideString& folder, const char* file);

// Finite and not negative: a shape size the physics library accepts.
bool qzUsableSize(float size);
bool qzUsableSize(const qzVector3& size);
