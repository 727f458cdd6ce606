// "Podgląd HTML": one page in a window over the host's main window, with a
// menu to leave, go back and forward, return to the first page and print.
//
//   htmlpreview <address>
//
// The address is a URL or a file path (a path is shown as a file:// page).
// The window takes the place of the host's window (a window titled with
// "ORVANTA") and is transient for it; with none it opens where the window
// system puts it. Esc or "&Wyjdź" closes it; the program then ends with 0.
// With no display it says so in one line and ends with -1.
// Printing goes through WebKit: with the setting RONDISH_PRINT_TO (a file
// path) the page is printed to that PDF file without a dialog.
#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host_window.h"
#include "preview_args.h"

namespace {

struct Preview {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::string address;  // the first page, for "&Strona główna"
};

std::string UriOf(const std::string& address) {
  if (address.empty() || address.find("://") != std::string::npos || address.rfind("about:", 0) == 0) return address;
  gchar* absolute = g_canonicalize_filename(address.c_str(), nullptr);
  gchar* uri = g_filename_to_uri(absolute, nullptr, nullptr);
  std::string text = uri ? uri : address;
  g_free(uri);
  g_free(absolute);
  return text;
}

void Print(Preview* p) {
  WebKitPrintOperation* operation = webkit_print_operation_new(p->view);
  const char* to = std::getenv("RONDISH_PRINT_TO");
  if (to && *to) {
    GtkPrintSettings* settings = gtk_print_settings_new();
    gchar* uri = g_filename_to_uri(to, nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set_printer(settings, "Print to File");
    webkit_print_operation_set_print_settings(operation, settings);
    webkit_print_operation_print(operation);
    g_free(uri);
    g_object_unref(settings);
  } else {
    webkit_print_operation_run_dialog(operation, GTK_WINDOW(p->window));
  }
  g_object_unref(operation);
}

void AddCommand(GtkWidget* bar, const char* text, GCallback action, Preview* p) {
  GtkWidget* item = gtk_menu_item_new_with_mnemonic(text);
  g_signal_connect_swapped(item, "activate", action, p);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), item);
}

void Leave(Preview* p) { gtk_widget_destroy(p->window); }
void Back(Preview* p) { webkit_web_view_go_back(p->view); }
void Forward(Preview* p) { webkit_web_view_go_forward(p->view); }
void Home(Preview* p) { webkit_web_view_load_uri(p->view, UriOf(p->address).c_str()); }
void PrintPage(Preview* p) { Print(p); }

// The page's context menu: the control shows none of its own.
gboolean NoContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) { return TRUE; }

gboolean KeyPressed(GtkWidget*, GdkEventKey* event, Preview* p) {
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  gtk_widget_destroy(p->window);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string address = rondish::AddressOf(argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "Podgląd HTML: brak ekranu (DISPLAY)\n");
    return -1;
  }
  Preview p;
  p.address = address;
  p.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(p.window), "Podgląd HTML");
  gtk_window_set_role(GTK_WINDOW(p.window), "Podgląd HTML");
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* bar = gtk_menu_bar_new();
  AddCommand(bar, "_Wyjdź", G_CALLBACK(Leave), &p);
  AddCommand(bar, "_Cofnij", G_CALLBACK(Back), &p);
  AddCommand(bar, "_Dalej", G_CALLBACK(Forward), &p);
  AddCommand(bar, "_Strona główna", G_CALLBACK(Home), &p);
  AddCommand(bar, "Dru_kuj", G_CALLBACK(PrintPage), &p);
  p.view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(p.view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(p.window), box);
  g_signal_connect(p.window, "key-press-event", G_CALLBACK(KeyPressed), &p);
  g_signal_connect(p.view, "context-menu", G_CALLBACK(NoContextMenu), nullptr);
  g_signal_connect(p.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  Display* display = nullptr;
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  const auto host = rondish::FindHostWindow(display);
  if (host) {
    gtk_window_move(GTK_WINDOW(p.window), host->left, host->top);
    gtk_window_set_default_size(GTK_WINDOW(p.window), host->width, host->height);
  }
  gtk_widget_realize(p.window);
  if (host && display)
    XSetTransientForHint(display, gdk_x11_window_get_xid(gtk_widget_get_window(p.window)), host->id);
  webkit_web_view_load_uri(p.view, UriOf(address).c_str());
  gtk_widget_show_all(p.window);
  gtk_main();
  return 0;
}
