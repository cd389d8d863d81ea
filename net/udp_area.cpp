/*
 * Lets script reserve a UDP port and refer to it by a number. The dispatch callback obtains the
 * port from ReserveUDPPort, stores the reservation in a process-wide table and answers its number,
 * by which other code can look up the port or take the reservation out. Ownership travels with the
 * unique_ptr, into the table and out again, under the table's lock.
 */
#include "net/udp_area.h"

#include <map>

#include "net/script_object_support.h"
#include "runtime/locks.h"
#include "runtime/scoped_handle.h"
#include "runtime/script_array.h"
#include "runtime/variant_helpers.h"
#include "script/script_args.h"

using namespace net_script;

namespace {

struct ReservationTable {
  CriticalSection lock;
  ULONG last = 0;
  std::map<ULONG, std::unique_ptr<UDPPortReservation>> entries;
};

ReservationTable& Table() {
  // Never deleted, so the table stays usable while other static objects are destroyed at exit.
  static ReservationTable* table = new ReservationTable();
  return *table;
}


}  // namespace

ULONG AddUDPPortReservation(std::unique_ptr<UDPPortReservation> reservation) {
  ReservationTable& table = Table();
  SectionLock lock(table.lock);
  ULONG number = ++table.last;
  // After 0xFFFFFFFF the counter wraps to 0, which is skipped, and the next number is 1.
  if (number == 0) number = ++table.last;
  table.entries[number] = std::move(reservation);
  return number;
}

std::unique_ptr<UDPPortReservation> TakeUDPPortReservation(ULONG number) {
  ReservationTable& table = Table();
  SectionLock lock(table.lock);
  auto found = table.entries.find(number);
  if (found == table.entries.end()) return nullptr;
  // Moved out first, since erasing the entry would destroy a reservation it still owned.
  std::unique_ptr<UDPPortReservation> reservation = std::move(found->second);
  table.entries.erase(found);
  return reservation;
}

int UDPPortOfReservation(ULONG number) {
  ReservationTable& table = Table();
  SectionLock lock(table.lock);
  auto found = table.entries.find(number);
  return found == table.entries.end() ? 0 : found->second->port;
}

HRESULT ExternalUDPDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                            VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller) {
  if (!object) return DISP_E_MEMBERNOTFOUND;
  if (IsHousekeeping(member, locale, flags, params, exception, caller)) {
    if (object->CallState() == kCallStateRegister) RegisterMethod(object, kVYNGetValidUDPPort, L"VYNGetValidUDPPort");
    return S_OK;
  }
  if (member != kVYNGetValidUDPPort || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  // Checked before anything is reserved, so a malformed call holds no port.
  if (ArgumentCount(params) != 4) return DISP_E_BADPARAMCOUNT;
  UDPPortReservation* reserved =
      ReserveUDPPort(VariantToInt(Argument(params, 0)), VariantToInt(Argument(params, 1)),
                     VariantToBool(Argument(params, 2)) ? 1 : 0, VariantToBool(Argument(params, 3)) ? 1 : 0);
  if (!reserved) {
    // The call itself succeeds; script learns of the failure from the first item.
    AnswerScriptArray(result, 104, {});
    return S_OK;
  }
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_UI4;
  number.ulVal = AddUDPPortReservation(std::unique_ptr<UDPPortReservation>(reserved));
  AnswerScriptArray(result, 0, {number});
  return S_OK;
}
