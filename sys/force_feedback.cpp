/*
 * Reads force effects from text, converts them to SDL's form and plays them on a controller's
 * haptic device. sysLoadForceEffects reads the file and passes its text to sysParseForceEffects,
 * which changes the caller's list only when every line is good. For playing, sysOpenHaptic comes
 * first, then sysCreateHapticEffect, whose id the update, run, stop and destroy calls take, and
 * sysCloseHaptic comes last. These calls accept a null device, and those taking an id ignore a
 * negative one, so the result of a failed open or create can be passed on.
 */
#include "sys/force_feedback.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "sys/files.h"
#include "sys/force_feedback_sdl.h"
#include "sys/input_device.h"

// Owns the open SDL device from sysOpenHaptic until sysCloseHaptic, and keeps SDL's types out of
// the public header.
struct sysHaptic {
  SDL_Haptic* device;
};

namespace {

struct KindName {
  const char* name;
  sysForceKind kind;
};

// Names are compared exactly, so kinds in a file must be in lower case.
constexpr KindName kKinds[] = {
    {"constant", sysForceKind::Constant},
    {"sine", sysForceKind::Sine},
    {"square", sysForceKind::Square},
    {"triangle", sysForceKind::Triangle},
    {"sawtoothup", sysForceKind::SawtoothUp},
    {"sawtoothdown", sysForceKind::SawtoothDown},
    {"ramp", sysForceKind::Ramp},
    {"leftright", sysForceKind::LeftRight},
};

bool IsPeriodic(sysForceKind kind) {
  return kind == sysForceKind::Sine || kind == sysForceKind::Square || kind == sysForceKind::Triangle ||
         kind == sysForceKind::SawtoothUp || kind == sysForceKind::SawtoothDown;
}

// The whole text must be a number in range: strtol stops at the first odd character, so the check
// of end refuses "12ms". Empty text needs its own test, since it would otherwise pass as 0. On
// failure out is untouched.
bool ParseNumber(const std::string& text, long low, long high, long& out) {
  if (text.empty() || text.size() > 12) return false;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  out = value;
  return true;
}

bool ParseTime(const std::string& text, uint32_t& out) {
  if (text == "inf") {
    out = kForceInfinite;
    return true;
  }
  long value = 0;
  if (!ParseNumber(text, 0, 3600000, value)) return false;
  out = static_cast<uint32_t>(value);
  return true;
}

// Applies one key=value pair; false for a key the kind does not have or a
// value out of range.
bool ApplyKey(sysForceEffect& e, const std::string& key, const std::string& value) {
  long v = 0;
  if (key == "duration") return ParseTime(value, e.durationMs);
  // An endless delay would never start the effect, so "inf" is refused here although ParseTime
  // accepts it.
  if (key == "delay") return ParseTime(value, e.delayMs) && e.delayMs != kForceInfinite;
  const bool periodic = IsPeriodic(e.kind);
  // Each kind stores its strengths in the same two fields. "ramp start=-5000 end=5000" puts -5000
  // in magnitude and 5000 in second, while "level" on a ramp matches neither test and is refused.
  const bool magnitudeKey = (key == "level" && e.kind == sysForceKind::Constant) || (key == "magnitude" && periodic) ||
                            (key == "start" && e.kind == sysForceKind::Ramp) ||
                            (key == "large" && e.kind == sysForceKind::LeftRight);
  const bool secondKey = (key == "offset" && periodic) || (key == "end" && e.kind == sysForceKind::Ramp) ||
                         (key == "small" && e.kind == sysForceKind::LeftRight);
  // Motor strengths have no direction, so negative values are refused for them.
  const long low = e.kind == sysForceKind::LeftRight ? 0 : -10000;
  if (magnitudeKey || secondKey) {
    if (!ParseNumber(value, low, 10000, v)) return false;
    (magnitudeKey ? e.magnitude : e.second) = static_cast<int32_t>(v);
    return true;
  }
  if (key == "period" && periodic) {
    // The upper limit is what SDL's 16-bit period field can hold, so the later cast loses nothing.
    if (!ParseNumber(value, 1, 65535, v)) return false;
    e.periodMs = static_cast<uint32_t>(v);
    return true;
  }
  return false;
}

// Applies the gain first, then SDL's range, cutting fractions: 5000 at gain 5000 becomes 2500,
// then 8191. The 64-bit product cannot overflow for any 32-bit magnitude, and the clamp holds
// values beyond 10000 at full strength.
Sint16 ToSigned(int64_t value, int32_t gain) {
  const int64_t scaled = value * gain / 10000 * 32767 / 10000;
  return static_cast<Sint16>(std::clamp<int64_t>(scaled, -32767, 32767));
}

Uint16 ToUnsigned(int64_t value, int32_t gain) {
  // The sign is dropped, since a motor only has a strength: -10000 at full gain gives 65535.
  const int64_t scaled = (value < 0 ? -value : value) * gain / 10000 * 65535 / 10000;
  return static_cast<Uint16>(std::clamp<int64_t>(scaled, 0, 65535));
}

// Direction, length and delay, which every effect but the rumble motors has.
template <class Effect>
void SetTiming(Effect& effect, Uint32 length, Uint16 delay) {
  effect.direction.type = SDL_HAPTIC_CARTESIAN;
  // Points along the x axis; the other components are zero because the caller starts from a zeroed
  // effect. A negative level reverses the force.
  effect.direction.dir[0] = 1;
  effect.length = length;
  effect.delay = delay;
}

}  // namespace

SDL_HapticEffect sysToSdlHapticEffect(const sysForceEffect& e) {
  SDL_HapticEffect out{};
  const Uint32 length = e.durationMs == kForceInfinite ? SDL_HAPTIC_INFINITY : e.durationMs;
  // SDL's delay has 16 bits while a file may ask for up to an hour. Capping turns 100000 into
  // 65535 ms, where a plain cast would wrap to 34464.
  const Uint16 delay = static_cast<Uint16>(std::min<uint32_t>(e.delayMs, 65535));
  const int32_t gain = std::clamp(e.gain, 0, 10000);
  switch (e.kind) {
    case sysForceKind::Constant:
      out.type = SDL_HAPTIC_CONSTANT;
      SetTiming(out.constant, length, delay);
      out.constant.level = ToSigned(e.magnitude, gain);
      break;
    case sysForceKind::Ramp:
      out.type = SDL_HAPTIC_RAMP;
      SetTiming(out.ramp, length, delay);
      out.ramp.start = ToSigned(e.magnitude, gain);
      out.ramp.end = ToSigned(e.second, gain);
      break;
    case sysForceKind::LeftRight:
      out.type = SDL_HAPTIC_LEFTRIGHT;
      // SDL's rumble effect has neither a direction nor a delay, so only the length is set.
      out.leftright.length = length;
      out.leftright.large_magnitude = ToUnsigned(e.magnitude, gain);
      out.leftright.small_magnitude = ToUnsigned(e.second, gain);
      break;
    default:
      out.type = e.kind == sysForceKind::Sine           ? SDL_HAPTIC_SINE
                 : e.kind == sysForceKind::Triangle     ? SDL_HAPTIC_TRIANGLE
                 : e.kind == sysForceKind::SawtoothUp   ? SDL_HAPTIC_SAWTOOTHUP
                 : e.kind == sysForceKind::SawtoothDown ? SDL_HAPTIC_SAWTOOTHDOWN
                                                        : SDL_HAPTIC_SINE;  // SDL has no square wave
      SetTiming(out.periodic, length, delay);
      out.periodic.period = static_cast<Uint16>(e.periodMs);
      out.periodic.magnitude = ToSigned(e.magnitude, gain);
      out.periodic.offset = ToSigned(e.second, gain);
      break;
  }
  return out;
}

bool sysParseForceEffects(const std::string& text, std::vector<sysForceEffect>& effects, std::string& error) {
  // Effects gather here and are swapped in at the end, so an error on a late line leaves the
  // caller's list as it was.
  std::vector<sysForceEffect> parsed;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    // Without a '#', find returns npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    // Splitting on white space also swallows the carriage return of Windows line ends, which stays
    // in the text because the file is read in binary mode.
    std::istringstream words(line);
    std::string kindName;
    // Blank and comment-only lines are skipped but still counted, so the line number in an error
    // matches the file.
    if (!(words >> kindName)) continue;
    const KindName* kind =
        std::find_if(std::begin(kKinds), std::end(kKinds), [&](const KindName& k) { return kindName == k.name; });
    if (kind == std::end(kKinds)) return fail("unknown effect kind");
    if (parsed.size() >= kMaxForceEffects) return fail("too many effects");
    sysForceEffect effect;
    effect.kind = kind->kind;
    // Gives periodic kinds a usable period when the line names none; the others keep 0.
    if (IsPeriodic(effect.kind)) effect.periodMs = 100;
    std::string pair;
    while (words >> pair) {
      const size_t equals = pair.find('=');
      if (equals == std::string::npos || !ApplyKey(effect, pair.substr(0, equals), pair.substr(equals + 1)))
        return fail("bad value " + pair.substr(0, 40));
    }
    parsed.push_back(effect);
  }
  effects.swap(parsed);
  return true;
}

bool sysLoadForceEffects(const std::string& utf8GamePath, std::vector<sysForceEffect>& effects, std::string& error) {
  FILE* file = sysOpenFile(utf8GamePath, "rb");
  if (!file) {
    error = "cannot open the file";
    return false;
  }
  // One byte more than the limit is asked for, so a file of exactly 65536 bytes passes and a
  // longer one shows itself without its size being queried.
  std::string text(kMaxForceFileBytes + 1, '\0');
  const size_t size = std::fread(&text[0], 1, text.size(), file);
  std::fclose(file);
  if (size > kMaxForceFileBytes) {
    error = "file too large";
    return false;
  }
  text.resize(size);
  return sysParseForceEffects(text, effects, error);
}

sysHaptic* sysOpenHaptic(sysInputDevice* joystick) {
  // The haptic subsystem is optional; without it every controller has none.
  if (!joystick || !joystick->joystick || SDL_WasInit(SDL_INIT_HAPTIC) == 0) return nullptr;
  if (SDL_JoystickIsHaptic(joystick->joystick) != SDL_TRUE) return nullptr;
  SDL_Haptic* device = SDL_HapticOpenFromJoystick(joystick->joystick);
  if (!device) return nullptr;
  return new sysHaptic{device};
}

void sysCloseHaptic(sysHaptic* haptic) {
  if (!haptic) return;
  // SDL also frees the effects still on the device, so their ids are dead afterwards.
  SDL_HapticClose(haptic->device);
  delete haptic;
}

int sysCreateHapticEffect(sysHaptic* haptic, const sysForceEffect& effect) {
  if (!haptic) return -1;
  SDL_HapticEffect sdl = sysToSdlHapticEffect(effect);
  return SDL_HapticNewEffect(haptic->device, &sdl);
}

// SDL cannot change the type of an existing effect, so an update to another kind returns false.
// Sine and square may replace each other, as both convert to SDL's sine.
bool sysUpdateHapticEffect(sysHaptic* haptic, int id, const sysForceEffect& effect) {
  if (!haptic || id < 0) return false;
  SDL_HapticEffect sdl = sysToSdlHapticEffect(effect);
  return SDL_HapticUpdateEffect(haptic->device, id, &sdl) == 0;
}

void sysRunHapticEffect(sysHaptic* haptic, int id) {
  if (haptic && id >= 0) SDL_HapticRunEffect(haptic->device, id, SDL_HAPTIC_INFINITY);
}

void sysStopHapticEffect(sysHaptic* haptic, int id) {
  if (haptic && id >= 0) SDL_HapticStopEffect(haptic->device, id);
}

// SDL stops the effect first if it is still playing, so no separate stop is needed.
void sysDestroyHapticEffect(sysHaptic* haptic, int id) {
  if (haptic && id >= 0) SDL_HapticDestroyEffect(haptic->device, id);
}
