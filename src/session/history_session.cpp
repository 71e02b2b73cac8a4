/*
 * Builds the recorder from target_, since the parameter has already been moved from.
 */
#include "session/history_session.h"

#include <utility>

namespace vantrel {

HistorySession::HistorySession(history::DatabaseTarget target)
    : target_(std::move(target)), recorder_(std::make_unique<history::DatabaseRecorder>(target_)) {}

}  // namespace vantrel
