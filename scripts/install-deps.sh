#!/usr/bin/env bash
# Installs the Debian 12 packages that Kelvo needs: to build and play (no argument), or to
# build and run every test as well (--test). Uses sudo when not run as root, and skips
# apt-get altogether when everything is installed already.
set -euo pipefail

packages=(cmake make g++ pkg-config
          liballegro4-dev liballeggl4-dev libloadpng4-dev libfreetype-dev
          libgl-dev libglu1-mesa-dev libgl1-mesa-dri libx11-dev libxrandr-dev libxinerama-dev
          libasound2-dev)
if [ "${1:-}" = "--test" ]; then
    packages+=(xvfb xauth xdotool imagemagick sox x11-apps mesa-utils
               googletest libgtest-dev libbenchmark-dev util-linux procps
               desktop-file-utils appstream x11-utils man-db dpkg-dev file zlib1g-dev
               libxtst-dev lintian devscripts
               xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils)
fi

# The end-to-end tests under real window managers: openbox, mutter (GNOME's, which places
# windows its own way), and wmctrl to ask them for things.
if [ "${1:-}" = "--test" ]; then
    packages+=(openbox mutter wmctrl)
fi

# Full screen under Xwayland, as on a Wayland desktop: weston (its x11 backend inside an Xvfb
# gives Xwayland a seat) and Xwayland.
if [ "${1:-}" = "--test" ]; then
    packages+=(weston xwayland)
fi

# The sound through a desktop's sound server: a private PulseAudio (pactl, parec) reached through
# ALSA's PulseAudio plugin. The plugin turns ALSA's default output to a server only when one is
# reachable; the other tests keep every server out of reach.
if [ "${1:-}" = "--test" ]; then
    packages+=(pulseaudio pulseaudio-utils libasound2-plugins)
fi

# The same through PipeWire, beside PulseAudio (the sound-server test, and the sound latency
# benchmark): the graph (pipewire, pw-cli, pw-top), its session manager and a session bus of its
# own, and tmux for pw-top, which has no batch mode. Its
# PulseAudio server and its ALSA plugin are not installed: pipewire-pulse would become the user's
# server in place of PulseAudio, and pipewire-alsa would make PipeWire ALSA's default for every
# program (it removes PulseAudio). They are unpacked below instead, for the tests alone.
if [ "${1:-}" = "--test" ]; then
    packages+=(pipewire pipewire-bin wireplumber dbus dbus-daemon tmux)
fi

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# pipewire-pulse and pipewire-alsa of the installed pipewire's version, unpacked (not installed)
# into a folder of the tests' own, which tests/harness/pipewire_lib.sh reads (KELVO_PIPEWIRE_FILES
# moves it); done again whenever pipewire's version changes.
if [ "${1:-}" = "--test" ]; then
    files=${KELVO_PIPEWIRE_FILES:-/var/cache/kelvo-tests/pipewire}
    version=$(dpkg-query -W -f='${Version}' pipewire)
    if [ "$(cat "$files/version" 2>/dev/null)" != "$version" ]; then
        echo "Unpacking pipewire-pulse and pipewire-alsa $version into $files"
        debs=$(mktemp -d)
        trap 'rm -rf "$debs"' EXIT
        # Downloaded as the user who runs this (apt's sandbox user cannot write a private folder).
        (cd "$debs" && apt-get download -q -o APT::Sandbox::User="$(id -un)" \
            "pipewire-pulse=$version" "pipewire-alsa=$version" ||
            { "${sudo[@]}" apt-get update -qq &&
                apt-get download -q -o APT::Sandbox::User="$(id -un)" "pipewire-pulse=$version" "pipewire-alsa=$version"; })
        "${sudo[@]}" rm -rf "$files"
        "${sudo[@]}" mkdir -p "$files"
        for deb in "$debs"/*.deb; do "${sudo[@]}" dpkg-deb -x "$deb" "$files"; done
        echo "$version" | "${sudo[@]}" tee "$files/version" >/dev/null
    fi
fi
