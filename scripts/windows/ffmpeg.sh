# FFmpeg for Windows, which the program's video decoder (platform/media/FfmpegDecoder.cpp) links:
# Debian's source of the version Debian ships, cross-built with MinGW-w64 as DLLs into the cache,
# with only what the videos need, and only its LGPL parts. Sourced by windows.sh after
# scripts/debian-sources.sh, whose fetch_debian_sources it uses; build_windows_ffmpeg does it
# all and sets ffmpeg_prefix.
# shellcheck disable=SC2154 # reads the build's shared variables, which settings.sh's head lists

# The videos are Windows Media Video 8 (WMV2) in ASF, with no sound. The decoder links avformat,
# avcodec, avutil and swscale, and reads the file through I/O of its own: no protocol, no sound
# resampling. No hardware decoding: a 224x168 WMV2 is nothing for the CPU, and no decoder of
# these videos has a hardware path. Nothing is found on the build machine (--disable-autodetect);
# Windows' own threads, which need no DLL.
ffmpeg_configure_args=(--enable-shared --disable-static --disable-programs --disable-doc
    --disable-autodetect --enable-w32threads --disable-network
    --disable-everything --enable-demuxer=asf --enable-decoder=wmv2
    --disable-avdevice --disable-avfilter --disable-swresample --enable-swscale)

# The version of Debian's source package, from the build system's own FFmpeg package.
ffmpeg_debian_version() { dpkg-query -W -f='${source:Version}' ffmpeg; }

# What the build is made from: Debian's source version and the configuration.
ffmpeg_recipe() {
    { ffmpeg_debian_version; printf '%s\n' "${ffmpeg_configure_args[@]}"; } | sha256sum | cut -c1-16
}

build_windows_ffmpeg() {
    local debian upstream
    debian=$(ffmpeg_debian_version)
    upstream=${debian#*:}
    upstream=${upstream%%-*}
    # Named for its processor: 64-bit Windows.
    ffmpeg_prefix=$cache/ffmpeg-$upstream-mingw-x64
    mkdir -p "$cache"
    (
        flock -n 9 || { log "waiting for the other build of FFmpeg in $ffmpeg_prefix"; flock 9; }
        build_windows_ffmpeg_here "$debian"
    ) 9>"$ffmpeg_prefix.lock"
}

build_windows_ffmpeg_here() {
    local debian=$1 recipe
    recipe=$(ffmpeg_recipe)
    if grep -qs "^recipe $recipe\$" "$ffmpeg_prefix/problab-ffmpeg-complete"; then
        log "using FFmpeg for Windows in $ffmpeg_prefix"
        return 0
    fi
    local start=$SECONDS work=$ffmpeg_prefix-work
    rm -rf "$ffmpeg_prefix" "$work"
    mkdir -p "$work"
    fetch_debian_sources "$work" "ffmpeg=$debian"
    local src
    src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'ffmpeg-*' | head -n1)
    log "building FFmpeg $debian for Windows with $qt_jobs jobs"
    (
        cd "$src" || exit 1
        ./configure --prefix="$ffmpeg_prefix" --target-os=mingw32 --arch=x86_64 \
            --cross-prefix=x86_64-w64-mingw32- --cc=x86_64-w64-mingw32-gcc-posix \
            --extra-version=debian-"$debian" "${ffmpeg_configure_args[@]}" \
            >"$work/configure.log" 2>&1 || { tail -n 30 "$work/configure.log" >&2; exit 1; }
        # LGPL only: configure names the licence that its choice of parts leaves.
        grep -q '^#define FFMPEG_LICENSE "LGPL version 2.1 or later"$' config.h ||
            { echo "windows.sh: FFmpeg is configured under another licence: $(grep FFMPEG_LICENSE config.h)" >&2; exit 1; }
        make -j "$qt_jobs" >"$work/make.log" 2>&1 || { tail -n 40 "$work/make.log" >&2; exit 1; }
        make install >>"$work/make.log" 2>&1 || { tail -n 40 "$work/make.log" >&2; exit 1; }
    )
    # Its licence and where its source is, for the packages.
    mkdir -p "$ffmpeg_prefix/share/problab"
    cp "$src/COPYING.LGPLv2.1" "$ffmpeg_prefix/share/problab/"
    echo "ffmpeg $debian" >"$ffmpeg_prefix/share/problab/debian-source"
    printf '%s s with %s jobs\nrecipe %s\n' "$((SECONDS - start))" "$qt_jobs" "$recipe" \
        >"$ffmpeg_prefix/problab-ffmpeg-complete"
    log "FFmpeg for Windows built: $((SECONDS - start)) s"
    rm -rf "$work"
}
