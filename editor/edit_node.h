// The editor node base: qzEditNode holds a box's look (fonts, colours,
// title), its selected flag, its link bindings and the geometry the canvas
// and the selection use (hit test, corner handles, dragging, link arrows);
// qzEditLabelNode adds the lines of text under the title and the node kind.
// Every node-editor class derives from qzEditLabelNode and from its game
// script class (editor/edit_node_class.h), which keeps the box's rectangle
// and the links' entity IDs in its own fields.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "editor/edit_painter.h"
#include "engine/core/scene.h"
#include "engine/core/type_record.h"
#include "engine/core/wide_string.h"

class qzEditNodeIndex;
class qzEditUi;
class qzEntity;

// Link kinds and the number of them.
constexpr int32_t kLinkNormal = 0;
constexpr int32_t kLinkSubject = 1;
constexpr int32_t kLinkTarget = 2;
constexpr int32_t kLinkAlternate = 3;
constexpr int32_t kLinkKinds = 4;

// The node kind of the root mission node; every other node has 0.
constexpr int32_t kMissionNodeKind = 4;
// How many ID lists one link kind of a node may be bound to.
constexpr int32_t kMaxLinkLists = 4;

// A link picked on the canvas; the source holds the reference.
struct qzEditSelectedLink {
  int32_t source = 0;
  int32_t target = 0;
  int32_t kind = 0;
  bool operator==(const qzEditSelectedLink& l) const {
    return source == l.source && target == l.target && kind == l.kind;
  }
};

// Asks a node's game part for its editor node; payload one pointer slot,
// which the node fills with the address of its qzEditLabelNode.
QZ_MESSAGE(qzGetNode);

class qzEditNode {
 public:
  static const qzEditFont kNodeFont;

  qzEditNode();
  virtual ~qzEditNode();
  qzEditNode(const qzEditNode&) = delete;
  qzEditNode& operator=(const qzEditNode&) = delete;

  // Links from this node: whether it makes links of a kind, stores and
  // removes them, and the two rules that may refuse one.
  virtual bool AcceptsLink(int32_t kind);
  virtual void AddLink(qzEditNode* target, int32_t kind);
  virtual void RemoveLink(qzEditNode* target, int32_t kind);
  // (width, height) of a new node.
  virtual qzEditPoint GetSize();
  virtual qzEditRect GetRect() const = 0;
  virtual void SetRect(const qzEditRect& rect) = 0;
  virtual bool CanLinkTo(qzEditNode* target, int32_t kind);
  virtual bool AcceptsLinkFrom(qzEditNode* source, int32_t kind);
  // The node's settings; true when they changed. The base has none and says so.
  virtual bool EditSettings(qzEditUi& ui);
  // The game part, or null.
  virtual qzEntity* GetEntity();
  virtual void Draw(qzEditPainter& painter);
  // The node's outgoing links as arrows; those in selected are drawn red.
  virtual void DrawLinks(qzEditNodeIndex& nodes, const std::vector<qzEditSelectedLink>& selected,
                         qzEditPainter& painter);

  void SetSelected(uint8_t flag) { selected = flag; }
  // Inside the box, or (selected only) in one of its corner handles.
  bool HitTest(int32_t x, int32_t y) const;
  // Whether all four corners (whole) or any corner lies in the rectangle,
  // given in either order.
  bool InRect(int32_t left, int32_t top, int32_t right, int32_t bottom, bool whole) const;
  qzEditPoint Centre() const;
  // Moves a corner when the start point lies in its handle, else the box.
  void Drag(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY);
  void SetSelectedBodyColour(qzColorRef colour) { selectedBodyColour = colour; }
  void SetBodyColour(qzColorRef colour) { bodyColour = colour; }
  void SetTitleColour(qzColorRef colour) { titleColour = colour; }
  void SetLabelColour(qzColorRef colour) { labelColour = colour; }
  // The body inside the border, under the title bar.
  qzEditRect GetLabelRect() const;

  // Binds a link kind to an entity-ID list (up to kMaxLinkLists a kind) or a
  // single ID field of the game part. New links go into the kind's first
  // list; a kind with a list ignores its field.
  void BindLinkList(std::vector<int32_t>* list, int32_t kind);
  void BindLinkField(int32_t* field, int32_t kind);
  // False when the target's entity ID is already among the kind's IDs.
  bool IsNewLink(qzEditNode* target, int32_t kind) const;
  // Whether the kind's single-link field names a node of this node's
  // document: an ID of a node that is gone (or was never made) is no link.
  bool LinkFieldSet(int32_t kind);
  // Clears the single-link fields that name the entity ID, whose node goes.
  void ForgetLinkField(int32_t id);
  // Ask the memory for what a PickLink of the node reads, a few nodes ahead:
  // first its lists, then (once they have come) the IDs they hold.
  void PrefetchLinkLists() const {
    for (uint32_t kinds = listKinds; kinds != 0; kinds &= kinds - 1)
      __builtin_prefetch(linkLists[__builtin_ctz(kinds)][0]);
  }
  void PrefetchLinkIds() const {
    for (uint32_t kinds = listKinds; kinds != 0; kinds &= kinds - 1)
      __builtin_prefetch(linkLists[__builtin_ctz(kinds)][0]->data());
  }
  // The first link, kind by kind, whose line passes near the point.
  bool PickLink(qzEditNodeIndex& nodes, int32_t x, int32_t y, int32_t& targetId, int32_t& kind) const;
  // Every ID of the kind, list by list, or the field's value.
  template <class F>
  void ForEachLinkId(int32_t kind, F&& f) const {
    if (kind < 0 || kind >= kLinkKinds) return;
    if (linkListCount[kind] > 0) {
      for (int32_t i = 0; i < linkListCount[kind]; ++i)
        for (int32_t id : *linkLists[kind][i]) f(id);
    } else if (linkFields[kind]) {
      f(*linkFields[kind]);
    }
  }
  // The corner handle squares, top-left, top-right, bottom-left, bottom-right.
  void HandleRects(qzEditRect out[4]) const;
  // The entity ID of the game part, or 0.
  int32_t EntityId();

  // The link bindings first, beside the table pointer: picking reads them
  // for every node. Bound in place, so a node costs no allocation for them.
  uint8_t linkListCount[kLinkKinds] = {0, 0, 0, 0};
  // Bit k: the kind has a list (listKinds), a list or a field (linkKinds).
  // Set by the two binds; picking visits only these kinds.
  uint8_t listKinds = 0;
  uint8_t linkKinds = 0;
  int32_t handleSize = 6;
  int32_t* linkFields[kLinkKinds] = {nullptr, nullptr, nullptr, nullptr};
  std::vector<int32_t>* linkLists[kLinkKinds][kMaxLinkLists] = {};
  // Every node draws with the one bold Arial description.
  const qzEditFont* titleFont = &kNodeFont;
  const qzEditFont* measuringFont = &kNodeFont;
  qzColorRef selectedBodyColour = qzRGB(255, 255, 0);
  qzColorRef bodyColour = qzRGB(200, 200, 0);
  qzColorRef titleBarColour = qzRGB(0, 0, 100);
  qzColorRef selectedTitleBarColour = qzRGB(0, 0, 196);
  qzColorRef titleColour = qzRGB(255, 255, 255);
  qzColorRef labelColour = qzRGB(0, 0, 0);
  int32_t titleHeight = 16;
  int32_t lineHeight = 16;
  uint8_t selected = 0;
  // The type's display name, a text of the class.
  const char16_t* title = u"";
  // Links from this node skip the target's AcceptsLinkFrom.
  uint8_t skipTargetCheck = 0;
};

// The text lines drawn in a node's body. The first lines are kept in the
// label itself, so most labels cost no allocation but their texts'.
class qzEditLabel {
 public:
  void SetLineCount(int32_t count);
  // Lines outside the count are ignored.
  void SetLine(const qzWideString& text, int32_t index);
  void SetLine(qzWideString&& text, int32_t index);
  const qzWideString& GetLine(int32_t index) const;
  // Sets a line from a narrow printf format of numbers, widened byte for
  // byte, in the line's own storage: every node a mission opens builds its
  // label twice (made, then loaded), so the line is written without the
  // general formatter's copies. Text arguments go through qzFormat instead;
  // the format is a literal, as it is known by its address.
  // The last text made with each list of argument types is kept with its
  // format and argument bytes: a node is made with its class's defaults, so
  // the same line comes again and again, and printing a float is slow.
  template <class... A>
  void FormatLine(int32_t index, const char* format, A... numbers) {
    static_assert(sizeof...(A) > 0 && (std::is_arithmetic_v<A> && ...), "FormatLine takes numbers only");
    if (index < 0 || index >= count_) return;
    struct Last {
      const char* format = nullptr;
      unsigned char key[(sizeof(A) + ...)] = {};
      char text[256] = {};
      int length = 0;
    };
    static thread_local Last last;
    unsigned char key[sizeof last.key];
    size_t at = 0;
    ((std::memcpy(key + at, &numbers, sizeof numbers), at += sizeof numbers), ...);
    if (last.format != format || std::memcmp(key, last.key, sizeof key) != 0) {
      const Number list[] = {NumberOf(numbers)...};
      int length = FormatNumbers(last.text, sizeof last.text, format, list, sizeof...(A));
      if (length < 0) length = std::snprintf(last.text, sizeof last.text, format, numbers...);
      last.length = length < 0 ? 0 : std::min(length, static_cast<int>(sizeof last.text) - 1);
      last.format = format;
      std::memcpy(last.key, key, sizeof key);
    }
    Widen(Line(index), last.text, last.length);
  }
  int32_t GetLineCount() const { return count_; }
  void Draw(qzEditPainter& painter, const qzEditRect& rect, const qzEditFont& font, qzColorRef colour) const;

 private:
  static constexpr int32_t kInline = 2;
  // A number as printf takes it from the argument list.
  struct Number {
    enum Kind : uint8_t { kInt, kUnsigned, kFloat, kOther };
    Kind kind = kOther;
    int64_t integer = 0;
    float real = 0.0f;
  };
  template <class A>
  static Number NumberOf(A n) {
    Number out;
    if constexpr (std::is_same_v<A, float>) {
      out.kind = Number::kFloat;
      out.real = n;
    } else if constexpr (std::is_integral_v<A> && (sizeof(A) < sizeof(int) || std::is_same_v<A, int>)) {
      out.kind = Number::kInt;  // promoted to int
      out.integer = static_cast<int64_t>(n);
    } else if constexpr (std::is_same_v<A, unsigned int>) {
      out.kind = Number::kUnsigned;
      out.integer = static_cast<int64_t>(n);
    }
    return out;
  }
  // printf's text for a format of plain characters, %%, %d, %i, %u, and %f
  // or %.Nf (N up to 9) of a float, written here: a mission opens with a
  // float printed for most of its nodes, and the C library's float printing
  // is a large share of a node's open. -1 for anything else (a flag, a
  // width, another conversion or type, too long a text): the caller then
  // asks snprintf.
  static int FormatNumbers(char* out, size_t size, const char* format, const Number* numbers, size_t count);
  static void Widen(qzWideString& line, const char* text, int length);
  qzWideString& Line(int32_t index) { return index < kInline ? first_[index] : more_[index - kInline]; }
  const qzWideString& Line(int32_t index) const { return index < kInline ? first_[index] : more_[index - kInline]; }

  int32_t count_ = 0;
  qzWideString first_[kInline];
  std::vector<qzWideString> more_;
};

class qzEditLabelNode : public qzEditNode {
 public:
  // 150 wide; the lines, the title and a margin high.
  qzEditPoint GetSize() override;
  bool CanLinkTo(qzEditNode* target, int32_t kind) override;
  bool AcceptsLinkFrom(qzEditNode* source, int32_t kind) override;
  void Draw(qzEditPainter& painter) override;

  int32_t nodeKind = 0;  // kMissionNodeKind marks the root mission node
  qzEditLabel label;
};

// The node behind each entity ID of a document's scene: the entity asked
// with qzGetNode. Kept between changes of the scene and built again after
// one, so drawing and picking look IDs up without searching the scene.
class qzEditNodeIndex : public qzSceneObserver {
 public:
  explicit qzEditNodeIndex(qzScene& scene);
  // Null for an ID not in the scene or an entity that is no editor node.
  // Picking asks once per link of every node: the table lookup is inline.
  qzEditLabelNode* NodeOf(int32_t id) {
    if (!dirty_ && sparse_.empty()) {
      const int64_t at = static_cast<int64_t>(id) - first_;
      return at >= 0 && at < static_cast<int64_t>(dense_.size()) ? dense_[static_cast<size_t>(at)] : nullptr;
    }
    return Lookup(id);
  }

  void EntityAdded(qzEntity*) override { dirty_ = true; }
  void EntityRemoved(qzEntity*) override { dirty_ = true; }
  void EntityUnlinked(qzEntity*) override { dirty_ = true; }
  void Clear() override { dirty_ = true; }

 private:
  void Rebuild();
  qzEditLabelNode* Lookup(int32_t id);

  qzScene& scene_;
  bool dirty_ = true;
  int64_t first_ = 0;
  std::vector<qzEditLabelNode*> dense_;  // by ID - first_, when the IDs are close together
  std::vector<std::pair<int32_t, qzEditLabelNode*>> sparse_;
};

// "True" when the flag's low byte is set, else "False".
qzWideString BoolText(int32_t flag);
// Whether the point lies within two units of the line between the centres,
// inside the line's bounding box.
bool NearLine(const qzEditNode& a, const qzEditNode& b, int32_t x, int32_t y);
bool NearLine(qzEditPoint a, qzEditPoint b, int32_t x, int32_t y);

// Here, so that a pick's walk over every node has it inline.
inline bool qzEditNode::PickLink(qzEditNodeIndex& nodes, int32_t x, int32_t y, int32_t& targetId, int32_t& kind) const {
  // The node's own centre only once it has a link to test.
  bool centred = false;
  qzEditPoint from;
  auto near = [&](int32_t id) {
    const qzEditLabelNode* target = nodes.NodeOf(id);
    if (!target) return false;
    if (!centred) {
      from = Centre();
      centred = true;
    }
    return NearLine(from, target->Centre(), x, y);
  };
  for (uint32_t kinds = linkKinds; kinds != 0; kinds &= kinds - 1) {
    const int32_t k = __builtin_ctz(kinds);
    if (linkListCount[k] > 0) {
      for (int32_t i = 0; i < linkListCount[k]; ++i) {
        for (int32_t id : *linkLists[k][i]) {
          if (!near(id)) continue;
          targetId = id;
          kind = k;
          return true;
        }
      }
    } else if (linkFields[k] && near(*linkFields[k])) {
      targetId = *linkFields[k];
      kind = k;
      return true;
    }
  }
  return false;
}

// Where the segment from the rectangle's centre toward the point leaves it.
qzEditPoint BorderPoint(const qzEditRect& rect, qzEditPoint point);
// The outer ends of the two strokes of an arrowhead at end, pointing the way
// from the centre from to the centre to.
void ArrowHead(qzEditPoint from, qzEditPoint to, qzEditPoint end, qzEditPoint& first, qzEditPoint& second);
// The pen of a link of the kind.
qzEditPen LinkPen(int32_t kind, bool selected);
