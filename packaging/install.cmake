# Installing Kelvo and packing it as a Debian package. Under the prefix:
#   games/kelvo                 the launcher (starts the game in the player's own folder)
#   lib/games/kelvo/            the game with its fonts/, images/, sounds/ and icons/ (the
#                               window's icon: the game reads it from there)
#   share/applications/, share/metainfo/, share/icons/hicolor/   menu entry, metadata, icons
#   share/man/man6/kelvo.6.gz, share/doc/kelvo/copyright and changelog.gz
# The launcher finds the game relative to its own path, so the prefix can be anything.

set(KELVO_LAUNCHER_DIR games CACHE STRING "Where the launcher goes, relative to the prefix")
set(KELVO_GAME_DIR_INSTALLED lib/games/kelvo CACHE STRING
    "Where the game and its data go, relative to the prefix")
set(KELVO_APP_ID org.kelvo.Kelvo)
set(PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

# The launcher, knowing the way from its folder to the game's.
file(RELATIVE_PATH LAUNCHER_TO_GAME /${KELVO_LAUNCHER_DIR} /${KELVO_GAME_DIR_INSTALLED})
configure_file(${PACKAGING_DIR}/kelvo.in ${PACKAGING_OUT}/kelvo @ONLY)

# The copyright file: our licence from LICENSE, the font's terms from the font's own
# copyright file, so that neither is written out twice.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission is hereby" start)
string(FIND "${licence}" "\n\n---" end)
file(READ ${CMAKE_SOURCE_DIR}/data/fonts/LICENSE-Play.txt play)
string(FIND "${play}" "Files: Play-*.ttf\n" play_start)
if(start LESS 0 OR end LESS 0 OR play_start LESS 0)
  message(FATAL_ERROR "LICENSE or data/fonts/LICENSE-Play.txt is not laid out as expected")
endif()
math(EXPR length "${end} - ${start}")
string(SUBSTRING "${licence}" ${start} ${length} expat)
string(REPLACE "\n\n" "\n.\n" expat "${expat}")
string(REPLACE "\n" "\n " EXPAT_TEXT " ${expat}")
math(EXPR play_start "${play_start} + 18") # past the Files line
string(SUBSTRING "${play}" ${play_start} -1 play)
string(FIND "${play}" "\n\n" play_end)
string(SUBSTRING "${play}" 0 ${play_end} PLAY_FONT_TERMS)
configure_file(${PACKAGING_DIR}/copyright.in ${PACKAGING_OUT}/copyright @ONLY)

# The game's description, written once in description.txt (paragraphs of lines under 80
# characters, a blank line between them, plain words) and put into the manual page, the
# AppStream metadata and the package's description; the README's copy is checked against it
# (tests/install/test_description.sh).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PACKAGING_DIR}/description.txt)
file(READ ${PACKAGING_DIR}/description.txt description)
string(STRIP "${description}" description)
if(description MATCHES "[<>&]" OR description MATCHES "\\\\" OR description MATCHES "(^|\n)[.']")
  message(FATAL_ERROR "packaging/description.txt holds a character the manual page or the "
                      "metadata would have to escape")
endif()
string(REPLACE "\n\n" "\n.PP\n" KELVO_DESCRIPTION_MAN "${description}")
string(REPLACE "\n" "\n      " xml "${description}")
string(REPLACE "\n      \n      " "\n    </p>\n    <p>\n      " xml "${xml}")
set(KELVO_DESCRIPTION_XML "    <p>\n      ${xml}\n    </p>")
configure_file(${PACKAGING_DIR}/kelvo.6.in ${PACKAGING_OUT}/kelvo.6 @ONLY)
configure_file(${PACKAGING_DIR}/${KELVO_APP_ID}.metainfo.xml.in
               ${PACKAGING_OUT}/${KELVO_APP_ID}.metainfo.xml @ONLY)
configure_file(${PACKAGING_DIR}/${KELVO_APP_ID}.desktop ${PACKAGING_OUT}/${KELVO_APP_ID}.desktop
               COPYONLY)

# The manual page, compressed as Debian keeps them; made with the game.
add_custom_command(OUTPUT ${PACKAGING_OUT}/kelvo.6.gz
  COMMAND gzip -9n -c ${PACKAGING_OUT}/kelvo.6 > ${PACKAGING_OUT}/kelvo.6.gz
  DEPENDS ${PACKAGING_OUT}/kelvo.6
  COMMENT "Compressing the manual page")
add_custom_target(kelvo_manual DEPENDS ${PACKAGING_OUT}/kelvo.6.gz)
add_dependencies(kelvo kelvo_manual)

# The changelog, in Debian's format since the package is native, compressed the same way. Its
# latest entry must be this version: a version raised without a word in the changelog stops here.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PACKAGING_DIR}/changelog)
file(STRINGS ${PACKAGING_DIR}/changelog changelog_head LIMIT_COUNT 1)
string(REPLACE "." "\\." version_pattern "${PROJECT_VERSION}")
if(NOT changelog_head MATCHES "^kelvo \\(${version_pattern}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with '${changelog_head}', "
                      "not with an entry for version ${PROJECT_VERSION}")
endif()
add_custom_command(OUTPUT ${PACKAGING_OUT}/changelog.gz
  COMMAND gzip -9n -c ${PACKAGING_DIR}/changelog > ${PACKAGING_OUT}/changelog.gz
  DEPENDS ${PACKAGING_DIR}/changelog
  COMMENT "Compressing the changelog")
add_custom_target(kelvo_changelog DEPENDS ${PACKAGING_OUT}/changelog.gz)
add_dependencies(kelvo kelvo_changelog)

install(TARGETS kelvo RUNTIME DESTINATION ${KELVO_GAME_DIR_INSTALLED})
# Stripped (cpack, `cmake --install --strip`) as Debian strips its programs: the compiler's
# .comment and a bare .note section go with the symbols; nothing reads them at run time.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KELVO_GAME_DIR_INSTALLED}/kelvo\"
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR \"${CMAKE_STRIP} could not remove the game's unneeded sections\")
    endif()
  endif()")
# The font's licence goes into the copyright file with ours (below), where Debian looks for it.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/fonts ${CMAKE_SOURCE_DIR}/data/images
                  ${CMAKE_SOURCE_DIR}/data/sounds ${CMAKE_SOURCE_DIR}/data/icons
        DESTINATION ${KELVO_GAME_DIR_INSTALLED}
        PATTERN LICENSE-Play.txt EXCLUDE)
install(PROGRAMS ${PACKAGING_OUT}/kelvo DESTINATION ${KELVO_LAUNCHER_DIR})
install(FILES ${PACKAGING_OUT}/${KELVO_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${PACKAGING_OUT}/${KELVO_APP_ID}.metainfo.xml DESTINATION share/metainfo)
foreach(size 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/data/icons/${KELVO_APP_ID}-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${KELVO_APP_ID}.png)
endforeach()
install(FILES ${PACKAGING_OUT}/kelvo.6.gz DESTINATION share/man/man6)
install(FILES ${PACKAGING_OUT}/copyright ${PACKAGING_OUT}/changelog.gz DESTINATION share/doc/kelvo)

# cpack -G DEB: dependencies found by dpkg-shlibdeps from what the game links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kelvo project")
set(CPACK_PACKAGE_CONTACT "The Kelvo project")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D paddle-and-ball game")
set(CPACK_PACKAGE_DESCRIPTION "${description}") # each line indented, blank ones as " ."
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Kelvo project")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS x11-utils) # xmessage shows Allegro's message boxes
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${PACKAGING_DIR}/cpack_checks.cmake)
include(CPack)
