# shellcheck shell=bash
# Shared helpers of the project's scripts. Sourced, not run.

# Debian packages each kind of work needs.
ZEPHRIN_BUILD_PACKAGES="cmake g++ make pkg-config unixodbc unixodbc-dev odbcinst libgtest-dev libgmock-dev libedit-dev libncurses-dev libcli11-dev"
ZEPHRIN_DRIVER_PACKAGES="libsqliteodbc odbc-postgresql odbc-mariadb"
ZEPHRIN_SERVER_PACKAGES="postgresql-15 mariadb-server mariadb-client"
ZEPHRIN_TOOL_PACKAGES="sqlite3 python3-pyodbc tmux"
ZEPHRIN_BENCH_PACKAGES="libbenchmark-dev qtbase5-dev libqt5sql5-odbc"
ZEPHRIN_DOCS_PACKAGES="doxygen"
# The optional Qt module, and the virtual X server its tests run under.
ZEPHRIN_QT_PACKAGES="qt6-base-dev xvfb xauth"

zephrin_say() { printf '%s\n' "$*" >&2; }
zephrin_die() { printf 'error: %s\n' "$*" >&2; exit 1; }

# Installs the Debian packages named that are not installed yet: through
# apt-get when running as root, through sudo when it works without a
# password, and otherwise stops with a message naming the packages.
zephrin_install_packages() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local run=()
  if [ "$(id -u)" -eq 0 ]; then
    run=()
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    run=(sudo -n)
  else
    zephrin_die "these Debian packages are missing: ${missing[*]}
Install them as root:  apt-get update && apt-get install -y ${missing[*]}"
  fi
  zephrin_say "Installing missing packages: ${missing[*]}"
  # Package look-ups find nothing on a new machine before the first update.
  if [ -z "${ZEPHRIN_APT_UPDATED:-}" ]; then
    "${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2 \
      || zephrin_die "apt-get update failed"
    export ZEPHRIN_APT_UPDATED=1
  fi
  # The server packages try to start their services; on machines without a
  # service manager that fails harmlessly ("policy-rc.d denied execution").
  "${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "${missing[@]}" >&2 || zephrin_die "apt-get install failed for: ${missing[*]}"
}

# Number of parallel build jobs: the machine's cores, or ZEPHRIN_JOBS.
zephrin_jobs() {
  if [ -n "${ZEPHRIN_JOBS:-}" ]; then echo "$ZEPHRIN_JOBS"; else nproc 2>/dev/null || echo 2; fi
}

zephrin_now() { date +%s.%N; }
zephrin_elapsed() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }
