#pragma once
// A protocol with Latin and Cyrillic texts, two judged quantities and one flagged range: the
// test reads it back, the README's picture shows it.

#include "quality/product_catalogue.h"
#include "quality/sample_stats.h"
#include "report/protocol.h"
#include "report/protocol_texts.h"

namespace vantrel::report::test {

inline Protocol SampleProtocol(Language language = Language::kEnglish) {
  using namespace vantrel::quality;
  ProductSpec ai95 = *DefaultCatalogue().Find("AI-95");
  ai95.limits[0].repeatability = 0.3;  // RON
  const SampleStats stats = ComputeSampleStats(
      {
          {{Quantity::kRon, 95.1}, {Quantity::kMon, 84.6}, {Quantity::kAki, 89.85}},
          {{Quantity::kRon, 95.5}, {Quantity::kMon, 84.8}, {Quantity::kAki, 90.15}},
          {{Quantity::kRon, 95.3}, {Quantity::kMon, 84.7}, {Quantity::kAki, 90.0}},
      },
      &ai95);
  Protocol p;
  p.language = language;
  p.organisationName =
      "\u041E\u041E\u041E \u00AB\u0422\u043E\u043F\u043B\u0438\u0432\u043E-"
      "\u041A\u043E\u043D\u0442\u0440\u043E\u043B\u044C\u00BB";  // ООО «Топливо-Контроль»
  p.organisationAddress =
      "ul. Lesnaya 12, Tver / \u0443\u043B. \u041B\u0435\u0441\u043D\u0430"
      "\u044F 12, \u0422\u0432\u0435\u0440\u044C";  // ул. Лесная 12, Тверь
  p.protocolNumber = "2026-0042";
  p.date = "18.12.2026";
  p.product = "\u0410\u0418-95";  // АИ-95
  p.sampleId = "20261218-003";
  p.place = "\u0410\u0417\u0421 \u2116 7";  // АЗС № 7
  p.sampledAt = "18.12.2026 10:42:05";
  p.operatorName =
      "\u0418. \u041F. \u0421\u0438\u0434\u043E\u0440\u043E\u0432\u0430";  // И. П. Сидорова
  p.note = "Tank 3 <bottom> & top";
  p.instrumentId = "Vantrel analyser OKA-2";
  p.serialNumber = "00417";
  p.programVersion = "4.12";
  p.rows = MakeProtocolRows(stats, &ai95, language);
  p.temperature = "21.4 \u00B0C";
  p.correction = TextOf(ProtocolText::kCorrectionNone, language);
  p.conclusion = ConclusionText(JudgeSample(stats, &ai95, p.product), p.product, language);
  return p;
}

}  // namespace vantrel::report::test
