# FFmpeg for Windows, which Qt's FFmpeg media backend decodes the videos with: DLLs built by
# scripts/ffmpeg.sh with MinGW-w64 into the cache. Sourced by windows.sh after scripts/ffmpeg.sh;
# build_windows_ffmpeg does it and sets ffmpeg_prefix.
build_windows_ffmpeg() { build_ffmpeg mingw; }
