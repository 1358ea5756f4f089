#!/usr/bin/env bash
# check_systemd_units.sh UNIT_DIR MAN_DIR
# check_systemd_units.sh --render SOURCE_DIR BINDIR
#
# Runs "systemd-analyze --user verify" on the IndexNow user units in UNIT_DIR, with MAN_DIR as
# the manual path their Documentation= line is looked up in, and fails on any complaint, not
# only on the errors that change its status (an unknown key is a warning with status 0).
# With --render, the units are first written from SOURCE_DIR/packaging/systemd for a
# pelvaro-cli in BINDIR (the build tree), and the manual page comes from SOURCE_DIR/docs.
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

if [ $# -eq 3 ] && [ "$1" = --render ]; then
    render=1
    source_dir=$(realpath "$2")
    bindir=$(realpath "$3")
elif [ $# -eq 2 ]; then
    render=0
    unit_dir=$(realpath "$1")
    man_dir=$(realpath "$2")
else
    echo "usage: $0 UNIT_DIR MAN_DIR | $0 --render SOURCE_DIR BINDIR" >&2
    exit 2
fi

# A missing tool must not pass as units without complaint.
command -v systemd-analyze >/dev/null || fail "systemd-analyze not found (package systemd)"

work=$(mktemp -d "${TMPDIR:-/tmp}/pelvaro-units.XXXXXX")
trap 'rm -rf "$work"' EXIT

render_units() {
    cmake -DPELVARO_BINDIR="$1" -DPELVARO_UNIT_OUTPUT="$2" \
        -P "$source_dir/packaging/systemd/render-units.cmake" >/dev/null ||
        fail "render-units.cmake for $1"
}
if [ "$render" -eq 1 ]; then
    [ -x "$bindir/pelvaro-cli" ] || fail "no pelvaro-cli in $bindir"
    unit_dir=$work/units
    render_units "$bindir" "$unit_dir"
    man_dir=$work/man
    mkdir -p "$man_dir/man1"
    ln -s "$source_dir/docs/pelvaro-cli.1" "$man_dir/man1/pelvaro-cli.1"
fi

# --user needs no running user manager, but it does need a runtime folder of its own to set
# up the unit paths (without XDG_RUNTIME_DIR it stops with "Failed to initialize manager").
# A home of its own keeps the user's own units and drop-ins out of the check.
mkdir -m 700 "$work/runtime"
mkdir "$work/home"
verify() {
    (cd "$1" && env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u SYSTEMD_UNIT_PATH \
        HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" MANPATH="$man_dir" \
        systemd-analyze --user verify "${@:2}") >"$work/verify.out" 2>&1
}

# The templates themselves, and an instance as the README enables one: a site file whose
# path has a space and an umlaut, escaped as systemd-escape --path does.
instance=$(systemd-escape --path "/home/anna/Meine Webseiten/müster.sit")
for units in "pelvaro-indexnow@.service pelvaro-indexnow@.timer" \
    "pelvaro-indexnow@$instance.service pelvaro-indexnow@$instance.timer"; do
    read -ra names <<<"$units"
    set +e
    verify "$unit_dir" "${names[@]/#/./}"
    status=$?
    set -e
    if [ "$status" -ne 0 ] || [ -s "$work/verify.out" ]; then
        cat "$work/verify.out" >&2
        fail "systemd-analyze --user verify ${names[*]} (status $status)"
    fi
done

if [ "$render" -eq 1 ]; then
    # The check must see the executable: units for a folder without pelvaro-cli are refused.
    render_units "$work/nowhere" "$work/broken"
    if verify "$work/broken" ./pelvaro-indexnow@.service; then
        fail "verify accepted an ExecStart without a program"
    fi
    grep -q 'is not executable' "$work/verify.out" ||
        fail "verify refused the broken unit for another reason: $(cat "$work/verify.out")"
fi

echo "systemd units OK"
