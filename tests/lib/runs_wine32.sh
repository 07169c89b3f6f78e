#!/usr/bin/env bash
# Exits 0 where this machine runs the 32-bit Wine itself (not through an emulator).
source "$(dirname "$0")/suite.sh"
runs_wine32_here || exit 1
