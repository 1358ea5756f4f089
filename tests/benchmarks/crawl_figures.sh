#!/bin/bash
# The crawl's figures, whole-process: a generated site served by nginx on loopback, crawled
# by pelvaro-cli with 8 connections. Prints, for 1,000 and 10,000 pages as the generator
# writes them (about 0.4 KB each) and for 1,000 pages padded to 30 KB (the weight of an
# ordinary page), the wall time, CPU time and peak memory of a first crawl and of a re-crawl
# that nginx answers with 304 (medians of five rounds; each first crawl without the cache).
#   tests/benchmarks/crawl_figures.sh [BUILD_DIR]   (default build/dev; needs nginx)
set -euo pipefail
build=$(realpath "${1:-build/dev}")
cli="$build/pelvaro-cli"
work=$(mktemp -d)
chmod 755 "$work" # nginx started by root serves as nobody
trap 'kill $(cat "$work/nginx.pid" 2>/dev/null) 2>/dev/null || true; rm -rf "$work"' EXIT
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
origin="http://127.0.0.1:$port"

serve() { # serve FOLDER: (re)starts nginx on the port for FOLDER
    kill "$(cat "$work/nginx.pid" 2>/dev/null)" 2>/dev/null && sleep 0.5 || true
    {
        echo "pid $work/nginx.pid; error_log $work/error.log; daemon on;"
        echo "events {} http { access_log off; keepalive_requests 100000;"
        echo " types { text/html html; application/gzip gz; application/pdf pdf; text/plain txt; }"
        echo " server { listen 127.0.0.1:$port; root $1; etag on; charset utf-8;"
        awk '{ printf "  location = %s { return %s %s; }\n", $1, $2, $3 }' "$1/.umleitungen"
        echo " } }"
    } > "$work/nginx.conf"
    nginx -c "$work/nginx.conf" -p "$work"
}

crawl() { # crawl SITE ARGS...: prints wall seconds and peak KB
    local site=$1; shift
    /usr/bin/time -f '%e %M %U %S' -o "$work/time" "$cli" --home "$work/home" site crawl "$site" "$@" > /dev/null || true
    cat "$work/time"
}

# median "WALL KB USER SYS"...: the line of the median wall time, as "W s (CPU U+S s, KB KB)"
median() {
    printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p" |
        awk '{ printf "%s s (CPU %s+%s s, %s KB Spitze)", $1, $3, $4, $2 }'
}

mkdir -p "$work/home"
cp -r "$build/daten" "$work/home/"
export XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
for size in 1000:0 10000:0 1000:30; do
    pages=${size%:*} kb=${size#*:}
    rm -rf "$work/site" "$work/cache"
    if [ "$kb" = 0 ]; then
        "$build/tests/bench_site_writer" "$work/site" "$origin" "$pages" > /dev/null
    else
        "$build/tests/bench_site_writer" "$work/site" "$origin" "$pages" "$kb" > /dev/null
    fi
    serve "$work/site"
    echo "{\"URLEdit\":\"$origin/\"}" > "$work/site.json"
    rm -f "$work/s$pages.sit"
    "$cli" --home "$work/home" site new "$work/s$pages.sit" --from "$work/site.json"
    limit=$((pages * 2))
    sync
    firsts=() agains=()
    for round in 1 2 3 4 5; do
        rm -rf "$work/cache"
        firsts+=("$(crawl "$work/s$pages.sit" --parallel 8 --max-pages $limit)")
        agains+=("$(crawl "$work/s$pages.sit" --parallel 8 --max-pages $limit)")
    done
    echo "$pages Seiten (${kb} KB aufgefüllt), 8 Verbindungen, Median aus 5:" \
         "erste Prüfung $(median "${firsts[@]}"), erneute mit 304 $(median "${agains[@]}")"
done
