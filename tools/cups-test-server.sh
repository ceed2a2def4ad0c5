#!/usr/bin/env bash
# A private CUPS server with one PDF queue, for tests that print for real. Source this file, then
# call kp_cups_start before the tests and kp_cups_stop after them. The server lives in a temporary
# folder of its own (configuration, spool, logs, a domain socket), so it neither needs nor touches
# the machine's own CUPS set-up. It exports:
#   CUPS_SERVER        the server's domain socket, which libcups and Qt's print support then use
#   KP_TEST_PDF_QUEUE  the name of the PDF queue
#   KP_TEST_PDF_OUT    the folder where the cups-pdf backend writes the PDF of each job
# The queue prints through the cups-pdf backend, which reads only /etc/cups/cups-pdf.conf: its
# Out setting is "${HOME}/PDF" of the job's user, and that folder is what KP_TEST_PDF_OUT names.
# Every function returns 0, so a caller running under "set -e" goes on without printing tests when
# the server cannot start.

kp_cups__log() { echo "cups-test-server: $*" >&2; }

kp_cups__ppd() {
    local ppd
    for ppd in /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd; do
        [ -r "$ppd" ] && { echo "$ppd"; return 0; }
    done
    return 1
}

# The folder cups-pdf writes into for the current user, from its configuration's Out line.
kp_cups__out_dir() {
    local out home
    out=$(sed -n 's/^[[:space:]]*Out[[:space:]]\+//p' /etc/cups/cups-pdf.conf 2>/dev/null | tail -n 1)
    [ -n "$out" ] || out='${HOME}/PDF'
    home=$(getent passwd "$(id -un)" | cut -d: -f6)
    echo "${out//\$\{HOME\}/$home}"
}

kp_cups__write_config() {
    local dir=$1
    mkdir -p "$dir/etc/ppd" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log"
    chmod 0755 "$dir" "$dir/etc" "$dir/spool"
    chmod 1777 "$dir/spool/tmp"
    cat >"$dir/etc/cups-files.conf" <<EOF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
SystemGroup root
User lp
Group lp
EOF
    cat >"$dir/etc/cupsd.conf" <<EOF
LogLevel warn
Listen $dir/cups.sock
Browsing No
DefaultAuthType None
WebInterface No
MaxJobs 50
PreserveJobHistory No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
EOF
}

kp_cups_start() {
    local ppd dir i
    if ! command -v cupsd >/dev/null || ! [ -x /usr/lib/cups/backend/cups-pdf ]; then
        kp_cups__log "cupsd or the cups-pdf backend is missing; printing tests will skip"
        return 0
    fi
    if ! ppd=$(kp_cups__ppd); then
        kp_cups__log "no cups-pdf PPD found; printing tests will skip"
        return 0
    fi
    dir=$(mktemp -d "${TMPDIR:-/tmp}/kp-cups.XXXXXX") || return 0
    if ! kp_cups__write_config "$dir"; then
        kp_cups__log "could not write the server's configuration; printing tests will skip"
        rm -rf "$dir" || true
        return 0
    fi
    cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
    echo $! >"$dir/cupsd.pid"
    export KP_CUPS_DIR=$dir
    for i in $(seq 1 100); do
        [ -S "$dir/cups.sock" ] && break
        sleep 0.1
    done
    if ! [ -S "$dir/cups.sock" ]; then
        kp_cups__log "cupsd did not start; printing tests will skip"
        cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
        kp_cups_stop
        return 0
    fi
    export CUPS_SERVER=$dir/cups.sock
    # The PostScript step before the backend renders with cairo, which keeps the fonts' text
    # mapping: pdftotext then reads the printed texts back.
    if ! lpadmin -p KPTestPDF -E -v cups-pdf:/ -P "$ppd" -o printer-is-shared=false \
        -o pdftops-renderer-default=pdftocairo 2>"$dir/log/lpadmin.out"; then
        kp_cups__log "could not add the PDF queue; printing tests will skip"
        cat "$dir/log/lpadmin.out" >&2 || true
        kp_cups_stop
        return 0
    fi
    lpadmin -d KPTestPDF 2>/dev/null || true
    export KP_TEST_PDF_QUEUE=KPTestPDF
    KP_TEST_PDF_OUT=$(kp_cups__out_dir)
    export KP_TEST_PDF_OUT
    mkdir -p "$KP_TEST_PDF_OUT" || true
    kp_cups__log "CUPS at $CUPS_SERVER, queue $KP_TEST_PDF_QUEUE, PDFs in $KP_TEST_PDF_OUT"
}

kp_cups_stop() {
    local dir=${KP_CUPS_DIR:-} pid
    [ -n "$dir" ] || return 0
    if [ -r "$dir/cupsd.pid" ]; then
        pid=$(cat "$dir/cupsd.pid")
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        # wait only waits for a child of this shell: cupsd writes its cache as it stops, so the
        # folder is removed once it is gone.
        for _ in $(seq 1 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
    fi
    rm -rf "$dir" || true
    unset KP_CUPS_DIR CUPS_SERVER KP_TEST_PDF_QUEUE KP_TEST_PDF_OUT
}
