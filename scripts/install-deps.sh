#!/usr/bin/env bash
# Installs the Debian packages Darirudizi needs to build, run and test.
# Idempotent: when everything is already present it returns in about a second.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-documentation-tools
  libqt6sql6-sqlite libqt6help6 qt6-l10n-tools
  libacl1-dev libcap-dev libasound2-dev
  libssl-dev # OpenSSL's libcrypto computes the digests and the AES cipher
  libsystemd-dev # the services are listed by the service manager over sd-bus
  systemd dbus-daemon # the services tests compare with systemctl and run a private bus
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth poppler-utils locales openssl shared-mime-info
  dosfstools # the attribute tests make a FAT file system image
  pkexec # the background start at logon runs the program through it
  trayer # a tray host on the test display, for the tray of background checking
)

# Scheduled checks mail through /usr/sbin/sendmail. A mail system the administrator chose stays;
# only a machine with none gets Debian's exim, whose default configuration delivers local mail when
# sendmail is called, with no daemon and no network. The delivery test reads its mailbox for root.
if [ ! -e /usr/sbin/sendmail ]; then
  PACKAGES+=(exim4-daemon-light)
fi

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The locale test needs de_DE.UTF-8.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "Generating the de_DE.UTF-8 locale"
  if ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  fi
  as_root locale-gen >/dev/null
fi
