// The framing of the fiscal printers, both ways: answers taken by the
// host's reader (a taken OK answer framed again reads the same), and
// commands taken by the printer simulator (every answer it sends is one
// whole frame the host's reader takes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "host/lodrik/devices/fiscal_frame.h"
#include "tools/fiscal-sim/fiscal_sim.h"

using lodrik::fiscal::AnswerReader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AnswerReader reader;
  for (size_t i = 0; i < size; ++i) {
    const AnswerReader::Take t = reader.Push(data[i]);
    if (t == AnswerReader::kMore) continue;
    if (t == AnswerReader::kDone) {
      const lodrik::fiscal::Reply r = reader.Answer();
      if (r.seq < 0 || r.seq > 99 || (r.ok && r.error) || (!r.ok && r.error <= 0)) std::abort();
      if (r.ok) {
        bool plain = true;  // fields that a frame carries as they are
        for (const auto& f : r.fields)
          for (unsigned char c : f) plain = plain && c >= 0x20;
        if (plain) {
          AnswerReader again;
          const std::string frame = lodrik::fiscal::Frame(r.seq, "OK", r.fields);
          AnswerReader::Take back = AnswerReader::kMore;
          for (unsigned char c : frame) back = again.Push(c);
          if (back != AnswerReader::kDone || again.Answer().fields != r.fields || again.Answer().seq != r.seq)
            std::abort();
        }
      }
    }
    reader.Reset();
  }

  static const std::string memory =
      (std::filesystem::temp_directory_path() / ("fuzz-fiscal-" + std::to_string(::getpid()))).string();
  fiscalsim::Simulator sim(memory);
  const std::string answers = sim.Feed(std::string(reinterpret_cast<const char*>(data), size));
  AnswerReader host;
  int frames = 0;
  for (unsigned char c : answers) {
    const AnswerReader::Take t = host.Push(c);
    if (t == AnswerReader::kMore) continue;
    if (t != AnswerReader::kDone) std::abort();
    ++frames;
    host.Reset();
  }
  if (host.Started()) std::abort();
  std::filesystem::remove(memory);
  std::filesystem::remove(memory + ".new");
  (void)frames;
  return 0;
}
