#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the third-party parts of vespra.exe (Qt 6 base, SQLCipher with
# libtomcrypt, libsodium) for x86_64-w64-mingw32 from Debian's own source
# packages, and keeps them in a cache folder outside the clone, keyed by the
# source versions and the build options. Idempotent: a second run with the
# same key does nothing. Prints the prefix they are installed in.
#
# Sources come through a deb-src entry of this script's own (its own sources
# file, list and cache folders), so the machine's apt set-up is left as it is; apt
# checks the source packages' signatures and checksums as it always does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" --windows >&2

qt_version=6.4.2+dfsg-10
sqlcipher_version=3.4.1-2
tomcrypt_version=1.18.2-6
sodium_version=1.0.18-1+deb12u1
# Raise this with every change to how anything below is built: it is part of
# the cache folder's name, with the source versions.
options_revision=2
key=$(printf '%s\n' "$qt_version" "$sqlcipher_version" "$tomcrypt_version" "$sodium_version" "$options_revision" |
  sha256sum | cut -c1-16)
cache=${VESPRA_WINDOWS_CACHE:-/var/cache/vespra-windows}
prefix="$cache/$key/prefix"
if [ -f "$cache/$key/done" ]; then echo "$prefix"; exit 0; fi

# Each stage leaves a stamp, so that a run that was stopped goes on where it stopped.
work="$cache/$key/work"
mkdir -p "$work" "$prefix"
stage() { [ -f "$work/$1.done" ]; }
staged() { touch "$work/$1.done"; }
apt_dir="$cache/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
cat >"$apt_dir/sources.list.d/debian-src.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt_options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
             -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache")
# shellcheck source=apt-wait.sh
. "$root/scripts/apt-wait.sh"
cd "$work"
if ! stage sources; then
  apt_get "${apt_options[@]}" update -qq >&2
  for package in "qt6-base=$qt_version" "sqlcipher=$sqlcipher_version" "libtomcrypt=$tomcrypt_version" \
                 "libsodium=$sodium_version"; do
    apt-get "${apt_options[@]}" source --only-source "$package" >&2
  done
  staged sources
fi

host=x86_64-w64-mingw32
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
jobs=$(nproc)

# libsodium: static.
stage sodium || ( cd libsodium-1.0.18 && autoreconf -fi && ./configure --host=$host --prefix="$prefix" --disable-shared \
    --enable-static && make -j"$jobs" && make install ) >&2
staged sodium

# libtomcrypt, static, as SQLCipher's crypto provider (it needs no assembler
# and no Perl-configured build, unlike OpenSSL). Its math library is not
# needed: SQLCipher uses only AES, SHA1/SHA256 HMAC and PBKDF2.
stage tomcrypt || ( cd libtomcrypt-1.18.2 && make -j"$jobs" -f makefile CC="$CC" AR="$AR" RANLIB="$RANLIB" \
    CFLAGS="-O2 -DLTC_NOTHING -DLTC_RIJNDAEL -DLTC_CBC_MODE -DLTC_SHA1 -DLTC_SHA256 -DLTC_SHA512 -DLTC_HMAC \
            -DLTC_PKCS_5 -DLTC_FORTUNA -DLTC_HASH_HELPERS -DLTC_NO_TEST -DLTC_NO_FILE" library \
  && mkdir -p "$prefix/lib" "$prefix/include" && cp libtomcrypt.a "$prefix/lib/" \
  && cp src/headers/*.h "$prefix/include/" ) >&2
staged tomcrypt

# SQLCipher: static, the amalgamation with libtomcrypt.
stage sqlcipher || ( cd sqlcipher-3.4.1 && cp /usr/share/misc/config.sub /usr/share/misc/config.guess . \
  && config_TARGET_EXEEXT=.exe ./configure --build=x86_64-pc-linux-gnu --host=$host --prefix="$prefix" --disable-shared \
    --enable-static --disable-tcl --enable-tempstore=yes --disable-readline --with-crypto-lib=libtomcrypt \
    CFLAGS="-O2 -DSQLITE_HAS_CODEC -DSQLCIPHER_CRYPTO_LIBTOMCRYPT -I$prefix/include" \
    LDFLAGS="-L$prefix/lib" LIBS="-ltomcrypt" \
  && make -j"$jobs" BEXE= libsqlcipher.la sqlcipher.pc && make BEXE= lib_install \
  && mkdir -p "$prefix/include/sqlcipher" "$prefix/lib/pkgconfig" && cp sqlite3.h src/sqlite3ext.h "$prefix/include/sqlcipher/" \
  && cp sqlcipher.pc "$prefix/lib/pkgconfig/" ) >&2
staged sqlcipher

# Qt 6 base: shared, only Core, Gui, Widgets and the windows platform plugin,
# optimized for size.
qt_src=qt6-base-6.4.2+dfsg
# Debian's tarball leaves out the tablet headers (their licence); wine's
# LGPL ones declare the same interface.
mkdir -p "$qt_src/src/3rdparty/wintab"
cp /usr/include/wine/wine/windows/pktdef.h "$qt_src/src/3rdparty/wintab/"
# wine's header names its A/W types through wine's own macros: defined here as wine does.
{ sed -n '1,/#define __WINE_WINTAB_H/p' /usr/include/wine/wine/windows/wintab.h
  printf '%s\n' '#ifndef WINELIB_NAME_AW' '# ifdef UNICODE' '#  define WINELIB_NAME_AW(x) x##W' '# else' \
    '#  define WINELIB_NAME_AW(x) x##A' '# endif' '# define DECL_WINELIB_TYPE_AW(type) typedef WINELIB_NAME_AW(type) type;' \
    '#endif' '#ifndef API' '# define API WINAPI' '#endif'
  sed '1,/#define __WINE_WINTAB_H/d' /usr/include/wine/wine/windows/wintab.h
} >"$qt_src/src/3rdparty/wintab/wintab.h"
# What the program uses of Qt is Core, Gui and Widgets, and of those far from
# all: what it does not use is not built (on a new machine Qt is the longest
# part of a run). Qt's configure leaves out a feature whose condition names one
# of these too; were it one the program uses, its build would fail on it.
qt_unused=()
for feature in \
    mimetype sharedmemory systemsemaphore process processenvironment filesystemwatcher commandlineparser \
    concatenatetablesproxymodel identityproxymodel transposeproxymodel \
    pdf textodfwriter textmarkdownreader textmarkdownwriter movie undocommand undostack undogroup sessionmanager \
    imageformat_bmp imageformat_ppm imageformat_xbm freetype \
    graphicsview graphicseffect calendarwidget colordialog fontdialog filedialog filesystemmodel fontcombobox \
    wizard mdiarea dockwidget toolbox undoview keysequenceedit lcdnumber dial splashscreen syntaxhighlighter \
    columnview datetimeedit textbrowser \
    splitter progressdialog errormessage commandlinkbutton; do
  qt_unused+=("-DFEATURE_$feature=OFF")
done
mkdir -p qt-build
stage qt || ( cd qt-build && cmake -G Ninja "../$qt_src" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_EXE_LINKER_FLAGS_INIT= \
    -DCMAKE_INSTALL_PREFIX="$prefix/qt" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF -DFEATURE_dbus=OFF -DFEATURE_sql=OFF \
    -DFEATURE_network=OFF -DFEATURE_printsupport=OFF -DFEATURE_testlib=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_xml=OFF -DFEATURE_icu=OFF -DFEATURE_zstd=OFF -DFEATURE_jpeg=OFF -DFEATURE_system_zlib=OFF \
    -DFEATURE_sql_sqlite=OFF -DFEATURE_gif=OFF -DFEATURE_ico=ON \
    -DINPUT_harfbuzz=qt -DINPUT_libpng=qt -DINPUT_pcre=qt \
    -DFEATURE_optimize_size=ON -DCMAKE_CXX_FLAGS=-pipe -DCMAKE_C_FLAGS=-pipe "${qt_unused[@]}" \
  && ninja -j"$jobs" && ninja install ) >&2
staged qt
touch "$cache/$key/done"
rm -rf "$work"
echo "$prefix"
