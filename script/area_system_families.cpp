// The system area families as one dispatch callback.
#include "script/area_system_families.h"

#include "script/area_system_devices.h"
#include "script/area_system_dialogs.h"
#include "script/area_system_input.h"
#include "script/area_system_log.h"
#include "script/area_system_plugins.h"
#include "script/area_system_process.h"
#include "script/area_system_sync.h"
#include "script/area_system_text.h"
#include "script/area_system_tips.h"
#include "script/area_system_tray.h"

namespace {

// Offers a dispatch request to the system area families in table order until one recognises the
// member, so an earlier row wins if two share a number. A housekeeping call goes to every family
// instead.
const DispatchExCallback kFamilies[] = {
    SystemTextAreaDispatch,
    SystemPluginAreaDispatch,
    SystemSyncAreaDispatch,
    SystemProcessAreaDispatch,
    SystemLogAreaDispatch,
    SystemInputAreaDispatch,
    SystemDialogAreaDispatch,
    SystemTipAreaDispatch,
    SystemTrayAreaDispatch,
    SystemDeviceAreaDispatch,
};

}  // namespace

HRESULT SystemAreaFamiliesDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                   IServiceProvider* caller) {
  // Member 0 alone would not do as the sign: it is also DISPID_VALUE, which an ordinary call sends
  // with flags set.
  bool housekeeping = member == 0 && locale == 0 && flags == 0 && !params && !exception && !caller;
  HRESULT answer = DISP_E_MEMBERNOTFOUND;
  for (DispatchExCallback family : kFamilies) {
    answer = family(object, member, locale, flags, params, result, exception, caller);
    if (housekeeping) continue;
    // An error such as DISP_E_BADPARAMCOUNT also ends the search, because that family did
    // recognise the member.
    if (answer != DISP_E_MEMBERNOTFOUND) return answer;
  }
  return housekeeping ? S_OK : answer;
}
