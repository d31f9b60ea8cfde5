/*
 * Routes Qt's log messages into the newest living MessageCapture through a single static handler
 * and the pointer g_current.
 */
#include "support/message_capture.h"

namespace kestrune::test {
namespace {
MessageCapture* g_current = nullptr;
}

MessageCapture::MessageCapture() : outer_(g_current) {
    g_current = this;
    previous_ = qInstallMessageHandler(&MessageCapture::handler);
}

MessageCapture::~MessageCapture() {
    qInstallMessageHandler(previous_);
    g_current = outer_;
}

void MessageCapture::handler(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    // With no capture alive the message is dropped; otherwise only the innermost one records it.
    if (!g_current)
        return;
    g_current->all_ << msg;
    if (type == QtWarningMsg || type == QtCriticalMsg)
        g_current->warnings_ << msg;
}

} // namespace kestrune::test
