// The session's bug-report upload.
#include "shell/session.h"

namespace kestrune {

QCoro::Task<BugReportOutcome> Session::submit_bug_report(QString description) {
    (void)description;
    co_return BugReportOutcome{false, QStringLiteral("NOT_CONNECTED")};
}

} // namespace kestrune
