# Helpers shared by the folders' CMakeLists: one library per source folder,
# one test program per test folder, one benchmark program per bench file.

# torrivane_library(<target> [QT] [DEPS <targets>...])
# Builds every .cpp of the calling folder (not its sub-folders) into <target>;
# the folder's parent (src/) is the include root, so code includes "sensing/ThermalScorer.h".
function(torrivane_library target)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE ${headers})
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  if(ARG_QT AND sources)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# torrivane_test_suite(<name> [QT] [LIBS <targets>...])
# Every .cpp of the calling test folder becomes one GoogleTest program
# torrivane_<name>_tests. QT programs get a main that creates a QApplication
# on the offscreen platform (tests/support/QtTestMain.cpp).
function(torrivane_test_suite name)
  cmake_parse_arguments(ARG "QT" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target torrivane_${name}_tests)
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
    TORRIVANE_FIXTURES_DIR="${TORRIVANE_FIXTURES_BUILD_DIR}"
    TORRIVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TORRIVANE_SCREENSHOTS_DIR="${PROJECT_BINARY_DIR}/screenshots")
  add_dependencies(${target} torrivane_fixtures)
  if(ARG_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/QtTestMain.cpp)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gmock Qt6::Widgets Qt6::Test)
  else()
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  endif()
  include(GoogleTest)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# torrivane_benchmark(<source.cpp> [LIBS <targets>...])
function(torrivane_benchmark source)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  get_filename_component(stem ${source} NAME_WE)
  add_executable(bench_${stem} ${source})
  target_link_libraries(bench_${stem} PRIVATE ${ARG_LIBS} benchmark::benchmark_main)
  set_property(GLOBAL APPEND PROPERTY TORRIVANE_BENCHMARKS bench_${stem})
endfunction()
