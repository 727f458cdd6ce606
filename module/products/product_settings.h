#pragma once
// The products dialog's settings in the host's INI store (section
// "Gastro"): the default option values ("TowDefault") and their change
// marks ("TowDefaultMask"), the product filter ("FiltrTowar") and the
// last position shown ("TowLastPos"). A missing, short or garbled value
// reads as 0 (an empty text); values out of their range read as 0.
#include "module/products/product_form.h"

namespace mesora {

// The 16 values in their stored order; the marks in the same order.
void ReadProductDefaults(ProductDefaults& out);
void WriteProductDefaults(const ProductDefaults& values);
void ReadDefaultMarks(int16_t marks[16]);
void WriteDefaultMarks(const int16_t marks[16]);

// The group form's marks sit at the offsets of their values (discount 28,
// availability 30); the store keeps them in the values' order.
void MarksToForm(const int16_t stored[16], GroupDefaultsForm& form);
void MarksFromForm(const GroupDefaultsForm& form, int16_t stored[16]);

// Texts with a comma are stored quoted so they read back whole.
void ReadProductFilter(ProductFilterBlock& out);
void WriteProductFilter(const ProductFilterBlock& filter);

void ReadLastPosition(int& groupIndex, int& productIndex);
void WriteLastPosition(int groupIndex, int productIndex);

}  // namespace mesora
