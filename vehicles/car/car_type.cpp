/*
 * Reads a car type from its file under Vehicles, writes it back there and draws meshes at its
 * height. Load derives the name that Save later builds its path from, and goes on to LoadFolder
 * only if the file was accepted and more than data was asked for.
 */
#include "vehicles/car/car_type.h"

#include <memory>

#include "engine/core/format.h"
#include "engine/core/hash.h"
#include "engine/files/file_system.h"
#include "engine/files/write_stream.h"
#include "engine/log/log_hub.h"
#include "engine/maths/matrix.h"
#include "render/models/mesh.h"
#include "render/video/texture.h"

qzCarSkin::qzCarSkin() = default;
qzCarSkin::~qzCarSkin() = default;
qzCarSkin::qzCarSkin(qzCarSkin&&) noexcept = default;
qzCarSkin& qzCarSkin::operator=(qzCarSkin&&) noexcept = default;

qzCarType::qzCarType() {
  missileDirection = qzVector3(0.0f, 0.1f, -1.0f);
  missileDirection.Normalize();
}

qzCarType::~qzCarType() = default;

void qzCarType::Load(const qzWideString& fileName, bool dataOnly) {
  // Drops a four-character extension, "Abc.QZC" giving "Abc"; the test keeps a shorter name from
  // wrapping the unsigned size.
  name = fileName.substr(0, fileName.size() < 4 ? 0 : fileName.size() - 4);
  nameHash = HashNameUpper(name);
  qzWideString path;
  qzFormat(path, "%s\\%s", u"Vehicles", fileName);
  {
    std::unique_ptr<qzReadStream> stream(qzFileSystem::Open(path));
    if (!ReadCarFile(*stream, *this)) {
      // Nothing of the folder is loaded for a file that was refused.
      LogWarning(g_logHub, "%s is not a valid car file%s", path, stream->Why());
      faults |= qzCarTypeBadFile;
      return;
    }
  }
  if (!dataOnly) LoadFolder();
}

bool qzCarType::Save() const {
  qzWideString path;
  qzFormat(path, "Vehicles\\%s.QZC", name);
  std::string reason;
  if (qzSaveFile(path, WriteCarFile(*this), &reason)) return true;
  LogWarning(g_logHub, "%s cannot be written (%hs)", path, reason);
  return false;
}

void qzCarType::DrawModel(qzMesh& model, const qzMatrix& matrix, int32_t pass) const {
  qzMatrix raised = matrix;
  // Puts the bottom of the box at the matrix's origin: half height 40 and centre 25 put it at -15,
  // so the model rises 15.
  raised.PreTranslate(qzVector3(0.0f, boxHalfSize.y - boxCentre.y, 0.0f));
  model.Render(raised, pass, model.StyleId());
}

void qzCarType::DrawModelAllPasses(qzMesh& model, const qzMatrix& matrix) const {
  model.SelectStyle(model.StyleId());
  for (int32_t pass = 1; pass <= 30; ++pass) DrawModel(model, matrix, pass);
}
