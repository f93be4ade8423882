/*
 * Fills the table of OpenGL function pointers by name; a missing one does not stop the rest.
 */
#include "sys/video/gl_functions.h"

#include <SDL.h>

bool sysGLFunctions::Load() {
  bool complete = true;
#define SYS_GL_LOAD(type, name)                                     \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name)); \
  complete = complete && name != nullptr;
  SYS_GL_FUNCTIONS(SYS_GL_LOAD)
#undef SYS_GL_LOAD
  return complete;
}
