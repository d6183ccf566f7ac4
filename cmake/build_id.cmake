# Writes the build id header: the commit checked out, or BUILD_ID when given (a source tarball has
# no git). Runs at every build, but rewrites the file only when the id changed, so that only
# core/version.cpp recompiles, and only after a new commit.
if(BUILD_ID)
  set(id "${BUILD_ID}")
else()
  execute_process(COMMAND git rev-parse --short=10 HEAD WORKING_DIRECTORY "${SOURCE_DIR}"
                  OUTPUT_VARIABLE id OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR NOT id)
    set(id "unknown")
  endif()
endif()
set(text "#define LUMIVEX_BUILD_ID \"${id}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT "${old}" STREQUAL "${text}")
  file(WRITE "${OUTPUT}" "${text}")
endif()
