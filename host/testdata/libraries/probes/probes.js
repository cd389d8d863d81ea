// A small harness for pages that try a library the way a page author uses
// it. A page lists its probes with probe(name, fn) (fn returns a value) or
// probeLater(name, fn) (fn is handed done(value) and calls it when its
// animation, promise or request has ended). After the page's load event
// the probes run one after another; a probe that throws, or does not call
// done within two seconds, gets its error text as its value. The results
// end up, one "name<TAB>value as JSON" line each, in window.probeResults
// (and shown in the page's <pre id="results">); window.probesDone is then
// true and window.probesFinished(text) is called when the page defines it.
(function () {
  var list = [];
  var lines = [];
  var limitMs = 2000;

  function json(value) {
    if (value === undefined) return 'undefined';
    try {
      return JSON.stringify(value);
    } catch (e) {
      return String(value);
    }
  }

  function errorText(e) {
    if (e && e.message) return 'error: ' + e.message;
    if (e && e.description) return 'error: ' + e.description;
    if (e && typeof e.number === 'number') return 'error: ' + String(e) + ' (number ' + (e.number & 0xFFFF) + ')';
    return 'error: ' + String(e);
  }

  function record(name, value) {
    lines.push(name + '\t' + json(value));
  }

  function finish() {
    var text = lines.join('\n');
    window.probeResults = text;
    window.probesDone = true;
    var shown = document.getElementById('results');
    if (shown) {
      if (shown.textContent !== undefined) shown.textContent = text;
      else shown.innerText = text;
    }
    if (typeof window.probesFinished === 'function') window.probesFinished(text);
  }

  function runFrom(index) {
    while (index < list.length) {
      var item = list[index];
      index++;
      if (!item.later) {
        var value;
        try {
          value = item.fn();
        } catch (e) {
          value = errorText(e);
        }
        record(item.name, value);
        continue;
      }
      var next = index;
      var settled = false;
      var settle = function (value) {
        if (settled) return;
        settled = true;
        record(item.name, value);
        setTimeout(function () { runFrom(next); }, 0);
      };
      var timer = setTimeout(function () { settle('error: timed out'); }, limitMs);
      try {
        item.fn(function (value) {
          clearTimeout(timer);
          settle(value);
        });
      } catch (e) {
        clearTimeout(timer);
        settle(errorText(e));
      }
      return;
    }
    finish();
  }

  window.probe = function (name, fn) {
    list.push({ name: name, fn: fn, later: false });
  };
  window.probeLater = function (name, fn) {
    list.push({ name: name, fn: fn, later: true });
  };
  window.probeResults = '';
  window.probesDone = false;

  function start() {
    setTimeout(function () { runFrom(0); }, 0);
  }
  if (window.addEventListener) window.addEventListener('load', start, false);
  else window.attachEvent('onload', start);
})();
