#pragma once

namespace rb::app {

// Written at build time (cmake/BuildInfo.cmake): the version, from the project's version in the top
// CMakeLists.txt, and the commit the binary was built from ("unknown" outside a git checkout).
const char* BuildVersion();
const char* BuildCommit();

}  // namespace rb::app
