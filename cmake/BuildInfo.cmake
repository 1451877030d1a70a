# The version and the git revision the binary is built from, as a generated header that
# platform/core/BuildInfo.cpp includes. The revision is read at every build (not only at
# configure time), so a binary never names a commit it was not built from; the header is
# rewritten only when its text changes, so an unchanged revision rebuilds nothing.
set(PUNCHRUN_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
set(_build_info_header ${PUNCHRUN_GENERATED_DIR}/platform/core/BuildInfoValues.h)
add_custom_target(punchrun_build_info
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT=${_build_info_header}
          -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/BuildInfoWrite.cmake
  BYPRODUCTS ${_build_info_header}
  COMMENT "Reading the git revision"
  VERBATIM)
target_include_directories(platform_core PRIVATE ${PUNCHRUN_GENERATED_DIR})
add_dependencies(platform_core punchrun_build_info)
