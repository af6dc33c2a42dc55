# The page-side scripts, embedded into platform_common at build time (see embed.cmake).
set(page_script_names runtime drop_guard invoke event drag_region message video_frame_callbacks)
set(page_script_files "")
foreach(name IN LISTS page_script_names)
  list(APPEND page_script_files "${CMAKE_CURRENT_LIST_DIR}/${name}.js")
endforeach()
list(JOIN page_script_names "," page_script_argument)
set(PLATFORM_PAGE_SCRIPTS_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/generated/page_scripts.cpp)
add_custom_command(
  OUTPUT ${PLATFORM_PAGE_SCRIPTS_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${PLATFORM_PAGE_SCRIPTS_SOURCE} -DFOLDER=${CMAKE_CURRENT_LIST_DIR}
          -DNAMES=${page_script_argument} -P ${CMAKE_CURRENT_LIST_DIR}/embed.cmake
  DEPENDS ${page_script_files} ${CMAKE_CURRENT_LIST_DIR}/embed.cmake
  COMMENT "Embedding the page-side scripts"
  VERBATIM)
