/*
 * Turns English texts made by the core into the window's language at the moment they are shown.
 * The core passes finished sentences with their values already filled in, so ShownText finds the
 * template a sentence was made from, takes the values out and puts them into the translated
 * template. Cell values, mode names and column tool tips need no matching and are looked up
 * directly. The tables also mark their strings for Qt's translation tools, so a text worded
 * differently in the core and here is shown in English.
 */
#include "ui/core_texts.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <array>
#include <vector>

#include "journal/result_rows.h"

namespace vantrel {

namespace {

// Qt finds a translation by context and source text together, so this must stay equal to the
// context written in the QT_TRANSLATE_NOOP lines looked up with it. The macro itself only marks
// the string and yields it unchanged.
constexpr char kContext[] = "CoreTexts";

// Fixed texts and patterns of the core that reach the window. Long ones are written in
// pieces, which the check for a missing comma would take for a mistake.
// NOLINTBEGIN(bugprone-suspicious-missing-comma)
constexpr const char* kTexts[] = {
    // Message titles.
    QT_TRANSLATE_NOOP("CoreTexts", "Warning"),
    QT_TRANSLATE_NOOP("CoreTexts", "Error"),
    QT_TRANSLATE_NOOP("CoreTexts", "Attention!"),
    // Device and transfer messages and state lines.
    QT_TRANSLATE_NOOP("CoreTexts", "No answer from device"),
    QT_TRANSLATE_NOOP("CoreTexts", "Reading..."),
    QT_TRANSLATE_NOOP("CoreTexts", "Writing..."),
    QT_TRANSLATE_NOOP("CoreTexts", "OK"),
    QT_TRANSLATE_NOOP("CoreTexts", "OK; warning: %1"),
    QT_TRANSLATE_NOOP("CoreTexts", "Cancelled: nothing was written"),
    QT_TRANSLATE_NOOP("CoreTexts", "Cancelled"),
    QT_TRANSLATE_NOOP("CoreTexts", "Failed: %1"),
    // The question of a restore, with the summary of what it changes (%2) under it.
    QT_TRANSLATE_NOOP("CoreTexts", "New tables \n%1\n will write into device%2"),
    // Journal messages.
    QT_TRANSLATE_NOOP("CoreTexts",
                      "The workbook <%1> cannot be opened: %2. The list starts "
                      "empty; the workbook is left as it is."),
    QT_TRANSLATE_NOOP("CoreTexts",
                      "The journal <%1> was not rewritten: %2. It holds what it held before."),
    QT_TRANSLATE_NOOP("CoreTexts",
                      "The workbook <%1> was not rewritten: %2. It holds what it held before."),
    QT_TRANSLATE_NOOP("CoreTexts", "File <%1> in use, close it ..."),
    QT_TRANSLATE_NOOP("CoreTexts",
                      "The result was not recorded: the journal <%1> cannot be opened (%2)."),
    // After the more particular one above.
    QT_TRANSLATE_NOOP("CoreTexts", "The result was not recorded: %1."),
    QT_TRANSLATE_NOOP("CoreTexts", "The result is not deleted: %1."),
    QT_TRANSLATE_NOOP("CoreTexts",
                      "The result is deleted from the list only: %1. The files "
                      "hold what they held before."),
    QT_TRANSLATE_NOOP("CoreTexts",
                      "The result is in the list only: not in the workbook <%1> "
                      "(%2), not in the journal <%3> (%4)."),
    QT_TRANSLATE_NOOP("CoreTexts",
                      "The result is in the list and in the journal <%1> but not "
                      "in the workbook <%2>: %3."),
    QT_TRANSLATE_NOOP("CoreTexts",
                      "The result is in the list and in the workbook <%1> but not "
                      "in the journal <%2>: %3."),
    // Refusals of the measurement page and problems of a port.
    QT_TRANSLATE_NOOP("CoreTexts",
                      "The first correction value is not a number. Type a decimal "
                      "number such as 72.9 or 72,9; nothing was changed."),
    QT_TRANSLATE_NOOP("CoreTexts",
                      "The second correction value is not a number. Type a decimal "
                      "number such as 72.9 or 72,9; nothing was changed."),
    QT_TRANSLATE_NOOP("CoreTexts", "Nothing recorded: no result has come from the instrument yet."),
    QT_TRANSLATE_NOOP("CoreTexts",
                      "Nothing recorded: the last result was measured in another "
                      "mode. Wait for a result of the selected mode."),
    QT_TRANSLATE_NOOP("CoreTexts",
                      "Nothing recorded: the last result came before the instrument "
                      "was lost. Wait for a new result."),
    QT_TRANSLATE_NOOP("CoreTexts", "This result has been recorded already. Record it once more?"),
    // Verdicts: a limit a value is close to, and why a result was not judged.
    QT_TRANSLATE_NOOP("CoreTexts", "%1 within %2 of %3"),
    QT_TRANSLATE_NOOP("CoreTexts", "no product given"),
    QT_TRANSLATE_NOOP("CoreTexts", "no specification for \"%1\""),
    QT_TRANSLATE_NOOP("CoreTexts", "\"%1\" has no limits"),
    QT_TRANSLATE_NOOP("CoreTexts", "the mode measures none of %1"),
    // A port's problem in the status line: its path and why it is not the instrument's.
    QT_TRANSLATE_NOOP(
        "CoreTexts", "%1: permission denied — add your user to the group dialout and log in again"),
    QT_TRANSLATE_NOOP("CoreTexts", "%1: in use by another program"),
    QT_TRANSLATE_NOOP("CoreTexts", "%1: not present"),
    QT_TRANSLATE_NOOP("CoreTexts", "%1: not a serial device"),
    QT_TRANSLATE_NOOP("CoreTexts", "%1: no answer"),
    // Port caption and the information captions of the settings page.
    QT_TRANSLATE_NOOP("CoreTexts", "COM-port"),
    QT_TRANSLATE_NOOP("CoreTexts", "ID program"),
    QT_TRANSLATE_NOOP("CoreTexts", "ID device"),
    QT_TRANSLATE_NOOP("CoreTexts", "Program Ver."),
    QT_TRANSLATE_NOOP("CoreTexts", "Date/Ser.Num"),
    QT_TRANSLATE_NOOP("CoreTexts", "Time/Date"),
    QT_TRANSLATE_NOOP("CoreTexts", "Name/Load cnt"),
    // Captions of the value fields and of the correction edits.
    QT_TRANSLATE_NOOP("CoreTexts", "RON1"),
    QT_TRANSLATE_NOOP("CoreTexts", "RON2"),
    QT_TRANSLATE_NOOP("CoreTexts", "MON1"),
    QT_TRANSLATE_NOOP("CoreTexts", "MON2"),
    QT_TRANSLATE_NOOP("CoreTexts", "AKI"),
    QT_TRANSLATE_NOOP("CoreTexts", "ON+"),
    QT_TRANSLATE_NOOP("CoreTexts", "Cet."),
    QT_TRANSLATE_NOOP("CoreTexts", "T° Freezing"),
    QT_TRANSLATE_NOOP("CoreTexts", "CET Type"),
    QT_TRANSLATE_NOOP("CoreTexts", "Type"),
    QT_TRANSLATE_NOOP("CoreTexts", "% Clarity"),
    QT_TRANSLATE_NOOP("CoreTexts", "Epsilon"),
    QT_TRANSLATE_NOOP("CoreTexts", "Temp"),
    QT_TRANSLATE_NOOP("CoreTexts", "ALK"),
    QT_TRANSLATE_NOOP("CoreTexts", "Oil Manufacturer"),
    QT_TRANSLATE_NOOP("CoreTexts", "tangent d. "),
    QT_TRANSLATE_NOOP("CoreTexts", "Voltage kv"),
    // Column names of the results list (the workbook's header keeps them in English).
    QT_TRANSLATE_NOOP("CoreTexts", "Where"),
    QT_TRANSLATE_NOOP("CoreTexts", "Product"),
    QT_TRANSLATE_NOOP("CoreTexts", "Time"),
    QT_TRANSLATE_NOOP("CoreTexts", "Mode"),
    QT_TRANSLATE_NOOP("CoreTexts", "Cet"),
    QT_TRANSLATE_NOOP("CoreTexts", "T_Freez"),
    QT_TRANSLATE_NOOP("CoreTexts", "%/Pur"),
    QT_TRANSLATE_NOOP("CoreTexts", "Eps"),
    QT_TRANSLATE_NOOP("CoreTexts", "Sens"),
    QT_TRANSLATE_NOOP("CoreTexts", "ON"),
    QT_TRANSLATE_NOOP("CoreTexts", "Typ/AKI"),
    QT_TRANSLATE_NOOP("CoreTexts", "Alk/Pol"),
    QT_TRANSLATE_NOOP("CoreTexts", "Tga"),
    QT_TRANSLATE_NOOP("CoreTexts", "VBr"),
};
// NOLINTEND(bugprone-suspicious-missing-comma)

// The diesel type texts of a value cell, as the instrument's table words them.
constexpr const char* kValueTexts[] = {
    QT_TRANSLATE_NOOP("CoreTexts", "S (summer) "),
    QT_TRANSLATE_NOOP("CoreTexts", "W (winter) "),
    QT_TRANSLATE_NOOP("CoreTexts", "A (arctic) "),
};

// The instrument's mode names, for the window's names of them.
constexpr char kModeContext[] = "ModeNames";
// No code reads this table: ShownModeName looks up the name it is given. The entries are here so
// that the translation tools collect them, and the attribute keeps the compiler from warning about
// an unused constant. A new mode name needs a line here, spelled exactly as the instrument's name,
// to become translatable.
[[maybe_unused]] constexpr const char* kModeNames[] = {
    QT_TRANSLATE_NOOP("ModeNames", "Octane"),
    QT_TRANSLATE_NOOP("ModeNames", "Octane1"),
    QT_TRANSLATE_NOOP("ModeNames", "Oct+Oct"),
    QT_TRANSLATE_NOOP("ModeNames", "Oct+Dope"),
    QT_TRANSLATE_NOOP("ModeNames", "Oct1+Dope"),
    QT_TRANSLATE_NOOP("ModeNames", "Oct+%Addit"),
    QT_TRANSLATE_NOOP("ModeNames", "Oct+BDTime"),
    QT_TRANSLATE_NOOP("ModeNames", "Oct A80/Normal"),
    QT_TRANSLATE_NOOP("ModeNames", "Oct A91/Regular"),
    QT_TRANSLATE_NOOP("ModeNames", "Oct A95/Premium"),
    QT_TRANSLATE_NOOP("ModeNames", "Oct Super"),
    QT_TRANSLATE_NOOP("ModeNames", "Oct+Resist"),
    QT_TRANSLATE_NOOP("ModeNames", "Cetane"),
    QT_TRANSLATE_NOOP("ModeNames", "Cet+Cet"),
    QT_TRANSLATE_NOOP("ModeNames", "% kerosene"),
    QT_TRANSLATE_NOOP("ModeNames", "Cet+Resist"),
    QT_TRANSLATE_NOOP("ModeNames", "MotorOil"),
    QT_TRANSLATE_NOOP("ModeNames", "Mot Mineral"),
    QT_TRANSLATE_NOOP("ModeNames", "Mot Syntetic"),
    QT_TRANSLATE_NOOP("ModeNames", "Mot I-20"),
    QT_TRANSLATE_NOOP("ModeNames", "MotorOil2"),
    QT_TRANSLATE_NOOP("ModeNames", "Oil manufacturer"),
    QT_TRANSLATE_NOOP("ModeNames", "TransOil"),
    QT_TRANSLATE_NOOP("ModeNames", "Trans Sensor1"),
    QT_TRANSLATE_NOOP("ModeNames", "Trans Sensor2"),
    QT_TRANSLATE_NOOP("ModeNames", "Oil product"),
    QT_TRANSLATE_NOOP("ModeNames", "Oil Sensor1 U"),
    QT_TRANSLATE_NOOP("ModeNames", "Oil Sensor1 B"),
    QT_TRANSLATE_NOOP("ModeNames", "Oil Sensor2"),
    QT_TRANSLATE_NOOP("ModeNames", "Water Cut"),
    QT_TRANSLATE_NOOP("ModeNames", "Wat Sensor1 U"),
    QT_TRANSLATE_NOOP("ModeNames", "Wat Sensor1 B"),
    QT_TRANSLATE_NOOP("ModeNames", "Kerosene"),
    QT_TRANSLATE_NOOP("ModeNames", "Kerosene Sen1"),
    QT_TRANSLATE_NOOP("ModeNames", "Kerosene Sen2"),
    QT_TRANSLATE_NOOP("ModeNames", "Measure"),
};

// Tool tips of the columns, by column; null where the name says it all.
constexpr std::array<const char*, kResultColumnCount> kColumnToolTips = {{
    QT_TRANSLATE_NOOP("CoreTexts", "Place of sampling"),
    QT_TRANSLATE_NOOP("CoreTexts", "Product of the sample"),
    QT_TRANSLATE_NOOP("CoreTexts", "Time of the result"),
    QT_TRANSLATE_NOOP("CoreTexts", "Measuring mode"),
    QT_TRANSLATE_NOOP("CoreTexts", "Research octane number"),
    QT_TRANSLATE_NOOP("CoreTexts", "Research octane number, second model"),
    QT_TRANSLATE_NOOP("CoreTexts", "Motor octane number"),
    QT_TRANSLATE_NOOP("CoreTexts", "Motor octane number, second model"),
    QT_TRANSLATE_NOOP("CoreTexts", "Sample temperature, °C"),
    QT_TRANSLATE_NOOP("CoreTexts", "Cetane number"),
    QT_TRANSLATE_NOOP("CoreTexts", "Freezing temperature, °C"),
    QT_TRANSLATE_NOOP("CoreTexts", "Additive or kerosene content, %, or clarity"),
    QT_TRANSLATE_NOOP("CoreTexts", "Dielectric permittivity"),
    QT_TRANSLATE_NOOP("CoreTexts", "Sensor"),
    QT_TRANSLATE_NOOP("CoreTexts", "Coefficient K or water cut Kw"),
    QT_TRANSLATE_NOOP("CoreTexts", "Selected oil manufacturer"),
    nullptr,
    QT_TRANSLATE_NOOP("CoreTexts", "Octane number increment"),
    QT_TRANSLATE_NOOP("CoreTexts", "P or breakdown time"),
    QT_TRANSLATE_NOOP("CoreTexts",
                      "Type of diesel fuel, or the mean of research and motor "
                      "octane numbers (AKI)"),
    QT_TRANSLATE_NOOP("CoreTexts", "Base number or polarity of the oil"),
    QT_TRANSLATE_NOOP("CoreTexts", "Dielectric loss tangent"),
    QT_TRANSLATE_NOOP("CoreTexts", "Breakdown voltage, kV"),
}};

// One entry of kTexts made ready for matching. The entries keep the order of the table, because
// ShownText takes the first one that fits.
struct Pattern {
  // Points at the literal in kTexts, which lives as long as the program. It is also the key handed
  // to translate(), so it has to stay the untouched template.
  const char* source;
  bool fixed;                // no changing parts: compared as it is
  QRegularExpression match;  // for a text with parts
};

// The patterns as expressions, made once: "%n" stands for any text.
const std::vector<Pattern>& Patterns() {
  // Built at the first call and kept, so the expressions are not made anew for each text shown.
  // The language runs this initialisation once even if two threads arrive together.
  static const std::vector<Pattern> patterns = [] {
    std::vector<Pattern> p;
    // Only a percent sign followed by 1 to 9 is a placeholder. "% Clarity" and "%/Pur" therefore
    // count as fixed texts.
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    for (const char* text : kTexts) {
      const QString source = QString::fromUtf8(text);
      if (!source.contains(placeholder)) {
        p.push_back({text, true, QRegularExpression()});
        continue;
      }
      // The fixed pieces between the placeholders are matched literally.
      QString expression;
      // "Failed: %1" splits into "Failed: " and an empty piece, "%1: no answer" into an empty
      // piece and ": no answer". The empty pieces matter: a group goes before every piece but the
      // first, so they put the group at the end or at the start of the expression.
      const QStringList pieces = source.split(placeholder);
      // Groups are numbered by their position in the template, not by the digit after the percent
      // sign. The templates must therefore use %1, %2, %3 in rising order, without gaps or
      // repeats, or ShownText would put the values back in the wrong places.
      for (qsizetype i = 0; i < pieces.size(); ++i)
        expression +=
            (i ? QStringLiteral("(.*)") : QString()) + QRegularExpression::escape(pieces[i]);
      // The anchors make the template cover the whole text, so a sentence that merely contains one
      // is not taken for it. The option lets a part run over several lines, which "." would
      // otherwise not match.
      p.push_back({text, false,
                   QRegularExpression(QStringLiteral("\\A") + expression + "\\z",
                                      QRegularExpression::DotMatchesEverythingOption)});
    }
    return p;
  }();
  return patterns;
}

}  // namespace

// Text that fits no template comes back as it is. Where no translation is installed, translate()
// returns the template itself and the values go back into their old places, so the result equals
// the input.
QString ShownText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  // The first fit wins. "The result was not recorded: the journal <a> cannot be opened (b)." also
  // fits the general "The result was not recorded: %1."; if that came first, the whole clause
  // would be captured as one part and stay in English. Put a narrower template before a wider one.
  for (const Pattern& p : Patterns()) {
    if (p.fixed) {
      if (text == p.source) return QCoreApplication::translate(kContext, p.source);
      continue;
    }
    // For example "RON within 0.5 of 95" fits "%1 within %2 of %3" and gives the parts "RON",
    // "0.5" and "95". The parts are not translated themselves.
    const QRegularExpressionMatch m = p.match.match(shown);
    if (!m.hasMatch()) continue;
    // The parts go back by their numbers, wherever the translation puts them, in one pass
    // so that a part holding "%2" stays as it is.
    const QString translated = QCoreApplication::translate(kContext, p.source);
    QString out;
    // Chained QString::arg() calls would search the parts already put in for further placeholders.
    // This loop reads only the translated template, so what a part holds is never examined.
    for (qsizetype i = 0; i < translated.size(); ++i) {
      const QChar c = translated[i];
      // The digit after a possible "%", or -1 at the end of the text or before anything that is
      // not a digit, so a lone "%" is copied like other characters. A number above the count of
      // captured parts, such as %5 where there are two, is copied as well.
      const int n = i + 1 < translated.size() ? translated[i + 1].digitValue() : -1;
      if (c == '%' && n >= 1 && n <= m.lastCapturedIndex()) {
        out += m.captured(n);
        // Steps over the digit; the loop's own increment steps over the percent sign.
        ++i;
      } else {
        out += c;
      }
    }
    return out;
  }
  return shown;
}

// The text must not be null, since a std::string is made from it.
QString ShownText(const char* text) { return ShownText(std::string(text)); }

// The comparison is exact and includes the trailing space of the table's texts: "S (summer) " is
// translated, "S (summer)" is not. Numbers and other cell contents pass through unchanged.
QString ShownValue(const std::string& value) {
  for (const char* text : kValueTexts)
    if (value == text) return QCoreApplication::translate(kContext, text);
  return QString::fromStdString(value);
}

// A name without a translation comes back as the instrument gave it, so an unknown mode still
// shows a name.
QString ShownModeName(const std::string& modeName) {
  return QCoreApplication::translate(kModeContext, modeName.c_str());
}

// Empty means no tool tip, both for a column outside the list and for one whose entry is null,
// such as column 16 counted from 0. The range check has to come before the cast, which would turn
// -1 into a huge index. The table follows the column order, so a column inserted in the middle
// needs its entry at the same place.
QString ColumnToolTip(int column) {
  if (column < 0 || column >= kResultColumnCount) return QString();
  const char* tip = kColumnToolTips[static_cast<size_t>(column)];
  return tip ? QCoreApplication::translate(kContext, tip) : QString();
}

}  // namespace vantrel
