# FFmpeg for the builds that carry their own, the Windows one (scripts/windows/ffmpeg.sh) and
# the browser one (scripts/web.sh): Debian's source of the version Debian ships, built once into
# the cache for each target with only what the videos need and only its LGPL parts. Sourced
# after scripts/debian-sources.sh, whose fetch_debian_sources it uses; build_ffmpeg TARGET does
# it all and sets ffmpeg_prefix. The script that sources it gives cache, qt_jobs and log.
# shellcheck disable=SC2154 # cache, qt_jobs and log are the sourcing build's

# Every target's build: the libraries alone, and nothing found on the build machine.
ffmpeg_build_args=(--disable-programs --disable-doc --disable-autodetect)
# What the program's decoder needs of FFmpeg, on every target: the videos are Windows Media
# Video 8 (WMV2) in ASF, with no sound, read through the decoder's own I/O callbacks (no
# protocol) and converted with swscale (no sound resampling). No hardware decoding: a 224x168
# WMV2 is nothing for the CPU, and no decoder of these videos has a hardware path.
ffmpeg_decoder_args=(--disable-network --disable-everything --enable-demuxer=asf --enable-decoder=wmv2
    --disable-avdevice --disable-avfilter --disable-swresample --enable-swscale)

# The configure arguments of a target, besides the cross compiler that ffmpeg_cross_args names.
ffmpeg_target_args() {
    case $1 in
        # 64-bit Windows: DLLs, with Windows' own threads, which need no DLL.
        mingw-x64) printf '%s\n' --enable-shared --disable-static "${ffmpeg_build_args[@]}" --enable-w32threads \
            "${ffmpeg_decoder_args[@]}" ;;
        # Static libraries for emcc, single-threaded as the page is; no assembly, which is
        # written for real processors; the tools that the build runs on the build machine are
        # built by Debian's clang.
        wasm) printf '%s\n' --enable-static --disable-shared --disable-pthreads --disable-asm \
            --disable-runtime-cpudetect --disable-debug "${ffmpeg_build_args[@]}" "${ffmpeg_decoder_args[@]}" ;;
        *) log "no FFmpeg target $1"; return 2 ;;
    esac
}
ffmpeg_cross_args() {
    case $1 in
        mingw-x64) printf '%s\n' --target-os=mingw32 --arch=x86_64 --cross-prefix=x86_64-w64-mingw32- \
            --cc=x86_64-w64-mingw32-gcc-posix ;;
        wasm) printf '%s\n' --target-os=none --arch=x86_32 --enable-cross-compile --cc=emcc --cxx=em++ \
            --ar=emar --ranlib=emranlib --nm=llvm-nm-19 --host-cc=clang-19 ;;
    esac
}

# The version of Debian's source package, from the build system's own FFmpeg package.
ffmpeg_debian_version() { dpkg-query -W -f='${source:Version}' ffmpeg; }

# What a target's build is made from: Debian's source version and the configuration.
ffmpeg_recipe() {
    { ffmpeg_debian_version; ffmpeg_target_args "$1"; } | sha256sum | cut -c1-16
}

build_ffmpeg() {
    local target=$1 debian upstream
    debian=$(ffmpeg_debian_version)
    upstream=${debian#*:}
    upstream=${upstream%%-*}
    ffmpeg_prefix=$cache/ffmpeg-$upstream-$target
    mkdir -p "$cache"
    (
        flock -n 9 || { log "waiting for the other build of FFmpeg in $ffmpeg_prefix"; flock 9; }
        build_ffmpeg_here "$target" "$debian"
    ) 9>"$cache/ffmpeg-$upstream-$target.lock"
}

build_ffmpeg_here() {
    local target=$1 debian=$2 recipe
    recipe=$(ffmpeg_recipe "$target")
    if grep -qs "^recipe $recipe\$" "$ffmpeg_prefix/problab-ffmpeg-complete"; then
        log "using FFmpeg for $target in $ffmpeg_prefix"
        return 0
    fi
    local start=$SECONDS work=$ffmpeg_prefix-work args=()
    rm -rf "$ffmpeg_prefix" "$work"
    mkdir -p "$work"
    fetch_debian_sources "$work" "ffmpeg=$debian" >"$work/fetch.log" 2>&1 || {
        tail -n 20 "$work/fetch.log" >&2
        log "could not fetch Debian's source of ffmpeg $debian"
        return 1
    }
    local src
    src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'ffmpeg-*' | head -n1)
    mapfile -t args < <(ffmpeg_cross_args "$target"; ffmpeg_target_args "$target")
    log "building FFmpeg $debian for $target with $qt_jobs jobs"
    (
        cd "$src" || exit 1
        ./configure --prefix="$ffmpeg_prefix" --extra-version=debian-"$debian" "${args[@]}" \
            >"$work/configure.log" 2>&1 || { tail -n 30 "$work/configure.log" >&2; exit 1; }
        # LGPL only: configure names the licence that its choice of parts leaves.
        grep -q '^#define FFMPEG_LICENSE "LGPL version 2.1 or later"$' config.h ||
            { log "FFmpeg is configured under another licence: $(grep FFMPEG_LICENSE config.h)" >&2; exit 1; }
        make -j "$qt_jobs" >"$work/make.log" 2>&1 || { tail -n 40 "$work/make.log" >&2; exit 1; }
        make install >>"$work/make.log" 2>&1 || { tail -n 40 "$work/make.log" >&2; exit 1; }
    ) || { log "building FFmpeg for $target failed (logs in $work)"; return 1; }
    # Its licence and where its source is, for the packages.
    mkdir -p "$ffmpeg_prefix/share/problab"
    cp "$src/COPYING.LGPLv2.1" "$ffmpeg_prefix/share/problab/"
    echo "ffmpeg $debian" >"$ffmpeg_prefix/share/problab/debian-source"
    printf '%s s with %s jobs\nrecipe %s\n' "$((SECONDS - start))" "$qt_jobs" "$recipe" \
        >"$ffmpeg_prefix/problab-ffmpeg-complete"
    log "FFmpeg for $target built: $((SECONDS - start)) s"
    rm -rf "$work"
}
