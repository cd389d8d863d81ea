// SQLite database objects driven as page script drives them, checked against
// Debian's sqlite3 tool.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include "runtime/host_tool_test_util.h"
#include "script/class_sqlite.h"
#include "script/class_test_util.h"

namespace {

// Drives the database object through its dispatch interface, the way a page does, and checks rows,
// error codes, lifetimes, bound values and the custom LIKE. Each test gets its own temporary path
// and a class object from SetUp; NewDatabase constructs an instance from that class object and
// calls Create on the path. Execute answers a result object whose Data can hold a statement
// object, and the calls on that statement answer further result objects whose Data holds rows. The
// count of live objects taken before the class object is made must be reached again in TearDown,
// so a leaked reference fails the test that caused it.
class SQLiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    GITCreate();
    objects_ = DispatchExLiveObjects();
    path_ = host_tools::TempFilePath("sqlite");
    classObject_ = CVYNDispatchEx::Create(L"VYNSQLite", nullptr, VYNSQLiteGetDispID,
                                          SQLiteObjectDispatch, 0);
  }
  // The class object was created after the count was taken, so it must be released before the
  // comparison. The Vars of the test body are locals and already gone by then.
  void TearDown() override {
    classObject_->Release();
    EXPECT_EQ(objects_, DispatchExLiveObjects());
    DeleteFileA(path_.c_str());
    CoUninitialize();
  }
  // The path is widened char by char, which needs a plain ASCII path. A failed Create is reported
  // but does not stop the test here.
  Var NewDatabase() {
    Var db;
    EXPECT_EQ(S_OK, Construct(classObject_, {}, &db));
    std::wstring wide(path_.begin(), path_.end());
    EXPECT_TRUE(Succeeded(Call(db.AsObject(), L"Create", {Var::Str(wide.c_str())})));
    return db;
  }
  LONG objects_ = 0;
  std::string path_;
  CVYNDispatchEx* classObject_ = nullptr;
};

TEST_F(SQLiteTest, ExecuteRunsStatementsAndHandsBackRows) {
  Var db = NewDatabase();
  IDispatchEx* d = db.AsObject();
  // One call runs both statements. Neither yields rows, so HasRows is 0, and Changed counts the
  // single row of the INSERT.
  Var made = Call(d, L"Execute", {Var::Str(L"CREATE TABLE t(id INTEGER, name TEXT, b BLOB, r REAL);"
                                           L"INSERT INTO t VALUES(1, 'um', x'010002', 1.5)")});
  EXPECT_TRUE(Succeeded(made));
  EXPECT_EQ(1, Prop(made, L"Changed").AsInt());
  EXPECT_EQ(0, Prop(made, L"HasRows").AsInt());
  // 5000000000 is above 2147483647, so the third row shows whether integers wider than 32 bits
  // survive; -5 does the same for the sign.
  Call(d, L"Execute", {Var::Str(L"INSERT INTO t VALUES(-5, 'dois', NULL, 0); "
                                L"INSERT INTO t VALUES(5000000000, 'tres', NULL, 0)")});

  // ORDER BY rowid fixes the order the Next calls below depend on: 1, -5, 5000000000.
  Var selected = Call(d, L"Execute", {Var::Str(L"SELECT id, name, b FROM t ORDER BY rowid; "
                                               L"DELETE FROM t")});
  ASSERT_NE(0, Prop(selected, L"HasRows").AsInt());
  Var statement = Prop(selected, L"Data");
  IDispatchEx* s = statement.AsObject();
  ASSERT_TRUE(s);
  Var names = Call(s, L"Names");
  EXPECT_EQ(3, Prop(names, L"Columns").AsInt());
  EXPECT_EQ(L"name", Prop(names, L"Data").Items()[1].AsText());

  Var first = Call(s, L"Next");
  EXPECT_EQ(1, Prop(Prop(first, L"Data"), L"id").AsInt()) << "Next after Execute gives row 1";
  // x'010002' is the bytes 1, 0, 2. A copy that stopped at the zero would give one element instead
  // of three.
  std::vector<Var> blob = Prop(Prop(first, L"Data"), L"b").Items();
  ASSERT_EQ(3u, blob.size()) << "a BLOB keeps the bytes after a zero byte";
  EXPECT_EQ(VT_UI1, blob[2].Type());
  EXPECT_EQ(2, blob[2].AsInt());
  EXPECT_EQ(L"um", Prop(Prop(first, L"Data"), L"1").AsText()) << "columns by position";
  Var second = Call(s, L"Next");
  EXPECT_EQ(-5, Prop(Prop(second, L"Data"), L"id").AsInt());
  EXPECT_EQ(VT_NULL, Prop(Prop(second, L"Data"), L"b").Type());
  Var third = Call(s, L"Next");
  // A 32-bit integer cannot hold this id, so it is compared as a double, which represents
  // 5000000000 exactly.
  EXPECT_EQ(5000000000.0, [&] {
    Var id = Prop(Prop(third, L"Data"), L"id");
    Var number;
    VariantChangeType(&number.v, &id.v, 0, VT_R8);
    return V_R8(&number.v);
  }());
  // 101 is SQLITE_DONE. The end of the rows is answered as a failure, and a further Next must
  // repeat it rather than start the statement over.
  Var end = Call(s, L"Next");
  EXPECT_FALSE(Succeeded(end));
  EXPECT_EQ(101, Prop(end, L"ErrorCode").AsInt());
  EXPECT_EQ(101, Prop(Call(s, L"Next"), L"ErrorCode").AsInt()) << "still at its end";
  Var again = Call(s, L"First");
  EXPECT_EQ(L"um", Prop(Prop(again, L"Data"), L"name").AsText());
  EXPECT_EQ(1, Prop(again, L"SystemErrorCode").AsInt()) << "a row result keeps the 1 it started with";
  // First has just read row 1, yet All gives three rows, so it starts from the beginning and not
  // from the current position.
  Var all = Call(s, L"All");
  EXPECT_EQ(3u, Prop(all, L"Data").Items().size());
  EXPECT_EQ(1, Prop(all, L"SystemErrorCode").AsInt());
  Var afterAll = Call(s, L"Next");
  EXPECT_FALSE(Succeeded(afterAll)) << "All read to the end: Next gives no first row again";
  EXPECT_EQ(101, Prop(afterAll, L"ErrorCode").AsInt());
  EXPECT_EQ(-1, Prop(afterAll, L"SystemErrorCode").AsInt());
  EXPECT_EQ(1, Prop(Prop(Call(s, L"First"), L"Data"), L"id").AsInt());
  EXPECT_TRUE(Succeeded(Call(s, L"Close")));

  Var count = Call(d, L"Execute", {Var::Str(L"SELECT count(*) AS n FROM t")});
  // This statement is left open and its object outlives the Close of the database below, which is
  // the case the later First call needs.
  Var countStatement = Prop(count, L"Data");
  EXPECT_EQ(3, Prop(Prop(Call(countStatement.AsObject(), L"First"), L"Data"), L"n").AsInt())
      << "the DELETE after the SELECT did not run";

  // The misspelt keyword is a syntax error, which SQLite reports as SQLITE_ERROR (1).
  Var bad = Call(d, L"Execute", {Var::Str(L"SELEC nothing")});
  EXPECT_FALSE(Succeeded(bad));
  EXPECT_EQ(1, Prop(bad, L"ErrorCode").AsInt());
  EXPECT_NE(L"", Prop(bad, L"ErrorDescription").AsText());

  // Closing the database finalizes the open statement; its object stays safe.
  EXPECT_TRUE(Succeeded(Call(d, L"Close")));
  // 21 is SQLITE_MISUSE, expected from the orphaned statement object and from the closed database
  // object alike.
  EXPECT_EQ(21, Prop(Call(countStatement.AsObject(), L"First"), L"ErrorCode").AsInt());
  EXPECT_EQ(21, Prop(Call(d, L"Execute", {Var::Str(L"SELECT 1")}), L"ErrorCode").AsInt());

  // Wrong argument counts and wrong call kinds come back as the HRESULT of the dispatch call, not
  // as a result object with an ErrorCode.
  Var out;
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, InvokeName(d, L"Close", DISPATCH_METHOD, {Var::Int(1)}, &out));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, InvokeName(d, L"Open", DISPATCH_METHOD, {}, &out));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, InvokeName(d, L"Close", DISPATCH_PROPERTYGET, {}, &out));
}

// A statement object that goes away while it is still positioned on a row
// finalizes its statement: the database is no longer held for reading, so
// another connection may write again (while the statement stood, a writer
// was told the database is busy, and a page's Execute would wait on it for
// ever).
TEST_F(SQLiteTest, AStatementObjectThatGoesAwayLetsOthersWrite) {
  Var db = NewDatabase();
  IDispatchEx* d = db.AsObject();
  ASSERT_TRUE(Succeeded(Call(d, L"Execute", {Var::Str(L"CREATE TABLE t(id INTEGER); INSERT INTO t VALUES(1);"
                                                        L"INSERT INTO t VALUES(2)")})));
  sqlite3* other = nullptr;
  // This connection has no busy handler, so a locked database is answered with SQLITE_BUSY at once
  // instead of being waited for.
  ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(path_.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr));
  {
    // No other variable keeps the statement object, so the end of this block destroys it without a
    // Close.
    Var selected = Call(d, L"Execute", {Var::Str(L"SELECT id FROM t")});
    ASSERT_NE(0, Prop(selected, L"HasRows").AsInt());
    EXPECT_EQ(SQLITE_BUSY, sqlite3_exec(other, "INSERT INTO t VALUES(3)", nullptr, nullptr, nullptr))
        << "the open statement holds the database";
  }
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(other, "INSERT INTO t VALUES(3)", nullptr, nullptr, nullptr))
      << sqlite3_errmsg(other);
  sqlite3_close(other);
  Var count = Call(d, L"Execute", {Var::Str(L"SELECT count(*) AS n FROM t")});
  // Two rows from the page plus the one accepted INSERT make 3; the refused attempt left nothing
  // behind.
  EXPECT_EQ(3, Prop(Prop(Call(Prop(count, L"Data").AsObject(), L"First"), L"Data"), L"n").AsInt());
  EXPECT_TRUE(Succeeded(Call(d, L"Close")));
}

TEST_F(SQLiteTest, BoundValuesSurviveQuotesAndNulsAndDebianSqliteReadsThem) {
  Var db = NewDatabase();
  IDispatchEx* d = db.AsObject();
  Call(d, L"Execute", {Var::Str(L"CREATE TABLE people(name TEXT, note TEXT, n INTEGER)")});
  // Pasted into the SQL text, the single quote would end the literal and the rest would be read as
  // SQL. Bound, it must come back unchanged.
  const wchar_t tricky[] = L"O'Brien\"; DROP TABLE people; --";
  std::wstring withNul(L"a\0b", 3);
  Var nul;
  V_VT(&nul.v) = VT_BSTR;
  // The explicit length keeps the zero at index 1; a zero-terminated copy would end after "a".
  V_BSTR(&nul.v) = SysAllocStringLen(withNul.data(), 3);
  // The values run on across the statements: the first INSERT takes three, the second the
  // remaining two. TotalChanged adds up both rows.
  Var inserted = Call(d, L"Execute",
                      {Var::Str(L"INSERT INTO people VALUES(?, ?, ?); "
                                L"INSERT INTO people VALUES(?, NULL, ?)"),
                       Var::Str(tricky), nul, Var::Int(7), Var::Str(L"Jos\u00e9 \u00c7a\u00e7\u00e3o"),
                       Var::Int(8)});
  EXPECT_TRUE(Succeeded(inserted));
  EXPECT_EQ(2, Prop(inserted, L"TotalChanged").AsInt());

  Var rows = Call(d, L"Execute", {Var::Str(L"SELECT name, note FROM people WHERE n = ?"),
                                  Var::Int(7)});
  Var row = Prop(Call(Prop(rows, L"Data").AsObject(), L"First"), L"Data");
  EXPECT_EQ(tricky, Prop(row, L"name").AsText());
  EXPECT_EQ(withNul, Prop(row, L"note").AsText());
  Var missing = Call(d, L"Execute", {Var::Str(L"SELECT ?, ?"), Var::Int(1)});
  EXPECT_EQ(25, Prop(missing, L"ErrorCode").AsInt()) << "too few values: SQLITE_RANGE";
  EXPECT_TRUE(Succeeded(Call(d, L"Close")));

  std::string output;
  // The tool runs in a Unix shell and needs the path in that form. The database was closed above,
  // so the tool opens a file no connection here still holds.
  std::string unixPath = host_tools::UnixPathOf(path_);
  ASSERT_FALSE(unixPath.empty());
  ASSERT_TRUE(host_tools::RunHostShell(
      "sqlite3 '" + unixPath + "' 'SELECT name FROM people ORDER BY n; SELECT hex(note) FROM people WHERE n = 7'",
      &output));
  // 610062 is "a", zero, "b" in hex. The letter after \x87 is written as \x61 because a plain "a"
  // would be read as another digit of the escape.
  EXPECT_EQ("O'Brien\"; DROP TABLE people; --\nJos\xC3\xA9 \xC3\x87\x61\xC3\xA7\xC3\xA3o\n610062\n",
            output);
}

TEST_F(SQLiteTest, CustomLikeFoldsAccentsKeepsAlnumAndMatchesFilters) {
  // In code page 1252 \xE9 is an accented e: "*cafe" matches it, plain "cafe" does not. "#ab12"
  // matches "a-b 1.2" because only letters and digits count, and "*#%e%" combines folding,
  // filtering and containment.
  struct Case {
    const char* pattern;
    const char* text;
    int expected;
  } cases[] = {
      {"*cafe", "Caf\xE9", 1},       {"cafe", "Caf\xE9", 0},
      {"%bc%", "ABCD", 1},           {"%%", "ABCD", 0},
      {"#ab12", "a-b 1.2", 1},       {"$one,two", "two", 1},
      {"$-one", "one", 0},           {"$^one", "ONE", 1},
      {"Exact", "exact", 1},         {"*#%e%", "\xC9-", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, CustomLikeMatch(c.pattern, c.text)) << c.pattern << " / " << c.text;
  }
  // One byte over the limit: two equal texts that would otherwise match must answer 0.
  std::string huge(kCustomLikeMaxBytes + 1, 'a');
  EXPECT_EQ(0, CustomLikeMatch(huge.c_str(), huge.c_str()));

  Var db = NewDatabase();
  IDispatchEx* d = db.AsObject();
  Call(d, L"Execute", {Var::Str(L"CREATE TABLE w(v TEXT); INSERT INTO w VALUES('Caf\u00e9')")});
  auto count = [&](const wchar_t* pattern) {
    Var rows = Call(d, L"Execute", {Var::Str(L"SELECT count(*) AS n FROM w WHERE v LIKE ?"),
                                    Var::Str(pattern)});
    return Prop(Prop(Call(Prop(rows, L"Data").AsObject(), L"First"), L"Data"), L"n").AsInt();
  };
  // SQLite's own LIKE takes the star as an ordinary character, so nothing matches. After
  // SetCustomLike the same query on the same row finds it.
  EXPECT_EQ(0, count(L"*cafe"));
  EXPECT_TRUE(Succeeded(Call(d, L"SetCustomLike")));
  EXPECT_EQ(1, count(L"*cafe"));
  EXPECT_TRUE(Succeeded(Call(d, L"Close")));
}

}  // namespace
