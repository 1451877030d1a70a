# `cmake --install`: the game where a desktop looks for it. The binary goes to bin/ (games/ in the
# Debian package, as Debian keeps games) and finds its content at ../share/punchrun/content from
# there (see platform/io/ContentSearch.h); the desktop entry, icons, AppStream metainfo and man
# page go to their XDG and FHS places under share/.
include(GNUInstallDirs)
set(PUNCHRUN_APP_ID com.punchrun.Punchrun)
set(PUNCHRUN_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING "Where the binary is installed, under the prefix (bin or games)")

install(TARGETS punchrun RUNTIME DESTINATION ${PUNCHRUN_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/punchrun/content)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${PUNCHRUN_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 24 32 48 64 128 256 512)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/punchrun-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${PUNCHRUN_APP_ID}.png)
endforeach()

# The metainfo and the man page carry the version.
configure_file(${PROJECT_SOURCE_DIR}/packaging/${PUNCHRUN_APP_ID}.metainfo.xml
               ${PROJECT_BINARY_DIR}/packaging/${PUNCHRUN_APP_ID}.metainfo.xml @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/punchrun.6 ${PROJECT_BINARY_DIR}/packaging/punchrun.6 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${PUNCHRUN_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Man pages and the changelog go compressed, as man and Debian expect (gzip -n: the same bytes
# from every build).
find_program(GZIP_EXECUTABLE gzip REQUIRED)
function(punchrun_gzip source output)
  execute_process(COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${source} OUTPUT_FILE ${output} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${source}")
  endif()
endfunction()
punchrun_gzip(${PROJECT_BINARY_DIR}/packaging/punchrun.6 ${PROJECT_BINARY_DIR}/packaging/punchrun.6.gz)
punchrun_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/packaging/punchrun.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
