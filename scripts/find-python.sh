#!/usr/bin/env bash
# Prints the path of a working Python interpreter of the given minor version
# (3.13, 3.11), found as a user's machine would: $PYTHON313 / $PYTHON311 if
# set, then pythonX.Y on PATH, then pyenv's versions, then Debian's. Prints
# nothing when there is none.
set -u
version="$1"
override_var="PYTHON${version//./}"

works() {
  "$1" -c "import sys; sys.exit(0 if '%d.%d' % sys.version_info[:2] == '$version' else 1)" >/dev/null 2>&1
}

# The interpreter's own path, not a shim's that may change its mind later.
resolve() {
  "$1" -c "import sys; print(sys.executable)"
}

if [ -n "${!override_var:-}" ]; then
  if works "${!override_var}"; then resolve "${!override_var}"; exit 0; fi
  echo "find-python: \$$override_var=${!override_var} is not a working Python $version" >&2
  exit 1
fi

candidates=()
if path=$(command -v "python$version" 2>/dev/null); then candidates+=("$path"); fi
pyenv_root="${PYENV_ROOT:-$HOME/.pyenv}"
for dir in $(ls -d "$pyenv_root"/versions/"$version"* 2>/dev/null | sort -rV); do
  candidates+=("$dir/bin/python$version")
done
candidates+=("/usr/local/bin/python$version" "/usr/bin/python$version")

for candidate in "${candidates[@]}"; do
  # pyenv's shim exists on PATH but refuses versions that are not selected.
  if [ -x "$candidate" ] && works "$candidate"; then
    resolve "$candidate"
    exit 0
  fi
done
exit 0
