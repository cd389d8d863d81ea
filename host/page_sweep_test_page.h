// The script of a list rebuilt round after round, as a dialer page rebuilds its contacts, that the page
// test and the program test of the sweep both run: rebuild() empties the page's `list` a child at a time
// and fills it with 400 rows of the round `round`, each made, given its class, its text and the handler
// rowClick, and put in.
#pragma once

inline constexpr char kRebuildListScript[] =
    "function rebuild() {\r\n"
    "  while (list.firstChild) list.removeChild(list.firstChild);\r\n"
    "  for (var i = 0; i < 400; i++) {\r\n"
    "    var row = document.createElement('div');\r\n"
    "    row.className = 'row';\r\n"
    "    row.appendChild(document.createTextNode('round ' + round + ' row ' + i));\r\n"
    "    row.onclick = rowClick;\r\n"
    "    list.appendChild(row);\r\n"
    "  }\r\n"
    "}\r\n";
