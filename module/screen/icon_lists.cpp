// The module's picture lists, grouped by the screens that show them.
#include "module/screen/icon_lists.h"

namespace mesora {

namespace {

constexpr int kOrderButtonIds[] = {28080, 28079, 28082, 28140, 28097, 28141, 28143, 0};
constexpr int kHallMoveIds[] = {28020, 28021, 28022, 28023, 28025, 28026, 28028, 28029, 0};
constexpr int kConfirmIds[] = {28003, 28017, 28041, 0};
constexpr int kExitIds[] = {16647, 0};
constexpr int kStationIds[] = {28038, 28067, 28090, 28091, 0};
constexpr int kPageIds[] = {28047, 28048, 28049, 28050, 0};
constexpr int kOrderLineIds[] = {0x6D8E, 0x6D9D, 0};
constexpr int kKeyboardIds[] = {0x4051, 0x6D67, 0};
constexpr int kSplitIds[] = {28164, 28006, 28226, 0};
constexpr int kNetworkIds[] = {28206, 28207, 0};

// Built with the library: only the tables are kept until a list is used.
GlobalnaListaIkon g_lists[kModuleIconLists] = {
    {kOrderButtonIds, 24}, {kHallMoveIds, 32}, {kConfirmIds, 32},  {kExitIds, 32},     {kStationIds, 32},
    {kPageIds, 32},        {kOrderLineIds, 24}, {kKeyboardIds, 32}, {kSplitIds, 32}, {kNetworkIds, 32},
};

}  // namespace

GlobalnaListaIkon& ModuleIconList(int which) {
  return g_lists[which >= 0 && which < kModuleIconLists ? which : 0];
}

void ReleaseModuleIconLists() {
  for (GlobalnaListaIkon& list : g_lists) list.Release();
}

}  // namespace mesora
