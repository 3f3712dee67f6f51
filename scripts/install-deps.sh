#!/usr/bin/env bash
# Installs what building and testing Velmora needs and is not there yet:
# Debian packages (GLFW, GLM, FreeType, stb, Xvfb, GoogleTest, X tools, clang
# with its sanitizer and libFuzzer runtimes for the fuzz targets) and, for
# each interpreter given, the Python packages (pybind11 3, glad2, pytest,
# pybind11-stubgen and mypy for the type stubs).
# Works on Debian 12 and 13; does nothing when everything is present.
set -eu

debian_packages=(
  build-essential cmake pkg-config
  libglfw3-dev libglm-dev libfreetype-dev libstb-dev libgtest-dev
  libgl1-mesa-dri xvfb xdotool x11-xkb-utils
  clang
)

missing=()
for pkg in "${debian_packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing Debian packages: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# libFuzzer and clang's sanitizer runtimes: the package that follows the
# default clang where the release has one, else the one of clang's version.
clang_major=$(clang --version 2>/dev/null | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" = "install ok installed" ]; }
if [ -n "$clang_major" ] && ! installed libclang-rt-dev && ! installed "libclang-rt-$clang_major-dev"; then
  echo "Installing clang's runtime libraries"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends libclang-rt-dev ||
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "libclang-rt-$clang_major-dev"
fi

# The stubs are compared with what the tools make of the built module, so the
# binding library and the stub tools are pinned to the versions they came from.
python_requirements=("pybind11~=3.1.0" "glad2>=2" "pytest" "pybind11-stubgen==3.0.0" "mypy==2.4.1")
for python in "$@"; do
  [ -n "$python" ] || continue
  if "$python" - "${python_requirements[@]}" >/dev/null 2>&1 <<'CHECK'
import sys
from importlib.metadata import version
from packaging.requirements import Requirement
sys.exit(0 if all(Requirement(r).specifier.contains(version(Requirement(r).name)) for r in sys.argv[1:]) else 1)
CHECK
  then
    continue
  fi
  # Debian's own interpreters need their headers from a -dev package.
  if ! "$python" -c "import sysconfig, os, sys; sys.exit(0 if os.path.exists(os.path.join(sysconfig.get_paths()['include'], 'Python.h')) else 1)"; then
    dev=$(basename "$python")-dev
    echo "Installing $dev"
    apt-get install -y -qq "$dev"
  fi
  echo "Installing Python packages for $python: ${python_requirements[*]}"
  "$python" -m pip install -q --disable-pip-version-check "${python_requirements[@]}" ||
    "$python" -m pip install -q --disable-pip-version-check --break-system-packages "${python_requirements[@]}"
done
