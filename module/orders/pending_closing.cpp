/*
 * Holds the one check that tells whether an unfinished closing owns a bill, and compares two
 * headers in the fields such a closing relies on. The check is a function pointer in an atomic, so
 * it can be replaced while others ask. Without a check no bill counts as owned.
 */
#include "module/orders/pending_closing.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#include "hostapi/mazovia.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {
std::atomic<PendingClosingCheck> g_check{nullptr};
}  // namespace

PendingClosingCheck SetPendingClosingCheck(PendingClosingCheck check) { return g_check.exchange(check); }

bool BillOwnedByPendingClosing(int identDok) {
  // Loaded once into a local, so a check removed between the test and the call cannot lead to a
  // call through null.
  const PendingClosingCheck check = g_check.load();
  return check && check(identDok);
}

bool ClosingFieldsDiffer(const OrderHeaderRecord& a, const OrderHeaderRecord& b) {
  MESORA_TRACE(-3126);
  // Texts are compared up to their closing zero or the field's size, so leftover bytes after the
  // zero make no difference.
  const auto text = [](const char* x, const char* y, size_t n) { return strncmp(x, y, n) != 0; };
  return a.NrZamowienia != b.NrZamowienia || a.NrSali != b.NrSali || a.NrStolika != b.NrStolika ||
         a.NrOperatora != b.NrOperatora || a.NrKierowcy != b.NrKierowcy || a.IloscOsob != b.IloscOsob ||
         a.NrStrefy != b.NrStrefy || a.WynosSposobDostawy != b.WynosSposobDostawy || a.IdentKon != b.IdentKon ||
         a.DaneDostawy != b.DaneDostawy || a.KwotaSerwisu != b.KwotaSerwisu || text(a.Opis, b.Opis, sizeof a.Opis) ||
         text(a.KartaRabatowa, b.KartaRabatowa, sizeof a.KartaRabatowa) ||
         text(a.WynosSymbol, b.WynosSymbol, sizeof a.WynosSymbol) ||
         text(a.WynosNazwa, b.WynosNazwa, sizeof a.WynosNazwa) ||
         text(a.WynosAdres, b.WynosAdres, sizeof a.WynosAdres) || text(a.WynosInfo, b.WynosInfo, sizeof a.WynosInfo) ||
         text(a.WynosNip, b.WynosNip, sizeof a.WynosNip) || text(a.WynosGodz, b.WynosGodz, sizeof a.WynosGodz) ||
         text(a.WynosDzien, b.WynosDzien, sizeof a.WynosDzien);
}

const char* PendingClosingMessage() {
  return "Zamknięcie tego rachunku nie zostało dokończone\n(płatność lub paragon są już zapisane).\n"
         "Najpierw dokończ zamknięcie rachunku."_mz;
}
}  // namespace mesora
