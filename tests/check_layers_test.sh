#!/usr/bin/env bash
# scripts/check-layers on scratch copies of the library and of the design
# document, each with one fault added: the check must fail and name the
# faulty file and line.  The copies live in SCRATCH (under build/); the
# checkout is only read.
#
# Usage: check_layers_test.sh CHECK_LAYERS LIBRARY_DIR DESIGN_DOC SCRATCH
set -euo pipefail
check=$1 lib=$2 doc=$3 scratch=$4

fresh_copy() {
  rm -rf "$scratch"
  mkdir -p "$scratch"
  cp -R "$lib" "$scratch/lib"
  cp "$doc" "$scratch/design.md"
}

status=0
# The untouched copy passes.
fresh_copy
if ! out=$("$check" "$scratch/lib" "$scratch/design.md" 2>&1); then
  echo "the unchanged copy fails:"
  echo "$out"
  status=1
fi

# Each case: the unit that gets the include, the include, and what the
# message must say besides the file and line.
cases=(
  'core/texts.h|views/listing.h|(up)'
  'intake/intake.h|call/call.h|(up)'
  'printer/cli_printer.cpp|abi/records.h|(sideways)'
  'abi/table_records.cpp|printer/cli_printer.cpp|(sideways)'
  'views/listing.cpp|cli_print.h|the public header of abi/ only'
  'intake/host.h|cli_printer.h|the public header of printer/ only'
  'output/output.h|extra/thing.h|of no declared layer'
)
for c in "${cases[@]}"; do
  IFS='|' read -r unit target what <<<"$c"
  fresh_copy
  echo "#include \"$target\"" >>"$scratch/lib/$unit"
  line=$(wc -l <"$scratch/lib/$unit")
  if out=$("$check" "$scratch/lib" "$scratch/design.md" 2>&1); then
    echo "passes with $unit including $target"
    status=1
  elif [[ $out != *"$scratch/lib/$unit:$line: includes \"$target\""*"$what"* ]]; then
    echo "with $unit including $target, the message misses $unit:$line or '$what':"
    echo "$out"
    status=1
  fi
done

# A design document whose order differs from the check's.
fresh_copy
sed -i '/^The layer order, from the top/,/^core$/ s/^views$/intake/' "$scratch/design.md"
if "$check" "$scratch/lib" "$scratch/design.md" >/dev/null 2>&1; then
  echo "passes with a design document that states another order"
  status=1
fi

rm -rf "$scratch"
exit $status
