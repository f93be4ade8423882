// qzEditCanvas, what the canvas view does without its window: the mapping
// from window pixels to canvas units with its zoom, the scroll sizes, the
// drawing order, the mouse and key actions of the palette's current tool,
// and the hand-over of the mission (or the selection) to the running game.
// The window that shows it forwards its events and answers qzEditCanvasWindow.
#pragma once

#include <cstdint>

#include "editor/edit_painter.h"
#include "editor/edit_selection.h"

class CVantoralEditorDoc;
class qzEditLabelNode;
class qzScriptGame;

// The tool palette as the canvas sees it.
class qzEditPalette {
 public:
  virtual ~qzEditPalette() = default;
  virtual int32_t GetTool() const = 0;
  virtual void SelectTool(int32_t tool) = 0;
};

// A palette that only keeps the current tool (the select tool at first).
class qzEditToolChoice : public qzEditPalette {
 public:
  int32_t GetTool() const override { return tool; }
  void SelectTool(int32_t chosen) override { tool = chosen; }
  int32_t tool = 1;
};

// What the canvas asks of the window it is shown in.
class qzEditCanvasWindow {
 public:
  virtual ~qzEditCanvasWindow() = default;
  virtual void Repaint() {}
  // The scrollable size in device units; the range starts at 0.
  virtual void SetScrollSizes(int32_t width, int32_t height) {
    (void)width;
    (void)height;
  }
  // The scroll position in device units.
  virtual qzEditPoint ScrollPosition() const { return {}; }
};

// The Delete key's virtual key code.
constexpr uint32_t kKeyDelete = 46;

class qzEditCanvas {
 public:
  // The window may be null (nothing is shown).
  qzEditCanvas(qzEditPalette& palette, qzEditCanvasWindow* window);

  // The view's document is known: the selection works on it and the scroll
  // sizes follow its nodes.
  void OnInitialUpdate(CVantoralEditorDoc* document);
  // The rubber band, every node's links, then every node, in document order.
  void OnDraw(qzEditPainter& painter);

  void OnLButtonDown(qzEditPoint point, bool ctrl);
  void OnMouseMove(qzEditPoint point, bool leftHeld);
  void OnLButtonUp(qzEditPoint point, bool ctrl);
  void OnLButtonDblClk(qzEditPoint point);
  // Back to the select tool.
  void OnRButtonDown();
  // The zoom by a tenth of the wheel's delta; the window then scrolls.
  void OnMouseWheel(int16_t delta);
  void OnKeyDown(uint32_t key);

  // Zoom values 6 to 199; others are ignored.
  void SetZoom(int32_t value);
  void ZoomIn();
  void ZoomOut();

  // Saves the whole mission to "Temp.qzScript" and has the running game's
  // script game load and start it; nothing without one. A mission without a
  // root, or a file that cannot be written, starts nothing and says why.
  void RunMission();
  // The same with the selected nodes as the file's roots; with none
  // selected, it says so and the running mission goes on.
  void RunSelection();

  // Window pixels to canvas units, scrolling included.
  qzEditPoint ToCanvas(qzEditPoint point) const;
  void UpdateScrollSizes();
  // The node's top-left corner at (x, y); it joins the document and is
  // selected.
  void PlaceNode(qzEditLabelNode* node, int32_t x, int32_t y, bool exclusive);

  int32_t Zoom() const { return viewportExtent.x; }
  CVantoralEditorDoc* Document() const { return selection.document; }

  qzEditSelection selection;
  qzEditPoint dragStart;
  qzEditPoint lastPoint;
  qzEditPoint windowExtent{100, 100};
  qzEditPoint viewportExtent{80, 80};
  qzEditRect band;
  uint8_t bandActive = 0;

 private:
  void Repaint() { window_->Repaint(); }
  // Loads and starts the file when it was written; else says so.
  void HandOver(qzScriptGame& game, bool written);
  void NotRun(const qzWideString& why);

  qzEditPalette& palette_;
  qzEditCanvasWindow* window_;
};
