#!/bin/sh
# Runs a program against the loopback backend: starts the backend, hands the address and
# key it announces to the program as CORVELLA_API (and CORVELLA_MAP_VENDOR_API) and
# CORVELLA_API_KEY, and stops the backend when the program ends. Exits with the
# program's status.
#
#   with_backend.sh <corvella_loopback_backend> <program> [arguments ...]
set -eu
backend=$1
shift
announcements=$(mktemp)
"$backend" >"$announcements" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -f "$announcements"' EXIT
# The backend names its address and the sample's key first; ten seconds at most.
tries=0
until grep -q '^CORVELLA_API_KEY=' "$announcements"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ] || ! kill -0 "$pid" 2>/dev/null; then
    echo "the loopback backend did not start" >&2
    exit 1
  fi
  sleep 0.1
done
CORVELLA_API=$(sed -n 's/^CORVELLA_API=//p' "$announcements")
CORVELLA_API_KEY=$(sed -n 's/^CORVELLA_API_KEY=//p' "$announcements")
# It stands in for the map vendor's web services too.
CORVELLA_MAP_VENDOR_API=$CORVELLA_API
export CORVELLA_API CORVELLA_API_KEY CORVELLA_MAP_VENDOR_API
status=0
"$@" || status=$?
exit "$status"
