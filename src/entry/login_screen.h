// The login screen, on which the client opens. With a saved session token it resumes that
// session at once; otherwise it signs the player in: the account's salt by a one-shot
// request, the derivation on the worker thread, then a one-shot login that carries only the
// derived secret. The only screen that reads the saved token and hands E2E its key.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrune {

class E2E;
class Net;
class Orientation;
class Screens;
class Session;
class Updater;

class Login : public QWidget {
    Q_OBJECT
public:
    // The result of one sign-in attempt.
    struct Result {
        bool success = false;
        QString token;            // on success
        QString message;          // on failure, already translated
        bool update_required = false; // the server demanded an update and Updater took it
    };

    Login(Screens& screens, Net& net, Session& session, E2E& e2e, Updater* updater, Orientation& orientation,
          QWidget* parent = nullptr);

    static QString _server_message(const QString& code);

    // Puts `name` into the user name field, as after a registration.
    void fill_user_name(const QString& name);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> _auto_login(QString token);
    QCoro::Task<> _on_login_pressed();
    void _on_register_pressed();
    QCoro::Task<Result> _send_login(QString identifier, QString password);
    QCoro::Task<QByteArray> _fetch_salt(QString identifier);
    void _set_busy(bool busy);

    Screens& screens_;
    Net& net_;
    Session& session_;
    E2E& e2e_;
    Updater* updater_;
    QByteArray _pending_kek;

    QLineEdit* username_field = nullptr;
    QLineEdit* password_field = nullptr;
    QPushButton* login_button = nullptr;
    QPushButton* register_button = nullptr;
    QLabel* error_label = nullptr;
};

} // namespace kestrune
