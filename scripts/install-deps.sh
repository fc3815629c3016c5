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

# The sound latency benchmark through PipeWire: a private pipewire and wireplumber, a dbus
# session for them, and tmux to read pw-top. PipeWire's ALSA plugin and PulseAudio server
# (pipewire-alsa, pipewire-pulse) are not installed, as they would make PipeWire ALSA's default
# and replace PulseAudio for the whole machine: the benchmark downloads and unpacks them for
# itself (tests/bench/pipewire_lib.sh).
if [ "${1:-}" = "--test" ]; then
    packages+=(pipewire pipewire-bin wireplumber dbus tmux)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
