# `cmake --install`: the game where a desktop looks for it. The binary goes to bin/ and finds its
# content at ../share/punchrun/content from there (see platform/io/ContentSearch.h); the desktop
# entry, icons, AppStream metainfo and man page go to their XDG and FHS places under share/.
include(GNUInstallDirs)
set(PUNCHRUN_APP_ID com.punchrun.Punchrun)

install(TARGETS punchrun RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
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
install(FILES ${PROJECT_BINARY_DIR}/packaging/punchrun.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
