# `make package`: a Debian package of what cmake/Install.cmake installs, built by CPack as
# punchrun_<version>_<arch>.deb in the build folder. Its library dependencies come from
# dpkg-shlibdeps (dpkg-dev); the GL libraries and a GL driver are loaded at run time (libepoxy and
# SDL open them), so they are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME punchrun)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR punchrun)
set(CPACK_PACKAGE_CONTACT "punchrun <games@punchrun.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game: stretch both arms back like rubber and punch")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The character walks a track by itself; hold to stretch both arms back, release\nto throw a long punch. Enemies fall, money bags burst, glass boxes break and\ncoins fly into the counter. Thirteen levels, a tutorial first.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl4: the analytics uploader opens libcurl.so.4 at run time, so the library scan misses it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1, libcurl4")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
