# The front program on Linux: what users start (bin/<name>, the desktop entry's Exec), built without the
# toolkit, and the real program moved to lib/<name>/<name> beside it, where the front finds it in the
# build tree and when installed. Call talvenor_linux_front(<front target> <program target>).
include_guard(DIRECTORY)
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/config.cmake)

# The real program's place under the prefix (and under the build folder).
set(TALVENOR_PROGRAM_FROM_PREFIX "lib/${TALVENOR_PACKAGE_NAME}")

function(talvenor_linux_front front program)
  set_target_properties(${program} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/${TALVENOR_PROGRAM_FROM_PREFIX}")
  get_target_property(name ${program} OUTPUT_NAME)

  # Only the pieces of the single-instance guard that need no display, compiled again here so that
  # nothing of the backend's compile and link settings reaches the front.
  set(platform_dir "${CMAKE_SOURCE_DIR}/platform")
  add_executable(${front} "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/front.cpp"
    "${platform_dir}/src/common/launch/launch_message.cpp"
    "${platform_dir}/src/common/log.cpp"
    "${platform_dir}/src/common/text/utf.cpp"
    "${platform_dir}/src/gtk/single_instance/handover_client.cpp")
  target_include_directories(${front} PRIVATE
    "${CMAKE_CURRENT_BINARY_DIR}/generated" "${platform_dir}/include" "${platform_dir}/src/common" "${platform_dir}/src/gtk")
  target_compile_definitions(${front} PRIVATE
    TALVENOR_PROGRAM_FROM_PREFIX="${TALVENOR_PROGRAM_FROM_PREFIX}/${name}" TALVENOR_PROGRAM_NAME="${name}")
  set_target_properties(${front} PROPERTIES OUTPUT_NAME "${name}")
  # Linked statically as a PIE: no dynamic loader runs before main, which is most of what a second
  # launch costs (bench/handover: about 1.25x a bare dynamically linked C program, against 3x with
  # libstdc++ loaded dynamically and 1.75x with only libc). A static non-PIE front measured some 20 to
  # 60 microseconds faster still, not worth giving up address randomisation for.
  target_link_options(${front} PRIVATE -static-pie)

  # The platform's web process extension, in the folder beside the program where the program looks.
  get_target_property(extension_folder platform_web_process PLATFORM_FOLDER)
  set(extension_dir "${TALVENOR_PROGRAM_FROM_PREFIX}/${extension_folder}")
  set_target_properties(platform_web_process PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/${extension_dir}")
  add_dependencies(${program} platform_web_process)
  # And the network process's GIO module, found the same way.
  get_target_property(module_folder platform_network_process PLATFORM_FOLDER)
  set(module_dir "${TALVENOR_PROGRAM_FROM_PREFIX}/${module_folder}")
  set_target_properties(platform_network_process PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/${module_dir}")
  add_dependencies(${program} platform_network_process)

  install(TARGETS ${front} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  install(TARGETS ${program} RUNTIME DESTINATION "${TALVENOR_PROGRAM_FROM_PREFIX}")
  # A library is not run: no execute bits (Debian policy).
  install(TARGETS platform_web_process LIBRARY DESTINATION "${extension_dir}"
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  install(TARGETS platform_network_process LIBRARY DESTINATION "${module_dir}"
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()
