# Installing Qelvar like a desktop program, and its Debian package:
#   cmake --build build --target qelvar && (cd build && cpack -G DEB)
# (scripts/package.sh does both).
include(GNUInstallDirs)

set(QELVAR_RESOURCES ${PROJECT_SOURCE_DIR}/resources)

# The man page goes in compressed, as Debian installs them; it is made with the program so
# that packaging a build of the program alone finds it.
set(QELVAR_MAN_PAGE ${PROJECT_BINARY_DIR}/qelvar.1.gz)
add_custom_command(OUTPUT ${QELVAR_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/man/qelvar.1 ${PROJECT_BINARY_DIR}/qelvar.1
  COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/qelvar.1
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/qelvar.1
  COMMENT "Compressing the man page"
  VERBATIM)
add_custom_target(qelvar_man DEPENDS ${QELVAR_MAN_PAGE})
add_dependencies(qelvar qelvar_man)

install(TARGETS qelvar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QELVAR_RESOURCES}/qelvar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QELVAR_RESOURCES}/org.dunmo.Qelvar.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${QELVAR_RESOURCES}/qelvar.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The PNG sizes are renderings of qelvar.svg kept in the source (scripts/render-icons.sh),
# so that the build needs no SVG renderer.
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${QELVAR_RESOURCES}/icons/${size}x${size}/qelvar.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${QELVAR_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Installing needs the program and its man page only: packaging does not build every test.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_PACKAGE_NAME qelvar)
set(CPACK_PACKAGE_VENDOR "Qelvar")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal information manager with a Chinese user interface")
set(CPACK_PACKAGE_DESCRIPTION
  "Memos, contacts, notes of know-how and site bookmarks, each with groups, search and\
 sorting, in one encrypted data file (SQLCipher), behind a login.")
set(CPACK_PACKAGE_CONTACT "Qelvar developers <qelvar@example.invalid>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION office)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are the packages of the libraries the program links (Debian ships Qt's
# platform plug-ins in libqt6gui6 itself).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Chinese glyphs, and Qt's own buttons and dialogs in Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n")
include(CPack)
