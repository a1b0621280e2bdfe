# Installs the build tree into a fresh prefix, then configures, builds and runs the host project
# against that prefix alone.
#   cmake -DBUILD=... -DHOST=... -DWORK=... -DGENERATOR=... -DCXX=... -DLINK_FLAGS=...
#         [-DPLUGIN=<the Designer plugin's path below the prefix>] -P
file(REMOVE_RECURSE ${WORK})
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}")
  endif()
endfunction()
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix)
if(PLUGIN AND NOT EXISTS ${WORK}/prefix/${PLUGIN})
  message(FATAL_ERROR "the Designer plugin is not installed as ${PLUGIN}")
endif()
run(${CMAKE_COMMAND} -S ${HOST} -B ${WORK}/build -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
    -DCMAKE_PREFIX_PATH=${WORK}/prefix -DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS})
run(${CMAKE_COMMAND} --build ${WORK}/build)
run(${WORK}/build/quibel_host)
