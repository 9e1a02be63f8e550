#!/usr/bin/env bash
# package_test.sh BUILD_DIR WORK_DIR VERSION
# Builds the Debian package from the build tree, checks its control fields and
# its files, unpacks it into a scratch root (dpkg -x) and runs the programs
# from there: their help, and the installed command-line tool against the
# installed simulated drive.
set -uo pipefail
export LC_ALL=C
build=$1 work=$2 version=$3
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

rm -rf "$work" && mkdir -p "$work" || exit 1
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack"
    exit 1
fi
debs=("$work"/selvane-setup_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single package in $work"; exit 1; }
deb=${debs[0]}
echo "package: $deb ($(stat -c %s "$deb") bytes)"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = selvane-setup ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the project's is $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^\>]+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
depends=$(field Depends)
echo "Depends: $depends"
depended=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6; do
    grep -qxF "$lib" <<<"$depended" || fail "Depends lacks $lib"
done
dpkg-deb --contents "$deb" | awk '$2 != "root/root"' | grep -q . && fail "files not owned by root"

# Files: the programs and what a desktop and a shell need, no test or benchmark.
root=$work/root
dpkg -x "$deb" "$root" || { echo "FAIL: dpkg -x"; exit 1; }
expected=(
    usr/bin/selvane-setup
    usr/bin/selvane-cli
    usr/bin/selvane-sim
    usr/share/applications/selvane-setup.desktop
    usr/share/icons/hicolor/scalable/apps/selvane-setup.svg
    usr/share/man/man1/selvane-setup.1.gz
    usr/share/man/man1/selvane-cli.1.gz
    usr/share/man/man1/selvane-sim.1.gz
    usr/share/bash-completion/completions/selvane-cli
    usr/share/doc/selvane-setup/README.md
    usr/share/doc/selvane-setup/LICENSE
    usr/share/doc/selvane-setup/copyright
)
for f in "${expected[@]}"; do [ -f "$root/$f" ] || fail "missing $f"; done
for p in selvane-setup selvane-cli selvane-sim; do [ -x "$root/usr/bin/$p" ] || fail "$p not executable"; done
extra=$(cd "$root/usr/bin" && ls | grep -vxE 'selvane-(setup|cli|sim)')
[ -z "$extra" ] || fail "more programs installed: $extra"
found=$(cd "$root" && find . -name '*test*' -o -name '*bench*')
[ -z "$found" ] || fail "tests or benchmarks installed: $found"
for p in selvane-setup selvane-cli selvane-sim; do
    paths=$(readelf -d "$root/usr/bin/$p" 2>/dev/null | grep -E 'RPATH|RUNPATH')
    [ -z "$paths" ] || fail "$p carries a library path: $paths"
    missing=$(ldd "$root/usr/bin/$p" | grep 'not found')
    [ -z "$missing" ] || fail "$p lacks libraries: $missing"
done
for page in "$root"/usr/share/man/man1/*.1.gz; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page") renders with warnings: $warnings"
    zcat "$page" | grep -q "Selvane Setup $version" || fail "$(basename "$page") lacks the version $version"
done
if command -v desktop-file-validate >/dev/null; then
    out=$(desktop-file-validate "$root/usr/share/applications/selvane-setup.desktop" 2>&1)
    [ -z "$out" ] || fail "installed desktop entry: $out"
fi

# The installed programs run.
bin=$root/usr/bin
"$bin/selvane-cli" --help | grep -q '^usage: selvane-cli' || fail "selvane-cli --help"
"$bin/selvane-sim" --help | grep -q 'Usage: .*selvane-sim' || fail "selvane-sim --help"
QT_QPA_PLATFORM=offscreen "$bin/selvane-setup" --help | grep -q 'Usage: .*selvane-setup' ||
    fail "selvane-setup --help"

port=$work/port
"$bin/selvane-sim" --link "$port" >"$work/sim.out" 2>&1 &
sim=$!
for _ in $(seq 100); do [ -e "$port" ] && break; sleep 0.05; done
if [ -e "$port" ]; then
    answer=$("$bin/selvane-cli" --port "$port" identify 2>&1)
    status=$?
    [ $status -eq 0 ] && grep -q 'Model' <<<"$answer" ||
        fail "selvane-cli identify against selvane-sim (exit $status): $answer"
else
    fail "selvane-sim made no port: $(cat "$work/sim.out")"
fi
kill "$sim" 2>/dev/null
wait "$sim" 2>/dev/null

[ $failures -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "package installs and runs"
