// The GL entry points, through libepoxy (one loader for GL 3.3 core and GLES 3.0). Include only from .cpp
// files.
#pragma once

#include <epoxy/gl.h>
