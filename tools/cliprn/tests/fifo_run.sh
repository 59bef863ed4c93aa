#!/bin/sh
# Runs a command whose input file is a FIFO: in DIR, which becomes the
# working directory, the FIFO fifo.rsp is made and SOURCE written into it.
#   fifo_run.sh DIR SOURCE COMMAND [ARG...]
set -e
dir=$1
source=$2
shift 2
mkdir -p "$dir"
cd "$dir"
rm -f fifo.rsp
mkfifo fifo.rsp
# The writer ends when the reader closes the FIFO (SIGPIPE), also for an
# endless SOURCE such as /dev/zero.
cat "$source" >fifo.rsp 2>/dev/null &
exec "$@"
