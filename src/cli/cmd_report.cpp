// The verdict poll prints for --product.
#include <cstdio>
#include <optional>
#include <string>

#include "cli/cli_runtime.h"
#include "measure/measurement_page_state.h"
#include "quality/product_catalogue.h"
#include "quality/verdict.h"

namespace vantrel::cli {
namespace {

// The catalogue, read once per run: a faulty file is reported once and judges nothing.
const quality::ProductCatalogue* Catalogue() {
  static std::optional<quality::CatalogueLoad> load;
  if (!load) {
    load = quality::LoadCatalogue(quality::DefaultCataloguePath());
    if (!load->error.empty()) PrintError("product catalogue: " + load->error);
  }
  return load->catalogue ? &*load->catalogue : nullptr;
}

}  // namespace

std::string PolledVerdictLine(const MeasurementPageState& page) {
  const std::string* product = PolledProduct();
  if (!product) return {};
  const quality::ProductCatalogue* catalogue = Catalogue();
  if (!catalogue) return "Verdict: not judged: the product catalogue cannot be read\n";
  return "Verdict: " +
         quality::JudgeResult(*catalogue, *product, page.selectedMode, page.current).Text() + "\n";
}

}  // namespace vantrel::cli
