#pragma once
// What the source files of the measurement page (c_dlg2*.cpp) share and nothing else uses.

#include <QSize>
#include <string>

#include "history/recording.h"

namespace vantrel {

class Instrument;

namespace measurement_page {

// Size of the mode tree's pictures.
inline constexpr QSize kModeImageSize(16, 16);

// Who the instrument is, asked once per connection; the caller holds the device lock (device
// thread).
void KnowIdentity(Instrument& instrument, history::InstrumentIdentity& identity, std::string& port);

}  // namespace measurement_page

}  // namespace vantrel
