/*
 * Builds the sign-up form and carries one attempt from the button press to the status line. A
 * press trims and checks the fields, disables the buttons, then awaits a static coroutine that
 * derives the secret and sends the request; its Result is shown as an error or a success. Each
 * await hands control back to the event loop, so QPointers tell whether the screen, or the network
 * object after the derivation, still exists before it is used again. A success ends with
 * account_created, which carries the user name of that attempt.
 */
#include "entry/register_screen.h"

#include "platform/text.h"
#include "ui/form_widgets.h"
#include "ui/plain_label.h"
#include "shell/e2e.h"
#include "shell/net.h"
#include "ui/screen_names.h"
#include "ui/screens.h"
#include "protocol/com.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kestrune {

Register::Register(Screens& screens, Net& net, E2E& e2e, QWidget* parent)
    : QWidget(parent), screens_(screens), net_(net), e2e_(e2e) {
    QVBoxLayout* layout = centred_column(this);
    QWidget* column = layout->parentWidget();
    layout->addWidget(form_title(QStringLiteral("Create an account"), column));
    username_field = labelled_field(layout, QStringLiteral("User name"), "username_field", false);
    // Built from the same constants as the refusal texts, here "3 to 32 characters", so hint and
    // message cannot drift apart.
    username_field->setPlaceholderText(QStringLiteral("%1 to %2 characters").arg(USERNAME_MIN).arg(USERNAME_MAX));
    email_field = labelled_field(layout, QStringLiteral("E-mail address"), "email_field", false);
    email_field->setPlaceholderText(QStringLiteral("name@example.org"));
    password_field = labelled_field(layout, QStringLiteral("Password"), "password_field", true);
    password_field->setPlaceholderText(QStringLiteral("%1 to %2 characters").arg(PASSWORD_MIN).arg(PASSWORD_MAX));
    confirm_field = labelled_field(layout, QStringLiteral("Password again"), "confirm_field", true);
    create_button = named_button(column, qtTrId("REGISTER_SUBMIT"), "create_button");
    back_button = named_button(column, QStringLiteral("Back"), "back_button");
    status_label = status_line(column, "status_label");
    add_form_foot(layout, create_button, back_button, status_label,
                  {username_field, email_field, password_field, confirm_field});

    // The returned task is dropped on purpose: a QCoro coroutine runs on without its handle, so
    // the attempt outlasts the click handler.
    connect(create_button, &QPushButton::clicked, this, [this] { _on_create_pressed(); });
    connect(back_button, &QPushButton::clicked, this, &Register::_on_back_pressed);
}

// The checks stop at the first failure and show only that one. The length of the user name is not
// checked here; the server refuses it with USERNAME_LENGTH.
QCoro::Task<> Register::_on_create_pressed() {
    const QString username = trim_blanks(username_field->text());
    const QString email = trim_blanks(email_field->text());
    const QString password = trim_blanks(password_field->text());
    const QString confirm = trim_blanks(confirm_field->text());
    // The repeated password is left out here: if only that one is empty, the comparison below
    // reports a mismatch.
    if (username.isEmpty() || email.isEmpty() || password.isEmpty()) {
        _show_error(qtTrId("FORM_FILL_ALL_FIELDS"));
        co_return;
    }
    // QString::size() would count a character outside the basic plane as two units. Both limits
    // are inclusive: 8 and 128 pass, 7 and 129 do not.
    const qsizetype length = code_point_count(password);
    if (length < PASSWORD_MIN) {
        _show_error(qtTrId("REGISTER_PASSWORD_TOO_SHORT").arg(PASSWORD_MIN));
        co_return;
    }
    if (length > PASSWORD_MAX) {
        _show_error(qtTrId("REGISTER_PASSWORD_TOO_LONG").arg(PASSWORD_MAX));
        co_return;
    }
    if (password != confirm) {
        _show_error(qtTrId("REGISTER_PASSWORD_MISMATCH"));
        co_return;
    }
    // Must come before the await: while the request runs the event loop still delivers clicks, and
    // a second one would start a parallel attempt.
    _set_busy(true);
    // The fields stay editable during the request, so the name is kept now rather than read from
    // the field afterwards.
    _created_name = username;
    QPointer<Register> self(this);
    const Result result = co_await _send_register(net_, e2e_, username, email, password);
    // The screen may have been replaced while the request ran.
    if (!self)
        co_return;
    // The buttons are enabled before the result is shown, because _show_success focuses Back and
    // Qt gives no focus to a disabled widget.
    _set_busy(false);
    if (result.success)
        _show_success();
    else
        _show_error(result.message);
}

// The strings are taken by value so that they live in the coroutine's own frame; references to the
// caller's could dangle once it suspends.
QCoro::Task<Register::Result> Register::_send_register(Net& net, E2E& e2e, QString username, QString email,
                                                       QString password) {
    const QByteArray salt = E2E::random_bytes(SALT_BYTES);
    QPointer<Net> alive(&net);
    const DerivedSecrets secrets = co_await e2e.derive_secrets_async(std::move(password), salt);
    // Empty only when the key service shut down during the derivation.
    if (salt.size() != SALT_BYTES || secrets.auth.isEmpty() || !alive)
        co_return Result{false, qtTrId("ERROR_INTERNAL")};

    com::RegisterRequest req;
    req.username = username.toStdString();
    req.email = email.toStdString();
    req.auth_secret = secrets.auth;
    req.kdf_salt = salt;
    const OneShotReply reply = co_await net.request(Net::MSG_REGISTER, req.SerializeToBytes());
    // This is a failure of the exchange itself. A refusal by the server arrives in a reply that is
    // ok and is read from the response below.
    if (!reply.ok)
        co_return Result{false, tr_key(reply.error.isEmpty() ? QStringLiteral("ERROR_NETWORK") : reply.error)};

    com::RegisterResponse resp;
    resp.ParseFromBytes(reply.body);
    if (resp.success)
        co_return Result{true, {}};
    co_return Result{false, _server_message(QString::fromStdString(resp.code))};
}

// Turns the server's code into translated text. A code not listed gives the general ERROR_UNKNOWN
// text, so a raw code never reaches the screen.
QString Register::_server_message(const QString& code) {
    if (code == QLatin1String("USERNAME_LENGTH"))
        return qtTrId("REGISTER_USERNAME_LENGTH").arg(USERNAME_MIN).arg(USERNAME_MAX);
    if (code == QLatin1String("EMAIL_INVALID"))
        return qtTrId("REGISTER_EMAIL_INVALID");
    if (code == QLatin1String("PASSWORD_TOO_SHORT"))
        return qtTrId("REGISTER_PASSWORD_TOO_SHORT").arg(PASSWORD_MIN);
    if (code == QLatin1String("PASSWORD_TOO_LONG"))
        return qtTrId("REGISTER_PASSWORD_TOO_LONG").arg(PASSWORD_MAX);
    if (code == QLatin1String("PASSWORD_TOO_COMMON"))
        return qtTrId("REGISTER_PASSWORD_TOO_COMMON");
    if (code == QLatin1String("USERNAME_TAKEN"))
        return qtTrId("REGISTER_USERNAME_TAKEN");
    if (code == QLatin1String("EMAIL_TAKEN"))
        return qtTrId("REGISTER_EMAIL_TAKEN");
    if (code == QLatin1String("INTERNAL_ERROR"))
        return qtTrId("ERROR_INTERNAL");
    return qtTrId("ERROR_UNKNOWN");
}

void Register::_on_back_pressed() { screens_.change_to(screen::LOGIN); }

// The status is cleared only on entering the busy state, so an old error does not stand beside a
// running attempt.
void Register::_set_busy(bool busy) {
    create_button->setEnabled(!busy);
    back_button->setEnabled(!busy);
    create_button->setText(qtTrId(busy ? "REGISTER_IN_PROGRESS" : "REGISTER_SUBMIT"));
    if (busy)
        status_label->clear();
}

void Register::_show_error(const QString& text) { show_status(status_label, text, Tone::Error); }

void Register::_show_success() {
    show_status(status_label, qtTrId("REGISTER_SUCCESS"), Tone::Success);
    // Nothing of the password stays on screen; Back, now focused, leads to the login screen
    // with the new account's name filled in.
    password_field->clear();
    confirm_field->clear();
    back_button->setFocus(Qt::OtherFocusReason);
    emit account_created(_created_name);
}

void Register::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimising; the
    // focus then stays where the user left it.
    if (!event->spontaneous())
        focus_first_field(this);
}

} // namespace kestrune
