#!/usr/bin/env bash
# Runs a test program with a /dev/shm of its own where one can be made (root,
# a mount namespace): JACK keeps its list of servers and its metadata database
# there, and a JACK process killed inside a database call leaves the database
# locked, so every later server or client of the machine waits for ever. Kept
# to one program, a test's kill cannot stop the others.
# KALX_OWN_SHM=1 tells the program it may clear that database between its tests.
if [ "$(id -u)" = 0 ] && unshare --mount true 2> /dev/null; then
  exec unshare --mount -- bash -c \
    'mount -t tmpfs -o mode=1777 kalx-test-shm /dev/shm && export KALX_OWN_SHM=1; exec "$@"' own-shm "$@"
fi
exec "$@"
