// Gear and torque texts from arbitrary bytes typed into the Car Settings
// dialog and saved: the car reader reads back every file Save writes, with
// the lists as typed, and a refused gear box never reaches the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/car_settings.h"
#include "engine/files/file_system.h"
#include "engine/files/folder_source.h"
#include "engine/files/read_stream.h"
#include "engine/files/write_stream.h"
#include "vehicles/car/car_catalogue.h"
#include "vehicles/car/car_type.h"

namespace {

constexpr const char16_t* kCarFile = u"Vehicles\\Fuzz.QZC";

// One car type, "Fuzz", in a folder of the run's own.
qzCarFileValues& Original() {
  static qzCarFileValues values = [] {
    char folder[] = "/tmp/fuzz_car_settings.XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
    qzCarFileValues v;
    v.forwardGears = 2;
    v.gearRatios = {-3.0f, 0.0f, 3.5f, 2.0f};
    v.torqueCurve = {100.0f, 150.0f, 120.0f};
    v.mass = 1200.0f;
    qzFileSystem::AddSource(new qzFolderSource);
    std::string reason;
    if (!qzSaveFile(kCarFile, WriteCarFile(v), &reason)) std::abort();
    LoadCarCatalogue(true);
    if (CarTypeCount() != 1) std::abort();
    return v;
  }();
  return values;
}

std::vector<uint8_t> FileBytes() {
  std::vector<uint8_t> bytes;
  qzReadStream* stream = qzFileSystem::Open(kCarFile);
  if (!stream) return bytes;
  bytes.resize(static_cast<size_t>(stream->Size()));
  if (!bytes.empty()) stream->Read(bytes.data(), static_cast<int32_t>(bytes.size()));
  delete stream;
  return bytes;
}

qzWideString Text(const uint8_t* data, size_t size) {
  qzWideString text;
  for (size_t i = 0; i < size; ++i) text += static_cast<char16_t>(data[i]);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const qzCarFileValues& original = Original();
  qzCarType& car = *GetCarType(0);
  static_cast<qzCarFileValues&>(car) = original;
  const std::vector<uint8_t> before = WriteCarFile(original);
  std::string reason;
  if (!qzSaveFile(kCarFile, before, &reason)) std::abort();

  // The gears up to the first zero byte, the torque curve after it.
  size_t split = 0;
  while (split < size && data[split] != 0) ++split;
  CCarSettingsDlg dialog;
  dialog.OnInitDialog();
  dialog.Control(kCarGears)->text = Text(data, split);
  dialog.Control(kCarTorque)->text = split < size ? Text(data + split + 1, size - split - 1) : qzWideString();
  const bool saved = dialog.OnSave();

  const std::vector<float> gears = ReadListBoxText(dialog.Control(kCarGears)->text);
  if (gears.size() < 3) {
    if (saved || FileBytes() != before) std::abort();
    return 0;
  }
  if (!saved) std::abort();
  const std::vector<uint8_t> written = FileBytes();
  qzMemoryReadStream stream(kCarFile, written.data(), static_cast<int32_t>(written.size()));
  qzCarFileValues read;
  if (!ReadCarFile(stream, read)) std::abort();
  if (read.gearRatios.size() != gears.size() || read.forwardGears != static_cast<int32_t>(gears.size()) - 2)
    std::abort();
  if (read.torqueCurve.size() != car.torqueCurve.size()) std::abort();
  return 0;
}
