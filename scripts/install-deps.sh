#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian machine. Never the i386
# architecture or wine32: 32-bit Linux programs cannot run here, and wine32 breaks wine.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends \
  cmake make g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix \
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 mingw-w64-tools \
  wine wine64 fonts-wine xvfb xauth x11-apps imagemagick googletest python3 >/dev/null
