// The host's card terminal against the fake on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstring>
#include <memory>
#include <string>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/tests/fiscal_calls.h"
#include "hostapi/trubek.h"
#include "hostapi/fiscal_records.h"
#include "tools/terminal-fake/terminal_fake.h"

namespace {

// Runs card payments through the host against a fake terminal on loopback and checks the return
// code, the error text and the fake's journal of charges. The tests pay through Pay(), which
// reuses one record and one result, so the reference left in the record by one call decides
// whether the next is a repeat or a new charge. The terminal address and the time limit are host
// settings that outlive the fixture, so SetUp sets them and TearDown resets them. Malformed
// answers come from a ScriptedPeer put in place of the fake.
class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake_.Start());
    lodrik_ord_62691(fake_.Address().c_str());
    lodrik_ord_62692(1500);
    std::memset(rec_.get(), 0, sizeof *rec_);
    // The record counts ten-thousandths while the fake's journal counts hundredths: 255000 is
    // journalled as 2550, and the 50000 of cashback as 500.
    rec_->card = 255000;  // 25.50
    rec_->cashback = 50000;
  }
  void TearDown() override {
    lodrik_ord_62691(nullptr);
    lodrik_ord_62692(0);
  }
  int Pay() { return lodrik_ord_62621(nullptr, 0, rec_.get(), &result_, 0); }

  terminalfake::Terminal fake_;
  std::unique_ptr<TransactionRecord> rec_ = std::make_unique<TransactionRecord>();
  TerminalResult result_{};
};

TEST_F(Terminal, OneChargePerReference) {
  // Approved, lost answers asked for by the reference, a repeat: one charge.
  ASSERT_EQ(Pay(), kTerminalApproved);
  const std::string ref = rec_->reference;
  EXPECT_FALSE(ref.empty());  // drawn into the record
  EXPECT_EQ(std::string(result_.code), "A00001");
  // The record still holds the reference drawn by the first call, so this payment is approved
  // again without a second journal entry.
  ASSERT_EQ(Pay(), kTerminalApproved);
  ASSERT_EQ(fake_.Journal().size(), 1u);
  EXPECT_EQ(fake_.Journal()[0].reference, ref);
  EXPECT_EQ(fake_.Journal()[0].amount, 2550);
  EXPECT_EQ(fake_.Journal()[0].cashback, 500);

  // Clears the whole field, so no bytes of the drawn reference remain behind the shorter text.
  std::memset(rec_->reference, 0, sizeof rec_->reference);
  std::strcpy(rec_->reference, "LOST-1");
  fake_.DropAnswers(1);
  ASSERT_EQ(Pay(), kTerminalApproved);
  EXPECT_EQ(std::string(result_.reference), "LOST-1");
  EXPECT_EQ(fake_.Journal().size(), 2u);
  // Three payments made three charge requests, so the dropped answer was recovered without sending
  // the LOST-1 charge again.
  EXPECT_EQ(fake_.ChargeRequests(), 3);
  // The query by reference, as a closing resumed after a kill asks.
  EXPECT_EQ(lodrik_ord_62622("LOST-1", &result_), kTerminalApproved);
  EXPECT_EQ(lodrik_ord_62622("NEVER", &result_), kTerminalUnknown);
}

TEST_F(Terminal, RefusalsAndSilence) {
  fake_.DeclineNext("51");
  EXPECT_EQ(Pay(), kTerminalDeclined);
  EXPECT_EQ(std::string(result_.code), "51");
  EXPECT_EQ(lodrik::ConvertText(trubek::kMazovia, trubek::kUtf8, lodrik_ord_62604()), "Terminal płatniczy odmówił: 51");

  std::strcpy(rec_->reference, "QUIET");
  fake_.SetSilent(true);
  // A short limit keeps the silent case quick; the three-second bound below leaves room for more
  // than one such wait.
  lodrik_ord_62692(300);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Pay(), kTerminalNoAnswer);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  fake_.SetSilent(false);
  lodrik_ord_62692(1500);

  lodrik_ord_62691("127.0.0.1:1");
  EXPECT_EQ(Pay(), kTerminalNoAnswer);
}

// A peer that answers every connection with the same bytes and closes.
class ScriptedPeer {
 public:
  explicit ScriptedPeer(std::string answer) : answer_(std::move(answer)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port stays zero, so bind lets the system pick a free one and getsockname reads it back
    // for Address().
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 8);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    // Started last, once the socket listens and the port is known, because the thread uses the
    // other members.
    thread_ = std::thread([this] {
      for (;;) {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0 || stop_) {
          if (c >= 0) ::close(c);
          return;
        }
        // The request is read before answering, since closing a socket with unread input can reset
        // the connection and lose the answer.
        char buf[256];
        (void)!::read(c, buf, sizeof buf);
        (void)!::send(c, answer_.data(), answer_.size(), MSG_NOSIGNAL);
        ::close(c);
      }
    });
  }
  ~ScriptedPeer() {
    // The order matters: the flag is set before shutdown wakes the blocked accept, and the
    // descriptor is closed only after the join, so the thread never accepts on a reused number.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  std::string answer_;
  int fd_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(Terminal, BrokenAnswersAreClear) {
  struct Case {
    std::string answer;
    std::string error;
  } cases[] = {
      {"APPROVED OTHER A1\n", "Odpowiedź terminala dotyczy innej transakcji (OTHER)"},
      {std::string(300, 'A'), "Za długa odpowiedź terminala płatniczego"},
      {"APPROVED", "Niepełna odpowiedź terminala płatniczego"},
      {"GARBAGE\n", "Niepoprawna odpowiedź terminala płatniczego: GARBAGE"},
      {"", "Terminal płatniczy nie odpowiada"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    ScriptedPeer peer(c.answer);
    lodrik_ord_62691(peer.Address().c_str());
    std::strcpy(rec_->reference, "MINE");
    // The return code is the same for every broken answer; only the error text tells the cases
    // apart.
    EXPECT_EQ(Pay(), kTerminalNoAnswer);
    EXPECT_EQ(lodrik::ConvertText(trubek::kMazovia, trubek::kUtf8, lodrik_ord_62604()), c.error);
  }
}

TEST_F(Terminal, WhenTheTerminalIsRequired) {
  EXPECT_EQ(lodrik_ord_62620(100000, 0, 0, 0), 0);
  EXPECT_EQ(lodrik_ord_62620(0, 100000, 0, 0), 1);
  lodrik_ord_62691("");
  EXPECT_EQ(lodrik_ord_62620(0, 100000, 0, 0), 0);
}

}  // namespace
