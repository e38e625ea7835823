# FFmpeg for Windows, which the program's video decoder (platform/media/FfmpegDecoder.cpp) links:
# DLLs built by scripts/ffmpeg.sh with MinGW-w64 into the cache. Sourced by windows.sh after
# scripts/ffmpeg.sh; build_windows_ffmpeg does it and sets ffmpeg_prefix.
build_windows_ffmpeg() { build_ffmpeg mingw-x64; }
