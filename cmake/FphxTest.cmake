# fphx_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [ENV <VAR=value...>])
# Builds one QtTest executable and registers it with CTest; widget tests run offscreen.
# FPHX_TEST_TIMEOUT: the seconds each test may take (the sanitizers' build allows more).
set(FPHX_TEST_TIMEOUT 300 CACHE STRING "Seconds each test may take")
function(fphx_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE fphx_options Qt6::Test ${T_LIBS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;FPHX_STAGE_DIR=${FPHX_STAGE_DIR};FPHX_SOURCE_DIR=${CMAKE_SOURCE_DIR};${T_ENV}"
    TIMEOUT ${FPHX_TEST_TIMEOUT})
endfunction()
