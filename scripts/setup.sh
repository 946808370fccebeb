#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Idempotent: it installs only what is missing, and runs apt-get update once before that.
# Says one line per step it takes; prints nothing when everything is there.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-pdf-dev libgl-dev
  libgtest-dev libgmock-dev
  zlib1g-dev libexpat1-dev libssl-dev libcurl4-openssl-dev
  dbus dbus-bin dbus-daemon
  fonts-noto-cjk fonts-dejavu-core
  xvfb xauth
  locales
  desktop-file-utils
  poppler-utils
  usbmuxd
  curl python3
  libicu-dev
  qt6-translations-l10n libxcb1-dev
  tzdata ca-certificates
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "setup: missing Debian packages: ${missing[*]}"
  echo "setup: updating the package lists (apt-get update)"
  # sudo drops the environment: the variable goes through `env` on its command line.
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  echo "setup: installing them (a few minutes on a fresh system)"
  # Without apt-utils debconf says it delays the configuration: true, and nothing to act on.
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    >/dev/null 2> >(grep -v '^debconf: delaying package configuration' >&2)
  echo "setup: packages installed"
fi

# A comma-decimal locale lets the tests prove that number texts ignore the user's locale; the Chinese one
# is the locale the program's users run, under which the tests check its texts; under the other CJK ones
# the tests check that the texts keep their Simplified Chinese forms.
for name in de_DE zh_CN zh_TW zh_HK ja_JP ko_KR; do
  if ! locale -a 2>/dev/null | grep -qi "^${name}\.utf-\?8\$"; then
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    echo "setup: making the ${name}.UTF-8 locale the tests use"
    $sudo localedef -i "$name" -f UTF-8 "${name}.UTF-8" >/dev/null 2>&1 || true
  fi
done
