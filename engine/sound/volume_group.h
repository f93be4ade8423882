// Volume trees: qzVolumeNode is what hangs in a tree (groups and sound
// instances), qzVolumeGroup scales every node below it, so one setting (the
// music or effects volume) reaches a whole family of sounds.
#pragma once

#include <vector>

class qzVolumeGroup;

class qzVolumeNode {
 public:
  qzVolumeNode() = default;
  // Leaves the parent's child list without touching any volume.
  virtual ~qzVolumeNode();
  qzVolumeNode(const qzVolumeNode&) = delete;
  qzVolumeNode& operator=(const qzVolumeNode&) = delete;

  virtual void SetVolume(float volume) = 0;
  virtual float GetVolume() = 0;

  qzVolumeGroup* Parent() const { return parent_; }
  float OwnVolume() const { return volume_; }

 protected:
  friend class qzVolumeGroup;
  qzVolumeGroup* parent_ = nullptr;
  float volume_ = 1.0f;
};

class qzVolumeGroup : public qzVolumeNode {
 public:
  qzVolumeGroup() = default;
  // Children outlive a group that is destroyed first (static groups at
  // process exit): they are detached so none keeps a dangling parent.
  ~qzVolumeGroup() override;

  // Stored as given (not clamped); every child then recomputes its volume.
  void SetVolume(float volume) override;
  // The product of the own volumes along the path to the root.
  float GetVolume() override;

  void AddChild(qzVolumeNode* node);
  void RemoveChild(qzVolumeNode* node);
  const std::vector<qzVolumeNode*>& Children() const { return children_; }

  // The root every other group hangs below.
  static qzVolumeGroup& MasterGroup();

 private:
  friend class qzVolumeNode;
  std::vector<qzVolumeNode*> children_;
};
