# Sourced by the scripts that run Windows programs: owns one Wine prefix below the build
# folder, one Xvfb and one wineserver, and stops exactly what it started.
#   qvx_wine_start BUILD_DIR [keep-display]
#                               sets WINEPREFIX, DISPLAY and friends, starts the services;
#                               with keep-display an existing DISPLAY is used instead of Xvfb
#   qvx_wine_stop               stops them (also run on exit)

export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml,winealsa.drv,winepulse.drv="
export WINEARCH=win32

qvx_xvfb_pid=""
qvx_wine_started=""

qvx_wine_stop() {
  if [ -n "$qvx_wine_started" ]; then
    wineserver -k >/dev/null 2>&1 || true
    qvx_wine_started=""
  fi
  if [ -n "$qvx_xvfb_pid" ]; then
    kill "$qvx_xvfb_pid" 2>/dev/null || true
    wait "$qvx_xvfb_pid" 2>/dev/null || true
    qvx_xvfb_pid=""
  fi
}

qvx_free_display() {
  local n
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
      echo "$n"
      return 0
    fi
  done
  return 1
}

qvx_wine_start() {
  local build_dir=$1 keep=${2:-}
  export WINEPREFIX="$build_dir/wineprefix"
  trap qvx_wine_stop EXIT

  if [ "$keep" != keep-display ] || [ -z "${DISPLAY:-}" ]; then
    local display
    display=$(qvx_free_display) || { echo "no free X display" >&2; return 1; }
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    qvx_xvfb_pid=$!
    export DISPLAY=":$display"
    local i
    for i in $(seq 1 100); do
      xdpyinfo >/dev/null 2>&1 && break
      sleep 0.1
    done
    xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; return 1; }
  fi

  if [ ! -f "$WINEPREFIX/.qvx-ready-2" ]; then
    rm -rf "$WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
    # Real fonts (Tahoma and the caption glyphs) instead of fallbacks.
    local fonts="$WINEPREFIX/drive_c/windows/Fonts"
    mkdir -p "$fonts"
    dpkg -L fonts-wine 2>/dev/null | grep -iE '\.(ttf|fon|ttc)$' | while read -r f; do
      cp -f "$f" "$fonts/" 2>/dev/null || true
    done
    # Xvfb has no window manager: Wine draws the captions itself, and its windows are not
    # handed to a manager (else hiding or destroying one waits two seconds for it).
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f \
      </dev/null >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
      </dev/null >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.qvx-ready-2"
  fi
  # Detached server and services, so that the programs we run do not wait on them.
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot </dev/null >/dev/null 2>&1
  qvx_wine_started=1
}
