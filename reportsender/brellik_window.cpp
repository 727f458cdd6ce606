// The sender's report and transfer windows on GTK.
#include "brellik_window.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace reportsender {
namespace {

uint64_t NowMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// Shared by the GTK callbacks through their data pointer. It lives on RunSenderWindow's stack, so
// it must outlast the main loop and the worker, which writes `result`.
struct Widgets {
  SenderWindowModel* model = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* status = nullptr;
  GtkWidget* detail = nullptr;
  GtkWidget* transfer = nullptr;
  GtkWidget* progress = nullptr;
  GtkListStore* events = nullptr;
  size_t eventsShown = 0;
  bool running = true;
  int result = 0;
};

// Both the button and the window's close box come here. Once the work has finished there is
// nothing left to break off, so the main loop just ends.
void Ask(Widgets* w) {
  if (!w->running) {
    gtk_main_quit();
    return;
  }
  GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(w->window), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                          GTK_BUTTONS_YES_NO, "Czy na pewno przerwać połączenie?");
  gtk_window_set_title(GTK_WINDOW(box), "Orvanta - raportowanie błędów");
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_NO);
  // gtk_dialog_run spins a loop of its own, so OnTimer goes on updating the window while the
  // question is open.
  const int answer = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  // The model is told of a "no" as well as a "yes".
  w->model->Cancel(answer == GTK_RESPONSE_YES);
}

void OnCancel(GtkButton*, gpointer data) { Ask(static_cast<Widgets*>(data)); }

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  Ask(static_cast<Widgets*>(data));
  // TRUE keeps GTK from destroying the window, whose widgets OnTimer still uses.
  return TRUE;
}

// Runs on the GTK thread and copies the model's snapshot into the widgets, so the worker need not
// touch GTK.
gboolean OnTimer(gpointer data) {
  auto* w = static_cast<Widgets*>(data);
  w->model->Tick(NowMs());
  const SenderWindowModel::View v = w->model->Snapshot();
  gtk_label_set_text(GTK_LABEL(w->status), v.status.c_str());
  gtk_label_set_text(GTK_LABEL(w->detail), v.detail.c_str());
  if (v.transferShown && !gtk_widget_get_visible(w->transfer)) gtk_widget_show_all(w->transfer);
  // This has to follow gtk_widget_show_all, which would also reveal the progress bar.
  gtk_widget_set_visible(w->progress, v.progressShown);
  // A range of 0 would divide by zero. Position 50 of 200 gives the fraction 0.25.
  if (v.progressShown && v.progressRange > 0)
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(w->progress),
                                  static_cast<double>(v.progressPosition) / static_cast<double>(v.progressRange));
  // Appends just the rows that are new: with 3 shown and 5 in the snapshot, events 3 and 4 are
  // added. This relies on the model's list growing at its end.
  for (; w->eventsShown < v.events.size(); ++w->eventsShown) {
    GtkTreeIter row;
    gtk_list_store_append(w->events, &row);
    gtk_list_store_set(w->events, &row, 0, v.events[w->eventsShown].text.c_str(), -1);
  }
  if (GdkWindow* g = gtk_widget_get_window(w->window)) {
    // A null cursor puts the inherited one back. GDK holds its own reference to a set cursor, so
    // ours is dropped at once.
    GdkCursor* cursor = v.waitCursor ? gdk_cursor_new_for_display(gdk_window_get_display(g), GDK_WATCH) : nullptr;
    gdk_window_set_cursor(g, cursor);
    if (cursor) g_object_unref(cursor);
  }
  if (v.finished) {
    // Set before the box below, whose nested loop can still deliver events to Ask.
    w->running = false;
    if (!v.finalBox.empty()) {
      GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(w->window), GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                              GTK_BUTTONS_OK, "%s", v.finalBox.c_str());
      gtk_window_set_title(GTK_WINDOW(box), "Orvanta - raportowanie błędów");
      // GLib does not dispatch a source inside its own callback, so this timer cannot fire again
      // while the box is open.
      gtk_dialog_run(GTK_DIALOG(box));
      gtk_widget_destroy(box);
    }
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

bool SenderWindowAvailable() {
  const char* headless = std::getenv("BRELLIK_HEADLESS");
  if (headless && std::string(headless) == "1") return false;
  const char* display = std::getenv("DISPLAY");
  // gtk_init_check also initializes GTK, so this must have returned true before RunSenderWindow
  // creates widgets. Unlike gtk_init it returns false when the display cannot be opened, instead
  // of ending the program.
  return display && *display && gtk_init_check(nullptr, nullptr);
}

int RunSenderWindow(SenderWindowModel& model, const std::function<int()>& work) {
  Widgets w;
  w.model = &model;
  w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w.window), "Orvanta raportowanie błędów...");
  gtk_window_set_default_size(GTK_WINDOW(w.window), 420, -1);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_container_set_border_width(GTK_CONTAINER(box), 8);
  w.status = gtk_label_new("");
  w.detail = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(w.status), 0);
  gtk_label_set_xalign(GTK_LABEL(w.detail), 0);
  GtkWidget* cancel = gtk_button_new_with_label("Anuluj");
  g_signal_connect(cancel, "clicked", G_CALLBACK(OnCancel), &w);
  g_signal_connect(w.window, "delete-event", G_CALLBACK(OnDelete), &w);
  w.transfer = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  w.progress = gtk_progress_bar_new();
  w.events = gtk_list_store_new(1, G_TYPE_STRING);
  GtkWidget* list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(w.events));
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(list), FALSE);
  gtk_tree_view_append_column(GTK_TREE_VIEW(list),
                              gtk_tree_view_column_new_with_attributes("", gtk_cell_renderer_text_new(), "text", 0, nullptr));
  GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_widget_set_size_request(scroll, -1, 140);
  gtk_container_add(GTK_CONTAINER(scroll), list);
  gtk_box_pack_start(GTK_BOX(w.transfer), w.progress, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(w.transfer), scroll, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(box), w.status, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), w.detail, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), cancel, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), w.transfer, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(w.window), box);
  gtk_widget_show_all(w.window);
  // gtk_widget_show_all above showed the transfer pane too; it stays hidden until the model asks
  // for it.
  gtk_widget_hide(w.transfer);
  std::thread worker([&] {
    const int result = work();
    // Stored before Finish, because the timer may end the main loop as soon as it sees the model
    // finished.
    w.result = result;
    model.Finish(result);
  });
  g_timeout_add(250, &OnTimer, &w);
  gtk_main();
  // The join makes the worker's write to `result` visible here, and keeps the thread from
  // outliving `w` and the captured references.
  worker.join();
  gtk_widget_destroy(w.window);
  // The tree view holds its own reference to the store; this drops the one from
  // gtk_list_store_new.
  g_object_unref(w.events);
  return w.result;
}

}  // namespace reportsender
