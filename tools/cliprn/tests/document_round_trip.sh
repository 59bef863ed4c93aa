#!/bin/sh
# cliprn --from-json -j gives back the document it read, as a JSON value
# (both sides read with jq -S): first on a small document for each shape
# the attribute stream cannot carry as it is, which comes back as
# docs/json-documents.md says; then on the real documents of the machine
# (ip -j, lsblk -J -O, lscpu -J, findmnt -J, lsns -J, the *.json files
# under /usr/share), each with those exceptions applied to what it is
# expected to give.  A command or file that is missing, or a file that is
# not a JSON object or array, is skipped; exit status 77 (skipped) when no
# real document was found at all.
#   document_round_trip.sh CLIPRN JQ
cliprn=$1
jq=$2
failures=0
checked=0

# The document as -j gives it back: a root array is the list "entry" of
# the root object; in a name "/" becomes "_" and an empty name is two
# double quotes; an array inside an array is read in place (its members
# join the outer list) and an array's values come before its objects.
expected='def kept:
  if type == "object" then
    with_entries(.key |= (if . == "" then "\"\"" else gsub("/"; "_") end) | .value |= kept)
  elif type == "array" then
    flatten | ([.[] | select(type != "object")] + [.[] | select(type == "object")]) | map(kept)
  else . end;
if type == "array" then {entry: .} else . end | kept'

# Each exception: a document and the compact value -j gives for it.
while IFS='|' read -r document given; do
  got=$(printf '%s\n' "$document" | "$cliprn" --from-json -j | "$jq" -cS .)
  if [ "$got" != "$given" ]; then
    echo "FAIL: $document gave $got, not $given"
    failures=$((failures + 1))
  fi
done <<'EOF'
[{"a":1},{"a":2}]|{"entry":[{"a":1},{"a":2}]}
[]|{}
{"a":[[1,2],[3],[]],"b":[[]]}|{"a":[1,2,3],"b":[]}
{"a":[{"x":1},2,"s"]}|{"a":[2,"s",{"x":1}]}
{"a/b":1,"":{"":2}}|{"\"\"":{"\"\"":2},"a_b":1}
{"show":{"a":1},"b":{"configure":2}}|{"a":1,"b":2}
{"a":1,"a":2}|{"a":[1,2]}
{"a":"null:unknown-val","b":"keyword"}|{"a":null,"b":{}}
{"brief":{},"summary":{"x":1}}|{"brief":{},"summary":{"x":1}}
{"a":[],"b":{},"c":[{}],"d":[null,true,1.50,"x"],"e":[{"f":[]}]}|{"a":[],"b":{},"c":[{}],"d":[null,true,1.5,"x"],"e":[{"f":[]}]}
EOF
[ "$failures" -eq 0 ] && echo "exceptions: as documented"

# Checks one real document, read from standard input and named $1 (in
# this shell, not a pipe's: it counts).
check() {
  document=$(cat)
  if ! printf '%s' "$document" | "$jq" -e 'type == "object" or type == "array"' >/dev/null 2>&1
  then
    echo "skipped: $1 (not a JSON object or array)"
    return
  fi
  want=$(printf '%s' "$document" | "$jq" -S "$expected")
  got=$(printf '%s' "$document" | "$cliprn" --from-json -j 2>&1 | "$jq" -S . 2>&1)
  checked=$((checked + 1))
  if [ "$want" != "$got" ]; then
    echo "FAIL: $1 does not come back as it was"
    printf '%s\n' "$want" >&2
    printf '%s\n' "$got" >&2
    failures=$((failures + 1))
  fi
}

# The commands: each skipped when missing or when it fails here.
for command in "ip -j addr" "ip -j link" "ip -j route" "ip -j -s link" "lsblk -J -O" \
               "lscpu -J" "findmnt -J" "lsns -J"; do
  if output=$($command 2>/dev/null) && [ -n "$output" ]; then
    check "$command" <<EOF
$output
EOF
  else
    echo "skipped: $command (missing or failed)"
  fi
done

# The files.
files=$(find /usr/share -name '*.json' -type f 2>/dev/null | sort)
while IFS= read -r file; do
  if [ -n "$file" ] && [ -r "$file" ]; then
    check "$file" <"$file"
  fi
done <<EOF
$files
EOF

echo "$checked real documents checked, $failures failures"
[ "$failures" -eq 0 ] || exit 1
[ "$checked" -gt 0 ] || exit 77
exit 0
