# Sourced by the scripts that install or remove Debian packages.
#
# apt_get ARG...: apt-get ARG..., through sudo when not run as root. While another program holds
# the package manager's lock (a desktop's automatic updates hold it for minutes after boot), it
# says so and waits, up to APT_LOCK_WAIT seconds (15 minutes by default), instead of failing at
# once. apt-get's own lock timeout covers installing but not "update", so the wait is ours.

apt_get() {
  local sudo="" err status waited=0 limit=${APT_LOCK_WAIT:-900}
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  err=$(mktemp)
  while :; do
    status=0
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>"$err" || status=$?
    # A lock refused is said before apt-get changes anything: trying again is safe.
    if [ $status -eq 0 ] || ! grep -q "Could not get lock" "$err" || [ $waited -ge "$limit" ]; then break; fi
    if [ $((waited % 60)) -eq 0 ]; then
      echo "Waiting for the package manager: $(grep -m1 -o "It is held by .*" "$err" || echo "another program holds its lock")" \
        "(waited ${waited} s of at most ${limit} s)" >&2
    fi
    sleep 5
    waited=$((waited + 5))
  done
  cat "$err" >&2
  rm -f "$err"
  return $status
}
