#pragma once
// GTK's own colour and font choosers for the GTK window system
// (platform/window_gtk.cpp), each modal over the window given (null: none)
// and running its own loop until a choice is taken or it is closed.
#include <gtk/gtk.h>

#include <cstdint>
#include <string>

#include "platform/window.h"

namespace platform {

// Starts at *rgb (0xRRGGBB); true with the colour chosen in *rgb.
bool RunGtkColourChooser(GtkWindow* over, const std::string& title, uint32_t* rgb);
// Starts at *font; true with the face, size and style chosen in *font.
bool RunGtkFontChooser(GtkWindow* over, const std::string& title, FontChoice* font);

}  // namespace platform
