#!/usr/bin/env python3
"""Lists the library sources of the given folders that must be compiled alone, not in a batch.

   scripts/unity-clashes.py runtime ui script ...   (from the checkout; needs universal-ctags)

A source is named when a name it defines at file scope (in an anonymous namespace, static, or global)
is defined by another source of its folder as well, when one of its file-local names is also declared
by a header of the project, or when it has a using-directive, using-declaration at file scope, or a macro
it leaves defined or undefines. Compare the list with the folder's LIB_UNITY_ALONE (cmake/vyncc_module.cmake)."""
import collections
import glob
import json
import re
import subprocess
import sys


def tags(files):
    out = subprocess.run(['ctags', '--output-format=json', '--fields=+nSKZf', '--extras=-q', '-D', 'STDMETHODIMP_(x)=x',
                          '--kinds-C++=+p-m', '--language-force=C++', '-f', '-'] + files,
                         capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        tag = json.loads(line)
        if tag.get('_type') == 'tag':
            yield tag


USING = re.compile(r'^using\s+(namespace\s+)?[\w:]+\s*;', re.M)
DEFINE = re.compile(r'^\s*#\s*define\s+(\w+)', re.M)
UNDEF = re.compile(r'^\s*#\s*undef\s+(\w+)', re.M)


def file_scope(text):
    """What a source leaves behind for the sources after it: a using at file scope, or a macro it does
    not undefine again (or one it undefines without having defined it)."""
    found = USING.search(text)
    if found:
        return found.group(0)
    defined = set(DEFINE.findall(text))
    undefined = set(UNDEF.findall(text))
    left = sorted(defined ^ undefined)
    return '#define/#undef ' + left[0] if left else None


def main(folders):
    # The tree's own headers only: a build folder holds a Wine prefix whose drive links reach the whole disk.
    headers = subprocess.run(['git', 'ls-files', '*.h'], capture_output=True, text=True, check=True).stdout.split()
    header_names = {t['name'] for t in tags(headers) if not t.get('scope') and t['kind'] != 'namespace'}
    for folder in folders:
        sources = [f for f in sorted(glob.glob(folder + '/*.cpp') + glob.glob(folder + '/*.c'))
                   if not f.endswith('_test.cpp') and not f.endswith('/main.cpp')]
        defined = collections.defaultdict(set)
        alone = {}
        found = list(tags(sources))
        # The enumerators of an unscoped enum are names of the scope that holds the enum.
        enums = {(t['path'], t['name']): t for t in found if t['kind'] == 'enum'}
        for tag in found:
            if tag['kind'] != 'enumerator':
                continue
            enum = enums.get((tag['path'], tag.get('scope', '').rsplit('::', 1)[-1]))
            if enum and not re.search(r'\benum\s+(class|struct)\b', enum.get('pattern', '')):
                tag['scope'], tag['scopeKind'] = enum.get('scope', ''), enum.get('scopeKind', 'namespace')
        for tag in found:
            # Names at namespace scope (a named namespace's, an anonymous one's, the global one's).
            scope = tag.get('scope', '')
            if (scope and tag.get('scopeKind') != 'namespace') or tag['kind'] in ('namespace', 'prototype'):
                continue
            defined[tag['name']].add(tag['path'])
            if ('__anon' in scope or tag.get('file')) and tag['name'] in header_names:
                alone.setdefault(tag['path'], 'file-local %s is a header\'s name' % tag['name'])
        for name, paths in defined.items():
            if len(paths) > 1:
                for path in paths:
                    alone.setdefault(path, '%s also in %s' % (name, ' '.join(sorted(p for p in paths if p != path))))
        for source in sources:
            with open(source, encoding='utf-8', errors='replace') as f:
                found = file_scope(f.read())
            if found:
                alone.setdefault(source, 'file scope: %s' % found)
        for source in sorted(alone):
            print('%s: %s' % (source, alone[source]))


if __name__ == '__main__':
    main(sys.argv[1:])
