#pragma once
// The user's data and configuration folders as the XDG base directories name them: the
// variable when it holds an absolute path, else the usual folder under $HOME (under the
// current folder when there is no home).

#include <string>

namespace vantrel {

std::string XdgDataHome();    // $XDG_DATA_HOME, else ~/.local/share
std::string XdgConfigHome();  // $XDG_CONFIG_HOME, else ~/.config

}  // namespace vantrel
