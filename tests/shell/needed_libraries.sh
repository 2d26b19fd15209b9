#!/bin/sh
# needed_libraries.sh OBJDUMP PROGRAM LIBRARY...
# Fails, naming each one, when PROGRAM does not list a LIBRARY (libpq, say) among the shared
# libraries it needs: those are what the loader checks at start and packaging tools read.
objdump=$1 program=$2
shift 2
needed=$("$objdump" -p "$program" | sed -n 's/^ *NEEDED *//p') || exit 1
status=0
for library in "$@"; do
  if ! printf '%s\n' "$needed" | grep -q "^$library\\.so"; then
    echo "$program does not need $library; it needs: $(echo $needed)"
    status=1
  fi
done
exit $status
