#include "entry/register_screen.h"

#include "platform/text.h"
#include "ui/plain_label.h"
#include "shell/e2e.h"
#include "shell/net.h"
#include "ui/screens.h"
#include "protocol/com.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune {

namespace {

QLineEdit* field(QWidget* parent, const char* name, const QString& placeholder, bool secret) {
    auto* f = new QLineEdit(parent);
    f->setObjectName(QLatin1String(name));
    f->setPlaceholderText(placeholder);
    if (secret)
        f->setEchoMode(QLineEdit::Password);
    return f;
}

} // namespace

Register::Register(Screens& screens, Net& net, E2E& e2e, QWidget* parent)
    : QWidget(parent), screens_(screens), net_(net), e2e_(e2e) {
    auto* column = new QWidget(this);
    column->setMaximumWidth(420);
    auto* layout = new QVBoxLayout(column);
    auto* title = new QLabel(QStringLiteral("Create an account"), column);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    username_field = field(column, "username_field", QStringLiteral("User name"), false);
    email_field = field(column, "email_field", QStringLiteral("E-mail address"), false);
    password_field = field(column, "password_field", QStringLiteral("Password"), true);
    confirm_field = field(column, "confirm_field", QStringLiteral("Password again"), true);
    create_button = new QPushButton(qtTrId("REGISTER_SUBMIT"), column);
    create_button->setObjectName(QStringLiteral("create_button"));
    back_button = new QPushButton(QStringLiteral("Back"), column);
    back_button->setObjectName(QStringLiteral("back_button"));
    status_label = plain_label(column);
    status_label->setObjectName(QStringLiteral("status_label"));
    for (QWidget* w : {static_cast<QWidget*>(username_field), static_cast<QWidget*>(email_field),
                       static_cast<QWidget*>(password_field), static_cast<QWidget*>(confirm_field),
                       static_cast<QWidget*>(create_button), static_cast<QWidget*>(back_button),
                       static_cast<QWidget*>(status_label)})
        layout->addWidget(w);
    auto* outer = new QVBoxLayout(this);
    outer->addStretch();
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch();

    connect(create_button, &QPushButton::clicked, this, [this] { _on_create_pressed(); });
    connect(back_button, &QPushButton::clicked, this, &Register::_on_back_pressed);
}

QCoro::Task<> Register::_on_create_pressed() {
    const QString username = trim_blanks(username_field->text());
    const QString email = trim_blanks(email_field->text());
    const QString password = trim_blanks(password_field->text());
    const QString confirm = trim_blanks(confirm_field->text());
    if (username.isEmpty() || email.isEmpty() || password.isEmpty()) {
        _show_error(qtTrId("FORM_FILL_ALL_FIELDS"));
        co_return;
    }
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
    _set_busy(true);
    QPointer<Register> self(this);
    const Result result = co_await _send_register(net_, e2e_, username, email, password);
    // The screen may have been replaced while the request ran.
    if (!self)
        co_return;
    _set_busy(false);
    if (result.success)
        _show_success();
    else
        _show_error(result.message);
}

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
    if (!reply.ok)
        co_return Result{false, tr_key(reply.error.isEmpty() ? QStringLiteral("ERROR_NETWORK") : reply.error)};

    com::RegisterResponse resp;
    resp.ParseFromBytes(reply.body);
    if (resp.success)
        co_return Result{true, {}};
    co_return Result{false, _server_message(QString::fromStdString(resp.code))};
}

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

void Register::_on_back_pressed() { screens_.change_to(QStringLiteral("Login")); }

void Register::_set_busy(bool busy) {
    create_button->setEnabled(!busy);
    back_button->setEnabled(!busy);
    create_button->setText(qtTrId(busy ? "REGISTER_IN_PROGRESS" : "REGISTER_SUBMIT"));
    if (busy)
        status_label->clear();
}

void Register::_show_error(const QString& text) {
    QPalette p = status_label->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgbF(0.9f, 0.1f, 0.1f));
    status_label->setPalette(p);
    status_label->setText(text);
}

void Register::_show_success() {
    QPalette p = status_label->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgbF(0.1f, 0.7f, 0.1f));
    status_label->setPalette(p);
    status_label->setText(qtTrId("REGISTER_SUCCESS"));
}

} // namespace kestrune
