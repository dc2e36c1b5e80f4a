# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that build: every build of a run goes through one
# compiler cache, kept outside the clone as the Windows parts' cache is, so
# that a build whose flags another build of this or an earlier run shared
# (the package's, the Windows program's, a second run's) compiles nothing
# again; and Ninja, which starts each compiler as soon as it may.
if [ -n "${VESPRA_CCACHE_DIR:-}" ]; then
  export CCACHE_DIR=$VESPRA_CCACHE_DIR
elif [ "$(id -u)" -eq 0 ]; then
  export CCACHE_DIR=/var/cache/vespra-ccache
else
  export CCACHE_DIR=${XDG_CACHE_HOME:-$HOME/.cache}/vespra-ccache
fi
# Paths below the clone are hashed relative to the build folder, so that the
# package's copy of the tree (build/package/src) and a second clone share.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
export CMAKE_GENERATOR=Ninja

# configure_build FOLDER CMAKE_ARGUMENTS...: cmake's configure step, made anew
# where the folder was configured before with another generator (an older
# checkout's Makefiles), which cmake would refuse.
configure_build() {
  local folder=$1
  shift
  if [ -f "$folder/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$folder/CMakeCache.txt"; then
    rm -rf "$folder/CMakeCache.txt" "$folder/CMakeFiles"
  fi
  cmake -B "$folder" "$@" >/dev/null
}
