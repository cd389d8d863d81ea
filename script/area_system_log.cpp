// System area: page lines in the process log.
#include "script/area_system_log.h"

#include "runtime/process_log.h"
#include "script/system_area.h"

namespace {

// VYNLog and VYNAppendToLog: one page line; 2 when the argument holds no text.
void WritePageLine(SystemAreaCall* call) {
  call->answersList = false;
  const VARIANT* value = call->Arg(0);
  if (!value || V_VT(value) == VT_EMPTY || V_VT(value) == VT_NULL) return;
  LogWrite(PageLineText(call->Text(0)).c_str(), GetProcessLog(), 0, nullptr);
  call->status = kStatusNoError;
}

const SystemAreaMember kMembers[] = {
    {1060, L"VYNLog", 1, 1, WritePageLine},
    {1055, L"VYNAppendToLog", 1, 1, WritePageLine},
};

}  // namespace

std::string PageLineText(const std::string& text) { return std::string(1, '\xFF') + text; }

HRESULT SystemLogAreaDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                              DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                              IServiceProvider* caller) {
  return SystemAreaFamilyDispatch(kMembers, sizeof(kMembers) / sizeof(kMembers[0]), object, member, locale, flags,
                                  params, result, exception, caller);
}
