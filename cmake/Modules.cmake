# The host the build is for: the desktop, or the browser (PUNCHRUN_WEB, built with emcmake).
if(PUNCHRUN_WEB)
  set(PUNCHRUN_OTHER_HOST Desktop)
else()
  set(PUNCHRUN_OTHER_HOST Web)
endif()

# Shared compile settings for every target of the project.
add_library(punchrun_options INTERFACE)
target_compile_options(punchrun_options INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(PUNCHRUN_WERROR)
  target_compile_options(punchrun_options INTERFACE -Werror)
endif()
if(PUNCHRUN_WEB)
  # This clang still finds the coroutine types in std::experimental (platform/core/Coroutine.h),
  # and EM_ASM blocks name their arguments $0, $1, ...
  target_compile_options(punchrun_options INTERFACE -Wno-deprecated-experimental-coroutine
                         -Wno-dollar-in-identifier-extension)
endif()
if(PUNCHRUN_SANITIZE)
  target_compile_options(punchrun_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(punchrun_options INTERFACE -fsanitize=address,undefined)
endif()
target_compile_definitions(punchrun_options INTERFACE GLM_FORCE_XYZW_ONLY=0)
target_include_directories(punchrun_options INTERFACE ${PROJECT_SOURCE_DIR})

# punchrun_module(NAME <target> DIR <folder> DEPS <targets...>)
# A library made of every .cpp in the folder (not its subfolders), linked to what it names.
function(punchrun_module)
  cmake_parse_arguments(M "" "NAME;DIR" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${M_DIR}/*.cpp)
  # Host seams: <Name>Desktop.cpp and <Name>Web.cpp implement one header each; a build takes its own.
  list(FILTER _src EXCLUDE REGEX "${PUNCHRUN_OTHER_HOST}\\.cpp$")
  # The playable's lighter stand-ins: <Name>Playable.cpp takes the place of <Name>.cpp there.
  foreach(_file ${_src})
    if(_file MATCHES "Playable\\.cpp$")
      string(REGEX REPLACE "Playable\\.cpp$" ".cpp" _full "${_file}")
      if(PUNCHRUN_PLAYABLE)
        list(REMOVE_ITEM _src "${_full}")
      else()
        list(REMOVE_ITEM _src "${_file}")
      endif()
    endif()
  endforeach()
  file(GLOB _hdr CONFIGURE_DEPENDS ${M_DIR}/*.h)
  if(_src)
    add_library(${M_NAME} STATIC ${_src} ${_hdr})
    target_link_libraries(${M_NAME} PUBLIC punchrun_options ${M_DEPS})
  else()
    add_library(${M_NAME} INTERFACE)
    target_link_libraries(${M_NAME} INTERFACE punchrun_options ${M_DEPS})
  endif()
endfunction()

# punchrun_test(NAME <binary> DIR <folder> DEPS <targets...>)
# One test binary per folder of tests/, registered with CTest test by test.
function(punchrun_test)
  cmake_parse_arguments(T "" "NAME;DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${T_DIR}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${T_NAME} ${_src})
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} punchrun_test_support GTest::gtest_main GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE PUNCHRUN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${T_NAME} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen")
endfunction()
