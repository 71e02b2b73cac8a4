#pragma once
// The words of quantities and verdicts in the languages the program speaks: English (the
// words the files and the command line's machine-readable outputs keep) and Russian. Numbers
// keep the decimal point in every language, as the instrument shows them.

#include <optional>
#include <string>
#include <string_view>

#include "quality/quantities.h"
#include "quality/verdict.h"

namespace vantrel::quality {

enum class Language { kEnglish, kRussian };

// "en" / "ru" (also "ru_RU.UTF-8", "en-GB"): the language a code names, nothing for others.
std::optional<Language> LanguageOfCode(std::string_view code);
// The two-letter code, "en" or "ru".
std::string_view CodeOf(Language language);
// The language of the user's locale as the C library reads it: LANGUAGE's first entry, then
// LC_ALL, LC_MESSAGES and LANG; English when none names a spoken language. getenv stands in
// for the environment.
Language LanguageOfEnvironment(const char* (*getenv)(const char*) = nullptr);

// "Research octane number" / "Октановое число по исследовательскому методу".
std::string_view QuantityName(Quantity q, Language language);
// "RON" / "ИОЧ".
std::string_view QuantityShortName(Quantity q, Language language);
// "pass", "borderline", "fail", "not judged" and their Russian words.
std::string_view OutcomeText(Outcome o, Language language);

// One check: "ИОЧ 94.9 < 95.0", "ИОЧ 95.1 в пределах 0.3 от 95.0".
std::string CheckText(const LimitCheck& check, Language language);
// Why the verdict was not judged, in the language (the reason text itself for kOther).
std::string NotJudgedText(const Verdict& verdict, Language language);
// The checks that led to the verdict's outcome (every check for a pass), joined by ", ".
std::string ChecksText(const Verdict& verdict, Language language);
// The verdict as a line: "fail: RON 94.9 < 95.0 (EN 228)"; in English exactly Verdict::Text().
std::string VerdictText(const Verdict& verdict, Language language);

}  // namespace vantrel::quality
