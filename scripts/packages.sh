# Debian packages the project builds, runs and tests with; sourced by scripts/run and scripts/test.
ZOLB_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libqt6sql6-sqlite libsqlite3-dev libqt6sql6-psql
  libqrencode-dev libcurl4-openssl-dev
  libpoppler-qt6-dev libzbar-dev
  libpodofo-dev libssl-dev
  libcups2-dev libjpeg-dev
  fonts-liberation fonts-dejavu-core
  libxcb1-dev dpkg-dev
)
# Only the tests read PDFs and QR codes back, and compare with outside encoders; they query the
# database file with the stock sqlite3 shell and start a PostgreSQL server of their own, and an FTP
# an SFTP and an HTTPS server to publish to, and a CUPS server to print on; the installed desktop entry
# is validated, the Debian package checked by lintian, and the start is timed on a private X server.
ZOLB_TEST_PACKAGES=(poppler-utils zbar-tools qrencode sqlite3 postgresql desktop-file-utils xvfb
  python3-pyftpdlib openssh-server openssh-client openssl cups-daemon cups-client qpdf lintian)

zolb_install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

zolb_configure_and_build() {
  local build="$1"
  local launcher=()
  # Where ccache is installed, rebuilds of other checkouts of the project reuse its compiled files.
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="$ZOLB_ROOT" CCACHE_NOHASHDIR=1
  fi
  [ -f "$build/build.ninja" ] || cmake -S "$ZOLB_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
  cmake --build "$build" --parallel "$(nproc)"
}
