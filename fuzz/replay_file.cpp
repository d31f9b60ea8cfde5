// A replay file from disk is outside input: whatever its bytes, reading it stays within them,
// every view lies inside the file, the scan for `you` agrees with decoding, and the viewer
// can show every step from every seat.
#include "match/replay_viewer.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using kestrune::ReplayRecorder;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto contents = ReplayRecorder::load_bytes(bytes);
    if (!contents.steps.empty() && contents.data != bytes)
        abort();
    for (qsizetype s = 0; s < qsizetype(contents.steps.size()); ++s)
        for (const auto& span : contents.steps[size_t(s)]) {
            if (span.offset < 8 || span.size < 0 || span.offset + span.size > qsizetype(size))
                abort();
            const QByteArrayView view(contents.data.constData() + span.offset, span.size);
            com::GameState gs;
            gs.ParseFromBytes(view.data(), view.size());
            if (kestrune::game_state_has_you(view) != (gs.you != nullptr))
                abort();
        }
    kestrune::ReplayViewer viewer(contents);
    for (qsizetype pov = 0; pov < viewer.seat_count() && pov < 8; ++pov) {
        for (qsizetype i = 0; i < viewer.step_count() && i < 64; ++i)
            if (!viewer.show(i).state)
                abort();
        viewer.cycle_pov();
        (void)viewer.step_label();
        (void)viewer.pov_label();
    }
    return 0;
}
