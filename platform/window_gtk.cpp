// The GTK 3 window system: one GtkWindow with a drawing area per window,
// the picture painted with cairo as it is, button presses and touches as
// presses, keys as PC keyboard words or typed characters, the window
// manager's close as an event (the window stays until its owner drops it).
// A second pointer's events come from another thread: the windows of this
// program are listed by their X ids, the window under a point is asked of
// the display on a connection of its own (XCB: its errors are answers, not
// the process-wide Xlib handler GDK owns), and every event and cursor move
// is carried over to the window system's thread.
// Our header first: X11's macros (None, ...) would spoil the canvas's names.
#include "platform/window.h"
#include "platform/gtk_choosers.h"

#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace platform {
namespace {

// The PC keyboard word of a key with the modifiers held, as the keyboard
// hands it over: function keys and the keys of the editing block as scan
// codes in the high byte (their Shift, Ctrl and Alt forms their own
// codes), Ctrl with a letter as the control character, Alt with a letter
// or digit as its scan code; 0 for a key that types a character (or one
// that has no word).
int KeyWord(guint keyval, GdkModifierType state) {
  const bool shift = (state & GDK_SHIFT_MASK) != 0;
  const bool ctrl = (state & GDK_CONTROL_MASK) != 0;
  const bool alt = (state & GDK_MOD1_MASK) != 0;
  // F1..F10 and F11, F12: plain, Shift, Ctrl, Alt.
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) {
    const int n = static_cast<int>(keyval - GDK_KEY_F1);
    if (n < 10) {
      const int base = alt ? 0x6800 : ctrl ? 0x5E00 : shift ? 0x5400 : 0x3B00;
      return base + n * 0x100;
    }
    const int base = alt ? 0x8B00 : ctrl ? 0x8900 : shift ? 0x8700 : 0x8500;
    return base + (n - 10) * 0x100;
  }
  struct Edit {
    guint key, keypad;
    int plain, withCtrl;
  };
  static const Edit kEdit[] = {
      {GDK_KEY_Home, GDK_KEY_KP_Home, 0x4700, 0x7700},           {GDK_KEY_Up, GDK_KEY_KP_Up, 0x4800, 0x8D00},
      {GDK_KEY_Page_Up, GDK_KEY_KP_Page_Up, 0x4900, 0x8400},     {GDK_KEY_Left, GDK_KEY_KP_Left, 0x4B00, 0x7300},
      {GDK_KEY_Right, GDK_KEY_KP_Right, 0x4D00, 0x7400},         {GDK_KEY_End, GDK_KEY_KP_End, 0x4F00, 0x7500},
      {GDK_KEY_Down, GDK_KEY_KP_Down, 0x5000, 0x9100},           {GDK_KEY_Page_Down, GDK_KEY_KP_Page_Down, 0x5100, 0x7600},
      {GDK_KEY_Insert, GDK_KEY_KP_Insert, 0x5200, 0x9200},       {GDK_KEY_Delete, GDK_KEY_KP_Delete, 0x5300, 0x9300},
  };
  for (const Edit& e : kEdit)
    if (keyval == e.key || keyval == e.keypad) return ctrl ? e.withCtrl : e.plain;
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: return 0x0D;
    case GDK_KEY_Escape: return 0x1B;
    case GDK_KEY_Tab: return shift ? 0x0F00 : 0x09;
    case GDK_KEY_ISO_Left_Tab: return 0x0F00;
    case GDK_KEY_BackSpace: return 0x08;
    case GDK_KEY_KP_Begin: return 0x4C00;  // the middle key of the number pad without Num Lock
    default: break;
  }
  if (!ctrl && !alt) return 0;
  const guint lower = gdk_keyval_to_lower(keyval);
  if (lower >= GDK_KEY_a && lower <= GDK_KEY_z) {
    if (alt) {
      static const unsigned char kScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                              0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
      return kScan[lower - GDK_KEY_a] << 8;
    }
    return static_cast<int>(lower - GDK_KEY_a) + 1;  // Ctrl+A 0x01 .. Ctrl+Z 0x1A
  }
  if (alt && keyval >= GDK_KEY_1 && keyval <= GDK_KEY_9) return 0x7800 + static_cast<int>(keyval - GDK_KEY_1) * 0x100;
  if (alt && keyval == GDK_KEY_0) return 0x8100;
  return 0;
}

class GtkSystem;
class GtkWin;

// The class name of every cursor window; the window under a point passes
// over such windows of any program.
constexpr char kCursorClass[] = "MysiaMesora";

// What the window system's own thread and the other threads share: the
// open windows by X id, the cursor windows, the query connection.
struct Shared {
  std::mutex lock;
  std::thread::id owner = std::this_thread::get_id();
  std::map<uint64_t, GtkWin*> windows;
  std::vector<uint64_t> order;  // the open windows, oldest first
  std::set<uint64_t> cursors;
  std::string displayName;
  xcb_connection_t* query = nullptr;
  xcb_window_t root = 0;
  xcb_atom_t classAtom = 0;

  ~Shared() {
    if (query) xcb_disconnect(query);
  }
  bool OnOwnerThread() const { return std::this_thread::get_id() == owner; }
  // The query connection (under the lock); null when the display refuses.
  xcb_connection_t* Query();
};

xcb_connection_t* Shared::Query() {
  if (query && !xcb_connection_has_error(query)) return query;
  if (query) xcb_disconnect(query);
  int screenNumber = 0;
  query = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber);
  if (xcb_connection_has_error(query)) {
    xcb_disconnect(query);
    query = nullptr;
    return nullptr;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(query));
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  root = it.rem ? it.data->root : 0;
  classAtom = XCB_ATOM_WM_CLASS;
  return query;
}

// Runs fn on the window system's thread: at once when called there, else
// from its main loop.
void OnOwner(const std::shared_ptr<Shared>& shared, std::function<void()> fn) {
  if (shared->OnOwnerThread()) {
    fn();
    return;
  }
  auto* job = new std::function<void()>(std::move(fn));
  g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer p) -> gboolean {
    auto* f = static_cast<std::function<void()>*>(p);
    (*f)();
    return G_SOURCE_REMOVE;
  }, job, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

class GtkWin final : public Window {
 public:
  GtkWin(GtkSystem* system, const WindowOptions& options, WindowEventHandler onEvent, GtkWindow* over);
  ~GtkWin() override;
  void Show(const Image& picture) override;
  Image Grab() override;
  RECT Placement() override;
  uint64_t NativeId() override;
  void MoveTo(int x, int y) override {
    gtk_window_move(window_, x, y);
    Flush();
  }
  double Scale() override { return scale_; }
  GtkWindow* Widget() const { return window_; }
  bool Tool() const { return options_.tool; }
  bool OnTop() const { return options_.onTop; }
  // A second pointer's event at a screen point, on the window system's thread.
  void PointerAtScreen(WindowEvent e);

 private:
  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self);
  static gboolean OnButton(GtkWidget*, GdkEventButton* e, gpointer self);
  static gboolean OnTouch(GtkWidget*, GdkEventTouch* e, gpointer self);
  static gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer self);
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
  void Emit(const WindowEvent& e);
  void Press(double x, double y);
  // Where the picture lies in the drawing area (centred when full screen).
  void Offset(int* x, int* y) const;
  // How much the picture is scaled on the screen: a full-screen picture
  // fills its monitor (one within a tenth of it stays as painted), any
  // other is made smaller when it would not fit on the monitor.
  double ScaleFor(int width, int height) const;
  int Scaled(int pixels) const { return static_cast<int>(pixels * scale_ + 0.5); }
  void Flush();

  GtkSystem* system_;
  WindowOptions options_;
  WindowEventHandler onEvent_;
  GtkWindow* window_ = nullptr;
  GtkWidget* area_ = nullptr;
  Image picture_;
  double scale_ = 1;
  int shown_ = 0, drawn_ = 0;
};

class GtkSystem final : public WindowSystem {
 public:
  GtkSystem() : shared_(std::make_shared<Shared>()) {
    GdkDisplay* display = gdk_display_get_default();
    if (display) shared_->displayName = gdk_display_get_name(display);
  }
  const std::shared_ptr<Shared>& Share() const { return shared_; }

  std::vector<RECT> Monitors() override {
    std::vector<RECT> out;
    GdkDisplay* display = gdk_display_get_default();
    const int n = display ? gdk_display_get_n_monitors(display) : 0;
    for (int i = 0; i < n; ++i) {
      GdkRectangle g;
      gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &g);
      out.push_back(RECT{g.x, g.y, g.x + g.width, g.y + g.height});
    }
    return out;
  }

  std::unique_ptr<Window> Open(const WindowOptions& options, WindowEventHandler onEvent) override {
    GtkWindow* over = nullptr;
    for (GtkWin* w : open_)
      if (options.modal && options.over && options.over == static_cast<const Window*>(w)) over = w->Widget();
    for (auto it = open_.rbegin(); options.modal && it != open_.rend() && !over; ++it)
      if (!(*it)->Tool()) over = (*it)->Widget();
    auto w = std::make_unique<GtkWin>(this, options, std::move(onEvent), over);
    // The windows kept above stay above the new one (a window manager
    // would see to it; without one the newest lies on top).
    if (!options.onTop)
      for (GtkWin* above : open_)
        if (above->OnTop())
          if (GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(above->Widget()))) gdk_window_raise(gw);
    open_.push_back(w.get());
    return w;
  }

  void Forget(GtkWin* w) {
    for (auto it = open_.begin(); it != open_.end(); ++it)
      if (*it == w) {
        open_.erase(it);
        break;
      }
  }
  // After a window went: the newest window left that takes the keyboard
  // gets it back (no window manager may be there to hand it on).
  void FocusNewest() {
    for (auto it = open_.rbegin(); it != open_.rend(); ++it)
      if (!(*it)->Tool()) {
        if (gtk_widget_get_mapped(GTK_WIDGET((*it)->Widget()))) gtk_window_present((*it)->Widget());
        return;
      }
  }
  // Whether the window is the newest one that takes the keyboard.
  bool Newest(const GtkWin* w) const {
    for (auto it = open_.rbegin(); it != open_.rend(); ++it)
      if (!(*it)->Tool()) return *it == w;
    return false;
  }

  void Wait(int timeoutMs) override {
    events_ = 0;
    bool timedOut = false;
    guint timer = 0;
    if (timeoutMs >= 0)
      timer = g_timeout_add(static_cast<guint>(timeoutMs), [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      }, &timedOut);
    while (events_ == 0 && !timedOut && !woken_.exchange(false)) g_main_context_iteration(nullptr, TRUE);
    if (timer && !timedOut) g_source_remove(timer);
  }

  void Wake() override {
    woken_ = true;
    g_main_context_wakeup(nullptr);
  }

  void Handled() { ++events_; }

  PointerTarget WindowAt(int x, int y) override;
  bool PostPointer(uint64_t window, const WindowEvent& event) override;
  bool Activate(uint64_t window) override;
  uint64_t TopWindow() override {
    std::lock_guard<std::mutex> g(shared_->lock);
    return shared_->order.empty() ? 0 : shared_->order.back();
  }
  std::unique_ptr<CursorWindow> OpenCursorWindow() override;
  std::string ChooseFile(const FileChoice& choice) override;
  bool ChooseColour(const std::string& title, uint32_t* rgb) override {
    return Chosen(RunGtkColourChooser(NewestKeyboardWindow(), title, rgb));
  }
  bool ChooseFont(const std::string& title, FontChoice* font) override {
    return Chosen(RunGtkFontChooser(NewestKeyboardWindow(), title, font));
  }

  // Runs what is pending without waiting.
  static void Pending() {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  }

 private:
  // The newest window that takes the keyboard (a chooser opens over it).
  GtkWindow* NewestKeyboardWindow() const {
    for (auto it = open_.rbegin(); it != open_.rend(); ++it)
      if (!(*it)->Tool()) return (*it)->Widget();
    return nullptr;
  }
  // After a chooser of GTK's own: the keyboard back to the newest window.
  bool Chosen(bool chosen) {
    FocusNewest();
    Pending();
    return chosen;
  }

  std::vector<GtkWin*> open_;
  int events_ = 0;
  std::atomic<bool> woken_{false};
  std::shared_ptr<Shared> shared_;
};

GtkWin::GtkWin(GtkSystem* system, const WindowOptions& options, WindowEventHandler onEvent, GtkWindow* over)
    : system_(system), options_(options), onEvent_(std::move(onEvent)) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  g_object_ref_sink(window_);
  gtk_window_set_title(window_, options.title.c_str());
  gtk_window_set_resizable(window_, FALSE);
  area_ = gtk_drawing_area_new();
  gtk_widget_set_can_focus(area_, TRUE);
  gtk_widget_add_events(area_, GDK_BUTTON_PRESS_MASK | GDK_TOUCH_MASK | GDK_KEY_PRESS_MASK);
  gtk_container_add(GTK_CONTAINER(window_), area_);
  g_signal_connect(area_, "draw", G_CALLBACK(OnDraw), this);
  g_signal_connect(area_, "button-press-event", G_CALLBACK(OnButton), this);
  g_signal_connect(area_, "touch-event", G_CALLBACK(OnTouch), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
  if (over && !options.tool) {
    gtk_window_set_transient_for(window_, over);
    gtk_window_set_modal(window_, TRUE);
  }
  if (options.tool) {
    // A group of its own: the grab of a modal window covers only its group.
    GtkWindowGroup* group = gtk_window_group_new();
    gtk_window_group_add_window(group, window_);
    g_object_unref(group);
    gtk_window_set_accept_focus(window_, FALSE);
    gtk_window_set_focus_on_map(window_, FALSE);
    gtk_window_set_type_hint(window_, GDK_WINDOW_TYPE_HINT_UTILITY);
  }
  RECT m = options.monitor;
  if (IsRectEmpty(m)) {
    const std::vector<RECT> all = system->Monitors();
    m = all.empty() ? RECT{0, 0, options.width, options.height} : all.front();
  }
  options_.monitor = m;
  if (options.fullScreen) {
    gtk_window_set_decorated(window_, FALSE);
    gtk_widget_set_size_request(area_, RectWidth(m), RectHeight(m));
    gtk_window_move(window_, m.left, m.top);
    gtk_window_fullscreen(window_);
  } else {
    // Never larger than the monitor, and inside it wherever it was asked for.
    scale_ = ScaleFor(options.width, options.height);
    const int width = Scaled(options.width), height = Scaled(options.height);
    gtk_widget_set_size_request(area_, width, height);
    int x = options.x >= 0 ? options.x : (RectWidth(m) - width) / 2;
    int y = options.y >= 0 ? options.y : (RectHeight(m) - height) / 2;
    x = std::max(0, std::min(x, static_cast<int>(RectWidth(m)) - width));
    y = std::max(0, std::min(y, static_cast<int>(RectHeight(m)) - height));
    gtk_window_move(window_, m.left + x, m.top + y);
  }
  if (options.onTop) gtk_window_set_keep_above(window_, TRUE);
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_widget_grab_focus(area_);
  if (!options.tool) gtk_window_present(window_);
  if (const uint64_t id = NativeId()) {
    std::lock_guard<std::mutex> g(system_->Share()->lock);
    system_->Share()->windows[id] = this;
    system_->Share()->order.push_back(id);
  }
}

GtkWin::~GtkWin() {
  {
    std::lock_guard<std::mutex> g(system_->Share()->lock);
    auto& all = system_->Share()->windows;
    for (auto it = all.begin(); it != all.end();) {
      if (it->second == this) std::erase(system_->Share()->order, it->first);
      it = it->second == this ? all.erase(it) : std::next(it);
    }
  }
  const bool hadKeyboard = !options_.tool && system_->Newest(this);
  system_->Forget(this);
  gtk_widget_destroy(GTK_WIDGET(window_));
  g_object_unref(window_);
  if (hadKeyboard) system_->FocusNewest();
  GtkSystem::Pending();
}

void GtkWin::Offset(int* x, int* y) const {
  *x = *y = 0;
  if (!options_.fullScreen || picture_.Empty()) return;
  *x = std::max(0, (gtk_widget_get_allocated_width(area_) - Scaled(picture_.Width())) / 2);
  *y = std::max(0, (gtk_widget_get_allocated_height(area_) - Scaled(picture_.Height())) / 2);
}

double GtkWin::ScaleFor(int width, int height) const {
  const RECT& m = options_.monitor;
  if (width <= 0 || height <= 0 || IsRectEmpty(m)) return 1;
  const double fit = std::min(static_cast<double>(RectWidth(m)) / width, static_cast<double>(RectHeight(m)) / height);
  if (options_.fullScreen) return fit >= 1 && fit < 1.1 ? 1 : fit;
  return std::min(1.0, fit);
}

void GtkWin::Show(const Image& picture) {
  const bool resized = picture_.Empty() || picture_.Width() != picture.Width() || picture_.Height() != picture.Height();
  picture_ = picture.Clone();
  ++shown_;
  if (resized) {
    scale_ = ScaleFor(picture.Width(), picture.Height());
    if (!options_.fullScreen) gtk_widget_set_size_request(area_, Scaled(picture.Width()), Scaled(picture.Height()));
  }
  gtk_widget_queue_draw(area_);
}

gboolean GtkWin::OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self) {
  auto* w = static_cast<GtkWin*>(self);
  cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
  cairo_paint(cr);
  if (!w->picture_.Empty()) {
    int x, y;
    w->Offset(&x, &y);
    cairo_translate(cr, x, y);
    if (w->scale_ != 1) cairo_scale(cr, w->scale_, w->scale_);
    cairo_set_source_surface(cr, w->picture_.Surface(), 0, 0);
    if (w->scale_ != 1) cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
  }
  (void)widget;
  w->drawn_ = w->shown_;
  return TRUE;
}

void GtkWin::Emit(const WindowEvent& e) {
  system_->Handled();
  if (onEvent_) onEvent_(e);
}

void GtkWin::Press(double x, double y) {
  int ox, oy;
  Offset(&ox, &oy);
  WindowEvent ev;
  ev.kind = WindowEvent::Kind::kPress;
  ev.x = static_cast<int>((x - ox) / scale_);
  ev.y = static_cast<int>((y - oy) / scale_);
  Emit(ev);
}

void GtkWin::PointerAtScreen(WindowEvent e) {
  GdkWindow* gw = gtk_widget_get_window(area_);
  if (!gw) return;
  int originX = 0, originY = 0, ox = 0, oy = 0;
  gdk_window_get_origin(gw, &originX, &originY);
  Offset(&ox, &oy);
  e.x = static_cast<int>((e.x - originX - ox) / scale_);
  e.y = static_cast<int>((e.y - originY - oy) / scale_);
  Emit(e);
}

gboolean GtkWin::OnButton(GtkWidget*, GdkEventButton* e, gpointer self) {
  if (e->type == GDK_BUTTON_PRESS && e->button == 1) static_cast<GtkWin*>(self)->Press(e->x, e->y);
  return TRUE;
}

// A finger on a touch screen presses as the mouse does.
gboolean GtkWin::OnTouch(GtkWidget*, GdkEventTouch* e, gpointer self) {
  if (e->type == GDK_TOUCH_BEGIN) static_cast<GtkWin*>(self)->Press(e->x, e->y);
  return TRUE;
}

gboolean GtkWin::OnKey(GtkWidget*, GdkEventKey* e, gpointer self) {
  auto* w = static_cast<GtkWin*>(self);
  WindowEvent ev;
  if (const int word = KeyWord(e->keyval, static_cast<GdkModifierType>(e->state))) {
    ev.kind = WindowEvent::Kind::kKey;
    ev.key = word;
  } else {
    // Ctrl or Alt with a key that has no word of its own types nothing
    // (AltGr, Mod5, types the Polish letters and stays a character).
    if (e->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return FALSE;
    const gunichar ch = gdk_keyval_to_unicode(e->keyval);
    if (ch < 0x20 || ch == 0x7F) return FALSE;
    char utf8[8] = {};
    g_unichar_to_utf8(ch, utf8);
    ev.kind = WindowEvent::Kind::kText;
    ev.text = utf8;
  }
  w->Emit(ev);
  return TRUE;
}

gboolean GtkWin::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  WindowEvent ev;
  ev.kind = WindowEvent::Kind::kClose;
  static_cast<GtkWin*>(self)->Emit(ev);
  return TRUE;  // the owner closes the window
}

void GtkWin::Flush() {
  // Until the latest picture is on the display (or a second has passed).
  const gint64 until = g_get_monotonic_time() + G_USEC_PER_SEC;
  while ((drawn_ != shown_ || !gtk_widget_get_mapped(area_)) && g_get_monotonic_time() < until) {
    GtkSystem::Pending();
    if (drawn_ != shown_) g_usleep(2000);
  }
  gdk_display_sync(gdk_display_get_default());
  GtkSystem::Pending();
}

Image GtkWin::Grab() {
  Flush();
  GdkWindow* gw = gtk_widget_get_window(area_);
  if (!gw || picture_.Empty()) return Image();
  int ox, oy;
  Offset(&ox, &oy);
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(gw, ox, oy, Scaled(picture_.Width()), Scaled(picture_.Height()));
  if (!pb) return Image();
  const int width = gdk_pixbuf_get_width(pb), height = gdk_pixbuf_get_height(pb);
  const int stride = gdk_pixbuf_get_rowstride(pb), channels = gdk_pixbuf_get_n_channels(pb);
  const guchar* px = gdk_pixbuf_read_pixels(pb);
  std::vector<uint32_t> argb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const guchar* p = px + y * stride + x * channels;
      const uint32_t a = channels == 4 ? p[3] : 0xFF;
      argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          a << 24 | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
  g_object_unref(pb);
  return Image::FromArgb(width, height, argb);
}

RECT GtkWin::Placement() {
  Flush();
  GdkWindow* gw = gtk_widget_get_window(area_);
  if (!gw) return RECT{};
  int x = 0, y = 0;
  gdk_window_get_origin(gw, &x, &y);
  return RECT{x, y, x + gtk_widget_get_allocated_width(area_), y + gtk_widget_get_allocated_height(area_)};
}

uint64_t GtkWin::NativeId() {
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_));
  return gw && GDK_IS_X11_WINDOW(gw) ? gdk_x11_window_get_xid(gw) : 0;
}

// --- the second pointer: windows under a point, events, the cursor window

PointerTarget GtkSystem::WindowAt(int x, int y) {
  std::lock_guard<std::mutex> g(shared_->lock);
  xcb_connection_t* c = shared_->Query();
  if (!c || !shared_->root) return {};
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, shared_->root), nullptr);
  if (!tree) return {};
  const int n = xcb_query_tree_children_length(tree);
  const xcb_window_t* children = xcb_query_tree_children(tree);
  // All questions first, then the answers: one round trip for the lot.
  std::vector<xcb_get_window_attributes_cookie_t> attributes(static_cast<size_t>(n));
  std::vector<xcb_get_geometry_cookie_t> geometry(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    attributes[static_cast<size_t>(i)] = xcb_get_window_attributes(c, children[i]);
    geometry[static_cast<size_t>(i)] = xcb_get_geometry(c, children[i]);
  }
  std::vector<bool> under(static_cast<size_t>(n), false);
  for (int i = 0; i < n; ++i) {
    xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, attributes[static_cast<size_t>(i)], nullptr);
    xcb_get_geometry_reply_t* r = xcb_get_geometry_reply(c, geometry[static_cast<size_t>(i)], nullptr);
    if (a && r && a->map_state == XCB_MAP_STATE_VIEWABLE && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT) {
      const int w = r->width + 2 * r->border_width, h = r->height + 2 * r->border_width;
      under[static_cast<size_t>(i)] = x >= r->x && y >= r->y && x < r->x + w && y < r->y + h;
    }
    free(a);
    free(r);
  }
  xcb_window_t found = 0;
  for (int i = n; i-- > 0 && !found;) {
    if (!under[static_cast<size_t>(i)] || shared_->cursors.count(children[i])) continue;
    // A cursor window of another program is passed over too.
    xcb_get_property_reply_t* p = xcb_get_property_reply(
        c, xcb_get_property(c, 0, children[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
    bool cursor = false;
    if (p) {
      const char* v = static_cast<const char*>(xcb_get_property_value(p));
      const int len = xcb_get_property_value_length(p);
      const std::string value(v, static_cast<size_t>(len));
      cursor = value.find(kCursorClass) != std::string::npos;
      free(p);
    }
    if (!cursor) found = children[i];
  }
  free(tree);
  if (!found) return {};
  PointerTarget t;
  t.window = found;
  // One of ours when one of our windows is that top-level window or lies
  // inside it (a window manager's frame).
  for (const auto& [id, win] : shared_->windows) {
    xcb_window_t w = static_cast<xcb_window_t>(id);
    for (int depth = 0; depth < 8 && w && w != shared_->root; ++depth) {
      if (w == found) {
        t.window = id;
        t.ownProcess = true;
        break;
      }
      xcb_query_tree_reply_t* up = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
      w = up ? up->parent : 0;
      free(up);
    }
    if (t.ownProcess) break;
  }
  return t;
}

bool GtkSystem::PostPointer(uint64_t window, const WindowEvent& event) {
  {
    std::lock_guard<std::mutex> g(shared_->lock);
    if (!shared_->windows.count(window)) return false;
  }
  std::shared_ptr<Shared> shared = shared_;
  OnOwner(shared, [shared, window, event] {
    GtkWin* w = nullptr;
    {
      std::lock_guard<std::mutex> g(shared->lock);
      auto it = shared->windows.find(window);
      if (it != shared->windows.end()) w = it->second;
    }
    // Windows are made and dropped on this thread only: still there.
    if (w) w->PointerAtScreen(event);
  });
  g_main_context_wakeup(nullptr);
  return true;
}

bool GtkSystem::Activate(uint64_t window) {
  {
    std::lock_guard<std::mutex> g(shared_->lock);
    if (!shared_->windows.count(window)) return false;
  }
  std::shared_ptr<Shared> shared = shared_;
  OnOwner(shared, [shared, window] {
    std::lock_guard<std::mutex> g(shared->lock);
    auto it = shared->windows.find(window);
    if (it != shared->windows.end()) gtk_window_present(it->second->Widget());
  });
  return true;
}

// The cursor window: a popup (override-redirect) window of 32 x 32 shaped
// to the arrow, with an empty input shape. Its state is kept here and
// applied on the window system's thread.
struct CursorState {
  std::mutex lock;
  GtkWidget* window = nullptr;
  uint64_t id = 0;
  int x = 0, y = 0;
  bool shown = false, gone = false;
  Image picture;
};

class GtkCursor final : public CursorWindow {
 public:
  explicit GtkCursor(std::shared_ptr<Shared> shared) : shared_(std::move(shared)), state_(std::make_shared<CursorState>()) {
    state_->picture = CursorPicture();
    auto state = state_;
    auto shared2 = shared_;
    OnOwner(shared_, [state, shared2] { Make(state, shared2); });
  }
  ~GtkCursor() override {
    {
      std::lock_guard<std::mutex> g(state_->lock);
      state_->gone = true;
    }
    auto state = state_;
    auto shared = shared_;
    OnOwner(shared_, [state, shared] {
      GtkWidget* w = nullptr;
      {
        std::lock_guard<std::mutex> g(state->lock);
        std::swap(w, state->window);
      }
      {
        std::lock_guard<std::mutex> g(shared->lock);
        shared->cursors.erase(state->id);
      }
      if (w) {
        gtk_widget_destroy(w);
        g_object_unref(w);
      }
    });
  }
  void MoveTo(int x, int y) override {
    {
      std::lock_guard<std::mutex> g(state_->lock);
      state_->x = x;
      state_->y = y;
    }
    Apply();
  }
  void Show(bool show) override {
    {
      std::lock_guard<std::mutex> g(state_->lock);
      state_->shown = show;
    }
    Apply();
  }
  uint64_t NativeId() override {
    std::lock_guard<std::mutex> g(state_->lock);
    return state_->id;
  }

 private:
  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer p) {
    auto* state = static_cast<CursorState*>(p);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, state->picture.Surface(), 0, 0);
    cairo_paint(cr);
    return TRUE;
  }

  static void Make(const std::shared_ptr<CursorState>& state, const std::shared_ptr<Shared>& shared) {
    {
      std::lock_guard<std::mutex> g(state->lock);
      if (state->gone || state->window) return;
    }
    GtkWidget* w = gtk_window_new(GTK_WINDOW_POPUP);
    g_object_ref_sink(w);
    GtkWindow* win = GTK_WINDOW(w);
    gtk_window_set_decorated(win, FALSE);
    gtk_window_set_resizable(win, FALSE);
    gtk_window_set_accept_focus(win, FALSE);
    gtk_window_set_focus_on_map(win, FALSE);
    gtk_window_set_skip_taskbar_hint(win, TRUE);
    gtk_window_set_skip_pager_hint(win, TRUE);
    gtk_window_set_keep_above(win, TRUE);
    gtk_window_set_type_hint(win, GDK_WINDOW_TYPE_HINT_TOOLTIP);
    gtk_widget_set_app_paintable(w, TRUE);
    gtk_widget_set_size_request(w, state->picture.Width(), state->picture.Height());
    g_signal_connect(w, "draw", G_CALLBACK(OnDraw), state.get());
    gtk_widget_realize(w);
    GdkWindow* gw = gtk_widget_get_window(w);
    uint64_t id = 0;
    if (gw && GDK_IS_X11_WINDOW(gw)) {
      id = gdk_x11_window_get_xid(gw);
      XClassHint hint;
      hint.res_name = const_cast<char*>(kCursorClass);
      hint.res_class = const_cast<char*>(kCursorClass);
      XSetClassHint(GDK_WINDOW_XDISPLAY(gw), static_cast<::Window>(id), &hint);
    }
    // The arrow's outline is the window's shape; no part of it takes input.
    if (cairo_region_t* shape = gdk_cairo_region_create_from_surface(state->picture.Surface())) {
      gtk_widget_shape_combine_region(w, shape);
      cairo_region_destroy(shape);
    }
    cairo_region_t* none = cairo_region_create();
    gtk_widget_input_shape_combine_region(w, none);
    cairo_region_destroy(none);
    {
      std::lock_guard<std::mutex> g(shared->lock);
      shared->cursors.insert(id);
    }
    {
      std::lock_guard<std::mutex> g(state->lock);
      state->window = w;
      state->id = id;
    }
    Place(state);
  }

  // The state on the screen (window system's thread).
  static void Place(const std::shared_ptr<CursorState>& state) {
    GtkWidget* w = nullptr;
    int x = 0, y = 0;
    bool shown = false;
    {
      std::lock_guard<std::mutex> g(state->lock);
      w = state->window;
      x = state->x;
      y = state->y;
      shown = state->shown;
    }
    if (!w) return;
    gtk_window_move(GTK_WINDOW(w), x, y);
    if (shown) {
      if (!gtk_widget_get_visible(w)) gtk_widget_show(w);
      if (GdkWindow* gw = gtk_widget_get_window(w)) {
        gdk_window_move(gw, x, y);
        gdk_window_raise(gw);
      }
    } else if (gtk_widget_get_visible(w)) {
      gtk_widget_hide(w);
    }
    gdk_display_flush(gdk_display_get_default());
  }

  void Apply() {
    auto state = state_;
    OnOwner(shared_, [state] { Place(state); });
  }

  std::shared_ptr<Shared> shared_;
  std::shared_ptr<CursorState> state_;
};

std::unique_ptr<CursorWindow> GtkSystem::OpenCursorWindow() { return std::make_unique<GtkCursor>(shared_); }

// GTK's own file chooser, modal over the newest window that takes the
// keyboard; it runs its own loop until a file is chosen or it is closed.
std::string GtkSystem::ChooseFile(const FileChoice& choice) {
  GtkWindow* over = nullptr;
  for (auto it = open_.rbegin(); it != open_.rend() && !over; ++it)
    if (!(*it)->Tool()) over = (*it)->Widget();
  const GtkFileChooserAction action = choice.kind == FileChoice::Kind::kSave     ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : choice.kind == FileChoice::Kind::kFolder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                                                 : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(choice.title.c_str(), over, action, "_Anuluj", GTK_RESPONSE_CANCEL,
                                                  choice.kind == FileChoice::Kind::kSave ? "_Zapisz" : "_Wybierz",
                                                  GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  if (choice.kind == FileChoice::Kind::kSave) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (!choice.folder.empty()) gtk_file_chooser_set_current_folder(chooser, choice.folder.c_str());
  if (choice.kind == FileChoice::Kind::kSave && !choice.name.empty()) gtk_file_chooser_set_current_name(chooser, choice.name.c_str());
  if (!choice.patterns.empty() && choice.kind != FileChoice::Kind::kFolder) {
    GtkFileFilter* filter = gtk_file_filter_new();
    std::string patterns;
    for (const std::string& p : choice.patterns) {
      gtk_file_filter_add_pattern(filter, p.c_str());
      patterns += (patterns.empty() ? "" : " ") + p;
    }
    const std::string name = choice.patternName.empty() ? patterns : choice.patternName + " (" + patterns + ")";
    gtk_file_filter_set_name(filter, name.c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes the filter
    GtkFileFilter* all = gtk_file_filter_new();
    gtk_file_filter_add_pattern(all, "*");
    gtk_file_filter_set_name(all, "Wszystkie pliki");
    gtk_file_chooser_add_filter(chooser, all);
    gtk_file_chooser_set_filter(chooser, filter);
  }
  std::string chosen;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* path = gtk_file_chooser_get_filename(chooser)) {
      chosen = path;
      g_free(path);
    }
  }
  gtk_widget_destroy(dialog);
  FocusNewest();
  Pending();
  return chosen;
}

}  // namespace

std::unique_ptr<WindowSystem> OpenGtkWindowSystem(std::string* error) {
  static bool initialised = false;
  if (!initialised) {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x || !*x) && (!wayland || !*wayland)) {
      if (error) *error = "no display (DISPLAY is not set)";
      return nullptr;
    }
    if (!gtk_init_check(nullptr, nullptr)) {
      if (error) *error = std::string("cannot open the display ") + (x && *x ? x : wayland);
      return nullptr;
    }
    initialised = true;
  }
  return std::make_unique<GtkSystem>();
}

}  // namespace platform
