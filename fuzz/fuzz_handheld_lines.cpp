// The order lines a handheld sends and the number of its file names: a
// line read is written back and read again to the same record (the
// written line is the same the second time); a refusal names its field in
// brackets; a handheld number is the value of the leading digits or 0.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "module/handheld/exchange_dir.h"
#include "module/handheld/order_lines.h"

namespace {

template <class Record, class Write>
std::string Written(const Record& r, Write write) {
  char* text = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  if (!f) std::abort();
  write(f, &r);
  std::fclose(f);
  std::string out(text, size);
  std::free(text);
  return out;
}

void CheckRefusal(const char* error) {
  if (error[0] != '[' || error[std::strlen(error) - 1] != ']') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string line = text.substr(0, text.find('\0'));
  using namespace mesora;

  OrderItemRecord item{};
  char error[32] = {};
  if (ParseHandheldOrderItem(line.c_str(), &item, error, sizeof error) == 0) {
    const std::string once = Written(item, [](FILE* f, const OrderItemRecord* r) { WriteHandheldOrderItemLine(f, r); });
    OrderItemRecord again{};
    if (ParseHandheldOrderItem(once.c_str(), &again, nullptr, 0) != 0) std::abort();
    const std::string twice = Written(again, [](FILE* f, const OrderItemRecord* r) { WriteHandheldOrderItemLine(f, r); });
    if (once != twice) std::abort();
  } else {
    CheckRefusal(error);
  }

  OrderHeaderRecord header{};
  HandheldCustomerBlock customer{};
  char kom[256] = {};
  if (ParseHandheldOrderHeader(line.c_str(), &header, kom, sizeof kom, &customer, error, sizeof error) == 0) {
    auto write = [&](FILE* f, const OrderHeaderRecord* r) { WriteHandheldOrderHeaderLine(f, r, kom, &customer); };
    const std::string once = Written(header, write);
    OrderHeaderRecord again{};
    if (ParseHandheldOrderHeader(once.c_str(), &again, nullptr, 0, nullptr, nullptr, 0) != 0) std::abort();
    if (again.IdentDok != header.IdentDok || again.NrPalmtopa != header.NrPalmtopa) std::abort();
  } else {
    CheckRefusal(error);
  }

  const int number = HandheldNumberOfName(line.c_str());
  size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  if (number < 0 || number > 99999999) std::abort();
  if (digits > 0 && digits <= 8 && number != std::atoi(line.substr(0, digits).c_str())) std::abort();
  return 0;
}
