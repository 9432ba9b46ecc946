// The GL entry points, through libepoxy (one loader for GL 3.3 core and GLES 3.0). Include only from .cpp
// files.
#pragma once

#ifdef __EMSCRIPTEN__
// The browser's WebGL 2 is OpenGL ES 3.0, linked directly.
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
