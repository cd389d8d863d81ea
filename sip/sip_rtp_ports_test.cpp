// RTP port reservations and the handles pages pass between objects.
#include "sip/sip_rtp_ports.h"

#include <gtest/gtest.h>

#include "sip/sip_test_util.h"

namespace {

// Runs the reservation table through its public functions, with real UDP sockets bound on
// 127.0.0.1. Each test makes its own records from the account and checks the table's answers
// against the records' rtpPort. The table is one static object for the whole process, so tests
// compare its count with a baseline instead of a fixed number.
class RTPPortTest : public ::testing::Test {
 protected:
  // Declared before account_, so it is built first and destroyed last.
  LoopbackSocket winsock_;  // keeps Winsock started
  SIPTransactionHolder account_ = MakeAccount();
};

TEST_F(RTPPortTest, EachRecordGetsAnEvenPortOfItsOwn) {
  int before = SIPRTPPortReservations();
  SIPTransactionHolder a = SIPNewTransaction(account_), b = SIPNewTransaction(account_);
  int pa = SIPReserveRTPPort(a.Get(), "127.0.0.1");
  int pb = SIPReserveRTPPort(b.Get(), "127.0.0.1");
  // A failed reservation returns 0, which would pass the even-port check below, so the test stops
  // here instead.
  ASSERT_GE(pa, 8192);
  ASSERT_GE(pb, 8192);
  EXPECT_EQ(0, pa % 2);
  EXPECT_NE(pa, pb);
  EXPECT_EQ(pa, a->rtpPort);
  EXPECT_NE(0u, SIPRTPPortHandle(a.Get()));
  EXPECT_NE(SIPRTPPortHandle(a.Get()), SIPRTPPortHandle(b.Get()));
  EXPECT_EQ(before + 2, SIPRTPPortReservations());
  // A second reservation replaces the first.
  SIPReserveRTPPort(a.Get(), "127.0.0.1");
  EXPECT_EQ(before + 2, SIPRTPPortReservations());
  // Assigning an empty holder lets go of the record; its entry must leave the table with it.
  a = SIPTransactionHolder();
  EXPECT_EQ(before + 1, SIPRTPPortReservations()) << "a record that goes releases its port";
}

// Whether a new socket can bind the port on 127.0.0.1.
bool Binds(int port) {
  // The probe sets no address reuse option, so bind fails while another socket holds the port; it
  // closes on return and leaves the port as it was.
  ScopedSocket s(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  sockaddr_in local = {};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  local.sin_port = htons(static_cast<u_short>(port));
  return s && bind(s.get(), reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0;
}

TEST_F(RTPPortTest, ReservedPortsStayBoundUntilTheMediaTakeThem) {
  SIPTransactionHolder a = SIPNewTransaction(account_);
  int port = SIPReserveRTPPort(a.Get(), "127.0.0.1");
  ASSERT_NE(0, port);
  EXPECT_FALSE(Binds(port));
  EXPECT_FALSE(Binds(port + 1));
  // The media take the bound sockets themselves: the port stays bound.
  ScopedSocket rtp, rtcp;
  ASSERT_TRUE(SIPTakeRTPPortSockets(a.Get(), &rtp, &rtcp));
  EXPECT_FALSE(Binds(port));
  EXPECT_FALSE(Binds(port + 1));
  sockaddr_in bound = {};
  int size = sizeof(bound);
  // Asks the socket itself for its port: had the pair been swapped, this would give port + 1.
  ASSERT_EQ(0, getsockname(rtp.get(), reinterpret_cast<sockaddr*>(&bound), &size));
  EXPECT_EQ(port, ntohs(bound.sin_port));
  EXPECT_NE(0u, SIPRTPPortHandle(a.Get())) << "still reserved by number";
  ScopedSocket again, againRtcp;
  // The entry is still found, but the first take emptied its socket pointers.
  EXPECT_FALSE(SIPTakeRTPPortSockets(a.Get(), &again, &againRtcp)) << "handed on once";
  EXPECT_FALSE(again);
  // Once the media let them go, the port is free again.
  rtp.reset();
  rtcp.reset();
  EXPECT_TRUE(Binds(port));
  EXPECT_TRUE(Binds(port + 1));
}

TEST_F(RTPPortTest, AHandleMovesTheReservationToAnotherRecord) {
  int before = SIPRTPPortReservations();
  SIPTransactionHolder a = SIPNewTransaction(account_), b = SIPNewTransaction(account_);
  int pa = SIPReserveRTPPort(a.Get(), "127.0.0.1");
  SIPReserveRTPPort(b.Get(), "127.0.0.1");
  // Read before the move, because afterwards a holds no entry and would answer 0.
  uint32_t handle = SIPRTPPortHandle(a.Get());
  ASSERT_TRUE(SIPTakeRTPPort(b.Get(), handle));
  EXPECT_EQ(pa, b->rtpPort);
  EXPECT_EQ(handle, SIPRTPPortHandle(b.Get()));
  EXPECT_EQ(0u, SIPRTPPortHandle(a.Get()));
  EXPECT_EQ(0, a->rtpPort);
  EXPECT_EQ(before + 1, SIPRTPPortReservations()) << "b's own port was released";
  // The owner already matches, so the call returns before anything is dropped.
  EXPECT_TRUE(SIPTakeRTPPort(b.Get(), handle)) << "taking its own again changes nothing";
  EXPECT_EQ(pa, b->rtpPort);
}

TEST_F(RTPPortTest, ValuesThatNameNoReservationAreRefused) {
  SIPTransactionHolder a = SIPNewTransaction(account_), b = SIPNewTransaction(account_);
  int pb = SIPReserveRTPPort(b.Get(), "127.0.0.1");
  uint32_t handle = SIPRTPPortHandle(b.Get());
  // Zero is the answer for "no reservation"; b's handle is the newest, so the counter has not
  // reached handle + 1000; the others are b's port, the low 32 bits of its record's address and
  // the largest value.
  const uint32_t forged[] = {0u, handle + 1000u, static_cast<uint32_t>(pb),
                             static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b.Get())), 0xFFFFFFFFu};
  for (uint32_t value : forged) {
    SCOPED_TRACE(value);
    EXPECT_FALSE(SIPTakeRTPPort(a.Get(), value));
  }
  // A refusal must leave both sides alone: a never reserved, and b keeps its port and handle.
  EXPECT_EQ(0, a->rtpPort);
  EXPECT_EQ(pb, b->rtpPort);
  EXPECT_EQ(handle, SIPRTPPortHandle(b.Get()));
}

}  // namespace
