// What the editor tests share: a painter that records what is drawn, a
// person at the screen played by a script (dialog steps, boxes, beeps), the
// editor's shared state reset around each test in a game folder of its own,
// and the construct description of mission files (qzscript_format.py).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "editor/edit_canvas.h"
#include "editor/edit_dialog.h"
#include "editor/edit_painter.h"
#include "editor/edit_ui.h"
#include "editor/editor_state.h"
#include "engine/files/folder_source.h"
#include "tests/engine/files/files_fixture.h"
#include "tests/support/command_output.h"
#include "tools/script/mission_writer.h"

inline std::string Utf8(const qzWideString& text) { return qzWideToUtf8(text); }

inline std::string Colour(qzColorRef c) {
  return std::to_string(c & 0xFF) + "," + std::to_string((c >> 8) & 0xFF) + "," + std::to_string((c >> 16) & 0xFF);
}

inline std::string RectText(const qzEditRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

inline std::string PointText(qzEditPoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Every call as a line: "save", "clip L,T,R,B", "rect L,T,R,B fill R,G,B",
// "fill L,T,R,B R,G,B", "text X,Y 'TEXT' R,G,B", "line X,Y X,Y WIDTH R,G,B".
class RecordingPainter : public qzEditPainter {
 public:
  void SetMapping(qzEditPoint window, qzEditPoint viewport) override {
    calls.push_back("map " + PointText(window) + " " + PointText(viewport));
  }
  void Save() override { calls.push_back("save"); }
  void Restore() override { calls.push_back("restore"); }
  void Clip(const qzEditRect& r) override { calls.push_back("clip " + RectText(r)); }
  void Rectangle(const qzEditRect& r, bool filled, qzColorRef fill) override {
    calls.push_back("rect " + RectText(r) + (filled ? " fill " + Colour(fill) : " hollow"));
  }
  void FillRect(const qzEditRect& r, qzColorRef colour) override {
    calls.push_back("fill " + RectText(r) + " " + Colour(colour));
  }
  void Text(int32_t x, int32_t y, const qzWideString& text, const qzEditFont& font, qzColorRef colour) override {
    calls.push_back(
        "text " + std::to_string(x) + "," + std::to_string(y) + " '" + Utf8(text) + "' " + Colour(colour) +
        (font.height == 16 && font.weight == 700 && qzWideString(font.face) == u"Arial" ? "" : " odd font"));
  }
  void Line(qzEditPoint from, qzEditPoint to, const qzEditPen& pen) override {
    calls.push_back("line " + PointText(from) + " " + PointText(to) + " " + std::to_string(pen.width) + " " +
                    Colour(pen.colour));
  }
  int32_t TextHeight(const qzEditFont&) override { return textHeight; }

  // The calls that start with a word.
  std::vector<std::string> Only(const std::string& word) const {
    std::vector<std::string> out;
    for (const std::string& call : calls)
      if (call.compare(0, word.size() + 1, word + " ") == 0) out.push_back(call);
    return out;
  }

  std::vector<std::string> calls;
  int32_t textHeight = 16;
};

struct Box {
  std::string text;
  std::string caption;
  uint32_t style;
  bool operator==(const Box& b) const { return text == b.text && caption == b.caption && style == b.style; }
};

inline std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "{'" << b.text << "', '" << b.caption << "', " << b.style << "}";
}

// Plays the person: each dialog the editor runs takes the next step of the
// script (none: the close box); every box is read and answered with the next
// of the answers, OK when there are none.
class ScriptedUi : public qzEditUi {
 public:
  using Step = std::function<void(qzEditDialog&)>;

  int32_t RunDialog(qzEditDialog& dialog) override {
    dialogs.push_back(Utf8(dialog.Spec().caption));
    dialog.OnInitDialog();
    if (!steps.empty()) {
      Step step = steps.front();
      steps.pop_front();
      step(dialog);
    }
    if (!dialog.Ended()) dialog.OnCancel();
    return dialog.Result();
  }
  int32_t ShowMessage(const qzWideString& text, const qzWideString& caption, uint32_t style) override {
    boxes.push_back({Utf8(text), Utf8(caption), style});
    if (answers.empty()) return kIdOk;
    const int32_t answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void Beep(uint32_t style) override { beeps.push_back(style); }

  std::deque<Step> steps;
  std::vector<std::string> dialogs;
  std::vector<Box> boxes;
  std::deque<int32_t> answers;
  std::vector<uint32_t> beeps;
};

// Typing into a control of a running dialog.
inline void Type(qzEditDialog& dialog, int32_t id, const char16_t* text) {
  qzEditControl* control = dialog.Control(id);
  ASSERT_NE(control, nullptr) << id;
  control->text = text;
}

inline std::string Shown(qzEditDialog& dialog, int32_t id) {
  qzEditControl* control = dialog.Control(id);
  return control ? Utf8(control->text) : "(no control " + std::to_string(id) + ")";
}

// The command that runs one of the editor tests' python scripts with
// Debian's python3.
inline std::string EditorScript(const char* name) {
  const char* source = std::getenv("CORVANTIS_SOURCE_DIR");
  return std::string("/usr/bin/python3 '") + (source ? source : ".") + "/tests/editor/" + name + "'";
}

// The construct description's outline of a mission file below the current
// folder; empty, with a failure, when it is not a complete mission.
inline std::string Outline(const std::string& path) {
  return CommandOutput(EditorScript("qzscript_format.py") + " outline '" + path + "'");
}

// The window point over a canvas point at the canvas's starting zoom of 80
// (exact for multiples of 5).
inline qzEditPoint At(int32_t x, int32_t y) { return {x * 4 / 5, y * 4 / 5}; }

// A left click on the canvas at a canvas point.
inline void ClickAt(qzEditCanvas& canvas, int32_t x, int32_t y, bool ctrl = false) {
  canvas.OnLButtonDown(At(x, y), ctrl);
  canvas.OnLButtonUp(At(x, y), ctrl);
}

// Pressing the left button at one canvas point, moving through the midpoint
// to another, and releasing it there.
inline void DragAt(qzEditCanvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  canvas.OnLButtonDown(At(x0, y0), false);
  canvas.OnMouseMove(At((x0 + x1) / 2, (y0 + y1) / 2), true);
  canvas.OnMouseMove(At(x1, y1), true);
  canvas.OnLButtonUp(At(x1, y1), false);
}

inline void ResetEditorState() {
  qzEditorRunning = false;
  qzEditorScene = nullptr;
  qzEditorSelection.clear();
}

// A game folder with a folder source, the scripted person, and the shared
// state cleared before and after.
class EditorTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    qzFileSystem::AddSource(new qzFolderSource);
    ResetEditorState();
    qzSetEditorUi(&ui);
  }
  void TearDown() override {
    qzSetEditorUi(nullptr);
    ResetEditorState();
    GameFolderTest::TearDown();
  }

  // A mission file from a description of the independent writer.
  void WriteMissionFile(const std::string& path, const std::string& description) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(WriteMission(description, bytes, error)) << error;
    Write(path, std::string(bytes.begin(), bytes.end()));
  }
  std::string FileBytes(const std::string& path) {
    std::ifstream in(std::filesystem::path(dir_.Path()) / path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  ScriptedUi ui;
};
