// Scalar helpers every subsystem uses for smoothing and limits: clamp, sign,
// pi, the clamped linear blends and the float-to-integer truncation.
#pragma once

#include <cstdint>

// Keeps a template argument out of deduction, so Clamp(speed, -25, 25) takes
// its type from the value alone.
template <class T>
struct qzNoDeduce {
  using type = T;
};

// low when v < low, high when v > high, else v.
template <class T>
constexpr T Clamp(T v, typename qzNoDeduce<T>::type low, typename qzNoDeduce<T>::type high) {
  return v < low ? low : (v > high ? high : v);
}

// 1 for v > 0, -1 for v < 0, 0 otherwise (zero and NaN).
template <class T>
constexpr int Sign(T v) {
  return v > T(0) ? 1 : (v < T(0) ? -1 : 0);
}

// Sign as a float, for scaling by it.
constexpr float SignOf(float v) { return static_cast<float>(Sign(v)); }

constexpr float kPi = 3.14159265f;

// a + (b - a) t with t clamped to [0, 1]: the smoothing step of every fixed update.
constexpr float LerpClamped(float a, float b, float t) { return a + (b - a) * Clamp(t, 0.0f, 1.0f); }
constexpr float Lerp(float a, float b, float t) { return LerpClamped(a, b, t); }

// A 64-bit sum brought into 32 bits: past either end it stays at that end,
// for counts and scores added from files and the network.
constexpr int32_t SaturatedInt32(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

// Float to integer, truncating toward zero. NaN and values outside the 32-bit
// range give INT32_MIN, the x86 conversion's answer, instead of undefined behaviour.
constexpr int32_t TruncateToInt(float v) {
  return (v >= -2147483648.0f && v < 2147483648.0f) ? static_cast<int32_t>(v) : INT32_MIN;
}
