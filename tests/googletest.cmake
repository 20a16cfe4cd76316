# GoogleTest for the page tools' test programs: the system's package on a native build; built
# here from Debian's GoogleTest sources (/usr/src/googletest, package googletest) when building
# for Windows, where no package is installed for the cross compiler.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest REQUIRED)
elseif(NOT TARGET GTest::gtest)
  set(HALCYRA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
  if(NOT EXISTS ${HALCYRA_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's sources not found in ${HALCYRA_GOOGLETEST_SOURCE}: "
                        "install googletest")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "GoogleMock is not used")
  set(INSTALL_GTEST OFF CACHE BOOL "GoogleTest is only linked into the tests")
  add_subdirectory(${HALCYRA_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Its own code, not ours: the project's warnings-as-errors do not apply.
  set_property(TARGET gtest gtest_main APPEND PROPERTY COMPILE_OPTIONS -w)
  # Its CMake names them GTest::gtest and GTest::gtest_main, as the installed package does.
endif()
include(GoogleTest)

# halcyra_tool_test(TARGET LABEL): registers every case of the test program TARGET as a ctest test
# labelled LABEL. On Windows the program carries the C++ runtime (no DLL beside it under wine or
# on a test machine) and the UTF-8 manifest the tools carry, so that both read and write the same
# paths; its cases are listed when ctest runs, under the emulator, rather than at every build.
function(halcyra_tool_test target label)
  if(NOT CMAKE_CROSSCOMPILING)
    gtest_discover_tests(${target} PROPERTIES LABELS ${label} DISCOVERY_TIMEOUT 60)
    return()
  endif()
  if(WIN32)
    target_link_options(${target} PRIVATE ${HALCYRA_STATIC_RUNTIME})
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/resources/windows/utf8_manifest.rc)
  endif()
  gtest_discover_tests(${target} PROPERTIES LABELS ${label} DISCOVERY_TIMEOUT 120
                       DISCOVERY_MODE PRE_TEST)
endfunction()
