# Installs the build into a scratch prefix and builds and runs a host program against it.
# Arguments: BUILD_DIR, HOST_SOURCE, WORK_DIR, HOST_FLAGS, BUILD_TYPE.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Failed: ${ARGN}\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(required lib/cmake/KPLib/KPLibConfig.cmake include/KPLib/engine/KPReport.h)
  if(NOT EXISTS ${prefix}/${required})
    message(FATAL_ERROR "Not installed: ${required}")
  endif()
endforeach()
if(EXISTS ${prefix}/include/KPLib/platform/private)
  message(FATAL_ERROR "The Qt-side helpers were installed")
endif()
# The units no public header reaches stay behind.
foreach(private filters/KPPDFFilterPrivate.h filters/KPPageWalk.h filters/KPXLSWriter.h foundation/KPStartup.h)
  if(EXISTS ${prefix}/include/KPLib/${private})
    message(FATAL_ERROR "A private unit was installed: ${private}")
  endif()
endforeach()

run(${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${WORK_DIR}/host -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE} "-DCMAKE_CXX_FLAGS=${HOST_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${HOST_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/host)
run(${WORK_DIR}/host/kphost)
if(NOT output MATCHES "kphost: 3 pages")
  message(FATAL_ERROR "Unexpected output of the host program:\n${output}")
endif()
message(STATUS "${output}")
