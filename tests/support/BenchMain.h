#pragma once
// The start of a benchmark program run by hand: this build's staged program
// folder (and source tree, for fixtures) unless the environment names others,
// windows offscreen, then every benchmark asked for on the command line.
// FPHX_STAGE_DIR_DEFAULT (and FPHX_SOURCE_DIR_DEFAULT) come from the target.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

inline void UseThisBuildByDefault()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("FPHX_STAGE_DIR"))
        qputenv("FPHX_STAGE_DIR", FPHX_STAGE_DIR_DEFAULT);
#ifdef FPHX_SOURCE_DIR_DEFAULT
    if (qEnvironmentVariableIsEmpty("FPHX_SOURCE_DIR"))
        qputenv("FPHX_SOURCE_DIR", FPHX_SOURCE_DIR_DEFAULT);
#endif
}

template <class Application = QCoreApplication>
int RunBenchmarks(int argc, char** argv)
{
    UseThisBuildByDefault();
    Application application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
