// Collects the Qt debug, warning and critical messages logged while it exists.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace kestrune::test {

// Captures can be nested, but must end in reverse order of creation: each puts back the handler
// and the outer capture it found when it was made.
class MessageCapture {
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    QStringList warnings() const { return warnings_; }
    QStringList all() const { return all_; }
    // Matches a whole message, not a part of one.
    bool contains_warning(const QString& text) const { return warnings_.contains(text); }

private:
    static void handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg);
    QStringList warnings_;
    QStringList all_;
    QtMessageHandler previous_ = nullptr;
    MessageCapture* outer_ = nullptr;
};

} // namespace kestrune::test
