// Shader instances over the shared, reference-counted shader files.
#include "render/shaders/shader_instance.h"

#include <algorithm>

#include "engine/files/resource_factory.h"
#include "render/shaders/shader_file.h"
#include "render/video/d3d9_video.h"

namespace {

// Lets many shader instances share one loaded file per path while each keeps its own style,
// technique choice and binding caches. The constructor finds or loads the file, raises its use
// count and builds tables shaped like the file's tree, so the same indices serve both. Drawing
// calls turn a row into a style index, take the selected technique and pass the work to the file
// along with the instance's caches. Deleting the last instance of a file deletes the file too.
std::vector<qzShaderFile*>& LoadedFiles() {
  static std::vector<qzShaderFile*> files;
  return files;
}

int32_t g_detailLevel = 0;

}  // namespace

// Validation done under the old level no longer counts, so it is cleared along with the change.
// The techniques selected in existing instances are not touched here.
void qzShaderInstance::SetDetailLevel(int32_t level) {
  g_detailLevel = level;
  for (qzShaderFile* file : LoadedFiles()) {
    file->ClearValidation();
    file->detailLevel = level;
  }
}

int32_t qzShaderInstance::DetailLevel() { return g_detailLevel; }
size_t qzShaderInstance::LoadedFileCount() { return LoadedFiles().size(); }

// When no file is found, file_ stays null and currentStyle_ stays -1; the other methods test for
// that and refuse, so the object is still usable and deletable.
qzShaderInstance::qzShaderInstance(qzVideo* video, const qzWideString& name)
    : video_(video), self_(std::make_shared<qzShaderInstance*>(this)) {
  path_ = qzShaderFactory().FindFile(name, true);
  if (path_.empty()) return;
  for (qzShaderFile* file : LoadedFiles()) {
    if (file->GetName() == path_) file_ = file;
  }
  if (!file_) {
    file_ = new qzShaderFile(video, path_);
    file_->detailLevel = g_detailLevel;
    LoadedFiles().push_back(file_);
  }
  // A new file starts at zero, so this line counts its first user as well as later ones; the
  // destructor takes the same one off.
  file_->useCount += 1;
  for (const qzShaderStyle& style : file_->Styles()) {
    Style tables;
    for (const qzShaderTechnique& technique : style.techniques) {
      Technique t;
      for (const qzShaderPass& pass : technique.passes) {
        // Creates one empty cache pair per fragment and copies the pass's Index, which Caches
        // needs to find the same pass as the file does.
        t.passes.push_back({pass.index, std::vector<Fragment>(pass.fragments.size())});
      }
      tables.techniques.push_back(std::move(t));
    }
    // -1 marks a style without techniques, so callers can test for a negative number before
    // indexing.
    tables.selected = tables.techniques.empty() ? -1 : 0;
    styles_.push_back(std::move(tables));
  }
  // Set to 0 even if the file has no styles; SelectedTechnique's range check then answers -1.
  currentStyle_ = 0;
}

// References are told first, through the shared pointer, that the instance is gone. The file
// leaves the list before it is deleted, so a later constructor cannot pick up a dangling pointer.
qzShaderInstance::~qzShaderInstance() {
  *self_ = nullptr;
  if (auto* video = dynamic_cast<D3D9Video*>(video_)) {
    auto& list = video->instances_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  if (file_ && --file_->useCount <= 0) {
    auto& files = LoadedFiles();
    files.erase(std::remove(files.begin(), files.end(), file_), files.end());
    delete file_;
  }
}

qzShaderParams* qzShaderInstance::SetParameterSource(qzShaderParams* block) {
  for (Style& style : styles_) {
    for (Technique& technique : style.techniques) {
      for (Pass& pass : technique.passes) {
        for (Fragment& fragment : pass.fragments) {
          std::fill(fragment.vertex.begin(), fragment.vertex.end(), nullptr);
          std::fill(fragment.pixel.begin(), fragment.pixel.end(), nullptr);
        }
      }
    }
  }
  // The call names the base class because this class's SetParent forwards to SetParameterSource;
  // an unqualified call would recurse without end.
  return qzShaderParams::SetParent(block);
}

// The copy goes through the constructor, so it starts at the first style and first techniques and
// not at this instance's selections. It is not added to the video's list, so the caller has to
// delete it.
qzShaderInstance* qzShaderInstance::Clone() {
  return new qzShaderInstance(file_ ? file_->Video() : video_, file_ ? file_->GetName() : path_);
}

void qzShaderInstance::GetName(qzWideString& out) const { out = file_ ? file_->GetName() : qzWideString(); }

bool qzShaderInstance::SelectStyle(const qzWideString& name) {
  if (!file_) return false;
  const auto& styles = file_->Styles();
  for (size_t i = 0; i < styles.size(); ++i) {
    if (styles[i].name == name) {
      currentStyle_ = static_cast<int32_t>(i);
      return true;
    }
  }
  return false;
}

bool qzShaderInstance::SetStyleIndex(int32_t index) {
  // An index outside the file's styles is refused rather than kept.
  if (!file_ || index < 0 || index >= static_cast<int32_t>(styles_.size())) return false;
  currentStyle_ = index;
  return true;
}

// ID 0 is refused because it stands for the current style in StyleIndexById and selects nothing
// new. On failure the current style is kept.
bool qzShaderInstance::SelectStyleById(int32_t id) {
  const int32_t index = file_ && id != 0 ? StyleIndexById(id) : -1;
  if (index < 0) return false;
  currentStyle_ = index;
  return true;
}

// Takes the first technique in file order whose detailId reaches the wanted detail, else the last.
// With 0, 1 and 3, a detail of 2 picks index 2, and 4 also falls back to index 2. Order matters:
// with 3 before 1, a detail of 1 picks the 3.
void qzShaderInstance::SelectTechnique(int32_t detail) {
  if (!file_ || currentStyle_ < 0 || currentStyle_ >= static_cast<int32_t>(styles_.size())) return;
  const auto& techniques = file_->Styles()[currentStyle_].techniques;
  if (techniques.empty()) return;
  int32_t chosen = static_cast<int32_t>(techniques.size()) - 1;
  for (size_t i = 0; i < techniques.size(); ++i) {
    if (techniques[i].detailId >= detail) {
      chosen = static_cast<int32_t>(i);
      break;
    }
  }
  styles_[currentStyle_].selected = chosen;
}

int32_t qzShaderInstance::StyleIndexById(int32_t id) const {
  if (!file_) return -1;
  if (id == 0) return -2;
  const auto& styles = file_->Styles();
  for (size_t i = 0; i < styles.size(); ++i) {
    if (styles[i].id == id) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t qzShaderInstance::SelectedTechnique(int32_t style) const {
  if (style < 0 || style >= static_cast<int32_t>(styles_.size())) return -1;
  return styles_[style].selected;
}

int32_t qzShaderInstance::HasValidTechnique(int32_t styleId) {
  if (!file_) return -1;
  const int32_t style = Row(StyleIndexById(styleId));
  // This check also proves that style is a valid index, since styles_ has one entry per style of
  // the file; the lookup below relies on it.
  if (SelectedTechnique(style) < 0) return -1;
  for (const qzShaderTechnique& technique : file_->Styles()[style].techniques) {
    if (technique.validated) return 1;
  }
  return 0;
}

void qzShaderInstance::ApplyAllFragments() {
  const int32_t technique = SelectedTechnique(currentStyle_);
  if (!file_ || technique < 0) return;
  const int32_t passes = static_cast<int32_t>(file_->Styles()[currentStyle_].techniques[technique].passes.size());
  for (int32_t pass = 0; pass < passes; ++pass) {
    const int32_t fragments = GetFragmentCount(pass, -2);
    for (int32_t i = 0; i < fragments; ++i) ApplyFragment(pass, i, -2);
  }
}

uint32_t qzShaderInstance::GetPassMask(int32_t styleId) {
  if (!file_) return 0;
  const int32_t style = Row(StyleIndexById(styleId));
  const int32_t technique = SelectedTechnique(style);
  return technique < 0 ? 0 : file_->PassMask(style, technique);
}

int32_t qzShaderInstance::Validate() {
  if (!file_ || SelectedTechnique(currentStyle_) < 0) return -1;
  // BeginPass may change the selected technique, so it is read again afterwards and not kept from
  // the check above.
  BeginPass(0, -2);
  return SelectedTechnique(currentStyle_);
}

bool qzShaderInstance::BeginPass(int32_t pass, int32_t row) {
  const int32_t style = Row(row);
  if (!file_ || row == -1 || SelectedTechnique(style) < 0) return false;
  // The selection is passed by reference, so the file can switch the technique for this instance
  // while others sharing the file keep theirs.
  return file_->BeginPass(style, styles_[style].selected, pass, this);
}

int32_t qzShaderInstance::GetFragmentCount(int32_t pass, int32_t row) const {
  const int32_t style = Row(row);
  if (!file_ || row == -1) return 0;
  const int32_t technique = SelectedTechnique(style);
  return technique < 0 ? 0 : file_->FragmentCount(style, technique, pass);
}

// Follows FindPass step by step, including the fall back to the first pass; otherwise bindings of
// one fragment could be cached under another. Null means no technique, no pass or a fragment
// number out of range.
qzShaderInstance::Fragment* qzShaderInstance::Caches(int32_t style, int32_t pass, int32_t fragment) {
  const int32_t technique = SelectedTechnique(style);
  if (technique < 0) return nullptr;
  auto& passes = styles_[style].techniques[technique].passes;
  if (passes.empty()) return nullptr;
  Pass* found = &passes.front();
  for (Pass& p : passes) {
    if (p.index == pass) {
      found = &p;
      break;
    }
  }
  if (fragment < 0 || fragment >= static_cast<int32_t>(found->fragments.size())) return nullptr;
  return &found->fragments[fragment];
}

bool qzShaderInstance::ApplyFragment(int32_t pass, int32_t fragment, int32_t row) {
  const int32_t style = Row(row);
  if (!file_ || row == -1) return false;
  Fragment* caches = Caches(style, pass, fragment);
  if (!caches) return false;
  return file_->ApplyFragment(style, SelectedTechnique(style), pass, fragment, this, caches->vertex, caches->pixel);
}

qzShaderInstance* D3D9Video::LoadShader(const qzWideString& fileName) {
  auto* instance = new qzShaderInstance(this, fileName);
  // An instance without a file is still returned but not listed, so DeleteShaderInstances will not
  // reach it and the caller must delete it.
  if (instance->File()) instances_.push_back(instance);
  return instance;
}

// The instance's destructor removes it from instances_, which is what shortens the list and ends
// the loop. Iterating over the list instead would break, as it changes with each delete.
void D3D9Video::DeleteShaderInstances() {
  while (!instances_.empty()) delete instances_.back();
}
