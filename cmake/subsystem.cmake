# One subsystem: the product sources of src/<name> as an OBJECT library <name>, and its
# unit tests (*_test.cpp) as the OBJECT library <name>_tests. OBJECT libraries keep every
# statically registered test, prototype and module in the program: nothing is dropped by
# the linker. The program links every library listed in TIDEWELL_SUBSYSTEMS.
function(tidewell_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB all_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(product_sources ${all_sources})
  list(FILTER product_sources EXCLUDE REGEX "_test\\.cpp$")
  set(test_sources ${all_sources})
  list(FILTER test_sources INCLUDE REGEX "_test\\.cpp$")

  add_library(${name} OBJECT ${product_sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY TIDEWELL_SUBSYSTEMS ${name})

  if(test_sources)
    add_library(${name}_tests OBJECT ${test_sources})
    target_link_libraries(${name}_tests PUBLIC ${name} testing)
    set_property(GLOBAL APPEND PROPERTY TIDEWELL_SUBSYSTEMS ${name}_tests)
  endif()
endfunction()
