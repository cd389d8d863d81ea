#include "app/page_delivery.h"

void FreeCoreScript() {}
