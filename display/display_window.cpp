/*
 * Shows a running display in a borderless GTK window and carries the user's input back to it.
 * RunDisplayWindow builds the window, ties the callbacks to one WindowState on its own stack and
 * enters the GTK main loop. There a timer steps the run, stores each new frame and asks for a
 * redraw, and the draw handler copies that frame out. Closing the window or choosing a menu
 * command posts a command to the run; the tick that finds the run ended leaves the loop, and the
 * widgets are then destroyed.
 */
#include "display_window.h"

#include <gtk/gtk.h>
#ifdef REKLAMA_TRAY
#include <libayatana-appindicator/app-indicator.h>
#endif

#include <cstring>

#include "display_program.h"


namespace display {
namespace {

// The state shared by the callbacks through their data pointer. It lives on the stack of
// RunDisplayWindow, so no timer or widget that holds its address may outlast that call.
struct WindowState {
  DisplayRun* run = nullptr;
  const DisplayOptions* options = nullptr;
  GtkWidget* window = nullptr;
  platform::Image frame;
  bool dragging = false;
  int grabX = 0, grabY = 0;
  bool quit = false;
  GtkWidget* about = nullptr;
  GtkWidget* menu = nullptr;  // the tray menu (interactive mode)
};

// Copies the stored frame without calling into the run, so a redraw between two ticks repeats the
// same picture. An empty frame paints nothing.
gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* s = static_cast<WindowState*>(data);
  if (!s->frame.Empty()) {
    cairo_set_source_surface(cr, s->frame.Surface(), 0, 0);
    cairo_paint(cr);
  }
  return TRUE;
}

gboolean OnPress(GtkWidget*, GdkEventButton* e, gpointer data) {
  auto* s = static_cast<WindowState*>(data);
  // Tested before the screen-saver case, so a right press opens the menu in that mode too. Without
  // a menu it falls through and is left unhandled.
  if (e->type == GDK_BUTTON_PRESS && e->button == 3 && s->menu) {
    gtk_menu_popup_at_pointer(GTK_MENU(s->menu), reinterpret_cast<GdkEvent*>(e));
    return TRUE;
  }
  // A double click also arrives as GDK_2BUTTON_PRESS, which is ignored here because its single
  // presses were already handled.
  if (e->type != GDK_BUTTON_PRESS || e->button != 1) return FALSE;
  if (s->options->screenSaver) {
    s->run->PostCommand(kCommandEnd);
    return TRUE;
  }
  s->dragging = true;
  // The grab point is kept relative to the drawing area, which fills the undecorated window.
  // Grabbed at (30, 10), with the pointer later at (530, 210) on the screen, the window moves to
  // (500, 200).
  s->grabX = static_cast<int>(e->x);
  s->grabY = static_cast<int>(e->y);
  return TRUE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer data) {
  auto* s = static_cast<WindowState*>(data);
  if (!s->dragging) return FALSE;
  // The grab point stays under the cursor.
  gtk_window_move(GTK_WINDOW(s->window), static_cast<int>(e->x_root) - s->grabX,
                  static_cast<int>(e->y_root) - s->grabY);
  return TRUE;
}

gboolean OnRelease(GtkWidget*, GdkEventButton*, gpointer data) {
  static_cast<WindowState*>(data)->dragging = false;
  return TRUE;
}

// Returning TRUE keeps GTK from destroying the window at once. It must stay valid until the run
// has ended and RunDisplayWindow has read its position.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<WindowState*>(data)->run->PostCommand(kCommandEnd);
  return TRUE;
}

// One step of the display, on the GTK thread. Visibility is read before and after Step, so the
// window is shown or hidden only when the step changed it.
gboolean OnTick(gpointer data) {
  auto* s = static_cast<WindowState*>(data);
  const bool wasVisible = s->run->visible();
  if (s->run->Step()) {
    // Once the run has ended it is not painted again; the last frame stays.
    if (!s->run->Ended()) s->frame = s->run->Paint();
    gtk_widget_queue_draw(s->window);
  }
  if (s->run->visible() != wasVisible) {
    if (s->run->visible())
      gtk_widget_show_all(s->window);
    else
      gtk_widget_hide(s->window);
  }
  if (s->run->Ended()) {
    // Returning G_SOURCE_REMOVE destroys the timer, and quit tells RunDisplayWindow not to remove
    // it a second time.
    s->quit = true;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

// Also reached when the box is closed by its window button, since GTK turns that into a response.
// The pointer is cleared so that the next request builds a new box.
void OnAboutResponse(GtkDialog* dialog, gint, gpointer data) {
  static_cast<WindowState*>(data)->about = nullptr;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// The about box: product and version, the legal notice, OK. A second
// request while it is open brings it to the front.
void ShowAbout(WindowState* s) {
  if (s->about) {
    gtk_window_present(GTK_WINDOW(s->about));
    return;
  }
  // The program's version block is the build's (display/CMakeLists.txt).
  const int version[4] = {REKLAMA_VERSION};
  const std::string product = DisplayAboutText(REKLAMA_PRODUCT, version, REKLAMA_SPECIAL_BUILD);
  // A hidden display window cannot serve as owner, so the box then stands alone.
  GtkWindow* owner = gtk_widget_get_visible(s->window) ? GTK_WINDOW(s->window) : nullptr;
  // The text goes through "%s", so a percent sign in it is not read as a format.
  s->about = gtk_message_dialog_new(owner, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s",
                                    product.c_str());
  gtk_window_set_title(GTK_WINDOW(s->about), "O programie...");
  gtk_window_set_icon_name(GTK_WINDOW(s->about), "video-display");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(s->about), "%s", REKLAMA_COPYRIGHT);
  g_signal_connect(s->about, "response", G_CALLBACK(OnAboutResponse), s);
  gtk_widget_show_all(s->about);
}

// The data is the menu item itself, which carries the state and the command number. The about box
// is opened here; the other commands are posted to the run and take effect there.
void OnMenu(GtkMenuItem*, gpointer data) {
  auto* s = static_cast<WindowState*>(g_object_get_data(G_OBJECT(data), "state"));
  const int command = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(data), "command"));
  if (!s) return;
  if (command == kCommandAbout)
    ShowAbout(s);
  else
    s->run->PostCommand(command);
}

// The tray menu: in the tray and at the cursor on a right click.
GtkWidget* BuildMenu(WindowState* s) {
  GtkWidget* menu = gtk_menu_new();
  const struct {
    const char* label;
    int command;
  } items[] = {{"_Uruchom", kCommandStart}, {"_Zatrzymaj", kCommandStop}, {nullptr, 0},
               {"_O programie...", kCommandAbout}, {"_Koniec", kCommandEnd}};
  for (const auto& item : items) {
    // An entry without a label becomes a separator and gets no handler.
    GtkWidget* mi = item.label ? gtk_menu_item_new_with_mnemonic(item.label) : gtk_separator_menu_item_new();
    if (item.label) {
      g_object_set_data(G_OBJECT(mi), "state", s);
      g_object_set_data(G_OBJECT(mi), "command", GINT_TO_POINTER(item.command));
      g_signal_connect(mi, "activate", G_CALLBACK(OnMenu), mi);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), mi);
  }
  gtk_widget_show_all(menu);
  // Turns the menu's floating reference into one the caller owns, so the menu stays alive without
  // a parent until RunDisplayWindow drops it.
  return g_object_ref_sink(menu);
}

}  // namespace

// The final place is set to the given one first, so a caller has a usable value even when no
// screen opens. After the loop only the position is read back; the size remains that of place.
int RunDisplayWindow(DisplayRun& run, const DisplayOptions& options, const Placement& place, bool interactive,
                     Placement* finalPlace, std::string* error) {
  *finalPlace = place;
  if (!gtk_init_check(nullptr, nullptr)) {
    *error = "brak ekranu (DISPLAY)";
    return -1;
  }
  WindowState s;
  s.run = &run;
  s.options = &options;
  s.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* w = GTK_WINDOW(s.window);
  gtk_window_set_title(w, "Ekran reklamowy");
  gtk_window_set_decorated(w, FALSE);
  gtk_window_set_keep_above(w, TRUE);
  gtk_window_set_accept_focus(w, FALSE);
  gtk_window_set_focus_on_map(w, FALSE);
  gtk_window_set_skip_taskbar_hint(w, TRUE);
  gtk_window_set_resizable(w, FALSE);
  gtk_window_set_default_size(w, place.w, place.h);
  gtk_widget_set_size_request(s.window, place.w, place.h);
  gtk_window_move(w, place.x, place.y);
  GtkWidget* area = gtk_drawing_area_new();
  gtk_container_add(GTK_CONTAINER(s.window), area);
  gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
  g_signal_connect(area, "draw", G_CALLBACK(OnDraw), &s);
  g_signal_connect(area, "button-press-event", G_CALLBACK(OnPress), &s);
  g_signal_connect(area, "button-release-event", G_CALLBACK(OnRelease), &s);
  g_signal_connect(area, "motion-notify-event", G_CALLBACK(OnMotion), &s);
  g_signal_connect(s.window, "delete-event", G_CALLBACK(OnDelete), &s);
  // Painted before the window is shown, so that the first draw already has a picture.
  s.frame = run.Paint();
  gtk_widget_show_all(s.window);
  // Repeated after showing, because a window manager may choose its own position for a newly
  // mapped window.
  gtk_window_move(w, place.x, place.y);

  // Without interactive mode the menu stays null, which also turns off the right click and the
  // tray icon.
  if (interactive) s.menu = BuildMenu(&s);
#ifdef REKLAMA_TRAY
  AppIndicator* tray = nullptr;
  // The session bus made before the indicator: the indicator's own
  // asynchronous look-up then finds it made.
  GDBusConnection* bus = s.menu ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr) : nullptr;
  if (s.menu) {
    tray = app_indicator_new("orvanta-reklama", "video-display", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    app_indicator_set_title(tray, "Orvanta - Ekran reklamowy");
    app_indicator_set_menu(tray, GTK_MENU(s.menu));
    app_indicator_set_status(tray, APP_INDICATOR_STATUS_ACTIVE);
  }
#endif

  // A tick every 40 ms gives at most about 25 steps a second.
  const guint timer = g_timeout_add(40, OnTick, &s);
  gtk_main();
  // Removed only if the loop ended without OnTick having dropped it; otherwise the id no longer
  // names a source.
  if (!s.quit) g_source_remove(timer);
  int x = place.x, y = place.y;
  // Must come before the window is destroyed; a drag may have moved it away from place.
  gtk_window_get_position(w, &x, &y);
  *finalPlace = {x, y, place.w, place.h};
#ifdef REKLAMA_TRAY
  if (tray) g_object_unref(tray);
  if (bus) g_object_unref(bus);
#endif
  // Goes before the main window: the box may be destroyed together with its parent, which would
  // leave this pointer stale.
  if (s.about) gtk_widget_destroy(s.about);
  if (s.menu) {
    gtk_widget_destroy(s.menu);
    g_object_unref(s.menu);
  }
  // The pending events are then worked off, so the window really leaves the screen before the
  // return.
  gtk_widget_destroy(s.window);
  while (gtk_events_pending()) gtk_main_iteration();
  return 0;
}

// Needs no display window: gtk_dialog_run turns its own loop until the box is answered. The events
// left over are handled afterwards so that the box disappears before the caller goes on.
bool ShowMessageBox(const std::string& caption, const std::string& text) {
  if (!gtk_init_check(nullptr, nullptr)) return false;
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s",
                                          text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), caption.c_str());
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  while (gtk_events_pending()) gtk_main_iteration();
  return true;
}

}  // namespace display
