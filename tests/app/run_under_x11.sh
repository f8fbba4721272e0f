#!/bin/sh
# Runs a test program on an X server with Qt's xcb platform: a private Xvfb
# when xvfb-run is installed (scripts/setup.sh installs it), else the display
# already set. On the private server the openbox window manager runs too when
# it is installed (scripts/setup.sh installs it), so windows get frames and
# title bars as on a user's desktop. Exits 77 (skipped) with the reason when
# no X server can be had.
# Wayland is not used: it does not let a program place its own windows.
# X11_SCREEN sets the private server's screen (default 1280x800x24).
if command -v xvfb-run >/dev/null 2>&1; then
  marker=$(mktemp) || exit 1
  rm -f "$marker"
  xvfb-run -a -s "-screen 0 ${X11_SCREEN:-1280x800x24}" \
    sh -c 'n=${DISPLAY#:}; [ -S "/tmp/.X11-unix/X${n%%.*}" ] || exit 1
           touch "$0"
           wm=
           if command -v openbox >/dev/null 2>&1; then
             # openbox runs its start-up command once it manages the screen;
             # a window mapped before that gets no frame. A loaded machine can
             # take seconds: wait (bounded) while openbox runs.
             ready="$0.wm"
             openbox --startup "touch $ready" >/dev/null 2>&1 &
             wm=$!
             i=0
             while [ ! -e "$ready" ] && [ $i -lt 600 ] && kill -0 "$wm" 2>/dev/null; do
               sleep 0.05; i=$((i + 1))
             done
             if [ ! -e "$ready" ]; then
               echo "openbox did not start managing the screen (it ended, or took over 30 s)"
               kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null
               exit 1
             fi
             echo "window manager: openbox"
             rm -f "$ready"
           fi
           QT_QPA_PLATFORM=xcb "$@"
           rc=$?
           if [ -n "$wm" ]; then kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; fi
           exit $rc' "$marker" "$@"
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
