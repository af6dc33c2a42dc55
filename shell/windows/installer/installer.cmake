# The Windows installer Talvenor-Setup-<version>.exe, made with NSIS's makensis (which runs on the
# build machine) from talvenor.nsi.in. Call talvenor_windows_installer(<program target>); the
# installer is written to <build>/packages/ as part of the default build.
include_guard(DIRECTORY)
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/config.cmake)

# The address the runtime-missing dialog links to; the installer gives the same one.
function(_talvenor_webview2_download_address out)
  set(dialog "${CMAKE_SOURCE_DIR}/platform/src/win32/webview2/runtime_missing_dialog.cpp")
  file(STRINGS "${dialog}" anchor REGEX "href=\\\\\"https://" LIMIT_COUNT 1)
  if(NOT anchor MATCHES "href=\\\\\"(https://[^\\\\\"]+)\\\\\"")
    message(FATAL_ERROR "no download address found in ${dialog}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${dialog}")
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

function(talvenor_windows_installer target)
  find_program(TALVENOR_MAKENSIS makensis)
  if(NOT TALVENOR_MAKENSIS)
    message(WARNING "makensis not found (Debian package 'nsis', installed by scripts/setup): "
                    "the Windows installer is not built")
    return()
  endif()

  _talvenor_webview2_download_address(TALVENOR_WEBVIEW2_DOWNLOAD_ADDRESS)
  # The name of the program's single-instance lock (platform/src/common/launch/launch_message.cpp).
  set(TALVENOR_INSTANCE_LOCK "${TALVENOR_IDENTIFIER}-sim")
  set(TALVENOR_INSTALLER_PROGRAM "$<TARGET_FILE:${target}>")
  set(TALVENOR_INSTALLER_PROGRAM_NAME "$<TARGET_FILE_NAME:${target}>")
  set(TALVENOR_INSTALLER_ICON "${TALVENOR_APPLICATION_ICON_FILE}")
  set(folder "${CMAKE_BINARY_DIR}/packages")
  set(TALVENOR_INSTALLER_OUTFILE "${folder}/${TALVENOR_PRODUCT_NAME}-Setup-${TALVENOR_VERSION}.exe")

  set(work "${CMAKE_CURRENT_BINARY_DIR}/${target}_installer")
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/talvenor.nsi.in" "${work}/talvenor.nsi.in" @ONLY)
  file(GENERATE OUTPUT "${work}/talvenor.nsi" INPUT "${work}/talvenor.nsi.in")

  add_custom_command(OUTPUT "${TALVENOR_INSTALLER_OUTFILE}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
    COMMAND "${TALVENOR_MAKENSIS}" -V2 -WX -NOCD "${work}/talvenor.nsi"
    DEPENDS "${work}/talvenor.nsi" "${TALVENOR_INSTALLER_ICON}" ${target}
    WORKING_DIRECTORY "${work}"
    COMMENT "Making the installer ${TALVENOR_PRODUCT_NAME}-Setup-${TALVENOR_VERSION}.exe"
    VERBATIM)
  add_custom_target(${target}_installer ALL DEPENDS "${TALVENOR_INSTALLER_OUTFILE}")
endfunction()
