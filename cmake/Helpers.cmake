# mesora_tests(NAME <name> LIBS <libs...> [FIXTURES <ctest fixtures...>]): one test executable from the
# *.cpp files of the calling folder's tests/ subfolder, its cases registered
# with CTest under the name prefix "<name>.".
function(mesora_tests)
  cmake_parse_arguments(T "" "NAME" "LIBS;FIXTURES" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${T_NAME}_tests ${_src})
  target_link_libraries(${T_NAME}_tests PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${T_NAME}_tests PRIVATE
    MESORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" MESORA_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  # FIXTURES: CTest fixtures every case needs (e.g. mariadb, the database
  # tests' server).
  set(_fixtures)
  if(T_FIXTURES)
    set(_fixtures FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
  gtest_discover_tests(${T_NAME}_tests TEST_PREFIX "${T_NAME}." DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "MESORA_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
    ENVIRONMENT_MODIFICATION "LSAN_OPTIONS=set:suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp"
    ${_fixtures})
endfunction()
