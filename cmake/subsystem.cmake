# One subsystem: the product sources of src/<name> as an OBJECT library <name>; what its tests
# share (fixtures, builders of test systems: src/<name>/test_support/) as the OBJECT library
# <name>_test_support; and its unit tests (*_test.cpp) as the OBJECT library <name>_tests.
# OBJECT libraries keep every statically registered test, prototype and module in the program:
# nothing is dropped by the linker. The program links every library listed in
# TIDEWELL_SUBSYSTEMS; a benchmark links the product libraries and the test support it uses.
function(tidewell_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB all_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(product_sources ${all_sources})
  list(FILTER product_sources EXCLUDE REGEX "_test\\.cpp$")
  set(test_sources ${all_sources})
  list(FILTER test_sources INCLUDE REGEX "_test\\.cpp$")
  file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_support/*.cpp)

  add_library(${name} OBJECT ${product_sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY TIDEWELL_SUBSYSTEMS ${name})

  if(support_sources)
    add_library(${name}_test_support OBJECT ${support_sources})
    target_link_libraries(${name}_test_support PUBLIC ${name} testing)
    set_property(GLOBAL APPEND PROPERTY TIDEWELL_SUBSYSTEMS ${name}_test_support)
  endif()
  if(test_sources)
    tidewell_test_batches(batches ${name} ${test_sources})
    add_library(${name}_tests OBJECT ${batches})
    target_link_libraries(${name}_tests PUBLIC ${name} testing)
    # GCC 12 takes every included file for a header and warns when a class there holds a type of
    # the anonymous namespace; a test file in a batch is a unit of its own, where that is sound.
    target_compile_options(${name}_tests PRIVATE -Wno-subobject-linkage)
    set_property(GLOBAL APPEND PROPERTY TIDEWELL_SUBSYSTEMS ${name}_tests)
  endif()
endfunction()

# Test files compiled together, TIDEWELL_TEST_BATCH to a unit: the headers they share are read,
# and the templates they share instantiated, once a batch instead of once a file. Each batch
# includes its files by their path under src/, so that caches are shared between clones.
set(TIDEWELL_TEST_BATCH 8 CACHE STRING "Test files compiled as one unit (1: each file alone)")
function(tidewell_test_batches result name)
  set(sources ${ARGN})
  list(SORT sources)
  list(LENGTH sources count)
  set(batches "")
  set(content "")
  set(in_batch 0)
  set(index 0)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR}/src ${source})
    string(APPEND content "#include \"${path}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    math(EXPR index "${index} + 1")
    if(in_batch EQUAL TIDEWELL_TEST_BATCH OR index EQUAL count)
      list(LENGTH batches number)
      set(batch ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests_${number}.cpp)
      file(CONFIGURE OUTPUT ${batch} CONTENT "// Test files of ${name}, compiled as one unit.\n${content}")
      list(APPEND batches ${batch})
      set(content "")
      set(in_batch 0)
    endif()
  endforeach()
  set(${result} ${batches} PARENT_SCOPE)
endfunction()

# Sources of kernels in lanes, with the instruction sets they are built for (OPTIONS). In the
# sanitizer build their many short-lived lane values are not poisoned at the end of their scopes
# and their debug information is line tables alone (what the sanitizers' reports need): both
# grew with every inlined lane operation until these few files cost as much to build as all the
# others. Their memory accesses stay checked.
function(tidewell_lane_kernels)
  cmake_parse_arguments(ARG "" "" "SOURCES;OPTIONS" ${ARGN})
  set(options ${ARG_OPTIONS})
  if(TIDEWELL_SANITIZE)
    list(APPEND options -fno-sanitize-address-use-after-scope -g1)
  endif()
  if(options)
    set_source_files_properties(${ARG_SOURCES} PROPERTIES COMPILE_OPTIONS "${options}")
  endif()
endfunction()
