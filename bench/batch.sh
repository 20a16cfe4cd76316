#!/usr/bin/env bash
# Times the whole Start Converting job headless (bench/job_driver.cc) on whole batches, once
# with one tool run at a time (MaxToolRuns = 1) and once with the default, one run per core
# (key absent), and converts the same pages with GraphicsMagick, a vips page loop (one process
# per page) and ImageMagick. The inputs (bench/make_batch_corpus.cc): an A4 G4 fax file, a
# mixed batch in every layout of the bench corpus, a folder of small single-page scans, two
# files of 1x1 pages, one four times as long as the other, and one twenty times as long as the
# first sample of its memory. The folder of scans is also converted by one GraphicsMagick process
# (gm mogrify) and by `halcyra --convert` as a whole process, and the long one-pixel file's pages (split beforehand, untimed) by a plain loop
# of our converter. Prints pages per second for each, the job's all-cores time over its one-run
# time and milliseconds per page, then the job's memory over the memory file.
# Targets: all cores / one run at most 0.55 (on 2 cores) on the fax and 0.6 on the mixed batch;
# the scans on all cores in at most 0.5 of gm mogrify's time; the long one-pixel file on all
# cores in at most 0.5 of the converter loop's time; at most 5 ms per one-pixel page one run at
# a time, the long file's within 5% of the short one's; the job's and its tools' resident
# memory at the last page of the memory file at most 1.2 times what it was at its 1,000th page
# (100th for BENCH_SIZE=small).
#   bench/batch.sh [INPUT_DIR]   (holding fax-g4.tif, mixed/*.tif, scans/*.tif,
#                                 one-pixel-short.tif, one-pixel-long.tif, one-pixel-memory.tif)
#   BENCH_SIZE=small|full (default full) picks the generated inputs when no folder is given
#   (small: 20 fax pages, 20 files, 30 scans, 50, 200 and 2,000 one-pixel pages; full: 500,
#   200, 300, 1000, 4000 and 20,000);
#   BENCH_RUNS (default 3) runs of each, the median counts;
#   BENCH_PEERS (default "gm vips im") the peers to run, "" for none: the vips page loop alone
#   takes over ten minutes a run on the 4,000 one-pixel pages.
# The peers are installed when missing and the script runs as root; otherwise their rows say
# "not installed".
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
size="${BENCH_SIZE:-full}"
runs="${BENCH_RUNS:-3}"
build="$root/build-job-bench"
# shellcheck source=bench/corpus.sh
. "$root/bench/corpus.sh"
inputs="${1:-$(bench_batch_dir "$root" "$size")}"
cores=$(nproc)

# The peers by their full paths: /usr/local/bin may hold look-alikes.
gm=/usr/bin/gm
vips=/usr/bin/vips
vipsheader=/usr/bin/vipsheader
imagemagick=/usr/bin/convert-im6.q16
declare -A package=([gm]=graphicsmagick [vips]=libvips-tools [im]=imagemagick)
read -r -a peers <<<"${BENCH_PEERS-gm vips im}"
for peer in "${peers[@]}"; do
  [ -n "${package[$peer]:-}" ] || { echo "BENCH_PEERS: no peer $peer (gm, vips, im)" >&2 && exit 2; }
done
installed() {  # PEER
  case $1 in
    gm) [ -x "$gm" ] ;;
    vips) [ -x "$vips" ] && [ -x "$vipsheader" ] ;;
    im) [ -x "$imagemagick" ] ;;
  esac
}
need=()
for peer in "${peers[@]}"; do installed "$peer" || need+=("${package[$peer]}"); done
if [ ${#need[@]} -gt 0 ] && [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  { apt-get update -q && apt-get install -y -q --no-install-recommends "${need[@]}"; } \
    >/dev/null 2>&1 || echo "could not install ${need[*]}" >&2
fi

# The driver links the program's own libraries; it is built (Release) only when asked for.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j2 --target job_driver halcyra nconvert page_splitter make_batch_corpus >/dev/null
driver="$build/job_driver"
program="$build/src/program/halcyra"
nconvert="$build/tools/page_converter/nconvert"
splitter="$build/tools/page_splitter/page_splitter"
ensure_corpus "$build/tools/page_converter/bench/make_batch_corpus" "$inputs" "$size"

bench_temp

seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }
per_page_ms() { awk -v p="$1" -v s="$2" 'BEGIN { if (p > 0) printf "%.2f", 1000 * s / p; else print "-" }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
verdict() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v != "-" && v <= limit) ? "met" : "NOT met" }'; }
jpegs() { find "$1" -name '*.jpg' | wc -l; }

# run_job MAX_RUNS FILE...: one headless job ("" leaves MaxToolRuns absent); prints its seconds
# and the JPEGs it wrote.
run_job() {
  local max=$1 options=()
  shift
  [ -n "$max" ] && options=(--max-runs "$max")
  rm -rf "$work/out" && mkdir "$work/out"
  "$driver" "${options[@]}" "$work/out" "$@" 2>"$work/driver.err" || {
    cat "$work/driver.err" >&2
    return 1
  }
}

# The peers, one input file each, as a user would script them: FILE OUT_STEM.
peer_gm() { "$gm" convert "$1" +adjoin -quality 85 "$2-%d.jpg"; }
peer_vips() {
  local pages page
  pages=$("$vipsheader" -f n-pages "$1") || return
  for ((page = 0; page < pages; page++)); do
    "$vips" copy "$1[page=$page]" "$2_$page.jpg[Q=85]" || return
  done
}
peer_im() { "$imagemagick" "$1" -quality 85 "$2-%d.jpg"; }

# Peers that take the whole set at once: run_whole TOOL FILE... prints seconds and JPEGs.
# mogrify: one GraphicsMagick process for all the files (all in one folder).
# loop: our converter, one run per page file, the pages split beforehand (not timed).
# cli: the program itself, `halcyra --convert`, timed as a whole process (start-up included).
run_whole() {
  local tool=$1 start end
  shift
  rm -rf "$work/out" && mkdir "$work/out"
  case $tool in
    mogrify)
      local names=()
      for file in "$@"; do names+=("$(basename "$file")"); done
      start=$EPOCHREALTIME
      (cd "$(dirname "$1")" && "$gm" mogrify -output-directory "$work/out" -format jpg -quality 85 \
        "${names[@]}") >/dev/null 2>"$work/peer.err" || return
      end=$EPOCHREALTIME
      echo "$(seconds "$start" "$end") $(jpegs "$work/out")" ;;
    loop)
      if [ ! -e "$work/pages.of" ] || [ "$(cat "$work/pages.of")" != "$*" ]; then
        rm -rf "$work/pages" && mkdir "$work/pages"
        for file in "$@"; do "$splitter" "$file" "$work/pages/$(basename "$file" .tif)-" >/dev/null; done
        echo "$*" >"$work/pages.of"
      fi
      rm -f "$work/pages"/*.jpg
      start=$EPOCHREALTIME
      for page in "$work/pages"/*.tif; do "$nconvert" -q 85 -out jpeg "$page" || return; done
      end=$EPOCHREALTIME
      echo "$(seconds "$start" "$end") $(jpegs "$work/pages")" ;;
    cli)
      start=$EPOCHREALTIME
      HOME="$work" XDG_CONFIG_HOME="$work/config" "$program" --convert --output "$work/out" \
        --quality 85 "$@" >/dev/null 2>"$work/peer.err" || return
      end=$EPOCHREALTIME
      echo "$(seconds "$start" "$end") $(jpegs "$work/out")" ;;
  esac
}

# run_peer TOOL FILE...: converts the files in turn; prints its seconds and the JPEGs written,
# or fails with the file in $work/peer.file and the tool's messages in $work/peer.err.
run_peer() {
  local tool=$1 file start end
  shift
  rm -rf "$work/out" && mkdir "$work/out"
  start=$EPOCHREALTIME
  for file in "$@"; do
    "peer_$tool" "$file" "$work/out/$(basename "$file" .tif)" >/dev/null 2>"$work/peer.err" || {
      basename "$file" >"$work/peer.file"
      return 1
    }
  done
  end=$EPOCHREALTIME
  echo "$(seconds "$start" "$end") $(jpegs "$work/out")"
}

# Why a peer gave up, in one line: ImageMagick's stock policy refuses some files outright.
failure() {  # TOOL
  local policy='security policy|resources? exhausted|exceeds limit|ResourceLimit' message
  message=$(grep -m1 -iE "$policy" "$work/peer.err" || grep -v '^$' "$work/peer.err" | tail -1 || true)
  message="$(cat "$work/peer.file"): $(cut -c1-160 <<<"$message")"
  if [ "$1" = im ] && grep -qiE "$policy" "$work/peer.err"; then
    echo "refused by policy: $message"
  else
    echo "failed: $message"
  fi
}

declare -A label=([one]="job, one run" [all]="job, all cores ($cores)" [gm]=GraphicsMagick
  [vips]="vips page loop" [im]=ImageMagick [mogrify]="gm mogrify, 1 process"
  [loop]="converter loop" [cli]="halcyra --convert")
extra=()  # the whole-set peers of the next measure
row='%-18s %6s  %-20s %9s %9s %8s %9s\n'
declare -A summary

# measure KEY NAME FILE...: the job both ways and the peers on the files, round robin so that
# a burst of load elsewhere hits every one alike; prints the input's rows and keeps its figures
# in summary[KEY.*].
measure() {
  local key=$1 name=$2 tool run result secs count pages=""
  shift 2
  local -A times=() why=()
  local tools=(one all "${peers[@]}" "${extra[@]}")
  for tool in "${peers[@]}"; do installed "$tool" || why[$tool]="not installed"; done
  [[ " ${extra[*]} " == *" mogrify "* ]] && ! installed gm && why[mogrify]="not installed"
  for ((run = 0; run < runs; run++)); do
    for tool in "${tools[@]}"; do
      [ -n "${why[$tool]:-}" ] && continue
      case $tool in
        one) result=$(run_job 1 "$@") ;;
        all) result=$(run_job "" "$@") ;;
        mogrify | loop | cli) result=$(run_whole "$tool" "$@") || {
          why[$tool]="failed: $(grep -v '^$' "$work/peer.err" | tail -1 | cut -c1-160)"
          continue
        } ;;
        *) result=$(run_peer "$tool" "$@") || {
          why[$tool]=$(failure "$tool")
          continue
        } ;;
      esac
      read -r secs count <<<"$result"
      pages=${pages:-$count}
      if [ "$count" -ne "$pages" ]; then
        case $tool in
          one | all) echo "$name: the job wrote $pages JPEGs in one run, $count in another" >&2 && exit 1 ;;
          *) why[$tool]="failed: wrote $count JPEGs for $pages pages" && continue ;;
        esac
      fi
      times[$tool]+="$secs "
    done
  done
  local -A median_of=()
  for tool in "${tools[@]}"; do
    [ -n "${why[$tool]:-}" ] || median_of[$tool]=$(tr ' ' '\n' <<<"${times[$tool]}" | grep . | median)
  done
  local input=$name count_shown=$pages vs
  for tool in "${tools[@]}"; do
    if [ -n "${why[$tool]:-}" ]; then
      printf '%-18s %6s  %-20s %s\n' "$input" "$count_shown" "${label[$tool]}" "${why[$tool]}"
    else
      secs=${median_of[$tool]}
      vs=""
      [ "$tool" = all ] && vs=$(ratio "$secs" "${median_of[one]}")
      # shellcheck disable=SC2059 # the format is the table's row
      printf "$row" "$input" "$count_shown" "${label[$tool]}" "$secs" "$(rate "$pages" "$secs")" \
        "$(per_page_ms "$pages" "$secs")" "$vs"
    fi
    input="" count_shown=""
  done
  summary[$key.pages]=$pages
  summary[$key.ratio]=$(ratio "${median_of[all]}" "${median_of[one]}")
  for tool in "${extra[@]}"; do
    summary[$key.$tool]=$(ratio "${median_of[all]}" "${median_of[$tool]:-0}")
  done
  summary[$key.ms]=$(per_page_ms "$pages" "${median_of[one]}")
}

mixed=("$inputs"/mixed/*.tif)
# shellcheck disable=SC2059
printf "$row" input pages run seconds pages/s ms/page "all/one"
scans=("$inputs"/scans/*.tif)
measure fax fax-g4 "$inputs/fax-g4.tif"
measure mixed "mixed, ${#mixed[@]} files" "${mixed[@]}"
extra=(mogrify cli)
measure scans "scans, ${#scans[@]} files" "${scans[@]}"
extra=()
measure short one-pixel-short "$inputs/one-pixel-short.tif"
extra=(loop)
measure long one-pixel-long "$inputs/one-pixel-long.tif"
extra=()

# The memory file once, all cores: resident memory at an early page and at the last.
early=$([ "$size" = small ] && echo 100 || echo 1000)
rm -rf "$work/out" && mkdir "$work/out"
"$driver" --memory-at "$early" "$work/out" "$inputs/one-pixel-memory.tif" >"$work/memory" \
  2>"$work/driver.err" || { cat "$work/driver.err" >&2 && exit 1; }
read -r _ at_page early_job early_tools < <(grep '^rss' "$work/memory" | head -1)
read -r _ last_page last_job last_tools < <(grep '^rss' "$work/memory" | tail -1)
early_sum=$((early_job + early_tools))
last_sum=$((last_job + last_tools))

echo
growth=$(ratio "${summary[long.ms]}" "${summary[short.ms]}")
slowest=$(printf '%s\n' "${summary[short.ms]}" "${summary[long.ms]}" | sort -g | tail -1)
printf 'fax, %s pages: job all cores / one run %s on %s cores (target at most 0.55): %s\n' \
  "${summary[fax.pages]}" "${summary[fax.ratio]}" "$cores" "$(verdict "${summary[fax.ratio]}" 0.55)"
printf 'scans, %s files: job all cores / gm mogrify %s (target at most 0.5): %s\n' \
  "${summary[scans.pages]}" "${summary[scans.mogrify]}" "$(verdict "${summary[scans.mogrify]}" 0.5)"
printf 'one-pixel pages, %s: job all cores / converter loop %s (target at most 0.5): %s\n' \
  "${summary[long.pages]}" "${summary[long.loop]}" "$(verdict "${summary[long.loop]}" 0.5)"
printf 'mixed batch, %s files, %s pages: job all cores / one run %s on %s cores (target at most 0.6): %s\n' \
  "${#mixed[@]}" "${summary[mixed.pages]}" "${summary[mixed.ratio]}" "$cores" \
  "$(verdict "${summary[mixed.ratio]}" 0.6)"
printf 'one-pixel pages, job one run at a time: %s ms/page at %s pages, %s at %s pages (target at most 5): %s\n' \
  "${summary[short.ms]}" "${summary[short.pages]}" "${summary[long.ms]}" "${summary[long.pages]}" \
  "$(verdict "$slowest" 5)"
printf 'one-pixel pages: ms/page at %s pages over ms/page at %s pages %s (target at most 1.05): %s\n' \
  "${summary[long.pages]}" "${summary[short.pages]}" "$growth" "$(verdict "$growth" 1.05)"
growth_memory=$(ratio "$last_sum" "$early_sum")
printf 'memory, %s one-pixel pages: job + tools %s kB at page %s (job %s, tools %s), %s kB at page %s (job %s, tools %s), %s (target at most 1.2): %s\n' \
  "$last_page" "$early_sum" "$at_page" "$early_job" "$early_tools" "$last_sum" "$last_page" \
  "$last_job" "$last_tools" "$growth_memory" "$(verdict "$growth_memory" 1.2)"
