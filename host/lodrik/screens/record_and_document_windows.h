#pragma once
// The windows of the host's record chooser, descriptions editor and sales
// document view (record_and_document_windows.cpp), which a person meets in
// a window system where no queued answer waits.
#include <cstdint>

namespace lodrik {

// The products of every warehouse in a list (warehouse, number, name): 1
// with the number chosen in *id and its warehouse as the current one, 0
// when it was closed or there is no product.
int ChooseProductRecordInWindow(int32_t* id);
// The three descriptions (each a text of 120 characters and a code of 20)
// in a form over the record: OK 0x5001 (the record then holds what was
// typed) or Cancel 0x5002. Kind 0 the invoices' general descriptions, 1
// the internal issues' (RW) descriptions, which the host keeps itself
// when the caller gives no record.
int EditDescriptionsInWindow(int kind, void* record);
// The stored sales document of that kind and identifier, its lines and
// total in a list until it is closed: false (nothing shown) when there is
// no such document.
bool ShowSalesDocumentInWindow(int kind, int32_t identifier);

}  // namespace lodrik
