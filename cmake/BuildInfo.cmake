# Writes the build's version and commit into a small source file of the ridgeback binary:
#   cmake -DOUT=file.cpp -DVERSION=x.y.z -DSOURCE_DIR=dir [-DCOMMIT=id] -P BuildInfo.cmake
# It runs on every build, so a new commit shows without a configure, and rewrites the file only when
# its text changes, so an unchanged build compiles nothing.
if(NOT COMMIT)
  set(COMMIT unknown)
  find_program(GIT git)
  if(GIT)
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
                    OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc ERROR_QUIET)
    if(rc EQUAL 0 AND head)
      set(COMMIT ${head})
      # Changes not committed yet: the binary is not exactly that commit.
      execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} diff --quiet HEAD -- RESULT_VARIABLE dirty ERROR_QUIET)
      if(dirty EQUAL 1)
        string(APPEND COMMIT "-modified")
      endif()
    endif()
  endif()
endif()
set(text "// Written by cmake/BuildInfo.cmake at build time.
#include \"app/build_info.h\"

namespace rb::app {
const char* BuildVersion() { return \"${VERSION}\"; }
const char* BuildCommit() { return \"${COMMIT}\"; }
}  // namespace rb::app
")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
