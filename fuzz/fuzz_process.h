// What a fuzz target's process needs before its Qt application object: quiet logs, an OpenSSL
// that outlives the last thread still at work when the run ends (the spare key pairs are made
// on one), the offscreen platform where widgets or images are drawn, and the arguments.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <openssl/crypto.h>

namespace kestrune::fuzz {

// Warnings and the network log's echo would flood the fuzzer's output.
inline void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// The first member of a rig, so that it is in place before the application object.
struct Process {
    explicit Process(bool offscreen = false) {
        OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
        if (offscreen)
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(quiet);
    }
    int argc = 1;
    char name[8] = "fuzz";
    char* argv[2] = {name, nullptr};
};

} // namespace kestrune::fuzz
