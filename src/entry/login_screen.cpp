/*
 * Brings the player to the main menu by one of two paths, both coroutines that suspend while the
 * network or the key derivation works. The constructor starts _auto_login() when the session is
 * closed and a token is saved; the login button starts _on_login_pressed(), which leaves the
 * exchange to _send_login() and acts on its Result. While an attempt runs, _set_busy() holds both
 * buttons disabled. The screen can be deleted during a wait, so members are used afterwards only
 * behind a QPointer check.
 */
#include "entry/login_screen.h"

#include "platform/text.h"
#include "ui/form_widgets.h"
#include "ui/plain_label.h"
#include "platform/orientation.h"
#include "ui/screen_names.h"
#include "ui/screens.h"
#include "protocol/com.h"
#include "shell/e2e.h"
#include "shell/net.h"
#include "shell/session.h"
#include "shell/updater.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kestrune {

Login::Login(Screens& screens, Net& net, Session& session, E2E& e2e, Updater* updater, Orientation& orientation,
             QWidget* parent)
    : QWidget(parent), screens_(screens), net_(net), session_(session), e2e_(e2e), updater_(updater) {
    QVBoxLayout* layout = centred_column(this);
    QWidget* column = layout->parentWidget();
    layout->addWidget(form_title(QStringLiteral("Log in to Kestrune"), column));
    username_field = labelled_field(layout, QStringLiteral("User name"), "username_field", false);
    password_field = labelled_field(layout, QStringLiteral("Password"), "password_field", true);
    login_button = named_button(column, qtTrId("LOGIN_SUBMIT"), "login_button");
    register_button = named_button(column, QStringLiteral("Create an account"), "register_button");
    error_label = status_line(column, "error_label");
    add_form_foot(layout, login_button, register_button, error_label, {username_field, password_field});

    orientation.request_sensor_landscape();
    // The lambda drops the returned task; the coroutine runs on without an owner, and reports its
    // outcome through the screen.
    connect(login_button, &QPushButton::clicked, this, [this] { _on_login_pressed(); });
    connect(register_button, &QPushButton::clicked, this, &Login::_on_register_pressed);

    if (!session_.is_session_open()) {
        const QString token = net_.load_saved_token();
        if (!token.isEmpty())
            _auto_login(token); // not awaited: the screen draws meanwhile
    }
}

// The token is taken by value because the constructor's local string is gone by the time the
// coroutine resumes.
QCoro::Task<> Login::_auto_login(QString token) {
    // Going busy clears the status line, so the resuming text has to be set after this call.
    _set_busy(true);
    show_status(error_label, qtTrId("LOGIN_RESUMING"), Tone::Plain);
    // The main menu connects again with this in-memory token after a loss.
    net_.session_token = token;
    // The screen, and at shutdown the services too, may be gone when the attempt ends.
    QPointer<Login> self(this);
    QPointer<Session> session(&session_);
    QPointer<Net> net(&net_);
    const bool ok = co_await session_.connect_to_server(token);
    if (!session || !net)
        co_return;
    // A resume that succeeds after another screen has taken over must not pull the player away
    // from it.
    const bool showing = self && screens_.current() == self;
    if (ok) {
        if (showing)
            screens_.change_to(screen::MAIN_MENU);
        co_return; // busy until replaced
    }
    // Only AUTH_FAILED discards the token, and it leaves a plain form without an error. After
    // another failure, such as a lost network, the saved token stays for a later start.
    const QString reason = session->last_fail_reason();
    if (reason == QLatin1String("AUTH_FAILED")) {
        // The token was refused (or an update was demanded): it is of no further use.
        net->forget_token();
        if (self)
            error_label->clear();
    } else if (self) {
        show_status(error_label, tr_key(reason), Tone::Error);
    }
    if (self)
        _set_busy(false);
}

QCoro::Task<> Login::_on_login_pressed() {
    // Blanks are trimmed before the check, so a field holding nothing but blanks counts as empty
    // and no request is sent.
    const QString identifier = trim_blanks(username_field->text());
    const QString password = trim_blanks(password_field->text());
    if (identifier.isEmpty() || password.isEmpty()) {
        show_status(error_label, qtTrId("FORM_FILL_ALL_FIELDS"), Tone::Error);
        co_return;
    }
    _set_busy(true);
    QPointer<Login> self(this);
    const Result result = co_await _send_login(identifier, password);
    if (!self)
        co_return;
    if (result.update_required)
        co_return; // the updater's overlay covers the client now
    _set_busy(false);
    if (result.success) {
        // The token and the key are handed over before the change of screen, because the main
        // menu's constructor connects at once if the session is not open.
        net_.persist_token(result.token);
        e2e_.set_kek(_pending_kek);
        _pending_kek.clear();
        screens_.change_to(screen::MAIN_MENU);
        co_return;
    }
    // The key was stored before the server's answer was judged, so a failed sign-in has to drop it
    // here.
    _pending_kek.clear();
    show_status(error_label, result.message, Tone::Error);
}

QCoro::Task<Login::Result> Login::_send_login(QString identifier, QString password) {
    // The screen, and at shutdown the services too, may be gone after any wait.
    QPointer<Login> self(this);
    QPointer<Net> net(&net_);
    QPointer<E2E> e2e(&e2e_);
    QPointer<Updater> updater(updater_);

    // An empty salt stands for a failed request as well as for a reply without a salt. Both end as
    // a network error before anything is derived from the password.
    const QByteArray salt = co_await _fetch_salt(identifier);
    if (salt.isEmpty())
        co_return Result{false, {}, qtTrId("ERROR_NETWORK"), false};
    if (!e2e || !net)
        co_return Result{false, {}, qtTrId("ERROR_INTERNAL"), false};

    // An empty auth secret means that the derivation gave nothing usable, and the login request is
    // then not sent.
    DerivedSecrets secrets = co_await e2e->derive_secrets_async(std::move(password), salt);
    if (secrets.auth.isEmpty() || !net)
        co_return Result{false, {}, qtTrId("ERROR_INTERNAL"), false};

    com::LoginRequest req;
    req.username = identifier.toStdString();
    req.auth_secret = secrets.auth;
    req.client_version = Net::CLIENT_VERSION;
    const OneShotReply reply = co_await net->request(Net::MSG_LOGIN, req.SerializeToBytes());
    // The kek is not part of the request. It reaches _on_login_pressed() through this member
    // rather than in the Result, and is stored whatever the reply says.
    if (self)
        self->_pending_kek = secrets.kek;
    if (!reply.ok)
        co_return Result{false, {}, tr_key(reply.error.isEmpty() ? QStringLiteral("ERROR_NETWORK") : reply.error),
                         false};

    com::LoginResponse resp;
    resp.ParseFromBytes(reply.body);
    const QString code = QString::fromStdString(resp.code);
    if (code == QLatin1String("UPDATE_REQUIRED")) {
        // A demand the updater does not take (it is busy, or the address is not allowed)
        // would leave the screen busy with no way out: it fails the sign-in instead.
        if (updater && updater->start_update(QString::fromStdString(resp.update_manifest_url)))
            co_return Result{false, {}, {}, true};
        // Also reached when the client runs without an updater, as updater_ may be null.
        co_return Result{false, {}, qtTrId("UPDATE_REQUIRED"), false};
    }
    if (resp.success)
        co_return Result{true, QString::fromStdString(resp.token), {}, false};
    co_return Result{false, {}, _server_message(code), false};
}

// After its wait this coroutine touches nothing but its own locals, so it can finish even when the
// screen is gone. An empty array reports failure.
QCoro::Task<QByteArray> Login::_fetch_salt(QString identifier) {
    Net& net = net_;
    com::SaltRequest req;
    req.identifier = identifier.toStdString();
    const OneShotReply reply = co_await net.request(Net::MSG_GET_SALT, req.SerializeToBytes());
    if (!reply.ok)
        co_return QByteArray();
    com::SaltResponse resp;
    resp.ParseFromBytes(reply.body);
    co_return resp.salt;
}

// Maps the server's code to a translated text, so the raw code is not shown. A code not listed
// here, an empty one included, becomes ERROR_UNKNOWN.
QString Login::_server_message(const QString& code) {
    if (code == QLatin1String("INVALID_CREDENTIALS"))
        return qtTrId("LOGIN_INVALID_CREDENTIALS");
    if (code == QLatin1String("INTERNAL_ERROR"))
        return qtTrId("ERROR_INTERNAL");
    return qtTrId("ERROR_UNKNOWN");
}

// On a screen that is not visible yet, focus is left to showEvent().
void Login::fill_user_name(const QString& name) {
    username_field->setText(name);
    if (isVisible())
        focus_first_field(this);
}

void Login::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimized window is restored;
    // focus then stays where the player had it.
    if (!event->spontaneous())
        focus_first_field(this);
}

void Login::_on_register_pressed() { screens_.change_to(screen::REGISTER); }

// The status line is cleared on entering the busy state but not on leaving it, so an error shown
// just before _set_busy(false) survives. The text fields stay editable, since a running attempt
// works on copies taken at the press.
void Login::_set_busy(bool busy) {
    login_button->setEnabled(!busy);
    register_button->setEnabled(!busy);
    login_button->setText(qtTrId(busy ? "LOGIN_IN_PROGRESS" : "LOGIN_SUBMIT"));
    if (busy)
        error_label->clear();
}

} // namespace kestrune
