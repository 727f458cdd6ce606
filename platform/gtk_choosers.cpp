// GTK's colour and font chooser dialogs. The colour chooser opens on its
// editor (the colour given, its hex entry and the plane), where a person
// picks or types the colour; its palette is a button away. The font
// chooser offers the faces of the display's fonts with their sizes.
#include "platform/gtk_choosers.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// Runs a chooser dialog to its answer: true when its choice was taken.
bool Run(GtkWidget* dialog, GtkWindow* over) {
  if (over) gtk_window_set_transient_for(GTK_WINDOW(dialog), over);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  const gint answer = gtk_dialog_run(GTK_DIALOG(dialog));
  return answer == GTK_RESPONSE_OK || answer == GTK_RESPONSE_ACCEPT;
}

int Channel(double v) { return std::clamp(static_cast<int>(std::lround(v * 255.0)), 0, 255); }

}  // namespace

bool RunGtkColourChooser(GtkWindow* over, const std::string& title, uint32_t* rgb) {
  if (!rgb) return false;
  GtkWidget* dialog = gtk_color_chooser_dialog_new(title.c_str(), over);
  GtkColorChooser* chooser = GTK_COLOR_CHOOSER(dialog);
  gtk_color_chooser_set_use_alpha(chooser, FALSE);
  const GdkRGBA start{((*rgb >> 16) & 0xFF) / 255.0, ((*rgb >> 8) & 0xFF) / 255.0, (*rgb & 0xFF) / 255.0, 1.0};
  gtk_color_chooser_set_rgba(chooser, &start);
  g_object_set(dialog, "show-editor", TRUE, nullptr);
  const bool chosen = Run(dialog, over);
  if (chosen) {
    GdkRGBA c{};
    gtk_color_chooser_get_rgba(chooser, &c);
    *rgb = static_cast<uint32_t>(Channel(c.red)) << 16 | static_cast<uint32_t>(Channel(c.green)) << 8 |
           static_cast<uint32_t>(Channel(c.blue));
  }
  gtk_widget_destroy(dialog);
  return chosen;
}

bool RunGtkFontChooser(GtkWindow* over, const std::string& title, FontChoice* font) {
  if (!font) return false;
  GtkWidget* dialog = gtk_font_chooser_dialog_new(title.c_str(), over);
  GtkFontChooser* chooser = GTK_FONT_CHOOSER(dialog);
  PangoFontDescription* start = pango_font_description_new();
  pango_font_description_set_family(start, font->face.empty() ? "Sans" : font->face.c_str());
  pango_font_description_set_size(start, std::max(1, font->points) * PANGO_SCALE);
  pango_font_description_set_weight(start, font->bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(start, font->italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  gtk_font_chooser_set_font_desc(chooser, start);
  pango_font_description_free(start);
  bool chosen = Run(dialog, over);
  if (chosen) {
    PangoFontDescription* c = gtk_font_chooser_get_font_desc(chooser);
    if (!c) {
      chosen = false;
    } else {
      const char* family = pango_font_description_get_family(c);
      font->face = family ? family : "";
      const int size = pango_font_description_get_size(c);
      font->points = std::max(1, static_cast<int>(std::lround(static_cast<double>(size) / PANGO_SCALE)));
      font->bold = pango_font_description_get_weight(c) >= PANGO_WEIGHT_SEMIBOLD;
      const PangoStyle style = pango_font_description_get_style(c);
      font->italic = style == PANGO_STYLE_ITALIC || style == PANGO_STYLE_OBLIQUE;
      pango_font_description_free(c);
    }
  }
  gtk_widget_destroy(dialog);
  return chosen;
}

}  // namespace platform
