#pragma once
// Renders a protocol of analysis as an A4 PDF with Qt's own PDF output. Needs a
// QGuiApplication (the offscreen platform will do); no widgets.

#include <string>

#include "base/failure.h"
#include "report/protocol.h"

class QPagedPaintDevice;

namespace vantrel::report {

// Lays the protocol out on the device's pages (its page size and margins, at its resolution)
// and paints it, with the page numbers: a PDF writer or a printer. kFile when the device could
// not be painted on.
Failure PaintProtocol(const Protocol& protocol, QPagedPaintDevice& device);

// The PDF bytes of the protocol; empty when rendering failed.
std::string RenderProtocolPdf(const Protocol& protocol);
// Writes the PDF bytes into the file, replacing it atomically: only a new file or a regular
// one (never a device, a FIFO or a link). kFile with why when it could not be written.
Failure WritePdfFile(const std::string& pdf, const std::string& path);
// Renders and replaces the file atomically. kFile with why when it could not be written (the
// old file, if any, is left as it was).
Failure WriteProtocolPdf(const Protocol& protocol, const std::string& path);

}  // namespace vantrel::report
