// Builders of replays: ReplayData as the server sends it, with one GameState per seat and step
// (the seat's own view, `you` named after the seat's player), for the tests, the benchmarks and
// the local server.
#pragma once

#include "protocol/com.h"

#include <QByteArray>
#include <QStringList>

#include <memory>
#include <string>

namespace replay {

// Seat `seat`'s view of step `step`: match id, the step as turn_player, `you` named `name`.
inline QByteArray view(qint64 match_id, qint64 step, qint64 seat, const QString& name, bool with_you = true) {
    com::GameState gs;
    gs.match_id = match_id;
    gs.turn_player = step;
    gs.priority = seat;
    if (with_you) {
        gs.you = std::make_shared<com::PlayerView>();
        gs.you->seat = seat;
        gs.you->username = name.toStdString();
        gs.you->life = 20 - step % 20;
    }
    return gs.SerializeToBytes();
}

// `steps` steps, each with one view per name (the seat's own view), encoded and decoded once
// as the session would hand it over.
inline std::shared_ptr<com::ReplayData> data(qint64 match_id, int steps, const QStringList& names, qint64 my_seat = 0,
                                             qint64 winner = 1) {
    com::ReplayData rd;
    rd.match_id = match_id;
    rd.available = true;
    rd.my_seat = my_seat;
    rd.winner = winner;
    for (int s = 0; s < steps; ++s) {
        auto step = rd.add_steps();
        for (int seat = 0; seat < names.size(); ++seat)
            step->add_views()->data = view(match_id, s, seat, names[seat]);
    }
    auto out = std::make_shared<com::ReplayData>();
    out->ParseFromBytes(rd.SerializeToBytes());
    return out;
}

} // namespace replay
