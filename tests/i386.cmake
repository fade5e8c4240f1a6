# The 32-bit Linux build: this machine's kernel may run no 32-bit program, and the emulated PC's
# does, so the case table runs there, with the default build's runner and Debian's musl for i386.
# A run takes about 20 ms there, so the random run is as long as on this machine.
include(runner.cmake)
if(NOT MIBREK_RUNNER_BUILD)
  return()
endif()
add_test(NAME i386_cases
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/emulated_pc/cases32 ${CMAKE_CURRENT_BINARY_DIR}/i386 ${runner}
          ${case_args} --gtest_color=no)
set_tests_properties(i386_cases PROPERTIES TIMEOUT 1800 FIXTURES_REQUIRED runner LABELS emulator
  ENVIRONMENT PC_CACHE=${PROJECT_SOURCE_DIR}/build/cache)
