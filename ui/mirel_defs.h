// Definitions stores and the definitions language.
//
// A definitions store (MirelDefs) maps full dotted keys such as
// "system.font.face" to text values, kept sorted by key (case-sensitive). It
// is filled by MirelDefsLoad from definition files (".def"), language files
// and class files, and read through the getters below.
//
// Language summary (what MirelDefsLoad accepts): lines end at carriage
// returns; indentation counts tabs only; "section" lines open sections,
// "key: value" lines set keys, ":value" lines set numbered anonymous keys,
// "key: #" opens a raw block closed by "#end key", "@import file" reads
// another file into the same store, "@language file" reads a file into the
// public store, "@public name" opens a section whose keys are also copied to
// the public store, "@@key" in a value is replaced by the value of that key,
// and a "-" in front of a name component disables it.
//
// Threads: every store operation holds the store's own list lock for its
// duration; a load does not hold it between lines. The public store is made
// on first need by whichever thread needs it first (guarded).
#pragma once

#include <windows.h>

#include <cstdint>

class KeyedList;

// Limits of one definition line (characters). A line over its limit is
// refused (nothing stored, a warning logged); it is never cut.
constexpr size_t kMirelDefsMaxKey = 1023;         // key, section name, section path
constexpr size_t kMirelDefsMaxValue = 16383;      // value written on one line
constexpr size_t kMirelDefsMaxImportName = 2047;  // import/language file after expansion
constexpr size_t kMirelDefsNameSize = 264;        // MirelDefs::name buffer

// A definitions store. Owns its list (use count kept in the list header):
// every entry's key, value text (data word) and written text (object word).
struct MirelDefs {
  KeyedList* list;                 // owned; sorted by key, exact case
  char name[kMirelDefsNameSize];   // file or class the store holds ("" here)
};

// A new store holding the three system font presets. Never null.
MirelDefs* MirelDefsCreate();

// Drops one use of the store; frees it (with every entry) when the use count
// reaches zero. 0 for a null store, else 1.
int MirelDefsRelease(MirelDefs* store);

// Reads the definitions file at `path` into `store` (a new store when null)
// and returns the store, or null on failure (file unreadable, failed import,
// import cycle, unclosed raw block). Keys read before a failure stay in the
// store passed in. With `useCache` the load cache is consulted first and a
// successful load is entered in it for the life of the process; the cached
// store is then returned whatever store was passed. The cache holds a use of
// every store entered in it and each cached load hands the caller a use of
// its own, so a caller may release what it got without freeing the cached
// store. `context` is handed on to nested imports only; `unused` is ignored.
MirelDefs* MirelDefsLoad(void* context, const char* path, int unused, MirelDefs* store,
                         BOOL useCache);

// The same for a text already in memory (`size` bytes, any encoding the
// file reader takes; the bytes are copied): imports are read relative to
// `name`, and nothing is cached. The store, or null when the text was
// refused.
MirelDefs* MirelDefsLoadText(void* context, const char* name, const char* bytes, size_t size,
                             MirelDefs* store);

// A new heap text "section.key", or a copy of the key when the section is
// null or empty. Free with MemFree.
char* MirelDefsMakeKey(const char* key, const char* section);

// 1 when the store holds the full key (section.key), else 0.
int MirelDefsHasValue(MirelDefs* store, const char* section, const char* key);

// The value of the full key, borrowed from the store (valid while the entry
// lives; never freed by the caller); *found = 1. A section's own key gives
// null with *found = 1. A missing key gives `defaultValue` and *found = 0.
const char* MirelDefsGetValue(MirelDefs* store, const char* section, const char* key,
                              const char* defaultValue, int* found = nullptr);

// A new list of the entries directly below the full key section.prefix (all
// levels with `deep`), optionally filtered by a name filter list; null when
// section.prefix itself is not in the store. The list shares the store's
// texts (owns none) and must not outlive the store. Free with
// KeyedList::Delete.
KeyedList* MirelDefsGetSection(MirelDefs* store, const char* section, const char* prefix,
                               const char* filter, BOOL deep);

// 0 when the name begins with "-" or contains ".-", else 1.
int MirelDefsIsPublicName(const char* name);

// Reads log."max size" as an unsigned decimal number into the process log's
// size limit; 1 when the key was there, else 0 (limit unchanged).
int MirelDefsReadLogLimit(MirelDefs* store);

// Typed getters: when the key is missing or has no value, *out = default and
// the result is 0; else the parsed value and 1.
int MirelDefsGetBool(MirelDefs* store, const char* section, const char* key, int* out,
                     int defaultValue);
int MirelDefsGetInteger(MirelDefs* store, const char* section, const char* key, int* out,
                        int defaultValue);
int MirelDefsGetIntPair(MirelDefs* store, const char* section, const char* key, POINT* out,
                        POINT defaultValue);
int MirelDefsGetColor(MirelDefs* store, const char* section, const char* key, DWORD* out,
                      DWORD defaultValue);
// A percentage scaled to 0..255: times the single-precision value of 2.55,
// taken exactly and truncated (100 gives 254, 50 gives 127).
int PercentToByteScale(int percent);
// A decimal percentage scaled to 0..255 (PercentToByteScale).
int MirelDefsGetPercentage(MirelDefs* store, const char* section, const char* key, int* out,
                           int defaultValue);
// "splash.frames/s" of section "#class" as a real.
int MirelDefsGetFramesPerSecond(MirelDefs* store, double* out, double defaultValue);
// Copies the value (or the default when the key is missing) into buffer
// (`size` characters plus a terminator: the buffer holds size + 1 bytes).
// 0 only when there is neither.
int MirelDefsGetText(MirelDefs* store, const char* section, const char* key, char* buffer,
                     size_t size, const char* defaultValue);
// The same with the argument order of the window layer; 1 when the key was found.
int MirelDefsReadValue(MirelDefs* store, const char* key, const char* section,
                       const char* defaultValue, char* buffer, size_t size);

// The integer reading of MirelDefsGetInteger on a bare text.
int MirelDefsParseInteger(const char* text);

// The process-wide store of public definitions; null until first needed.
MirelDefs* MirelDefsGetPublicStore();
// Makes the public store when it does not exist yet and returns it.
MirelDefs* MirelDefsEnsurePublicStore();

// --- Editing a store (class files build their stores with these) ---

// Sets a full key (value and written text copied; a null value makes a
// section's own key).
void MirelDefsSetValue(MirelDefs* store, const char* fullKey, const char* value,
                       const char* written);
// Removes the key; with `withFollowing` also the keys that follow it in key
// order while they begin with the same characters. The number removed.
int MirelDefsRemoveKeys(MirelDefs* store, const char* key, bool withFollowing);
// Removes the key and every key below it (key + "."). The number removed.
int MirelDefsRemoveBelow(MirelDefs* store, const char* key);
// Replaces the content of `to` by copies of the entries of `from`.
void MirelDefsCopyEntries(MirelDefs* to, MirelDefs* from);
