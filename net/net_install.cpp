/*
 * Runs the install steps of the network modules one after another and, as a separate call, hands
 * the application's name and version to the HTTP server and client, a null pointer becoming empty
 * text.
 */
#include "net/net_install.h"

#include "net/http_client.h"
#include "net/http_server.h"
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

void SetNetworkApplication(const char* name, const char* version) {
  const std::string applicationName = name ? name : "";
  const std::string applicationVersion = version ? version : "";
  HttpServer::SetServerName(applicationName, applicationVersion);
  SetHttpClientApplication(applicationName, applicationVersion);
}
