// A stand-in for the desktop, for the monitor's tray test, on the bus of
// DBUS_SESSION_BUS_ADDRESS: the tray's status-notifier watcher, which
// notes the items that register, reads their menu over the menu protocol
// and clicks its entries on request, and the login manager, which hands
// out shutdown locks and announces a shutdown on request.
//   desktop_fake NOTES REQUESTS
// NOTES gets "ready", "item <bus name> <path>", "menu <label>" per entry
// (mnemonic marks removed), "clicked <label>" / "no entry <label>",
// "inhibit <what> <mode>" and "released" when the lock's holder let it go;
// REQUESTS is read for new lines "click <label>" and "shutdown".
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <glib-unix.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace {

// Plays two D-Bus services on one session bus connection and turns what happens there into lines
// of the notes file. The main loop delivers method calls, the lock's hang-up and a 50 ms poll of
// the request file on one thread, so the shared state g needs no mutex. A registering item makes
// OnMethod read its menu path and layout, which fills g.entries; Click later looks labels up there
// and sends the entry's id back to the item. The XML tables must agree with the handlers, because
// GDBus checks a call's arguments against them before it runs a handler.
const char kWatcherXml[] =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
    "<method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>"
    "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
    "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
    "<property name='ProtocolVersion' type='i' access='read'/>"
    "<signal name='StatusNotifierItemRegistered'><arg type='s'/></signal>"
    "<signal name='StatusNotifierHostRegistered'/>"
    "</interface></node>";

// The 'h' result is an index into the descriptors sent along with the reply, so OnLoginMethod has
// to answer with a descriptor list.
const char kLoginXml[] =
    "<node><interface name='org.freedesktop.login1.Manager'>"
    "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='h' direction='out'/></method>"
    "<signal name='PrepareForShutdown'><arg type='b'/></signal>"
    "</interface></node>";

// One instance is shared by the callbacks. itemName and menuPath together address the menu calls,
// and an item that registers later replaces the earlier one.
struct State {
  std::string notes;
  std::string requests;
  // Offset just past the last complete request line, so each poll goes on where the previous one
  // ended.
  std::streamoff requestsRead = 0;
  GDBusConnection* bus = nullptr;
  std::string itemName;
  std::string menuPath;
  std::map<std::string, int> entries;  // label -> menu entry id
  int lock = -1;                       // our end of the shutdown lock handed out
};

State g;

// Opens and closes the notes for each line, so a reader waiting for it can see the line as soon as
// the call returns.
void Note(const std::string& line) {
  std::ofstream out(g.notes, std::ios::app);
  out << line << "\n";
}

// Drops every underscore, so "_Stop" becomes "Stop"; click requests must use this plain form.
std::string Plain(const char* label) {
  std::string s;
  for (const char* p = label; *p; ++p)
    if (*p != '_') s += *p;
  return s;
}

// The menu's layout: every entry's id and label, depth first.
void ReadLayout(GVariant* node) {
  gint32 id = 0;
  GVariant* props = nullptr;
  GVariant* children = nullptr;
  // The '@' formats hand out new references, which are released at the end.
  g_variant_get(node, "(i@a{sv}@av)", &id, &props, &children);
  const char* label = nullptr;
  // '&s' only borrows the text from props, so it is copied before props is released. An entry
  // without a label gets no note, but its children are still read.
  if (g_variant_lookup(props, "label", "&s", &label) && label) {
    const std::string plain = Plain(label);
    // A label met twice keeps the id of the entry read later.
    g.entries[plain] = id;
    Note("menu " + plain);
  }
  GVariantIter it;
  g_variant_iter_init(&it, children);
  GVariant* child = nullptr;
  while ((child = g_variant_iter_next_value(&it))) {
    // A child comes boxed in a variant; unboxed it has the same (id, properties, children) shape
    // as its parent, hence the recursion.
    GVariant* inner = g_variant_get_variant(child);
    ReadLayout(inner);
    g_variant_unref(inner);
    g_variant_unref(child);
  }
  g_variant_unref(props);
  g_variant_unref(children);
}

// Needs g.itemName and g.menuPath set, as they address the call. On failure the known entries stay
// as they were.
bool FetchLayout() {
  GError* error = nullptr;
  const char* none[] = {nullptr};
  GVariant* layout = g_dbus_connection_call_sync(
      g.bus, g.itemName.c_str(), g.menuPath.c_str(), "com.canonical.dbusmenu", "GetLayout",
      g_variant_new("(ii^as)", 0, -1, none), G_VARIANT_TYPE("(u(ia{sv}av))"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      &error);
  if (!layout) {
    Note(std::string("no layout ") + (error ? error->message : ""));
    g_clear_error(&error);
    return false;
  }
  guint32 revision = 0;
  GVariant* root = nullptr;
  g_variant_get(layout, "(u@(ia{sv}av))", &revision, &root);
  ReadLayout(root);
  g_variant_unref(root);
  g_variant_unref(layout);
  return true;
}

// Gets the menu's object path from the item's Menu property, keeps it in g.menuPath for later
// clicks and goes on to FetchLayout.
bool ReadMenu(const std::string& name, const std::string& path) {
  GError* error = nullptr;
  GVariant* menu = g_dbus_connection_call_sync(g.bus, name.c_str(), path.c_str(), "org.freedesktop.DBus.Properties",
                                               "Get", g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"),
                                               G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (!menu) {
    Note(std::string("no menu ") + (error ? error->message : ""));
    g_clear_error(&error);
    return false;
  }
  GVariant* value = nullptr;
  g_variant_get(menu, "(v)", &value);
  // Copied into the string before value is released, which owns the text.
  g.menuPath = g_variant_get_string(value, nullptr);
  g_variant_unref(value);
  g_variant_unref(menu);
  return FetchLayout();
}

void OnMethod(GDBusConnection*, const char* sender, const char*, const char*, const char* method, GVariant* parameters,
              GDBusMethodInvocation* invocation, gpointer) {
  if (std::string(method) == "RegisterStatusNotifierItem") {
    const char* service = nullptr;
    g_variant_get(parameters, "(&s)", &service);
    // An item names either its object path (on the caller's bus name) or
    // a bus name of its own (at the usual path).
    std::string name = sender, path = service;
    if (service[0] != '/') {
      name = service;
      path = "/StatusNotifierItem";
    }
    // The reply goes out before the menu is read: ReadMenu calls back into the item and waits, and
    // an item still blocked on this reply could not answer.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // Set before ReadMenu, because FetchLayout takes the bus name from here.
    g.itemName = name;
    Note("item " + name + " " + path);
    ReadMenu(name, path);
    Note("menu read");
    return;
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

// Runs once, when the pipe's last write end is closed; G_SOURCE_REMOVE then drops the watch on the
// closed descriptor.
gboolean OnLockReleased(int, GIOCondition, gpointer) {
  Note("released");
  ::close(g.lock);
  g.lock = -1;
  return G_SOURCE_REMOVE;
}

// Gives the caller the write end of a pipe and keeps the read end. Once the holder closes its end
// or exits, the read end hangs up and OnLockReleased runs.
void OnLoginMethod(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                   GDBusMethodInvocation* invocation, gpointer) {
  const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
  g_variant_get(parameters, "(&s&s&s&s)", &what, &who, &why, &mode);
  Note(std::string("inhibit ") + what + " " + mode);
  int ends[2];
  if (::pipe(ends) != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "no pipe");
    return;
  }
  g.lock = ends[0];
  g_unix_fd_add(g.lock, G_IO_HUP, &OnLockReleased, nullptr);
  GUnixFDList* fds = g_unix_fd_list_new_from_array(&ends[1], 1);  // takes the write end
  // The 0 is the position of the write end in fds.
  g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", 0), fds);
  // Our reference has to go too: a write end left open in this process would keep the pipe from
  // ever hanging up.
  g_object_unref(fds);
}

// Reports a host as present, so that an item which checks for one goes on to register. The list of
// registered items is always empty.
GVariant* OnProperty(GDBusConnection*, const char*, const char*, const char*, const char* property, GError**,
                     gpointer) {
  const std::string p = property;
  if (p == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
  if (p == "ProtocolVersion") return g_variant_new_int32(0);
  const char* none[] = {nullptr};
  return g_variant_new_strv(none, 0);
}

// Uses the stored id if the label is known and otherwise reads the layout once more before giving
// up with "no entry".
void Click(const std::string& label) {
  // The menu may have been laid out after the item registered.
  if (g.entries.find(label) == g.entries.end() && !g.menuPath.empty()) FetchLayout();
  const auto at = g.entries.find(label);
  if (at == g.entries.end() || g.itemName.empty()) {
    Note("no entry " + label);
    return;
  }
  GError* error = nullptr;
  // Waits up to five seconds for the item's answer, so "clicked" is noted only after the item has
  // accepted the event.
  GVariant* r = g_dbus_connection_call_sync(
      g.bus, g.itemName.c_str(), g.menuPath.c_str(), "com.canonical.dbusmenu", "Event",
      g_variant_new("(isvu)", at->second, "clicked", g_variant_new_int32(0), 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
      nullptr, &error);
  if (r) g_variant_unref(r);
  Note((error ? "click failed " : "clicked ") + label);
  g_clear_error(&error);
}

// Reopens the file on each run, so it may appear after the start; until then the poll just
// repeats.
gboolean PollRequests(gpointer) {
  std::ifstream in(g.requests);
  if (!in) return G_SOURCE_CONTINUE;
  in.seekg(g.requestsRead);
  std::string line;
  while (std::getline(in, line)) {
    // With "shutdown\ncli" in the file, the first line moves the offset to 9, "cli" ends at the
    // end of the file and is dropped, and the next poll reads it again from 9.
    if (in.eof()) break;  // a line still being written
    g.requestsRead = in.tellg();
    if (line.rfind("click ", 0) == 0) Click(line.substr(6));
    if (line == "shutdown") {
      // Without a destination the signal goes to every subscriber on the bus.
      g_dbus_connection_emit_signal(g.bus, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                    "PrepareForShutdown", g_variant_new("(b)", TRUE), nullptr);
      Note("shutdown announced");
    }
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: desktop_fake NOTES REQUESTS\n");
    return 2;
  }
  g.notes = argv[1];
  g.requests = argv[2];
  GError* error = nullptr;
  g.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!g.bus) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
  const GDBusInterfaceVTable vtable{&OnMethod, &OnProperty, nullptr, {}};
  // Both objects are registered before the names are requested, so a client that sees a name
  // appear finds its object there.
  g_dbus_connection_register_object(g.bus, "/StatusNotifierWatcher", info->interfaces[0], &vtable, nullptr, nullptr,
                                    nullptr);
  GDBusNodeInfo* login = g_dbus_node_info_new_for_xml(kLoginXml, nullptr);
  const GDBusInterfaceVTable loginTable{&OnLoginMethod, nullptr, nullptr, {}};
  g_dbus_connection_register_object(g.bus, "/org/freedesktop/login1", login->interfaces[0], &loginTable, nullptr,
                                    nullptr, nullptr);
  for (const char* name : {"org.kde.StatusNotifierWatcher", "org.freedesktop.login1"}) {
    GVariant* owned = g_dbus_connection_call_sync(
        g.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", name, 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (!owned) {
      std::fprintf(stderr, "%s not owned: %s\n", name, error->message);
      return 1;
    }
    g_variant_unref(owned);
  }
  // Written only after both name requests were answered, so a test can wait for this line before
  // it starts the monitor.
  Note("ready");
  g_timeout_add(50, &PollRequests, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // Nothing here quits the loop; the process runs until it is ended from outside.
  g_main_loop_run(loop);
  return 0;
}
