// Keyboard, mouse and game controllers as buffered devices in the manner of
// DirectInput 8: each device keeps the events the system delivered since it
// was last read, as records with DirectInput's offsets and data.
#pragma once

#include <cstdint>
#include <string>

// One buffered event: offset names the key, axis or button; bit 7 of data
// set means pressed; for mouse axes data is the signed movement. timeStamp
// is when the event happened, in milliseconds of SDL's tick clock: the
// window system's own time of the event where it gives one (X), else the
// time SDL queued it; sequence orders the events of all devices.
struct sysInputRecord {
  uint32_t offset;
  uint32_t data;
  uint32_t timeStamp;
  uint32_t sequence;
  uintptr_t appData;
};

// Offsets of the mouse state (X, Y, wheel, then buttons 0-7) and of the
// controller state (buttons 0-127 from 48).
constexpr uint32_t kMouseOffsetX = 0;
constexpr uint32_t kMouseOffsetY = 4;
constexpr uint32_t kMouseOffsetZ = 8;
constexpr uint32_t kMouseOffsetButton0 = 12;
constexpr uint32_t kJoystickOffsetButton0 = 48;
constexpr int32_t kWheelDelta = 120;  // one notch of the wheel

enum class sysInputResult { Ok, NotAcquired, InputLost };

struct sysInputDevice;

// Starts the joystick and haptic subsystems; false when events cannot work.
bool sysInputStart();

sysInputDevice* sysOpenKeyboard();
// An exclusive mouse is captured and hidden while acquired.
sysInputDevice* sysOpenMouse(bool exclusive);
int sysJoystickCount();
sysInputDevice* sysOpenJoystick(int index);
void sysCloseDevice(sysInputDevice* device);

void sysSetBufferSize(sysInputDevice* device, int events);
bool sysAcquire(sysInputDevice* device);
void sysUnacquire(sysInputDevice* device);
// Takes up to *count buffered records (the oldest first) and stores how many
// were taken. A device that lost the focus answers InputLost once and is then
// unacquired.
sysInputResult sysGetDeviceData(sysInputDevice* device, sysInputRecord* records, int* count);

// Controller axes X, Y, Z and the two sliders in -1000 .. 1000.
bool sysJoystickAxes(sysInputDevice* device, int32_t axes[5]);
// The controller's name and the 16 bytes of its product and instance GUIDs.
bool sysJoystickInfo(sysInputDevice* device, std::string& utf8Name, uint8_t product[16], uint8_t instance[16]);

// The system cursor on the desktop.
void sysGetCursorPos(int& x, int& y);
// The system's name of a keyboard code, empty when it has none.
std::string sysKeyName(int code);

// Keyboard codes (DirectInput offsets, PC set-1 scan codes with extended keys
// plus 0x80) and Windows virtual keys of an SDL scancode; 0 when it has none.
int sysScancodeToKeyCode(int scancode);
int sysScancodeToVirtualKey(int scancode);
int sysKeyCodeToScancode(int code);
