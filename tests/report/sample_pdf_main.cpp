// Writes the sample protocol to the file named on the command line.
#include <QGuiApplication>
#include <cstdio>

#include "report/protocol_pdf.h"
#include "sample_protocol.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: report_sample_pdf FILE.pdf\n");
    return 2;
  }
  const vantrel::Failure written =
      vantrel::report::WriteProtocolPdf(vantrel::report::test::SampleProtocol(), argv[1]);
  if (written.failed()) {
    std::fprintf(stderr, "%s\n", written.text.c_str());
    return 1;
  }
  return 0;
}
