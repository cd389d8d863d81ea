// What start-up installs of the network services, in one call from the
// start-up file in app/ (main thread, once, before the first page registers
// its script classes): the script classes VYNHTTP, VYNHTTPServer,
// VYNWebSocketServer, VYNNetworkMonitor and VYNHostMonitor, the closing
// step of TCP socket handles, and the runtime's URL existence probe.
//
// The VYNCC object's areas are the script object model's to chain; the
// network ones are ExternalTCPDispatch (net/tcp_area.h), ExternalUDPDispatch
// (net/udp_area.h, the last area), VYNSendEMail (net/smtp_client.h, system
// area member 35500), SetHTTPProxyCredentials (net/http_client.h, member
// 1092) and SetNetworkTestFlags (net/monitors.h, member 1050).
#pragma once

void InstallNetworkServices();

// The running application's name and version text (the definition file's
// application name and version), which the network services put before
// their peers: the Server header of a page's HTTP server and the default
// agent text of VYNHTTP requests. Start-up calls it once it has read them.
void SetNetworkApplication(const char* name, const char* version);
