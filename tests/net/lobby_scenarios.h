// A lobby test file's scenarios run once per database: each on SQLite as a test of its own, and
// all of them on one local PostgreSQL cluster, set up once because that takes seconds.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

#include "tests/net/lobby_local.h"

namespace lobbytest {

template <typename Harness>
struct Scenario {
    const char* name;
    void (*run)(Harness&);
};

template <typename Harness>
void PrintTo(const Scenario<Harness>& scenario, std::ostream* out) {
    *out << scenario.name;
}

template <typename Harness>
std::string ScenarioName(const ::testing::TestParamInfo<Scenario<Harness>>& info) {
    return info.param.name;
}

// Runs every scenario on a fresh harness over one PostgreSQL cluster. Empty when they ran, the
// reason to skip when there is no PHP or no PostgreSQL.
template <typename Harness, std::size_t N>
std::string RunOnPostgres(const Scenario<Harness> (&scenarios)[N]) {
    if (!PhpAvailable()) return "php with pdo_sqlite is not installed";
    LocalPostgres postgres(LUMIVEX_SOURCE_DIR);
    std::string problem = postgres.start();
    if (!problem.empty()) return problem;
    for (const Scenario<Harness>& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        Harness harness(&postgres);
        scenario.run(harness);
    }
    return "";
}

}  // namespace lobbytest
