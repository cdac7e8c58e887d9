# Installing and packaging: `cmake --install` lays the program out as Linux
# programs live (executables in bin, the files it only reads in share/strofalin,
# the menu entry, icons, metainfo and manual pages), and CPack turns that into
# strofalin_VERSION_ARCH.deb (`bash setup.sh package`).
include(GNUInstallDirs)

set(_data ${CMAKE_INSTALL_DATADIR}/strofalin)
set(_desktop ${CMAKE_SOURCE_DIR}/data/desktop)

install(TARGETS strofalin strofalin-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${STROFALIN_OUTPUT_DIR}/sample.db
              ${CMAKE_SOURCE_DIR}/data/sqlite-commands.dat
              ${CMAKE_SOURCE_DIR}/data/Strofalin.html
        DESTINATION ${_data})
if(STROFALIN_AZ_DICTS)
  install(FILES ${STROFALIN_OUTPUT_DIR}/forms.db DESTINATION ${_data})
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/help/ DESTINATION ${_data}/help FILES_MATCHING PATTERN "*.png")

install(FILES ${_desktop}/strofalin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_desktop}/org.strofalin.Strofalin.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(_size 16 32 48 64 128 256)
  install(FILES ${_desktop}/strofalin-${_size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps RENAME strofalin.png)
endforeach()
install(FILES ${_desktop}/strofalin.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages, English and Russian, compressed as Debian keeps them.
set(_man_out ${CMAKE_BINARY_DIR}/man)
set(_man_pages)
foreach(_lang en ru)
  foreach(_page strofalin strofalin-cli)
    set(_source ${CMAKE_SOURCE_DIR}/data/man/${_lang}/${_page}.1)
    set(_gz ${_man_out}/${_lang}/${_page}.1.gz)
    add_custom_command(
      OUTPUT ${_gz}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_man_out}/${_lang}
      COMMAND gzip -9nc ${_source} > ${_gz}
      DEPENDS ${_source}
      VERBATIM)
    list(APPEND _man_pages ${_gz})
    if(_lang STREQUAL "en")
      install(FILES ${_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    else()
      install(FILES ${_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/${_lang}/man1)
    endif()
  endforeach()
endforeach()
add_custom_target(strofalin_man_pages ALL DEPENDS ${_man_pages})

set(_doc ${CMAKE_INSTALL_DOCDIR})
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/data/desktop/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/data/desktop/changelog
  VERBATIM)
add_custom_target(strofalin_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/strofalin)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/strofalin)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME strofalin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Strofalin developers <developers@strofalin.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "build and search Russian sentence databases")
set(CPACK_PACKAGE_DESCRIPTION
  "Strofalin reads Russian books in any Cyrillic encoding, splits them\n"
  "into sentences and words, looks every word up in a dictionary of about\n"
  "three million word forms and stores the sentences in SQLite databases.\n"
  "A line of a few words then finds every stored sentence, with context,\n"
  "that holds all of them, in exactly the typed forms or in any form of\n"
  "the same dictionary word. It has a windowed program, strofalin, and a\n"
  "console one, strofalin-cli.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps; the rest the program runs or shows.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "sqlite3, qt6-qpa-plugins, fonts-dejavu-core, fonts-dejavu-extra")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
include(CPack)
