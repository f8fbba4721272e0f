#!/bin/sh
# Runs a test program on an X server with Qt's xcb platform: a private Xvfb
# when xvfb-run is installed (scripts/setup.sh installs it), else the display
# already set. Exits 77 (skipped) with the reason when no X server can be had.
# Wayland is not used: it does not let a program place its own windows.
if command -v xvfb-run >/dev/null 2>&1; then
  marker=$(mktemp) || exit 1
  rm -f "$marker"
  xvfb-run -a -s "-screen 0 1280x800x24" \
    sh -c 'n=${DISPLAY#:}; [ -S "/tmp/.X11-unix/X${n%%.*}" ] || exit 1
           touch "$0"; QT_QPA_PLATFORM=xcb exec "$@"' "$marker" "$@"
  rc=$?
  if [ ! -e "$marker" ]; then
    echo "SKIPPED: xvfb-run could not start an X server (exit $rc)"
    exit 77
  fi
  rm -f "$marker"
  exit $rc
fi
case "$DISPLAY" in
  :*)
    # A local display answers on its socket.
    number=${DISPLAY#:}
    if [ -S "/tmp/.X11-unix/X${number%%.*}" ]; then
      QT_QPA_PLATFORM=xcb exec "$@"
    fi ;;
  ?*) QT_QPA_PLATFORM=xcb exec "$@" ;;
esac
echo "SKIPPED: no X server: xvfb-run is not installed and no local display answers"
exit 77
