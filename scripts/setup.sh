#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Idempotent: it installs only what is missing or older than the package lists offer, and runs apt-get
# update once before that.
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

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# A package that is there but older than the lists already offer is upgraded, as `apt-get install` of it
# would do, so that the build and the tests use the libraries a user's up-to-date machine has. apt-get's
# dry run tells which (it needs no root and changes nothing); with a package missing the lists may not
# know it, and the install below takes the newer ones anyway.
outdated=()
if [ "${#missing[@]}" -eq 0 ]; then
  while read -r word name version _; do
    if [ "$word" = "Inst" ] && [ "${version#[}" != "$version" ]; then outdated+=("$name"); fi
  done < <(LC_ALL=C apt-get -s -qq install --no-install-recommends "${packages[@]}" 2>/dev/null || true)
fi

if [ "${#missing[@]}" -gt 0 ] || [ "${#outdated[@]}" -gt 0 ]; then
  if [ "${#missing[@]}" -gt 0 ]; then echo "setup: missing Debian packages: ${missing[*]}"; fi
  if [ "${#outdated[@]}" -gt 0 ]; then echo "setup: newer versions offered of: ${outdated[*]}"; fi
  echo "setup: updating the package lists (apt-get update)"
  # sudo drops the environment: the variable goes through `env` on its command line.
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  echo "setup: installing them (a few minutes on a fresh system)"
  # The whole list: what is missing is installed and what is there is brought to the newest version.
  # Without apt-utils debconf says it delays the configuration: true, and nothing to act on.
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${packages[@]}" \
    >/dev/null 2> >(grep -v '^debconf: delaying package configuration' >&2)
  echo "setup: packages installed"
fi

# The locales the tests run under: a comma-decimal one proves that number texts ignore the user's locale;
# the Chinese one is the locale the program's users run, under which the tests check its texts; the others
# show that the program's Simplified Chinese and its dates hold under other CJK and European locales.
# They are enabled in /etc/locale.gen, so the locale-gen that every glibc update runs makes them again.
test_locales=(de_DE zh_CN zh_TW zh_HK ja_JP ko_KR fr_FR)

generate=0
for name in "${test_locales[@]}"; do
  line="${name}.UTF-8 UTF-8"
  if ! grep -q "^[[:space:]]*${name}\.UTF-8[[:space:]]\+UTF-8[[:space:]]*\$" /etc/locale.gen 2>/dev/null; then
    echo "setup: enabling ${line} in /etc/locale.gen"
    if grep -q "^#[[:space:]]*${name}\.UTF-8[[:space:]]\+UTF-8[[:space:]]*\$" /etc/locale.gen 2>/dev/null; then
      $sudo sed -i "s/^#[[:space:]]*\(${name}\.UTF-8[[:space:]]\+UTF-8\)[[:space:]]*\$/\1/" /etc/locale.gen
    else
      echo "$line" | $sudo tee -a /etc/locale.gen >/dev/null
    fi
  fi
  if ! locale -a 2>/dev/null | grep -qi "^${name}\.utf-\?8\$"; then generate=1; fi
done
if [ "$generate" -eq 1 ]; then
  echo "setup: generating the locales the tests use (locale-gen)"
  # --keep-existing: the locales already made stay usable while the missing ones are made.
  $sudo locale-gen --keep-existing >/dev/null
fi
