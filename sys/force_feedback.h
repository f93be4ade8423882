// Force feedback: ".FFE" effect files, the layer's own text format, and the
// controllers' haptic devices that play them.
//
// An effect file holds one effect per line, "kind key=value ...", with '#'
// starting a comment. Kinds and their keys (DirectInput units: magnitudes
// -10000 .. 10000, times in milliseconds, "inf" for an endless duration):
//   constant level=
//   sine | square | triangle | sawtoothup | sawtoothdown  magnitude= offset= period=
//   ramp start= end=
//   leftright large= small=   (the two rumble motors, 0 .. 10000)
// and for every kind duration= (default inf) and delay= (default 0).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sysInputDevice;

enum class sysForceKind { Constant, Sine, Square, Triangle, SawtoothUp, SawtoothDown, Ramp, LeftRight };

constexpr uint32_t kForceInfinite = 0xFFFFFFFFu;
constexpr size_t kMaxForceFileBytes = 64 * 1024;
constexpr size_t kMaxForceEffects = 32;

struct sysForceEffect {
  sysForceKind kind = sysForceKind::Constant;
  // The effect's magnitude: constant level, periodic magnitude, ramp start,
  // large motor. SetMagnitude replaces this field.
  int32_t magnitude = 0;
  int32_t second = 0;  // periodic offset, ramp end, small motor
  uint32_t periodMs = 0;
  uint32_t durationMs = kForceInfinite;
  uint32_t delayMs = 0;
  int32_t gain = 10000;  // scales the magnitudes, 0 .. 10000
};

// Reads the text of an effect file. On a malformed line nothing is kept and
// error names the line and the fault.
bool sysParseForceEffects(const std::string& text, std::vector<sysForceEffect>& effects, std::string& error);
// Reads an effect file from disk (at most kMaxForceFileBytes), named by a
// game path: "\" separators and any letter case, resolved as every game file is.
bool sysLoadForceEffects(const std::string& utf8GamePath, std::vector<sysForceEffect>& effects, std::string& error);

struct sysHaptic;

// The haptic device of a controller; null when it has none.
sysHaptic* sysOpenHaptic(sysInputDevice* joystick);
void sysCloseHaptic(sysHaptic* haptic);
// The device's ID of the new effect, or -1 when the device refuses it.
int sysCreateHapticEffect(sysHaptic* haptic, const sysForceEffect& effect);
bool sysUpdateHapticEffect(sysHaptic* haptic, int id, const sysForceEffect& effect);
void sysRunHapticEffect(sysHaptic* haptic, int id);  // repeats until stopped
void sysStopHapticEffect(sysHaptic* haptic, int id);
void sysDestroyHapticEffect(sysHaptic* haptic, int id);
