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

# The icon files, in the configuration's order: the one list that the Windows resource script, the
# Linux install and the application context read. TALVENOR_BUNDLE_ICONS holds the paths as written,
# TALVENOR_APPLICATION_ICON_FILE the first .ico file (the executable's icon group), and
# TALVENOR_ICON_PNG_FILES / TALVENOR_ICON_PNG_SIZES the PNG files with their width in pixels, read from
# each file's header.
set(TALVENOR_BUNDLE_ICONS)
set(TALVENOR_APPLICATION_ICON_FILE)
set(TALVENOR_ICON_PNG_FILES)
set(TALVENOR_ICON_PNG_SIZES)
string(JSON _talvenor_icon_count LENGTH "${_talvenor_config}" bundle icon)
if(_talvenor_icon_count GREATER 0)
  math(EXPR _talvenor_icon_last "${_talvenor_icon_count} - 1")
  foreach(_talvenor_i RANGE ${_talvenor_icon_last})
    _talvenor_config_get(_talvenor_icon bundle icon ${_talvenor_i})
    list(APPEND TALVENOR_BUNDLE_ICONS "${_talvenor_icon}")
    set(_talvenor_icon_path "${TALVENOR_CONFIG_DIR}/${_talvenor_icon}")
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_talvenor_icon_path}")
    if(_talvenor_icon MATCHES "\\.ico$")
      if(NOT TALVENOR_APPLICATION_ICON_FILE)
        set(TALVENOR_APPLICATION_ICON_FILE "${_talvenor_icon_path}")
      endif()
    elseif(_talvenor_icon MATCHES "\\.png$")
      # The IHDR chunk follows the 8-byte signature: length, type, then the width as 4 big-endian bytes.
      file(READ "${_talvenor_icon_path}" _talvenor_png_width OFFSET 16 LIMIT 4 HEX)
      math(EXPR _talvenor_png_width "0x${_talvenor_png_width}")
      list(APPEND TALVENOR_ICON_PNG_FILES "${_talvenor_icon_path}")
      list(APPEND TALVENOR_ICON_PNG_SIZES "${_talvenor_png_width}")
    endif()
  endforeach()
endif()
if(NOT TALVENOR_APPLICATION_ICON_FILE)
  message(FATAL_ERROR "${TALVENOR_CONFIG_FILE}: bundle.icon names no .ico file for the Windows executable")
endif()
