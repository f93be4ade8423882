// The shared parts of the device interface: the simulated loss state and the
// format table.
#include "sys/video/device.h"

sysVideoSurface::~sysVideoSurface() = default;
sysVideoAdapter::~sysVideoAdapter() = default;
sysVideoDevice::~sysVideoDevice() = default;

sysResult sysVideoDevice::TestCooperativeLevel() const {
  switch (loss_) {
    case Loss::Lost: return sysErrDeviceLost;
    case Loss::NotReset: return sysErrDeviceNotReset;
    case Loss::None: break;
  }
  return sysOk;
}

void sysVideoDevice::SimulateLoss() { loss_ = Loss::Lost; }

void sysVideoDevice::SimulateRestore() {
  if (loss_ == Loss::Lost) loss_ = Loss::NotReset;
}

void sysVideoDevice::MarkReset() { loss_ = Loss::None; }

int sysFormatBitsPerPixel(uint32_t format) {
  switch (format) {
    case sysFmtA8R8G8B8:
    case sysFmtX8R8G8B8:
    case sysFmtA8B8G8R8:
    case sysFmtD32:
    case sysFmtD24S8:
    case sysFmtD24X8:
    case sysFmtR32F:
    case sysFmtIndex32:
      return 32;
    case sysFmtR8G8B8:
      return 24;
    case sysFmtR5G6B5:
    case sysFmtX1R5G5B5:
    case sysFmtA1R5G5B5:
    case sysFmtA4R4G4B4:
    case sysFmtD16:
    case sysFmtL16:
    case sysFmtR16F:
    case sysFmtIndex16:
      return 16;
    case sysFmtA8:
    case sysFmtL8:
    case sysFmtP8:
      return 8;
    case sysFmtA16B16G16R16F:
      return 64;
    case sysFmtA32B32G32R32F:
      return 128;
    default:
      return 0;
  }
}
