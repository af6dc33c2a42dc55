// The shell's drop target on a WebKitGTK web view: a drag whose data is a list of local files is taken
// from the page (the copy cursor shows, and enter, over, drop and leave go to the core as window
// events); any other drag (text, links) is left to the web view.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "backend.hpp"

namespace platform::gtk {

class FileDropTarget {
 public:
  // Watches drags over `view` (which outlives this object) and reports file drags for `label`.
  FileDropTarget(GtkWidget* view, std::string label, detail::WindowEvents& events);
  FileDropTarget(const FileDropTarget&) = delete;
  FileDropTarget& operator=(const FileDropTarget&) = delete;
  ~FileDropTarget();

 private:
  enum class Kind { unknown, asking, files, other };

  static gboolean on_motion(GtkWidget* view, GdkDragContext* context, gint x, gint y, guint time, gpointer self);
  static void on_data(GtkWidget* view, GdkDragContext* context, gint x, gint y, GtkSelectionData* data, guint info,
                      guint time, gpointer self);
  static void on_leave(GtkWidget* view, GdkDragContext* context, guint time, gpointer self);
  static gboolean on_drop(GtkWidget* view, GdkDragContext* context, gint x, gint y, guint time, gpointer self);
  static gboolean report_leave(gpointer self);

  void begin(GdkDragContext* context);
  void end();
  void report(detail::DragDropEvent::Kind kind, bool with_paths);
  void hand_to_view(guint time);

  GtkWidget* view_;
  std::string label_;
  detail::WindowEvents* events_;
  GdkDragContext* context_ = nullptr;  // the drag being watched (a reference is held), or null
  Kind kind_ = Kind::unknown;
  std::vector<std::string> paths_;
  int x_ = 0;  // the latest position, in the view's physical pixels
  int y_ = 0;
  bool drop_waiting_ = false;  // dropped before its data arrived
  guint leave_source_ = 0;     // GTK reports a leave just before a drop: the leave waits for an idle turn
};

}  // namespace platform::gtk
