// URL downloads into files that pages name, followed through page events.
//
// A download binds a URL moniker to storage with a bind-status callback of
// our own (CVYNBindStatusCallback). When the transfer begins it asks the
// container's page where to store the data (VYNOnBeginDownloadFile, whose
// answer is the target path), passes the binding's progress reports on at
// most every 250 ms (VYNOnDownloadingFile; a transfer that arrives without
// such reports raises none), the end (VYNOnEndDownloadFile) and a download it
// gave up or that failed (VYNOnCancelDownloadFile); a page gives a download
// up itself with its handle's Cancel method (code 307). Each page function
// receives one array whose first item is the download's handle object; the
// handles of one download share a member group, so members a page sets on
// the handle in one event are there in the next.
//
// The data goes straight from the binding's stream to the file in 16 KB
// blocks. A target file that was longer than the download is cut to the
// downloaded size when the download completes.
//
// Threads: with ownThread the download runs on a thread of its own (own
// apartment and message loop) and reaches the page through the delivery
// service; otherwise on the calling thread, whose message loop must run.
#pragma once

#include <windows.h>

#include <string>

#include "ui/window_object.h"

// Give-up codes of VYNOnCancelDownloadFile.
constexpr ULONG kDownloadNoTarget = 1;         // the page named no file
constexpr ULONG kDownloadNoUrl = 106;          // the transfer began without its URL
constexpr ULONG kDownloadNoContainer = 307;    // the container is gone
constexpr ULONG kDownloadCancelled = 307;      // the page called Cancel on its handle
constexpr ULONG kDownloadOpenFailed = 601;     // the named file could not be opened
constexpr ULONG kDownloadTransferFailed = 603; // the transfer broke off or failed
constexpr ULONG kDownloadWriteFailed = 604;    // writing to the file failed

// Starts a download of url into the container's page events; 1 when it was
// started (always with ownThread), 0 when the binding could not be made.
int VYNDownloadFileAsync(const wchar_t* url, bool ownThread, const ContainerPointer& container);

// Downloads running now (for tests and leak checks).
LONG VYNLiveDownloads();

// The file name of a URL: the text after its last "\" or "/", at most 260
// characters, a long name cut before its extension; empty without a
// separator.
std::string DownloadFileNameOfUrl(const std::string& url);
