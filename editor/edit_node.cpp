/*
 * Gives a node-editor box its geometry, painting and link handling. A derived class supplies the
 * rectangle through GetRect and SetRect, and hit testing, dragging and drawing are computed from
 * it in 64 bits, then saturated back to 32. Links are kept as entity IDs in lists or fields owned
 * elsewhere, so a kind must be bound before AddLink can store anything. Drawing and picking turn
 * those IDs into nodes through an index that scene changes mark dirty and the next lookup
 * rebuilds. Label text is stored and drawn line by line on top of the box.
 */
#include "editor/edit_node.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/edit_ui.h"
#include "engine/core/entity.h"

namespace {

// Negating the smallest int64_t would overflow; the callers pass values built from differences of
// 32-bit coordinates, which stay far from it.
int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

// Exact n / d truncated toward zero (0 for d == 0), kept within 64 bits.
int64_t DivTrunc(__int128 n, __int128 d) {
  if (d == 0) return 0;
  const __int128 q = n / d;
  if (q > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (q < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(q);
}

// Half-open: the left and top edges belong to the area, the right and bottom do not, so an empty
// or reversed area contains no point.
bool Contains64(int64_t l, int64_t t, int64_t r, int64_t b, int64_t x, int64_t y) {
  return l <= x && x < r && t <= y && y < b;
}

}  // namespace

const qzEditFont qzEditNode::kNodeFont{};

qzEditNode::qzEditNode() = default;

qzEditNode::~qzEditNode() = default;

// What a bound field holds at the moment does not matter: an occupied field still accepts, and
// AddLink then replaces its ID.
bool qzEditNode::AcceptsLink(int32_t kind) {
  if (kind < 0 || kind >= kLinkKinds) return false;
  return linkListCount[kind] > 0 || linkFields[kind] != nullptr;
}

void qzEditNode::AddLink(qzEditNode* target, int32_t kind) {
  if (kind < 0 || kind >= kLinkKinds || !target) return;
  const int32_t id = target->EntityId();
  // Duplicates are not looked for here; IsNewLink answers that question and has to be asked before
  // adding.
  if (linkListCount[kind] > 0) linkLists[kind][0]->push_back(id);
  else if (linkFields[kind]) *linkFields[kind] = id;
}

void qzEditNode::RemoveLink(qzEditNode* target, int32_t kind) {
  if (kind < 0 || kind >= kLinkKinds || !target) return;
  if (linkListCount[kind] > 0) {
    // The first list is the one AddLink writes to. One occurrence is erased, and the order of the
    // others is kept.
    std::vector<int32_t>& list = *linkLists[kind][0];
    auto it = std::find(list.begin(), list.end(), target->EntityId());
    if (it != list.end()) list.erase(it);
  } else if (linkFields[kind]) {
    *linkFields[kind] = 0;
  }
}

qzEditPoint qzEditNode::GetSize() { return {50, titleHeight}; }

// The base refuses links in both directions; qzEditLabelNode overrides this rule and the next to
// allow them.
bool qzEditNode::CanLinkTo(qzEditNode*, int32_t) { return false; }

bool qzEditNode::AcceptsLinkFrom(qzEditNode*, int32_t) { return false; }

bool qzEditNode::EditSettings(qzEditUi& ui) {
  ui.ShowMessage(u"No settings available for this object.", u"Settings", kBoxOk | kBoxIconInformation);
  return false;
}

qzEntity* qzEditNode::GetEntity() { return nullptr; }

// Zero doubles as the empty value of a link field, which is how LinkFieldSet and ForgetLinkField
// treat it.
int32_t qzEditNode::EntityId() {
  qzEntity* entity = GetEntity();
  return entity ? entity->GetId() : 0;
}

// The squares lie outside the box and touch its corners: with handleSize 6, a box {10, 20, 110,
// 70} has its top-left handle at {4, 14, 10, 20}. HitTest and Drag repeat this layout with
// unsaturated edges, so a change here must be made there too.
void qzEditNode::HandleRects(qzEditRect out[4]) const {
  const qzEditRect r = GetRect();
  const int64_t s = handleSize;
  const int64_t l = r.left, t = r.top, rr = r.right, b = r.bottom;
  const int64_t corners[4][4] = {
      {l - s, t - s, l, t}, {rr, t - s, rr + s, t}, {l - s, b, l, b + s}, {rr, b, rr + s, b + s}};
  for (int i = 0; i < 4; ++i)
    out[i] = {qzSaturate32(corners[i][0]), qzSaturate32(corners[i][1]), qzSaturate32(corners[i][2]),
              qzSaturate32(corners[i][3])};
}

bool qzEditNode::HitTest(int32_t x, int32_t y) const {
  const qzEditRect r = GetRect();
  if (r.Contains(x, y)) return true;
  if (!selected) return false;
  const int64_t s = handleSize;
  const int64_t l = r.left, t = r.top, rr = r.right, b = r.bottom;
  return Contains64(l - s, t - s, l, t, x, y) || Contains64(rr, t - s, rr + s, t, x, y) ||
         Contains64(l - s, b, l, b + s, x, y) || Contains64(rr, b, rr + s, b + s, x, y);
}

bool qzEditNode::InRect(int32_t left, int32_t top, int32_t right, int32_t bottom, bool whole) const {
  // A selection band can be pulled in either direction, so its edges are put in order before the
  // containment tests.
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  const qzEditRect band{left, top, right, bottom};
  const qzEditRect r = GetRect();
  // Corners alone are tested: a band that crosses the middle of a box without covering a corner
  // does not match it, even when whole is false.
  const bool inside[4] = {band.Contains(r.left, r.bottom), band.Contains(r.left, r.top),
                          band.Contains(r.right, r.bottom), band.Contains(r.right, r.top)};
  if (whole) return inside[0] && inside[1] && inside[2] && inside[3];
  return inside[0] || inside[1] || inside[2] || inside[3];
}

qzEditPoint qzEditNode::Centre() const {
  const qzEditRect r = GetRect();
  // The sum of two 32-bit edges can exceed 32 bits, so it is widened first. Halves are cut toward
  // zero: edges -3 and 0 give -1.
  return {static_cast<int32_t>((static_cast<int64_t>(r.left) + r.right) / 2),
          static_cast<int32_t>((static_cast<int64_t>(r.top) + r.bottom) / 2)};
}

// The offset is applied to the current rectangle, so successive calls during one drag must pass
// the previous point as the start, not the first one. Example: box {10, 20, 110, 70} dragged from
// (112, 72) to (122, 82) starts in the bottom-right handle {110, 70, 116, 76} and becomes {10, 20,
// 120, 80}.
void qzEditNode::Drag(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
  const qzEditRect r = GetRect();
  const int64_t dx = static_cast<int64_t>(toX) - fromX;
  const int64_t dy = static_cast<int64_t>(toY) - fromY;
  const int64_t s = handleSize;
  int64_t l = r.left, t = r.top, rr = r.right, b = r.bottom;
  if (Contains64(l - s, t - s, l, t, fromX, fromY)) {
    l += dx;
    t += dy;
  } else if (Contains64(rr, t - s, rr + s, t, fromX, fromY)) {
    rr += dx;
    t += dy;
  } else if (Contains64(l - s, b, l, b + s, fromX, fromY)) {
    l += dx;
    b += dy;
  } else if (Contains64(rr, b, rr + s, b + s, fromX, fromY)) {
    rr += dx;
    b += dy;
  } else {
    l += dx;
    rr += dx;
    t += dy;
    b += dy;
  }
  // A corner pulled past the opposite one reverses the edges; swapping them keeps left <= right
  // and top <= bottom in what SetRect receives.
  if (rr < l) std::swap(l, rr);
  if (b < t) std::swap(t, b);
  SetRect({qzSaturate32(l), qzSaturate32(t), qzSaturate32(rr), qzSaturate32(b)});
}

qzEditRect qzEditNode::GetLabelRect() const {
  const qzEditRect r = GetRect();
  // No painter is at hand here, so the font's own height stands in for the TextHeight that Draw
  // uses to place the bottom of the title bar. Both add the same 2 units, and the two formulas
  // must stay in step.
  const int64_t h = measuringFont->height;
  return {qzSaturate32(static_cast<int64_t>(r.left) + 1), qzSaturate32(r.top + h + 2),
          qzSaturate32(static_cast<int64_t>(r.right) - 1), qzSaturate32(static_cast<int64_t>(r.bottom) - 1)};
}

void qzEditNode::Draw(qzEditPainter& painter) {
  const qzEditRect r = GetRect();
  painter.Save();
  painter.Clip(r);
  const int64_t h = painter.TextHeight(*measuringFont);
  const int32_t bar = qzSaturate32(r.top + h + 2);
  painter.Rectangle({r.left, r.top, r.right, bar}, true, selected ? selectedTitleBarColour : titleBarColour);
  painter.Rectangle({r.left, bar, r.right, r.bottom}, true, selected ? selectedBodyColour : bodyColour);
  painter.Text(qzSaturate32(static_cast<int64_t>(r.left) + 1), qzSaturate32(static_cast<int64_t>(r.top) + 1), title,
               *titleFont, titleColour);
  painter.Restore();
  // The handles lie outside the rectangle, so they are painted after Restore has lifted the clip
  // that would cut them away.
  if (!selected) return;
  qzEditRect handles[4];
  HandleRects(handles);
  for (const qzEditRect& handle : handles) painter.FillRect(handle, qzRGB(0, 0, 0));
}

void qzEditNode::DrawLinks(qzEditNodeIndex& nodes, const std::vector<qzEditSelectedLink>& selectedLinks,
                           qzEditPainter& painter) {
  const int32_t self = EntityId();
  for (int32_t kind = 0; kind < kLinkKinds; ++kind) {
    ForEachLinkId(kind, [&](int32_t id) {
      qzEditLabelNode* target = nodes.NodeOf(id);
      painter.Save();
      // The source, the target and the kind must all match, so the same pair of nodes linked under
      // another kind is not highlighted.
      const bool picked = std::find(selectedLinks.begin(), selectedLinks.end(), qzEditSelectedLink{self, id, kind}) !=
                          selectedLinks.end();
      const qzEditPen pen = LinkPen(kind, picked);
      // An ID that resolves to no editor node draws nothing, and the stored link stays as it is.
      if (target) {
        const qzEditPoint from = Centre();
        const qzEditPoint to = target->Centre();
        // Two boxes about one centre give the arrow no direction.
        if (!(from == to)) {
          // The line runs between the borders but is aimed at the centres, so both ends lie on one
          // centre-to-centre direction, which ArrowHead uses as well.
          const qzEditPoint start = BorderPoint(GetRect(), to);
          const qzEditPoint end = BorderPoint(target->GetRect(), from);
          painter.Line(start, end, pen);
          qzEditPoint first, second;
          ArrowHead(from, to, end, first, second);
          painter.Line(first, end, pen);
          painter.Line(end, second, pen);
        }
      }
      painter.Restore();
    });
  }
}

void qzEditNode::BindLinkList(std::vector<int32_t>* list, int32_t kind) {
  // A fifth list for a kind is ignored. The pointer itself is kept, so the list must outlive its
  // use by this node.
  if (kind < 0 || kind >= kLinkKinds || !list || linkListCount[kind] >= kMaxLinkLists) return;
  linkLists[kind][linkListCount[kind]++] = list;
  // Both masks must follow the count: PickLink visits the kinds in linkKinds, and the prefetch
  // helpers dereference the first list of each kind in listKinds.
  listKinds |= static_cast<uint8_t>(1u << kind);
  linkKinds |= static_cast<uint8_t>(1u << kind);
}

void qzEditNode::BindLinkField(int32_t* field, int32_t kind) {
  if (kind < 0 || kind >= kLinkKinds) return;
  // Null unbinds the field. The kind's bit is then cleared unless a list is still bound, since
  // PickLink would otherwise skip that list.
  linkFields[kind] = field;
  if (field || linkListCount[kind] > 0) linkKinds |= static_cast<uint8_t>(1u << kind);
  else linkKinds &= static_cast<uint8_t>(~(1u << kind));
}

bool qzEditNode::IsNewLink(qzEditNode* target, int32_t kind) const {
  const int32_t id = target ? target->EntityId() : 0;
  bool found = false;
  // The walk has no early exit, so the result is accumulated. It covers every list of the kind,
  // not just the first, and a kind out of range visits nothing and therefore counts as new.
  ForEachLinkId(kind, [&](int32_t linked) { found = found || linked == id; });
  return !found;
}

bool qzEditNode::LinkFieldSet(int32_t kind) {
  if (kind < 0 || kind >= kLinkKinds || !linkFields[kind] || *linkFields[kind] == 0) return false;
  qzEntity* self = GetEntity();
  qzScene* scene = self ? self->GetScene() : nullptr;
  // The ID is checked against the scene of this node's own entity; without an entity or a scene
  // the answer is false. The field is not changed.
  qzEntity* named = scene ? scene->FindEntity(*linkFields[kind]) : nullptr;
  qzEditLabelNode* node = nullptr;
  if (named) named->HandleMessage(qzGetNodeMessage.id, &node, static_cast<int32_t>(sizeof node), 0);
  return node != nullptr;
}

void qzEditNode::ForgetLinkField(int32_t id) {
  // Kinds with a list are skipped because their field is ignored elsewhere too; IDs inside lists
  // are left in place.
  for (int32_t kind = 0; kind < kLinkKinds; ++kind)
    if (linkListCount[kind] == 0 && linkFields[kind] && *linkFields[kind] == id) *linkFields[kind] = 0;
}

void qzEditLabel::SetLineCount(int32_t count) {
  count_ = std::max(count, 0);
  // Inline lines past the new count are emptied, so raising the count later shows blank lines
  // instead of old text. A count of 5 uses the two inline lines and three in more_.
  for (int32_t i = std::min(count_, kInline); i < kInline; ++i) first_[i].clear();
  more_.resize(static_cast<size_t>(std::max(count_ - kInline, 0)));
}

void qzEditLabel::SetLine(const qzWideString& text, int32_t index) {
  if (index < 0 || index >= count_) return;
  qzWideString& line = Line(index);
  if (&line != &text) line = text;
}

void qzEditLabel::SetLine(qzWideString&& text, int32_t index) {
  if (index < 0 || index >= count_) return;
  qzWideString& line = Line(index);
  // Moving a string onto itself could lose its text, so a text that already is this line is left
  // alone.
  if (&line != &text) line = std::move(text);
}

namespace {

// Appends the decimal digits of n, at least minDigits of them, and a point
// before the last places of them when places > 0; false when out is full.
bool AppendDigits(char*& at, const char* end, uint64_t n, int minDigits, int places) {
  char digits[24];
  int count = 0;
  // Digits come out lowest first and are copied in reverse. The loop runs at least once, so 0
  // gives one digit. With n = 5, minDigits = 3 and places = 2 the digits 5, 0, 0 become "0.05".
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0 || count < minDigits);
  // Room is checked for the whole number before the first character is written.
  if (end - at < count + (places > 0 ? 1 : 0)) return false;
  for (int i = count - 1; i >= 0; --i) {
    *at++ = digits[i];
    if (i == places && places > 0) *at++ = '.';
  }
  return true;
}

}  // namespace

int qzEditLabel::FormatNumbers(char* out, size_t size, const char* format, const Number* numbers, size_t count) {
  static const double kScale[10] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  if (size == 0) return -1;
  char* at = out;
  const char* const end = out + size - 1;  // the terminator's place
  size_t next = 0;
  for (const char* f = format; *f; ++f) {
    if (*f != '%') {
      if (at == end) return -1;
      *at++ = *f;
      continue;
    }
    // After a lone % at the end of the format, f stands on the terminator; this matches no
    // conversion and returns -1 before the loop could step past it.
    ++f;
    if (*f == '%') {
      if (at == end) return -1;
      *at++ = '%';
      continue;
    }
    int places = -1;
    // The tests run left to right and stop at the first mismatch, so f[1] and f[2] are not read
    // beyond the terminator.
    if (*f == '.' && f[1] >= '0' && f[1] <= '9' && f[2] == 'f') {
      places = f[1] - '0';
      f += 2;
    } else if (*f == 'f') {
      places = 6;
    }
    // Too few numbers is a failure; surplus numbers are ignored. On failure out may hold a partial
    // text without a terminator, so the caller must write it anew.
    if (next >= count) return -1;
    const Number& n = numbers[next++];
    if (places >= 0) {
      if (n.kind != Number::kFloat || !std::isfinite(n.real)) return -1;
      // A float has 24 significant bits and 10^9 needs 30, so the product
      // is exact in a double, and rounding it to a whole number in the
      // current rounding mode rounds as printf does (ties to even).
      const double scaled = std::fabs(static_cast<double>(n.real) * kScale[places]);
      // The limit lies just under 2^53, where a double still holds every whole number. For
      // example, 1e7 with nine places scales to 1e16 and is refused.
      if (!(scaled < 9.0e15)) return -1;
      // The sign bit is read instead of comparing with zero, so negative zero keeps its minus as
      // in printf.
      if (std::signbit(n.real)) {
        if (at == end) return -1;
        *at++ = '-';
      }
      // At least places + 1 digits keep a zero before the point. For 1.5 with two places, 150
      // gives "1.50"; for -2.5 with none, 2.5 rounds to the even 2 and gives "-2".
      if (!AppendDigits(at, end, static_cast<uint64_t>(std::nearbyint(scaled)), places + 1, places)) return -1;
    } else if ((*f == 'd' || *f == 'i') && n.kind == Number::kInt) {
      if (n.integer < 0) {
        if (at == end) return -1;
        *at++ = '-';
      }
      // Subtracting in unsigned arithmetic gives the magnitude without signed overflow.
      const uint64_t magnitude =
          n.integer < 0 ? 0 - static_cast<uint64_t>(n.integer) : static_cast<uint64_t>(n.integer);
      if (!AppendDigits(at, end, magnitude, 1, 0)) return -1;
    } else if (*f == 'u' && n.kind == Number::kUnsigned) {
      if (!AppendDigits(at, end, static_cast<uint64_t>(n.integer), 1, 0)) return -1;
    } else {
      return -1;
    }
  }
  *at = '\0';
  return static_cast<int>(at - out);
}

void qzEditLabel::Widen(qzWideString& line, const char* text, int length) {
  line.resize(static_cast<size_t>(length));
  // Going through unsigned char keeps bytes above 0x7F from being sign-extended where char is
  // signed: 0xE9 becomes 0x00E9, not 0xFFE9.
  for (int i = 0; i < length; ++i) line[static_cast<size_t>(i)] = static_cast<unsigned char>(text[i]);
}

const qzWideString& qzEditLabel::GetLine(int32_t index) const {
  // The result is a reference, so an index outside the count needs an empty string that outlives
  // the call.
  static const qzWideString kNone;
  if (index < 0 || index >= count_) return kNone;
  return Line(index);
}

void qzEditLabel::Draw(qzEditPainter& painter, const qzEditRect& rect, const qzEditFont& font,
                       qzColorRef colour) const {
  painter.Save();
  painter.Clip(rect);
  const int64_t h = painter.TextHeight(font);
  for (int32_t i = 0; i < count_; ++i)
    painter.Text(qzSaturate32(static_cast<int64_t>(rect.left) + 1),
                 qzSaturate32(static_cast<int64_t>(rect.top) + 1 + static_cast<int64_t>(i) * h), Line(i), font, colour);
  painter.Restore();
}

qzEditPoint qzEditLabelNode::GetSize() {
  // Three lines at the default heights give 3 * 16 + 16 + 5 = 69. This uses the lineHeight field,
  // while drawing spaces the lines by the measured text height.
  return {150, qzSaturate32(static_cast<int64_t>(label.GetLineCount()) * lineHeight + titleHeight + 5)};
}

bool qzEditLabelNode::CanLinkTo(qzEditNode*, int32_t) { return true; }

bool qzEditLabelNode::AcceptsLinkFrom(qzEditNode*, int32_t) { return true; }

void qzEditLabelNode::Draw(qzEditPainter& painter) {
  // The base must paint first, because its body fill would cover the text.
  qzEditNode::Draw(painter);
  label.Draw(painter, GetLabelRect(), *titleFont, labelColour);
}

// Nothing is walked yet: dirty_ starts true, so the first lookup builds the table.
qzEditNodeIndex::qzEditNodeIndex(qzScene& scene) : scene_(scene) { scene.AddObserver(this); }

qzEditLabelNode* qzEditNodeIndex::Lookup(int32_t id) {
  // A rebuild may switch between the two tables, so the choice is made after it.
  if (dirty_) Rebuild();
  if (!sparse_.empty()) {
    auto it = std::lower_bound(sparse_.begin(), sparse_.end(), id,
                               [](const std::pair<int32_t, qzEditLabelNode*>& e, int32_t v) { return e.first < v; });
    // The search stops at the first ID not below the wanted one, which may be a different ID.
    return it != sparse_.end() && it->first == id ? it->second : nullptr;
  }
  const int64_t at = static_cast<int64_t>(id) - first_;
  return at >= 0 && at < static_cast<int64_t>(dense_.size()) ? dense_[static_cast<size_t>(at)] : nullptr;
}

void qzEditNodeIndex::Rebuild() {
  dirty_ = false;
  // Both tables are emptied because a non-empty sparse_ is what tells the lookups to use it
  // instead of dense_.
  dense_.clear();
  sparse_.clear();
  std::vector<std::pair<int32_t, qzEditLabelNode*>> found;
  for (const auto& entry : scene_.Entities()) {
    qzEditLabelNode* node = nullptr;
    entry.second->HandleMessage(qzGetNodeMessage.id, &node, static_cast<int32_t>(sizeof node), 0);
    if (node) found.emplace_back(entry.first, node);
  }
  if (found.empty()) return;
  // Order by ID is needed by the binary search and lets the first and last entries give the range.
  std::sort(found.begin(), found.end());
  first_ = found.front().first;
  // Ten nodes allow a span of 4 * 10 + 64 = 104: IDs 1 to 100 get a direct table of 100 slots,
  // while IDs from 1 to 200 go to the sorted list.
  const int64_t span = static_cast<int64_t>(found.back().first) - first_ + 1;
  // A table by ID while the IDs lie close together, as a scene numbers them.
  if (span > 4 * static_cast<int64_t>(found.size()) + 64) {
    sparse_ = std::move(found);
    return;
  }
  // Gaps between the IDs stay null, which the lookup returns as no node.
  dense_.assign(static_cast<size_t>(span), nullptr);
  for (const auto& entry : found) dense_[static_cast<size_t>(entry.first - first_)] = entry.second;
}

// Higher bits are ignored: 0x100 gives "False".
qzWideString BoolText(int32_t flag) { return (flag & 0xFF) != 0 ? u"True" : u"False"; }

bool NearLine(const qzEditNode& a, const qzEditNode& b, int32_t x, int32_t y) {
  return NearLine(a.Centre(), b.Centre(), x, y);
}

bool NearLine(qzEditPoint a, qzEditPoint b, int32_t x, int32_t y) {
  if (b.x < a.x) std::swap(a, b);
  if (x < a.x || x > b.x) return false;
  // The tolerance of two units does not widen the bounding box, so a horizontal line is matched on
  // its exact row.
  if (y < std::min(a.y, b.y) || y > std::max(a.y, b.y)) return false;
  const int64_t dx = static_cast<int64_t>(b.x) - a.x;
  const int64_t dy = static_cast<int64_t>(b.y) - a.y;
  // Without this, two coinciding centres would give an offset of 0 below and count as a hit.
  if (dx == 0 && dy == 0) return false;
  // The offset is measured along the axis in which the line extends less. From (0, 0) to (100,
  // 50), the point (40, 22) has line height 40 * 50 / 100 = 20 and hits; (40, 23) misses. The
  // products can pass 64 bits, hence the 128-bit arithmetic.
  const int64_t along = static_cast<int64_t>(x) - a.x;
  const int64_t across = static_cast<int64_t>(y) - a.y;
  // The line's offset at the point, compared by multiplying so that a
  // vertical line has no infinite slope.
  if (Abs64(dy) < Abs64(dx)) return Abs64(across - DivTrunc(static_cast<__int128>(along) * dy, dx)) <= 2;
  return Abs64(along - DivTrunc(static_cast<__int128>(across) * dx, dy)) <= 2;
}

qzEditPoint BorderPoint(const qzEditRect& rect, qzEditPoint point) {
  const int64_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  const int64_t hw = (r - l) / 2;
  const int64_t hh = (b - t) / 2;
  const int64_t dx = static_cast<int64_t>(point.x) - (l + r) / 2;
  const int64_t dy = static_cast<int64_t>(point.y) - (t + b) / 2;
  const int64_t adx = Abs64(dx), ady = Abs64(dy);
  // Cross-multiplying compares adx / width with ady / height without dividing. For {0, 0, 100, 50}
  // and the point (60, 125), 50 * 10 < 100 * 100, so the exit is at the bottom, with x = (50 * 100
  // + 25 * 10) / 100 = 52.
  if (static_cast<__int128>(b - t) * adx < static_cast<__int128>(ady) * (r - l)) {
    // Steeper than the diagonal: out through the top or the bottom.
    const int64_t x =
        ady == 0 ? l + hw : DivTrunc(static_cast<__int128>(l + hw) * ady + static_cast<__int128>(hh) * dx, ady);
    return {qzSaturate32(x), qzSaturate32(dy < 0 ? t : b)};
  }
  const int64_t y =
      adx == 0 ? t + hh : DivTrunc(static_cast<__int128>(t + hh) * adx + static_cast<__int128>(hw) * dy, adx);
  // A point on the centre itself has no direction and gets the middle of the right edge.
  return {qzSaturate32(dx >= 0 ? r : l), qzSaturate32(y)};
}

void ArrowHead(qzEditPoint from, qzEditPoint to, qzEditPoint end, qzEditPoint& first, qzEditPoint& second) {
  const double dx = static_cast<double>(to.x) - from.x;
  const double dy = static_cast<double>(to.y) - from.y;
  const double distance = std::sqrt(dx * dx + dy * dy);
  // These are the cosine and sine of the direction; with coinciding centres the arrow points
  // right, which avoids dividing by zero.
  const double c = distance > 0 ? dx / distance : 1.0;
  const double s = distance > 0 ? dy / distance : 0.0;
  auto rotated = [&](double ox, double oy) {
    const double rx = ox * c - oy * s;
    const double ry = ox * s + oy * c;
    return qzEditPoint{qzSaturate32(static_cast<int64_t>(end.x) + static_cast<int64_t>(rx)),
                       qzSaturate32(static_cast<int64_t>(end.y) + static_cast<int64_t>(ry))};
  };
  // Both strokes reach 20 units back and 4 to either side before rotation. An arrow pointing right
  // with its tip at (100, 50) gets the ends (80, 46) and (80, 54).
  first = rotated(-20.0, -4.0);
  second = rotated(-20.0, 4.0);
}

qzEditPen LinkPen(int32_t kind, bool picked) {
  // Being picked overrides the colour of the kind and doubles the width; kLinkNormal and unknown
  // kinds share the black default.
  if (picked) return {2, qzRGB(255, 0, 0)};
  switch (kind) {
    case kLinkSubject: return {1, qzRGB(0, 192, 0)};
    case kLinkTarget: return {1, qzRGB(0, 0, 255)};
    case kLinkAlternate: return {1, qzRGB(255, 128, 0)};
    default: return {1, qzRGB(0, 0, 0)};
  }
}
