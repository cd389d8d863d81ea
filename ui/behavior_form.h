// The form behaviour ("VYNForm"): a page's FORM element announced to the
// container's page ("VYNOnWBFormElement") once the document is ready, and
// its submissions raised as "VYNOnWBFormSubmit" (container object, form),
// once per two seconds however many parts of the page report the same
// submission.
//
// Threads: the page's user-interface thread.
#pragma once

#include <windows.h>

class CVYNBehavior;

void FormBehaviorDocumentReady(CVYNBehavior* behavior);
// A submission reported for the behaviour's form; false when it fell
// inside the two seconds after the last one (and nothing was raised).
bool FormBehaviorSubmit(CVYNBehavior* behavior);
void FormBehaviorDetach(CVYNBehavior* behavior);
// The gate: true when `now` lies at least 2000 ms after `last` (tick
// arithmetic, wrap-around included) or there was no submission yet.
bool FormSubmitGateOpen(DWORD last, bool any, DWORD now);
