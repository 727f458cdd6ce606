// The monitor in the tray: an app indicator with the monitor's menu, GTK
// message boxes, the about box, and the schedule program's window shown
// or hidden through X11.
#include "monitor_tray.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gio/gunixfdlist.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "monitor_files.h"

extern char** environ;

namespace schedulemonitor {
namespace {

struct Tray {
  ScheduleMonitor* monitor = nullptr;
  AppIndicator* indicator = nullptr;
  GtkWidget* about = nullptr;
  GDBusConnection* login = nullptr;  // the login manager's bus
  int inhibitor = -1;                // held while the schedule may need the end of work handed over
};

Tray g_tray;

uint64_t NowMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// Message boxes by their type: the buttons (low four bits) and the icon.
int GtkBox(const std::string& caption, const std::string& text, int type) {
  GtkMessageType kind = GTK_MESSAGE_INFO;
  switch (type & 0xF0) {
    case 0x10: kind = GTK_MESSAGE_ERROR; break;
    case 0x20: kind = GTK_MESSAGE_QUESTION; break;
    case 0x30: kind = GTK_MESSAGE_WARNING; break;
    default: break;
  }
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, kind, GTK_BUTTONS_NONE, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), caption.c_str());
  switch (type & 0x0F) {
    case 2:
      gtk_dialog_add_buttons(GTK_DIALOG(box), "Przerwij", 3, "Ponów próbę", 4, "Ignoruj", 5, nullptr);
      break;
    case 4:
      gtk_dialog_add_buttons(GTK_DIALOG(box), "Tak", 6, "Nie", 7, nullptr);
      break;
    default:
      gtk_dialog_add_buttons(GTK_DIALOG(box), "OK", 1, nullptr);
      break;
  }
  const int answer = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  return answer < 0 ? 2 : answer;
}

// The top-level window of the process whose title holds "ORVANTA".
Window FindScheduleWindow(Display* d, Window w, pid_t pid, Atom pidAtom) {
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data && count == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
    char* name = nullptr;
    const bool named = XFetchName(d, w, &name) && name && std::string(name).substr(0, 299).find("ORVANTA") != std::string::npos;
    if (name) XFree(name);
    XFree(data);
    if (named) return w;
  } else if (data) {
    XFree(data);
  }
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n)) {
    for (unsigned i = 0; i < n && !found; ++i) found = FindScheduleWindow(d, children[i], pid, pidAtom);
    if (children) XFree(children);
  }
  return found;
}

bool ShowScheduleWindow(pid_t pid, bool show) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  const Window w = FindScheduleWindow(d, DefaultRootWindow(d), pid, XInternAtom(d, "_NET_WM_PID", False));
  if (w) {
    if (show)
      XMapRaised(d, w);
    else
      XUnmapWindow(d, w);
    XFlush(d);
  }
  XCloseDisplay(d);
  return w != 0;
}

// The log in the viewer of the settings ([HARMONOGRAM_LOG_VIEWER], else
// xdg-open), as an argument vector.
void OpenLog(const std::string& path) {
  const char* viewer = std::getenv("HARMONOGRAM_LOG_VIEWER");
  std::string program = viewer && *viewer ? viewer : "xdg-open";
  std::vector<char*> argv{program.data(), const_cast<char*>(path.c_str()), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    ShowMonitorMessage("Uwaga", "Nie można odnaleźć logu harmonogramu!", 0x10);
}

void ShowAbout() {
  if (g_tray.about) {
    gtk_window_present(GTK_WINDOW(g_tray.about));
    return;
  }
  // The program's version block is the build's: product, file version,
  // special build and copyright.
  const int version[4] = {HARMONOGRAM_VERSION};
  const std::string product = AboutProductText(HARMONOGRAM_PRODUCT, version, HARMONOGRAM_SPECIAL_BUILD);
  g_tray.about = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s",
                                        product.c_str());
  gtk_window_set_title(GTK_WINDOW(g_tray.about), "O harmonogramie...");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(g_tray.about), "%s", HARMONOGRAM_COPYRIGHT);
  gtk_dialog_run(GTK_DIALOG(g_tray.about));
  gtk_widget_destroy(g_tray.about);
  g_tray.about = nullptr;
}

void Run(int command) {
  g_tray.monitor->Post(command);
  if (!g_tray.monitor->Dispatch()) gtk_main_quit();
}

void OnItem(GtkMenuItem*, gpointer command) { Run(GPOINTER_TO_INT(command)); }

gboolean OnTick(gpointer) {
  g_tray.monitor->Tick(NowMs());
  if (!g_tray.monitor->Dispatch()) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

gboolean OnStart(gpointer) {
  if (!g_tray.monitor->Dispatch()) gtk_main_quit();
  return G_SOURCE_REMOVE;
}

gboolean OnTerminate(gpointer) {
  g_tray.monitor->ShutdownHandshake();
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

// A shutdown announced by the login manager: the end of work is handed to
// the schedule program while our delay lock holds the shutdown back. When
// the program confirms, the lock is let go and the monitor ends; when it
// does not, the monitor keeps the lock (the shutdown waits as long as the
// login manager lets a delay lock hold it) and goes on watching.
void OnPrepareForShutdown(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                          gpointer) {
  gboolean starting = FALSE;
  g_variant_get(parameters, "(b)", &starting);
  if (!starting || g_tray.inhibitor < 0) return;
  if (!g_tray.monitor->ShutdownHandshake()) return;
  ::close(g_tray.inhibitor);
  g_tray.inhibitor = -1;
  gtk_main_quit();
}

// A delay lock on shutdown from the login manager (systemd-logind) on the
// system bus, or on the bus [HARMONOGRAM_LOGIN_BUS] names. Without one the
// monitor still hands the end of work over when it is terminated.
void HoldShutdown() {
  GError* error = nullptr;
  const char* address = std::getenv("HARMONOGRAM_LOGIN_BUS");
  g_tray.login = address && *address
                     ? g_dbus_connection_new_for_address_sync(
                           address,
                           static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                           nullptr, nullptr, &error)
                     : g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  g_clear_error(&error);
  if (!g_tray.login) return;
  GUnixFDList* fds = nullptr;
  GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
      g_tray.login, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
      g_variant_new("(ssss)", "shutdown", "Harmonogram Orvanta", "Przekazanie zakończenia pracy harmonogramowi",
                    "delay"),
      G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &fds, nullptr, &error);
  g_clear_error(&error);
  if (reply) {
    gint32 index = -1;
    g_variant_get(reply, "(h)", &index);
    if (fds) g_tray.inhibitor = g_unix_fd_list_get(fds, index, nullptr);
    g_variant_unref(reply);
  }
  if (fds) g_object_unref(fds);
  if (g_tray.inhibitor < 0) return;
  g_dbus_connection_signal_subscribe(g_tray.login, "org.freedesktop.login1", "org.freedesktop.login1.Manager",
                                     "PrepareForShutdown", "/org/freedesktop/login1", nullptr,
                                     G_DBUS_SIGNAL_FLAGS_NONE, &OnPrepareForShutdown, nullptr, nullptr);
}

GtkWidget* Menu() {
  GtkWidget* menu = gtk_menu_new();
  const struct {
    int command;
    const char* text;
  } items[] = {
      {kCmdStart, "_Uruchom"},        {kCmdStop, "_Zatrzymaj"}, {0, nullptr},
      {kCmdShowLog, "_Pokaż log"},    {0, nullptr},             {kCmdShowWindow, "Po_każ okno harmonogramu"},
      {kCmdHideWindow, "_Ukryj okno harmonogramu"},             {0, nullptr},
      {kCmdAbout, "_O programie"},    {kCmdQuit, "_Koniec"},
  };
  for (const auto& item : items) {
    GtkWidget* w = item.text ? gtk_menu_item_new_with_mnemonic(item.text) : gtk_separator_menu_item_new();
    if (item.text) g_signal_connect(w, "activate", G_CALLBACK(OnItem), GINT_TO_POINTER(item.command));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
  }
  gtk_widget_show_all(menu);
  return menu;
}

}  // namespace

bool TrayAvailable() { return std::getenv("DISPLAY") && *std::getenv("DISPLAY") && gtk_init_check(nullptr, nullptr); }

int RunTray(ScheduleMonitor& monitor, unsigned tickMs) {
  g_tray.monitor = &monitor;
  g_tray.indicator = app_indicator_new("orvanta-harmonogram", "process-stop", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  app_indicator_set_status(g_tray.indicator, APP_INDICATOR_STATUS_ACTIVE);
  app_indicator_set_menu(g_tray.indicator, GTK_MENU(Menu()));
  SetMessageBox(&GtkBox);
  MonitorHooks hooks;
  hooks.setIcon = [](int icon) {
    app_indicator_set_icon_full(g_tray.indicator, icon == kIconRunning ? "system-run" : "process-stop",
                                icon == kIconRunning ? "Harmonogram pracuje" : "Harmonogram zatrzymany");
  };
  hooks.setTip = [](const std::string& tip) {
    app_indicator_set_title(g_tray.indicator, ("Harmonogram Orvanta - " + tip).substr(0, 63).c_str());
  };
  hooks.showWindow = &ShowScheduleWindow;
  hooks.openLog = &OpenLog;
  hooks.about = &ShowAbout;
  monitor.SetHooks(hooks);
  monitor.BeginTray(NowMs());
  g_idle_add(&OnStart, nullptr);
  g_timeout_add(tickMs, &OnTick, nullptr);
  g_unix_signal_add(SIGTERM, &OnTerminate, nullptr);
  HoldShutdown();
  gtk_main();
  if (g_tray.inhibitor >= 0) ::close(g_tray.inhibitor);
  if (g_tray.login) g_object_unref(g_tray.login);
  SetMessageBox(nullptr);
  g_object_unref(g_tray.indicator);
  return 0;
}

}  // namespace schedulemonitor
