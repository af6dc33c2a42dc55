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
  src/gtk/web_view/downloads.cpp
  src/gtk/web_view/file_drop.cpp
  src/gtk/web_view/local_origin.cpp
  src/gtk/web_view/local_schemes.cpp
  src/gtk/web_view/page_leave.cpp
  src/gtk/web_view/page_scripts.cpp
  src/gtk/web_view/shortcut_keys.cpp
  src/gtk/web_view/web_context.cpp
  src/gtk/web_view/web_platform.cpp
)
# Files of a subsystem folder name the backend's other headers from src/gtk.
set(PLATFORM_BACKEND_INCLUDE_DIRS src/gtk)
set(PLATFORM_BACKEND_LIBS PkgConfig::PLATFORM_GTK Threads::Threads)
