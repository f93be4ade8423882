// Resource factories: they turn a resource name from the content (a texture,
// shader, sound or model file name) into a path the file system can open,
// trying the name itself and then their search folders, and pick the decoder
// for a file by its extension. Caches of loaded resources belong to the
// loaders that use a factory.
#pragma once

#include <vector>

#include "engine/core/wide_string.h"

// A decoder for one kind of resource file, known by its extensions (with
// their dot, such as ".QZT"). Subsystems derive their own decoders from it
// and register static instances with their factory.
class qzResourceDecoder {
 public:
  virtual ~qzResourceDecoder() = default;
  std::vector<qzWideString> extensions;
};

class ResourceFactory {
 public:
  ResourceFactory();  // "ResourceFactory", "Resource"
  ResourceFactory(const qzWideString& factoryName, const qzWideString& typeName);
  ResourceFactory(const ResourceFactory&) = delete;
  ResourceFactory& operator=(const ResourceFactory&) = delete;

  void AddFolder(const qzWideString& folder) { folders_.push_back(folder); }
  // Removes the first entry equal to folder; false when there is none.
  bool RemoveFolder(const qzWideString& folder);
  const std::vector<qzWideString>& Folders() const { return folders_; }
  const qzWideString& FactoryName() const { return factoryName_; }
  const qzWideString& TypeName() const { return typeName_; }

  // The name itself when the file system can read it; else the first readable
  // "folder\name", folders tried from the last added to the first, returned
  // upper-cased; else empty, after a console line when reportMissing is set.
  qzWideString FindFile(const qzWideString& name, bool reportMissing) const;

  // Decoders are not owned: they are static objects of their subsystems.
  void AddDecoder(qzResourceDecoder* decoder) { decoders_.push_back(decoder); }
  // The first decoder one of whose extensions ends the upper-cased name;
  // null, after a console line, when there is none.
  qzResourceDecoder* FindDecoder(const qzWideString& name) const;

 private:
  qzWideString factoryName_;
  qzWideString typeName_;
  std::vector<qzWideString> folders_;
  std::vector<qzResourceDecoder*> decoders_;
};

// The process-wide factories; engine set-up adds their folders.
ResourceFactory& qzTextureFactory();      // "TextureFactory", "Texture"
ResourceFactory& qzShaderFactory();       // "ShaderFactory", "Shader"
ResourceFactory& qzSoundFactory();        // "SoundFactory", "Sound"
ResourceFactory& qzModelFactory();        // static meshes: "ResourceFactory", "Resource"
ResourceFactory& qzSkinnedMeshFactory();  // the same names, never a folder
