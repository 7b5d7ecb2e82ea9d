# A private X display and Wine prefix that last as long as the script.

export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
export PATH=$ROOT/cmake/scripts/wine:$PATH

prepare_wine_template() {
  [ -d "$SARN_WINE_TEMPLATE" ] && return
  say "Creating a Wine prefix (once)"
  local log=$SARN_CACHE/wine.log
  export WINEPREFIX=$SARN_WINE_TEMPLATE.part
  rm -rf "$WINEPREFIX"
  # A program that crashes must end at once: no crash dialog, and no debugger, which would inherit
  # the program's output and keep it open. The debugger named does not exist.
  (unset DISPLAY && wineboot --init &&
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f &&
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger \
      /t REG_SZ /d 'no-debugger.exe' /f &&
    wineserver -w) >"$log" 2>&1 9>&- || die "creating the Wine prefix failed (see $log)"
  echo disable >"$WINEPREFIX/.update-timestamp"
  mv "$WINEPREFIX" "$SARN_WINE_TEMPLATE"
}

# Named after the recipe above, so that a changed recipe makes a new template.
SARN_WINE_TEMPLATE=$SARN_CACHE/wine-template-$(declare -f prepare_wine_template | sha256sum | cut -c 1-12)
export SARN_WINE_TEMPLATE

stop_desktop() {
  wineserver -k 2>/dev/null || true
  [ -z "${XVFB_PID:-}" ] || kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$DESKTOP"
}

# The template's 600 MB of libraries are never written, so they are linked and not copied.
start_wine() {
  DESKTOP=$(mktemp -d "$SARN_CACHE/desktop.XXXXXX")
  export WINEPREFIX=$DESKTOP/wine SARN_DESKTOP=$DESKTOP
  trap stop_desktop EXIT
  cp -al "$SARN_WINE_TEMPLATE" "$WINEPREFIX"
  cp --remove-destination "$SARN_WINE_TEMPLATE"/*.reg "$WINEPREFIX"
}

# The Wine server of the prefix in use, as "<pid>:<start time>", or nothing when it has none.
wine_server() {
  local process
  for process in /proc/[0-9]*; do
    [[ $(readlink "$process/exe" 2>/dev/null) == */wineserver* ]] || continue
    tr '\0' '\n' 2>/dev/null <"$process/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    echo "${process#/proc/}:$(start_time "${process#/proc/}")"
  done
}

start_desktop() {
  start_wine
  mkfifo "$DESKTOP/display"
  Xvfb -displayfd 3 -screen 0 2560x1440x24 -nolisten tcp -noreset 3>"$DESKTOP/display" \
    >"$DESKTOP/xvfb.log" 2>&1 &
  XVFB_PID=$!
  local number
  read -r number <"$DESKTOP/display" || die "Xvfb did not start: $(cat "$DESKTOP/xvfb.log")"
  export DISPLAY=:$number XDG_RUNTIME_DIR=$DESKTOP LC_ALL=C.UTF-8
  unset WAYLAND_DISPLAY

  # The software driver gives the same pixels on every machine.
  export VK_ICD_FILENAMES=$(echo /usr/share/vulkan/icd.d/lvp_icd*.json | tr ' ' :)
  export VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation LP_NUM_THREADS=${LP_NUM_THREADS:-2}
  export ASAN_OPTIONS=detect_stack_use_after_return=0:allocator_may_return_null=1
  export LSAN_OPTIONS=suppressions=$ROOT/tests/support/leaks.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1
  # Closing the window ends the host without joining its threads.
  export TSAN_OPTIONS=ignore_noninstrumented_modules=1:report_thread_leaks=0:suppressions=$ROOT/tests/support/threads.supp

  # Wine's services inherit the output of whichever program starts them, and would keep a test's
  # pipe open until they end.
  wineserver -p >/dev/null 2>&1
  wine cmd /c exit </dev/null >/dev/null 2>&1
}
