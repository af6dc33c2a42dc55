# The Linux backend: GTK 3 windows holding WebKitGTK 4.1 web views.
# Included by platform/CMakeLists.txt; paths are relative to platform/.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
# GLOBAL: the imported target travels with the static library into every consumer's folder.
pkg_check_modules(PLATFORM_GTK REQUIRED IMPORTED_TARGET GLOBAL gtk+-3.0 webkit2gtk-4.1 egl)

set(PLATFORM_BACKEND_SOURCES
  src/gtk/backend.cpp
  src/gtk/colour_scheme.cpp
  src/gtk/env.cpp
  src/gtk/host_lookup.cpp
  src/gtk/icon.cpp
  src/gtk/native_window.cpp
  src/gtk/random.cpp
  src/gtk/server_time.cpp
  src/gtk/thread.cpp
  src/gtk/permissions/page_permissions.cpp
  src/gtk/permissions/permission_dialog.cpp
  src/gtk/permissions/permission_store.cpp
  src/gtk/recovery/hung_page.cpp
  src/gtk/recovery/hung_page_dialog.cpp
  src/gtk/recovery/page_recovery.cpp
  src/gtk/recovery/view_release.cpp
  src/gtk/session/engine_processes.cpp
  src/gtk/session/machine.cpp
  src/gtk/session/private_session_bus.cpp
  src/gtk/single_instance/handover_client.cpp
  src/gtk/single_instance/guard.cpp
  src/gtk/single_instance/launch_activation.cpp
  src/gtk/web_view/cache_writes.cpp
  src/gtk/web_view/downloads.cpp
  src/gtk/web_view/file_drop.cpp
  src/gtk/web_view/local_origin.cpp
  src/gtk/web_view/local_schemes.cpp
  src/gtk/web_view/network_process_modules.cpp
  src/gtk/web_view/page_leave.cpp
  src/gtk/web_view/page_scripts.cpp
  src/gtk/web_view/shortcut_keys.cpp
  src/gtk/web_view/shared_memory.cpp
  src/gtk/web_view/web_context.cpp
  src/gtk/web_view/web_platform.cpp
)
# Files of a subsystem folder name the backend's other headers from src/gtk.
set(PLATFORM_BACKEND_INCLUDE_DIRS src/gtk)
set(PLATFORM_BACKEND_LIBS PkgConfig::PLATFORM_GTK Threads::Threads)

# The web process extension (web_process/): a module the engine loads into each of its web
# processes from the folder beside the program that its property PLATFORM_FOLDER names; whoever
# places the program places the module there too (its LIBRARY_OUTPUT_DIRECTORY and install rule).
set(PLATFORM_WEB_PROCESS_FOLDER "web-process")
pkg_check_modules(PLATFORM_WEB_PROCESS REQUIRED IMPORTED_TARGET GLOBAL webkit2gtk-web-extension-4.1)
add_library(platform_web_process MODULE src/gtk/web_process/shared_memory.cpp)
add_library(talvenor::platform_web_process ALIAS platform_web_process)
set_target_properties(platform_web_process PROPERTIES OUTPUT_NAME "shared-memory" PREFIX "lib"
  PLATFORM_FOLDER "${PLATFORM_WEB_PROCESS_FOLDER}")
target_include_directories(platform_web_process PRIVATE src/gtk)
target_link_libraries(platform_web_process PRIVATE PkgConfig::PLATFORM_WEB_PROCESS)

# The network process's GIO module (network_process/): GLib loads it into the engine's network
# process from the folder beside the program that its property PLATFORM_FOLDER names, which the
# program puts in GIO_EXTRA_MODULES while it starts that process; placed as the extension is.
set(PLATFORM_NETWORK_PROCESS_FOLDER "network-process")
pkg_check_modules(PLATFORM_GIO REQUIRED IMPORTED_TARGET GLOBAL gio-2.0 gmodule-2.0)
add_library(platform_network_process MODULE src/gtk/network_process/tls_warm_up.cpp)
add_library(talvenor::platform_network_process ALIAS platform_network_process)
set_target_properties(platform_network_process PROPERTIES OUTPUT_NAME "tls-warm-up" PREFIX "lib"
  PLATFORM_FOLDER "${PLATFORM_NETWORK_PROCESS_FOLDER}")
target_link_libraries(platform_network_process PRIVATE PkgConfig::PLATFORM_GIO Threads::Threads)
set(PLATFORM_BACKEND_DEFINITIONS
  PLATFORM_WEB_PROCESS_FOLDER="${PLATFORM_WEB_PROCESS_FOLDER}"
  PLATFORM_SHARED_MEMORY_EXTENSION="$<TARGET_FILE_NAME:platform_web_process>"
  PLATFORM_NETWORK_PROCESS_FOLDER="${PLATFORM_NETWORK_PROCESS_FOLDER}"
  PLATFORM_TLS_WARM_UP_MODULE="$<TARGET_FILE_NAME:platform_network_process>")
