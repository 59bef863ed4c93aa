#!/bin/bash
# Runs a command with 100 MB of address space and, as standard input, an
# endless text that it runs out of memory reading: a JSON array of ones
# (json) or a response file of one attribute again and again (response).
#   out_of_memory_run.sh json|response COMMAND [ARG...]
kind=$1
shift
if [ "$kind" = json ]; then
  head='['
  line='1,'
else
  head=''
  line='attr /p 1'
fi
{ printf '%s' "$head"; yes "$line"; } | { ulimit -v 100000; exec "$@"; }
