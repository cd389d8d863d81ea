#include "net/net_install.h"

#include "net/http_client.h"
#include "net/monitors.h"
#include "net/server_objects.h"
#include "net/tcp_area.h"
#include "net/url_probe.h"

void InstallNetworkServices() {
  InstallHTTPClientScriptClass();
  InstallServerScriptClasses();
  InstallMonitorScriptClasses();
  InstallTCPHandleCloser();
  InstallURLExistsProbe();
}
