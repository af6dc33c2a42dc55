# The Debian package talvenor_<version>_amd64.deb, made by CPack (`cpack --config
# <build>/CPackConfig.cmake`, or scripts/package) from the install rules of front.cmake and
# desktop.cmake and what is added here: the AppStream metadata, the copyright file and changelog that
# Debian policy asks of every package, and lintian's override for the front program. Call
# talvenor_linux_package(<program target> <front target>) after talvenor_linux_desktop().
include_guard(DIRECTORY)
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/config.cmake)

function(talvenor_linux_package target front)
  string(TOLOWER "${TALVENOR_PRODUCT_NAME}" package)
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${target}_package")

  # The one-line summary and the longer description, shared by the package and the AppStream data.
  set(TALVENOR_SUMMARY "Native window for the ${TALVENOR_PRODUCT_NAME} browser game")
  set(TALVENOR_LONG_DESCRIPTION
    "${TALVENOR_PRODUCT_NAME} opens the game page in a native application window, so"
    "that the game starts and plays like an installed program. The game's saved"
    "state (its cookies and storage) is kept between runs.")
  list(JOIN TALVENOR_LONG_DESCRIPTION "\n" long_description)
  list(JOIN TALVENOR_LONG_DESCRIPTION " " TALVENOR_LONG_DESCRIPTION)

  # The release date is the day of the build; SOURCE_DATE_EPOCH, when set, fixes it.
  string(TIMESTAMP TALVENOR_RELEASE_DATE "%Y-%m-%d" UTC)
  string(TIMESTAMP TALVENOR_RELEASE_YEAR "%Y" UTC)
  string(TIMESTAMP TALVENOR_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(TALVENOR_HOMEPAGE "https://${TALVENOR_GAME_HOST}/")
  get_target_property(TALVENOR_BINARY_NAME ${target} OUTPUT_NAME)

  set(metainfo "${work}/${TALVENOR_IDENTIFIER}.metainfo.xml")
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/metainfo.xml.in" "${metainfo}" @ONLY)
  install(FILES "${metainfo}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/copyright.in" "${work}/copyright" @ONLY)
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/changelog.in" "${work}/changelog" @ONLY)
  find_program(TALVENOR_GZIP gzip REQUIRED)
  add_custom_command(OUTPUT "${work}/changelog.gz"
    COMMAND "${TALVENOR_GZIP}" -9 -n -c "${work}/changelog" > "${work}/changelog.gz"
    DEPENDS "${work}/changelog"
    VERBATIM)
  add_custom_target(${target}_changelog ALL DEPENDS "${work}/changelog.gz")
  set(doc "${CMAKE_INSTALL_DATADIR}/doc/${package}")
  install(FILES "${work}/copyright" "${work}/changelog.gz" DESTINATION "${doc}")

  # The front program is a static PIE, which lintian takes for a shared library without its
  # dependencies; it links nothing on purpose (see front.cmake).
  get_target_property(front_name ${front} OUTPUT_NAME)
  file(WRITE "${work}/lintian-overrides"
    "# ${CMAKE_INSTALL_BINDIR}/${front_name} is an executable linked statically as a PIE, not a library.\n"
    "${package}: shared-library-lacks-prerequisites [usr/${CMAKE_INSTALL_BINDIR}/${front_name}]\n")
  install(FILES "${work}/lintian-overrides" DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" RENAME "${package}")

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME "${package}")
  set(CPACK_PACKAGE_VERSION "${TALVENOR_VERSION}")
  set(CPACK_PACKAGE_VENDOR "${TALVENOR_COMPANY}")
  set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  set(CPACK_DEBIAN_PACKAGE_SECTION web)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TALVENOR_HOMEPAGE}")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TALVENOR_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${TALVENOR_SUMMARY}\n${long_description}")
  # Dependencies are what the binaries link against, as dpkg-shlibdeps finds them (CPack runs it over
  # every ELF file of the package: the front adds nothing).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The engine plays H.264 and Media Source Extensions only with these (see media-packages.txt).
  file(STRINGS "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/media-packages.txt" media_packages REGEX "^[^#]")
  list(JOIN media_packages ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # Writes <build>/CPackConfig.cmake from the variables of this scope.
  include(CPack)
endfunction()
