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

# The i386 package on Debian 12's 32-bit kernel, with this build's 32-bit hold_parport,
# block_alarm, alarm_in and timer_kept: the emulated PC's checks, and a Debian 12 i386 system that
# installs it with dpkg and runs its autopkgtests. The package is the default build's, which
# scripts/test has built by now; without it, it is built here into the same folder.
if(NOT EXISTS ${PROJECT_SOURCE_DIR}/debian/changelog)
  return()
endif()
include(deb_versions.cmake)
set(deb_dir ${MIBREK_RUNNER_BUILD}/tests/deb)
set(dsc ${deb_dir}/mibrek_${deb_version_bookworm}.dsc)
set(package ${deb_dir}/mibrek_${deb_version_bookworm}_i386.deb)
add_test(NAME deb_i386
  COMMAND sh -c "[ -f \"$1\" ] || MIBREK_DEB_TARGETS=bookworm:i386 \"$2\" \"$3\" >/dev/null"
          sh ${package} ${PROJECT_SOURCE_DIR}/scripts/deb ${deb_dir})
set_tests_properties(deb_i386 PROPERTIES FIXTURES_SETUP deb_i386 LABELS package TIMEOUT 900
  ENVIRONMENT MIBREK_CACHE=${PROJECT_SOURCE_DIR}/build/cache)
add_test(NAME emulated_pc_i386
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/emulated_pc/check ${CMAKE_CURRENT_BINARY_DIR}/emulated_pc_i386
          ${package} bookworm/i386 $<TARGET_FILE:hold_parport> $<TARGET_FILE:block_alarm>
          $<TARGET_FILE:alarm_in> $<TARGET_FILE:timer_kept>)
add_test(NAME emulated_pc_lockdown_i386
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/emulated_pc/lockdown ${CMAKE_CURRENT_BINARY_DIR}/emulated_pc_lockdown_i386
          ${package} bookworm/i386)
add_test(NAME debian_i386
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/emulated_pc/debian_i386 ${CMAKE_CURRENT_BINARY_DIR}/debian_i386
          ${dsc} ${package})
set_tests_properties(emulated_pc_i386 emulated_pc_lockdown_i386 debian_i386 PROPERTIES
  FIXTURES_REQUIRED deb_i386 LABELS emulator TIMEOUT 1800
  ENVIRONMENT PC_CACHE=${PROJECT_SOURCE_DIR}/build/cache)
