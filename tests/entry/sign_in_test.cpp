// Registration, sign-in and resume through the real screens, against the local game server
// on loopback TLS.
#include "support/client_fixture.h"

#include "protocol/com.h"
#include "shell/updater.h"
#include "ui/form_widgets.h"

#include <QPalette>

using namespace kestrune;
using namespace kestrune::test;

namespace {

// The salt request and its reply travel under the same code.
constexpr quint8 SALT = Net::MSG_GET_SALT;

using SignIn = ClientFixture;

QByteArray salt_reply(const QByteArray& salt) {
    com::SaltResponse r;
    r.salt = salt;
    return r.SerializeToBytes();
}

// Only a successful reply carries a token. The tests that pair success with a code such as
// UPDATE_REQUIRED therefore do offer the client a token, and can check that it is not saved.
QByteArray login_reply(bool success, const char* code, const char* manifest = "") {
    com::LoginResponse r;
    r.success = success;
    r.code = code;
    r.token = success ? "t0ken" : "";
    r.update_manifest_url = manifest;
    return r.SerializeToBytes();
}

QByteArray register_reply(bool success, const char* code) {
    com::RegisterResponse r;
    r.success = success;
    r.code = code;
    return r.SerializeToBytes();
}

// Counts over all connections the server has accepted, open or closed. The salt and the login
// request may come on different connections, so looking at the last one alone could miss frames.
int frames_of_type(const ScriptedServer& s, quint8 type) {
    int n = 0;
    for (const auto& c : s.connections())
        for (const auto& f : c->frames())
            n += f.type == type;
    return n;
}

QColor colour_of(QLabel* l) { return l->palette().color(QPalette::WindowText); }

} // namespace

// One account goes through both forms, the menu and the session. Blanks are put around the name
// and the passwords on purpose, differently each time, so the test passes only if they are trimmed
// in the same way at registration and at sign-in.
TEST_F(SignIn, RegisterThenSignInEndToEnd) {
    make_client();
    ASSERT_EQ(screen_name(), "Login");
    button("register_button")->click();
    ASSERT_EQ(screen_name(), "Register");
    field("username_field")->setText(QStringLiteral("  alice "));
    field("email_field")->setText(QStringLiteral("alice@example.org"));
    field("password_field")->setText(QStringLiteral("correct horse"));
    field("confirm_field")->setText(QStringLiteral("correct horse\t"));
    button("create_button")->click();
    // No loop has run since the click, so the form must turn busy within the click itself. This
    // also keeps a second click from sending a second request.
    EXPECT_FALSE(button("create_button")->isEnabled());
    EXPECT_FALSE(button("back_button")->isEnabled());
    EXPECT_EQ(button("create_button")->text(), tr("REGISTER_IN_PROGRESS"));
    ASSERT_TRUE(settle([&] { return button("create_button")->isEnabled(); }));
    EXPECT_EQ(text_of("status_label"), tr("REGISTER_SUCCESS"));
    EXPECT_EQ(colour_of(label("status_label")), status_colour(Tone::Success));
    EXPECT_EQ(button("create_button")->text(), tr("REGISTER_SUBMIT"));
    // Nothing of the password stays on screen; the name and address do.
    EXPECT_EQ(field("password_field")->text(), QString());
    EXPECT_EQ(field("confirm_field")->text(), QString());
    EXPECT_EQ(field("username_field")->text(), QStringLiteral("  alice "));

    // Registered, not signed in: the server holds a fresh salt and the derived secret.
    const auto* account = server().account(QStringLiteral("alice"));
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->salt.size(), 16);
    // The secret is derived again here from the trimmed password and the salt the server stored.
    // Equality shows that the client sent that salt together with the secret made from it.
    EXPECT_EQ(account->auth_secret, E2E::derive_secrets(QStringLiteral("correct horse"), account->salt).auth);
    EXPECT_FALSE(token_file_exists());
    EXPECT_TRUE(server().tokens().isEmpty());
    EXPECT_EQ(screen_name(), "Register");

    button("back_button")->click();
    ASSERT_EQ(screen_name(), "Login");
    // Once at the start of the client and once on the way back from the registration form.
    EXPECT_EQ(orientation_.requests, 2); // each time the login screen opens
    // The new account's name, as it was sent, is filled in; the password is left to type.
    EXPECT_EQ(field("username_field")->text(), QStringLiteral("alice"));
    EXPECT_EQ(field("password_field")->text(), QString());
    // When the menu opens, the token is saved and the key is with E2E already.
    bool saved_before_menu = false;
    QObject::connect(&app_->screens(), &Screens::screen_changed, &app_->screens(), [&](const QString& name) {
        if (name == QLatin1String("MainMenu"))
            saved_before_menu = token_file_exists() && app_->e2e().has_kek();
    });
    field("password_field")->setText(QStringLiteral(" correct horse  ")); // blanks at the ends do not count
    button("login_button")->click();
    EXPECT_FALSE(button("login_button")->isEnabled());
    EXPECT_FALSE(button("register_button")->isEnabled());
    EXPECT_EQ(button("login_button")->text(), tr("LOGIN_IN_PROGRESS"));
    ASSERT_TRUE(settle([&] { return screen_name() == QLatin1String("MainMenu"); }));

    // The server accepted the secret derived at registration, and handed out the token
    // that is now saved; the key-encryption key went to E2E.
    EXPECT_TRUE(saved_before_menu);
    EXPECT_EQ(server().rejected_logins(), 0);
    ASSERT_EQ(server().tokens().size(), 1);
    const QString token = server().tokens().keys().first();
    EXPECT_EQ(app_->net().session_token, token);
    // A new Net has nothing in memory, so this value comes from the saved file, while the line
    // before checks the running client.
    EXPECT_EQ(Net(loop_).load_saved_token(), token);
    EXPECT_TRUE(app_->e2e().has_kek());

    // The menu opens the session with that token and shows the decks.
    ASSERT_TRUE(settle([&] { return app_->session().is_session_open() && button("find_match_button")->isEnabled(); }));
    EXPECT_EQ(app_->session().username(), "alice");
    EXPECT_EQ(child<QComboBox>("deck_select")->count(), 2);
}

// The token must be saved before make_client, because the login screen looks for it when the
// client starts. The label that otherwise shows errors carries the progress text meanwhile.
TEST_F(SignIn, ResumesWithTheSavedToken) {
    const QString token = server().issue_token(QStringLiteral("bob"));
    save_token(token);
    make_client();
    ASSERT_EQ(screen_name(), "Login");
    EXPECT_EQ(text_of("error_label"), tr("LOGIN_RESUMING"));
    EXPECT_FALSE(button("login_button")->isEnabled());
    EXPECT_FALSE(button("register_button")->isEnabled());
    EXPECT_EQ(app_->net().session_token, token);
    ASSERT_TRUE(settle([&] { return screen_name() == QLatin1String("MainMenu"); }));
    EXPECT_TRUE(app_->session().is_session_open());
    EXPECT_EQ(app_->session().username(), "bob");
    EXPECT_TRUE(token_file_exists());
    // Only the one session connection: no salt or login request.
    EXPECT_EQ(server().scripted().tcp_accepted(), 1);
}

// The server never issued this token, so it answers with a refusal. That answer alone is the
// reason to delete the file; the player sees the plain form without an error, as nothing they did
// has failed.
TEST_F(SignIn, ARefusedTokenIsForgottenAndTheFormShown) {
    save_token(QStringLiteral("stale-token"));
    make_client();
    ASSERT_TRUE(settle([&] { return button("login_button")->isEnabled(); }));
    EXPECT_EQ(screen_name(), "Login");
    EXPECT_EQ(text_of("error_label"), QString());
    EXPECT_EQ(button("login_button")->text(), tr("LOGIN_SUBMIT"));
    EXPECT_FALSE(token_file_exists());
    EXPECT_EQ(app_->net().session_token, QString());
    EXPECT_EQ(app_->session().last_fail_reason(), "AUTH_FAILED");
}

TEST_F(SignIn, AnUnreachableServerKeepsTheToken) {
    save_token(QStringLiteral("kept-token"));
    // Set before the client starts, since the attempt to resume begins at once. Nothing listens on
    // that port, so the failure says nothing about the token, and the token must stay.
    RuntimeConfig::instance().server_port = refused_port();
    make_client();
    ASSERT_TRUE(settle([&] { return button("login_button")->isEnabled(); }));
    const QString reason = app_->session().last_fail_reason();
    EXPECT_TRUE(reason.startsWith(QLatin1String("NET_"))) << reason.toStdString();
    // The reason code serves as the translation key as well, so each NET_ code the session can
    // report here needs a text.
    EXPECT_EQ(text_of("error_label"), tr(reason.toUtf8().constData()));
    EXPECT_NE(text_of("error_label"), reason); // a translated text, not the code
    EXPECT_TRUE(token_file_exists());
}

TEST_F(SignIn, AStaleFailureReasonNeverDeletesAGoodToken) {
    // An attempt of the session is under way (the server never finishes its handshake), and
    // the reason of some earlier attempt was "AUTH_FAILED".
    server().scripted().set_stall_handshake(true);
    auto& app = make_client(false);
    app.session().set_last_fail_reason_for_tests(QStringLiteral("AUTH_FAILED"));
    app.session().connect_to_server(QStringLiteral("other"));
    ASSERT_EQ(app.session().state(), Session::State::CONNECTING);
    // Saved after the other attempt has begun but before start, which is when the login screen
    // reads it. The old reason must not be taken for the outcome of this token.
    save_token(QStringLiteral("good-token"));
    app.start();
    ASSERT_TRUE(settle([&] { return button("login_button")->isEnabled(); }));
    EXPECT_TRUE(token_file_exists());
    EXPECT_EQ(app.net().session_token, "good-token");
    EXPECT_NE(text_of("error_label"), QString());
    // Ends the attempt that the stalled server would otherwise leave open.
    app.session().close();
}

// Each case runs on a fresh server and client, signs in once and compares the text with its key.
// login_sent tells how far the attempt should get: false when the form refuses the input, no
// server answers, or the salt is unusable.
TEST_F(SignIn, EveryLoginFailureShowsItsText) {
    struct Case {
        const char* name;
        const char* user;
        const char* password;
        // Sets the server up; null leaves the local server's own answers.
        std::function<void(ClientFixture&)> arrange;
        const char* key;
        bool login_sent;
    };
    // Builds an arrange function for a scripted server: any salt request gets the given salt, and
    // on_login decides what follows a login request. The values are captured by copy because the
    // responder runs later, from the loop, when the arguments are gone.
    auto answer = [](QByteArray salt, std::function<void(ServerConnection&)> on_login) {
        return [salt, on_login](ClientFixture& f) {
            f.server().scripted().set_responder([salt, on_login](ServerConnection& c, const ReceivedFrame& fr) {
                if (fr.type == SALT) {
                    c.send_frame(SALT, salt_reply(salt));
                    // Closing here ends the salt exchange, so the client has to send its login
                    // request on another connection.
                    c.close();
                } else if (fr.type == Net::MSG_LOGIN) {
                    on_login(c);
                }
            });
        };
    };
    auto login_says = [](QByteArray body) {
        return [body](ServerConnection& c) {
            c.send_frame(Net::MSG_LOGIN, body);
            c.close();
        };
    };
    const QByteArray salt(16, 's');
    // A null arrange keeps the local server's own answers, as for the wrong password. With the
    // empty salt the server would accept any login, so the error proves that the client stopped by
    // itself. In the last case the manifest address is one the updater does not take, so the form
    // has to show the demand itself.
    const Case cases[] = {
        {"blank user name", " \t\n", "secret-pass", nullptr, "FORM_FILL_ALL_FIELDS", false},
        {"empty password", "dave", "   ", nullptr, "FORM_FILL_ALL_FIELDS", false},
        {"server unreachable",
         "dave",
         "secret-pass",
         [](ClientFixture&) { RuntimeConfig::instance().server_port = refused_port(); },
         "ERROR_NETWORK",
         false},
        {"empty salt", "dave", "secret-pass", answer({}, login_says(login_reply(true, ""))), "ERROR_NETWORK", false},
        {"wrong password", "dave", "secret-pass", nullptr, "LOGIN_INVALID_CREDENTIALS", true},
        {"internal error", "dave", "secret-pass", answer(salt, login_says(login_reply(false, "INTERNAL_ERROR"))),
         "ERROR_INTERNAL", true},
        {"unknown code", "dave", "secret-pass", answer(salt, login_says(login_reply(false, "BANNED"))),
         "ERROR_UNKNOWN", true},
        {"no code", "dave", "secret-pass", answer(salt, login_says(login_reply(false, ""))), "ERROR_UNKNOWN", true},
        {"reply under another code", "dave", "secret-pass",
         answer(salt,
                [](ServerConnection& c) {
                    // The body says success, so only the code of the frame can make this a
                    // failure.
                    c.send_frame(Net::MSG_REGISTER, login_reply(true, ""));
                    c.close();
                }),
         "NET_UNEXPECTED_RESPONSE", true},
        {"reply of length 0", "dave", "secret-pass",
         answer(salt,
                [](ServerConnection& c) {
                    // Written raw with send, because the four zero bytes are a bare length of 0
                    // with no frame behind it.
                    c.send(QByteArray(4, '\0'));
                    c.close();
                }),
         "NET_INVALID_RESPONSE", true},
        {"closed before the reply", "dave", "secret-pass", answer(salt, [](ServerConnection& c) { c.abort(); }),
         "NET_RESPONSE_TIMEOUT", true},
        {"update demanded, not taken by the updater", "dave", "secret-pass",
         answer(salt, login_says(login_reply(true, "UPDATE_REQUIRED", "https://elsewhere.example/latest.json"))),
         "UPDATE_REQUIRED", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives every case its own server, with no responder and no counted frames from the case
        // before. The account and the arrangement must follow it and come before make_client.
        restart();
        server().issue_token(QStringLiteral("dave")); // an account that no password opens
        if (c.arrange)
            c.arrange(*this);
        make_client();
        field("username_field")->setText(QString::fromUtf8(c.user));
        field("password_field")->setText(QString::fromUtf8(c.password));
        button("login_button")->click();
        // The enabled button shows that the attempt is over, and the text that a reason was given.
        // An input refused by the form itself meets both at once.
        ASSERT_TRUE(settle([&] { return button("login_button")->isEnabled() && !text_of("error_label").isEmpty(); }));
        EXPECT_EQ(text_of("error_label"), tr(c.key));
        EXPECT_EQ(screen_name(), "Login");
        EXPECT_EQ(button("login_button")->text(), tr("LOGIN_SUBMIT"));
        EXPECT_TRUE(button("register_button")->isEnabled());
        EXPECT_EQ(frames_of_type(server().scripted(), Net::MSG_LOGIN), c.login_sent ? 1 : 0);
        // Converted to std::string because comparing the two char pointers would compare
        // addresses. A form with a missing entry must not even ask for the salt, which the count
        // of login frames alone would not show.
        if (std::string(c.key) == "FORM_FILL_ALL_FIELDS") {
            EXPECT_EQ(server().scripted().tcp_accepted(), 0);
        }
        // Nothing of a failed attempt is kept.
        EXPECT_FALSE(token_file_exists());
        EXPECT_FALSE(app_->e2e().has_kek());
    }
}

// The counterpart of the last failure case: with an empty manifest address the updater takes the
// demand. The form then stays busy, so the player cannot sign in again while the update is under
// way.
TEST_F(SignIn, AnAcceptedUpdateDemandLeavesTheScreenBusy) {
    server().scripted().set_responder([](ServerConnection& c, const ReceivedFrame& fr) {
        // The login reply is a success with a token in it, yet neither the token nor the key may
        // be kept when an update is demanded.
        c.send_frame(fr.type, fr.type == SALT ? salt_reply(QByteArray(16, 'x'))
                                              : login_reply(true, "UPDATE_REQUIRED", ""));
        c.close();
    });
    make_client();
    field("username_field")->setText(QStringLiteral("erin"));
    field("password_field")->setText(QStringLiteral("secret-pass"));
    button("login_button")->click();
    ASSERT_TRUE(settle([&] { return app_->updater().state() != Updater::State::IDLE; }));
    // Runs what was queued when the updater left IDLE, so that a late reset of the form would show
    // in the checks below.
    loop_.tick(0);
    EXPECT_EQ(screen_name(), "Login");
    EXPECT_FALSE(button("login_button")->isEnabled());
    EXPECT_EQ(button("login_button")->text(), tr("LOGIN_IN_PROGRESS"));
    EXPECT_EQ(text_of("error_label"), QString());
    EXPECT_FALSE(token_file_exists());
    EXPECT_FALSE(app_->e2e().has_kek());
}

// The first cases are refused by the form and the others by the server's reply. In both, the text
// appears in the error colour, the form can be used again, and the typed password stays for
// another try.
TEST_F(SignIn, EveryRegistrationFailureShowsItsText) {
    struct Case {
        const char* name;
        QString user, email, password, confirm;
        // Null and the empty string differ: with "" the server is asked and replies without a
        // code, which gives the text for an unknown error.
        const char* server_code; // null: the server is not asked
        QString expected;
    };
    const QString pw = QStringLiteral("long enough");
    // The order of the form's checks shows in the cases: missing entries first, then the
    // password's length, then the confirmation. Two blanks count as empty, not as too short. Seven
    // emoji are 14 UTF-16 units but 7 characters, so counting with QString::size() would let them
    // pass the minimum of 8. The two-letter name is sent, as its length is judged by the server.
    const Case cases[] = {
        {"empty user name", " ", "a@b.c", pw, pw, nullptr, tr("FORM_FILL_ALL_FIELDS")},
        {"empty e-mail", "frank", "\t", pw, pw, nullptr, tr("FORM_FILL_ALL_FIELDS")},
        {"empty password before the length check", "frank", "a@b.c", "  ", "", nullptr, tr("FORM_FILL_ALL_FIELDS")},
        {"7 characters", "frank", "a@b.c", "1234567", "1234567", nullptr,
         tr("REGISTER_PASSWORD_TOO_SHORT").arg(8)},
        {"129 characters", "frank", "a@b.c", QString(129, 'p'), QString(129, 'p'), nullptr,
         tr("REGISTER_PASSWORD_TOO_LONG").arg(128)},
        {"7 characters outside the BMP", "frank", "a@b.c", QString::fromUtf8("😀😀😀😀😀😀😀"),
         QString::fromUtf8("😀😀😀😀😀😀😀"), nullptr, tr("REGISTER_PASSWORD_TOO_SHORT").arg(8)},
        {"empty confirmation", "frank", "a@b.c", pw, "", nullptr, tr("REGISTER_PASSWORD_MISMATCH")},
        {"other confirmation", "frank", "a@b.c", pw, pw + "!", nullptr, tr("REGISTER_PASSWORD_MISMATCH")},
        {"user name length", "fr", "a@b.c", pw, pw, "USERNAME_LENGTH", tr("REGISTER_USERNAME_LENGTH").arg(3).arg(32)},
        {"e-mail invalid", "frank", "a@b.c", pw, pw, "EMAIL_INVALID", tr("REGISTER_EMAIL_INVALID")},
        {"server: too short", "frank", "a@b.c", pw, pw, "PASSWORD_TOO_SHORT", tr("REGISTER_PASSWORD_TOO_SHORT").arg(8)},
        {"server: too long", "frank", "a@b.c", pw, pw, "PASSWORD_TOO_LONG", tr("REGISTER_PASSWORD_TOO_LONG").arg(128)},
        {"too common", "frank", "a@b.c", pw, pw, "PASSWORD_TOO_COMMON", tr("REGISTER_PASSWORD_TOO_COMMON")},
        {"user name taken", "frank", "a@b.c", pw, pw, "USERNAME_TAKEN", tr("REGISTER_USERNAME_TAKEN")},
        {"e-mail taken", "frank", "a@b.c", pw, pw, "EMAIL_TAKEN", tr("REGISTER_EMAIL_TAKEN")},
        {"internal error", "frank", "a@b.c", pw, pw, "INTERNAL_ERROR", tr("ERROR_INTERNAL")},
        {"unknown code", "frank", "a@b.c", pw, pw, "NOPE", tr("ERROR_UNKNOWN")},
        {"no code", "frank", "a@b.c", pw, pw, "", tr("ERROR_UNKNOWN")},
        {"reply under another code", "frank", "a@b.c", pw, pw, "<wrong type>", tr("NET_UNEXPECTED_RESPONSE")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // A std::string must not be built from null, so null becomes "" here. That changes nothing
        // for those cases, as no request reaches the responder. The lambda keeps its own copy for
        // when the loop calls it.
        const std::string code = c.server_code ? c.server_code : "";
        server().scripted().set_responder([code](ServerConnection& conn, const ReceivedFrame& fr) {
            if (fr.type != Net::MSG_REGISTER)
                return;
            // This marker belongs to the test and is never sent. The reply it selects claims
            // success, so the frame's code is the only thing wrong with it.
            if (code == "<wrong type>")
                conn.send_frame(Net::MSG_LOGIN, register_reply(true, ""));
            else
                conn.send_frame(Net::MSG_REGISTER, register_reply(false, code.c_str()));
            conn.close();
        });
        make_client();
        button("register_button")->click();
        field("username_field")->setText(c.user);
        field("email_field")->setText(c.email);
        field("password_field")->setText(c.password);
        field("confirm_field")->setText(c.confirm);
        button("create_button")->click();
        ASSERT_TRUE(settle([&] { return button("create_button")->isEnabled() && !text_of("status_label").isEmpty(); }));
        EXPECT_EQ(text_of("status_label"), c.expected);
        EXPECT_EQ(colour_of(label("status_label")), status_colour(Tone::Error));
        EXPECT_TRUE(button("back_button")->isEnabled());
        // A null code expects no request at all. Any other expects exactly one, so a refusal must
        // not make the client try again.
        EXPECT_EQ(frames_of_type(server().scripted(), Net::MSG_REGISTER), c.server_code ? 1 : 0);
        EXPECT_EQ(field("password_field")->text(), c.password); // the form keeps what was typed
    }
}

// Registers four accounts from the same open form, with passwords exactly at the limits, then
// repeats the last name. All five requests stay recorded at the server, where their salts are
// compared.
TEST_F(SignIn, PasswordLimitsCountCodePointsAndEachAttemptDrawsANewSalt) {
    make_client();
    button("register_button")->click();
    struct Case {
        const char* name;
        QString password;
    };
    // The emoji password is 8 characters but 16 UTF-16 units, the accented one 8 characters but 16
    // bytes in UTF-8. With the 7 and 129 character cases above, these fix both ends of the range
    // as inclusive.
    const Case cases[] = {
        {"8 characters", QStringLiteral("12345678")},
        {"128 characters", QString(128, 'q')},
        {"8 letters outside ASCII", QString::fromUtf8("ĀĂĄĆĈĊČĎ")},
        {"8 characters outside the BMP", QString::fromUtf8("😀😀😀😀😀😀😀😀")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field("username_field")->setText(QStringLiteral("user%1").arg(n++));
        field("email_field")->setText(QStringLiteral("u%1@example.org").arg(n));
        field("password_field")->setText(c.password);
        field("confirm_field")->setText(c.password);
        button("create_button")->click();
        ASSERT_TRUE(settle([&] { return button("create_button")->isEnabled(); }));
        EXPECT_EQ(text_of("status_label"), tr("REGISTER_SUCCESS"));
    }
    // The same name again: a second request with a new salt, refused by the server. A
    // success empties both password fields, so they are typed again.
    EXPECT_EQ(field("password_field")->text(), QString());
    // The name field still holds user3 from the last round, so this request repeats an account
    // that exists. The password is valid, which leaves the refusal to the server.
    field("password_field")->setText(QStringLiteral("12345678"));
    field("confirm_field")->setText(QStringLiteral("12345678"));
    button("create_button")->click();
    ASSERT_TRUE(settle([&] { return button("create_button")->isEnabled(); }));
    EXPECT_EQ(text_of("status_label"), tr("REGISTER_USERNAME_TAKEN"));
    QList<QByteArray> salts;
    for (const auto& conn : server().scripted().connections())
        for (const auto& f : conn->frames())
            if (f.type == Net::MSG_REGISTER) {
                com::RegisterRequest req;
                req.ParseFromBytes(f.payload);
                // The password itself must not travel; the request carries the salt for the
                // derived secret instead.
                EXPECT_TRUE(req.password.empty());
                EXPECT_EQ(req.kdf_salt.size(), 16);
                salts.append(req.kdf_salt);
            }
    // Four successes and the refused repeat. A refused request counts as well, since each attempt
    // has to draw its own salt.
    ASSERT_EQ(salts.size(), 5);
    // Compares each pair once, 10 pairs for 5 salts, so a salt that returns after several attempts
    // is found too, not only one used twice in a row.
    for (int i = 0; i < salts.size(); ++i)
        for (int j = i + 1; j < salts.size(); ++j)
            EXPECT_NE(salts[i], salts[j]);
    EXPECT_FALSE(token_file_exists());
}

// The token is one the server issued, but authentication is answered with the demand to update.
// Unlike a demand at login, the form becomes usable again, without an error text because the
// updater has taken over.
TEST_F(SignIn, AnUpdateDemandedOnResumeGoesToTheUpdaterAndDropsTheToken) {
    save_token(server().issue_token(QStringLiteral("gina")));
    server().set_auth_code(QStringLiteral("UPDATE_REQUIRED"));
    make_client();
    // Two waits, since the updater may leave IDLE before the login screen has finished with the
    // failed resume.
    ASSERT_TRUE(settle([&] { return app_->updater().state() != Updater::State::IDLE; }));
    ASSERT_TRUE(settle([&] { return button("login_button")->isEnabled(); }));
    EXPECT_EQ(screen_name(), "Login");
    EXPECT_EQ(text_of("error_label"), QString());
    EXPECT_FALSE(token_file_exists());
}
