// Installs the page host's services of the behaviour windows (page drags,
// "VYNMirel" objects). InstallPageHostSeams calls it.
#pragma once

void InstallBehaviorServices();
