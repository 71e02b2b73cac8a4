#pragma once

namespace vantrel {
// Registers the program's pictures (they live in a static library).
void InitUiResources();
}  // namespace vantrel
