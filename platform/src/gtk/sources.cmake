# The Linux backend: GTK 3 windows holding WebKitGTK 4.1 web views.
# Included by platform/CMakeLists.txt; paths are relative to platform/.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
# GLOBAL: the imported target travels with the static library into every consumer's folder.
pkg_check_modules(PLATFORM_GTK REQUIRED IMPORTED_TARGET GLOBAL gtk+-3.0 webkit2gtk-4.1 egl)

set(PLATFORM_BACKEND_SOURCES
  src/gtk/backend.cpp
  src/gtk/colour_scheme.cpp
  src/gtk/downloads.cpp
  src/gtk/engine_processes.cpp
  src/gtk/env.cpp
  src/gtk/handover_client.cpp
  src/gtk/file_drop.cpp
  src/gtk/icon.cpp
  src/gtk/local_origin.cpp
  src/gtk/local_schemes.cpp
  src/gtk/machine.cpp
  src/gtk/native_window.cpp
  src/gtk/page_recovery.cpp
  src/gtk/page_scripts.cpp
  src/gtk/private_session_bus.cpp
  src/gtk/random.cpp
  src/gtk/server_time.cpp
  src/gtk/shell_pages.cpp
  src/gtk/shortcut_keys.cpp
  src/gtk/single_instance.cpp
  src/gtk/thread.cpp
  src/gtk/view_release.cpp
  src/gtk/web_context.cpp
)
set(PLATFORM_BACKEND_LIBS PkgConfig::PLATFORM_GTK Threads::Threads)
