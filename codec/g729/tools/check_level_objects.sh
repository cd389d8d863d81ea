#!/usr/bin/env bash
# Checks the codec's built objects for code of a processor level reaching a
# lower level's slot:
#  - merged code: a function the compiler emits in several objects (an inline
#    function or template instantiation of external linkage) is kept once by
#    the linker, which may take the copy compiled for a higher level (-mavx)
#    and call it from a lower level's slot or from the generic code. A code
#    symbol defined in a per-level object (named *_sse2, *_sse3, *_ssse3,
#    *_sse41, *_avx) may therefore not be weak, nor defined elsewhere too,
#    when an object of a lower level (generic objects are level 0) defines or
#    calls it.
#  - with --strict (for objects built without inlining, where every helper a
#    per-level unit instantiates shows as a symbol): no weak code symbol at
#    all in a per-level object.
#  - the 64-bit multimedia registers (%mm0..%mm7): per-level objects use none
#    (a move through them leaves the floating-point stack unusable until the
#    state is emptied).
# Usage: check_level_objects.sh NM OBJDUMP [--strict] ARCHIVE...
# Prints each fault and exits 1 when there is one; ends with a
# "N passed, N failed" line over the archives checked.
set -u
nm_tool=$1
objdump_tool=$2
shift 2
strict=0
if [ "${1:-}" = "--strict" ]; then
  strict=1
  shift
fi

passed=0
failed=0
for archive in "$@"; do
  if [ ! -f "$archive" ]; then
    echo "missing archive: $archive"
    failed=$((failed + 1))
    continue
  fi
  # A tool that fails, or an archive without a per-level member, checks
  # nothing: either is a failure, never a pass.
  symbols=$("$nm_tool" -A -P "$archive") || {
    echo "FAILED $archive: $nm_tool could not list it"
    failed=$((failed + 1))
    continue
  }
  listing=$("$objdump_tool" -d --no-show-raw-insn "$archive") || {
    echo "FAILED $archive: $objdump_tool could not disassemble it"
    failed=$((failed + 1))
    continue
  }
  members=$(printf '%s\n' "$symbols" | grep -c -E '_(sse2|sse3|ssse3|sse41|avx)\.[^.]*\.o(bj)?\]' || true)
  if [ "$members" = 0 ]; then
    echo "FAILED $archive: no per-level object in it"
    failed=$((failed + 1))
    continue
  fi
  faults=$(
    # "archive[member]: name type [value size]" lines: the member's level,
    # then what it defines or calls.
    printf '%s\n' "$symbols" | awk -v strict="$strict" '
      function level(member) {
        if (member ~ /_sse2\.[^.]*\.o(bj)?$/) return 1
        if (member ~ /_sse3\.[^.]*\.o(bj)?$/) return 2
        if (member ~ /_ssse3\.[^.]*\.o(bj)?$/) return 3
        if (member ~ /_sse41\.[^.]*\.o(bj)?$/) return 4
        if (member ~ /_avx\.[^.]*\.o(bj)?$/) return 5
        return 0
      }
      {
        head = $1
        sub(/:$/, "", head)
        member = head
        sub(/^.*\[/, "", member)
        sub(/\]$/, "", member)
        name = $2
        type = $3
        lv = level(member)
        if (type == "U") {
          if (!(name in lowestUse) || lv < lowestUse[name]) lowestUse[name] = lv
          next
        }
        if (type != "T" && type != "W") next
        if (!(name in lowestUse) || lv < lowestUse[name]) lowestUse[name] = lv
        defs[name]++
        if (type == "W") weak[name] = 1
        if (lv > 0) {
          if (!(name in highestDef) || lv > highestDef[name]) {
            highestDef[name] = lv
            highestMember[name] = member
          }
          if (strict && type == "W") print "weak code in a per-level object: " member ": " name
        }
      }
      END {
        for (name in highestDef) {
          if (!(name in weak) && defs[name] < 2) continue
          if (lowestUse[name] < highestDef[name]) {
            print "merged code of " highestMember[name] " reachable from a lower level: " name
          }
        }
      }'
    # The multimedia registers in the disassembly of the per-level members.
    printf '%s\n' "$listing" | awk '
      /^[^ \t].*:[ \t]+file format/ {
        member = $1
        sub(/:$/, "", member)
        perLevel = member ~ /_(sse2|sse3|ssse3|sse41|avx)\.[^.]*\.o(bj)?$/
        next
      }
      /^[0-9a-f]+ <.*>:$/ { symbol = $2; next }
      perLevel && /%mm[0-7]([^0-9]|$)/ && !(member SUBSEP symbol in shown) {
        shown[member, symbol] = 1
        print "multimedia registers in " member ": " symbol
      }'
  )
  if [ -n "$faults" ]; then
    echo "$faults" | c++filt 2>/dev/null || echo "$faults"
    echo "FAILED $archive"
    failed=$((failed + 1))
  else
    echo "ok $archive"
    passed=$((passed + 1))
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
