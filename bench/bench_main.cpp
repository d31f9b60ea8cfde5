// The main of the benchmarks that need a window system and a data folder: the offscreen
// platform, and a temporary data folder so that nothing touches the user's own.
#include "platform/data_dir.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir data;
    kestrune::set_data_dir_for_tests(data.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kestrune::set_data_dir_for_tests({});
    return 0;
}
