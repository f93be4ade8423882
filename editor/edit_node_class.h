// The pattern every node-editor class follows: one object is both a box on
// the canvas (qzEditLabelNode, first) and a complete game script node (the
// game class, second). The box's rectangle is the game node's editor
// rectangle and links live in the game node's ID lists, so the game's own
// save and load keep them; the class answers with its own name and the game
// class's ID, so a saved mission names only game classes.
//
// A class is written as
//   class qzEditTimeTrigger : public qzEditNodeOf<qzEditTimeTrigger, qzTimeTrigger> {
//     QZ_DECLARE_EDITOR_TYPE(qzEditTimeTrigger, qzTimeTrigger)
//    public:
//     qzEditTimeTrigger();     // title, line count, UpdateLabel, link bindings
//     void UpdateLabel();      // lines from the game fields, the two body colours
//   };
// A placeable class also sets `static constexpr bool kPlaceable = true;` and
// defines `void SetOrientation(qzTriggerSendOrientation*)`.
#pragma once

#include <cstdint>

#include "editor/edit_node.h"
#include "script/serialize.h"
#include "script/trigger.h"
#include "script/trigger_messages.h"

template <class Editor, class Game>
class qzEditNodeOf : public qzEditLabelNode, public Game {
 public:
  static constexpr bool kPlaceable = false;

  qzEditNodeOf() {
    if constexpr (Editor::kPlaceable)
      QZ_REGISTER_HANDLER(s_editMessages, qzTriggerSendOrientationMessage.id, &OnSendOrientation);
    QZ_REGISTER_HANDLER(s_editMessages, qzSerializeLoadMessage.id,
                        (qzForwardRecord<qzEditNodeOf, qzSerializeLoad, &qzEditNodeOf::Load>));
    QZ_REGISTER_HANDLER(s_editMessages, qzGetNodeMessage.id, &OnGetNode);
  }

  qzEditRect GetRect() const override { return {Game::rect[0], Game::rect[1], Game::rect[2], Game::rect[3]}; }
  void SetRect(const qzEditRect& r) override {
    Game::rect[0] = r.left;
    Game::rect[1] = r.top;
    Game::rect[2] = r.right;
    Game::rect[3] = r.bottom;
  }
  qzEntity* GetEntity() override { return static_cast<Game*>(this); }
  void GetNode(qzEditLabelNode** out) { *out = this; }

  // The game's load, then the label from the loaded fields.
  void Load(qzSerializeLoad* reader) override {
    Game::Load(reader);
    static_cast<Editor*>(this)->UpdateLabel();
  }
  // For classes whose label shows no field.
  void UpdateLabel() {}

  // The editor class's own handlers first, then the game class's.
  bool CanHandle(int32_t id) override { return s_editMessages.Find(id) != nullptr || Game::CanHandle(id); }
  int32_t HandleMessage(int32_t id, void* data, int32_t size, int32_t extra) override {
    if (auto handler = s_editMessages.Find(id)) {
      handler(*this, data, size, extra);
      return 1;
    }
    return Game::HandleMessage(id, data, size, extra);
  }

  // How many handlers the class's own table holds.
  static size_t EditorHandlerCount() { return s_editMessages.Size(); }

 private:
  static int32_t OnGetNode(qzEditNodeOf& node, void* data, int32_t size, int32_t) {
    if (data && size >= static_cast<int32_t>(sizeof(qzEditLabelNode*)))
      node.GetNode(static_cast<qzEditLabelNode**>(data));
    return 0;
  }
  static int32_t OnSendOrientation(qzEditNodeOf& node, void* data, int32_t size, int32_t) {
    if (data && size >= static_cast<int32_t>(sizeof(qzTriggerSendOrientation)))
      static_cast<Editor&>(node).SetOrientation(static_cast<qzTriggerSendOrientation*>(data));
    return 0;
  }

  static inline qzMessageTable<qzEditNodeOf> s_editMessages;
};
