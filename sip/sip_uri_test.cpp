/*
 * Exercises parsing, splitting, formatting, escaping and the host helpers of the SIP URI code,
 * mostly by exact text. Addresses are parsed into records whose fields are then compared or
 * written back, so a failed round trip can come from either side. Texts longer than the declared
 * field widths are covered as well, along with reuse and copying of a record.
 */
#include "sip/sip_uri.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One input with the fields expected from it; ttl, maddr, userParam and method are not compared
// here.
struct NameAddrCase {
  const char* input;
  const char* display;
  const char* scheme;
  const char* user;
  const char* host;
  const char* port;
  int lr;
  const char* transport;
  const char* other;
  const char* headers;
};

TEST(SIPURITest, ParsesNameAddrAndBareURIs) {
  // "proxy.example.com:5060" has only digits after its colon, so it is read as host and port with
  // no scheme. The headers of the Bob case stay escaped, since parsing does not decode them.
  const NameAddrCase cases[] = {
      {"\"Alice Smith\" <sip:alice@atlanta.example.com:5070;lr>", "Alice Smith", "sip", "alice",
       "atlanta.example.com", "5070", 1, "", "", ""},
      {"sip:bob@biloxi.example.com", "", "sip", "bob", "biloxi.example.com", "", 0, "", "", ""},
      {"<sips:carol@chicago.example.com;transport=tcp;foo=bar>", "", "sips", "carol",
       "chicago.example.com", "", 0, "tcp", "foo=bar", ""},
      {"sip:user@odd@host.example", "", "sip", "user@odd", "host.example", "", 0, "", "", ""},
      {"Bob <sip:bob@10.0.0.1?Replaces=abc%3Bto-tag%3D1>", "Bob", "sip", "bob", "10.0.0.1", "", 0,
       "", "", "Replaces=abc%3Bto-tag%3D1"},
      {"proxy.example.com:5060", "", "", "", "proxy.example.com", "5060", 0, "", "", ""},
      {"  'Quoted' <sip:x@y>  ", "Quoted", "sip", "x", "y", "", 0, "", "", ""},
  };
  for (const NameAddrCase& c : cases) {
    SCOPED_TRACE(c.input);
    SIPURI uri;
    SIPParseNameAddr(&uri, c.input);
    EXPECT_STREQ(c.display, uri.displayName);
    EXPECT_STREQ(c.scheme, uri.scheme);
    EXPECT_STREQ(c.user, uri.user);
    EXPECT_STREQ(c.host, uri.host);
    EXPECT_STREQ(c.port, uri.port);
    EXPECT_EQ(c.lr, uri.lr);
    EXPECT_STREQ(c.transport, uri.transport);
    EXPECT_STREQ(c.other, uri.otherParams);
    EXPECT_STREQ(c.headers, uri.headers);
  }
}

TEST(SIPURITest, SplitNameAddrLeavesHeaderParameters) {
  std::string value = "\"A, B\" <sip:a@b>;tag=123;expires=60";
  std::string nameAddr;
  SIPSplitNameAddr(&nameAddr, &value);
  EXPECT_EQ("\"A, B\" <sip:a@b>", nameAddr);
  EXPECT_EQ("tag=123;expires=60", value);
  value = "sip:c@d;expires=30;q=0.5";
  SIPSplitNameAddr(&nameAddr, &value);
  EXPECT_EQ("sip:c@d", nameAddr);
  EXPECT_EQ("expires=30;q=0.5", value);
}

TEST(SIPURITest, FormatsWithFlags) {
  SIPURI uri;
  // The parameters stand in the order SIPFormatURI writes them; in another order they would not
  // come back as the same text.
  SIPParseNameAddr(&uri, "<sip:al;ice@host:5062;transport=udp;method=INVITE;ttl=3;lr;x=y?h=v>");
  EXPECT_STREQ("al;ice", uri.user);
  EXPECT_EQ("sip:al%3Bice@host:5062;transport=udp;method=INVITE;ttl=3;lr;x=y?h=v",
            SIPFormatURI(&uri, 0));
  EXPECT_EQ("al%3Bice@host:5062;transport=udp;ttl=3;lr;x=y",
            SIPFormatURI(&uri, kSIPURINoScheme | kSIPURINoMethod | kSIPURINoHeaders));
  EXPECT_EQ("sip:al%3Bice@host", SIPFormatURI(&uri, kSIPURIHostOnly));

  SIPURI bare;
  SIPParseNameAddr(&bare, "example.com");
  EXPECT_EQ("example.com", SIPFormatURI(&bare, 0));
  EXPECT_EQ("sip:example.com", SIPFormatURI(&bare, kSIPURIDefaultScheme));

  char small[8];
  // Seven characters and the terminator fit, so the cut falls inside the escape "%3B".
  EXPECT_FALSE(SIPFormatURI(&uri, small, sizeof(small), 0));
  EXPECT_STREQ("sip:al%", small);
}

TEST(SIPURITest, EscapesUserUnlessAlreadyEscaped) {
  EXPECT_EQ("a%3Bb%2Fc%3Fd%40e%26f%3Dg%2Bh%24i%2Cj:k", SIPEscapeUser("a;b/c?d@e&f=g+h$i,j:k"));
  EXPECT_EQ("already%3Bdone;x", SIPEscapeUser("already%3Bdone;x"));
  // "%of" is no escape, so the text goes through escaping, which leaves "%" alone.
  EXPECT_EQ("50%off", SIPEscapeUser("50%off"));
  EXPECT_EQ("a%3Ab", StrURIEscape("a:b", false));
}

TEST(SIPURITest, HostHelpers) {
  EXPECT_EQ("host.example:5060", SIPStripToHost("sip:user@host.example:5060"));
  EXPECT_EQ("h", SIPStripToHost("SIPS:h"));
  SIPURI uri;
  // The colon comes after ";", so it belongs to the parameters and the port stays empty.
  SIPParseNameAddr(&uri, "sip:u@h;x:5");
  std::string hp;
  EXPECT_TRUE(SIPURIHostPort(&uri, &hp));
  EXPECT_EQ("h", hp);
  // Assign puts in separators that parsing would have cut at; the scheme from the parse above lets
  // the blanking run.
  uri.host.Assign("a;b@c\"d");
  SIPBlankURIHostSeparators(&uri);
  EXPECT_STREQ("a b c d", uri.host);
}

TEST(SIPURITest, PartsOfAnyLengthAreKeptWholeAndWrittenBack) {
  // Each length exceeds the width of its field, for example 40 against 17 for the port, and the
  // 2000 characters of params make SIPWriteRemainingParams format a second time at full size.
  const std::string name(600, 'n'), user(1000, 'u'), host(1000, 'h'), port(40, '7'),
      params(2000, 'p'), headers(900, 'x');
  const std::string uriText = "sip:" + user + "@" + host + ":" + port + ";transport=" + name +
                              ";" + params + "?" + headers;
  SIPURI uri;
  SIPParseNameAddr(&uri, ("\"" + name + "\" <" + uriText + ">").c_str());
  EXPECT_EQ(name, uri.displayName.str());
  EXPECT_EQ(user, uri.user.str());
  EXPECT_EQ(host, uri.host.str());
  EXPECT_EQ(port, uri.port.str());
  EXPECT_EQ(name, uri.transport.str());
  EXPECT_EQ(params, uri.otherParams.str());
  EXPECT_EQ(headers, uri.headers.str());
  EXPECT_EQ(uriText, SIPFormatURI(&uri, 0));
  // The same record read again with short parts holds them in place, then
  // long ones again; copies are whole and stand alone.
  SIPParseNameAddr(&uri, "<sip:bob@example.com>");
  EXPECT_STREQ("bob", uri.user);
  EXPECT_STREQ("", uri.displayName);
  EXPECT_FALSE(uri.user.HeldLong());
  SIPParseNameAddr(&uri, uriText.c_str());
  // The original is overwritten next, so the copy passes only if it holds its own text.
  SIPURI copy = uri;
  SIPParseNameAddr(&uri, "sip:x@y");
  EXPECT_EQ(user, copy.user.str());
  EXPECT_EQ(uriText, SIPFormatURI(&copy, 0));
}

}  // namespace
