# Linux desktop integration: the desktop entry and the hicolor icons that `cmake --install` puts in
# place, and the window icon compiled into the program. Call talvenor_linux_desktop(<program target>
# <front target>): the entry starts the front.
include_guard(DIRECTORY)
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/config.cmake)


# Generates, at build time, a source defining shell_icons::window_icon() from the 128 x 128 PNG of
# the configuration's icon list and adds it to <target>. Also used by the tests that look at the pixels.
function(talvenor_embed_window_icon target)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  list(FIND TALVENOR_ICON_PNG_SIZES 128 index)
  if(index LESS 0)
    message(FATAL_ERROR "${TALVENOR_CONFIG_FILE}: bundle.icon holds no 128 x 128 PNG for the window icon")
  endif()
  list(GET TALVENOR_ICON_PNG_FILES ${index} png)
  set(script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_window_icon.py")
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_window_icon.cpp")
  add_custom_command(OUTPUT "${source}"
    COMMAND Python3::Interpreter "${script}" "${png}" "${source}"
    DEPENDS "${png}" "${script}"
    COMMENT "Embedding the window icon for ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${source}")
  target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}" "${CMAKE_SOURCE_DIR}/platform/include")
endfunction()

function(talvenor_linux_desktop target front)
  talvenor_embed_window_icon(${target})

  # The entry runs the front by name, found on PATH, so it names whatever file that target builds.
  set(TALVENOR_DESKTOP_EXEC "$<TARGET_FILE_NAME:${front}>")
  set(configured "${CMAKE_CURRENT_BINARY_DIR}/${target}_desktop/${TALVENOR_IDENTIFIER}.desktop.in")
  set(entry "${CMAKE_CURRENT_BINARY_DIR}/${target}_desktop/${TALVENOR_IDENTIFIER}.desktop")
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/talvenor.desktop.in" "${configured}" @ONLY)
  file(GENERATE OUTPUT "${entry}" INPUT "${configured}")
  install(FILES "${entry}" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")

  # Each PNG of the configuration's icon list goes into the hicolor folder of its size, named after the
  # application identifier, which the entry's Icon key refers to.
  foreach(png size IN ZIP_LISTS TALVENOR_ICON_PNG_FILES TALVENOR_ICON_PNG_SIZES)
    install(FILES "${png}"
      DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
      RENAME "${TALVENOR_IDENTIFIER}.png")
  endforeach()
endfunction()
