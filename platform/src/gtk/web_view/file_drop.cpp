// GTK asks a drag's data only on request, so the first position of a drag that offers a URI list asks
// for the list and answers "no action" until it arrives; the list decides for the whole drag. A list of
// local files makes it a file drag, which this target answers from then on (its signals stop before
// the web view's own handlers). Anything else is handed back: the web view gets the same position
// again and handles the drag from there as if this target did not exist.
#include "file_drop.hpp"

#include <utility>

namespace platform::gtk {
namespace {

constexpr const char* uri_list = "text/uri-list";

bool offers(GdkDragContext* context, GdkAtom target) {
  for (GList* item = gdk_drag_context_list_targets(context); item != nullptr; item = item->next) {
    if (GDK_POINTER_TO_ATOM(item->data) == target) return true;
  }
  return false;
}

// The local file paths of a URI list, or none when the list is empty or names anything but local files.
std::vector<std::string> local_files(GtkSelectionData* data) {
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(data);
  if (uris == nullptr) return paths;
  for (gchar** uri = uris; *uri != nullptr; ++uri) {
    gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);
    if (path == nullptr) {
      paths.clear();
      break;
    }
    paths.emplace_back(path);
    g_free(path);
  }
  g_strfreev(uris);
  return paths;
}

}  // namespace

FileDropTarget::FileDropTarget(GtkWidget* view, std::string label, detail::WindowEvents& events)
    : view_(view), label_(std::move(label)), events_(&events) {
  g_signal_connect(view, "drag-motion", G_CALLBACK(&FileDropTarget::on_motion), this);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(&FileDropTarget::on_data), this);
  g_signal_connect(view, "drag-leave", G_CALLBACK(&FileDropTarget::on_leave), this);
  g_signal_connect(view, "drag-drop", G_CALLBACK(&FileDropTarget::on_drop), this);
}

FileDropTarget::~FileDropTarget() {
  g_signal_handlers_disconnect_by_data(view_, this);
  end();
}

void FileDropTarget::begin(GdkDragContext* context) {
  end();
  context_ = GDK_DRAG_CONTEXT(g_object_ref(context));
  kind_ = Kind::unknown;
}

void FileDropTarget::end() {
  if (leave_source_ != 0) g_source_remove(leave_source_);
  leave_source_ = 0;
  if (context_ != nullptr) g_object_unref(context_);
  context_ = nullptr;
  kind_ = Kind::unknown;
  paths_.clear();
  drop_waiting_ = false;
}

void FileDropTarget::report(detail::DragDropEvent::Kind kind, bool with_paths) {
  detail::DragDropEvent event;
  event.kind = kind;
  if (with_paths) event.paths = paths_;
  event.x = x_;
  event.y = y_;
  events_->drag_drop(label_, event);
}

gboolean FileDropTarget::on_motion(GtkWidget* view, GdkDragContext* context, gint x, gint y, guint time,
                                   gpointer self) {
  auto* target = static_cast<FileDropTarget*>(self);
  if (context != target->context_) target->begin(context);
  const int scale = gtk_widget_get_scale_factor(view);
  target->x_ = x * scale;
  target->y_ = y * scale;
  switch (target->kind_) {
    case Kind::other:
      return FALSE;  // the web view's drag
    case Kind::unknown:
      if (!offers(context, gdk_atom_intern_static_string(uri_list))) {
        target->kind_ = Kind::other;
        return FALSE;
      }
      target->kind_ = Kind::asking;
      gtk_drag_get_data(view, context, gdk_atom_intern_static_string(uri_list), time);
      gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
      return TRUE;
    case Kind::asking:
      gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
      return TRUE;
    case Kind::files:
      target->report(detail::DragDropEvent::Kind::over, false);
      gdk_drag_status(context, GDK_ACTION_COPY, time);
      return TRUE;
  }
  return FALSE;
}

void FileDropTarget::on_data(GtkWidget* view, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                             guint time, gpointer self) {
  auto* target = static_cast<FileDropTarget*>(self);
  if (context != target->context_ || target->kind_ != Kind::asking) return;  // the web view asked for it
  g_signal_stop_emission_by_name(view, "drag-data-received");
  target->paths_ = local_files(data);
  if (target->paths_.empty()) {
    target->kind_ = Kind::other;
    target->hand_to_view(time);
    return;
  }
  target->kind_ = Kind::files;
  target->report(detail::DragDropEvent::Kind::enter, true);
  if (target->drop_waiting_) {
    target->report(detail::DragDropEvent::Kind::drop, true);
    gtk_drag_finish(context, TRUE, FALSE, time);
    target->end();
    return;
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
}

// The web view sees the drag from its latest position on, and the drop when it came already.
void FileDropTarget::hand_to_view(guint time) {
  GdkDragContext* context = GDK_DRAG_CONTEXT(g_object_ref(context_));
  const int scale = gtk_widget_get_scale_factor(view_);
  const int x = x_ / scale;
  const int y = y_ / scale;
  const bool dropped = drop_waiting_;
  drop_waiting_ = false;
  gboolean handled = FALSE;
  g_signal_emit_by_name(view_, "drag-motion", context, x, y, time, &handled);
  if (dropped) g_signal_emit_by_name(view_, "drag-drop", context, x, y, time, &handled);
  g_object_unref(context);
}

void FileDropTarget::on_leave(GtkWidget* view, GdkDragContext* context, guint, gpointer self) {
  auto* target = static_cast<FileDropTarget*>(self);
  if (context != target->context_ || target->kind_ == Kind::other) return;
  g_signal_stop_emission_by_name(view, "drag-leave");
  if (target->leave_source_ == 0) target->leave_source_ = g_idle_add(&FileDropTarget::report_leave, target);
}

gboolean FileDropTarget::report_leave(gpointer self) {
  auto* target = static_cast<FileDropTarget*>(self);
  target->leave_source_ = 0;
  if (target->kind_ == Kind::files) target->report(detail::DragDropEvent::Kind::leave, false);
  target->end();
  return G_SOURCE_REMOVE;
}

gboolean FileDropTarget::on_drop(GtkWidget* view, GdkDragContext* context, gint x, gint y, guint time,
                                 gpointer self) {
  auto* target = static_cast<FileDropTarget*>(self);
  if (context != target->context_ || target->kind_ == Kind::other || target->kind_ == Kind::unknown) return FALSE;
  // The drop follows the leave GTK reported just before it: that was no leave.
  if (target->leave_source_ != 0) g_source_remove(target->leave_source_);
  target->leave_source_ = 0;
  const int scale = gtk_widget_get_scale_factor(view);
  target->x_ = x * scale;
  target->y_ = y * scale;
  if (target->kind_ == Kind::asking) {
    target->drop_waiting_ = true;  // decided when the list arrives
    return TRUE;
  }
  target->report(detail::DragDropEvent::Kind::drop, true);
  gtk_drag_finish(context, TRUE, FALSE, time);
  target->end();
  return TRUE;
}

}  // namespace platform::gtk
