#!/usr/bin/env bash
# Wine's 64-bit loader, as every session, command and Windows test of the project starts it:
#   harness/wine64_loader.sh WINE-ARGUMENTS...
#   harness/wine64_loader.sh --which    prints the loader and whether setarch -R works: "PATH yes"
# It runs with the kernel's address-space randomisation off (setarch -R), and so does every Wine
# process it starts, since they inherit that: the loader's heap then begins right after the
# loader, never where Wine maps the shared user data. Why: docs/testing.md, "The 64-bit loader".
# Where the kernel refuses that (a container that filters personality()), the loader runs as it
# is, and says so. The loader is the one that the wine64 package installed, asked of dpkg, and
# setarch is tried, unless WINE64_LOADER and WINE64_LOADER_SETARCH (yes or no) say what --which
# said: a session asks once for all the Wine processes it starts (harness/wine_session.sh).
set -euo pipefail
if [ -z "${WINE64_LOADER:-}" ]; then
    for path in $(dpkg -L wine64 2>/dev/null) $(command -v wine64); do
        if [[ $path = */wine64 ]] && [ -f "$path" ] && [ -x "$path" ]; then
            WINE64_LOADER=$path
            break
        fi
    done
    if [ -z "${WINE64_LOADER:-}" ]; then
        echo "wine64_loader: no wine64 loader (is the wine64 package installed?)" >&2
        exit 127
    fi
fi
if [ -z "${WINE64_LOADER_SETARCH:-}" ]; then
    WINE64_LOADER_SETARCH=no
    ! setarch -R true 2>/dev/null || WINE64_LOADER_SETARCH=yes
fi
if [ "${1:-}" = --which ]; then
    echo "$WINE64_LOADER $WINE64_LOADER_SETARCH"
elif [ "$WINE64_LOADER_SETARCH" = yes ]; then
    exec setarch -R "$WINE64_LOADER" "$@"
else
    echo "wine64_loader: the address-space randomisation stays on (setarch -R failed)" >&2
    exec "$WINE64_LOADER" "$@"
fi
