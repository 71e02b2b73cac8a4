// report (the PDF protocol of analysis of a sample), and the verdict poll prints for --product.
#include <CLI/CLI.hpp>
#include <QGuiApplication>
#include <QSettings>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "base/atomic_file.h"
#include "base/csv.h"
#include "base/login_name.h"
#include "cli/cli_history.h"
#include "cli/cli_runtime.h"
#include "device/text_codec.h"
#include "history/database_target.h"
#include "history/history_format.h"
#include "history/history_store.h"
#include "history/recording.h"
#include "history/result_content.h"
#include "measure/measurement_page_state.h"
#include "quality/product_catalogue.h"
#include "quality/verdict.h"
#include "quality/wording.h"
#include "report/history_protocol.h"
#include "report/kept_protocol.h"
#include "report/protocol_pdf.h"
#include "report/protocol_seal.h"

namespace vantrel::cli {
namespace {

// The catalogue, read once per run: a faulty file is reported once and judges nothing.
const quality::CatalogueLoad& LoadedCatalogue() {
  // The static keeps the load for the rest of the run, failed or not, so a faulty file is not read
  // and reported again for each listed result. It also keeps the returned reference valid.
  static std::optional<quality::CatalogueLoad> load;
  if (!load) {
    load = quality::LoadCatalogue(quality::DefaultCataloguePath());
    if (load->failure.failed()) PrintError("product catalogue: " + DisplayText(load->failure.text));
  }
  return *load;
}

// Null when the load gave no catalogue. The failure alone does not decide: a load can carry a
// failure and still hold a catalogue, as when the defaults are in use but could not be written,
// and then results are judged. The pointer leads into the static load, so callers do not own it.
const quality::ProductCatalogue* Catalogue() {
  const quality::CatalogueLoad& load = LoadedCatalogue();
  return load.catalogue ? &*load.catalogue : nullptr;
}

// The verdict of a result the catalogue could not judge, with the reason.
std::string NotJudgedText() {
  return "not judged: the product catalogue cannot be used (" +
         DisplayText(LoadedCatalogue().failure.text) + ")";
}

// A listing's verdict column: short, the catalogue's fault is said once on stderr.
std::string VerdictText(const history::HistoryEntry& entry) {
  const quality::ProductCatalogue* catalogue = Catalogue();
  if (!catalogue) return "not judged: the product catalogue cannot be read";
  return report::JudgeEntry(entry, *catalogue).Text();
}

// What the command line gives to "report"; "report again" reads its output as well. An empty
// optional means that the option was not on the line, and leaves the value to the settings or to
// the environment's language.
struct ReportOptions {
  std::string sample;
  bool last = false;
  std::string output;
  std::optional<std::string> organisation;
  std::optional<std::string> address;
  std::string number;
  std::optional<quality::Language> language;  // the locale's when not given
};

// The organisation as the desktop program's settings keep it, unless given on the line.
void TakeSettings(ReportOptions& o) {
  // The window's settings file (~/.config/Vantrel/vantrel.conf).
  QSettings settings(QStringLiteral("Vantrel"), QStringLiteral("vantrel"));
  // Presence is tested, not emptiness, so --organisation "" stays empty instead of taking the
  // setting. A key missing from the settings gives an empty string. Both optionals therefore hold
  // a value afterwards, which Report relies on when it dereferences them.
  if (!o.organisation)
    o.organisation =
        settings.value(QStringLiteral("protocol/organisation")).toString().toStdString();
  if (!o.address)
    o.address = settings.value(QStringLiteral("protocol/address")).toString().toStdString();
}

// Qt's note that it made up a runtime folder means nothing to a command that only draws a
// page; every other message of Qt still reaches stderr.
void QuietRuntimeFolderNote(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtWarningMsg && text.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR")))
    return;
  PrintError(text.toStdString());
}

// The page is drawn offscreen: no display needed.
std::unique_ptr<QGuiApplication> OffscreenApplication() {
  // Installed before the application is built, so that messages from its construction pass through
  // the handler too.
  qInstallMessageHandler(QuietRuntimeFolderNote);
  // QGuiApplication keeps referring to argc and argv for as long as it lives, so they must outlive
  // it and are static. argc counts the three words; the null pointer ends the array as it does in
  // main.
  static int argc = 3;
  static char name[] = "vantrel-cli", platform[] = "-platform", offscreen[] = "offscreen";
  static char* argv[] = {name, platform, offscreen, nullptr};
  auto app = std::make_unique<QGuiApplication>(argc, argv);
  // Qt has taken the locale's number format for the C library; the numbers this command prints
  // and the protocol's values keep the decimal point in every locale.
  std::setlocale(LC_NUMERIC, "C");
  return app;
}

// Works in a fixed order: results are found and checked, the PDF is written, and only then is the
// protocol kept in the history. Each step throws before the next begins, so an unknown or mixed
// sample leaves no file, and no record is made for a file that could not be written.
void Report(const ReportOptions& given) {
  ReportOptions o = given;
  // Not used by name, but it must live until the PDF is rendered, because Qt needs a
  // QGuiApplication to work with fonts.
  const auto app = OffscreenApplication();
  TakeSettings(o);

  const quality::ProductCatalogue* catalogue = Catalogue();
  if (!catalogue) throw CliFailure(kExitFailed, "the product catalogue cannot be read");

  const history::DatabaseTarget target = history::ResolveTarget(HistoryDatabaseOption());
  std::vector<history::HistoryEntry> results;
  // Declared outside the try block because the store serves twice: for finding the results here
  // and for keeping the protocol after the file is written.
  std::unique_ptr<history::HistoryStore> store;
  try {
    store = std::make_unique<history::HistoryStore>(target);
    results =
        o.last ? report::ResultsOfLastSample(*store) : report::ResultsOfSample(*store, o.sample);
  } catch (const history::HistoryError& e) {
    throw CliFailure(kExitFailed, e.what());
  }
  if (results.empty())
    throw CliFailure(kExitFailed, o.last ? "the history " + target.Display() + " holds no result"
                                         : "no result of sample \"" + o.sample +
                                               "\" in the history " + target.Display());

  // An empty text means that the results can share one protocol; otherwise the text itself is the
  // failure message.
  if (const std::string mixed = report::MixedSampleText(results, *catalogue); !mixed.empty())
    throw CliFailure(kExitFailed, mixed);

  report::ProtocolHeader header;
  header.organisationName = *o.organisation;
  header.organisationAddress = *o.address;
  header.protocolNumber = o.number;
  header.language = o.language.value_or(quality::LanguageOfEnvironment());
  const report::Protocol protocol = report::ProtocolOfResults(results, *catalogue, header);
  const std::string pdf = report::RenderProtocolPdf(protocol);
  if (const Failure written = report::WritePdfFile(pdf, o.output); written.failed())
    throw CliFailure(written);
  // Kept in the history, so that it can be made again as it is.
  try {
    // The absolute path lets the record name the file whatever folder the command was run from. If
    // it cannot be worked out, the name is kept as typed.
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::absolute(o.output, ec);
    report::KeepMadeProtocol(*store, protocol, pdf, ec ? o.output : file.string(), LoginName());
  } catch (const history::HistoryError& e) {
    // The PDF stays on disk in this case, so the message says that it is written and that only the
    // keeping failed.
    throw CliFailure(kExitFailed, o.output +
                                      " is written, but the history could not keep the "
                                      "protocol: " +
                                      e.what());
  }

  std::string out = o.output + ": protocol " + protocol.protocolNumber + ", sample " +
                    (protocol.sampleId.empty() ? "(none)" : protocol.sampleId) + ", " +
                    std::to_string(results.size()) +
                    (results.size() == 1 ? " result" : " results") + "\n" + protocol.conclusion +
                    "\n";
  std::fputs(out.c_str(), stdout);
}

// report verify: whether the history still holds the results a protocol's seal names, as
// they were when it was made.
void VerifyProtocol(const std::string& path) {
  const FileRead read = ReadRegularFile(path, report::kMaxSealedPdf);
  // Told apart from other read failures because it is wrong usage: the file cannot be a protocol
  // at that size. The shift by 20 turns bytes into MiB, so 1048576 bytes become 1.
  if (read.outcome == FileRead::Outcome::kTooLarge)
    throw CliFailure(kExitUsage, path + " is larger than any protocol (" +
                                     std::to_string(report::kMaxSealedPdf >> 20) + " MiB)");
  if (!read.ok()) throw CliFailure(kExitFailed, read.Describe(path));
  const report::SealReading reading = report::ReadSeal(read.content);
  // No seal means that the wrong kind of file was named, hence a usage error. A damaged seal was
  // found but cannot be compared, hence a failed run.
  if (reading.outcome == report::SealReading::Outcome::kNone)
    throw CliFailure(kExitUsage, path +
                                     " holds no seal of a protocol of analysis (its metadata "
                                     "names no results of a history)");
  if (reading.outcome == report::SealReading::Outcome::kDamaged)
    throw CliFailure(kExitFailed,
                     path + ": the seal in its metadata is damaged: " + reading.damage.text);
  const report::ProtocolSeal& seal = reading.seal;

  const history::DatabaseTarget target = history::ResolveTarget(HistoryDatabaseOption());
  std::vector<report::SealCheck> checks;
  try {
    history::HistoryStore store(target);
    checks = report::VerifySeal(store, seal);
  } catch (const history::HistoryError& e) {
    throw CliFailure(kExitFailed, e.what());
  }
  const size_t n = checks.size();
  std::string out = path + ": protocol " + DisplayText(seal.protocolNumber) + ", made " +
                    DisplayText(seal.madeAt) + ", " + std::to_string(n) +
                    (n == 1 ? " result" : " results") + ", digest " +
                    report::ShortDigest(seal.resultsDigest) + "\n";
  // Only these two states are counted; results in other states are what is missing from their sum.
  size_t unchanged = 0, amended = 0;
  for (const report::SealCheck& c : checks) {
    out += c.sealed.key + " " + std::string(report::SealStateWord(c.state));
    if (c.state == report::SealState::kAmended)
      out += " (measured values unchanged; " + DisplayText(c.detail) + ")";
    else if (!c.detail.empty())
      out += " (" + DisplayText(c.detail) + ")";
    out += "\n";
    unchanged += c.state == report::SealState::kUnchanged ? 1 : 0;
    amended += c.state == report::SealState::kAmended ? 1 : 0;
  }
  std::fputs(out.c_str(), stdout);
  // Flushed so that the line for each result is out before a failure below is reported.
  std::fflush(stdout);
  const auto results = [](size_t k) {
    return std::to_string(k) + (k == 1 ? " result" : " results");
  };
  // Separates the milder case, in which amendments are the only differences. With n at 3, 2
  // unchanged and 1 amended, the sum is 3 and the message is "1 result of 3 ... amended". The test
  // for amended > 0 lets a wholly unchanged protocol pass on to the OK line.
  if (unchanged + amended == n && amended > 0)
    throw CliFailure(kExitFailed, results(amended) + " of " + std::to_string(n) + " of " + path +
                                      " amended in the history " + target.Display() +
                                      " since the protocol (place, product, sample, operator or "
                                      "note); the measured values are as it shows them");
  // Reached with a difference that is more than an amendment. The count takes in the amended
  // results too: with n at 3, 1 unchanged, 1 amended and 1 in another state, it says "2 of 3
  // results".
  if (unchanged != n)
    throw CliFailure(kExitFailed, std::to_string(n - unchanged) + " of " + results(n) + " of " +
                                      path + " not as the protocol shows them in the history " +
                                      target.Display());
  std::fputs(("OK: the history " + target.Display() + " holds " +
              (n == 1 ? std::string("the result") : "all " + std::to_string(n) + " results") +
              " unchanged\n")
                 .c_str(),
             stdout);
}

// The protocol kept under a number (the newest of them) or an id.
history::KeptProtocol KeptProtocolToMake(history::HistoryStore& store, const std::string& number,
                                         int64_t id) {
  // An id above 0 decides alone, and a number given beside it must agree: --id 5 with number "12"
  // fails when protocol 5 is kept under another number. Without an id the number is looked up,
  // with a limit of 1 because only the newest is wanted.
  std::optional<history::KeptProtocol> kept;
  if (id > 0) {
    kept = store.KeptProtocolOf(id);
    if (kept && !number.empty() && kept->number != number)
      throw CliFailure(kExitFailed, "the protocol kept as " + std::to_string(id) + " is No. " +
                                        DisplayText(kept->number) + ", not " + DisplayText(number));
  } else {
    std::vector<history::KeptProtocol> all = store.KeptProtocols(number, 1);
    if (!all.empty()) kept = std::move(all.front());
  }
  // Both ways of looking end here when nothing was found, and the message names whichever of id or
  // number was used.
  if (!kept)
    throw CliFailure(kExitFailed, "the history " + store.target().Display() +
                                      " keeps no protocol " +
                                      (id > 0 ? std::to_string(id) : "No. " + DisplayText(number)));
  return *kept;
}

// report again: the kept protocol made again, the same file byte for byte.
void MakeAgain(const std::string& number, int64_t id, const std::string& output) {
  if (output.empty()) throw CliFailure(kExitUsage, "report again needs -o FILE.pdf");
  const history::DatabaseTarget target = history::ResolveTarget(HistoryDatabaseOption());
  // Filled inside the try block and used after it, so the store is already closed when the
  // rendering starts.
  history::KeptProtocol kept;
  try {
    history::HistoryStore store(target);
    kept = KeptProtocolToMake(store, number, id);
  } catch (const history::HistoryError& e) {
    throw CliFailure(kExitFailed, e.what());
  }
  // The protocol is drawn from the inputs stored with it, not from the results as the history
  // holds them now, so later amendments do not alter the copy.
  const report::ProtocolRead read = report::ProtocolOfJson(kept.inputs);
  const std::optional<report::Protocol>& protocol = read.protocol;
  if (!protocol)
    throw CliFailure(kExitFailed,
                     "the record of protocol " + std::to_string(kept.id) +
                         " in the history is damaged: " + DisplayText(read.failure.text));
  const auto app = OffscreenApplication();
  const std::string pdf = report::RenderProtocolPdf(*protocol);
  // Written before the comparison below, so the file remains on disk even when it turns out to
  // differ from the first one.
  if (const Failure written = report::WritePdfFile(pdf, output); written.failed())
    throw CliFailure(written);
  const std::string made = "protocol " + DisplayText(kept.number) + " (kept as " +
                           std::to_string(kept.id) + ", made " + DisplayText(kept.madeAt) + ")";
  // The digest kept with the record stands in for the first PDF, which is not needed here: a
  // single differing byte gives another SHA-256 value.
  if (history::Sha256Hex(pdf) != kept.pdfSha256)
    throw CliFailure(kExitFailed,
                     output + ": " + made +
                         " is made again, but not the same file as it was: this machine's fonts "
                         "or Qt are not those it was made with");
  std::fputs(
      (output + ": " + made + " made again, the same " + std::to_string(pdf.size()) + " bytes\n")
          .c_str(),
      stdout);
}

// report kept: the protocols the history keeps, newest first, as CSV.
void ListKept(const std::string& number) {
  const history::DatabaseTarget target = history::ResolveTarget(HistoryDatabaseOption());
  std::vector<history::KeptProtocol> kept;
  try {
    history::HistoryStore store(target);
    kept = store.KeptProtocols(number);
  } catch (const history::HistoryError& e) {
    throw CliFailure(kExitFailed, e.what());
  }
  // The nine titles must stay in the order of the nine cells that CsvLine receives below.
  std::string out = "Id,Number,Sample,Language,Made at,Made by,File,Results,SHA-256\n";
  for (const history::KeptProtocol& k : kept) {
    std::string results;
    // All result keys share one cell, parted by spaces: keys 3 and 4 give "3 4".
    for (const std::string& key : k.results) results += (results.empty() ? "" : " ") + key;
    out += CsvLine({std::to_string(k.id), DisplayText(k.number), DisplayText(k.sampleId),
                    k.language, DisplayText(k.madeAt), DisplayText(k.madeBy),
                    DisplayText(k.fileName), results, k.pdfSha256});
  }
  std::fputs(out.c_str(), stdout);
}

}  // namespace

// Without a product for the poll no catalogue is read at all. The return value is dropped because
// the call is made for its effects: a fault is reported now, and PolledVerdictLine later uses the
// load kept by LoadedCatalogue.
void ReadCatalogueForPoll() {
  if (PolledProduct()) static_cast<void>(LoadedCatalogue());
}

// Without a product the result is empty, and the line break that poll adds makes the blank line
// after a result. A verdict therefore ends in its own line break, so that the blank line still
// follows it. Judging uses the selected mode, not the mode stored in the measurement.
std::string PolledVerdictLine(const MeasurementPageState& page) {
  const std::string* product = PolledProduct();
  if (!product) return {};
  const quality::ProductCatalogue* catalogue = Catalogue();
  if (!catalogue) return "Verdict: " + NotJudgedText() + "\n";
  return "Verdict: " +
         quality::JudgeResult(*catalogue, *product, page.selectedMode, page.current).Text() + "\n";
}

std::string ListingVerdict(const history::HistoryEntry& entry) { return VerdictText(entry); }

// A null entry marks the header line, which gets the column's title in place of a verdict.
std::string WithVerdictCsv(const std::string& line, const history::HistoryEntry* entry) {
  return CsvWithCell(line, entry ? VerdictText(*entry) : "Verdict");
}

std::string WithVerdictJson(const std::string& object, const history::HistoryEntry& entry) {
  // The member is inserted before the last closing brace. In {"a":1} that brace is at index 6 and
  // the first character other than a blank, tab or opening brace at 1, so a comma is added:
  // {"a":1,"verdict":"..."}. In {} both are at 1, and no comma is written. Text without a closing
  // brace is returned as it came.
  const size_t close = object.rfind('}');
  if (close == std::string::npos) return object;
  const bool empty = object.find_first_not_of(" \t{", 0) == close;
  // dump() adds the quotes and escapes the text, so a verdict with quotes in it still gives valid
  // JSON.
  return object.substr(0, close) + (empty ? "" : ",") +
         "\"verdict\":" + nlohmann::json(VerdictText(entry)).dump() + object.substr(close);
}

// Empty when there is nothing to compare: no catalogue, no sample id on the entry, or no result of
// that sample in the history. These cheap exits come before the walk over the day's results.
std::string SampleKindWarningOf(history::HistoryStore& store, const history::HistoryEntry& entry) {
  const quality::ProductCatalogue* catalogue = Catalogue();
  if (!catalogue || entry.sampleId.empty()) return {};
  const std::vector<history::HistoryEntry> sample = report::ResultsOfSample(store, entry.sampleId);
  if (sample.empty()) return {};
  // The sample ids the history holds for today, so the id offered is a free one.
  history::HistoryFilter today;
  // The first ten characters of the local time are its date as YYYY-MM-DD, the form the filter's
  // dates take. Equal bounds limit the walk to that one day.
  today.from = today.to = history::LocalTimeNow().substr(0, 10);
  std::vector<std::string> ids;
  store.ForEach(today, [&ids](const history::HistoryEntry& e) {
    // Several results of one sample add its id once, and results without an id add nothing.
    if (!e.sampleId.empty() && std::find(ids.begin(), ids.end(), e.sampleId) == ids.end())
      ids.push_back(e.sampleId);
    return true;
  });
  return report::SampleKindWarning(sample, entry, *catalogue, ids);
}

// Without a catalogue the list is empty, and the listing's filter is left with just the name as
// typed.
std::vector<std::string> CatalogueNamesOf(const std::string& typed) {
  const quality::ProductCatalogue* catalogue = Catalogue();
  return catalogue ? catalogue->NamesOf(typed) : std::vector<std::string>{};
}

bool VerdictIs(const history::HistoryEntry& entry, const std::string& word) {
  const std::optional<quality::Outcome> wanted = quality::OutcomeOfWord(word);
  if (!wanted)
    throw CliFailure(kExitUsage,
                     "--verdict: pass, borderline, fail or not-judged, not \"" + word + "\"");
  const quality::ProductCatalogue* catalogue = Catalogue();
  // Without a catalogue each result counts as not judged, so not-judged then matches every result
  // and the other words match none.
  const quality::Outcome outcome =
      catalogue ? report::JudgeEntry(entry, *catalogue).outcome : quality::Outcome::kNotJudged;
  return outcome == *wanted;
}

// Reads all matching corrections before printing, so an error from the history leaves stdout
// empty, unlike the result listing, which streams.
void PrintCorrections(const history::DatabaseTarget& target, const history::HistoryFilter& filter,
                      bool json) {
  std::vector<history::CorrectionRecord> rows;
  try {
    history::HistoryStore store(target);
    rows = store.Corrections(filter);
  } catch (const history::HistoryError& e) {
    throw CliFailure(kExitFailed, e.what());
  }
  // JSON lines need no header. The loop adds a line break to JSON records only, since the CSV
  // header and lines are expected to bring their own.
  std::string out = json ? std::string() : history::CorrectionCsvHeader();
  for (const history::CorrectionRecord& c : rows)
    out += (json ? history::CorrectionJson(c) + "\n" : history::CorrectionCsvLine(c));
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
}

// products: the catalogue as the verdicts read it, one product a line; a faulty file fails.
void PrintProducts() {
  const std::string path = quality::DefaultCataloguePath();
  // Loaded directly and not through LoadedCatalogue, because here a fault is the command's own
  // failure and not a note beside a listing.
  const quality::CatalogueLoad load = quality::LoadCatalogue(path);
  // Only a missing catalogue ends the command. A failure that comes with a catalogue is printed as
  // a note, and the products follow.
  if (!load.catalogue) throw CliFailure(kExitFailed, load.failure.text);
  if (load.failure.failed()) PrintError(load.failure.text);  // defaults in use, not written
  std::string out = path + (load.created ? " (written with the defaults)" : "") + "\n";
  for (const quality::ProductSpec& p : load.catalogue->products()) {
    out += p.name;
    if (!p.aliases.empty()) {
      out += " (";
      for (size_t i = 0; i < p.aliases.size(); ++i) out += (i ? ", " : "") + p.aliases[i];
      out += ")";
    }
    out += ": " + (p.standard.empty() ? std::string("no standard") : p.standard);
    for (size_t i = 0; i < p.limits.size(); ++i) {
      const quality::Limit& l = p.limits[i];
      // The first limit is set off by "; " and later ones by ", ", giving lines such as "NAME
      // (ALIAS): STANDARD; KEY LIMIT (band B) (r R), KEY LIMIT".
      out += std::string(i ? ", " : "; ") + quality::InfoOf(l.quantity).key + " " +
             quality::LimitText(l);
      // A band of 0 is not shown, whereas a repeatability is shown whenever it is present,
      // whatever its value.
      if (l.band > 0) out += " (band " + quality::FormatQuantity(l.quantity, l.band) + ")";
      if (l.repeatability)
        out += " (r " + quality::FormatQuantity(l.quantity, *l.repeatability) + ")";
    }
    out += "\n";
  }
  std::fputs(out.c_str(), stdout);
}

// The callbacks run while the command line is parsed, after this function has returned. The values
// they read are therefore held by shared pointers captured by copy; the raw option and subcommand
// pointers belong to the app and live as long as it does.
void RegisterReportCommands(CLI::App& app, CliRuntime&) {
  app.add_subcommand("products",
                     "print the product catalogue the verdicts use (written with the defaults "
                     "on first use); exit 1 with the file and line of a fault")
      ->callback(PrintProducts);

  auto* report = app.add_subcommand(
      "report",
      "write the protocol of analysis (A4 PDF) of a sample from the results history (--db): its "
      "results' mean, n, limit, standard and verdict per quantity; needs no instrument and no "
      "display");
  auto o = std::make_shared<ReportOptions>();
  auto* sample = report->add_option("--sample", o->sample, "the sample id")->type_name("ID");
  auto* last = report->add_flag("--last", o->last,
                                "the newest result's sample (the newest result alone when it has "
                                "no sample id)");
  // CLI11 refuses a line that has both, so Report can decide by o.last alone.
  sample->excludes(last);
  auto* output =
      report->add_option("-o,--output", o->output, "the PDF file to write (replaced whole)")
          ->type_name("FILE.pdf");
  report->add_option_function<std::string>(
      "--organisation", [o](const std::string& v) { o->organisation = v; },
      "organisation's name (default: the desktop program's settings)");
  report->add_option_function<std::string>(
      "--address", [o](const std::string& v) { o->address = v; },
      "organisation's address (default: the desktop program's settings)");
  report->add_option("--number", o->number, "protocol number (default: the sample id)");
  report
      ->add_option_function<std::string>(
          "--language",
          [o](const std::string& v) {
            // Checked while the line is parsed, so an unsupported code fails before the catalogue
            // or the history is opened.
            if (v != "en" && v != "ru")
              throw CliFailure(kExitUsage, "--language: en or ru, not \"" + v + "\"");
            o->language = quality::LanguageOfCode(v);
          },
          "language of the protocol's texts: en or ru (default: the locale's, LANGUAGE, LC_ALL, "
          "LC_MESSAGES or LANG; English for other languages)")
      ->type_name("en|ru");
  // None is allowed because plain "report" makes a protocol itself; more than one is refused.
  report->require_subcommand(0, 1);
  report->fallthrough();  // --db may follow "report"
  auto* verify = report->add_subcommand(
      "verify",
      "say whether the history (--db) still holds the results a protocol was made of, as they "
      "were: reads the seal in the PDF's metadata (not its text); exit 0 all unchanged, 1 some "
      "amended, changed, withdrawn or missing (named), 2 the file holds no seal");
  auto file = std::make_shared<std::string>();
  verify->add_option("FILE", *file, "the protocol (PDF)")->required()->type_name("FILE.pdf");
  verify->fallthrough();
  verify->callback([file] { VerifyProtocol(*file); });

  auto number = std::make_shared<std::string>();
  // 0 stands for "not given"; the PositiveNumber check on --id keeps it from being typed.
  auto id = std::make_shared<int64_t>(0);
  auto* again = report->add_subcommand(
      "again",
      "make a protocol the history keeps again, the same file byte for byte as it was made "
      "(-o FILE.pdf); the newest kept under the number, or --id");
  again->add_option("NUMBER", *number, "the protocol number")->type_name("NUMBER");
  again->add_option("--id", *id, "the kept protocol's id (report kept lists them)")
      ->type_name("ID")
      ->check(CLI::PositiveNumber);
  // "again" has no -o of its own. Falling through hands the option to "report", which stores it in
  // the shared o->output that the callback below passes on. Without this, "report again 12 -o
  // FILE.pdf" would be refused.
  again->fallthrough();
  again->callback([number, id, o] {
    if (number->empty() && *id <= 0)
      throw CliFailure(kExitUsage, "report again needs a protocol number or --id");
    MakeAgain(*number, *id, o->output);
  });
  auto* kept = report->add_subcommand(
      "kept", "list the protocols the history keeps (every protocol made), newest first, as CSV");
  auto keptNumber = std::make_shared<std::string>();
  kept->add_option("NUMBER", *keptNumber, "only those of this protocol number")
      ->type_name("NUMBER");
  kept->fallthrough();
  kept->callback([keptNumber] { ListKept(*keptNumber); });

  report->callback([o, sample, last, output, report] {
    // CLI11 runs this callback also when a subcommand was given, so without the return "report
    // verify FILE" would go on to demand -o.
    if (!report->get_subcommands().empty()) return;
    // Tested here and not declared with required(), which would demand the options of "verify",
    // "again" and "kept" as well.
    if (output->count() == 0) throw CliFailure(kExitUsage, "report needs -o FILE.pdf");
    if (sample->count() == 0 && last->count() == 0)
      throw CliFailure(kExitUsage, "report needs --sample ID or --last");
    // --sample "" counts as given and passes the check above, so the empty id needs a check of its
    // own.
    if (sample->count() && o->sample.empty())
      throw CliFailure(kExitUsage, "--sample needs a sample id");
    Report(*o);
  });
}

}  // namespace vantrel::cli
