# vorlent_area(NAME SOURCES ... DEPS ...): one static library per core area, so each area's
# headers sit beside its sources and are included as "<area>/<file>.h" from native/core.
function(vorlent_area name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(vorlent_${name} STATIC ${ARG_SOURCES})
  target_include_directories(vorlent_${name} PUBLIC ${PROJECT_SOURCE_DIR}/native/core)
  target_link_libraries(vorlent_${name} PUBLIC vorlent_flags ${ARG_DEPS})
endfunction()

# vorlent_test(NAME SOURCES ... DEPS ...): one GoogleTest binary per area of tests.
function(vorlent_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(vorlent_tests_${name} ${ARG_SOURCES})
  target_include_directories(vorlent_tests_${name} PRIVATE ${PROJECT_SOURCE_DIR}/native/tests)
  target_link_libraries(vorlent_tests_${name} PRIVATE vorlent_flags ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(vorlent_tests_${name} PRIVATE
    VORLENT_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/native/tests/data")
  include(GoogleTest)
  gtest_discover_tests(vorlent_tests_${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
endfunction()
