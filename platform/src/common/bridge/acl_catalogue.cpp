// The permission catalogue of the built-in command groups, as data: every command of a group has an
// "allow-" and a "deny-" permission; a group's default set allows the commands marked for it.
#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "platform/acl.hpp"

namespace platform {
namespace {

struct CommandEntry {
  std::string_view name;
  bool in_default_set;  // allowed by the group's default set
};

// The commands of each group, sorted by name.
constexpr CommandEntry app_commands[] = {
    {"bundle_kind", true}, {"default_window_icon", false}, {"engine_version", true}, {"exit", false},
    {"hide_app", false}, {"identifier", true}, {"is_packaged", true}, {"name", true},
    {"register_listener", true}, {"remove_data_store", false}, {"remove_listener", true}, {"restart", false},
    {"set_app_theme", false}, {"set_dock_visible", false}, {"show_app", false}, {"version", true},
};
constexpr CommandEntry event_commands[] = {
    {"emit", true}, {"emit_to", true}, {"listen", true}, {"unlisten", true},
};
constexpr CommandEntry image_commands[] = {
    {"from_bytes", true}, {"from_path", true}, {"new", true}, {"rgba", true}, {"size", true},
};
constexpr CommandEntry menu_commands[] = {
    {"append_item", true}, {"create_check_item", true}, {"create_icon_item", true}, {"create_item", true},
    {"create_menu", true}, {"create_separator", true}, {"create_submenu", true}, {"find_item", true},
    {"insert_item", true}, {"item_checked", true}, {"item_enabled", true}, {"item_text", true},
    {"list_items", true}, {"popup_menu", true}, {"prepend_item", true}, {"remove_item", true},
    {"remove_item_at", true}, {"set_application_menu", true}, {"set_item_checked", true},
    {"set_item_enabled", true}, {"set_item_text", true}, {"set_window_menu", true},
};
constexpr CommandEntry path_commands[] = {
    {"extension", true}, {"file_name", true}, {"is_absolute", true}, {"join_paths", true},
    {"normalize_path", true}, {"parent_directory", true}, {"resolve_directory", true}, {"resolve_path", true},
};
constexpr CommandEntry resources_commands[] = {
    {"close", true},
};
constexpr CommandEntry tray_commands[] = {
    {"create_tray", true}, {"find_tray", true}, {"remove_tray", true}, {"set_tray_icon", true},
    {"set_tray_icon_template", true}, {"set_tray_menu", true}, {"set_tray_menu_on_left_click", true},
    {"set_tray_temp_dir", true}, {"set_tray_title", true}, {"set_tray_tooltip", true},
    {"set_tray_visible", true}, {"tray_rect", true},
};
constexpr CommandEntry webview_commands[] = {
    {"clear_browsing_data", false}, {"close_webview", false}, {"create_webview", false},
    {"create_webview_window", false}, {"hide_webview", false}, {"list_webviews", true},
    {"print_webview", false}, {"reparent_webview", false}, {"set_webview_auto_resize", false},
    {"set_webview_background", false}, {"set_webview_focus", false}, {"set_webview_position", false},
    {"set_webview_size", false}, {"set_webview_zoom", false}, {"show_webview", false},
    {"toggle_devtools", true}, {"webview_position", true}, {"webview_size", true},
};
constexpr CommandEntry window_commands[] = {
    {"all_monitors", true}, {"center", false}, {"close", false}, {"create_window", false},
    {"current_monitor", true}, {"cursor_position", true}, {"destroy", false}, {"hide", false},
    {"inner_position", true}, {"inner_size", true}, {"is_always_on_top", true}, {"is_closable", true},
    {"is_content_protected", true}, {"is_decorated", true}, {"is_enabled", true}, {"is_focused", true},
    {"is_fullscreen", true}, {"is_maximizable", true}, {"is_maximized", true}, {"is_minimizable", true},
    {"is_minimized", true}, {"is_on_all_workspaces", true}, {"is_resizable", true}, {"is_visible", true},
    {"list_windows", true}, {"maximize", false}, {"minimize", false}, {"monitor_at_point", true},
    {"outer_position", true}, {"outer_size", true}, {"primary_monitor", true},
    {"request_user_attention", false}, {"scale_factor", true}, {"set_always_on_bottom", false},
    {"set_always_on_top", false}, {"set_background_color", false}, {"set_badge_count", false},
    {"set_badge_label", false}, {"set_closable", false}, {"set_content_protected", false},
    {"set_cursor_grab", false}, {"set_cursor_icon", false}, {"set_cursor_position", false},
    {"set_cursor_visible", false}, {"set_decorations", false}, {"set_effects", false}, {"set_enabled", false},
    {"set_focus", false}, {"set_focusable", false}, {"set_fullscreen", false}, {"set_icon", false},
    {"set_ignore_cursor_events", false}, {"set_max_size", false}, {"set_maximizable", false},
    {"set_min_size", false}, {"set_minimizable", false}, {"set_opacity", false}, {"set_overlay_icon", false},
    {"set_position", false}, {"set_prevent_overflow", false}, {"set_progress_bar", false},
    {"set_resizable", false}, {"set_shadow", false}, {"set_size", false}, {"set_size_constraints", false},
    {"set_size_increments", false}, {"set_skip_taskbar", false}, {"set_theme", false}, {"set_title", false},
    {"set_title_bar_style", false}, {"set_visible_on_all_workspaces", false}, {"show", false},
    {"start_dragging", false}, {"start_resize_dragging", false}, {"theme", true}, {"title", true},
    {"toggle_maximize", true}, {"unmaximize", false}, {"unminimize", false},
};

struct GroupEntry {
  std::string_view name;
  std::span<const CommandEntry> commands;
};

// The built-in groups in catalogue order (by group name); the umbrella group "core" is made apart.
constexpr GroupEntry builtin_groups[] = {
    {"core:app", app_commands},         {"core:event", event_commands}, {"core:image", image_commands},
    {"core:menu", menu_commands},       {"core:path", path_commands},   {"core:resources", resources_commands},
    {"core:tray", tray_commands},       {"core:webview", webview_commands}, {"core:window", window_commands},
};

// The order in which the umbrella group's default set names the group defaults.
constexpr std::string_view core_default_order[] = {"core:path",      "core:event", "core:window",
                                                   "core:webview",   "core:app",   "core:image",
                                                   "core:resources", "core:menu",  "core:tray"};

// "set_title" becomes "set-title": permission identifiers write underscores as hyphens.
std::string permission_suffix(std::string_view command) {
  std::string suffix(command);
  std::replace(suffix.begin(), suffix.end(), '_', '-');
  return suffix;
}

GroupManifest group_manifest(const GroupEntry& group) {
  GroupManifest manifest;
  manifest.default_set.identifier = "default";
  for (const CommandEntry& command : group.commands) {
    const std::string suffix = permission_suffix(command.name);
    Permission allow;
    allow.identifier = "allow-" + suffix;
    allow.commands_allowed.emplace_back(command.name);
    Permission deny;
    deny.identifier = "deny-" + suffix;
    deny.commands_denied.emplace_back(command.name);
    if (command.in_default_set) manifest.default_set.permissions.push_back(allow.identifier);
    manifest.permissions.emplace(allow.identifier, std::move(allow));
    manifest.permissions.emplace(deny.identifier, std::move(deny));
  }
  return manifest;
}

GroupManifest core_manifest() {
  GroupManifest manifest;
  manifest.default_set.identifier = "default";
  for (std::string_view group : core_default_order) manifest.default_set.permissions.push_back(std::string(group) + ":default");
  return manifest;
}

}  // namespace

PermissionCatalogue builtin_permission_catalogue() {
  PermissionCatalogue catalogue;
  catalogue.emplace("core", core_manifest());
  for (const GroupEntry& group : builtin_groups) catalogue.emplace(std::string(group.name), group_manifest(group));
  return catalogue;
}

}  // namespace platform
