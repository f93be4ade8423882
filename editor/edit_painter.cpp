/*
 * Turns canvas rectangles into the corner-and-size boxes a device draws, and keeps the clip on its
 * behalf. Both drawing calls go through BoxOf, and each change of the clip ends in ApplyClip, so
 * the device follows clipped_ and clip_.
 */
#include "editor/edit_painter.h"

#include <algorithm>
#include <limits>

int32_t qzSaturate32(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

qzDeviceBox qzBoxPainter::BoxOf(const qzEditRect& rect, bool clip) {
  // Widened before subtracting: left -2000000000 and right 2000000000 give 4000000000, held at
  // 2147483647.
  qzDeviceBox box{rect.left, rect.top, qzSaturate32(static_cast<int64_t>(rect.right) - rect.left),
                  qzSaturate32(static_cast<int64_t>(rect.bottom) - rect.top)};
  if (clip) {
    box.width = std::max(0, box.width);
    box.height = std::max(0, box.height);
  }
  return box;
}

void qzBoxPainter::Save() { saved_.push_back({clipped_, clip_}); }

void qzBoxPainter::Restore() {
  if (saved_.empty()) return;
  clipped_ = saved_.back().clipped;
  clip_ = saved_.back().clip;
  saved_.pop_back();
  ApplyClip();
}

// Clips intersect, so two that lie apart leave right below left: 0..10 then 20..30 gives 20..10,
// which BoxOf turns into width 0, nothing drawn.
void qzBoxPainter::Clip(const qzEditRect& r) {
  if (clipped_) {
    clip_.left = std::max(clip_.left, r.left);
    clip_.top = std::max(clip_.top, r.top);
    clip_.right = std::min(clip_.right, r.right);
    clip_.bottom = std::min(clip_.bottom, r.bottom);
  } else {
    clip_ = r;
  }
  clipped_ = true;
  ApplyClip();
}

void qzBoxPainter::Rectangle(const qzEditRect& r, bool filled, qzColorRef fill) {
  DrawBox(BoxOf(r), true, filled, fill);
}

void qzBoxPainter::FillRect(const qzEditRect& r, qzColorRef colour) { DrawBox(BoxOf(r), false, true, colour); }

void qzBoxPainter::ApplyClip() {
  if (!clipped_) return ClipTo(nullptr);
  const qzDeviceBox box = BoxOf(clip_, true);
  ClipTo(&box);
}
