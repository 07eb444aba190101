#!/usr/bin/env bash
# The manual pages render without a warning from groff.
#   manual-test.sh MAN_DIR
set -euo pipefail

status=0
for page in "$1"/*.1; do
  warnings=$(groff -ww -z -man "$page" 2>&1)
  if [[ -n $warnings ]]; then
    echo "manual test: $(basename "$page"): $warnings" >&2
    status=1
  fi
done
exit "$status"
