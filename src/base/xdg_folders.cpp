/*
 * Resolves both folders through one helper that reads the environment afresh on every call and
 * neither creates the folder nor checks that it exists.
 */
#include "base/xdg_folders.h"

#include <cstdlib>

namespace vantrel {
namespace {

std::string Folder(const char* variable, const char* underHome) {
  const char* set = std::getenv(variable);
  if (set && *set == '/') return set;  // a relative one is to be ignored
  const char* home = std::getenv("HOME");
  // An empty HOME counts as none, giving "./.config" for the configuration folder.
  return std::string(home && *home ? home : ".") + underHome;
}

}  // namespace

std::string XdgDataHome() { return Folder("XDG_DATA_HOME", "/.local/share"); }
std::string XdgConfigHome() { return Folder("XDG_CONFIG_HOME", "/.config"); }

}  // namespace vantrel
