// The one include for OpenGL in the engine (through libepoxy, which works on GLX and EGL).
// Only renderer sources include this; game code and the common engine headers never do.
#pragma once

#include <epoxy/gl.h>
