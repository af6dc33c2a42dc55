# Reads the application's build-time configuration (shell/config/talvenor.json) into CMake variables,
# so that every build step takes each fact from that one file.
include_guard(GLOBAL)

set(TALVENOR_CONFIG_FILE "${CMAKE_SOURCE_DIR}/shell/config/talvenor.json")
set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TALVENOR_CONFIG_FILE}")
file(READ "${TALVENOR_CONFIG_FILE}" _talvenor_config)

macro(_talvenor_config_get var)
  string(JSON ${var} GET "${_talvenor_config}" ${ARGN})
endmacro()

_talvenor_config_get(TALVENOR_PRODUCT_NAME identity productName)
_talvenor_config_get(TALVENOR_VERSION identity version)
_talvenor_config_get(TALVENOR_IDENTIFIER identity identifier)
_talvenor_config_get(TALVENOR_PACKAGE_NAME package name)
_talvenor_config_get(TALVENOR_AUTHORS package authors)
_talvenor_config_get(TALVENOR_COMPANY package company)
_talvenor_config_get(TALVENOR_MAINTAINER package maintainer)
_talvenor_config_get(TALVENOR_DESCRIPTION package description)
_talvenor_config_get(TALVENOR_GAME_HOST game host)
_talvenor_config_get(TALVENOR_GAME_PATH game path)
_talvenor_config_get(TALVENOR_FRONTEND_DIST build frontendDist)

# The version's numeric parts, for the Windows version block (which adds a fourth part, 0).
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)" _talvenor_version_core "${TALVENOR_VERSION}")
set(TALVENOR_VERSION_MAJOR "${CMAKE_MATCH_1}")
set(TALVENOR_VERSION_MINOR "${CMAKE_MATCH_2}")
set(TALVENOR_VERSION_PATCH "${CMAKE_MATCH_3}")

# Paths in the configuration are relative to the shell's package folder, which holds config/ and icons/.
set(TALVENOR_CONFIG_DIR "${CMAKE_SOURCE_DIR}/shell")
get_filename_component(TALVENOR_DIST_DIR "${TALVENOR_CONFIG_DIR}/${TALVENOR_FRONTEND_DIST}" ABSOLUTE)
