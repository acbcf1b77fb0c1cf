#!/usr/bin/env bash
# Wine's 64-bit loader, as every session, command and Windows test of the project starts it:
#   harness/wine64_loader.sh WINE-ARGUMENTS...
# It runs with the kernel's address-space randomisation off (setarch -R), and so does every Wine
# process it starts, since they inherit that: the loader's heap then begins right after the
# loader, never where Wine maps the shared user data. Why: docs/testing.md, "The 64-bit loader".
# Where the kernel refuses that (a container that filters personality()), the loader runs as it
# is, and says so.
set -euo pipefail
for path in $(dpkg -L wine64 2>/dev/null) $(command -v wine64); do
    if [[ $path = */wine64 ]] && [ -f "$path" ] && [ -x "$path" ]; then
        if setarch -R true 2>/dev/null; then
            exec setarch -R "$path" "$@"
        fi
        echo "wine64_loader: the address-space randomisation stays on (setarch -R failed)" >&2
        exec "$path" "$@"
    fi
done
echo "wine64_loader: no wine64 loader (is the wine64 package installed?)" >&2
exit 127
