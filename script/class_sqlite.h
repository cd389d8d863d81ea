// SQLite database objects (VYNSQLite) and the custom LIKE.
//
// An instance opens or creates one database; Execute runs SQL text
// statement by statement and answers a result object; a statement that
// yields rows comes back as a statement object (an instance of the same
// class with All, First, Next, Names and Close). SetCustomLike replaces
// SQLite's LIKE on the connection by our matching function (accent folding,
// alphanumeric-only, containment and name-filter matching).
//
// Values from pages reach SQL only as bound parameters: Execute(sql, values
// ...) binds the values, in order, to the parameters ("?", "?NNN", ":name")
// of the statements it runs, so quotes and NULs in them never change what a
// statement does.
//
// Texts: SQLite gets UTF-8 (paths and SQL converted from the page's UTF-16),
// so that other SQLite programs read what pages wrote.
//
// Ownership and threads: a database object and the statement objects made
// from it share one connection record (reference counted, with its own
// lock). Closing the database finalizes the statements still open and
// leaves their objects answering SQLITE_MISUSE; a statement object finalizes
// its statement when it is closed or destroyed. Busy databases are retried
// every 10 ms.
#pragma once

#include <windows.h>

#include "script/dispatch_ex.h"

struct sqlite3_context;
struct sqlite3_value;

HRESULT VYNSQLiteGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags,
                           DISPID* outMember);
HRESULT SQLiteObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                             DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                             IServiceProvider* caller);

// The LIKE function (pattern first, text second). Pattern and text longer
// than kCustomLikeMaxBytes never match, which bounds the work of one call.
constexpr int kCustomLikeMaxBytes = 4096;
void SQLiteCustomLike(sqlite3_context* context, int count, sqlite3_value** values);

// The matching rules of the custom LIKE on texts in the system code page
// (exposed for tests): 1 on a match.
int CustomLikeMatch(const char* pattern, const char* text);
