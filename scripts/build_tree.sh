# Sourced by the scripts that build in build/: the one configuration of that tree, so that
# none of them reconfigures what another left (a changed build type or flag rebuilds all).
# Optimised without debug information (a third of the compile time on a small machine), and a
# warning fails the build; `cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=RelWithDebInfo` gives
# a tree of its own to debug in.
configure_build_tree() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" \
    -DVANTREL_WERROR=ON >/dev/null
}
