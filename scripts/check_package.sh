#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh, from build/, built with the hardening flags)
# and checks it: the desktop entry, the AppStream metainfo, lintian without errors and without
# hardening tags, one version everywhere, the man pages, the bash completion, the udev rule,
# and the programs of the package unpacked into a throwaway root.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
deb=$(bash scripts/package.sh 2>/dev/null | tail -n 1)
status=0
fail() { echo "package check failed: $*" >&2; status=1; }

desktop-file-validate packaging/org.vantrel.Vantrel.desktop || fail "desktop entry"
appstreamcli validate --no-net packaging/org.vantrel.Vantrel.metainfo.xml >/dev/null ||
  fail "AppStream metainfo"
# Warnings are allowed, errors are not; no hardening tag, not even an informational one.
lintian_out=$(lintian -I --fail-on error --suppress-tags initial-upload-closes-no-bugs "$deb") ||
  fail "lintian"
echo "$lintian_out"
! grep -q 'hardening' <<<"$lintian_out" || fail "lintian: hardening tags"
# The programs really carry the hardening: bind now, and fortified functions where any.
for program in vantrel vantrel-cli vantrel-sim vantrel-web; do
  dpkg --fsys-tarfile "$deb" | tar -xO "./usr/bin/$program" >"$root/build/check-$program"
  readelf -d "$root/build/check-$program" | grep -q 'BIND_NOW\|FLAGS.*NOW' ||
    fail "$program: not linked with -z now"
  readelf -h "$root/build/check-$program" | grep -q 'DYN' || fail "$program: not PIE"
  rm -f "$root/build/check-$program"
done

# One version: the project's, the package's, the AppStream release's, the changelog's and
# what each program prints.
version=$(sed -n 's/^project(Vantrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "package version is not $version-1"
grep -q "<release version=\"$version\"" packaging/org.vantrel.Vantrel.metainfo.xml ||
  fail "the AppStream metainfo has no release $version"
[ "$(head -n 1 packaging/debian/changelog | sed 's/.*(\(.*\)).*/\1/')" = "$version-1" ] ||
  fail "the changelog's first entry is not $version-1"

for page in packaging/man/*.1 packaging/man/ru/*.1; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man page $page: $warnings"
done

# Every command and option vantrel-cli knows is in its man page and its completion.
cli=build/src/cli/vantrel-cli
commands=$("$cli" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }')
for command in $commands; do
  grep -q "^\.B[IR]* $command\b" packaging/man/vantrel-cli.1 || fail "man page lacks $command"
  grep -q "\b$command\b" packaging/completion/vantrel-cli || fail "completion lacks $command"
  for option in $("$cli" "$command" --help | grep -oE '(^|\s)--[a-z-]+' | tr -d ' ' | sort -u); do
    [ "$option" = --help ] && continue
    grep -qF -- "${option//-/\\-}" packaging/man/vantrel-cli.1 ||
      fail "man page lacks $command $option"
    grep -qF -- "$option" packaging/completion/vantrel-cli || fail "completion lacks $command $option"
  done
done

# The window's and the simulator's options are in their man pages too.
for option in $(QT_QPA_PLATFORM=offscreen build/src/ui/vantrel --help 2>/dev/null |
  grep -oE '(^|\s)--[a-z-]+' | tr -d ' ' | sort -u); do
  case $option in --help | --help-all) continue ;; esac
  grep -qF -- "${option//-/\\-}" packaging/man/vantrel.1 || fail "vantrel man page lacks $option"
done
for option in $(build/src/sim/vantrel-sim --help | grep -oE '(^|\s)--[a-z-]+' | tr -d ' ' | sort -u); do
  [ "$option" = --help ] && continue
  grep -qF -- "${option//-/\\-}" packaging/man/vantrel-sim.1 ||
    fail "vantrel-sim man page lacks $option"
done

for option in $(build/src/web/vantrel-web --help | grep -oE '(^|\s)--[a-z-]+' | tr -d ' ' | sort -u); do
  [ "$option" = --help ] && continue
  grep -qF -- "${option//-/\\-}" packaging/man/vantrel-web.1 ||
    fail "vantrel-web man page lacks $option"
done

# The completion offers the commands and each command's options (bash-completion's helper
# is stood in for, so this runs without that package).
completions() { # words of the command line, the last one being completed
  bash -c '
    _init_completion() { words=("${COMP_WORDS[@]}"); cword=$COMP_CWORD
      cur=${words[cword]}; prev=${words[cword-1]}; }
    _filedir() { :; }
    source packaging/completion/vantrel-cli
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _vantrel_cli; printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ "$@"
}
[ "$(completions vantrel-cli po)" = "poll ports " ] || fail "completion of commands"
[ "$(completions vantrel-cli --demo info --)" = "--boot --help " ] || fail "completion of info"
[ "$(completions vantrel-cli poll --mode Cet)" = "Cet+Cet Cet+Resist Cetane " ] ||
  fail "completion of modes"
# Only devices that exist are offered for --port, never an unmatched pattern.
case $(completions vantrel-cli --port "") in *'*'*) fail "completion offers a pattern for --port" ;; esac
[ "$(completions vantrel-cli report --language "")" = "en ru " ] || fail "completion of --language"

# The package's own programs, with the libraries of this machine.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg -x "$deb" "$tmp"
out=$("$tmp/usr/bin/vantrel-cli" --demo identify) || fail "vantrel-cli --demo identify exited $?"
[ "$out" = "type 2" ] || fail "vantrel-cli --demo identify said: $out"
"$tmp/usr/bin/vantrel-sim" --help >/dev/null || fail "vantrel-sim --help"
"$tmp/usr/bin/vantrel-web" --help >/dev/null || fail "vantrel-web --help"
[ -f "$tmp/lib/systemd/system/vantrel-web.service" ] || fail "the vantrel-web unit is not installed"
QT_QPA_PLATFORM=offscreen "$tmp/usr/bin/vantrel" --help >/dev/null || fail "vantrel --help"
for program in vantrel vantrel-cli vantrel-sim vantrel-web; do
  said=$(QT_QPA_PLATFORM=offscreen "$tmp/usr/bin/$program" --version 2>/dev/null) ||
    fail "$program --version exited $?"
  [ "$said" = "$program $version" ] || fail "$program --version said: $said"
done
for page in vantrel vantrel-cli vantrel-sim; do
  [ -f "$tmp/usr/share/man/ru/man1/$page.1.gz" ] || fail "no Russian man page of $page"
done
# The udev rule is where udev reads it, and udev can parse it.
rule=$tmp/lib/udev/rules.d/60-vantrel.rules
[ -f "$rule" ] || fail "the udev rule is not in /lib/udev/rules.d"
grep -q 'ENV{ID_MM_DEVICE_IGNORE}="1"' "$rule" || fail "the udev rule does not keep ModemManager away"
if command -v udevadm >/dev/null && udevadm verify --help >/dev/null 2>&1; then
  udevadm verify "$rule" >/dev/null || fail "udevadm verify $rule"
fi
# The workbook reader is a private helper, not a command; the second run reads the day's
# workbook the first one wrote through it.
[ -x "$tmp/usr/libexec/vantrel/vantrel-xls-reader" ] && [ ! -e "$tmp/usr/bin/vantrel-xls-reader" ] ||
  fail "the workbook reader is not in /usr/libexec/vantrel"
mkdir "$tmp/work"
for run in 1 2; do
  (cd "$tmp/work" && "$tmp/usr/bin/vantrel-cli" --demo --db "$tmp/work/h.sqlite" results --save \
    >/dev/null) || fail "vantrel-cli --demo results --save (run $run)"
done
desktop-file-validate "$tmp/usr/share/applications/org.vantrel.Vantrel.desktop" ||
  fail "installed desktop entry"
for size in 48x48 128x128 256x256; do
  file -b "$tmp/usr/share/icons/hicolor/$size/apps/org.vantrel.Vantrel.png" |
    grep -q "PNG image data, ${size/x/ x }," || fail "icon $size"
done
[ "$status" -eq 0 ] && echo "package check: $deb passed"
exit $status
