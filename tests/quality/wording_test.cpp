// The words of verdicts in the two languages: English as the files and outputs keep it, Russian
// with the numbers and signs unchanged.
#include "quality/wording.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vantrel::quality {
namespace {

TEST(Wording, LanguageOfCodesAndOfTheEnvironment) {
  EXPECT_EQ(LanguageOfCode("ru"), Language::kRussian);
  EXPECT_EQ(LanguageOfCode("ru_RU.UTF-8"), Language::kRussian);
  EXPECT_EQ(LanguageOfCode("en-GB"), Language::kEnglish);
  for (const char* other : {"", "r", "de_DE.UTF-8", "C", "C.UTF-8", "POSIX", "rus", "russian"})
    EXPECT_FALSE(LanguageOfCode(other)) << other;

  struct Case {
    std::map<std::string, std::string> env;
    Language expected;
  } cases[] = {
      {{}, Language::kEnglish},
      {{{"LANG", "ru_RU.UTF-8"}}, Language::kRussian},
      {{{"LANG", "de_DE.UTF-8"}}, Language::kEnglish},
      // The first variable that is set decides, as the C library reads them.
      {{{"LANG", "ru_RU.UTF-8"}, {"LC_ALL", "C"}}, Language::kEnglish},
      {{{"LANG", "en_GB.UTF-8"}, {"LC_MESSAGES", "ru_RU.UTF-8"}}, Language::kRussian},
      {{{"LANG", "en_GB.UTF-8"}, {"LANGUAGE", "ru:en"}}, Language::kRussian},
      // A LANGUAGE the program does not speak leaves it to the locale.
      {{{"LANG", "ru_RU.UTF-8"}, {"LANGUAGE", "de:fr"}}, Language::kRussian},
  };
  for (const Case& c : cases) {
    static const std::map<std::string, std::string>* env;
    env = &c.env;
    const Language got = LanguageOfEnvironment([](const char* name) -> const char* {
      const auto it = env->find(name);
      return it == env->end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(got, c.expected) << (c.env.empty() ? "(empty)" : c.env.begin()->second);
  }
}

TEST(Wording, VerdictsInBothLanguages) {
  const ProductCatalogue catalogue = DefaultCatalogue();
  MeasurementRecord octane;
  octane.par1 = 91.9f, octane.par2 = 82.9f;
  MeasurementRecord diesel;
  diesel.mode = 8, diesel.par1 = 44.9f, diesel.par2 = -20.0f;
  struct Case {
    const char* product;
    int mode;
    const MeasurementRecord& r;
    const char* russian;
  } cases[] = {
      {"AI-92", 0, octane, "не соответствует: ИОЧ 91.9 < 92.0, МОЧ 82.9 < 83.0 (GOST 32513)"},
      {"ДТ-З", 8, diesel, "не соответствует: ЦЧ 44.9 < 45.0 (GOST 305)"},
      {"", 0, octane, "не оценено: продукт не указан"},
      {"Nafta <1>", 0, octane, "не оценено: нет норм для «Nafta <1>»"},
      {"DT GOST 32511", 0, octane, "не оценено: режим не измеряет ни одной из величин ЦЧ"},
  };
  for (const Case& c : cases) {
    const Verdict v = JudgeResult(catalogue, c.product, c.mode, c.r);
    EXPECT_EQ(VerdictText(v, Language::kRussian), c.russian);
    // English is the text the files and outputs already hold.
    EXPECT_EQ(VerdictText(v, Language::kEnglish), v.Text());
  }

  // A borderline check keeps its numbers.
  Limit limit;
  limit.quantity = Quantity::kRon;
  limit.min = 95.0;
  limit.band = 0.3;
  const LimitCheck close{Quantity::kRon, 95.1, limit, Outcome::kBorderline};
  EXPECT_EQ(CheckText(close, Language::kEnglish), "RON 95.1 within 0.3 of 95.0");
  EXPECT_EQ(CheckText(close, Language::kRussian), "ИОЧ 95.1 в пределах 0.3 от 95.0");
  // A reason only the text knows stays as it is.
  Verdict unread;
  unread.reason = "the product catalogue cannot be read";
  EXPECT_EQ(NotJudgedText(unread, Language::kRussian), unread.reason);
}

}  // namespace
}  // namespace vantrel::quality
