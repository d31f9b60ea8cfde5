// The whole client for the fuzzers of the screens: the application object over a temporary
// data folder and a hand-stepped frame loop, in an offscreen window, signed in over TLS on
// loopback to a server that answers the sign-in and then stays silent. Outside messages go in
// as framed bytes through the session's receive path, as they come off the socket, and reach
// the screens by the session's signals like any frame the server sends.
#pragma once

#include "fuzz_process.h"
#include "app/application.h"
#include "platform/data_dir.h"
#include "platform/frame_loop.h"
#include "protocol/com.h"
#include "protocol/frame_reader.h"
#include "shell/net.h"
#include "shell/net_log.h"
#include "shell/session.h"
#include "support/https_test_server.h"
#include "support/scripted_server.h"
#include "ui/screens.h"

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <openssl/crypto.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

// Fontconfig keeps its configuration for the life of the process in blocks that the leak
// checker cannot see are still held.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace kestrune::fuzz {

struct ClientRig {
    Process process{true};
    QApplication qt{process.argc, process.argv};
    QTemporaryDir dir;
    FrameLoop loop;
    test::ScriptedServer server;
    QWidget host;
    std::unique_ptr<Application> client;
    QImage canvas;

    static constexpr char USER[] = "carol";

    ClientRig() {
        set_data_dir_for_tests(dir.path());
        Application::install_translation();
        // The sign-in is answered; whatever the client asks later is not.
        server.set_responder([](test::ServerConnection& conn, const test::ReceivedFrame& f) {
            if (f.type != Net::MSG_AUTHENTICATE)
                return;
            com::AuthResponse reply;
            reply.success = true;
            reply.username = USER;
            conn.send_frame(Net::MSG_AUTHENTICATE, reply.SerializeToBytes());
        });
        if (!server.start())
            std::abort();
        server.attach(loop);
        server.point_client_here();
        {
            Net net(loop);
            net.persist_token(QStringLiteral("fuzz-token"));
        }
        host.resize(1280, 720);
        host.show();
        Application::Options options;
        options.data_dir = dir.path();
        options.updater.check_at_startup = false;
        client = std::make_unique<Application>(loop, &host, std::move(options));
        client->session().net_log().set_echo(false);
        // The login screen resumes the saved token and opens the main menu.
        client->start();
        settle([this] { return session().is_session_open() && screens().current_name() == QLatin1String("MainMenu"); });
    }

    // Runs frames until `done` holds, with the clock standing still: the handshake runs in real
    // time, and no time limit of the client may cut it short. A rig that cannot sign in is
    // broken, and says so at once.
    void settle(const std::function<bool()>& done) {
        if (!test::pump_until(loop, done, 20000))
            std::abort();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Session& session() { return client->session(); }
    Screens& screens() { return client->screens(); }

    // One frame as the server writes it: length (type byte included), type, payload.
    static QByteArray frame(quint8 type, QByteArrayView payload) {
        const qsizetype n = payload.size() + 1;
        QByteArray out;
        out.reserve(n + 4);
        out.append(char((n >> 24) & 0xff)).append(char((n >> 16) & 0xff)).append(char((n >> 8) & 0xff));
        out.append(char(n & 0xff)).append(char(type));
        out.append(payload.data(), payload.size());
        return out;
    }

    // Hands one message to the session as if it had just been read from the socket.
    void deliver(quint8 type, QByteArrayView payload) {
        if (payload.size() + 1 > qsizetype(FrameReader::MAX_FRAME_LENGTH))
            return;
        session()._receive(frame(type, payload));
    }

    // Ends the frame: deferred calls, screen changes at the end of the frame, and the
    // deletion of the widgets replaced in it.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            loop.tick(16);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Opens `name` unless it is the current screen already.
    QWidget* open(const char* name) {
        if (screens().current_name() != QLatin1String(name)) {
            screens().change_to(QLatin1String(name));
            step();
        }
        return screens().current();
    }

    // Paints the whole window, overlays included, as it would show on screen (into one image
    // for the whole run: a fresh one each time would cost more than the paint).
    const QImage& paint() {
        if (canvas.size() != host.size())
            canvas = QImage(host.size(), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        host.render(&painter);
        painter.end();
        return canvas;
    }

    // The social overlay's panel, open on `tab` ("chats", "friends", "notifications"), with
    // the frame that follows a press; nothing is pressed when it shows so already.
    void open_social_tab(const char* tab) {
        SocialUI& ui = client->social();
        bool pressed = false;
        if (!ui.is_panel_open())
            if (auto* burger = find(&ui, "social_burger")) {
                burger->click();
                pressed = true;
            }
        if (ui.current_tab() != QLatin1String(tab))
            if (auto* b = find(&ui, QStringLiteral("social_tab_%1").arg(QLatin1String(tab)).toLatin1().constData())) {
                b->click();
                pressed = true;
            }
        if (pressed)
            step();
    }

    template <typename T = QAbstractButton> T* find(QWidget* in, const char* object_name) {
        return in ? in->findChild<T*>(QLatin1String(object_name)) : nullptr;
    }
};

// An input holds up to MAX_MESSAGES messages, cut at SEPARATOR; each starts with a byte that
// the target reads (which message it is, whether a frame ends after it), then the payload.
inline constexpr char SEPARATOR[] = "\xff\xfeKS";
inline constexpr qsizetype MAX_MESSAGES = 16;

template <typename F> void for_each_message(const uint8_t* data, size_t size, F&& each) {
    const QByteArrayView all(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArrayView sep(SEPARATOR, 4);
    qsizetype at = 0;
    for (qsizetype n = 0; n < MAX_MESSAGES && at < all.size(); ++n) {
        qsizetype end = all.indexOf(sep, at);
        if (end < 0)
            end = all.size();
        const QByteArrayView piece = all.sliced(at, end - at);
        if (!piece.isEmpty())
            each(uint8_t(piece[0]), piece.sliced(1));
        at = end + sep.size();
    }
}

// The messages of a seed, joined as the targets cut them.
inline QByteArray join_messages(const std::vector<std::pair<uint8_t, QByteArray>>& messages) {
    QByteArray out;
    for (const auto& [selector, payload] : messages) {
        if (!out.isEmpty())
            out.append(SEPARATOR, 4);
        out.append(char(selector)).append(payload);
    }
    return out;
}

// A screen opened by name that takes the messages of `types`: the selector's low bits choose
// the type, its top bit ends a frame after the message. The screen stays between inputs, as it
// does while the player looks at it; a fresh one is made now and then, so that what a long run
// piles up does not decide an input.
inline void feed_screen(ClientRig& rig, const char* screen, std::initializer_list<quint8> types, const uint8_t* data,
                        size_t size) {
    static unsigned inputs = 0;
    if (++inputs % 256 == 0)
        rig.open("MainMenu");
    rig.open(screen);
    const std::vector<quint8> table(types);
    for_each_message(data, size, [&](uint8_t selector, QByteArrayView payload) {
        rig.deliver(table[(selector & 0x7f) % table.size()], payload);
        if (selector & 0x80)
            rig.step();
    });
    rig.step(2);
    (void)rig.paint();
}

} // namespace kestrune::fuzz
