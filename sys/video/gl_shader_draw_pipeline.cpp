// The render states Direct3D applies to every draw, as OpenGL state: depth,
// culling, depth bias, blending and stencil.
#include "sys/video/gl_shader_draw.h"

namespace {

// Direct3D numbers its comparisons 1 to 8 in the order of OpenGL's consecutive constants from
// GL_NEVER to GL_ALWAYS, so 4 (less or equal) becomes GL_NEVER + 3, which is GL_LEQUAL. Any value
// outside that range, 0 included, passes always.
GLenum Compare(uint32_t d3d) { return d3d >= 1 && d3d <= 8 ? GL_NEVER + (d3d - 1) : GL_ALWAYS; }

// Values 12 and 13 stand for a pair of factors in Direct3D. Only their source half is given here;
// ApplyPipelineState sets the matching destination.
GLenum Blend(uint32_t d3d) {
  switch (d3d) {
    case 1: return GL_ZERO;
    case 2: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5:
    case 12: return GL_SRC_ALPHA;
    case 6:
    case 13: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    case 14: return GL_CONSTANT_COLOR;
    case 15: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}

GLenum BlendOp(uint32_t d3d) {
  switch (d3d) {
    case 2: return GL_FUNC_SUBTRACT;
    case 3: return GL_FUNC_REVERSE_SUBTRACT;
    case 4: return GL_MIN;
    case 5: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLenum StencilOp(uint32_t d3d) {
  // Indexed by the Direct3D value itself; entry 0 is no Direct3D operation and only fills the
  // slot. Direct3D's 4 and 5 saturate, as GL_INCR and GL_DECR do, while 7 and 8 wrap.
  static const GLenum kOps[] = {GL_KEEP, GL_KEEP,   GL_ZERO,      GL_REPLACE,  GL_INCR,
                                GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return d3d <= 8 ? kOps[d3d] : GL_KEEP;
}

}  // namespace

// Each switch is turned off as well as on, so nothing an earlier draw enabled carries over into
// this one.
void sysGLDevice::ApplyPipelineState() {
  const auto rs = [this](uint32_t state) { return renderStates_[state]; };
  if (rs(sysRsZEnable)) gl.Enable(GL_DEPTH_TEST);
  else gl.Disable(GL_DEPTH_TEST);
  // With the depth test disabled OpenGL writes no depth, whatever this mask says.
  gl.DepthMask(rs(sysRsZWriteEnable) ? GL_TRUE : GL_FALSE);
  gl.DepthFunc(Compare(rs(sysRsZFunc)));
  // Direct3D's front faces wind clockwise on screen; the top-left clip
  // origin keeps screen winding as Direct3D sees it.
  gl.FrontFace(GL_CW);
  if (rs(sysRsCullMode) == sysCullCW || rs(sysRsCullMode) == sysCullCCW) {
    gl.Enable(GL_CULL_FACE);
    gl.CullFace(rs(sysRsCullMode) == sysCullCCW ? GL_BACK : GL_FRONT);
  } else {
    gl.Disable(GL_CULL_FACE);
  }
  // Both biases are floats kept as bits: 1.0 is stored as 0x3F800000, and a numeric conversion
  // would give about a billion.
  const float bias = sysFloatFromBits(rs(sysRsDepthBias));
  const float slope = sysFloatFromBits(rs(sysRsSlopeScaleDepthBias));
  if (bias != 0.0f || slope != 0.0f) {
    gl.Enable(GL_POLYGON_OFFSET_FILL);
    // Direct3D's bias is in depth units of 0..1; a 24-bit buffer resolves 2^-24.
    gl.PolygonOffset(slope, bias * 16777216.0f);
  } else {
    gl.Disable(GL_POLYGON_OFFSET_FILL);
  }
  if (rs(sysRsAlphaBlendEnable)) {
    gl.Enable(GL_BLEND);
    uint32_t src = rs(sysRsSrcBlend), dst = rs(sysRsDestBlend);
    // 12 means source alpha with its inverse as destination (6), and 13 the reverse (5), whatever
    // destination was set. This comes before the alpha factors are copied, so they take the
    // corrected value too.
    if (src == 12) dst = 6;
    if (src == 13) dst = 5;
    uint32_t srcAlpha = src, dstAlpha = dst, opAlpha = rs(sysRsBlendOp);
    if (rs(sysRsSeparateAlphaBlendEnable)) {
      srcAlpha = rs(sysRsSrcBlendAlpha);
      dstAlpha = rs(sysRsDestBlendAlpha);
      opAlpha = rs(sysRsBlendOpAlpha);
    }
    gl.BlendFuncSeparate(Blend(src), Blend(dst), Blend(srcAlpha), Blend(dstAlpha));
    gl.BlendEquationSeparate(BlendOp(rs(sysRsBlendOp)), BlendOp(opAlpha));
  } else {
    gl.Disable(GL_BLEND);
  }
  if (rs(sysRsStencilEnable)) {
    gl.Enable(GL_STENCIL_TEST);
    const GLint ref = static_cast<GLint>(rs(sysRsStencilRef));
    const GLuint mask = rs(sysRsStencilMask);
    const bool twoSided = rs(sysRsTwoSidedStencilMode) != 0;
    // Clockwise faces are Direct3D's front faces.
    gl.StencilFuncSeparate(GL_FRONT, Compare(rs(sysRsStencilFunc)), ref, mask);
    gl.StencilOpSeparate(GL_FRONT, StencilOp(rs(sysRsStencilFail)), StencilOp(rs(sysRsStencilZFail)),
                         StencilOp(rs(sysRsStencilPass)));
    // The reference and masks are shared by both faces. Without two-sided mode the back face gets
    // the front's settings, replacing those of an earlier two-sided draw.
    gl.StencilFuncSeparate(GL_BACK, Compare(rs(twoSided ? sysRsCcwStencilFunc : sysRsStencilFunc)), ref, mask);
    gl.StencilOpSeparate(GL_BACK, StencilOp(rs(twoSided ? sysRsCcwStencilFail : sysRsStencilFail)),
                         StencilOp(rs(twoSided ? sysRsCcwStencilZFail : sysRsStencilZFail)),
                         StencilOp(rs(twoSided ? sysRsCcwStencilPass : sysRsStencilPass)));
    gl.StencilMaskSeparate(GL_FRONT_AND_BACK, rs(sysRsStencilWriteMask));
  } else {
    gl.Disable(GL_STENCIL_TEST);
  }
}
