#!/usr/bin/env bash
# Builds the browser build's libraries once from Debian's source packages (apt-get source) with Debian's
# emscripten, into build/web-deps/prefix. A library is rebuilt only when its stamp is missing. The finished
# prefix is also kept outside the clone (NB_WEB_DEPS_CACHE, default ~/.cache/nightbeam/web-deps), under a
# key made of this script and the versions of emscripten and of every source package: a fresh clone on the
# same machine (CI's) takes it from there in seconds instead of building for ten minutes and more.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
DEPS=${NB_WEB_DEPS_DIR:-$ROOT/build/web-deps}
SRC=$DEPS/src
PREFIX=$DEPS/prefix
JOBS=${NB_JOBS:-4}
SHARED=${NB_WEB_DEPS_CACHE-${XDG_CACHE_HOME:-$HOME/.cache}/nightbeam/web-deps}
LIBRARIES=(zlib double-conversion pugixml sdl2 freetype sdl2-ttf sdl2-mixer libarchive sqlite headers)
SOURCE_PACKAGES=(zlib double-conversion pugixml libsdl2 freetype libsdl2-ttf libsdl2-mixer libarchive sqlite3
                 tinyobjloader)
mkdir -p "$SRC" "$PREFIX/include" "$PREFIX/lib" "$DEPS/stamps"

log() { printf '\033[1m[web-deps]\033[0m %s\n' "$*" >&2; }

# What the built prefix depends on: this script, the compiler, the newest version of each source package in
# the deb-src entries (what apt-get source fetches) and the header packages copied in.
cache_key() {
    {
        cat "$ROOT/tools/web/deps.sh"
        dpkg-query -W -f='${Package} ${Version}\n' emscripten nlohmann-json3-dev libstb-dev
        for p in "${SOURCE_PACKAGES[@]}"; do
            printf '%s %s\n' "$p" "$(apt-cache showsrc --only-source "$p" 2>/dev/null | sed -n 's/^Version: //p' |
                sort -V | tail -1)"
        done
    } | sha256sum | cut -c1-16
}

all_stamped() {
    for lib in "${LIBRARIES[@]}"; do [ -f "$DEPS/stamps/$lib" ] || return 1; done
}

# Kept for the next clone: copied beside the final name, then renamed, so a reader never sees half of it.
publish() {
    [ -n "$SHARED" ] && [ ! -f "$SHARED/$KEY/complete" ] || return 0
    local part=$SHARED/$KEY.part.$$
    if mkdir -p "$SHARED" && rm -rf "$part" && mkdir "$part" && cp -a "$PREFIX" "$part/prefix" &&
        touch "$part/complete" && rm -rf "$SHARED/$KEY" && mv "$part" "$SHARED/$KEY"; then
        log "kept in $SHARED/$KEY for the next clone"
    else
        rm -rf "$part"
        log "could not keep the libraries in $SHARED (the next clone builds them again)"
    fi
}

KEY=$(cache_key)
# A prefix built from other versions is built again (a tree from before the key was kept is taken as it is).
if [ -f "$DEPS/stamps/key" ] && [ "$(cat "$DEPS/stamps/key")" != "$KEY" ]; then
    log "the sources or the compiler changed since build/web-deps was built: building again"
    rm -rf "$PREFIX" "$DEPS/stamps" "$DEPS/build" "$SRC"
    mkdir -p "$SRC" "$PREFIX/include" "$PREFIX/lib" "$DEPS/stamps"
fi
if ! all_stamped && [ -n "$SHARED" ] && [ -f "$SHARED/$KEY/complete" ]; then
    log "libraries from $SHARED/$KEY"
    rm -rf "$PREFIX"
    cp -a "$SHARED/$KEY/prefix" "$PREFIX"
    for lib in "${LIBRARIES[@]}"; do touch "$DEPS/stamps/$lib"; done
fi
if all_stamped; then
    echo "$KEY" >"$DEPS/stamps/key"
    publish
    log "libraries ready in $PREFIX"
    exit 0
fi

# The Debian source package's newest version in the configured deb-src entries, unpacked once.
fetch() {
    local package=$1
    local dir
    dir=$(find "$SRC" -maxdepth 1 -type d -name "$2-[0-9]*" | head -1)
    if [ -z "$dir" ]; then
        log "apt-get source $package"
        (cd "$SRC" && apt-get source -qq "$package" >/dev/null && rm -f "${package}"_*)  # the tree is enough
        dir=$(find "$SRC" -maxdepth 1 -type d -name "$2-[0-9]*" | head -1)
    fi
    echo "$dir"
}

# emcmake configure + build + install of one CMake project; extra arguments go to the configure.
cmake_dep() {
    local name=$1 dir=$2; shift 2
    [ -f "$DEPS/stamps/$name" ] && return 0
    log "building $name"
    local start=$SECONDS
    rm -rf "$DEPS/build/$name"
    emcmake cmake -S "$dir" -B "$DEPS/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" \
        -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" >"$DEPS/build-$name.log" 2>&1 ||
        { tail -30 "$DEPS/build-$name.log"; exit 1; }
    cmake --build "$DEPS/build/$name" -j "$JOBS" >>"$DEPS/build-$name.log" 2>&1 &&
        cmake --install "$DEPS/build/$name" >>"$DEPS/build-$name.log" 2>&1 ||
        { tail -30 "$DEPS/build-$name.log"; exit 1; }
    log "$name built in $((SECONDS - start)) s"
    touch "$DEPS/stamps/$name"
}

# zlib: Debian's tree lacks what its CMake file lists for Windows; its few sources build directly.
if [ ! -f "$DEPS/stamps/zlib" ]; then
    dir=$(fetch zlib zlib)
    log "building zlib"
    [ -f "$dir/zconf.h" ] || mv "$dir/zconf.h.included" "$dir/zconf.h"
    mkdir -p "$DEPS/build/zlib"
    for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees \
             uncompr zutil; do
        emcc -O2 -DHAVE_UNISTD_H -DHAVE_STDARG_H -c "$dir/$f.c" -o "$DEPS/build/zlib/$f.o"
    done
    rm -f "$PREFIX/lib/libz.a"
    emar rcs "$PREFIX/lib/libz.a" "$DEPS/build/zlib"/*.o
    cp "$dir/zlib.h" "$dir/zconf.h" "$PREFIX/include/"
    touch "$DEPS/stamps/zlib"
fi
cmake_dep double-conversion "$(fetch double-conversion double-conversion)" -DBUILD_TESTING=OFF
cmake_dep pugixml "$(fetch pugixml pugixml)" -DPUGIXML_BUILD_TESTS=OFF
cmake_dep sdl2 "$(fetch libsdl2 libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
cmake_dep freetype "$(fetch freetype freetype)" -DFT_REQUIRE_ZLIB=ON -DZLIB_ROOT="$PREFIX" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cmake_dep sdl2-ttf "$(fetch libsdl2-ttf libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
    -DSDL2TTF_SAMPLES=OFF
# Only the game's own WAV clips play: every decoder is off.
cmake_dep sdl2-mixer "$(fetch libsdl2-mixer libsdl2-mixer)" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_DEPS_SHARED=OFF
# libarchive (the bundle reader): with zlib only. Its CMake file makes a shared and a static library, which
# emscripten both names libarchive.a: only the static one is built, and installed by hand.
if [ ! -f "$DEPS/stamps/libarchive" ]; then
    dir=$(fetch libarchive libarchive)
    log "building libarchive"
    start=$SECONDS
    if [ ! -f "$DEPS/build/libarchive/build.ninja" ]; then
        emcmake cmake -S "$dir" -B "$DEPS/build/libarchive" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" -DZLIB_ROOT="$PREFIX" \
            -DENABLE_TEST=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF \
            -DENABLE_CAT=OFF -DENABLE_ACL=OFF -DENABLE_XATTR=OFF -DENABLE_ICONV=OFF -DENABLE_OPENSSL=OFF \
            -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_LIBB2=OFF -DENABLE_LZ4=OFF -DENABLE_LZO=OFF \
            -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_BZip2=OFF -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF \
            -DENABLE_PCREPOSIX=OFF -DENABLE_PCRE2POSIX=OFF -DENABLE_CNG=OFF -DENABLE_ZLIB=ON -DENABLE_INSTALL=ON >"$DEPS/build-libarchive.log" 2>&1 ||
            { tail -30 "$DEPS/build-libarchive.log"; exit 1; }
    fi
    ninja -C "$DEPS/build/libarchive" -w dupbuild=warn -j "$JOBS" archive_static >>"$DEPS/build-libarchive.log" 2>&1 ||
        { tail -30 "$DEPS/build-libarchive.log"; exit 1; }
    cp "$DEPS/build/libarchive/libarchive/libarchive.a" "$PREFIX/lib/"
    cp "$dir/libarchive/archive.h" "$dir/libarchive/archive_entry.h" "$PREFIX/include/"
    log "libarchive built in $((SECONDS - start)) s"
    touch "$DEPS/stamps/libarchive"
fi

# SQLite: the amalgamation made from Debian's source tree (its generator needs tclsh), then one file.
if [ ! -f "$DEPS/stamps/sqlite" ]; then
    dir=$(fetch sqlite3 sqlite3)
    log "building sqlite"
    mkdir -p "$DEPS/build/sqlite"
    (cd "$DEPS/build/sqlite" && [ -f sqlite3.c ] || { "$dir/configure" --disable-tcl >/dev/null && make -j "$JOBS" sqlite3.c >/dev/null; })
    emcc -O2 -c "$DEPS/build/sqlite/sqlite3.c" -o "$DEPS/build/sqlite/sqlite3.o" -DSQLITE_OMIT_LOAD_EXTENSION \
        -DSQLITE_THREADSAFE=0 -DSQLITE_DEFAULT_MEMSTATUS=0
    emar rcs "$PREFIX/lib/libsqlite3.a" "$DEPS/build/sqlite/sqlite3.o"
    cp "$DEPS/build/sqlite/sqlite3.h" "$PREFIX/include/"
    touch "$DEPS/stamps/sqlite"
fi

# Header-only pieces come from the installed Debian packages (nlohmann-json3-dev, libstb-dev) and the
# tinyobjloader source package (its one source file is compiled with the game).
if [ ! -f "$DEPS/stamps/headers" ]; then
    cp -r /usr/include/nlohmann "$PREFIX/include/"
    mkdir -p "$PREFIX/include/stb"
    cp /usr/include/stb/stb_image.h /usr/include/stb/stb_image_write.h "$PREFIX/include/stb/"
    cp /usr/include/stb/stb_image.h /usr/include/stb/stb_image_write.h "$PREFIX/include/"
    dir=$(fetch tinyobjloader tinyobjloader)
    cp "$dir/tiny_obj_loader.h" "$dir/tiny_obj_loader.cc" "$PREFIX/include/"
    touch "$DEPS/stamps/headers"
fi
echo "$KEY" >"$DEPS/stamps/key"
publish
log "libraries ready in $PREFIX"
