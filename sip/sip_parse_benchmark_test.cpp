// Parsing speed on a mix of ten messages as a softphone sees them on the
// wire. Disabled in the normal run; run it with
//   sip_tests --gtest_also_run_disabled_tests --gtest_filter=*ParseBenchmark*
// and it prints messages parsed per second.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "runtime/heap_pages.h"
#include "runtime/process_log.h"
#include "sip/sip_message.h"
#include "sip/sip_session.h"

namespace {

// Seven requests and three responses, one of them with compact names so that their rewriting is
// part of the measured work. Texts with "#" as their length must go through WithContentLength
// before they are parsed.
const char* const kMix[] = {
    "INVITE sip:bob@biloxi.example.com SIP/2.0\r\n"
    "Via: SIP/2.0/UDP client.atlanta.example.com:5060;branch=z9hG4bK74bf9;rport\r\n"
    "Max-Forwards: 70\r\n"
    "From: \"Alice\" <sip:alice@atlanta.example.com>;tag=9fxced76sl\r\n"
    "To: \"Bob\" <sip:bob@biloxi.example.com>\r\n"
    "Call-ID: 3848276298220188511@atlanta.example.com\r\n"
    "CSeq: 1 INVITE\r\n"
    "Contact: <sip:alice@client.atlanta.example.com;transport=udp>\r\n"
    "Allow: INVITE, ACK, CANCEL, BYE, OPTIONS, REFER, NOTIFY, INFO\r\n"
    "Supported: replaces\r\n"
    "User-Agent: Softphone 2.1\r\n"
    "Content-Type: application/sdp\r\n"
    "Content-Length: #\r\n"
    "\r\n"
    "v=0\r\n"
    "o=alice 2890844526 2890844526 IN IP4 client.atlanta.example.com\r\n"
    "s=-\r\n"
    "c=IN IP4 192.0.2.101\r\n"
    "t=0 0\r\n"
    "m=audio 49172 RTP/AVP 0 8 18 101\r\n"
    "a=rtpmap:0 PCMU/8000\r\n"
    "a=rtpmap:8 PCMA/8000\r\n"
    "a=rtpmap:101 telephone-event/8000\r\n"
    "a=sendrecv\r\n",

    "SIP/2.0 200 OK\r\n"
    "Via: SIP/2.0/UDP client.atlanta.example.com:5060;branch=z9hG4bK74bf9;received=192.0.2.101;rport=5060\r\n"
    "Record-Route: <sip:proxy.example.com;lr>\r\n"
    "From: \"Alice\" <sip:alice@atlanta.example.com>;tag=9fxced76sl\r\n"
    "To: \"Bob\" <sip:bob@biloxi.example.com>;tag=8321234356\r\n"
    "Call-ID: 3848276298220188511@atlanta.example.com\r\n"
    "CSeq: 1 INVITE\r\n"
    "Contact: <sip:bob@client.biloxi.example.com>\r\n"
    "Content-Type: application/sdp\r\n"
    "Content-Length: #\r\n"
    "\r\n"
    "v=0\r\n"
    "o=bob 2890844527 2890844527 IN IP4 client.biloxi.example.com\r\n"
    "s=-\r\n"
    "c=IN IP4 192.0.2.201\r\n"
    "t=0 0\r\n"
    "m=audio 3456 RTP/AVP 0\r\n",

    "REGISTER sip:registrar.biloxi.example.com SIP/2.0\r\n"
    "Via: SIP/2.0/UDP bobspc.biloxi.example.com:5060;branch=z9hG4bKnashds7;rport\r\n"
    "Max-Forwards: 70\r\n"
    "To: Bob <sip:bob@biloxi.example.com>\r\n"
    "From: Bob <sip:bob@biloxi.example.com>;tag=456248\r\n"
    "Call-ID: 843817637684230@998sdasdh09\r\n"
    "CSeq: 1826 REGISTER\r\n"
    "Contact: <sip:bob@192.0.2.4>;expires=3600\r\n"
    "Authorization: Digest username=\"bob\", realm=\"biloxi.example.com\", "
    "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"sip:biloxi.example.com\", "
    "response=\"6629fae49393a05397450978507c4ef1\", algorithm=MD5\r\n"
    "Content-Length: 0\r\n"
    "\r\n",

    "SIP/2.0 401 Unauthorized\r\n"
    "Via: SIP/2.0/UDP bobspc.biloxi.example.com:5060;branch=z9hG4bKnashds7;received=192.0.2.4\r\n"
    "From: Bob <sip:bob@biloxi.example.com>;tag=456248\r\n"
    "To: Bob <sip:bob@biloxi.example.com>;tag=2493k59kd\r\n"
    "Call-ID: 843817637684230@998sdasdh09\r\n"
    "CSeq: 1826 REGISTER\r\n"
    "WWW-Authenticate: Digest realm=\"biloxi.example.com\", qop=\"auth\", "
    "nonce=\"ea9c8e88df84f1cec4341ae6cbe5a359\", opaque=\"\", stale=FALSE, algorithm=MD5\r\n"
    "Server: Registrar 5.6\r\n"
    "Content-Length: 0\r\n"
    "\r\n",

    "ACK sip:bob@client.biloxi.example.com SIP/2.0\r\n"
    "Via: SIP/2.0/UDP client.atlanta.example.com:5060;branch=z9hG4bK74bd5\r\n"
    "Route: <sip:proxy.example.com;lr>\r\n"
    "Max-Forwards: 70\r\n"
    "From: \"Alice\" <sip:alice@atlanta.example.com>;tag=9fxced76sl\r\n"
    "To: \"Bob\" <sip:bob@biloxi.example.com>;tag=8321234356\r\n"
    "Call-ID: 3848276298220188511@atlanta.example.com\r\n"
    "CSeq: 1 ACK\r\n"
    "Content-Length: 0\r\n"
    "\r\n",

    "BYE sip:alice@client.atlanta.example.com SIP/2.0\r\n"
    "Via: SIP/2.0/UDP client.biloxi.example.com:5060;branch=z9hG4bKnashds7\r\n"
    "Max-Forwards: 70\r\n"
    "From: \"Bob\" <sip:bob@biloxi.example.com>;tag=8321234356\r\n"
    "To: \"Alice\" <sip:alice@atlanta.example.com>;tag=9fxced76sl\r\n"
    "Call-ID: 3848276298220188511@atlanta.example.com\r\n"
    "CSeq: 1 BYE\r\n"
    "Reason: Q.850;cause=16;text=\"Normal call clearing\"\r\n"
    "Content-Length: 0\r\n"
    "\r\n",

    "NOTIFY sip:alice@client.atlanta.example.com SIP/2.0\r\n"
    "Via: SIP/2.0/UDP client.biloxi.example.com:5060;branch=z9hG4bK9922ef992-25\r\n"
    "Max-Forwards: 70\r\n"
    "From: <sip:bob@biloxi.example.com>;tag=1928301774\r\n"
    "To: <sip:alice@atlanta.example.com>;tag=a6c85cf\r\n"
    "Call-ID: a84b4c76e66710\r\n"
    "CSeq: 73 NOTIFY\r\n"
    "Contact: <sip:bob@client.biloxi.example.com>\r\n"
    "Event: refer;id=93809824\r\n"
    "Subscription-State: active;expires=60\r\n"
    "Content-Type: message/sipfrag;version=2.0\r\n"
    "Content-Length: #\r\n"
    "\r\n"
    "SIP/2.0 100 Trying\r\n",

    "SIP/2.0 180 Ringing\r\n"
    "v: SIP/2.0/UDP client.atlanta.example.com:5060;branch=z9hG4bK74bf9\r\n"
    "f: \"Alice\" <sip:alice@atlanta.example.com>;tag=9fxced76sl\r\n"
    "t: \"Bob\" <sip:bob@biloxi.example.com>;tag=8321234356\r\n"
    "i: 3848276298220188511@atlanta.example.com\r\n"
    "CSeq: 1 INVITE\r\n"
    "m: <sip:bob@client.biloxi.example.com>\r\n"
    "l: 0\r\n"
    "\r\n",

    "OPTIONS sip:carol@chicago.example.com SIP/2.0\r\n"
    "Via: SIP/2.0/UDP pc33.atlanta.example.com;branch=z9hG4bKhjhs8ass877\r\n"
    "Max-Forwards: 70\r\n"
    "To: <sip:carol@chicago.example.com>\r\n"
    "From: Alice <sip:alice@atlanta.example.com>;tag=1928301774\r\n"
    "Call-ID: a84b4c76e66710\r\n"
    "CSeq: 63104 OPTIONS\r\n"
    "Contact: <sip:alice@pc33.atlanta.example.com>\r\n"
    "Accept: application/sdp\r\n"
    "Content-Length: 0\r\n"
    "\r\n",

    "REFER sip:bob@client.biloxi.example.com SIP/2.0\r\n"
    "Via: SIP/2.0/UDP client.atlanta.example.com:5060;branch=z9hG4bK2293940223\r\n"
    "Max-Forwards: 70\r\n"
    "From: \"Alice\" <sip:alice@atlanta.example.com>;tag=9fxced76sl\r\n"
    "To: \"Bob\" <sip:bob@biloxi.example.com>;tag=8321234356\r\n"
    "Call-ID: 3848276298220188511@atlanta.example.com\r\n"
    "CSeq: 2 REFER\r\n"
    "Contact: <sip:alice@client.atlanta.example.com>\r\n"
    "Refer-To: <sip:carol@chicago.example.com?Replaces=12345%40192.0.2.5%3Bfrom-tag%3D1%3Bto-tag%3D2>\r\n"
    "Referred-By: <sip:alice@atlanta.example.com>\r\n"
    "Content-Length: 0\r\n"
    "\r\n",
};

// The text with its "#" Content-Length written as the body's size.
std::string WithContentLength(std::string text) {
  size_t mark = text.find("Content-Length: #");
  // Texts that already carry their length, such as those with 0, pass through unchanged.
  if (mark == std::string::npos) return text;
  // The body starts behind the first empty line. A text with the mark must have one: a failed
  // search plus 4 would wrap around to 3 and give a wrong size.
  size_t body = text.find("\r\n\r\n") + 4;
  // The "#" stands 16 characters after the start of the mark. The size is worked out before the
  // replacement shifts the body; the NOTIFY text, with a body of 20 bytes, gets "Content-Length:
  // 20".
  text.replace(mark + 16, 1, std::to_string(text.size() - body));
  return text;
}

// Checks first that each message parses, then times the parse with and without the log, with new
// records, and finally its parts: records, pages, copying and normalising. The rates are only
// printed; a slow run does not fail.
TEST(SIPParseBenchmark, DISABLED_MessagesPerSecond) {
  constexpr int kCount = sizeof(kMix) / sizeof(kMix[0]);
  std::vector<std::string> wire;
  for (const char* text : kMix) wire.push_back(WithContentLength(text));
  // The copies below are not checked against this size, so a text added to the mix has to fit,
  // with room to be normalised.
  std::vector<char> buffer(16384);
  // One record takes all messages in the main runs, which keeps the cost of making records out of
  // those rates.
  SIPTransactionHolder record = SIPNewTransaction(SIPTransactionHolder());
  // Every message parses.
  for (const std::string& text : wire) {
    // Parsing rewrites the buffer, so each parse needs a fresh copy. No terminator is written and
    // the tail of a longer earlier text may follow, which is why the text's length is passed along
    // with the buffer's.
    memcpy(buffer.data(), text.data(), text.size());
    SIPParseError error = kSIPParseOK;
    ASSERT_TRUE(SIPCreateParsedReceived(buffer.data(), text.size(), buffer.size(), record, &error)
                    .IsSet())
        << SIPParseErrorText(error) << "\n" << text;
  }
  // The record's size with the rates of the same run: a faster parse must
  // not come from a record grown again (the call soak's memory).
  printf("SIP parse: a record is %u bytes (its parsed-message block %u)\n",
         static_cast<unsigned>(sizeof(SIPTransaction)), static_cast<unsigned>(sizeof(SIPMessageFields)));
  LARGE_INTEGER frequency, start, stop;
  QueryPerformanceFrequency(&frequency);
  // With ten messages a round, one attempt parses 100000 messages; at the goal of 180000 a second
  // that takes about 0.56 seconds.
  constexpr int kRounds = 10000;
  // The thread's processor time (user and kernel) in seconds: on a machine
  // busy with other work the wall clock also counts the time the thread
  // waited for a processor.
  auto threadSeconds = []() {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto ticks = [](const FILETIME& t) {
      // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
      return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    // These times count in units of 100 nanoseconds, so 15000000 ticks are 1.5 seconds.
    return double(ticks(kernel) + ticks(user)) / 1e7;
  };
  // The second result of run(), which returns only the wall clock time. Each call overwrites it,
  // so it must be read before the next run.
  double bestProcessor = 0;
  // The best of three runs (the machine may be busy with other work).
  auto run = [&]() {
    double best = 0;
    bestProcessor = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
      // Taken outside the wall clock readings, so that asking for the thread's times does not
      // count in the wall time.
      double processorStart = threadSeconds();
      QueryPerformanceCounter(&start);
      for (int round = 0; round < kRounds; ++round) {
        for (const std::string& text : wire) {
          memcpy(buffer.data(), text.data(), text.size());
          SIPCreateParsedReceived(buffer.data(), text.size(), buffer.size(), record);
        }
      }
      QueryPerformanceCounter(&stop);
      double processor = threadSeconds() - processorStart;
      double seconds = double(stop.QuadPart - start.QuadPart) / double(frequency.QuadPart);
      // The first attempt sets the value and later ones can only lower it. The two bests are
      // chosen separately and may come from different attempts.
      if (attempt == 0 || seconds < best) best = seconds;
      if (attempt == 0 || processor < bestProcessor) bestProcessor = processor;
    }
    return best;
  };
  // With the parse's log line written to a log file, as in the program.
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  // GetTempPathA returns the folder with its closing backslash, so the name is added directly.
  std::string logPath = std::string(folder) + "sip-parse-benchmark.log";
  ASSERT_EQ(1, LogOpen(GetProcessLog(), logPath.c_str(), TRUE));
  double logged = run();
  // Closed before the deletion, because an open file can keep Windows from removing it.
  LogClose(GetProcessLog());
  DeleteFileA(logPath.c_str());
  printf("SIP parse: %.0f messages per second with the log written\n", kRounds * kCount / logged);
  // The parse alone (this thread's log lines dropped).
  LogMuteThread(GetCurrentThreadId());
  // This muted time is the base for the percentages printed further down.
  double seconds = run();
  LogUnmuteThread(GetCurrentThreadId());
  double perSecond = kRounds * kCount / seconds;
  printf("SIP parse: %d messages in %.3f s: %.0f messages per second (goal 180000)\n",
         kRounds * kCount, seconds, perSecond);
  // Thread times advance in coarse steps and may show no progress; the check keeps a 0 out of the
  // division.
  if (bestProcessor > 0) {
    printf("SIP parse: %d messages in %.3f s of the thread's processor time: %.0f messages per "
           "second\n",
           kRounds * kCount, bestProcessor, kRounds * kCount / bestProcessor);
  }

  // Each message into a record of its own, as the listener reads what
  // arrives: the record is made, read into and let go; with the freed
  // record's pages kept for the next record, and with every record's pages
  // taken from the system and given back (the cache emptied each time).
  SIPTransactionHolder account = SIPNewTransaction(SIPTransactionHolder());
  // The base handed to each new record is made once, outside the timing. The flag chooses whether
  // freed pages stay cached or go back to the system after each message.
  auto intoNewRecords = [&](bool pagesBack) {
    double best = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
      QueryPerformanceCounter(&start);
      // A quarter of the rounds, 25000 messages an attempt; the rate returned below is worked out
      // from that same number.
      for (int round = 0; round < kRounds / 4; ++round) {
        for (const std::string& text : wire) {
          memcpy(buffer.data(), text.data(), text.size());
          // Nothing keeps the result, so the new record is let go at the end of this statement and
          // its pages are idle when the next line runs.
          SIPCreateParsedReceived(buffer.data(), text.size(), buffer.size(), SIPNewTransaction(account));
          if (pagesBack) MemReleaseIdlePages(0);
        }
      }
      QueryPerformanceCounter(&stop);
      // Hides the outer seconds inside this loop only; the later percentages still use the time of
      // the muted run.
      double seconds = double(stop.QuadPart - start.QuadPart) / double(frequency.QuadPart);
      if (attempt == 0 || seconds < best) best = seconds;
    }
    return kRounds / 4 * kCount / best;
  };
  LogMuteThread(GetCurrentThreadId());
  const double cached = intoNewRecords(false);
  // The difference to the cached rate is the price of fetching pages from the system and returning
  // them for each record.
  const double fromSystem = intoNewRecords(true);
  LogUnmuteThread(GetCurrentThreadId());
  printf("SIP parse: each into a new record: %.0f messages per second (%.0f%% of the rate into one record); "
         "with every record's pages from the system and back: %.0f messages per second\n",
         cached, 100.0 * cached / perSecond, fromSystem);

  // Of that: a record made and let go without a message, and the record's
  // pages alone (taken from the system and given back, or from the cache).
  auto perSecondOf = [&](int count, const std::function<void()>& step) {
    // Times a single pass, not the best of three, so these rates vary more with other load. Each
    // step goes through a std::function, and that small cost is part of all three rates.
    QueryPerformanceCounter(&start);
    for (int i = 0; i < count; ++i) step();
    QueryPerformanceCounter(&stop);
    return count / (double(stop.QuadPart - start.QuadPart) / double(frequency.QuadPart));
  };
  LogMuteThread(GetCurrentThreadId());
  // The returned holder is dropped at once, so each step makes a record from the account and
  // releases it.
  const double records = perSecondOf(kRounds, [&] { SIPNewTransaction(account); });
  const double bare = perSecondOf(kRounds, [] { delete new SIPTransaction(); });
  const double pages = perSecondOf(kRounds, [] {
    // Calls the class's own allocation without running a constructor, which leaves only the cost
    // of the memory.
    void* block = SIPTransaction::operator new(sizeof(SIPTransaction));
    // Memory that is never touched may not cost a physical page, so one byte in the middle is
    // written; volatile keeps the write from being removed.
    static_cast<volatile char*>(block)[sizeof(SIPTransaction) / 2] = 1;  // a page touched
    // Given back through the matching operator with the same size, since no object was built that
    // could be deleted.
    SIPTransaction::operator delete(block, sizeof(SIPTransaction));
  });
  LogUnmuteThread(GetCurrentThreadId());
  printf("SIP parse: records made and let go: %.0f a second; bare records (no base, branch or Call-ID) %.0f a "
         "second; their pages alone (%u bytes) %.0f a second\n",
         records, bare, static_cast<unsigned>(sizeof(SIPTransaction)), pages);

  // The benchmark's own share: the texts copied into the buffer alone.
  QueryPerformanceCounter(&start);
  volatile char seen = 0;  // keeps the copies from being left out
  // As many rounds as one attempt of the main run, so the two times can be divided directly.
  for (int round = 0; round < kRounds; ++round) {
    for (const std::string& text : wire) {
      memcpy(buffer.data(), text.data(), text.size());
      seen = buffer[text.size() / 2];
    }
  }
  (void)seen;
  QueryPerformanceCounter(&stop);
  double copying = double(stop.QuadPart - start.QuadPart) / double(frequency.QuadPart);
  printf("SIP parse: copying the texts alone %.1f%% of the parse time\n", 100.0 * copying / seconds);

  // The normaliser's share, measured in the same run.
  LogMuteThread(GetCurrentThreadId());
  QueryPerformanceCounter(&start);
  for (int round = 0; round < kRounds; ++round) {
    for (const std::string& text : wire) {
      memcpy(buffer.data(), text.data(), text.size());
      // This call gets the buffer's size but not the text's length, so the text needs a
      // terminator; otherwise the rest of a longer earlier message would be read as part of it.
      buffer[text.size()] = 0;
      // No header set is asked for, so the call passes null.
      SIPNormalizeMessage(buffer.data(), buffer.size(), nullptr);
    }
  }
  QueryPerformanceCounter(&stop);
  // Includes the copying of the texts, as the parse time does, so the share printed below is a
  // little higher than the normaliser's own work.
  double normalise = double(stop.QuadPart - start.QuadPart) / double(frequency.QuadPart);
  LogUnmuteThread(GetCurrentThreadId());
  printf("SIP parse: normalising alone %.0f messages per second (%.0f%% of the parse time)\n",
         kRounds * kCount / normalise, 100.0 * normalise / seconds);
}

}  // namespace
