/*
 * Resolves resource names to readable paths and picks decoders by extension, using the folders and
 * decoders registered with each factory. Both lookups stop at the first match, so the order of
 * registration decides between candidates. The shared factories are function-local statics, built
 * on first call, so other static initialisers can register with them.
 */
#include "engine/files/resource_factory.h"

#include "engine/core/format.h"
#include "engine/files/file_system.h"
#include "engine/log/log_hub.h"

ResourceFactory::ResourceFactory() : factoryName_(u"ResourceFactory"), typeName_(u"Resource") {}

ResourceFactory::ResourceFactory(const qzWideString& factoryName, const qzWideString& typeName)
    : factoryName_(factoryName), typeName_(typeName) {}

qzWideString ResourceFactory::FindFile(const qzWideString& name, bool reportMissing) const {
  if (qzFileSystem::CanRead(name)) return name;
  // The folder added last is searched first.
  for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
    qzWideString candidate;
    qzFormat(candidate, "%s\\%s", *folder, name);
    if (qzFileSystem::CanRead(candidate)) {
      qzWideUpper(candidate);
      return candidate;
    }
  }
  if (reportMissing) ConsolePrintf(g_logHub, "%s: %s ^1%s^7 not found!", factoryName_, typeName_, name);
  return qzWideString();
}

qzResourceDecoder* ResourceFactory::FindDecoder(const qzWideString& name) const {
  qzWideString upper = name;
  qzWideUpper(upper);
  for (qzResourceDecoder* decoder : decoders_) {
    // The extension is copied on purpose: upper-casing it must not alter the decoder's own list.
    for (qzWideString extension : decoder->extensions) {
      qzWideUpper(extension);
      // An empty extension would end every name and so claim every file.
      if (!extension.empty() && qzWideEndsWith(upper, extension)) return decoder;
    }
  }
  ConsolePrintf(g_logHub, "%s: %s %s cannot be decoded!", factoryName_, typeName_, name);
  return nullptr;
}

ResourceFactory& qzTextureFactory() {
  static ResourceFactory factory(u"TextureFactory", u"Texture");
  return factory;
}

ResourceFactory& qzShaderFactory() {
  static ResourceFactory factory(u"ShaderFactory", u"Shader");
  return factory;
}

ResourceFactory& qzSoundFactory() {
  static ResourceFactory factory(u"SoundFactory", u"Sound");
  return factory;
}

ResourceFactory& qzModelFactory() {
  static ResourceFactory factory;
  return factory;
}

ResourceFactory& qzSkinnedMeshFactory() {
  static ResourceFactory factory;
  return factory;
}

bool ResourceFactory::RemoveFolder(const qzWideString& folder) {
  for (auto it = folders_.begin(); it != folders_.end(); ++it) {
    if (*it != folder) continue;
    // Erasing invalidates the iterator, hence the immediate return. If a folder was added twice,
    // the earlier entry goes and the later one is still searched first.
    folders_.erase(it);
    return true;
  }
  return false;
}
