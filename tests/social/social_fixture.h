// The whole client signed in on the local server, with helpers to reach the social overlay's
// widgets, press them and read what the server received.
#pragma once

#include "support/client_fixture.h"
#include "support/local_social.h"

#include "platform/text.h"
#include "protocol/com.h"
#include "social/social_ui.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace kestrune::test {

// A name as the overlay puts it inside a line of its own: in its own direction.
inline QString iso(const char* name) { return isolated(QString::fromUtf8(name)); }

inline QByteArray friend_list(std::initializer_list<std::pair<const char*, bool>> friends) {
    com::FriendList list;
    for (const auto& [name, online] : friends) {
        auto f = list.add_friends();
        f->username = name;
        f->online = online;
    }
    return list.SerializeToBytes();
}

// What a game invitation card says (its title, or its text).
inline QString invitation_text(QWidget* card, const char* part = "invite_text") {
    auto* label = card ? card->findChild<QLabel*>(QLatin1String(part)) : nullptr;
    return label ? label->text() : QString();
}

// One more client beside the fixture's, in a window and data folder of its own; `before_start`
// runs on it before it starts.
struct SecondClient {
    QTemporaryDir dir;
    QWidget host;
    std::unique_ptr<Application> app;

    explicit SecondClient(FrameLoop& loop, const std::function<void(Application&)>& before_start = {}) {
        host.resize(800, 600);
        host.show();
        Application::Options options;
        options.data_dir = dir.path();
        options.updater.check_at_startup = false;
        app = std::make_unique<Application>(loop, &host, std::move(options));
        // An identity other than the first client's, so that their safety numbers differ.
        ClientFixture::use_test_keys(app->e2e(), "dave.pem", true);
        if (before_start)
            before_start(*app);
        app->start();
    }
    SocialUI& ui() { return app->social(); }
};

class SocialFixture : public ClientFixture {
public:
    // Chats are started here: their pairs are made ahead, as a player's are.
    SocialFixture() { spare_pairs_ = true; }

    SocialUI& ui() const { return app_->social(); }
    LocalSocial& social_server() { return *server().feature<LocalSocial>(); }
    ServerConnection* conn() { return server().scripted().last(); }

    template <typename T>
    T* overlay_child(const char* name) const {
        return ui().findChild<T*>(QLatin1String(name));
    }
    // A widget of what the panel's current tab shows now (old draws wait for deletion).
    template <typename T>
    T* content_child(const char* name) const {
        QWidget* content = ui().shown_page();
        return content ? content->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    template <typename T>
    QList<T*> content_children(const char* name) const {
        QWidget* content = ui().shown_page();
        return content ? content->findChildren<T*>(QLatin1String(name)) : QList<T*>{};
    }
    // Every text the column shows, in order.
    QStringList content_texts() const {
        QStringList out;
        QWidget* content = ui().shown_page();
        if (content)
            for (QLabel* l : content->findChildren<QLabel*>())
                out << l->text();
        return out;
    }
    void press(const char* name) {
        auto* b = overlay_child<QAbstractButton>(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    // The badge's count ("" for none); the open panel covers it.
    QString badge() const { return overlay_child<QLabel>("social_badge")->text(); }
    // The status line's text: a server's, or a line of the overlay's own.
    QString status() const {
        for (const char* name : {"social_status", "social_status_own"})
            if (auto* s = overlay_child<QLabel>(name); s && s->isVisibleTo(&ui()))
                return s->text();
        return QString();
    }

    // The codes the server received on `c` from frame `from` on, of the given kinds only.
    static QList<int> codes(ServerConnection* c, size_t from, std::initializer_list<int> kinds) {
        QList<int> out;
        const auto& frames = c->frames();
        for (size_t i = from; i < frames.size(); ++i)
            if (std::find(kinds.begin(), kinds.end(), frames[i].type) != kinds.end())
                out << frames[i].type;
        return out;
    }
    static std::vector<ReceivedFrame> frames_of(ServerConnection* c, int type) {
        std::vector<ReceivedFrame> out;
        for (const auto& f : c->frames())
            if (f.type == type)
                out.push_back(f);
        return out;
    }
    // Steps a few frames so that anything still in flight arrives.
    void drain() {
        for (int i = 0; i < 20; ++i)
            loop_.tick(1);
    }
};

} // namespace kestrune::test
