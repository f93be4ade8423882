/*
 * Keeps a volume tree's links in step and passes volume changes down it. Each link is held twice,
 * as the child's parent_ and as an entry in the parent's children_, so both ends change together.
 * GetVolume multiplies upwards to the root, while SetVolume works downwards.
 */
#include "engine/sound/volume_group.h"

#include <algorithm>

qzVolumeNode::~qzVolumeNode() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

qzVolumeGroup::~qzVolumeGroup() {
  for (qzVolumeNode* child : children_) child->parent_ = nullptr;
  children_.clear();
}

void qzVolumeGroup::SetVolume(float volume) {
  volume_ = volume;
  // A child's SetVolume never changes this list, so plain iteration is safe.
  for (qzVolumeNode* child : children_) child->SetVolume(child->volume_);
}

float qzVolumeGroup::GetVolume() { return parent_ ? volume_ * parent_->GetVolume() : volume_; }

void qzVolumeGroup::AddChild(qzVolumeNode* node) {
  if (!node || node == this) return;
  // A node hangs under one group only.
  if (node->parent_) node->parent_->RemoveChild(node);
  children_.push_back(node);
  node->parent_ = this;
  // The node's own volume is unchanged; setting it again makes the node recompute under its new
  // parent.
  node->SetVolume(node->volume_);
}

void qzVolumeGroup::RemoveChild(qzVolumeNode* node) {
  const auto it = std::find(children_.begin(), children_.end(), node);
  if (it == children_.end()) return;
  children_.erase(it);
  node->parent_ = nullptr;
  node->SetVolume(node->volume_);
}

qzVolumeGroup& qzVolumeGroup::MasterGroup() {
  static qzVolumeGroup master;
  return master;
}
