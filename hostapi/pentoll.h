#pragma once
// The loader library's connector handle (data export 30008): the module
// resolves every host function through it.
extern "C" void* pentoll_ord_30008;
