// Shader files (".QZS"): XML naming styles, their techniques by detail level,
// the techniques' macros and passes, and the passes' fragments with the
// programs and fixed render states of each draw. Loaded once per path and
// shared by the shader instances of that path.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/wide_string.h"
#include "engine/files/refusal.h"
#include "render/shaders/shader_programs.h"

class qzVideo;
class qzShaderInstance;

struct qzShaderFragment {
  qzVertexProgram* vertexProgram = nullptr;
  qzPixelProgram* pixelProgram = nullptr;
  int32_t cullMode = 3;
  float depthBias = 0.0f;
  float slopeScaledDepthBias = 0.0f;
  uint8_t depthWrite = 1;
  int32_t depthTest = 4;
  int32_t alphaTest = 8;
  uint8_t alphaReference = 255;
  uint8_t stencilEnable = 0;
  int32_t stencilFail = 1;
  int32_t stencilDepthFail = 1;
  int32_t stencilPass = 1;
  int32_t stencilTest = 8;
  uint8_t twoSidedStencil = 0;
  int32_t backStencilFail = 1;
  int32_t backStencilDepthFail = 1;
  int32_t backStencilPass = 1;
  int32_t backStencilTest = 8;
  uint8_t stencilReference = 255;
  uint8_t stencilMask = 255;
  uint8_t stencilWriteMask = 255;
  uint8_t alphaBlend = 0;
  int32_t sourceBlend = 5;
  int32_t destinationBlend = 6;
  uint8_t separateAlphaBlend = 0;
  int32_t alphaSourceBlend = 2;
  int32_t alphaDestinationBlend = 1;
  int32_t blendOperation = 1;
  uint32_t transformFlags[4] = {0, 0, 0, 0};
};

struct qzShaderPass {
  int32_t index = 0;
  std::vector<qzShaderFragment> fragments;
};

struct qzShaderTechnique {
  int32_t detailId = -1;
  uint8_t validated = 0;
  std::vector<qzShaderMacro> macros;
  std::vector<qzShaderPass> passes;
};

struct qzShaderStyle {
  qzWideString name;
  int32_t id = 0;
  std::vector<qzShaderTechnique> techniques;
};

// HashBytes over the name's UTF-16LE bytes as written, XOR the byte count.
int32_t ShaderStyleId(const qzWideString& name);

class qzShaderFile {
 public:
  // Loads and parses the file at the path (as the shader factory resolved it).
  qzShaderFile(qzVideo* video, const qzWideString& path);
  // Parses a document already in memory; the path names it in the log.
  qzShaderFile(qzVideo* video, const qzWideString& path, const char* data, size_t size);
  ~qzShaderFile();
  qzShaderFile(const qzShaderFile&) = delete;
  qzShaderFile& operator=(const qzShaderFile&) = delete;

  const qzWideString& GetName() const { return path_; }
  qzVideo* Video() const { return video_; }
  std::vector<qzShaderStyle>& Styles() { return styles_; }
  const std::vector<qzShaderStyle>& Styles() const { return styles_; }

  int32_t detailLevel = 0;
  // Shader instances that refer to the file.
  int32_t useCount = 0;

  void ClearValidation();
  // OR of 1 << (Index & 31) over the technique's passes.
  uint32_t PassMask(int32_t style, int32_t technique) const;
  int32_t FragmentCount(int32_t style, int32_t technique, int32_t pass) const;
  // The pass with that Index, else the first; null when there is none.
  const qzShaderPass* FindPass(int32_t style, int32_t technique, int32_t pass) const;
  // Binds the fragment's programs and render states; false, with nothing
  // changed, when one of its programs is missing.
  bool ApplyFragment(int32_t style, int32_t technique, int32_t pass, int32_t fragment, qzShaderParams* block,
                     qzBindingCache& vertexCache, qzBindingCache& pixelCache);
  // Makes sure the style's selected technique is usable, re-selecting by the
  // detail level and validating; false when no technique of the style is.
  bool BeginPass(int32_t style, int32_t& selected, int32_t pass, qzShaderParams* block);

 private:
  friend struct qzShaderFileParser;
  // why arrives holding what was wrong before parsing (a missing file).
  void Parse(const char* data, size_t size, qzRefusal why);
  void Parse(const char* element, const char** attributes);
  void ReadFragment(qzShaderFragment* fragment, const std::vector<qzShaderMacro>& macros, const char** attributes);
  void UnknownValue(const char* attribute, const char* value) const;
  bool ValidateTechnique(int32_t style, int32_t technique, int32_t pass, qzShaderParams* block);

  qzVideo* video_;
  qzWideString path_;
  std::vector<qzShaderStyle> styles_;
};
