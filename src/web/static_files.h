#pragma once
// The style sheet and the small script of the pages, built into the program.

#include <string_view>

namespace vantrel::web {

struct StaticFile {
  std::string_view name;
  std::string_view contentType;
  std::string_view content;
};

// The file of that name ("style.css", "app.js"); null when there is none.
const StaticFile* FindStaticFile(std::string_view name);

}  // namespace vantrel::web
