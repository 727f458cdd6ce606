#pragma once
// The fiscal printer and card terminal functions of the host, called
// through their exported ordinals as a plug-in calls them.
#include <cstdint>

extern "C" {
int lodrik_ord_62600(int kind, int reserved1, int reserved2, void* transaction, int reserved3, int reserved4);
int lodrik_ord_62601(int which);
int lodrik_ord_62602();
int lodrik_ord_62603(int which, int32_t* number, double* total);
const char* lodrik_ord_62604();
int lodrik_ord_62605(int which, const char* path, int width, int a, int b, int c);
int lodrik_ord_62607(int which, int out, double amount);
int lodrik_ord_62620(double cash, double card, double cheque, double voucher);
int lodrik_ord_62621(void* lines, int lineCount, void* transaction, void* result, int flags);
int lodrik_ord_62622(const char* reference, void* result);
void lodrik_ord_62690(int which, int com);
void lodrik_ord_62691(const char* address);
void lodrik_ord_62692(int ms);
void lodrik_ord_61090(int com, const char* path);
int lodrik_ord_61030(int model, const char* path, int width, int a, int b, int c);
}
