/*
 * Keeps the protocol's wording in one table, a row per text with its English and its Russian
 * pattern, and serves it by search. TextOf finds the raw pattern, Filled starts from that pattern
 * and puts arguments in place of its numbered markers, and EnglishTexts hands out the English
 * column. The table is constexpr and its rows point to string literals, so the views returned stay
 * valid for the whole run and the functions can be called in any order.
 */
#include "report/protocol_texts.h"

#include <array>
#include <vector>

namespace vantrel::report {
namespace {

struct Words {
  ProtocolText text;
  const char* english;
  const char* russian;
};

// The array takes its size from the rows, and a row is found by its enumerator, so its position
// matters only to the order of EnglishTexts. The compiler does not notice an enumerator without a
// row: TextOf then returns an empty view. Both patterns of a row must give a marker number the
// same meaning, though they may place the markers differently.
constexpr std::array kWords = {
    Words{ProtocolText::kTitle, "Protocol of analysis No. %1", "Протокол испытаний № %1"},
    Words{ProtocolText::kDocumentTitle, "Protocol of analysis %1", "Протокол испытаний %1"},
    Words{ProtocolText::kDate, "Date: %1", "Дата: %1"},
    Words{ProtocolText::kSampleHeading, "Sample", "Проба"},
    Words{ProtocolText::kProduct, "Product", "Продукт"},
    Words{ProtocolText::kSample, "Sample", "Номер пробы"},
    Words{ProtocolText::kPlace, "Place of sampling", "Место отбора пробы"},
    Words{ProtocolText::kMeasuredAt, "Measured at", "Время измерения"},
    Words{ProtocolText::kOperator, "Operator", "Оператор"},
    Words{ProtocolText::kNote, "Note", "Примечание"},
    Words{ProtocolText::kInstrumentHeading, "Instrument", "Прибор"},
    Words{ProtocolText::kIdentification, "Identification", "Идентификация"},
    Words{ProtocolText::kSerialNumber, "Serial number", "Заводской номер"},
    Words{ProtocolText::kProgramVersion, "Program version", "Версия программы"},
    Words{ProtocolText::kResultsHeading, "Results", "Результаты испытаний"},
    Words{ProtocolText::kQuantityColumn, "Quantity", "Показатель"},
    Words{ProtocolText::kUnitColumn, "Unit", "Ед. изм."},
    Words{ProtocolText::kResultColumn, "Result (mean, n)", "Результат (среднее, n)"},
    Words{ProtocolText::kLimitColumn, "Limit", "Норма"},
    Words{ProtocolText::kStandardColumn, "Standard", "Стандарт"},
    Words{ProtocolText::kVerdictColumn, "Verdict", "Оценка"},
    Words{ProtocolText::kNoRows, "No quantity of a specification was measured.",
          "Не измерен ни один показатель спецификации."},
    Words{ProtocolText::kTemperature, "Sample temperature: %1", "Температура пробы: %1"},
    Words{ProtocolText::kCorrection, "Correction of the instrument: %1", "Поправка прибора: %1"},
    Words{ProtocolText::kConclusionHeading, "Conclusion", "Заключение"},
    Words{ProtocolText::kAnalysedBy, "Analysed by:", "Испытания провёл:"},
    Words{ProtocolText::kApprovedBy, "Approved by:", "Утвердил:"},
    Words{ProtocolText::kNameAndSignature, "(name, signature)", "(Ф. И. О., подпись)"},
    Words{ProtocolText::kFooter, "Protocol No. %1 \u2014 page %2 of %3",
          "Протокол № %1 \u2014 страница %2 из %3"},
    Words{ProtocolText::kMeanOf, " (mean of %1)", " (среднее, n = %1)"},
    Words{ProtocolText::kRangeAbove, "range %1 above repeatability %2",
          "размах %1 больше предела повторяемости %2"},
    Words{ProtocolText::kCorrectionOn, "a non-zero correction was in force (%1 of %2 results)",
          "действовала ненулевая поправка (результатов: %1 из %2)"},
    Words{ProtocolText::kCorrectionNone, "none in force", "не действовала"},
    Words{ProtocolText::kCorrectionUnknown, "not known", "неизвестно"},
    Words{ProtocolText::kCorrectionSome, "none in force (%1 of %2 results known)",
          "не действовала (известно для результатов: %1 из %2)"},
    Words{ProtocolText::kMeets,
          "The sample meets the requirements of %1 in the quantities measured.",
          "Проба соответствует требованиям %1 по измеренным показателям."},
    Words{ProtocolText::kMeetsClose,
          "The sample meets the requirements of %1 with values close to a limit (%2); a repeat "
          "is advised.",
          "Проба соответствует требованиям %1, значения близки к границе нормы (%2); "
          "рекомендуется повторное испытание."},
    Words{ProtocolText::kFails, "The sample does not meet the requirements of %1: %2.",
          "Проба не соответствует требованиям %1: %2."},
    Words{ProtocolText::kNotJudged, "Not judged: %1.", "Не оценено: %1."},
    Words{ProtocolText::kSpecificationOf, "the specification of %1", "спецификации %1"},
    Words{ProtocolText::kResultKeys, "Results in the history: %1", "Результаты в архиве: %1"},
    Words{ProtocolText::kResultsDigest, "Digest of the results (SHA-256): %1",
          "Контрольная сумма результатов (SHA-256): %1"},
};

}  // namespace

// A language other than Russian gets the English pattern.
std::string_view TextOf(ProtocolText text, Language language) {
  for (const Words& w : kWords)
    if (w.text == text) return language == Language::kRussian ? w.russian : w.english;
  return {};  // unreachable: every text has its row
}

// Copies the pattern byte by byte and swaps markers as it meets them: kRangeAbove in English with
// "0.5" and "0.3" gives "range 0.5 above repeatability 0.3".
std::string Filled(ProtocolText text, Language language, std::initializer_list<std::string> args) {
  const std::string_view pattern = TextOf(text, language);
  const std::vector<std::string> parts(args);
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    // The zero byte stands for the end of the pattern, so a '%' in last place is copied as it is.
    const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    // A marker has one digit: "%12" is marker 1 followed by a plain "2". Zero means that no marker
    // digit follows.
    const size_t n = next >= '1' && next <= '9' ? static_cast<size_t>(next - '0') : 0;
    // A marker without an argument stays in the text: kFooter filled with one argument still shows
    // "%2" and "%3".
    if (pattern[i] == '%' && n >= 1 && n <= parts.size()) {
      out += parts[n - 1];
      // Steps onto the digit; the loop's own increment then passes it.
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// In row order, with the markers still in the patterns. Equal wordings are not merged: "Sample"
// comes twice, as heading and as caption, because the Russian texts differ.
std::vector<std::string_view> EnglishTexts() {
  std::vector<std::string_view> out;
  out.reserve(kWords.size());
  for (const Words& w : kWords) out.emplace_back(w.english);
  return out;
}

}  // namespace vantrel::report
