# Builds the case table's runner in the default (native) build, configuring that build first if
# it isn't, so that a Windows build's tests never run an older runner than its table.
#	cmake -DSOURCE=... -DBUILD=build/default -P native_runner.cmake
if(NOT EXISTS ${BUILD}/CMakeCache.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} --preset default WORKING_DIRECTORY ${SOURCE}
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target run_cases COMMAND_ERROR_IS_FATAL ANY)
