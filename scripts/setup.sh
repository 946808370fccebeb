#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, and makes the test locales.
# Runs before every build, so when nothing is to be done it only reads (one dpkg query and one apt dry
# run) and prints nothing.
# - A missing package is installed: as root, or through sudo (which may ask for a password). Without
#   either, one line names the command to run as root, and the build stops.
# - A package older than the package lists offer is upgraded only where that asks for nothing: as root
#   or with a sudo that needs no password. Otherwise one line names the command, and the build goes on.
# - A held package (apt-mark hold) counts as installed and is never upgraded.
# apt changes only the packages named and what their new versions need, not every package built from
# the same source (APT::Get::Upgrade-By-Source-Package would bring the whole C library along with
# `locales`), and the line before each change names every package apt is about to change.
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

apt_options=(-o APT::Get::Upgrade-By-Source-Package=false --no-install-recommends)

# One query for the whole list: an absent name only leaves its line out.
declare -A state=()
while IFS=' ' read -r name want status; do
  if [ "$status" = installed ]; then
    if [ "$want" = hold ]; then state[$name]=held; else state[$name]=installed; fi
  fi
done < <(dpkg-query -W -f='${Package} ${db:Status-Want} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)

missing=() installed=() held=()
for p in "${packages[@]}"; do
  case "${state[$p]:-}" in
    installed) installed+=("$p") ;;
    held) held+=("$p") ;;
    *) missing+=("$p") ;;
  esac
done

# Who may change packages here, and whether that asks: "root", "sudo" (asks nothing), "sudo-asks"
# or "none". Found out only when something is to be changed, so a normal build never calls sudo.
how=""
find_how() {
  if [ "$(id -u)" -eq 0 ]; then how=root
  elif ! command -v sudo >/dev/null 2>&1; then how=none
  elif sudo -n true 2>/dev/null; then how=sudo
  else how=sudo-asks
  fi
}
as_root() {
  case "$how" in
    root) env DEBIAN_FRONTEND=noninteractive "$@" ;;
    # sudo drops the environment: the variable goes through `env` on its command line.
    sudo) sudo -n env DEBIAN_FRONTEND=noninteractive "$@" ;;
    *) sudo env DEBIAN_FRONTEND=noninteractive "$@" ;;
  esac
}
# apt-get install as root, quietly. Without apt-utils debconf says it delays the configuration: true,
# and nothing to act on.
apt_install() {
  as_root apt-get install -y -qq "${apt_options[@]}" "$@" \
    >/dev/null 2> >(grep -v '^debconf: delaying package configuration' >&2)
}
# How the user is told to run a command as root.
root_prefix() { if [ "$how" = none ]; then echo "as root: "; else echo "run: sudo "; fi; }

# apt-get's dry run of an install (no root needed, nothing changed): fills `adds`, `ups` and `removes`
# with every package it would install, upgrade or remove, and `outdated` with those of the list among
# the upgrades; false with apt's error lines in `apt_errors` where apt refuses.
adds=() ups=() removes=() outdated=() apt_errors=""
dry_run() {
  adds=() ups=() removes=() outdated=()
  local out word name version
  if ! out=$(LC_ALL=C apt-get -s -q "${apt_options[@]}" install "$@" 2>&1); then
    # The dependencies apt names as unmet say more than its closing error.
    apt_errors=$(printf '%s\n' "$out" | sed 's/^ *//' | grep -E '^(E: |[^ ]+ : |(Depends|PreDepends|Breaks|Conflicts): )' ||
      printf '%s\n' "$out" | tail -n 1)
    return 1
  fi
  while read -r word name version _; do
    case "$word" in
      Inst)
        if [ "${version#[}" = "$version" ]; then adds+=("$name"); else
          ups+=("$name")
          if [[ " ${packages[*]} " == *" $name "* ]]; then outdated+=("$name"); fi
        fi ;;
      Remv) removes+=("$name") ;;
    esac
  done <<<"$out"
}
# One line for each kind of change the last dry run found, naming every package.
say_changes() {
  if [ "${#adds[@]}" -gt 0 ]; then echo "setup: installing (a few minutes on a fresh system): ${adds[*]}"; fi
  if [ "${#ups[@]}" -gt 0 ]; then echo "setup: upgrading to the versions the package lists offer: ${ups[*]}"; fi
  if [ "${#removes[@]}" -gt 0 ]; then echo "setup: removing: ${removes[*]}"; fi
}

# Held at an older version than the lists offer: said, never changed.
if [ "${#held[@]}" -gt 0 ]; then
  behind=()
  while read -r name installed_version candidate; do
    if [ "$candidate" != "(none)" ] && dpkg --compare-versions "$candidate" gt "$installed_version"; then
      behind+=("$name")
    fi
  done < <(LC_ALL=C apt-cache policy "${held[@]}" 2>/dev/null |
    awk '/^[^ ]/{sub(":$","",$1); n=$1} /^  Installed:/{i=$2} /^  Candidate:/{print n, i, $2}')
  if [ "${#behind[@]}" -gt 0 ]; then
    echo "setup: held at an older version than the package lists offer, left as they are: ${behind[*]}"
  fi
fi

# Says why apt refused, naming the holds that may be the cause, and stops.
refused() {
  local holds
  printf '%s\n' "$apt_errors" | sed 's/^/setup: apt: /'
  holds=$(dpkg-query -W -f='${db:Status-Want} ${Package}\n' 2>/dev/null | awk '$1 == "hold" {print $2}' | tr '\n' ' ')
  if [ -n "$holds" ]; then echo "setup: held packages may be the cause: ${holds% } (apt-mark unhold releases one)"; fi
  exit 100
}

if [ "${#missing[@]}" -gt 0 ]; then
  find_how
  if [ "$how" = none ]; then
    echo "setup: missing Debian packages: ${missing[*]}; install them as root with: apt-get install --no-install-recommends ${missing[*]}"
    exit 1
  fi
  echo "setup: missing Debian packages: ${missing[*]}"
  echo "setup: updating the package lists (apt-get update)"
  as_root apt-get update -qq
  # Where nothing asks, what is there is brought to the newest version in the same step.
  targets=("${missing[@]}")
  if [ "$how" != sudo-asks ]; then targets+=("${installed[@]}"); fi
  dry_run "${targets[@]}" || refused
  say_changes
  apt_install "${targets[@]}"
  echo "setup: packages installed"
elif [ "${#installed[@]}" -gt 0 ]; then
  # A package older than the lists already offer is brought up to date, so that the build and the
  # tests use the libraries an up-to-date machine has.
  if ! dry_run "${installed[@]}"; then
    echo "setup: apt can't bring the packages up to date here ($(printf '%s' "$apt_errors" | head -n 1)); building with the versions installed"
  elif [ "${#outdated[@]}" -gt 0 ]; then
    find_how
    if [ "$how" = root ] || [ "$how" = sudo ]; then
      # Without the network the lists at hand still tell what to fetch; a failed fetch fails below.
      as_root apt-get update -qq || true
      names=("${outdated[@]}")
      if dry_run --only-upgrade "${names[@]}" && [ "${#ups[@]}" -gt 0 ]; then
        say_changes
        if apt_install --only-upgrade "${names[@]}"; then
          echo "setup: packages upgraded"
        else
          echo "setup: the upgrade failed; building with the versions installed"
        fi
      fi
    else
      echo "setup: newer versions offered of: ${outdated[*]}; building with the versions installed (to upgrade them, $(root_prefix)apt-get install --only-upgrade -o APT::Get::Upgrade-By-Source-Package=false ${outdated[*]})"
    fi
  fi
fi

# The locales the tests run under: a comma-decimal one proves that number texts ignore the user's locale;
# the Chinese one is the locale the program's users run, under which the tests check its texts; the others
# show that the program's Simplified Chinese and its dates hold under other CJK and European locales.
# They are enabled in /etc/locale.gen, so the locale-gen that every glibc update runs makes them again.
test_locales=(de_DE zh_CN zh_TW zh_HK ja_JP ko_KR fr_FR)

absent=() generate=0
for name in "${test_locales[@]}"; do
  if ! grep -q "^[[:space:]]*${name}\.UTF-8[[:space:]]\+UTF-8[[:space:]]*\$" /etc/locale.gen 2>/dev/null; then
    absent+=("$name")
  fi
  if ! locale -a 2>/dev/null | grep -qi "^${name}\.utf-\?8\$"; then generate=1; fi
done
if [ "${#absent[@]}" -gt 0 ] || [ "$generate" -eq 1 ]; then
  [ -n "$how" ] || find_how
  if [ "$how" = none ]; then
    echo "setup: the tests' locales are not made; as root run: bash $(readlink -f "$0")"
    exit 1
  fi
fi
for name in "${absent[@]}"; do
  line="${name}.UTF-8 UTF-8"
  echo "setup: enabling ${line} in /etc/locale.gen"
  if grep -q "^#[[:space:]]*${name}\.UTF-8[[:space:]]\+UTF-8[[:space:]]*\$" /etc/locale.gen 2>/dev/null; then
    as_root sed -i "s/^#[[:space:]]*\(${name}\.UTF-8[[:space:]]\+UTF-8\)[[:space:]]*\$/\1/" /etc/locale.gen
  else
    echo "$line" | as_root tee -a /etc/locale.gen >/dev/null
  fi
done
if [ "$generate" -eq 1 ]; then
  echo "setup: generating the locales the tests use (locale-gen)"
  # --keep-existing: the locales already made stay usable while the missing ones are made.
  as_root locale-gen --keep-existing >/dev/null
fi
