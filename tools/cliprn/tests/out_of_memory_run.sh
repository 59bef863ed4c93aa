#!/bin/bash
# Runs a command with 100 MB of address space and, as standard input, an
# endless text that it runs out of memory reading: a JSON array of ones
# (json), or a response file whose one line never ends (response: a file
# of complete lines is served as it is read, in the same memory however
# long it is).
#   out_of_memory_run.sh json|response COMMAND [ARG...]
kind=$1
shift
if [ "$kind" = json ]; then
  { printf '['; yes '1,'; } | { ulimit -v 100000; exec "$@"; }
else
  { printf 'attr /p '; yes x | tr -d '\n'; } | { ulimit -v 100000; exec "$@"; }
fi
