# strofalin_add_test(NAME name SOURCES a.cpp b.cpp LIBS libraries...)
# One GoogleTest binary; CTest runs it headless with the program folder beside it.
# LIBS names what it tests: the core libraries, strofalin_ui, strofalin_test_support.
function(strofalin_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_options(${T_NAME} PRIVATE ${STROFALIN_WARNINGS})
  target_compile_definitions(${T_NAME} PRIVATE
    STROFALIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    STROFALIN_OUTPUT_DIR="${STROFALIN_OUTPUT_DIR}"
    STROFALIN_CORPUS_DIR="${STROFALIN_CORPUS_DIR}")
  set_target_properties(${T_NAME} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests AUTOMOC ON)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
    TIMEOUT 900)
  if(TARGET strofalin_runtime_files)
    add_dependencies(${T_NAME} strofalin_runtime_files)
  endif()
endfunction()
