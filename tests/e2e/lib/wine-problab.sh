#!/bin/sh
# Starts the Windows build's problab.exe (PROBLAB_EXE) under Wine, so that the end-to-end
# scripts can drive it as they drive the Linux binary.
exec "${WINE:-wine}" "${PROBLAB_EXE:?}" "$@"
