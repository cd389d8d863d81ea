// The script of a list rebuilt round after round whose rows get their click handler in one of the forms
// pages use, that the page tests, the benchmark and the program test of the handlers' cycles run:
// rebuild(form, count) empties the page's `list` (its content replaced) and fills it with `count` new
// rows, each given a handler in the form named: "closure" `el.onclick` set in a function of the row that
// closes over it, "this" a handler that reaches its row by `this`, "listener" and "attach" a function
// closing over the row given to addEventListener and attachEvent. Each handler sets its row's class.
#pragma once

inline constexpr char kHandlerFormsScript[] =
    "function handle(form, d) {\r\n"
    "  if (form == 'closure') (function (el) { el.onclick = function () { el.className = 'x'; }; })(d);\r\n"
    "  else if (form == 'this') d.onclick = function () { this.className = 'x'; };\r\n"
    "  else if (form == 'listener')\r\n"
    "    (function (el) { el.addEventListener('click', function () { el.className = 'x'; }, false); })(d);\r\n"
    "  else (function (el) { el.attachEvent('onclick', function () { el.className = 'x'; }); })(d);\r\n"
    "}\r\n"
    "function rebuild(form, count) {\r\n"
    "  list.innerHTML = '';\r\n"
    "  for (var i = 0; i < count; i++) {\r\n"
    "    var d = document.createElement('div');\r\n"
    "    handle(form, d);\r\n"
    "    list.appendChild(d);\r\n"
    "  }\r\n"
    "  return list.childNodes.length;\r\n"
    "}\r\n";
