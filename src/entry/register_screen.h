// The registration screen: a user name, an e-mail address and a password typed twice. The
// password never leaves the device: a fresh salt and the secret derived from the password
// go to the server in one one-shot request. A registration does not sign the player in.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrune {

class E2E;
class Net;
class Screens;

class Register : public QWidget {
    Q_OBJECT
public:
    static constexpr int USERNAME_MIN = 3;
    static constexpr int USERNAME_MAX = 32;
    static constexpr int PASSWORD_MIN = 8;
    static constexpr int PASSWORD_MAX = 128;
    static constexpr int SALT_BYTES = 16;

    struct Result {
        bool success = false;
        QString message; // on failure, already translated
    };

    Register(Screens& screens, Net& net, E2E& e2e, QWidget* parent = nullptr);

    // The text of a refusal's code.
    static QString _server_message(const QString& code);
    // One attempt: a fresh salt, the derivation, the request. Uses only `net` and `e2e`, so
    // it may outlive the screen.
    static QCoro::Task<Result> _send_register(Net& net, E2E& e2e, QString username, QString email,
                                              QString password);

signals:
    // The server accepted a new account of this user name.
    void account_created(const QString& username);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> _on_create_pressed();
    void _on_back_pressed();
    void _set_busy(bool busy);
    void _show_error(const QString& text);
    void _show_success();

    Screens& screens_;
    Net& net_;
    E2E& e2e_;
    QLineEdit* username_field = nullptr;
    QLineEdit* email_field = nullptr;
    QLineEdit* password_field = nullptr;
    QLineEdit* confirm_field = nullptr;
    QPushButton* create_button = nullptr;
    QPushButton* back_button = nullptr;
    QLabel* status_label = nullptr;
    // The user name of the attempt under way, as sent.
    QString _created_name;
};

} // namespace kestrune
