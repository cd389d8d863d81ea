// Test support for the library probe pages of host/testdata/libraries/probes:
// each page loads a script library (jQuery, knockout, Backbone) and runs
// probes of everyday use, each giving a value as JSON. The values chromium
// headless gives are the reference; a page's values from the page engine
// are compared with them probe by probe. Probes known to differ today are
// listed per page and per script engine, so that a probe that comes to
// differ fails the test and one that comes to agree is reported.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/host_tool_test_util.h"
#include "testing/test_paths.h"

namespace library_probes {

// A page's probes in the order they ran: name and value as JSON.
using Probes = std::vector<std::pair<std::string, std::string>>;

// The probe pages (file names without ".html").
inline const std::vector<std::string>& PageNames() {
  static const std::vector<std::string> names = {"jquery-1.12.4", "jquery-3.7.1", "knockout", "backbone",
                                                 "ie9-members",   "angular",      "jquery-ui"};
  return names;
}

inline std::string LibraryFolder() { return vyncc_testing::TestSourceDir() + "/host/testdata/libraries"; }
inline std::string PageFolder() { return LibraryFolder() + "/probes"; }
inline std::string PagePath(const std::string& name) { return PageFolder() + "/" + name + ".html"; }

// The "name<TAB>value" lines a page's harness gives, read into probes.
inline Probes ParseProbes(const std::string& text) {
  Probes probes;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    probes.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return probes;
}

// Chromium's probes of every page, by page name; run once for all tests
// (empty when chromium did not run).
inline const std::map<std::string, Probes>& ChromiumProbes() {
  static std::map<std::string, Probes> probes;
  static bool read = false;
  if (read) return probes;
  read = true;
  std::string command = "python3 '" + host_tools::UnixPathOf(LibraryFolder() + "/chromium_probes.py") + "'";
  std::map<std::string, std::string> byPath;
  for (const std::string& name : PageNames()) {
    const std::string unixPath = host_tools::UnixPathOf(PagePath(name));
    byPath[unixPath] = name;
    command += " '" + unixPath + "'";
  }
  std::string output;
  if (!host_tools::RunHostShell(command + " 2>/dev/null", &output)) return probes;
  if (output.find("\nend") == std::string::npos) return probes;
  std::istringstream lines(output);
  std::string line, page, text;
  auto keep = [&] {
    if (!page.empty()) probes[page] = ParseProbes(text);
  };
  while (std::getline(lines, line)) {
    if (line.compare(0, 5, "page ") == 0 || line == "end") {
      keep();
      page = line == "end" ? "" : byPath[line.substr(5)];
      text.clear();
      continue;
    }
    text += line + "\n";
  }
  return probes;
}

// The script engine the page engine runs pages on: "jscript" (Wine's
// JScript) when the switch VYNCC_PAGE_SCRIPT names it, else "quickjs".
inline std::string ScriptEngine() {
  const char* chosen = std::getenv("VYNCC_PAGE_SCRIPT");
  return chosen && _stricmp(chosen, "jscript") == 0 ? "jscript" : "quickjs";
}

// Chooses the standard engine (QuickJS) for the pages started while it
// lives; the default (Wine's JScript) after it.
class StandardEngineChosen {
 public:
  StandardEngineChosen() { _putenv_s("VYNCC_PAGE_SCRIPT", "quickjs"); }
  ~StandardEngineChosen() { _putenv_s("VYNCC_PAGE_SCRIPT", ""); }
  StandardEngineChosen(const StandardEngineChosen&) = delete;
  StandardEngineChosen& operator=(const StandardEngineChosen&) = delete;
};

// Probes that differ from chromium today, per page and script engine, and
// why. "script engine": the page engine's script engine cannot run the
// library (or this use of it) yet, where the control itself answers as
// chromium. On Wine's JScript, jQuery, underscore and Backbone do not load
// at all (their scripts stop with an error); knockout loads, but its
// foreach, with, named templates, bindings applied to new markup and
// components fail on the outside DOM JScript sees, and two probes after
// them read what the failed ones left behind.
struct KnownDifference {
  const char* engine;
  const char* page;
  std::vector<const char*> probes;
  const char* why;
};

inline const std::vector<KnownDifference>& KnownDifferences() {
  static const std::vector<const char*> jquery = {
      "select by id and tag", "select by class", "child and descendant", "positional selectors",
      "attribute selectors", "form pseudo selectors", "contains and has", "selection in a context",
      "parent parents closest", "children and siblings", "index eq first last slice", "contents filter is",
      "add addBack end", "each with index", "append prepend before after", "html and text",
      "attr removeAttr prop", "attr with a map and a function", "val of fields",
      "field state apart from attributes", "find in markup outside the document", "create with properties",
      "clone with data and events", "wrap and unwrap", "remove detach empty", "replaceWith and replaceAll",
      "data and data attributes", "add remove has class", "toggleClass", "classes on many elements",
      "css read", "css write", "css of several properties", "opacity and z-index", "width and height",
      "set width and height", "offset and position", "set offset", "scrollTop of a box",
      "show hide toggle visibility", "bind and trigger with data", "delegated events",
      "native click reaches delegated handler", "namespaced events", "one fires once",
      "propagation and default", "event object", "triggerHandler", "proxy and off by handler",
      "animate to a size", "fade out and in", "slide up and down", "queue order and delay",
      "stop jumps to the end", "deferred resolved", "deferred rejected", "then chains", "when joins",
      "notify progress", "ajax json", "get text", "getJSON", "serialize", "serializeArray", "param",
      "each map grep inArray", "extend", "type checks", "parse and trim"};
  static const std::vector<KnownDifference> known = {
      // jQuery does not load: the same probes of both versions.
      {"jscript", "jquery-1.12.4", jquery, "script engine"},
      {"jscript", "jquery-3.7.1", jquery, "script engine"},
      {"jscript", "knockout",
       {"foreach follows the array", "with binding", "named template with foreach", "computed and subscribe",
        "toJSON and dataFor", "bindings on new markup", "components"},
       "script engine: Array methods refuse node lists, no createDocumentFragment or compareDocumentPosition, "
       "a DOM call answers E_NOTIMPL (error 0x4001)"},
      // QuickJS: every probe agrees, so it has no entry.
      {"jscript", "backbone",
       {"model get set defaults", "model change events", "model validation", "model toJSON clone id",
        "collection add remove sort", "collection lookups", "collection reset and set",
        "model events bubble to the collection", "events mixin", "view element and render",
        "view events by delegation", "view setElement", "collection fetch from a file",
        "model fetch from a file", "underscore collections", "underscore objects and strings",
        "underscore debounce and defer"},
       "script engine"},
      // AngularJS and jQuery UI (over jQuery) do not load on JScript either.
      {"jscript", "angular",
       {"bootstrap and interpolation", "model from scope to field", "model from field to scope",
        "repeat with filter and order", "show hide if switch", "click", "options", "form validation", "style binding",
        "directive of the page", "compile markup", "filters", "http get of a file", "promises", "timeout and watch",
        "jqLite", "utilities"},
       "script engine"},
      {"jscript", "jquery-ui",
       {"widget factory", "unique id and keyCode", "focusable and tabbable", "position utility",
        "draggable and droppable", "tabs", "accordion", "progress bar and slider", "date picker", "autocomplete",
        "spinner and select menu", "check box radio", "colour animation", "effects", "dialog", "sortable",
        "resizable", "selectable"},
       "script engine"},
      {"jscript", "ie9-members",
       {"createElementNS and namespaceURI", "attributes in a namespace", "namespace errors",
        "style setProperty getPropertyValue removeProperty", "setting link address parts",
        "onerror for an error in a timer", "onerror for an error in a listener"},
       "script engine: JScript has no interface objects (HTMLDivElement) and no element.attributes, makes the "
       "errors of failed calls itself (no DOM error's name or code), some members "
       "read through COM answer null where the standard engine answers a number or a text, and its errors carry "
       "the page's address, not the script file's"},
  };
  return known;
}

inline const char* KnownWhy(const std::string& engine, const std::string& page, const std::string& probe) {
  for (const KnownDifference& known : KnownDifferences()) {
    if (engine != known.engine || page != known.page) continue;
    for (const char* name : known.probes) {
      if (probe == name) return known.why;
    }
  }
  return nullptr;
}

// What a comparison of a page found.
struct Comparison {
  size_t agree = 0;
  size_t total = 0;
  std::string unexpected;  // differences not in the list, one line each
  std::string known;       // listed differences, one line each
  std::string mended;      // listed probes that now agree
};

inline std::string ValueOf(const Probes& probes, const std::string& name, bool* found) {
  for (const auto& probe : probes) {
    if (probe.first == name) {
      *found = true;
      return probe.second;
    }
  }
  *found = false;
  return "(no value)";
}

// Compares the engine's probes of a page with chromium's, by chromium's
// list of probes, and prints the page's figures and differences.
inline Comparison Compare(const std::string& engine, const std::string& page, const Probes& ours,
                          const Probes& theirs) {
  Comparison result;
  for (const auto& reference : theirs) {
    ++result.total;
    bool found = false;
    const std::string value = ValueOf(ours, reference.first, &found);
    const char* why = KnownWhy(engine, page, reference.first);
    if (found && value == reference.second) {
      ++result.agree;
      if (why) result.mended += "  " + reference.first + "\n";
      continue;
    }
    const std::string line = "  " + reference.first + ": ours " + value + ", chromium " + reference.second + "\n";
    if (why) {
      result.known += line;
    } else {
      result.unexpected += line;
    }
  }
  std::printf("[ PROBES   ] %s on %s: %zu of %zu probes agree with chromium\n", page.c_str(), engine.c_str(),
              result.agree, result.total);
  if (!result.known.empty()) std::printf("  known to differ:\n%s", result.known.c_str());
  if (!result.unexpected.empty()) std::printf("  differ:\n%s", result.unexpected.c_str());
  if (!result.mended.empty()) {
    std::printf("[ NOTE     ] %s on %s: now agree, take them off the known differences:\n%s", page.c_str(),
                engine.c_str(), result.mended.c_str());
  }
  return result;
}

// The page's file with the library's address and the probe scripts'
// addresses made plain file names, for a copy of the page beside copies
// of its scripts; *scripts gets the source paths of the scripts it loads
// (Windows paths), in order.
inline std::string FlatCopyOf(const std::string& html, std::vector<std::string>* scripts) {
  std::string out = html;
  const std::string mark = "<script src=\"";
  for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) {
    const size_t begin = at + mark.size();
    const size_t end = out.find('"', begin);
    if (end == std::string::npos) break;
    const std::string address = out.substr(begin, end - begin);
    const std::string file = address.substr(address.find_last_of('/') + 1);
    scripts->push_back(address.compare(0, 3, "../") == 0 ? LibraryFolder() + "/" + address.substr(3)
                                                         : PageFolder() + "/" + address);
    out.replace(begin, end - begin, file);
  }
  return out;
}

}  // namespace library_probes
