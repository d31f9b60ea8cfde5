// Every translation key that the entry screens and the connection show has an English text
// in the table shipped with the client.
#include "app/application.h"
#include "support/ts_translator.h"

#include <QTranslator>

#include <gtest/gtest.h>

TEST(TranslationKeys, EveryKeyOfTheEntryScreensHasAText) {
    const auto& english = kestrune::test::install_english();
    const char* keys[] = {
        "LOGIN_SUBMIT", "LOGIN_IN_PROGRESS", "LOGIN_RESUMING", "FORM_FILL_ALL_FIELDS", "ERROR_NETWORK",
        "LOGIN_INVALID_CREDENTIALS", "ERROR_INTERNAL", "ERROR_UNKNOWN", "NET_CANNOT_CONNECT",
        "NET_CONNECTION_FAILED", "NET_CONNECTION_TIMEOUT", "NET_TLS_INIT_FAILED", "NET_TLS_HANDSHAKE_FAILED",
        "NET_TLS_HANDSHAKE_TIMEOUT", "NET_RESPONSE_TIMEOUT", "NET_INVALID_RESPONSE", "NET_UNEXPECTED_RESPONSE",
        "AUTH_FAILED", "UPDATE_REQUIRED", "REGISTER_SUBMIT", "REGISTER_IN_PROGRESS", "REGISTER_PASSWORD_TOO_SHORT",
        "REGISTER_PASSWORD_TOO_LONG", "REGISTER_PASSWORD_MISMATCH", "REGISTER_USERNAME_LENGTH",
        "REGISTER_EMAIL_INVALID", "REGISTER_PASSWORD_TOO_COMMON", "REGISTER_USERNAME_TAKEN",
        "REGISTER_EMAIL_TAKEN", "REGISTER_SUCCESS", "MAINMENU_CONNECTING", "MAINMENU_DISCONNECTED", "MAINMENU_RETRYING",
        "MAINMENU_SEARCHING", "MAINMENU_MATCH_FOUND", "MAINMENU_MATCH_FOUND_NO_NAME",
    };
    // The table compiled into the program holds the same texts as the source.
    QTranslator compiled;
    ASSERT_TRUE(compiled.load(QString::fromLatin1(kestrune::Application::TRANSLATION)));
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        EXPECT_EQ(compiled.translate(nullptr, key), english.texts().value(QLatin1String(key)));
        const QString text = english.texts().value(QLatin1String(key));
        EXPECT_FALSE(text.isEmpty());
        EXPECT_NE(text, QLatin1String(key));
        EXPECT_EQ(qtTrId(key), text);
    }
    // The placeholders that the screens fill.
    EXPECT_TRUE(qtTrId("REGISTER_PASSWORD_TOO_SHORT").contains("%1"));
    EXPECT_TRUE(qtTrId("REGISTER_PASSWORD_TOO_LONG").contains("%1"));
    EXPECT_TRUE(qtTrId("REGISTER_USERNAME_LENGTH").contains("%1") && qtTrId("REGISTER_USERNAME_LENGTH").contains("%2"));
    EXPECT_TRUE(qtTrId("MAINMENU_MATCH_FOUND").contains("%1"));
}
