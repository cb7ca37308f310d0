#!/usr/bin/env bash
# The demo of `kv demo`: the real setup program installing the sample product
# into a Wine prefix, as a person would, in English and in Russian; a failed
# installation that rolls back; the uninstaller. Everything goes to build/demo/,
# with an HTML page that shows the windows in order. Exit code 0 only when every
# check held.
#
# Needs the builds of `kv build` (native kvunzip; the Windows programs) and
# Wine, Xvfb and ImageMagick.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out="$root/build/demo"
convert=/usr/bin/convert
import=/usr/bin/import

say() { printf 'demo: %s\n' "$*" >&2; }
step() { printf '\n== %s\n' "$*"; }
fail() {
  say "CHECK FAILED: $*"
  failures=$((failures + 1))
}
failures=0

# ------------------------------------------------------------------ the build to run
if [[ -x /lib/ld-linux.so.2 ]] && /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
  bits=32
  wbin="$root/build/win32/bin"
  loader=wine
  server=wineserver
  export WINEARCH=win32
else
  bits=64
  wbin="$root/build/win64/bin"
  loader=/usr/lib/wine/wine64
  server=/usr/lib/wine/wineserver64
  say "this kernel cannot run 32-bit programs (32-bit emulation is off): the demo runs"
  say "the same sources built as 64-bit Windows programs under wine64 (build/win64)"
fi
for f in kvsetup.exe dravunel.exe; do
  [[ -f "$wbin/$f" ]] || { say "missing $wbin/$f: run ./kv build first"; exit 1; }
done

rm -rf "$out"
mkdir -p "$out/shots" "$out/text"
export WINEPREFIX="$out/prefix"
# Wine links the profile's Desktop and Documents folders to the home folder:
# give it one of the demo's own, so that nothing lands in the real one.
export HOME="$out/home"
mkdir -p "$HOME"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# ------------------------------------------------------------------ distribution
step "1. the distribution: tools/make-distribution from samples/product"
product="$out/product"
cp -r samples/product "$product"
# A larger data file, so that the progress window is on the screen long
# enough to be seen: made here, not kept in the repository.
python3 - "$product/LIB/KVforSTL_big.dat" <<'EOF'
import random, sys
r = random.Random(4)
words = ["vector", "list", "map", "set", "iterator", "algorithm", "template", "deque", "begin", "end"]
with open(sys.argv[1], "w") as f:
    for i in range(900000):
        f.write(" ".join(r.choice(words) for _ in range(8)) + "\n")
EOF
tools/make-distribution --product "$product" --texts samples/texts --program "$wbin/kvsetup.exe" \
  --out "$out/dist" --kvunzip "$root/build/native/bin/kvunzip"
ls -l "$out/dist"

# ------------------------------------------------------------------ the machine
step "2. a Wine prefix with Kavrino 4 installed and the uninstaller in the system folder"
"$loader" wineboot -i >/dev/null 2>&1
"$server" -w
drive_c="$WINEPREFIX/drive_c"
if [[ $bits == 32 ]]; then sys_host="$drive_c/windows/system32"; else sys_host="$drive_c/windows/system32"; fi
pf_host="$drive_c/Program Files"
user=$(ls "$drive_c/users" | grep -v -x -e Public -e public | head -n 1)
programs_host="$drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
desktop_host="$drive_c/users/$user/Desktop"
kv4="$pf_host/KV4"
mkdir -p "$kv4"
cp -r samples/base/. "$kv4/"
cp samples/base-system/kv4.dll "$sys_host/kv4.dll"
cp "$wbin/dravunel.exe" "$sys_host/dravunel.exe"
echo "base package: $kv4"
(cd "$kv4" && find . -type f | sort)

# The machine as a listing: every file with its checksum in the places the
# installer writes (destination, system folder, Start menu, desktop), and the
# file-association keys of the registry.
snapshot() {
  local d
  for d in "$kv4" "$sys_host" "$programs_host" "$desktop_host"; do
    [[ -d "$d" ]] || continue
    (
      cd "$d"
      find . -mindepth 1 -type d -printf "$d/%P/\n"
      find . -type f -print0 | xargs -0 -r sha256sum | awk -v d="$d" '{print d "/" substr($2, 3) " " substr($1, 1, 16)}'
    )
  done | sed "s|$drive_c|C:|" | LC_ALL=C sort
}

# run_setup NAME LOCALE ANSWERS...: runs setup.exe under Xvfb in Wine's virtual
# desktop, driven by the answers, and takes a screenshot of the screen while
# each window waits for its action and while the progress window moves.
run_setup() {
  local name=$1 locale=$2
  shift 2
  local dir="$out/run-$name"
  mkdir -p "$dir/frames"
  printf '%s\n' "$@" >"$dir/answers.txt"
  : >"$dir/transcript.txt"
  local rc=0
  LC_ALL=$locale KVSETUP_ANSWERS="$dir/answers.txt" KVSETUP_TRANSCRIPT="$dir/transcript.txt" \
    KVSETUP_ACTION_DELAY_MS=1500 DIR="$dir" LOADER="$loader" SERVER="$server" EXE="$out/dist/setup.exe" \
    IMPORT="$import" xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
      "$LOADER" explorer /desktop=kv,1024x768 "$EXE" >/dev/null 2>&1 &
      pid=$!
      n=0
      while kill -0 $pid 2>/dev/null; do
        lines=$(wc -l <"$DIR/transcript.txt")
        n=$((n + 1))
        "$IMPORT" -silent -window root "$DIR/frames/$(printf %04d $n)-$lines.png" 2>/dev/null || true
        sleep 0.25
      done
      wait $pid
      echo $? >"$DIR/rc"
      "$SERVER" -w' || rc=$?
  # Wine's desktop (explorer) gives its own exit code, not the program's: the
  # program's is the transcript's last line.
  rc=$(sed -n 's/^exit \([0-9]*\)$/\1/p' "$dir/transcript.txt" | tail -n 1)
  echo "${rc:-none}" >"$dir/exit-code"
  pick_frames "$dir"
  return 0
}

# pick_frames DIR: for every window that waited for an action, the last frame
# taken before that action was written; for the progress window, a frame taken
# while it was shown.
pick_frames() {
  local dir=$1 i=0 line lineno=0 shown_progress=0
  local frames
  frames=$(ls "$dir/frames" | sort)
  while IFS= read -r line; do
    lineno=$((lineno + 1))
    case "$line" in
      "window TInstF3"*) shown_progress=$lineno ;;
      "hide TInstF3")
        # A frame from the middle of the progress window's time.
        local mid
        mid=$(for f in $frames; do
          l=${f#*-}; l=${l%.png}
          if ((l >= shown_progress && l < lineno)); then echo "$f"; fi
        done | awk '{a[NR]=$0} END {if (NR) print a[int((NR+1)/2)]}')
        if [[ -n $mid ]]; then
          i=$((i + 1))
          cp "$dir/frames/$mid" "$out/shots/$(basename "$dir")-$(printf %02d $i)-progress.png"
        fi
        ;;
      "action "*)
        local before
        before=$(for f in $frames; do
          l=${f#*-}; l=${l%.png}
          if ((l < lineno)); then echo "$f"; fi
        done | tail -n 1)
        if [[ -n $before ]]; then
          i=$((i + 1))
          local what=${line#action }
          what=${what//[^A-Za-z0-9]/_}
          cp "$dir/frames/$before" "$out/shots/$(basename "$dir")-$(printf %02d $i)-before-$what.png"
        fi
        ;;
    esac
  done <"$dir/transcript.txt"
}

report_of() { grep '^message information' "$1/transcript.txt" | tail -n 1 | sed -E 's/^message information "[^"]*" "(.*)" \[OK\] -> OK$/\1/; s/\\r\\n/\n/g; s/\\"/"/g'; }

show_installation() {
  local dir=$1
  echo "--- the report:"
  report_of "$dir"
  echo
  echo "--- the installed tree (C:\\Program Files\\KV4):"
  (cd "$kv4" && find . -type f | sort)
  echo "--- the uninstall data file (UNINST\\kvforstl1_0.log):"
  iconv -f cp1251 -t utf-8 "$kv4/UNINST/kvforstl1_0.log" | tr -d '\r'
  echo "--- the shortcuts:"
  find "$programs_host" "$kv4/UNINST" -name '*.lnk' 2>/dev/null | sort | while read -r l; do
    echo "${l#"$drive_c"/}"
    lnkinfo "$l" 2>/dev/null | grep -E 'Local path|Command line arguments|Working directory' | sed 's/^\s*/    /' || true
  done
}

before=$(snapshot)
echo "$before" >"$out/text/machine-before.txt"

# ------------------------------------------------------------------ English
step "3. an English installation (answers: Install, then OK on the report)"
run_setup en C.UTF-8 "click Button4" "OK"
rc=$(cat "$out/run-en/exit-code")
echo "exit code $rc"
[[ $rc == 0 ]] || fail "the English installation ended with $rc, not 0"
show_installation "$out/run-en" | tee "$out/text/en-installation.txt"
[[ -f "$kv4/KVforSTL/KVforSTL.chm" ]] || fail "KVforSTL.chm was not installed"
[[ -f "$programs_host/KV for STL/KV for STL Uninstall.lnk" ]] || fail "the uninstall shortcut is missing"

# ------------------------------------------------------------------ uninstaller
step "4. the uninstaller on the English installation (answers: Yes, then OK)"
dir="$out/run-uninstall"
mkdir -p "$dir"
printf 'Yes\nOK\n' >"$dir/answers.txt"
set +e
KVSETUP_UI=script KVSETUP_ANSWERS="$dir/answers.txt" KVSETUP_TRANSCRIPT="$dir/transcript.txt" \
  "$loader" "$sys_host/dravunel.exe" 'C:\Program Files\KV4\UNINST\kvforstl1_0.log' </dev/null
rc=$?
set -e
echo "exit code $rc"
sed 's/\\r\\n/\n  /g' "$dir/transcript.txt" | grep -E '^message' || true
# The uninstaller leaves its data folder (UNINST) only when something could not go.
# Files placed in the system folder (the product's SYSTEM folder: kv4.dll) are
# shared with the base package and never recorded for the uninstaller: they
# stay updated. Everything else must be as before the installation.
after=$(snapshot)
system_files=$(cd "$product/SYSTEM" && find . -type f | sed "s|^\./|C:/windows/system32/|" | tr '\n' '|')
keep() { awk -v skip="$system_files" 'BEGIN { n = split(skip, s, "|"); for (i = 1; i <= n; i++) if (s[i] != "") k[tolower(s[i])] = 1 } { if (!(tolower($1) in k)) print }'; }
if [[ "$(echo "$after" | keep)" == "$(echo "$before" | keep)" ]]; then
  echo "the machine is as before the installation ($(echo "$after" | wc -l) files and folders compared;"
  echo "the system folder's $(echo "$system_files" | tr '|' ' ' | sed 's|C:/windows/system32/||g')stays updated, as system files do)"
else
  diff <(echo "$before" | keep) <(echo "$after" | keep) || true
  fail "the uninstaller left the machine different from before the installation"
fi

# ------------------------------------------------------------------ Russian
step "5. a Russian installation (ru_RU: the language dialog, Russian windows and report)"
run_setup ru ru_RU.UTF-8 "Russian" "click Button4" "OK"
rc=$(cat "$out/run-ru/exit-code")
echo "exit code $rc"
[[ $rc == 0 ]] || fail "the Russian installation ended with $rc, not 0"
show_installation "$out/run-ru" | tee "$out/text/ru-installation.txt"
head -c 200 "$kv4/UNINST/kvforstl1_0.log" | iconv -f cp1251 -t utf-8 | grep -q 'Удаление KV for STL' ||
  fail "the uninstall data file has no Russian header"

# ------------------------------------------------------------------ failure
step "6. a failed installation over the Russian one: a damaged volume rolls back"
before=$(snapshot)
python3 - "$out/dist/setup.dat" <<'EOF'
import sys
p = sys.argv[1]
data = bytearray(open(p, "rb").read())
# Damage the middle of the data, not the directory: an entry then fails its check.
mid = len(data) // 2
for i in range(mid, mid + 64):
    data[i] ^= 0x5A
open(p, "wb").write(data)
EOF
run_setup damaged C.UTF-8 "click Button4" "OK"
rc=$(cat "$out/run-damaged/exit-code")
echo "exit code $rc"
[[ $rc == 2 ]] || fail "the failed installation ended with $rc, not 2"
grep '^message error' "$out/run-damaged/transcript.txt" | sed 's/\\r\\n/\n  /g' || fail "no data-copy error was shown"
after=$(snapshot)
echo "$after" >"$out/text/machine-after-rollback.txt"
if [[ "$after" == "$before" ]]; then
  echo "the machine is exactly as before the failed installation ($(echo "$after" | wc -l) files and folders compared)"
else
  diff <(echo "$before") <(echo "$after") || true
  fail "the roll-back left the machine different"
fi

# ------------------------------------------------------------------ the page
step "7. the page"
# What a screenshot shows, from the action that followed it.
caption_of() {
  case $(basename "$1" .png | sed -E 's/^run-[a-z]+-[0-9]+-//') in
    before-click_Button4) echo "The main window; next, the user presses Install." ;;
    before-Russian) echo "The language dialog (a Russian system); next, the user chooses Russian." ;;
    before-English) echo "The language dialog (a Russian system); next, the user chooses English." ;;
    before-OK) echo "A message box; next, the user presses OK." ;;
    progress) echo "The progress window, below the main window, while the files are placed." ;;
    *) basename "$1" .png ;;
  esac
}
page="$out/index.html"
{
  echo '<!doctype html><meta charset="utf-8"><title>kvsetup demo</title>'
  echo '<style>body{font-family:sans-serif;max-width:1100px;margin:auto}img{max-width:100%;border:1px solid #888}pre{background:#f4f4f4;padding:8px}</style>'
  echo '<h1>kvsetup: the setup program at work</h1>'
  for run in en ru damaged; do
    case $run in
      en) echo '<h2>An English installation</h2>' ;;
      ru) echo '<h2>A Russian installation</h2>' ;;
      damaged) echo '<h2>A damaged volume: the data-copy error and the roll-back</h2>' ;;
    esac
    for shot in "$out"/shots/run-$run-*.png; do
      [[ -f $shot ]] || continue
      echo "<p>$(caption_of "$shot")</p><img src=\"shots/$(basename "$shot")\">"
    done
    case $run in
      en | ru) echo "<pre>$(sed 's/&/\&amp;/g; s/</\&lt;/g' "$out/text/$run-installation.txt")</pre>" ;;
      damaged) echo "<pre>$(grep '^message error' "$out/run-damaged/transcript.txt" | sed 's/\\r\\n/\n/g; s/&/\&amp;/g; s/</\&lt;/g')</pre>" ;;
    esac
  done
  echo '<h2>The uninstaller</h2>'
  echo "<pre>$(grep '^message' "$out/run-uninstall/transcript.txt" | sed 's/\\r\\n/\n/g; s/&/\&amp;/g; s/</\&lt;/g')</pre>"
} >"$page"

if ((failures > 0)); then
  say "$failures check(s) failed"
  echo "$page"
  exit 1
fi
say "every check held"
echo "$page"
