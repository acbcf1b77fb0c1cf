#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12: mingw-w64, Wine with the
# i386 Mesa OpenGL stack, Xvfb and the X tools, GoogleTest's sources. Safe to run again.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
    exec sudo --preserve-env=CI "$0" "$@"
fi
export DEBIAN_FRONTEND=noninteractive

packages=(cmake make g++ libgl-dev googletest
          g++-mingw-w64-i686 binutils-mingw-w64-i686 mingw-w64-i686-dev
          wine wine32:i386 libgl1:i386 libglx0:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386
          xvfb xdotool x11-utils imagemagick fonts-wine)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# Some virtual machines run a kernel that cannot execute 32-bit x86 code. There Wine's i386
# binaries run through qemu-user instead; Wine needs qemu 8 or later, which bookworm has in
# its backports.
if ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
    if ! qemu-i386 --version 2>/dev/null | grep -qE 'version ([89]|[1-9][0-9])\.'; then
        echo "setup: this kernel cannot run i386 code; installing qemu-user from backports"
        backports=/etc/apt/sources.list.d/bookworm-backports.sources
        if ! grep -rqs bookworm-backports /etc/apt/sources.list /etc/apt/sources.list.d; then
            cat >"$backports" <<'SOURCES'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
        fi
        apt-get update -qq
        apt-get install -y -qq -t bookworm-backports qemu-user-static >/dev/null
    fi
    binfmt=/proc/sys/fs/binfmt_misc
    [ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt"
    [ -e "$binfmt/qemu-i386" ] && echo -1 >"$binfmt/qemu-i386"
    # ELF32, i386, executable or shared object; F keeps the interpreter open for every mount.
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:F' \
        >"$binfmt/register"
    /lib/ld-linux.so.2 --version >/dev/null
fi
