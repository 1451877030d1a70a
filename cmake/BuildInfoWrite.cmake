# cmake -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=... -P BuildInfoWrite.cmake
# "unknown" outside a git checkout (a source tarball) or without git.
set(revision "unknown")
find_program(GIT_EXECUTABLE git)
if(GIT_EXECUTABLE)
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --always --dirty
                  WORKING_DIRECTORY ${SOURCE_DIR}
                  OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND described)
    set(revision "${described}")
  endif()
endif()
set(text "// Generated at build time by cmake/BuildInfoWrite.cmake; not to be edited.\n#pragma once\n#define PUNCHRUN_VERSION \"${VERSION}\"\n#define PUNCHRUN_REVISION \"${revision}\"\n")
set(existing "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} existing)
endif()
if(NOT existing STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
