# Every module keeps its tests in name.test.cpp and its benchmarks in
# name.perf.cpp beside it. These helpers turn one source folder into a library
# plus one test executable and one benchmark executable per folder.

# velmora_sources(<out-var> <dir>): the library sources under dir (recursive).
function(velmora_sources out dir)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER all EXCLUDE REGEX "\\.(test|perf)\\.cpp$")
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# velmora_tests(<library> <dir> [JOIN_PARENT folder...]): one GoogleTest
# executable per folder holding *.test.cpp files, registered with ctest in
# shards (below). The folders named after JOIN_PARENT (relative to dir) give
# their tests to their parent folder's executable instead: every executable
# links the whole sanitizer library, about ten seconds of processor time each,
# which a family of a few modules does not repay.
function(velmora_tests library dir)
  cmake_parse_arguments(arg "" "" "JOIN_PARENT" ${ARGN})
  set(joined "")
  foreach(j ${arg_JOIN_PARENT})
    list(APPEND joined ${dir}/${j})
  endforeach()
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${dir}/*.test.cpp)
  set(folders "")
  foreach(t ${tests})
    get_filename_component(f ${t} DIRECTORY)
    if(f IN_LIST joined)
      get_filename_component(f ${f} DIRECTORY)
    endif()
    list(APPEND folders ${f})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(f ${folders})
    file(GLOB ftests CONFIGURE_DEPENDS ${f}/*.test.cpp)
    foreach(j ${joined})
      get_filename_component(jparent ${j} DIRECTORY)
      if(jparent STREQUAL f)
        file(GLOB jtests CONFIGURE_DEPENDS ${j}/*.test.cpp)
        list(APPEND ftests ${jtests})
      endif()
    endforeach()
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
    string(REGEX REPLACE "[/.-]" "_" name "${rel}")
    set(exe test_${name})
    add_executable(${exe} ${ftests})
    target_link_libraries(${exe} PRIVATE ${library} GTest::gtest GTest::gmock GTest::gtest_main)
    target_precompile_headers(${exe} REUSE_FROM velmora_test_pch)
    if(VELMORA_TESTS_UNOPTIMISED)
      target_compile_options(${exe} PRIVATE -O0 ${VELMORA_TEST_SANITIZE_OPTIONS})
      set_target_properties(${exe} PROPERTIES UNITY_BUILD_BATCH_SIZE 16)
    endif()
    velmora_test_shards(${exe} "${ftests}" WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY VELMORA_TEST_EXECUTABLES_${library} ${exe})
  endforeach()
endfunction()

# velmora_test_shards(<exe> <test-files> [PREFIX p] [WORKING_DIRECTORY d]):
# registers the executable with ctest as a few GoogleTest shards rather than
# one process per test. Every process of the sanitizer build pays a fixed
# start (relocations, the leak checker's scan at exit) that, over a thousand
# tests, cost more than most of the tests themselves; a shard of a few dozen
# tests pays it once. GoogleTest deals the tests to shards in turn, so the slow
# ones spread out. A failing shard's output names every failed test.
set(VELMORA_TESTS_PER_SHARD 24 CACHE STRING "about how many tests one ctest process runs")
function(velmora_test_shards exe files)
  cmake_parse_arguments(arg "" "PREFIX;WORKING_DIRECTORY" "" ${ARGN})
  set(count 0)
  foreach(f ${files})
    file(STRINGS ${f} defs REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST)[ \t]*\\(")
    list(LENGTH defs n)
    math(EXPR count "${count} + ${n}")
  endforeach()
  math(EXPR shards "(${count} + ${VELMORA_TESTS_PER_SHARD} - 1) / ${VELMORA_TESTS_PER_SHARD}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  math(EXPR last "${shards} - 1")
  foreach(i RANGE ${last})
    set(name ${arg_PREFIX}${exe}.${i}of${shards})
    add_test(NAME ${name} COMMAND ${exe} WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}")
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

# velmora_folder_batches(<size> <target>...): the targets compile in unity
# batches that each hold whole folders, packed in the order of their paths up
# to about <size> files (a folder larger than that is one batch of its own).
# Every folder's files are then always compiled side by side, so a name two of
# them define in an unnamed namespace fails the build at once, wherever a new
# file lands, instead of when a later file shifts the batches' borders; and
# the larger batches instantiate the templates their files share (the JSON
# library's, the standard containers', GoogleTest's) fewer times, which under
# the sanitizers is most of what a batch costs. A source compiled with options
# of its own, or kept out of the batches, is compiled on its own as before.
function(velmora_folder_batches size)
  foreach(target ${ARGN})
    get_target_property(sources ${target} SOURCES)
    set(folders "")
    foreach(s ${sources})
      if(NOT s MATCHES "\\.cpp$")
        continue()
      endif()
      set(alone FALSE)
      foreach(p SKIP_UNITY_BUILD_INCLUSION COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS)
        get_source_file_property(v ${s} TARGET_DIRECTORY ${target} ${p})
        if(v)
          set(alone TRUE)
        endif()
      endforeach()
      if(alone)
        continue()
      endif()
      get_filename_component(f ${s} DIRECTORY)
      string(MAKE_C_IDENTIFIER "${f}" key)
      list(APPEND folders ${f})
      list(APPEND files_${key} ${s})
    endforeach()
    list(REMOVE_DUPLICATES folders)
    set(group 0)
    set(count 0)
    foreach(f ${folders})
      string(MAKE_C_IDENTIFIER "${f}" key)
      list(LENGTH files_${key} n)
      math(EXPR after "${count} + ${n}")
      if(count GREATER 0 AND after GREATER size)
        math(EXPR group "${group} + 1")
        set(count 0)
      endif()
      set_property(SOURCE ${files_${key}} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP ${target}_${group})
      math(EXPR count "${count} + ${n}")
      unset(files_${key})
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
  endforeach()
endfunction()
