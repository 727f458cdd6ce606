// The stand-in's payment machine: it records what it is asked to take and
// pays the amount exactly (no change), unless a test makes it refuse.
#include <mutex>
#include <vector>

#include "hostapi/lodrik_exports.h"

namespace lodrik {
namespace {

std::mutex g_mutex;
bool g_refuses = false;
std::vector<double> g_paid;

}  // namespace

int HostPaymentMachinePay(double amount, double* paid, double* change) {
  std::lock_guard lock(g_mutex);
  if (paid) *paid = 0;
  if (change) *change = 0;
  if (g_refuses || amount <= 0) return 1;
  g_paid.push_back(amount);
  if (paid) *paid = amount;
  return 0;
}

void HostTestPaymentMachineRefuses(int refuse) {
  std::lock_guard lock(g_mutex);
  g_refuses = refuse != 0;
  if (!refuse) g_paid.clear();
}

double HostTestPaymentMachinePaid(int which) {
  std::lock_guard lock(g_mutex);
  if (which < 0) return static_cast<double>(g_paid.size());
  return which < static_cast<int>(g_paid.size()) ? g_paid[static_cast<size_t>(which)] : 0;
}

}  // namespace lodrik
