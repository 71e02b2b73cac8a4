# Sourced by the scripts that build in build/: the one configuration of that tree, so that
# none of them reconfigures what another left (a changed build type or flag rebuilds all).
# The tree is built as a distribution builds its package: Release with Debian's hardening
# flags (dpkg-buildflags: -O2, fortify, stack protector, relro, bind now, PIE) and without debug
# information, so the tests run the very programs scripts/package.sh packs from this tree.
# A warning fails the build. `cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=RelWithDebInfo`
# gives a tree of its own to debug in.
build_tree_flags() { # the dpkg-buildflags value of $1 (CPPFLAGS, CFLAGS, CXXFLAGS, LDFLAGS)
  DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g \
    dpkg-buildflags --get "$1"
}
configure_build_tree() {
  local cppflags ldflags
  cppflags=$(build_tree_flags CPPFLAGS)
  ldflags=$(build_tree_flags LDFLAGS)
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$cppflags $(build_tree_flags CFLAGS)" \
    -DCMAKE_CXX_FLAGS="$cppflags $(build_tree_flags CXXFLAGS)" \
    -DCMAKE_C_FLAGS_RELEASE=-DNDEBUG -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DVANTREL_WERROR=ON >/dev/null
}
