#include "editor/editor_document.h"

#include <algorithm>
#include <memory>
#include <string>

#include "editor/edit_node.h"
#include "editor/edit_selection.h"
#include "editor/edit_ui.h"
#include "editor/editor_state.h"
#include "editor/nodes/edit_mission.h"
#include "editor/tool_table.h"
#include "engine/core/entity.h"
#include "engine/core/format.h"
#include "engine/files/file_system.h"
#include "engine/files/write_stream.h"
#include "engine/log/log_hub.h"
#include "framework/core/engine.h"
#include "multiplayer/net/net_host_node.h"
#include "script/serialize.h"
#include "sys/files.h"
#include "world/session/game_session.h"

namespace {

// The file dialog may have moved the working folder; the running game reads
// its files from the one it started in.
void RestoreGameFolder() {
  if (g_gameSession && g_engine) g_engine->RestoreWorkingDirectory();
}

}  // namespace

CVantoralEditorDoc::CVantoralEditorDoc()
    : scene(std::make_unique<qzNetHostNode>()), index_(std::make_unique<qzEditNodeIndex>(*scene)) {
  qzEditorScene = scene.get();
}

CVantoralEditorDoc::~CVantoralEditorDoc() {
  if (qzEditorScene == scene.get()) qzEditorScene = nullptr;
  ForgetPublishedSelection(scene.get());
  for (qzEditSelection* selection : std::vector<qzEditSelection*>(selections_)) selection->SetDocument(nullptr);
  root = nullptr;
  for (qzEditLabelNode* node : nodes) delete node;
  nodes.clear();
  scene.reset();
  index_.reset();
}

bool CVantoralEditorDoc::OnNewDocument() {
  auto* mission = new qzEditMission;
  const qzEditPoint size = mission->GetSize();
  mission->SetRect({100, 100, 100 + size.x, 100 + size.y});
  scene->AddEntity(mission->GetEntity());
  root = mission;
  nodes.push_back(mission);
  return true;
}

bool CVantoralEditorDoc::OnOpenDocument(const qzWideString& path) {
  RestoreGameFolder();
  std::unique_ptr<qzReadStream> stream(qzFileSystem::Open(path));
  // A name nothing has yet is where the author means to start a mission.
  if (stream->Size() < 0 && !sysPathTaken(qzWideToUtf8(path))) return OnNewDocument();
  qzRefusal stop;
  bool stopped = true;
  std::vector<int32_t> roots;
  if (stream->Size() < 0) {
    // A folder, or a file this program may not read: Save must not take it
    // for a new one.
    stop.Note(-1, "the file cannot be read");
  } else {
    qzSerializeLoad reader;
    reader.scene = scene.get();
    BuildToolTable();
    for (int32_t tool = 1; tool < kToolCount; ++tool) {
      if (qzEditNodeFactory* factory = ToolFactory(tool)) {
        factory->document = this;
        reader.RegisterFactory(factory);
      }
    }
    qzEditNodeFactoryOf<qzEditMission> rootFactory;
    rootFactory.document = this;
    reader.RegisterFactory(&rootFactory);
    reader.LoadStream(*stream, roots, true);
    for (int32_t tool = 1; tool < kToolCount; ++tool)
      if (qzEditNodeFactory* factory = ToolFactory(tool)) factory->document = nullptr;
    stopped = reader.Stopped();
    stop = reader.StopReason();
    // A second mission, or anything else, after the first: Save would write
    // the first alone.
    const int32_t after = stopped ? 0 : stream->Remaining();
    if (after > 0) {
      stopped = true;
      if (after == 1) stop.Note(stream->Tell(), "1 byte after the mission's end");
      else stop.Note(stream->Tell(), "%d bytes after the mission's end", after);
    }
  }
  // One node is looked for: the index of every node is built when the
  // canvas first draws or picks, not here.
  root = nullptr;
  if (qzEntity* first = roots.empty() ? nullptr : scene->FindEntity(roots.front()))
    first->HandleMessage(qzGetNodeMessage.id, &root, static_cast<int32_t>(sizeof root), 0);
  otherRoots_.assign(roots.begin() + (roots.empty() ? 0 : 1), roots.end());
  readInPart_.clear();
  if (stopped) {
    // Saved over, the file would lose what could not be read: the author
    // hears of it now, and Save asks before it writes.
    readInPart_ = path;
    qzWideString text;
    qzFormat(text,
             "Reading %s stopped%s.\nOnly what was read before is open; Save asks before it writes over the file.",
             path, stop.Tail());
    qzEditorUi().ShowMessage(text, kEditorRegistryKey, kBoxOk | kBoxIconWarning);
  }
  return true;
}

bool CVantoralEditorDoc::OnSaveDocument(const qzWideString& path) {
  if (!root) {
    qzEditorUi().ShowMessage(u"The mission has no root node", kEditorRegistryKey, kBoxOk);
    return false;
  }
  if (!readInPart_.empty() && path == readInPart_) {
    qzWideString question;
    qzFormat(question,
             "%s was read only in part. Saving writes what was read over the whole file.\nSave over it anyway?", path);
    if (qzEditorUi().ShowMessage(question, kEditorRegistryKey, kBoxYesNo | kBoxIconWarning) != kIdYes) return false;
  }
  const MissionBytes mission = WriteMission();
  if (mission.unlinked > 0) {
    // They cannot be kept as roots of their own: the game starts every root
    // when the mission starts.
    qzWideString question;
    if (mission.unlinked == 1)
      question = u"1 node is not linked from the mission and will not be saved. Save without it?";
    else
      qzFormat(question, "%d nodes are not linked from the mission and will not be saved. Save without them?",
               mission.unlinked);
    if (qzEditorUi().ShowMessage(question, kEditorRegistryKey, kBoxYesNo | kBoxIconWarning) != kIdYes) return false;
  }
  if (!WriteFile(path, mission.bytes)) {
    qzWideString text;
    qzFormat(text, "Mission not saved: %s cannot be written", path);
    qzEditorUi().ShowMessage(text, kEditorRegistryKey, kBoxOk | kBoxIconError);
    return false;
  }
  if (path == readInPart_) readInPart_.clear();
  if (mission.tooDeep > 0) {
    qzWideString text;
    if (mission.tooDeep == 1)
      qzFormat(text,
               "Not every node could be saved: 1 node lies deeper in a chain of links than the %d levels a mission "
               "file can hold and was left out.",
               kMaxDefinitionDepth);
    else
      qzFormat(text,
               "Not every node could be saved: %d nodes lie deeper in a chain of links than the %d levels a mission "
               "file can hold and were left out.",
               mission.tooDeep, kMaxDefinitionDepth);
    // The file lacks what the document holds: the mark stays, so closing
    // still asks.
    qzEditorUi().ShowMessage(text, kEditorRegistryKey, kBoxOk | kBoxIconWarning);
    return true;
  }
  modified_ = false;
  qzEditorUi().ShowMessage(u"Mission saved", kEditorRegistryKey, kBoxOk);
  return true;
}

bool CVantoralEditorDoc::SaveMission(const qzWideString& path) {
  if (!root) return false;
  const MissionBytes mission = WriteMission();
  if (mission.unlinked > 0)
    LogWarning(g_logHub, "%s is written without the nodes no link reaches from the mission: %d", path,
               mission.unlinked);
  return WriteFile(path, mission.bytes);
}

CVantoralEditorDoc::MissionBytes CVantoralEditorDoc::WriteMission() {
  MissionBytes mission;
  qzSerializeSave writer;
  writer.scene = scene.get();
  writer.contentVersion = kScriptContentVersion;
  // The mission's other roots go too: a spawner started on its own is part
  // of the mission although no link reaches it.
  std::vector<int32_t> roots{root->EntityId()};
  roots.insert(roots.end(), otherRoots_.begin(), otherRoots_.end());
  qzMemoryWriteStream bytes;
  writer.SaveStream(bytes, roots);
  mission.bytes = bytes.Bytes();
  for (qzEditLabelNode* node : nodes)
    if (const int32_t id = node->EntityId(); id != 0 && !writer.Reached(id)) ++mission.unlinked;
  mission.tooDeep = writer.LeftOut();
  return mission;
}

bool CVantoralEditorDoc::WriteFile(const qzWideString& path, const std::vector<uint8_t>& bytes) {
  std::string reason;
  const bool written = qzSaveFile(path, bytes, &reason);
  if (!written) LogWarning(g_logHub, "%s cannot be written (%hs)", path, reason);
  RestoreGameFolder();
  return written;
}

bool CVantoralEditorDoc::SaveSelection(const qzWideString& path, const std::vector<int32_t>& ids) {
  qzSerializeSave writer;
  writer.scene = scene.get();
  writer.contentVersion = kScriptContentVersion;
  const bool written = writer.SaveFile(path, ids);
  RestoreGameFolder();
  return written;
}

void CVantoralEditorDoc::AddNode(qzEditLabelNode* node) {
  nodes.push_back(node);
  if (qzEntity* entity = node->GetEntity()) scene->AddEntity(entity);
}

void CVantoralEditorDoc::RemoveNode(qzEditLabelNode* node) {
  auto it = std::find(nodes.begin(), nodes.end(), node);
  if (it == nodes.end()) return;
  nodes.erase(it);
  for (qzEditSelection* selection : selections_) selection->Forget(node);
  if (const int32_t id = node->EntityId()) {
    otherRoots_.erase(std::remove(otherRoots_.begin(), otherRoots_.end(), id), otherRoots_.end());
    // A single-link field that kept naming the node would hold a link no
    // one sees or can pick, and refuse every new one of its kind.
    for (qzEditLabelNode* other : nodes) other->ForgetLinkField(id);
  }
  // A root read from a selection file is an ordinary node and may go; the
  // next of the file's roots takes its place, so that the rest can still be
  // saved, and without one the document has no root rather than a freed one.
  if (root == node) {
    root = nullptr;
    for (auto next = otherRoots_.begin(); next != otherRoots_.end(); ++next) {
      if (qzEditLabelNode* other = NodeOf(*next)) {
        root = other;
        otherRoots_.erase(next);
        break;
      }
    }
  }
  if (qzEntity* entity = node->GetEntity()) scene->RemoveEntity(entity);
  delete node;
}

qzEditLabelNode* CVantoralEditorDoc::NodeOf(int32_t id) { return index_->NodeOf(id); }

void CVantoralEditorDoc::AttachSelection(qzEditSelection* selection) {
  if (std::find(selections_.begin(), selections_.end(), selection) == selections_.end())
    selections_.push_back(selection);
}

void CVantoralEditorDoc::DetachSelection(qzEditSelection* selection) {
  selections_.erase(std::remove(selections_.begin(), selections_.end(), selection), selections_.end());
}
