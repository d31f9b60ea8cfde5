// The session's receive path without a socket: arbitrary bytes through the frame cutter and
// the dispatch of every code (decoding, stored state, signals, warnings, the network log),
// split into two polls at a point the first byte chooses. Nothing may crash, read out of
// bounds or leak, and the state stored for the screens stays consistent.
#include "fuzz_process.h"
#include "platform/data_dir.h"
#include "platform/frame_loop.h"
#include "shell/e2e.h"
#include "shell/net.h"
#include "shell/session.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace kestrune;

namespace {


struct Rig {
    fuzz::Process process;
    QCoreApplication app{process.argc, process.argv};
    QTemporaryDir dir;
    FrameLoop loop;
    Net net{loop};
    E2E e2e{loop, dir.path()};
    Session session{loop, net, e2e};
    qint64 lists = 0;

    Rig() {
        set_data_dir_for_tests(dir.path());
        session.net_log().set_echo(false);
        // A listener that walks what the signals hand out, as the screens do.
        QObject::connect(&session, &Session::collection_received, [this](const CardInfoList& cards) {
            for (const auto& c : cards)
                lists += c ? qint64(c->name.size()) : -1;
        });
        QObject::connect(&session, &Session::game_updated, [this](const std::shared_ptr<com::GameState>& g) {
            lists += g->opponents_size() + (g->you ? g->you->hand_size() : 0);
        });
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Rig* rig = new Rig; // lives for the whole run, like the program's session
    if (size < 1)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const qsizetype n = qsizetype(size - 1);
    const qsizetype split = n * data[0] / 255;
    rig->session._receive(QByteArrayView(bytes, split));
    rig->session._receive(QByteArrayView(bytes + split, n - split));
    rig->loop.tick(0); // the end of the frame: held-back warnings are counted, never lost

    Session& s = rig->session;
    if (s.current_notifications() && s.unread_notifications() != s.current_notifications()->unread)
        std::abort();
    for (const auto& f : s.current_friends())
        if (!f)
            std::abort();
    // Each input starts from an empty receive buffer, as a new connection does.
    s.close();
    return 0;
}
