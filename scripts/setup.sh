#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Idempotent: when everything is present it touches nothing (and needs no network).
set -euo pipefail

packages=(
  build-essential cmake ninja-build make binutils pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev qt6-base-dev qt6-image-formats-plugins
  libcurl4-openssl-dev pxlib-dev
  libsqlite3-dev ccache
  # The check of the built objects for a name defined twice differently.
  python3-pyelftools
  # The real readers of the files the system writes (tests labelled realreader), the display
  # for `make run` on a machine without one, and FTP for the installer's download tests.
  xvfb xauth poppler-utils libwpd-tools python3-xlrd python3-pyftpdlib
  libreoffice-writer-nogui libreoffice-calc-nogui fonts-dejavu-core unzip
)
# `setup.sh fuzz` adds clang and its fuzzer runtime (for `make fuzz`).
if [ "${1:-}" = fuzz ]; then packages+=(clang libclang-rt-dev); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
