#include "shell/session.h"

#include "shell/e2e.h"
#include "shell/net.h"
#include "shell/updater.h"

#include <QSslSocket>

namespace kestrune {

Session::Session(FrameLoop& loop, Net& net, E2E& e2e, Updater* updater, QObject* parent)
    : QObject(parent), _loop(loop), _net(net), _e2e(e2e), _updater(updater) {
    _frame_cb = _loop.add_frame_callback([this](qint64 delta_ms) { _process(delta_ms); });
}

Session::~Session() { _loop.remove_frame_callback(_frame_cb); }

QCoro::Task<bool> Session::connect_to_server(QString token) {
    (void)token;
    co_return false;
}

bool Session::ping(qint64 nonce) {
    (void)nonce;
    return false;
}

void Session::logout() {}
void Session::close() {}

QString Session::write_bug_report() const { return _net_log.write_bug_report(); }

void Session::_process(qint64 delta_ms) { (void)delta_ms; }
void Session::_dispatch(quint8 type, QByteArrayView payload) {
    (void)type;
    (void)payload;
}

bool Session::_write_frame(int msg_type, const QByteArray& payload) {
    (void)msg_type;
    (void)payload;
    return false;
}

bool Session::_write_frame(int msg_type, const com::Message& msg) { return _write_frame(msg_type, msg.SerializeToBytes()); }

bool Session::_write_frame_to(QSslSocket* peer, int msg_type, const QByteArray& payload) {
    (void)peer;
    (void)msg_type;
    (void)payload;
    return false;
}

bool Session::_fail(const QString& code) {
    (void)code;
    return false;
}
void Session::_on_lost() {}
void Session::_drop_connection(bool close_gracefully) { (void)close_gracefully; }
void Session::_clear_account_state() {}
void Session::_on_identity_backup(QByteArrayView payload) { (void)payload; }

} // namespace kestrune
