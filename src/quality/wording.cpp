/*
 * Puts quantities, checks and verdicts into English or Russian words. The English side passes on
 * the texts that the quality functions already make; the Russian side takes names from one table
 * and rewrites the English text of a check, so both languages show the same numbers. VerdictText
 * sits on top and joins the outcome's word with the checks or with the reason for not judging. The
 * language itself comes from a code or from the environment, and nothing here keeps state between
 * calls.
 */
#include "quality/wording.h"

#include <array>
#include <cstdlib>

namespace vantrel::quality {
namespace {

struct QuantityWords {
  Quantity quantity;
  const char* russianName;
  const char* russianShort;
};

// A quantity without a row would be shown under the first row's words, so a new enumerator needs
// its row here and a larger array size.
constexpr std::array<QuantityWords, 5> kRussianQuantities = {{
    {Quantity::kRon, "Октановое число по исследовательскому методу", "ИОЧ"},
    {Quantity::kMon, "Октановое число по моторному методу", "МОЧ"},
    {Quantity::kAki, "Антидетонационный индекс", "АДИ"},
    {Quantity::kCetane, "Цетановое число", "ЦЧ"},
    {Quantity::kFreezing, "Температура застывания", "Т заст."},
}};

const QuantityWords& RussianOf(Quantity q) {
  for (const QuantityWords& w : kRussianQuantities)
    if (w.quantity == q) return w;
  return kRussianQuantities.front();  // unreachable: every enumerator has its row
}

bool Russian(Language l) { return l == Language::kRussian; }

std::string Quoted(const std::string& text, Language l) {
  return Russian(l) ? "\u00AB" + text + "\u00BB" : "\"" + text + "\"";
}

}  // namespace

std::optional<Language> LanguageOfCode(std::string_view code) {
  // A longer code counts only if its third character ends the language part: "ru_RU.UTF-8" gives
  // Russian, while "rus" and "POSIX" give nothing, as does the one-letter "C". Letters are
  // compared as they are, so "RU" names no language.
  if (code.size() < 2 || (code.size() > 2 && code[2] != '_' && code[2] != '-' && code[2] != '.'))
    return std::nullopt;
  const std::string_view base = code.substr(0, 2);
  if (base == "en") return Language::kEnglish;
  if (base == "ru") return Language::kRussian;
  return std::nullopt;
}

std::string_view CodeOf(Language language) { return Russian(language) ? "ru" : "en"; }

Language LanguageOfEnvironment(const char* (*getenv)(const char*)) {
  const auto get = [getenv](const char* name) -> std::string_view {
    // An unset variable becomes an empty view, so unset and empty are treated alike below.
    const char* v = getenv ? getenv(name) : std::getenv(name);
    return v ? std::string_view(v) : std::string_view();
  };
  // LANGUAGE is a list ("ru:en"); only its first entry counts here.
  std::string_view list = get("LANGUAGE");
  list = list.substr(0, list.find(':'));
  if (const auto l = LanguageOfCode(list)) return *l;
  // The first of these that is set decides, as setlocale reads them.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::string_view v = get(name);
    if (v.empty()) continue;
    // A set variable ends the search even when its language is not spoken here: LC_ALL=C with
    // LANG=ru_RU.UTF-8 gives English.
    return LanguageOfCode(v).value_or(Language::kEnglish);
  }
  return Language::kEnglish;
}

std::string_view QuantityName(Quantity q, Language language) {
  return Russian(language) ? RussianOf(q).russianName : InfoOf(q).name;
}

std::string_view QuantityShortName(Quantity q, Language language) {
  return Russian(language) ? RussianOf(q).russianShort : InfoOf(q).key;
}

std::string_view OutcomeText(Outcome o, Language language) {
  if (!Russian(language)) return OutcomeWord(o);
  switch (o) {
    case Outcome::kPass:
      return "соответствует";
    case Outcome::kBorderline:
      return "на границе нормы";
    case Outcome::kFail:
      return "не соответствует";
    case Outcome::kNotJudged:
      break;
  }
  return "не оценено";
}

std::string CheckText(const LimitCheck& c, Language language) {
  if (!Russian(language)) return c.Text();
  // The English text with the quantity's key and the words put into Russian: the numbers and
  // signs are the same.
  std::string text = c.Text();
  const std::string key = InfoOf(c.quantity).key;
  // Only a key at the very start is replaced; a text that starts otherwise keeps its beginning.
  if (text.compare(0, key.size(), key) == 0)
    text.replace(0, key.size(), QuantityShortName(c.quantity, language));
  for (const auto& [english, russian] :
       {std::pair<std::string_view, std::string_view>{" within ", " в пределах "},
        {" of ", " от "}}) {
    // A text without the word is left alone, so "RON 94.9 < 95.0" changes in its key only.
    const size_t at = text.find(english);
    if (at != std::string::npos) text.replace(at, english.size(), russian);
  }
  return text;
}

std::string NotJudgedText(const Verdict& v, Language language) {
  if (!Russian(language)) return v.reason;
  switch (v.why) {
    case NotJudgedWhy::kNoProduct:
      return "продукт не указан";
    case NotJudgedWhy::kNoSpecification:
      return "нет норм для " + Quoted(v.subject, language);
    case NotJudgedWhy::kNoLimits:
      return "у " + Quoted(v.subject, language) + " нет норм";
    case NotJudgedWhy::kNoneMeasured: {
      std::string limited;
      for (Quantity q : v.limited)
        limited += (limited.empty() ? "" : ", ") + std::string(QuantityShortName(q, language));
      return "режим не измеряет ни одной из величин " + limited;
    }
    case NotJudgedWhy::kOther:
      break;
  }
  return v.reason;
}

// A failed verdict leaves out its borderline checks: with RON failing and MON borderline, only RON
// is listed.
std::string ChecksText(const Verdict& v, Language language) {
  std::string out;
  for (const LimitCheck& c : v.checks)
    if (v.outcome == Outcome::kPass || c.outcome == v.outcome)
      out += (out.empty() ? "" : ", ") + CheckText(c, language);
  return out;
}

std::string VerdictText(const Verdict& v, Language language) {
  if (!Russian(language)) return v.Text();
  std::string word(OutcomeText(v.outcome, language));
  if (v.outcome == Outcome::kNotJudged) return word + ": " + NotJudgedText(v, language);
  // A pass is the bare word, without checks or standard; ChecksText gives its checks separately.
  if (v.outcome == Outcome::kPass) return word;
  std::string out = word + ": " + ChecksText(v, language);
  if (!v.standard.empty()) out += " (" + v.standard + ")";
  return out;
}

}  // namespace vantrel::quality
