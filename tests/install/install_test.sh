#!/usr/bin/env bash
# Installs the build tree into a temporary prefix with `cmake --install`, checks the installed
# layout, and runs each installed program's --version and --help from the prefix, without a
# display (the windowed programs must answer both before they need one, and without one say how
# to run them).
#
#   install_test.sh BUILD_DIR VERSION PROGRAM:INSTALLED_NAME...
set -euo pipefail

build=$1
version=$2
shift 2
programs=("$@")

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" > "$prefix.log" 2>&1 || {
  cat "$prefix.log"; rm -f "$prefix.log"; echo "FAIL: cmake --install"; exit 1;
}
rm -f "$prefix.log"

[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "the project version '$version' is not four numbers"

for file in share/alarmdesk/demo/setup.ini share/alarmdesk/demo/att.wav share/alarmdesk/demo/pr.wav; do
  [ -s "$prefix/$file" ] || fail "$file is not installed"
done
ls "$prefix"/share/alarmdesk/demo/sound/*.wav > /dev/null 2>&1 || fail "no object sounds in share/alarmdesk/demo/sound"
grep -q '^\[ServerHost\]' "$prefix/share/alarmdesk/demo/setup.ini" || fail "setup.ini has no [ServerHost] section"
[ "$(head -c 4 "$prefix/share/alarmdesk/demo/att.wav")" = RIFF ] || fail "att.wav is not a WAV file"

# Programs run from the prefix only, with nothing that would give them a display.
for entry in "${programs[@]}"; do
  program=${entry%%:*}
  installed=${entry#*:}
  binary="$prefix/bin/$installed"
  if [ ! -x "$binary" ]; then
    fail "bin/$installed ($program) is not installed"
    continue
  fi
  before=$failures
  status=0
  output=$(cd "$prefix" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$binary" --version 2>&1) || status=$?
  [ "$status" -eq 0 ] || fail "$program --version exits $status: $output"
  [ "$output" = "$program $version" ] || fail "$program --version printed '$output', not '$program $version'"

  status=0
  output=$(cd "$prefix" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$binary" --help 2>&1) || status=$?
  [ "$status" -eq 0 ] || fail "$program --help exits $status: $output"
  [[ $output == "usage: $program "* ]] || fail "$program --help does not start with its usage: '${output:0:200}'"
  [[ $output == *--version* ]] || fail "$program --help does not mention --version"

  case $program in
    alarmdesk | users | mapview)
      # Without a display a windowed program says how to run it, rather than failing inside Qt.
      status=0
      output=$(cd "$prefix" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$binary" 2>&1) || status=$?
      [ "$status" -eq 2 ] || fail "$program without a display exits $status, not 2: ${output:0:200}"
      [[ $output == "$program: no display."*"xvfb-run -a $binary"* ]] || fail "$program without a display printed '${output:0:200}'"
      desktop=$prefix/share/applications/$([ "$program" = alarmdesk ] && echo alarmdesk || echo "alarmdesk-$program").desktop
      [ -f "$desktop" ] || fail "no menu entry for $program"
      [ -f "$desktop" ] && ! grep -q "^Exec=$installed\\b" "$desktop" && fail "the menu entry of $program does not start bin/$installed"
      icon=$(sed -n 's/^Icon=//p' "$desktop" 2>/dev/null)
      [ -n "$icon" ] && [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon for $program"
      ;;
    msgserver | linktool | maptool)
      page=$prefix/share/man/man1/$program.1
      [ -f "$page" ] || fail "no manual page for $program"
      [ -f "$page" ] && ! grep -q "^\.TH ${program^^} 1" "$page" && fail "$program.1 is not a section 1 page"
      ;;
  esac
  [ "$failures" -eq "$before" ] && echo "ok $program: --version, --help and its installed files"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "installed and ran: ${programs[*]%%:*}"
