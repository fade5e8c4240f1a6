# The runner of the default (native) build, for a build whose programs it runs elsewhere (under
# Wine, on the emulated PC): a fixture builds it first, and configures that build if need be, so
# that such a build's tests never run an older runner than its table. Sets `runner`.
set(MIBREK_RUNNER_BUILD "" CACHE PATH "The default build's folder, whose run_cases runs this build's cases")
if(MIBREK_RUNNER_BUILD)
  set(runner ${MIBREK_RUNNER_BUILD}/tests/run_cases)
  add_test(NAME native_runner
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DBUILD=${MIBREK_RUNNER_BUILD}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/native_runner.cmake)
  set_tests_properties(native_runner PROPERTIES FIXTURES_SETUP runner)
endif()
