# Sourced by the scripts that run Windows programs: owns one Xvfb and, per Windows build, one
# Wine prefix below the build folder and its wineserver; stops exactly what it started.
#   qvx_display_start [keep-display]
#                       starts a virtual display and sets DISPLAY; with keep-display an
#                       existing DISPLAY is used instead
#   qvx_wine_start BUILD_DIR win32|win64 [keep-display]
#                       sets WINEPREFIX, PATH and friends for that architecture, prepares the
#                       prefix, starts the services (and the display, if none is running yet)
#   qvx_wine_stop       stops the services of the current prefix
#   qvx_env_stop        stops everything (also run on exit)
#
# Debian's /usr/bin/wine picks the 32-bit loader whenever it is installed, even where the
# kernel cannot run it, and its wineboot and wineserver follow. So each build gets a private
# bin folder whose wine, wine64 and wineserver are the loader and server of its architecture;
# CMake's emulator ("wine") finds them there.

export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml,winealsa.drv,winepulse.drv="

qvx_xvfb_pid=""
qvx_wine_started=""
qvx_path_before_wine=${qvx_path_before_wine:-$PATH}

qvx_wine_stop() {
  if [ -n "$qvx_wine_started" ]; then
    wineserver -k >/dev/null 2>&1 || true
    qvx_wine_started=""
  fi
}

qvx_env_stop() {
  qvx_wine_stop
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

qvx_display_start() {
  local keep=${1:-}
  trap qvx_env_stop EXIT
  [ -n "$qvx_xvfb_pid" ] && return 0
  if [ "$keep" = keep-display ] && [ -n "${DISPLAY:-}" ]; then
    return 0
  fi
  local display i
  display=$(qvx_free_display) || { echo "no free X display" >&2; return 1; }
  Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  qvx_xvfb_pid=$!
  export DISPLAY=":$display"
  for i in $(seq 1 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; return 1; }
}

qvx_wine_start() {
  local build_dir arch=$2 keep=${3:-}
  build_dir=$(cd "$1" && pwd)
  local loader server
  case "$arch" in
    win32) loader=/usr/lib/wine/wine server=/usr/lib/wine/wineserver32 ;;
    win64) loader=/usr/lib/wine/wine64 server=/usr/lib/wine/wineserver64 ;;
    *) echo "qvx_wine_start: unknown architecture $arch" >&2; return 1 ;;
  esac
  [ -x "$loader" ] || { echo "qvx_wine_start: $loader is not installed" >&2; return 1; }
  qvx_wine_stop
  qvx_display_start "$keep"

  local bin="$build_dir/wine-bin"
  mkdir -p "$bin"
  # Scripts, not links: the loader names its preloader and the loader it execs after the name
  # it was started by, so a link called "wine" to the 64-bit loader looks for the 32-bit one.
  local name
  for name in wine wine64; do
    rm -f "$bin/$name"
    printf '#!/bin/sh\nexec %s "$@"\n' "$loader" >"$bin/$name"
    chmod +x "$bin/$name"
  done
  ln -sfn "$server" "$bin/wineserver"
  export PATH="$bin:$qvx_path_before_wine"
  export WINELOADER=$loader WINESERVER=$server WINEARCH=$arch
  export WINEPREFIX="$build_dir/wineprefix"

  if [ ! -f "$WINEPREFIX/.qvx-ready-3" ]; then
    rm -rf "$WINEPREFIX"
    if ! wine wineboot -i </dev/null >/dev/null 2>&1; then
      echo "qvx_wine_start: $loader could not make the prefix $WINEPREFIX" >&2
      return 1
    fi
    wineserver -w
    # Real fonts (Tahoma and the caption glyphs) instead of fallbacks.
    local fonts="$WINEPREFIX/drive_c/windows/Fonts"
    mkdir -p "$fonts"
    dpkg -L fonts-wine 2>/dev/null | grep -iE '\.(ttf|fon|ttc)$' | while read -r f; do
      cp -f "$f" "$fonts/" 2>/dev/null || true
    done
    # Xvfb has no window manager: Wine draws the captions itself, and its windows are not
    # handed to a manager (else hiding or destroying one waits two seconds for it).
    local value
    for value in Decorated Managed; do
      if ! wine reg add 'HKCU\Software\Wine\X11 Driver' /v "$value" /t REG_SZ /d N /f \
        </dev/null >/dev/null 2>&1; then
        echo "qvx_wine_start: could not set the X11 driver's $value in $WINEPREFIX" >&2
        return 1
      fi
    done
    wineserver -w
    touch "$WINEPREFIX/.qvx-ready-3"
  fi
  # Detached server and services, so that the programs we run do not wait on them. A server
  # left running for this prefix by an earlier run that was cut off goes first.
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot </dev/null >/dev/null 2>&1
  qvx_wine_started=1
}
