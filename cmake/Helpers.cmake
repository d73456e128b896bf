# rb_module(NAME SOURCES... [DEPS targets...]): one static library per folder, headers in the folder
# reached as "<folder>/<header>" from the repository root.
function(rb_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_DEPS})
  if(name MATCHES "^engine_")
    foreach(dep IN LISTS M_DEPS)
      if(dep MATCHES "^game_")
        message(FATAL_ERROR "${name} must not link the game target ${dep}")
      endif()
    endforeach()
  endif()
endfunction()

# rb_test(NAME SOURCES... DEPS targets...): one GoogleTest program, each case registered with CTest.
function(rb_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  include(GoogleTest)
  # Paths reach tests as compile definitions: a ;-list in ENVIRONMENT would be split by the discovery.
  target_compile_definitions(${name} PRIVATE RB_SOURCE_DIR="${PROJECT_SOURCE_DIR}" RB_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ENVIRONMENT "SDL_AUDIODRIVER=dummy")
endfunction()
