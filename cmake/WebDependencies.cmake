# The browser build's dependencies, in place of Dependencies.cmake: the same target names, made
# from the libraries scripts/web-deps builds with Emscripten from Debian's source packages
# (PUNCHRUN_WEB_PREFIX) and from Debian's header-only packages.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "PUNCHRUN_WEB needs Emscripten's toolchain: configure with emcmake cmake (or use make web)")
endif()
if(NOT PUNCHRUN_WEB_PREFIX OR NOT EXISTS "${PUNCHRUN_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "PUNCHRUN_WEB_PREFIX (${PUNCHRUN_WEB_PREFIX}) holds no web libraries: run scripts/web-deps and pass the folder it prints")
endif()
set(_web_lib "${PUNCHRUN_WEB_PREFIX}/lib")
set(_web_inc "${PUNCHRUN_WEB_PREFIX}/include")

# Debian's header-only libraries live in /usr/include beside the host's C library, which must
# never reach Emscripten's compiler: a folder per library with a link to just that library.
set(_headers "${CMAKE_BINARY_DIR}/web-headers")
foreach(_dir nlohmann glm CLI stb)
  if(NOT EXISTS "/usr/include/${_dir}")
    message(FATAL_ERROR "/usr/include/${_dir} is missing: run scripts/setup")
  endif()
  file(MAKE_DIRECTORY "${_headers}/${_dir}")
  file(CREATE_LINK "/usr/include/${_dir}" "${_headers}/${_dir}/${_dir}" SYMBOLIC)
endforeach()

# The browser has no libcurl and no threads: analytics events stay queued in the browser's
# storage (the full build) or in memory (the playable); nothing is uploaded from a page.
set(PUNCHRUN_ANALYTICS_UPLOAD OFF CACHE BOOL "Send queued analytics events with libcurl" FORCE)

add_library(Threads::Threads INTERFACE IMPORTED)
add_library(SDL2::SDL2 INTERFACE IMPORTED)
target_include_directories(SDL2::SDL2 SYSTEM INTERFACE "${_web_inc}/SDL2")
target_link_libraries(SDL2::SDL2 INTERFACE "${_web_lib}/libSDL2.a")
add_library(PkgConfig::EPOXY INTERFACE IMPORTED)
target_include_directories(PkgConfig::EPOXY SYSTEM INTERFACE "${PROJECT_SOURCE_DIR}/web/include")
target_link_options(PkgConfig::EPOXY INTERFACE "-sMAX_WEBGL_VERSION=2" "-sMIN_WEBGL_VERSION=2")
add_library(PkgConfig::BULLET INTERFACE IMPORTED)
target_include_directories(PkgConfig::BULLET SYSTEM INTERFACE "${_web_inc}/bullet")
target_link_libraries(PkgConfig::BULLET INTERFACE "${_web_lib}/libBulletDynamics.a"
  "${_web_lib}/libBulletCollision.a" "${_web_lib}/libLinearMath.a")
add_library(PkgConfig::SQLITE3 INTERFACE IMPORTED)
foreach(_t nlohmann_json::nlohmann_json glm::glm CLI11::CLI11)
  add_library(${_t} INTERFACE IMPORTED)
endforeach()
# JSON and GLM are in /usr/include on the desktop, where every file sees them: the same here.
include_directories(SYSTEM "${_headers}/nlohmann" "${_headers}/glm")
# The playable does without SQLite and CLI11 (its *Playable.cpp stand-ins), so neither is
# reachable there: a stray include fails the build instead of growing the file.
if(NOT PUNCHRUN_PLAYABLE)
  target_include_directories(PkgConfig::SQLITE3 SYSTEM INTERFACE "${_web_inc}")
  target_link_libraries(PkgConfig::SQLITE3 INTERFACE "${_web_lib}/libsqlite3.a")
  target_include_directories(CLI11::CLI11 SYSTEM INTERFACE "${_headers}/CLI")
endif()
add_library(punchrun_stb INTERFACE)
target_include_directories(punchrun_stb SYSTEM INTERFACE "${_headers}/stb/stb")

# C++ exceptions are part of the engine's error handling (content errors, routines), so they
# are caught in the browser too.
add_compile_options(-fexceptions)
# (Its warning settings are in Modules.cmake, after the project's own.)
add_link_options(-fexceptions)
