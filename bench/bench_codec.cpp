// Encode and decode of two large workloads by our generated classes and, in the same run,
// by libprotobuf's classes for the same schema.
//   (a) a four-seat snapshot: full arenas, hands of 10, three chain links with defenders,
//       a pending choice with 20 labels;
//   (b) a replay of 1000 steps with two seat views each.
#include "com_ref.pb.h"
#include "protocol/com.h"
#include "support/game_states.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>

namespace {

// Detailed cards, full graveyards.
constexpr snapshot::Style STYLE{true, 10};

// Builds workload (a) in memory with our generated classes. Seat 0 goes into you and seats 1 to 3
// into opponents, while the one counter id numbers the cards filled directly here through id++.
com::GameState big_state() {
    com::GameState g;
    qint64 id = 1;
    g.match_id = 123456789;
    g.turn_player = 1;
    g.phase = com::PH_ACTION;
    g.your_priority = true;
    // you is a shared pointer and must be given an object before fill_side and add_hand
    // dereference it; the same holds for link->attack and g.choice further down.
    g.you = std::make_shared<com::PlayerView>();
    snapshot::fill_side(*g.you, id, 0, STYLE);
    for (int i = 0; i < 10; ++i)
        snapshot::fill_card(*g.you->add_hand(), id++, true, STYLE);
    snapshot::fill_card(*g.you->add_arsenal(), id++, true, STYLE);
    for (int s = 1; s <= 3; ++s) {
        auto o = g.add_opponents();
        snapshot::fill_side(*o, id, s, STYLE);
        // The opponent's hand is set here as a bare count, whereas the ten hand cards of seat 0
        // are full records.
        o->hand_count = 5;
        o->arsenal_count = 1;
        o->clock_ms = 300000;
    }
    for (int i = 0; i < 2; ++i) {
        auto e = g.add_stack();
        snapshot::fill_card(*e, id++, false, STYLE);
        e->text = "Deal 3 damage to any target.";
        e->controller_seat = 1;
        e->target_seat = -1;
        e->target_name = "the hero";
    }
    // Each link holds one attack and two defenders, so the chain adds 3 × 3 = 9 cards.
    for (int l = 0; l < 3; ++l) {
        auto link = g.add_chain();
        link->attacker = 1;
        link->attack = std::make_shared<com::CardInfo>();
        snapshot::fill_card(*link->attack, id++, true, STYLE);
        for (int d = 0; d < 2; ++d)
            snapshot::fill_card(*link->add_defenders(), id++, false, STYLE);
        link->go_again = true;
        link->defense_total = 4;
    }
    g.has_choice = true;
    g.choice = std::make_shared<com::ChoiceInfo>();
    g.choice->prompt = "search_multi";
    g.choice->max = 3;
    std::string labels;
    // Candidate 1000 + i pairs with label i by position. The labels travel as one string: the
    // separator goes before every label but the first, so 20 labels contain 19 newlines and none
    // at the end.
    for (int i = 0; i < 20; ++i) {
        g.choice->add_candidates(1000 + i);
        labels += (i ? "\n" : "") + std::string("Option label ") + std::to_string(i);
    }
    g.choice->labels = labels;
    for (int i = 1; i <= 10; ++i)
        g.add_playable_cards(i);
    g.clock_enabled = true;
    g.clock_running_seat = -1;
    return g;
}

// Builds workload (b). One snapshot is serialized a single time and its bytes are put into 1000 ×
// 2 = 2000 views, so the replay benchmarks handle the views as finished byte strings and do not
// time the encoding of the snapshot itself.
com::ReplayData big_replay() {
    // Each step's view is a typical two-seat snapshot.
    com::GameState snap;
    qint64 id = 1;
    snap.you = std::make_shared<com::PlayerView>();
    snapshot::fill_side(*snap.you, id, 0, STYLE);
    for (int i = 0; i < 7; ++i)
        snapshot::fill_card(*snap.you->add_hand(), id++, false, STYLE);
    snapshot::fill_side(*snap.add_opponents(), id, 1, STYLE);
    const QByteArray view = snap.SerializeToBytes();

    com::ReplayData r;
    r.match_id = 42;
    r.available = true;
    r.winner = 1;
    for (int s = 0; s < 1000; ++s) {
        auto step = r.add_steps();
        for (int seat = 0; seat < 2; ++seat)
            step->add_views()->data = view;
    }
    return r;
}

// Built on the first call and kept until exit, so the GameState benchmarks of both codecs work
// from the same bytes and can hold the returned reference across their loops.
const QByteArray& state_bytes() {
    static const QByteArray b = big_state().SerializeToBytes();
    return b;
}
const QByteArray& replay_bytes() {
    static const QByteArray b = big_replay().SerializeToBytes();
    return b;
}

// Reads bytes written by our encoder into a libprotobuf message, so the reference encoders start
// from the same content as ours. A failed parse aborts the run, because timing a partly filled
// message would give a meaningless figure.
template <typename Ref>
Ref ref_from(const QByteArray& b) {
    Ref r;
    if (!r.ParseFromArray(b.constData(), static_cast<int>(b.size())))
        std::abort();
    return r;
}

// The message is decoded from the shared bytes before the loop, as the reference does through
// ref_from, so only encoding is timed.
void Ours_GameState_Encode(benchmark::State& st) {
    com::GameState g;
    g.ParseFromBytes(state_bytes());
    for (auto _ : st) {
        // A new output in each pass makes its allocation and release part of the cost; the
        // reference likewise uses a fresh std::string.
        QByteArray out = g.SerializeToBytes();
        benchmark::DoNotOptimize(out.data());
    }
    st.SetBytesProcessed(st.iterations() * state_bytes().size());
}

void Ref_GameState_Encode(benchmark::State& st) {
    const auto g = ref_from<protocol_ref::GameState>(state_bytes());
    for (auto _ : st) {
        std::string out;
        g.SerializeToString(&out);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the size of our encoding rather than out.size(), so the throughputs of the two
    // encoders rest on the same number and differ only by time.
    st.SetBytesProcessed(st.iterations() * state_bytes().size());
}

void Ours_GameState_Decode(benchmark::State& st) {
    // Fetched before the loop, because the first call of state_bytes builds the snapshot and that
    // must stay out of the timed part.
    const QByteArray& b = state_bytes();
    for (auto _ : st) {
        // Declared inside the loop, so each pass decodes into an empty message and also pays for
        // destroying it.
        com::GameState g;
        g.ParseFromBytes(b);
        benchmark::DoNotOptimize(g.you.get());
    }
    st.SetBytesProcessed(st.iterations() * b.size());
}

void Ref_GameState_Decode(benchmark::State& st) {
    const QByteArray& b = state_bytes();
    for (auto _ : st) {
        protocol_ref::GameState g;
        g.ParseFromArray(b.constData(), static_cast<int>(b.size()));
        benchmark::DoNotOptimize(&g);
    }
    st.SetBytesProcessed(st.iterations() * b.size());
}

void Ours_Replay_Encode(benchmark::State& st) {
    com::ReplayData r;
    r.ParseFromBytes(replay_bytes());
    for (auto _ : st) {
        QByteArray out = r.SerializeToBytes();
        benchmark::DoNotOptimize(out.data());
    }
    st.SetBytesProcessed(st.iterations() * replay_bytes().size());
}

void Ref_Replay_Encode(benchmark::State& st) {
    const auto r = ref_from<protocol_ref::ReplayData>(replay_bytes());
    for (auto _ : st) {
        std::string out;
        r.SerializeToString(&out);
        benchmark::DoNotOptimize(out.data());
    }
    st.SetBytesProcessed(st.iterations() * replay_bytes().size());
}

void Ours_Replay_Decode(benchmark::State& st) {
    const QByteArray& b = replay_bytes();
    for (auto _ : st) {
        com::ReplayData r;
        r.ParseFromBytes(b);
        // Nothing else reads the decoded steps; passing their address on keeps the compiler from
        // dropping the work.
        benchmark::DoNotOptimize(r._steps.data());
    }
    st.SetBytesProcessed(st.iterations() * b.size());
}

void Ref_Replay_Decode(benchmark::State& st) {
    const QByteArray& b = replay_bytes();
    for (auto _ : st) {
        protocol_ref::ReplayData r;
        r.ParseFromArray(b.constData(), static_cast<int>(b.size()));
        benchmark::DoNotOptimize(&r);
    }
    st.SetBytesProcessed(st.iterations() * b.size());
}

} // namespace

// Registered in pairs, ours and then the reference, so the figures to compare stand next to each
// other in the report.
BENCHMARK(Ours_GameState_Encode);
BENCHMARK(Ref_GameState_Encode);
BENCHMARK(Ours_GameState_Decode);
BENCHMARK(Ref_GameState_Decode);
BENCHMARK(Ours_Replay_Encode);
BENCHMARK(Ref_Replay_Encode);
BENCHMARK(Ours_Replay_Decode);
BENCHMARK(Ref_Replay_Decode);

int main(int argc, char** argv) {
    // Keep freed memory in the process: otherwise glibc hands the replay's 12 MiB back to
    // the kernel after every iteration and both codecs measure page faults, not decoding.
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    // Takes the --benchmark_ options, such as a filter, out of argv, so it has to come before the
    // run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
