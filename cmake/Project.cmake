# Small helpers shared by every folder's CMakeLists.txt.

# t7_quiet_library_false_warnings(): for the calling folder's test and benchmark code. GCC 12's optimiser warns
# falsely of overlapping or out-of-bounds copies and of uninitialised strings inside the standard library's inlined
# string and vector code (mended in GCC 13); test and benchmark code builds a great many such strings, so an optimised
# build of it would print them by the dozen. The programs themselves keep every warning.
macro(t7_quiet_library_false_warnings)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-restrict -Wno-array-bounds -Wno-stringop-overread -Wno-maybe-uninitialized)
  endif()
endmacro()

# t7_library(name [SHARED] DEPS ...): one library from the sources of the calling folder.
function(t7_library name)
  cmake_parse_arguments(A "SHARED" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(A_SHARED)
    add_library(${name} SHARED ${srcs})
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS} Threads::Threads)
endfunction()

# t7_test(name SOURCES ... DEPS ...): a GoogleTest program registered with CTest. Its tests carry the label of the
# area they test (the first folder under tests/: server, client, channel, ...), and the program joins the target
# tests_<area>, so that a build and a run can take one area's tests alone (scripts/tsan.sh). LABELS gives further
# labels, each with its target tests_<label> as well (clientthreads: the handheld's programs whose threads talk to
# servers, which the thread sanitizer runs); the first of them labels the tests in place of the area.
function(t7_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" area "${rel}")
  # Discovered tests take one label: a further label stands in for the area's (ctest -L matches a label by a search,
  # so -L client still takes clientthreads).
  set(labels ${area})
  if(A_LABELS)
    list(GET A_LABELS 0 labels)
  endif()
  foreach(label ${area} ${A_LABELS})
    set_property(GLOBAL APPEND PROPERTY T7_TEST_AREAS ${label})
    set_property(GLOBAL APPEND PROPERTY T7_TESTS_${label} ${name})
  endforeach()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    T7_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    T7_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    T7_DEMO_DATA="${CMAKE_SOURCE_DIR}/data/demo")
  # A loaded machine starts a sanitizer build's test program slowly: listing its tests may take well over the
  # default five seconds. Each case of a parameterised test is listed by the name its generator gives, never by
  # gtest's print of the parameter (a byte dump for most structures), so that one case can be run by its name.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} PROPERTIES TIMEOUT 300 LABELS "${labels}")
endfunction()

# t7_bench(name SOURCES ... DEPS ...): a Google Benchmark program. Where the tests are built too (the sanitizer build
# of scripts/test.sh), each program is also a test (label bench) that runs every benchmark once, as briefly as it
# allows, so that none can rot unseen: a benchmark that finds it did not do the work it times says so
# (SkipWithError), and that fails the test as a crash or a sanitizer report does. Its figures mean nothing there.
function(t7_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    T7_BIN_DIR="${CMAKE_BINARY_DIR}/bin" T7_DEMO_DATA="${CMAKE_SOURCE_DIR}/data/demo")
  if(T7_TESTS)
    add_test(NAME ${name} COMMAND ${name} --benchmark_min_time=0.000001)
    set_tests_properties(${name} PROPERTIES LABELS bench TIMEOUT 600 ENVIRONMENT T7_BENCH_BRIEF=1
      FAIL_REGULAR_EXPRESSION "ERROR OCCURRED")
  endif()
endfunction()
