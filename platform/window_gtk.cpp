// The GTK 3 window system: one GtkWindow with a drawing area per window,
// the picture painted with cairo as it is, button presses and touches as
// presses, keys as PC keyboard words or typed characters, the window
// manager's close as an event (the window stays until its owner drops it).
// Our header first: X11's macros (None, ...) would spoil the canvas's names.
#include "platform/window.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {
namespace {

int KeyWord(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: return 0x0D;
    case GDK_KEY_Escape: return 0x1B;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab: return 0x09;
    case GDK_KEY_BackSpace: return 0x08;
    case GDK_KEY_F11: return 0x8500;
    case GDK_KEY_F12: return 0x8600;
    default: break;
  }
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F10) return 0x3B00 + static_cast<int>(keyval - GDK_KEY_F1) * 0x100;
  return 0;
}

class GtkSystem;

class GtkWin final : public Window {
 public:
  GtkWin(GtkSystem* system, const WindowOptions& options, WindowEventHandler onEvent, GtkWindow* over);
  ~GtkWin() override;
  void Show(const Image& picture) override;
  Image Grab() override;
  RECT Placement() override;
  uint64_t NativeId() override;
  GtkWindow* Widget() const { return window_; }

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
  void Flush();

  GtkSystem* system_;
  WindowOptions options_;
  WindowEventHandler onEvent_;
  GtkWindow* window_ = nullptr;
  GtkWidget* area_ = nullptr;
  Image picture_;
  int shown_ = 0, drawn_ = 0;
};

class GtkSystem final : public WindowSystem {
 public:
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
    GtkWindow* over = options.modal && !open_.empty() ? open_.back()->Widget() : nullptr;
    auto w = std::make_unique<GtkWin>(this, options, std::move(onEvent), over);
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

  // Runs what is pending without waiting.
  static void Pending() {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  }

 private:
  std::vector<GtkWin*> open_;
  int events_ = 0;
  std::atomic<bool> woken_{false};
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
  if (over) {
    gtk_window_set_transient_for(window_, over);
    gtk_window_set_modal(window_, TRUE);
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
    gtk_widget_set_size_request(area_, options.width, options.height);
    const int x = options.x >= 0 ? options.x : std::max(0, (RectWidth(m) - options.width) / 2);
    const int y = options.y >= 0 ? options.y : std::max(0, (RectHeight(m) - options.height) / 2);
    gtk_window_move(window_, m.left + x, m.top + y);
  }
  if (options.onTop) gtk_window_set_keep_above(window_, TRUE);
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_widget_grab_focus(area_);
  gtk_window_present(window_);
}

GtkWin::~GtkWin() {
  system_->Forget(this);
  gtk_widget_destroy(GTK_WIDGET(window_));
  g_object_unref(window_);
  GtkSystem::Pending();
}

void GtkWin::Offset(int* x, int* y) const {
  *x = *y = 0;
  if (!options_.fullScreen || picture_.Empty()) return;
  *x = std::max(0, (gtk_widget_get_allocated_width(area_) - picture_.Width()) / 2);
  *y = std::max(0, (gtk_widget_get_allocated_height(area_) - picture_.Height()) / 2);
}

void GtkWin::Show(const Image& picture) {
  const bool resized = picture_.Empty() || picture_.Width() != picture.Width() || picture_.Height() != picture.Height();
  picture_ = picture.Clone();
  ++shown_;
  if (resized && !options_.fullScreen) gtk_widget_set_size_request(area_, picture.Width(), picture.Height());
  gtk_widget_queue_draw(area_);
}

gboolean GtkWin::OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self) {
  auto* w = static_cast<GtkWin*>(self);
  cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
  cairo_paint(cr);
  if (!w->picture_.Empty()) {
    int x, y;
    w->Offset(&x, &y);
    cairo_set_source_surface(cr, w->picture_.Surface(), x, y);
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
  ev.x = static_cast<int>(x) - ox;
  ev.y = static_cast<int>(y) - oy;
  Emit(ev);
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
  if (const int word = KeyWord(e->keyval)) {
    ev.kind = WindowEvent::Kind::kKey;
    ev.key = word;
  } else {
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
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(gw, ox, oy, picture_.Width(), picture_.Height());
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
