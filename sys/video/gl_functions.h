// The OpenGL entry points the OpenGL device calls, loaded from the current
// context through SDL_GL_GetProcAddress (no GL loader library needed). Only
// sys/video includes this.
#pragma once

#include <GL/glcorearb.h>

// An X-macro list: each row gives a pointer type and a function name without its gl prefix, and
// the macro passed as X decides what a row becomes. The struct below turns rows into members and
// Load turns the same rows into lookups, so X(PFNGLCLEARPROC, Clear) yields a member Clear that is
// filled from "glClear". Adding a row therefore declares the pointer, loads it and makes it
// required, since Load returns false when it is absent. The last row chains to the resource list,
// which may be defined further down because macros are expanded only where they are used.
#define SYS_GL_FUNCTIONS(X)                                    \
  X(PFNGLGETSTRINGPROC, GetString)                             \
  X(PFNGLGETSTRINGIPROC, GetStringi)                           \
  X(PFNGLGETINTEGERVPROC, GetIntegerv)                         \
  X(PFNGLGETERRORPROC, GetError)                               \
  X(PFNGLENABLEPROC, Enable)                                   \
  X(PFNGLDISABLEPROC, Disable)                                 \
  X(PFNGLVIEWPORTPROC, Viewport)                               \
  X(PFNGLDEPTHRANGEPROC, DepthRange)                           \
  X(PFNGLSCISSORPROC, Scissor)                                 \
  X(PFNGLCLEARCOLORPROC, ClearColor)                           \
  X(PFNGLCLEARDEPTHPROC, ClearDepth)                           \
  X(PFNGLCLEARSTENCILPROC, ClearStencil)                       \
  X(PFNGLCLEARPROC, Clear)                                     \
  X(PFNGLCOLORMASKPROC, ColorMask)                             \
  X(PFNGLDEPTHMASKPROC, DepthMask)                             \
  X(PFNGLSTENCILMASKPROC, StencilMask)                         \
  X(PFNGLPOLYGONMODEPROC, PolygonMode)                         \
  X(PFNGLCULLFACEPROC, CullFace)                               \
  X(PFNGLFRONTFACEPROC, FrontFace)                             \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                         \
  X(PFNGLREADPIXELSPROC, ReadPixels)                           \
  X(PFNGLFINISHPROC, Finish)                                   \
  X(PFNGLGENTEXTURESPROC, GenTextures)                         \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                   \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                         \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                     \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                           \
  X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                     \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                     \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                 \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)           \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                 \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)       \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer) \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)   \
  X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                 \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)               \
  X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)         \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)               \
  X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)         \
  X(PFNGLCREATESHADERPROC, CreateShader)                       \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                       \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                     \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                         \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)               \
  X(PFNGLDELETESHADERPROC, DeleteShader)                       \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                     \
  X(PFNGLATTACHSHADERPROC, AttachShader)                       \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                         \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                       \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)             \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                     \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                           \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)           \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                             \
  X(PFNGLUNIFORM2FPROC, Uniform2f)                             \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                 \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)           \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                 \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                           \
  SYS_GL_RESOURCE_FUNCTIONS(X)

// What textures, samplers, buffers and vertex declarations need.
#define SYS_GL_RESOURCE_FUNCTIONS(X)                             \
  X(PFNGLTEXIMAGE3DPROC, TexImage3D)                             \
  X(PFNGLTEXSUBIMAGE3DPROC, TexSubImage3D)                       \
  X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, CompressedTexImage2D)         \
  X(PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC, CompressedTexSubImage2D)   \
  X(PFNGLGETTEXIMAGEPROC, GetTexImage)                           \
  X(PFNGLGETCOMPRESSEDTEXIMAGEPROC, GetCompressedTexImage)       \
  X(PFNGLTEXPARAMETERIVPROC, TexParameteriv)                     \
  X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                     \
  X(PFNGLGENSAMPLERSPROC, GenSamplers)                           \
  X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                     \
  X(PFNGLBINDSAMPLERPROC, BindSampler)                           \
  X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)               \
  X(PFNGLSAMPLERPARAMETERFPROC, SamplerParameterf)               \
  X(PFNGLSAMPLERPARAMETERFVPROC, SamplerParameterfv)             \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                             \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                       \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                             \
  X(PFNGLBUFFERDATAPROC, BufferData)                             \
  X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                       \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)           \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)   \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray) \
  X(PFNGLDRAWELEMENTSBASEVERTEXPROC, DrawElementsBaseVertex)     \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                               \
  X(PFNGLUNIFORM3FVPROC, Uniform3fv)                             \
  X(PFNGLUNIFORM4FVPROC, Uniform4fv)                             \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                 \
  X(PFNGLGETUNIFORMBLOCKINDEXPROC, GetUniformBlockIndex)         \
  X(PFNGLUNIFORMBLOCKBINDINGPROC, UniformBlockBinding)           \
  X(PFNGLBINDBUFFERBASEPROC, BindBufferBase)                     \
  X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f)                     \
  X(PFNGLDEPTHFUNCPROC, DepthFunc)                               \
  X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)               \
  X(PFNGLBLENDEQUATIONSEPARATEPROC, BlendEquationSeparate)       \
  X(PFNGLSTENCILFUNCSEPARATEPROC, StencilFuncSeparate)           \
  X(PFNGLSTENCILOPSEPARATEPROC, StencilOpSeparate)               \
  X(PFNGLSTENCILMASKSEPARATEPROC, StencilMaskSeparate)           \
  X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                       \
  X(PFNGLGENQUERIESPROC, GenQueries)                             \
  X(PFNGLDELETEQUERIESPROC, DeleteQueries)                       \
  X(PFNGLBEGINQUERYPROC, BeginQuery)                             \
  X(PFNGLENDQUERYPROC, EndQuery)                                 \
  X(PFNGLGETQUERYOBJECTUIVPROC, GetQueryObjectuiv)

// Holds one pointer per listed entry point, so that a call reads as gl.Clear(...) on an object
// named gl. Load needs an OpenGL context to be current, and the pointers must not be called before
// it has run. When Load returns false, the pointers that were found are still set and the missing
// ones are null, so the result has to be checked before the table is used. ClipControl stands
// outside the list: Load neither fetches it nor counts it as missing, so it has to be set
// separately and tested for null before a call.
struct sysGLFunctions {
// Every listed pointer starts as null, which makes a table that has not been loaded recognisable.
// The type in a row must belong to the function named beside it: the loader casts the address it
// gets to that type, so the compiler cannot notice a mismatched pair, and a call through one would
// pass its arguments wrongly.
#define SYS_GL_MEMBER(type, name) type name = nullptr;
  // This one expansion also declares the resource functions, because the main list ends by
  // applying the same macro to them. A name may appear only once across both lists, or the struct
  // would declare the same member twice. The helper macro is needed for this line alone and is
  // undefined right after it.
  SYS_GL_FUNCTIONS(SYS_GL_MEMBER)
#undef SYS_GL_MEMBER
  // Optional: ARB_clip_control (core in 4.5).
  PFNGLCLIPCONTROLPROC ClipControl = nullptr;

  // Loads every entry point from the current context; false when one is missing.
  bool Load();
};
