#pragma once
// The pages' own words in English and Russian. The English text is the key, as in the
// window's translations; a text without a Russian form shows in English.

#include <string_view>

#include "web/request_parts.h"

namespace vantrel::web {

std::string_view Tr(Language language, std::string_view english);
// "en" or "ru", for the page's lang attribute and the switch.
std::string_view LanguageCode(Language language);

}  // namespace vantrel::web
