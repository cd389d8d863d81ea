// SQLite database objects (VYNSQLite) and the custom LIKE.
#include "script/class_sqlite.h"

#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "runtime/heap.h"
#include "runtime/locks.h"
#include "runtime/path_resolve.h"
#include "runtime/script_array.h"
#include "runtime/text.h"
#include "runtime/variant_helpers.h"
#include "script/class_support.h"
#include "script/return_object.h"
#include "script/text_encoding.h"

namespace {

// Gives scripts an SQLite database object and, for queries that return rows, a statement object;
// SQLiteObjectDispatch serves both and tells them apart by whether the record has a StatementSlot.
// Execute runs SQL text and hands a statement that yields a row to a new statement object, whose
// All, First and Next build row objects from it. Both kinds of object share one Connection, and
// its lock guards the handle and the set of open slots. Closing the database finalizes the
// statements but leaves the slots to their owners. SetCustomLike replaces SQL LIKE with the
// matching rules of CustomLikeMatch.
enum SQLiteMember : DISPID {
  kSQLiteCreate = 1,
  kSQLiteOpen = 2,
  kExecute = 3,
  kSQLiteClose = 4,
  kSetCustomLike = 5,
  kAll = 30,
  kFirst = 31,
  kNext = 33,
  kNames = 34,
  kCloseStatement = 35,
};

// RegisterClassMembers gets the length of this table and of kStatementMembers as a literal 5, so
// adding or removing an entry means changing that number at the call too.
const ClassMember kDatabaseMembers[] = {
    {kSQLiteCreate, L"Create", kMemberKindMethod},
    {kSQLiteOpen, L"Open", kMemberKindMethod},
    {kExecute, L"Execute", kMemberKindMethod},
    {kSQLiteClose, L"Close", kMemberKindMethod},
    {kSetCustomLike, L"SetCustomLike", kMemberKindMethod},
};
const ClassMember kStatementMembers[] = {
    {kAll, L"All", kMemberKindMethod},
    {kFirst, L"First", kMemberKindMethod},
    {kNext, L"Next", kMemberKindMethod},
    {kNames, L"Names", kMemberKindMethod},
    {kCloseStatement, L"Close", kMemberKindMethod},
};

struct StatementSlot;

// One connection, shared by the database object and its statement objects.
struct Connection {
  CriticalSection lock;
  // Null until an open succeeds and again after CloseConnection; Execute and SetCustomLike answer
  // SQLITE_MISUSE while it is null.
  sqlite3* db = nullptr;
  bool customLike = false;
  // Holds borrowed pointers. Each slot is deleted by the statement object that owns it, which must
  // first take it out of this set under the lock.
  std::set<StatementSlot*> statements;  // open statements of statement objects
};

struct StatementSlot {
  std::shared_ptr<Connection> connection;
  // Becomes null when either the statement object or the whole connection is closed, so it has to
  // be tested under the connection lock before each use.
  sqlite3_stmt* statement = nullptr;
  int lastCode = SQLITE_OK;
  bool pendingRow = false;  // positioned on a row that no read answered yet
  // Stepped to its end: Next answers SQLITE_DONE from then on (a step past
  // the end would start the statement over) until First or All.
  bool atEnd = false;
};

struct SQLiteData {
  std::string path;
  bool readOnly = false;
  std::shared_ptr<Connection> connection;
  // Also serves as the type mark: a null slot makes the dispatcher offer the database methods, a
  // non-null one the statement methods. It therefore stays allocated after the statement is
  // closed.
  StatementSlot* slot = nullptr;  // statement objects only
};

SQLiteData* SqliteDataOf(CVYNDispatchEx* object) {
  return static_cast<SQLiteData*>(object->nativeRecord);
}

// Finalizes every statement still open and closes the connection. Caller
// holds the connection lock.
int CloseConnection(Connection* connection) {
  if (!connection->db) return SQLITE_OK;
  if (connection->customLike) {
    sqlite3_create_function_v2(connection->db, "LIKE", 2, SQLITE_UTF8, nullptr, nullptr, nullptr,
                               nullptr, nullptr);
    connection->customLike = false;
  }
  // The slots belong to statement objects that may outlive this call, so only their statement
  // pointers are cleared. A later read through such an object finds null and answers "statement
  // closed".
  for (StatementSlot* slot : connection->statements) {
    if (slot->statement) sqlite3_finalize(slot->statement);
    slot->statement = nullptr;
  }
  connection->statements.clear();
  int code = sqlite3_close(connection->db);
  // sqlite3_close refuses with SQLITE_BUSY while statements remain unfinalized. Each pass asks for
  // the first remaining statement again, because the one just finalized can no longer serve as a
  // position in the list.
  while (code == SQLITE_BUSY) {
    sqlite3_stmt* open = sqlite3_next_stmt(connection->db, nullptr);
    if (!open) break;
    while (open) {
      sqlite3_finalize(open);
      open = sqlite3_next_stmt(connection->db, nullptr);
    }
    code = sqlite3_close(connection->db);
  }
  connection->db = nullptr;
  return code;
}

// The text belongs to SQLite and describes the latest call on the connection, so read it before
// making another call or closing the handle.
const char* ErrorMessage(Connection* connection) {
  return sqlite3_errmsg(connection ? connection->db : nullptr);
}

CVYNDispatchEx* CodeResult(CVYNDispatchEx* object, int code, Connection* connection) {
  CVYNDispatchEx* out =
      VYNCreateReturnObject(object->OwnerWindow(), code, 0, static_cast<ULONG>(-1), 1);
  out->errorDescription.Assign(ErrorMessage(connection));
  return out;
}

// A caller that wants no result gets S_OK whatever the code was, and no return object is created
// that would need releasing.
HRESULT AnswerCode(CVYNDispatchEx* object, VARIANT* result, int code, Connection* connection) {
  if (!result) return S_OK;
  return AnswerObject(result, CodeResult(object, code, connection));
}

// Binds the values from position `next` on to the statement's parameters;
// advances next past the values used.
int BindValues(sqlite3_stmt* statement, const DISPPARAMS* params, UINT* next) {
  int count = sqlite3_bind_parameter_count(statement);
  for (int index = 1; index <= count; ++index) {
    const VARIANT* value = ScriptArg(params, *next);
    // Fewer values than parameters stops the binding here, before the statement has been stepped.
    if (!value) return SQLITE_RANGE;
    ++*next;
    int code = SQLITE_OK;
    VARTYPE type = V_VT(value);
    if (type == VT_EMPTY || type == VT_NULL) {
      code = sqlite3_bind_null(statement, index);
    } else if (type == VT_BSTR) {
      const wchar_t* text = V_BSTR(value) ? V_BSTR(value) : L"";
      // The length is given in bytes, so "abc" passes 6, and embedded null characters are kept.
      // SQLITE_TRANSIENT makes SQLite copy the text, which it must since the argument need not
      // outlive the call. A null BSTR has length 0 and binds as an empty string, not as NULL.
      code = sqlite3_bind_text16(statement, index, text,
                                 static_cast<int>(SysStringLen(V_BSTR(value)) * 2),
                                 SQLITE_TRANSIENT);
    } else if (type == VT_R4 || type == VT_R8 || type == VT_DATE || type == VT_DECIMAL ||
               type == VT_CY) {
      // Dates go in as their OLE day number: noon on 1 January 1900 binds as 2.5. Currency and
      // decimal values are limited to the precision of a double.
      VARIANT number;
      VariantInit(&number);
      VariantChangeType(&number, const_cast<VARIANT*>(value), 0, VT_R8);
      code = sqlite3_bind_double(statement, index, V_R8(&number));
    } else if (type == VT_BOOL) {
      // VARIANT_TRUE is -1, so the value is normalized to keep 1 in the database.
      code = sqlite3_bind_int(statement, index, V_BOOL(value) ? 1 : 0);
    } else {
      VARIANT number;
      VariantInit(&number);
      // The remaining types are tried as a 64-bit integer first, which keeps an unsigned
      // 4294967295 positive, then as text, and become NULL when neither conversion works.
      if (SUCCEEDED(VariantChangeType(&number, const_cast<VARIANT*>(value), 0, VT_I8))) {
        code = sqlite3_bind_int64(statement, index, V_I8(&number));
      } else {
        VARIANT text;
        VariantInit(&text);
        if (SUCCEEDED(VariantChangeType(&text, const_cast<VARIANT*>(value), 0, VT_BSTR))) {
          code = sqlite3_bind_text16(statement, index, V_BSTR(&text),
                                     static_cast<int>(SysStringLen(V_BSTR(&text)) * 2),
                                     SQLITE_TRANSIENT);
        } else {
          code = sqlite3_bind_null(statement, index);
        }
        VariantClear(&text);
      }
    }
    if (code != SQLITE_OK) return code;
  }
  return SQLITE_OK;
}

// Waits out a lock held by another connection by trying again every 10 ms. The callers hold the
// connection lock meanwhile, so other calls on the same connection wait as well.
int StepWithRetry(sqlite3_stmt* statement) {
  for (;;) {
    int code = sqlite3_step(statement);
    if (code == SQLITE_BUSY) {
      Sleep(10);
      continue;
    }
    if (code == SQLITE_SCHEMA) continue;
    return code;
  }
}

// A row object: one property per column, in column order, also reached by
// position.
CVYNDispatchEx* RowObject(CVYNDispatchEx* owner, sqlite3_stmt* statement) {
  // The statement must be positioned on a row, and the values have to be taken before it is
  // stepped or reset. The caller receives the creation reference and has to release it.
  CVYNDispatchEx* row = CVYNDispatchEx::Create(
      L"VYNReturn", owner->OwnerWindow(), VYNReturnGetDispID, VYNReturnDispatch,
      kDispNamed | kDispNumericNames | kDispNoDefine | kDispRaw);
  int columns = sqlite3_column_count(statement);
  for (int i = 0; i < columns; ++i) {
    const wchar_t* name = static_cast<const wchar_t*>(sqlite3_column_name16(statement, i));
    if (!name) name = L"";
    switch (sqlite3_column_type(statement, i)) {
      case SQLITE_INTEGER: {
        sqlite3_int64 value = sqlite3_column_int64(statement, i);
        // Picks the narrowest script number that fits: 4000000000 is stored as unsigned, -5 as
        // signed, and 5000000000 as a double. Doubles are exact only up to 2^53, so larger
        // integers can be rounded.
        if (value >= 0 && value <= 0xFFFFFFFFLL) {
          VYNAddUIntProperty(row, name, static_cast<ULONG>(value));
        } else if (value < 0 && value >= -0x80000000LL) {
          VYNAddIntProperty(row, name, static_cast<LONG>(value));
        } else {
          VYNAddDoubleProperty(row, name, static_cast<double>(value));
        }
        break;
      }
      case SQLITE_FLOAT:
        VYNAddDoubleProperty(row, name, sqlite3_column_double(statement, i));
        break;
      case SQLITE_TEXT: {
        // The text is fetched before its size, so that the size refers to the UTF-16 form. It
        // counts bytes, hence the halving for SysAllocStringLen, and embedded null characters
        // survive.
        const void* text = sqlite3_column_text16(statement, i);
        int bytes = sqlite3_column_bytes16(statement, i);
        VARIANT value;
        VariantInit(&value);
        V_VT(&value) = VT_BSTR;
        V_BSTR(&value) = SysAllocStringLen(static_cast<const wchar_t*>(text),
                                           static_cast<UINT>(bytes / 2));
        VYNAddVariantProperty(row, name, &value);
        VariantClear(&value);
        break;
      }
      case SQLITE_BLOB: {
        const unsigned char* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, i));
        int size = sqlite3_column_bytes(statement, i);
        JSARRAY array;
        // Each byte becomes one array element. SQLite returns a null pointer for an empty blob,
        // but the size is then 0 and the pointer is not read.
        for (int b = 0; b < size; ++b) {
          VARIANT item;
          VariantInit(&item);
          V_VT(&item) = VT_UI1;
          V_UI1(&item) = bytes[b];
          JSArrayAppendVariant(&array, &item);
        }
        VYNAddArrayProperty(row, name, &array);
        break;
      }
      default:
        // NULL columns still get a property, otherwise the positions of the columns after them
        // would shift.
        VYNAddNullProperty(row, name);
        break;
    }
  }
  return row;
}

// Create makes the file when it is missing and ignores a second argument; Open requires an
// existing file and takes the second argument as a read-only switch.
HRESULT OpenDatabase(CVYNDispatchEx* object, SQLiteData* data, DISPID member, DISPPARAMS* params,
                     VARIANT* result) {
  UINT count = ScriptArgCount(params);
  if (count < 1 || count > 2) return DISP_E_BADPARAMCOUNT;
  char* path = VariantToResolvedPath(ScriptArg(params, 0), 0, TRUE);
  std::string ansi = path ? path : "";
  MemFree(path);
  data->path = ansi;
  data->readOnly = member == kSQLiteOpen && count == 2 && VariantToBool(ScriptArg(params, 1));
  int flags = member == kSQLiteCreate ? (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
                                : (data->readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
  std::shared_ptr<Connection> connection = data->connection;
  SectionLock lock(connection->lock);
  // The same Connection is reused, so whatever it had open must go first. This also ends older
  // statement objects and drops the custom LIKE, which has to be set again after reopening.
  CloseConnection(connection.get());
  std::string utf8 = WideToUtf8(AnsiToWide(ansi));
  int code = sqlite3_open_v2(utf8.c_str(), &connection->db, flags, nullptr);
  // SQLite usually supplies a handle even when opening fails, and it must be closed. The result
  // object is built before that because the error message is read from the handle.
  if (code != SQLITE_OK && connection->db) {
    std::string message = ErrorMessage(connection.get());
    if (result) {
      CVYNDispatchEx* out = CodeResult(object, code, connection.get());
      sqlite3_close(connection->db);
      connection->db = nullptr;
      return AnswerObject(result, out);
    }
    sqlite3_close(connection->db);
    connection->db = nullptr;
    return S_OK;
  }
  return AnswerCode(object, result, code, connection.get());
}

// Runs the statements in the text one after another and stops at the first that returns a row; SQL
// after that one is not run. Statements that already completed are not rolled back here when a
// later one fails.
HRESULT Execute(CVYNDispatchEx* object, SQLiteData* data, DISPPARAMS* params, VARIANT* result) {
  if (ScriptArgCount(params) < 1) return DISP_E_BADPARAMCOUNT;
  std::shared_ptr<Connection> connection = data->connection;
  SectionLock lock(connection->lock);
  const VARIANT* sqlArg = ScriptArg(params, 0);
  std::wstring wide;
  // An argument that is not a string leaves the text empty, and the loop below then has nothing to
  // run.
  if (sqlArg && V_VT(sqlArg) == VT_BSTR && V_BSTR(sqlArg)) {
    wide.assign(V_BSTR(sqlArg), SysStringLen(V_BSTR(sqlArg)));
  }
  std::string sql = WideToUtf8(wide);

  CVYNDispatchEx* out = VYNCreateReturnObject(object->OwnerWindow(), 0, 1, 1, 4);
  bool hasRows = false;
  bool changedSet = false;
  LONG changed = 0, totalChanged = 0;
  CVYNDispatchEx* statementObject = nullptr;
  UINT nextValue = 1;
  int code = SQLITE_OK;
  const char* rest = sql.c_str();
  const char* end = rest + sql.size();
  if (!connection->db) {
    code = SQLITE_MISUSE;
    DispatchExSetResult(out, code, 0, static_cast<ULONG>(-1), 1);
    out->errorDescription.Assign(ErrorMessage(nullptr));
  }
  while (connection->db && rest < end && (code == SQLITE_OK || code == SQLITE_SCHEMA)) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    code = sqlite3_prepare_v2(connection->db, rest, static_cast<int>(end - rest), &statement,
                              &tail);
    if (code != SQLITE_OK) {
      DispatchExSetResult(out, code, 0, static_cast<ULONG>(-1), 1);
      out->errorDescription.Assign(ErrorMessage(connection.get()));
      break;
    }
    rest = tail ? tail : end;
    // Blank text or a comment compiles to no statement with SQLITE_OK, for example a line break
    // after the last semicolon. The rest pointer has already moved on, so the loop can simply
    // continue.
    if (!statement) continue;
    code = BindValues(statement, params, &nextValue);
    if (code == SQLITE_OK) code = StepWithRetry(statement);
    if (code == SQLITE_OK || code == SQLITE_DONE) {
      DispatchExSetResult(out, 1, 1, 0, 4);
      changedSet = true;
      // Overwritten after each completed statement, so the last one counts. On a fresh connection,
      // an INSERT of 3 rows followed by an UPDATE of 2 reports Changed 2 and TotalChanged 5.
      changed = sqlite3_changes(connection->db);
      totalChanged = sqlite3_total_changes(connection->db);
      code = sqlite3_finalize(statement);
      continue;
    }
    if (code == SQLITE_ROW) {
      statementObject = CVYNDispatchEx::Create(object->TypeName(), object->OwnerWindow(),
                                               VYNSQLiteGetDispID, SQLiteObjectDispatch,
                                               kDispNamed | kDispResultNames);
      SQLiteData* statementData = SqliteDataOf(statementObject);
      // Replaces the unused Connection that Housekeeping gave the new object, so that it shares
      // this database's handle and lock.
      statementData->connection = connection;
      statementData->slot = new StatementSlot;
      statementData->slot->connection = connection;
      statementData->slot->statement = statement;
      statementData->slot->lastCode = SQLITE_ROW;
      // The step above has already reached the first row; without this mark the first Next would
      // step past it and lose it.
      statementData->slot->pendingRow = true;
      connection->statements.insert(statementData->slot);
      RegisterClassMembers(statementObject, kStatementMembers, 5);
      DispatchExSetResult(statementObject, 1, 1, 0, 4);
      DispatchExSetResult(out, 1, 1, 0, 4);
      hasRows = true;
      break;
    }
    DispatchExSetResult(out, code, 0, static_cast<ULONG>(-1), 1);
    out->errorDescription.Assign(ErrorMessage(connection.get()));
    sqlite3_finalize(statement);
    break;
  }
  VYNAddBoolProperty(out, L"HasRows", hasRows ? 1 : 0);
  if (changedSet) {
    VYNAddIntProperty(out, L"Changed", changed);
    VYNAddIntProperty(out, L"TotalChanged", totalChanged);
  }
  if (statementObject) {
    VYNAddObjectProperty(out, L"Data", static_cast<IDispatchEx*>(statementObject));
    statementObject->Release();
  }
  if (!result) {
    out->Release();
    return S_OK;
  }
  return AnswerObject(result, out);
}

// For a result of two rows, the first Next after Execute answers row 1 without stepping, the
// second steps to row 2, the third reaches the end and answers SQLITE_DONE, and later ones repeat
// that without stepping.
HRESULT ReadRows(CVYNDispatchEx* object, SQLiteData* data, DISPID member, VARIANT* result) {
  std::shared_ptr<Connection> connection = data->connection;
  SectionLock lock(connection->lock);
  StatementSlot* slot = data->slot;
  CVYNDispatchEx* out = VYNCreateReturnObject(object->OwnerWindow(), 0, 1, 1, 4);
  if (!slot->statement) {
    DispatchExSetResult(out, SQLITE_MISUSE, 0, static_cast<ULONG>(-1), 1);
    out->errorDescription.Assign("statement closed");
    if (!result) {
      out->Release();
      return S_OK;
    }
    return AnswerObject(result, out);
  }
  // First and All rewind the statement, so they run the query again with the same bound values.
  if (member != kNext) {
    sqlite3_reset(slot->statement);
    slot->pendingRow = false;
    slot->atEnd = false;
  }
  JSARRAY rows;
  CVYNDispatchEx* single = nullptr;
  int read = 0;
  int code;
  // Execute left the statement on its first row; First and All start over,
  // and the first Next after Execute answers that row.
  if (member == kNext && slot->pendingRow) {
    code = SQLITE_ROW;
  } else if (member == kNext && slot->atEnd) {
    code = SQLITE_DONE;
  } else {
    code = StepWithRetry(slot->statement);
  }
  slot->pendingRow = false;
  // All keeps stepping until the code is no longer SQLITE_ROW, while First and Next leave after
  // one row with the code still SQLITE_ROW.
  while (code == SQLITE_ROW) {
    ++read;
    CVYNDispatchEx* row = RowObject(object, slot->statement);
    if (member == kAll) {
      JSArrayInsertDispatch(&rows, static_cast<IDispatchEx*>(row), kListAppend);
      row->Release();
      code = StepWithRetry(slot->statement);
      continue;
    }
    single = row;
    break;
  }
  slot->lastCode = code;
  if (code == SQLITE_DONE) slot->atEnd = true;
  int columns = sqlite3_column_count(slot->statement);
  // SQLITE_DONE is the normal end of All once rows were read, but counts as failure when nothing
  // was read. An error in the middle of All also takes the other branch, and the rows collected so
  // far are not returned.
  if (code == SQLITE_OK || ((code == SQLITE_ROW || code == SQLITE_DONE) && read > 0)) {
    // Success and ErrorCode change; SystemErrorCode keeps the 1 the result
    // started with.
    DispatchExSetResult(out, 1, 1, 1, 4);
    if (read > 0) {
      VYNAddIntProperty(out, L"Columns", columns);
      if (member == kAll) {
        VYNAddArrayProperty(out, L"Data", &rows);
      } else {
        VYNAddObjectProperty(out, L"Data", static_cast<IDispatchEx*>(single));
      }
    }
  } else {
    if (code == SQLITE_ROW || code == SQLITE_DONE) code = SQLITE_DONE;
    DispatchExSetResult(out, code, 0, static_cast<ULONG>(-1), 1);
    out->errorDescription.Assign(ErrorMessage(connection.get()));
  }
  if (single) single->Release();
  if (!result) {
    out->Release();
    return S_OK;
  }
  return AnswerObject(result, out);
}

// Creates the native record when the object is registered and tears it down when it is destroyed.
// A statement object finalizes only its own statement; a database object closes the connection for
// all of them.
void Housekeeping(CVYNDispatchEx* object) {
  if (object->CallState() == kCallStateRegister) {
    SQLiteData* data = new SQLiteData;
    data->connection = std::make_shared<Connection>();
    object->nativeRecord = data;
    return;
  }
  if (object->CallState() != kCallStateDestroy) return;
  SQLiteData* data = SqliteDataOf(object);
  if (!data) return;
  // This local reference keeps the Connection, and the lock inside it, alive until the lock has
  // been released, even if the slot and the record held the last other references.
  std::shared_ptr<Connection> connection = data->connection;
  {
    SectionLock lock(connection->lock);
    if (data->slot) {
      if (data->slot->statement) sqlite3_finalize(data->slot->statement);
      connection->statements.erase(data->slot);
      delete data->slot;
    } else {
      CloseConnection(connection.get());
    }
  }
  delete data;
  object->nativeRecord = nullptr;
}

void RemoveNonAlnum(std::string* text) {
  std::string kept;
  for (char c : *text) {
    // The cast matters because isalnum is undefined for negative values, which accented characters
    // have where char is signed.
    if (isalnum(static_cast<unsigned char>(c))) kept.push_back(c);
  }
  *text = kept;
}

}  // namespace

// Leading '*' and '#' signs, in any order, switch on accent removal and the letters-and-digits
// filter for both strings. What remains selects the test: '%' for a substring, '$' for
// MatchNameFilter, otherwise a comparison of the whole text ignoring case. Null or overlong input
// does not match.
int CustomLikeMatch(const char* patternText, const char* textText) {
  if (!patternText || !textText) return 0;
  std::string pattern(patternText);
  std::string text(textText);
  if (pattern.size() > static_cast<size_t>(kCustomLikeMaxBytes) ||
      text.size() > static_cast<size_t>(kCustomLikeMaxBytes)) {
    return 0;
  }
  bool fold = false, alnum = false;
  while (!pattern.empty() && (pattern[0] == '*' || pattern[0] == '#')) {
    if (pattern[0] == '*') fold = true;
    if (pattern[0] == '#') alnum = true;
    pattern.erase(0, 1);
  }
  if (fold) {
    RemoveStringAccents(&pattern);
    RemoveStringAccents(&text);
  }
  if (alnum) {
    RemoveNonAlnum(&pattern);
    RemoveNonAlnum(&text);
  }
  if (!pattern.empty() && pattern[0] == '%') {
    pattern.erase(0, 1);
    // The last character is removed without looking at it, so the pattern is expected in the form
    // "%abc%", which searches for "abc". If nothing remains, as with "%%", the answer is no match.
    if (!pattern.empty()) pattern.pop_back();
    if (pattern.empty()) return 0;
    return StrIStr(text.c_str(), pattern.c_str()) ? 1 : 0;
  }
  if (!pattern.empty() && pattern[0] == '$') {
    pattern.erase(0, 1);
    if (!pattern.empty() && pattern[0] == '^') pattern.erase(0, 1);
    return MatchNameFilter(pattern.c_str(), text.c_str(), 0) ? 1 : 0;
  }
  return _stricmp(text.c_str(), pattern.c_str()) == 0 ? 1 : 0;
}

void SQLiteCustomLike(sqlite3_context* context, int count, sqlite3_value** values) {
  if (count != 2) return;
  // SQLite turns "x LIKE y" into like(y, x), so the pattern arrives first.
  const unsigned char* pattern = sqlite3_value_text(values[0]);
  const unsigned char* text = sqlite3_value_text(values[1]);
  if (!pattern || !text) {
    // NULL operands give 0, whereas the built-in LIKE gives NULL. As a result NOT LIKE is true for
    // a NULL column while this function is active.
    sqlite3_result_int(context, 0);
    return;
  }
  // The rules work on the system code page, as the accent table does.
  std::string ansiPattern = WideToAnsi(Utf8ToWide(reinterpret_cast<const char*>(pattern)));
  std::string ansiText = WideToAnsi(Utf8ToWide(reinterpret_cast<const char*>(text)));
  sqlite3_result_int(context, CustomLikeMatch(ansiPattern.c_str(), ansiText.c_str()));
}

HRESULT VYNSQLiteGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD,
                           DISPID* outMember) {
  return DispatchExFindMember(name, object, outMember);
}

HRESULT SQLiteObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                             DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                             IServiceProvider* caller) {
  if (result) VariantInit(result);
  // Must come before the record is used, since the registering call is the one that creates it.
  if (IsHousekeepingCall(member, locale, flags, params, exception, caller)) {
    Housekeeping(object);
    return S_OK;
  }
  if (IsConstructCall(flags)) {
    CVYNDispatchEx* instance = NewClassInstance(object, VYNSQLiteGetDispID, SQLiteObjectDispatch);
    if (!instance) return E_OUTOFMEMORY;
    RegisterClassMembers(instance, kDatabaseMembers, 5);
    DispatchExSetResult(instance, 1, 1, 0, 4);
    return AnswerObject(result, instance);
  }
  SQLiteData* data = SqliteDataOf(object);
  if (!data) return DISP_E_MEMBERNOTFOUND;
  bool statementObject = data->slot != nullptr;
  // Database ids are checked as a range, so a new database method needs an id between
  // kSQLiteCreate and kSetCustomLike, or this test has to change. Statement ids are listed one by
  // one.
  bool known = statementObject ? (member == kAll || member == kFirst || member == kNext ||
                                  member == kNames || member == kCloseStatement)
                               : (member >= kSQLiteCreate && member <= kSetCustomLike);
  if (!known || !IsMethodCall(flags)) return DISP_E_MEMBERNOTFOUND;
  if (member == kSQLiteCreate || member == kSQLiteOpen) return OpenDatabase(object, data, member, params, result);
  if (member == kExecute) return Execute(object, data, params, result);
  // Create, Open and Execute check their own argument counts above; the remaining methods take
  // none.
  if (ScriptArgCount(params) != 0) return DISP_E_BADPARAMCOUNT;
  std::shared_ptr<Connection> connection = data->connection;
  switch (member) {
    case kSQLiteClose: {
      int code;
      {
        SectionLock lock(connection->lock);
        code = CloseConnection(connection.get());
      }
      return AnswerCode(object, result, code, connection.get());
    }
    case kSetCustomLike: {
      SectionLock lock(connection->lock);
      // Only the two-argument form is replaced; LIKE with an ESCAPE clause uses three arguments
      // and stays built in.
      int code = connection->db
                     ? sqlite3_create_function_v2(connection->db, "LIKE", 2, SQLITE_UTF8, nullptr,
                                                  SQLiteCustomLike, nullptr, nullptr, nullptr)
                     : SQLITE_MISUSE;
      connection->customLike = code == SQLITE_OK;
      return AnswerCode(object, result, code, connection.get());
    }
    case kAll:
    case kFirst:
    case kNext:
      return ReadRows(object, data, member, result);
    case kNames: {
      SectionLock lock(connection->lock);
      sqlite3_stmt* statement = data->slot->statement;
      JSARRAY names;
      // Column names come from the compiled statement, so reading them does not move the row
      // position. A closed statement gives 0 columns and an empty array.
      int columns = statement ? sqlite3_column_count(statement) : 0;
      for (int i = 0; i < columns; ++i) {
        const wchar_t* name = static_cast<const wchar_t*>(sqlite3_column_name16(statement, i));
        JSArrayInsertWideString(&names, name ? name : L"", kListAppend);
      }
      if (!result) return S_OK;
      CVYNDispatchEx* out = VYNCreateReturnObject(object->OwnerWindow(), statement ? 1 : 0, 1,
                                                  static_cast<ULONG>(-1), 4);
      VYNAddIntProperty(out, L"Columns", columns);
      VYNAddArrayProperty(out, L"Data", &names);
      return AnswerObject(result, out);
    }
    case kCloseStatement: {
      SectionLock lock(connection->lock);
      int code = SQLITE_OK;
      // Closing twice is harmless: the second call finds null and answers SQLITE_OK. The slot
      // itself stays until the object is destroyed.
      if (data->slot->statement) {
        code = sqlite3_finalize(data->slot->statement);
        data->slot->statement = nullptr;
        connection->statements.erase(data->slot);
      }
      return AnswerCode(object, result, code, connection.get());
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
