#pragma once
// Building a GLES 3 shader program, for the render device and for anything else that draws with
// GL in the same context (the developer overlay). Needs a current GL context.

#include <string>

namespace platform {

/// Compiles a vertex and a fragment shader and links them; the program, or 0 with the reason
/// (the compiler's or linker's log) in `error`.
unsigned LinkGlProgram(const char* vertexSource, const char* fragmentSource, std::string* error);

}  // namespace platform
