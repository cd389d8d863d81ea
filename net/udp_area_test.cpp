/*
 * Tests port reservations from both sides: the script member that makes them and the table
 * functions that look them up and take them over. Winsock is started for the whole program by the
 * global environment. The steps of the test build on one another, as the first reservation has to
 * stay in the table until the checks for a taken port are done.
 */
#include "net/udp_area.h"

#include <gtest/gtest.h>

#include <vector>

#include "net/loopback_test_util.h"
#include "runtime/scoped_handle.h"
#include "runtime/variant_helpers.h"

namespace {

::testing::Environment* const winsock = ::testing::AddGlobalTestEnvironment(new net_test::WinsockForTheProgram);

// The test calls the member by its id, so no name ever has to be resolved.
HRESULT NoResolver(CVYNDispatchEx*, const wchar_t*, DWORD, DISPID*) { return DISP_E_UNKNOWNNAME; }

// Calls member 1082 with four numbers; the answer array's items.
std::vector<LONG> GetPort(CVYNDispatchEx* object, LONG first, LONG last, LONG even, LONG reuse, HRESULT* hr) {
  VARIANT args[4];
  // DISPPARAMS holds arguments from last to first, so the first port belongs in args[3] and the
  // reuse flag in args[0].
  MakeVariantLong(&args[3], first);
  MakeVariantLong(&args[2], last);
  MakeVariantLong(&args[1], even);
  MakeVariantLong(&args[0], reuse);
  DISPPARAMS params = {args, nullptr, 4, 0};
  VARIANT result;
  VariantInit(&result);
  *hr = object->InvokeEx(kVYNGetValidUDPPort, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
  std::vector<LONG> items;
  if (SAFEARRAY* array = VariantGetSafeArray(&result)) {
    // These starting values describe an empty range, so the loop does nothing if the bounds cannot
    // be read.
    LONG low = 0, high = -1;
    SafeArrayGetLBound(array, 1, &low);
    SafeArrayGetUBound(array, 1, &high);
    for (LONG i = low; i <= high; i++) {
      VARIANT item;
      VariantInit(&item);
      SafeArrayGetElement(array, &i, &item);
      items.push_back(VariantToInt(&item));
      VariantClear(&item);
    }
  }
  VariantClear(&result);
  return items;
}

TEST(UdpArea, ReservationsAreNumbersOfTheTable) {
  CVYNDispatchEx* object = CVYNDispatchEx::Create(L"VYNCC", nullptr, NoResolver, ExternalUDPDispatch, 0x10001);
  HRESULT hr;
  std::vector<LONG> first = GetPort(object, 20000, 30000, 1, 0, &hr);
  ASSERT_EQ(S_OK, hr);
  // A failed reservation answers the single item 104; stopping here keeps first[1] from being read
  // beyond the end.
  ASSERT_EQ(2u, first.size());
  EXPECT_EQ(0, first[0]);
  ULONG number = ULONG(first[1]);
  int port = UDPPortOfReservation(number);
  EXPECT_GE(port, 20000);
  EXPECT_EQ(0, port % 2);
  // The number is no address: a made-up one finds nothing.
  EXPECT_EQ(nullptr, TakeUDPPortReservation(number + 1000));
  EXPECT_EQ(nullptr, TakeUDPPortReservation(0));
  // The reservation holds the port: the next one gets another.
  std::vector<LONG> second = GetPort(object, port, port + 10, 1, 0, &hr);
  ASSERT_EQ(2u, second.size());
  EXPECT_NE(port, UDPPortOfReservation(ULONG(second[1])));
  // No free port in a range of one taken port.
  EXPECT_EQ(std::vector<LONG>{104}, GetPort(object, port, port, 1, 0, &hr));
  // Taken over once; the table no longer has it.
  std::unique_ptr<UDPPortReservation> taken = TakeUDPPortReservation(number);
  ASSERT_NE(nullptr, taken);
  EXPECT_EQ(port, taken->port);
  EXPECT_EQ(nullptr, TakeUDPPortReservation(number));
  // Taking a reservation over makes the taker responsible for its socket.
  CloseOwnedSocket(taken->socket);
  std::unique_ptr<UDPPortReservation> other = TakeUDPPortReservation(ULONG(second[1]));
  ASSERT_NE(nullptr, other);
  CloseOwnedSocket(other->socket);
  // Three arguments are refused.
  VARIANT args[3];
  // The values do not matter, because the argument count is checked before they are read.
  for (VARIANT& v : args) MakeVariantLong(&v, 0);
  DISPPARAMS params = {args, nullptr, 3, 0};
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, object->InvokeEx(kVYNGetValidUDPPort, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr));
  object->Release();
}

}  // namespace
