# Every module keeps its tests in name.test.cpp and its benchmarks in
# name.perf.cpp beside it. These helpers turn one source folder into a library
# plus one test executable and one benchmark executable per folder.

# velmora_sources(<out-var> <dir>): the library sources under dir (recursive).
function(velmora_sources out dir)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER all EXCLUDE REGEX "\\.(test|perf)\\.cpp$")
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# velmora_tests(<library> <dir>): one GoogleTest executable per folder holding
# *.test.cpp files, each test registered with ctest.
function(velmora_tests library dir)
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${dir}/*.test.cpp)
  set(folders "")
  foreach(t ${tests})
    get_filename_component(f ${t} DIRECTORY)
    list(APPEND folders ${f})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(f ${folders})
    file(GLOB ftests CONFIGURE_DEPENDS ${f}/*.test.cpp)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
    string(REGEX REPLACE "[/.-]" "_" name "${rel}")
    set(exe test_${name})
    add_executable(${exe} ${ftests})
    target_link_libraries(${exe} PRIVATE ${library} GTest::gtest GTest::gmock GTest::gtest_main)
    target_precompile_headers(${exe} REUSE_FROM velmora_test_pch)
    if(VELMORA_TESTS_UNOPTIMISED)
      target_compile_options(${exe} PRIVATE -O0)
    endif()
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  endforeach()
endfunction()

# velmora_benchmarks(<library> <dir>): one Google Benchmark executable per
# folder holding *.perf.cpp files, all gathered under the target `benchmarks`.
function(velmora_benchmarks library dir)
  if(NOT benchmark_FOUND)
    return()
  endif()
  file(GLOB_RECURSE perfs CONFIGURE_DEPENDS ${dir}/*.perf.cpp)
  set(folders "")
  foreach(p ${perfs})
    get_filename_component(f ${p} DIRECTORY)
    list(APPEND folders ${f})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(f ${folders})
    file(GLOB fperfs CONFIGURE_DEPENDS ${f}/*.perf.cpp)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
    string(REGEX REPLACE "[/.-]" "_" name "${rel}")
    set(exe bench_${name})
    add_executable(${exe} EXCLUDE_FROM_ALL ${fperfs})
    target_link_libraries(${exe} PRIVATE ${library} benchmark::benchmark benchmark::benchmark_main)
    target_precompile_headers(${exe} REUSE_FROM velmora_pch)
    add_dependencies(benchmarks ${exe})
    set_property(GLOBAL APPEND PROPERTY VELMORA_BENCHMARKS ${exe})
  endforeach()
endfunction()
