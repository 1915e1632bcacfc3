# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the programs and their documentation, and makes the Debian package:
# `cpack -G DEB` in the build folder.
install(TARGETS movaldo movaldo-run movaldo-compile movaldo-jaw RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md LICENSE docs/guide.md DESTINATION ${MOVALDO_INSTALL_DOCDIR})
# The guide's pictures beside it, where its links find them.
file(GLOB guide_pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.png
  ${PROJECT_SOURCE_DIR}/docs/*.svg)
install(FILES ${guide_pictures} DESTINATION ${MOVALDO_INSTALL_DOCDIR})
# Debian looks for the licence of a package in its documentation folder, under this name.
install(FILES data/copyright DESTINATION ${MOVALDO_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME movaldo)
set(CPACK_PACKAGE_VENDOR Movaldo)
set(CPACK_PACKAGE_CONTACT "Movaldo <movaldo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "générateur d'automate pour l'interface de commande 8 servomoteurs")
set(CPACK_PACKAGE_INSTALL_DIRECTORY movaldo)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The extended description; cpack puts the summary above it as its first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Movaldo pilote à la main les huit servos de chaque carte d'une ligne
RS-232, écrit des programmes de séquence (positions, temporisations,
sauts, procédures), les joue depuis le PC et les compile en image
Intel HEX pour un PIC12F675 qui les joue seul. Avec movaldo-run,
movaldo-compile et movaldo-jaw (une mâchoire qui suit la voix d'un son)
pour la ligne de commande.")
# The Qt 6 libraries, libpulse and libasound come from the programs' and the sound module's own links;
# the window's stand-in fonts and a sound server (a property of the machine) are only
# recommended.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "fonts-liberation, qt6-translations-l10n, pulseaudio | pipewire-pulse")
include(CPack)
