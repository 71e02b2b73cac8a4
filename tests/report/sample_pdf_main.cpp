// Writes the sample protocol to the file named on the command line, in English or, with "ru"
// after the file, in Russian.
#include <QGuiApplication>
#include <cstdio>
#include <cstring>

#include "report/protocol_pdf.h"
#include "sample_protocol.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2 && !(argc == 3 && (!std::strcmp(argv[2], "ru") || !std::strcmp(argv[2], "en")))) {
    std::fprintf(stderr, "usage: report_sample_pdf FILE.pdf [en|ru]\n");
    return 2;
  }
  const auto language = argc == 3 && !std::strcmp(argv[2], "ru")
                            ? vantrel::report::Language::kRussian
                            : vantrel::report::Language::kEnglish;
  const vantrel::Failure written =
      vantrel::report::WriteProtocolPdf(vantrel::report::test::SampleProtocol(language), argv[1]);
  if (written.failed()) {
    std::fprintf(stderr, "%s\n", written.text.c_str());
    return 1;
  }
  return 0;
}
