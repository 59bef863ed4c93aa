#!/usr/bin/env python3
"""Runs a program with its standard output on a pipe whose reading end is
closed before it starts, and SIGPIPE ignored, so every write fails with
EPIPE; exits with the program's status.

Usage: closed_pipe_run.py PROGRAM [ARG...]"""
import os
import subprocess
import sys

reading, writing = os.pipe()
os.close(reading)
# Python ignores SIGPIPE; restore_signals=False leaves it ignored in the child.
status = subprocess.run(sys.argv[1:], stdout=writing, restore_signals=False).returncode
sys.exit(status if status >= 0 else 128 - status)
