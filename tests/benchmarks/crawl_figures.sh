#!/bin/bash
# The crawl's figures, whole-process: a generated site served by nginx on loopback, crawled
# by pelvaro-cli. Prints for 1,000 pages with 8 connections the wall time of the first crawl
# and of a re-crawl answered by 304, and for 10,000 pages the peak memory.
#   tests/benchmarks/crawl_figures.sh [BUILD_DIR]   (default build/dev; needs nginx)
set -euo pipefail
build=$(realpath "${1:-build/dev}")
cli="$build/pelvaro-cli"
work=$(mktemp -d)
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
    /usr/bin/time -f '%e %M' -o "$work/time" "$cli" --home "$work/home" site crawl "$site" "$@" > /dev/null || true
    cat "$work/time"
}

mkdir -p "$work/home"
export XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
for pages in 1000 10000; do
    rm -rf "$work/site" "$work/cache"
    "$build/tests/bench_site_writer" "$work/site" "$origin" "$pages" > /dev/null
    serve "$work/site"
    echo "{\"URLEdit\":\"$origin/\"}" > "$work/site.json"
    "$cli" --home "$work/home" site new "$work/s$pages.sit" --from "$work/site.json"
    limit=$((pages * 2))
    read -r wall1 kb1 < <(crawl "$work/s$pages.sit" --parallel 8 --max-pages $limit)
    read -r wall2 kb2 < <(crawl "$work/s$pages.sit" --parallel 8 --max-pages $limit)
    echo "$pages Seiten, 8 Verbindungen: erste Prüfung ${wall1} s (${kb1} KB Spitze)," \
         "erneute mit 304 ${wall2} s (${kb2} KB Spitze)"
done
